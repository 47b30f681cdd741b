#pragma once

#include "util/base/util_config.h"

// Weak references. A watched object derives from mrv_CUtilEyeBase, the head
// of a ring of the mrv_CUtilEyeRef attached to it; when it goes away, it
// detaches each of them, newest first, and tells it so. Not synchronised:
// a base and its references belong to one thread.

class MRV_UTIL_API mrv_CUtilEyeElem {
 public:
  mrv_CUtilEyeElem() = default;
  mrv_CUtilEyeElem(const mrv_CUtilEyeElem&) = delete;
  mrv_CUtilEyeElem& operator=(const mrv_CUtilEyeElem&) = delete;
  virtual ~mrv_CUtilEyeElem() = default;

 protected:
  friend class mrv_CUtilEyeBase;
  friend class mrv_CUtilEyeRef;

  bool IsAlone() const { return m_next == this; }
  // Leaves the ring and links to itself.
  void Unlink();
  // Joins the ring just before pos.
  void LinkBefore(mrv_CUtilEyeElem* pos);

  mrv_CUtilEyeElem* m_next = this;
  mrv_CUtilEyeElem* m_prev = this;

 private:
  // The watched object is going away; the element is already detached.
  virtual void EyeNotifDisconnect() = 0;
};

class MRV_UTIL_API mrv_CUtilEyeBase : public mrv_CUtilEyeElem {
 public:
  mrv_CUtilEyeBase() = default;
  // A copy is a new object: nobody watches it yet. Assignment keeps the
  // watchers of the target.
  mrv_CUtilEyeBase(const mrv_CUtilEyeBase&) : mrv_CUtilEyeElem() {}
  mrv_CUtilEyeBase& operator=(const mrv_CUtilEyeBase&) { return *this; }
  ~mrv_CUtilEyeBase() override { EyeDisconnectAll(); }

  // Detaches every reference, newest first, and notifies each after it is
  // detached; a notice may attach or detach other references.
  void EyeDisconnectAll();

 private:
  void EyeNotifDisconnect() override {}
};

class MRV_UTIL_API mrv_CUtilEyeRef : public mrv_CUtilEyeElem {
 public:
  mrv_CUtilEyeRef() = default;
  // A copy starts detached; assignment leaves the target as it is.
  mrv_CUtilEyeRef(const mrv_CUtilEyeRef&) : mrv_CUtilEyeElem() {}
  mrv_CUtilEyeRef& operator=(const mrv_CUtilEyeRef&) { return *this; }
  ~mrv_CUtilEyeRef() override { Unlink(); }

  // Leaves the present ring and, for a base that is not null, joins its
  // ring as the newest member.
  void EyeAttachTo(mrv_CUtilEyeBase* base);
  void EyeDetach() { Unlink(); }
  bool EyeIsAttached() const { return !IsAlone(); }
};

// The weak pointer: null once the watched object is gone. T derives from
// mrv_CUtilEyeBase (virtually or not).
template <class T>
class mrv_CUtilEyePtr final : public mrv_CUtilEyeRef {
 public:
  mrv_CUtilEyePtr() = default;
  explicit mrv_CUtilEyePtr(T* p) { Attach(p); }
  mrv_CUtilEyePtr(const mrv_CUtilEyePtr& other) : mrv_CUtilEyeRef() { Attach(other.m_p); }
  mrv_CUtilEyePtr& operator=(const mrv_CUtilEyePtr& other) {
    if (this != &other) Attach(other.m_p);
    return *this;
  }

  void Attach(T* p) {
    m_p = p;
    EyeAttachTo(p);
  }
  void Detach() {
    m_p = nullptr;
    EyeDetach();
  }
  T* Get() const { return m_p; }

 private:
  void EyeNotifDisconnect() override { m_p = nullptr; }

  T* m_p = nullptr;
};
