#pragma once

#include "util/base/util_config.h"
#include "util/base/util_eye.h"
#include "util/base/util_ptr.h"
#include "util/cont/util_array.h"
#include "util/cont/util_list.h"

// One-shot notifications. Recipients register with a manager; when it
// notifies, every recipient is taken off and told once, and a recipient
// that wants the next notification registers again. An object that waits
// on several managers registers counted entries in its place, which reach
// it through weak references, so it may go away before the managers do.
//
// The manager holds its recipients by intrusive list nodes, so a recipient
// that is destroyed, unregistered or moved while a notification runs simply
// drops out of it and is not touched again. Not synchronised.

class mrv_CUtilNotifRecip;
class mrv_CUtilNotifEntry;

class MRV_UTIL_API mrv_CUtilNotifMgr {
 public:
  mrv_CUtilNotifMgr() = default;
  mrv_CUtilNotifMgr(const mrv_CUtilNotifMgr&) = delete;
  mrv_CUtilNotifMgr& operator=(const mrv_CUtilNotifMgr&) = delete;
  // Drops the registered recipients without telling them. Recipients that a
  // running notification has not reached yet are still told, but forget
  // this manager.
  virtual ~mrv_CUtilNotifMgr();

  // False for null and for a recipient already registered here. A
  // recipient registered elsewhere moves to the back of this list, and the
  // manager it left is told once the move is complete.
  bool Register(mrv_CUtilNotifRecip* recip);
  bool HasRegistered(mrv_CUtilNotifRecip* recip) const;
  bool IsEmpty() const { return m_recips.IsEmpty(); }
  // Takes every recipient off, calls RegistrationChanged once, then tells
  // each in registration order. Recipients registered meanwhile wait for
  // the next call.
  void PerformNotif();
  // Drops every recipient without telling it or calling RegistrationChanged.
  void Reset();

 protected:
  // After one or more recipients left, not after a registration.
  virtual void RegistrationChanged() {}

 private:
  friend class mrv_CUtilNotifRecip;
  struct CRun;

  mrv_CUtilList<mrv_CUtilNotifRecip*> m_recips;
  // The innermost PerformNotif still running, if any.
  CRun* m_runs = nullptr;
};

class MRV_UTIL_API mrv_CUtilNotifRecip {
 public:
  mrv_CUtilNotifRecip() : m_node(this) {}
  // A copy takes the source's place in its manager's list; the source is
  // left unregistered. Hence no copy from a constant recipient.
  mrv_CUtilNotifRecip(mrv_CUtilNotifRecip& other);
  mrv_CUtilNotifRecip(const mrv_CUtilNotifRecip&) = delete;
  // Gives up its own place and takes over other's; the manager it left is
  // told last.
  mrv_CUtilNotifRecip& operator=(mrv_CUtilNotifRecip& other);
  mrv_CUtilNotifRecip& operator=(const mrv_CUtilNotifRecip&) = delete;
  virtual ~mrv_CUtilNotifRecip() { Unregister(); }

  bool IsRegistered() const { return m_mgr != nullptr; }
  mrv_CUtilNotifMgr* GetNotifMgr() const { return m_mgr; }
  // Leaves the manager, which is then told by RegistrationChanged.
  void Unregister();

  // Called once per notification, already unregistered. May destroy the
  // recipient.
  virtual void HandleNotif() = 0;

 private:
  friend class mrv_CUtilNotifMgr;

  void TakePlaceOf(mrv_CUtilNotifRecip& other);

  mrv_CUtilListNode<mrv_CUtilNotifRecip*> m_node;
  mrv_CUtilNotifMgr* m_mgr = nullptr;
};

// What an entry calls when its manager notifies.
class MRV_UTIL_API mrv_CUtilNotifTarget : public virtual mrv_CUtilEyeBase {
 public:
  virtual void HandleTargetNotif() = 0;
};

// A target that takes entries to keep.
class MRV_UTIL_API mrv_CUtilNotifGather : public mrv_CUtilNotifTarget {
 public:
  virtual void AddNotifEntry(mrv_CUtilNotifEntry* entry) = 0;
};

// A counted recipient that passes its notification on to a target, as long
// as the target exists.
class MRV_UTIL_API mrv_CUtilNotifEntry : public mrv_CUtilPtrBase, public mrv_CUtilNotifRecip {
 public:
  mrv_CUtilNotifEntry() = default;
  // Takes over the source's registration and watches the same target.
  mrv_CUtilNotifEntry(mrv_CUtilNotifEntry& other);
  mrv_CUtilNotifEntry(const mrv_CUtilNotifEntry&) = delete;
  mrv_CUtilNotifEntry& operator=(mrv_CUtilNotifEntry& other);
  mrv_CUtilNotifEntry& operator=(const mrv_CUtilNotifEntry&) = delete;

  // Null watches nothing.
  void SetNotifTarget(mrv_CUtilNotifTarget* target) { m_target.Attach(target); }
  mrv_CUtilNotifTarget* GetNotifTarget() const { return m_target.Get(); }

  void HandleNotif() override;

 private:
  mrv_CUtilEyePtr<mrv_CUtilNotifTarget> m_target;
};

// Keeps the entries that lead to it alive. The owner's class implements
// HandleTargetNotif. Copies share the kept entries, which still lead to the
// store they were added to.
class MRV_UTIL_API mrv_CUtilNotifStore : public mrv_CUtilNotifGather {
 public:
  mrv_CUtilNotifStore() = default;
  mrv_CUtilNotifStore(const mrv_CUtilNotifStore&) = default;
  mrv_CUtilNotifStore& operator=(const mrv_CUtilNotifStore&) = default;
  // Releasing an entry lets its manager run code, which may notify other
  // entries: they must already see the store gone.
  ~mrv_CUtilNotifStore() override { EyeDisconnectAll(); }

  // Ignores null and entries not registered with any manager; otherwise
  // makes this store the entry's target and keeps one reference to it.
  void AddNotifEntry(mrv_CUtilNotifEntry* entry) override;
  // Releases every kept entry; safe from inside a notification they bring.
  void Reset() { m_entries.Reset(); }
  bool IsEmpty() const { return m_entries.IsEmpty(); }

 private:
  mrv_CUtilPtrArray<mrv_CUtilNotifEntry> m_entries;
};
