#pragma once

#include "util/base/util_config.h"
#include "util/base/util_msg.h"
#include "util/base/util_msghandler.h"
#include "util/cont/util_array.h"
#include "util/thread/util_thread.h"

// Messages reported on one thread and delivered on another: work on a
// second thread gets a handler whose evaluator is a mrv_CUtilThreadMsgEval;
// it queues a private copy of every report in a mrv_CUtilThreadMsgMgr,
// and the thread that owns the real handler calls MsgMgrDeliver to report
// them there, in the order they arrived. The module number tells producers
// apart that share one manager.

struct MRV_UTIL_API mrv_CUtilThreadMsgEntry {
  int Module = 0;
  int Mode = 0;
  mrv_CUtilMsg Msg;

  // The message shares no string with anyone afterwards.
  void Detach() { Msg.Detach(); }
};

class MRV_UTIL_API mrv_CUtilThreadMsgMgr {
 public:
  mrv_CUtilThreadMsgMgr() = default;
  mrv_CUtilThreadMsgMgr(const mrv_CUtilThreadMsgMgr&) = delete;
  mrv_CUtilThreadMsgMgr& operator=(const mrv_CUtilThreadMsgMgr&) = delete;
  virtual ~mrv_CUtilThreadMsgMgr();
  // A hook for derived managers; nothing here calls it.
  virtual void MsgMgrNotifReported() {}

  // Held only while an entry goes in or out, never while reporting.
  mrv_CUtilMutex* GetMutex() { return &m_mutex; }

  void MsgMgrReportMsg(int module, int mode, const mrv_CUtilMsg& msg);
  // Queues a detached copy of entry at the back.
  void MsgMgrReportEntry(const mrv_CUtilThreadMsgEntry& entry);
  // Takes the front entry into entry; false, entry untouched, when none.
  bool MsgMgrQueryModule(mrv_CUtilThreadMsgEntry& entry);
  // Reports every queued entry through handler with its mode. With a null
  // handler the first error is thrown, and the entries behind it stay.
  void MsgMgrDeliver(mrv_CUtilMsgHandler* handler);

 private:
  int GetCnt() const;

  mrv_CUtilMutex m_mutex;
  // A ring with one slot always free: empty when front equals back.
  mrv_CUtilArray<mrv_CUtilThreadMsgEntry> m_ring;
  int m_front = 0;
  int m_back = 0;
};

// The evaluator of a worker's handler: every report goes into the manager's
// queue, whatever its mode (what to show is decided where it is delivered).
class MRV_UTIL_API mrv_CUtilThreadMsgEval : public mrv_CUtilMsgEval {
 public:
  // The manager must outlive the evaluator's use.
  void Assign(mrv_CUtilThreadMsgMgr* mgr, int module);
  // The manager's mutex; null without a manager.
  mrv_CUtilMutex* GetMutex() const { return m_mgr ? m_mgr->GetMutex() : nullptr; }

  void MsgEvalDone() override {}
  void MsgEvalFlush() override {}
  void MsgEvalUpdate() override {}
  // Without a manager the report is dropped.
  void MsgEvalReport(int mode, const mrv_CUtilMsg& msg) override;
  bool MsgEvalIsEnabled(int, mrv_CUtilCoStr) const override { return true; }
  bool MsgEvalWantAbort() override { return false; }

 private:
  mrv_CUtilThreadMsgMgr* m_mgr = nullptr;
  int m_module = 0;
};
