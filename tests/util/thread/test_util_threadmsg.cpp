/*
 * Exercises the route that messages take from worker threads to a single reader. A handler passes
 * each report to an evaluator, which queues it in the manager it was assigned, tagged with a
 * module number. The queue is emptied either by a delivery, which replays the entries into a
 * handler, or by queries that take one entry at a time. The threaded test joins its workers before
 * it delivers, so the counts it checks are final.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/capture_eval.h"
#include "util/base/util_strutil.h"
#include "util/thread/util_threadmsg.h"

namespace {

// A worker's handler whose only evaluator queues into mgr.
class CWorkerHandler {
 public:
  CWorkerHandler(mrv_CUtilThreadMsgMgr& mgr, int module) : m_handler(new mrv_CUtilMsgHandler) {
    // The manager is assigned before registration, because an evaluator without one drops what it
    // is given.
    m_eval.Assign(&mgr, module);
    m_eval.MsgEvalRegisterBackTo(m_handler);
  }
  // Unregistering comes first, while both members still exist; after that m_eval is destroyed
  // before m_handler, the reverse of their declaration.
  ~CWorkerHandler() { m_eval.MsgEvalUnregister(); }
  mrv_CUtilMsgHandler* Get() const { return m_handler; }

 private:
  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
  mrv_CUtilThreadMsgEval m_eval;
};

mrv_CUtilMsg Numbered(const char* code, int i) {
  return mrv_CUtilMsg(code, "[1]", {"ctx", mrv_CUtilStrUtil::StrOfInt(i)});
}

TEST(ThreadMsgEval, WithoutAManagerItSwallowsEverything) {
  mrv_CUtilThreadMsgEval eval;
  EXPECT_EQ(eval.GetMutex(), nullptr);
  EXPECT_TRUE(eval.MsgEvalIsEnabled(c_mrvMsgModeNote, "any/code"));
  EXPECT_FALSE(eval.MsgEvalWantAbort());
  eval.MsgEvalReport(c_mrvMsgModeError, Numbered("a", 1));
  mrv_CUtilThreadMsgMgr mgr;
  eval.Assign(&mgr, 3);
  EXPECT_EQ(eval.GetMutex(), mgr.GetMutex());
  mrv_CUtilThreadMsgEntry entry;
  // The report made before Assign was dropped, not kept for later, so the new manager has nothing
  // queued.
  EXPECT_FALSE(mgr.MsgMgrQueryModule(entry));
}

// Each thread's messages arrive in its order; the queue grows as needed.
TEST(ThreadMsgMgr, ReportsFromThreadsAreDeliveredInTheirOrder) {
  constexpr int c_each = 1000;
  mrv_CUtilThreadMsgMgr mgr;
  std::vector<std::thread> threads;
  for (int module = 1; module <= 2; ++module) {
    threads.emplace_back([&mgr, module] {
      const CWorkerHandler handler(mgr, module);
      const char* code = module == 1 ? "one" : "two";
      for (int i = 0; i < c_each; ++i) {
        mrv_CUtilMsgHandler::ReportWith(handler.Get(), c_mrvMsgModeNote, Numbered(code, i));
      }
    });
  }
  for (std::thread& t : threads) t.join();

  ScopedCapture capture;
  mgr.MsgMgrDeliver(capture.Handler());
  ASSERT_EQ(capture.Reports().size(), 2u * c_each);
  int next[2] = {0, 0};
  // The two threads may interleave freely, so each code has its own counter: "one" 0, "two" 0,
  // "one" 1 passes, while "one" 1 before "one" 0 fails.
  for (const auto& report : capture.Reports()) {
    const int k = report.Code() == "one" ? 0 : 1;
    EXPECT_EQ(report.Info(1), std::to_string(next[k]++));
    EXPECT_EQ(report.mode, c_mrvMsgModeNote);
  }
  // With 2000 reports in total, 1000 for "one" leaves 1000 for "two".
  EXPECT_EQ(next[0], c_each);
  mrv_CUtilThreadMsgEntry entry;
  EXPECT_FALSE(mgr.MsgMgrQueryModule(entry));
}

TEST(ThreadMsgMgr, QueuedCopiesShareNoStringAndCarryTheirModule) {
  mrv_CUtilThreadMsgMgr mgr;
  const mrv_CUtilMsg msg = Numbered("code", 7);
  mgr.MsgMgrReportMsg(5, c_mrvMsgModeError, msg);
  mrv_CUtilThreadMsgEntry entry;
  entry.Module = -1;
  ASSERT_TRUE(mgr.MsgMgrQueryModule(entry));
  EXPECT_EQ(entry.Module, 5);
  EXPECT_EQ(entry.Mode, c_mrvMsgModeError);
  EXPECT_EQ(entry.Msg.Code, msg.Code);
  // The text is equal but the storage differs, so sender and receiver hold no string in common
  // across threads.
  EXPECT_NE(entry.Msg.Code.GetEntry(), msg.Code.GetEntry());
  EXPECT_NE(entry.Msg.Infos.GetEntry(), msg.Infos.GetEntry());
  // An empty queue leaves the entry as it was.
  EXPECT_FALSE(mgr.MsgMgrQueryModule(entry));
  EXPECT_EQ(entry.Module, 5);
}

// Without a handler the first error is thrown; notes before it are
// dropped, entries after it wait for the next delivery.
TEST(ThreadMsgMgr, DeliveryWithoutHandlerThrowsTheFirstError) {
  mrv_CUtilThreadMsgMgr mgr;
  mgr.MsgMgrReportMsg(0, c_mrvMsgModeNote, Numbered("note", 1));
  mgr.MsgMgrReportMsg(0, c_mrvMsgModeError, Numbered("error", 2));
  mgr.MsgMgrReportMsg(0, c_mrvMsgModeNote, Numbered("later", 3));
  try {
    mgr.MsgMgrDeliver(nullptr);
    FAIL() << "no throw";
  } catch (const mrv_CUtilMsg& e) {
    EXPECT_EQ(e.Code, "error");
  }
  ScopedCapture capture;
  mgr.MsgMgrDeliver(capture.Handler());
  // The thrown error has left the queue too, otherwise it would arrive here ahead of "later".
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].Code(), "later");
}

}  // namespace
