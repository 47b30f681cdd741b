/*
 * Checks how a handler passes reports and questions along its chain of registered evaluators, from
 * front to back. The evaluators log or count the calls that reach them, and some change the chain
 * or destroy themselves in the middle of a report. The static functions ending in With take a
 * handler pointer and follow rules of their own when it is null. The silent evaluator holds back
 * errors, keeps the first one and passes reports on to a second handler as notes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/capture_eval.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_msgutil.h"

namespace {

// An evaluator that logs its calls and may act during a report.
class ActingEval : public CaptureEval {
 public:
  // The log is borrowed and shared by the evaluators of one test, so it must outlive them; the
  // order of names in it is the order of the calls.
  ActingEval(std::vector<std::string>* log, std::string name)
      : m_log(log), m_name(std::move(name)) {}
  void MsgEvalReport(int mode, const mrv_CUtilMsg& msg) override {
    // The name is logged and the report captured before the callback runs, because the callback
    // may unregister or delete this object.
    m_log->push_back(m_name);
    CaptureEval::MsgEvalReport(mode, msg);
    if (onReport) onReport();
  }
  // Empty by default and tested before the call, since calling an empty std::function throws.
  std::function<void()> onReport;

 private:
  std::vector<std::string>* m_log;
  std::string m_name;
};

// "ctx" is the context and "v" fills [1], so the finished text is "ctx: Text v.".
const mrv_CUtilMsg c_msg("util/test.key", "Text [1].", {"ctx", "v"});

TEST(MsgHandler, EmptyChain) {
  mrv_CUtilMsgHandler handler;
  // An error sent to a handler without evaluators just disappears, whereas a null handler makes
  // ReportWith throw it.
  handler.Report(2, c_msg);
  EXPECT_FALSE(handler.IsEnabled(2, "x"));
  EXPECT_FALSE(handler.WantAbort());
  handler.Done();
  handler.Flush();
  handler.Update();
}

TEST(MsgHandler, ChainOrderAndRegistration) {
  std::vector<std::string> log;
  ActingEval a(&log, "a"), b(&log, "b"), c(&log, "c");
  mrv_CUtilMsgHandler h1, h2;
  h1.RegisterBack(&a);
  h1.RegisterBack(&b);
  h1.RegisterFront(&c);
  // Null is ignored: the log below shows just the three real evaluators.
  h1.RegisterBack(nullptr);
  h1.Report(1, c_msg);
  EXPECT_EQ(log, (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(a.MsgEvalGetMsgHandler(), &h1);

  // back of h1, then front of h2: only in h2's chain
  a.MsgEvalRegisterFrontTo(&h2);
  // Registering with h2 also takes the evaluator out of h1, so it is not called twice. b goes
  // behind a, and h1 is left with c.
  b.MsgEvalRegisterBackTo(&h2);
  log.clear();
  h1.Report(1, c_msg);
  EXPECT_EQ(log, (std::vector<std::string>{"c"}));
  log.clear();
  h2.Report(1, c_msg);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  // Registering with a null handler amounts to unregistering.
  a.MsgEvalRegisterBackTo(nullptr);
  EXPECT_EQ(a.MsgEvalGetMsgHandler(), nullptr);
  h2.UnregisterAll();
  EXPECT_EQ(b.MsgEvalGetMsgHandler(), nullptr);
  h1.Done();
  h1.Flush();
  h1.Update();
  // One Done, one Flush and one Update add up to 3, as c is the only evaluator left in h1.
  EXPECT_EQ(c.done + c.flushed + c.updated, 3);
}

TEST(MsgHandler, QuestionsStopAtTheFirstYes) {
  CaptureEval no, yes, never;
  mrv_CUtilMsgHandler handler;
  handler.RegisterBack(&no);
  handler.RegisterBack(&yes);
  handler.RegisterBack(&never);
  yes.enabled = true;
  EXPECT_TRUE(handler.IsEnabled(1, "code"));
  EXPECT_EQ(no.asked, 1);
  // The walk stopped at yes, so the evaluator behind it was not asked.
  EXPECT_EQ(never.asked, 0);
  yes.enabled = false;
  EXPECT_FALSE(handler.IsEnabled(1, "code"));
  // With no yes on the way the question reaches the end of the chain.
  EXPECT_EQ(never.asked, 1);
  never.wantAbort = true;
  EXPECT_TRUE(handler.WantAbort());
  // CheckAbortWith turns a yes to WantAbort into an exception.
  EXPECT_THROW(mrv_CUtilMsgHandler::CheckAbortWith(&handler), mrv_CUtilMsgAbort);
  never.wantAbort = false;
  EXPECT_NO_THROW(mrv_CUtilMsgHandler::CheckAbortWith(&handler));
}

TEST(MsgHandler, WalkSurvivesChangesDuringACall) {
  std::vector<std::string> log;
  mrv_CUtilMsgHandler handler;
  ActingEval a(&log, "a"), b(&log, "b"), added(&log, "added");
  handler.RegisterBack(&a);
  handler.RegisterBack(&b);
  a.onReport = [&] { handler.RegisterBack(&added); };  // appended: still called
  handler.Report(2, c_msg);
  // "added" joined while a was being called and is still reached, which a walk over a copy of the
  // chain taken at the start would miss.
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "added"}));

  log.clear();
  a.onReport = [&] { a.MsgEvalUnregister(); };  // unregisters itself: the walk ends there
  handler.Report(2, c_msg);
  // b and added are still registered but are not called in this report, because a left the chain
  // during its own call.
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
  EXPECT_EQ(a.MsgEvalGetMsgHandler(), nullptr);
}

TEST(MsgHandler, EvaluatorDestroyedDuringItsOwnCallEndsTheWalk) {
  std::vector<std::string> log;
  mrv_CUtilMsgHandler handler;
  // Made with new because its own callback deletes it during the report.
  auto* doomed = new ActingEval(&log, "doomed");
  ActingEval after(&log, "after");
  handler.RegisterBack(doomed);
  handler.RegisterBack(&after);
  doomed->onReport = [&] { delete doomed; };
  handler.Report(2, c_msg);
  EXPECT_EQ(log, (std::vector<std::string>{"doomed"}));
  log.clear();
  handler.Report(2, c_msg);  // the chain stays sound without it
  EXPECT_EQ(log, (std::vector<std::string>{"after"}));
}

TEST(MsgHandler, DestroyingTheHandlerUnregistersItsEvaluators) {
  CaptureEval eval;
  {
    mrv_CUtilPtr<mrv_CUtilMsgHandler> handler(new mrv_CUtilMsgHandler);
    handler->RegisterBack(&eval);
  }
  // The evaluator outlives the handler here, so a handler pointer left in it would dangle.
  EXPECT_EQ(eval.MsgEvalGetMsgHandler(), nullptr);
}

TEST(MsgHandler, NullHandlerRules) {
  // With a null handler a note (mode 1) is dropped, while modes 2 and 3 are thrown as a message.
  EXPECT_NO_THROW(mrv_CUtilMsgHandler::ReportWith(nullptr, 1, c_msg));
  try {
    mrv_CUtilMsgHandler::ReportWith(nullptr, 2, c_msg);
    FAIL() << "no throw";
  } catch (const mrv_CUtilMsg& thrown) {
    EXPECT_EQ(typeid(thrown), typeid(mrv_CUtilMsg));
    EXPECT_EQ(thrown.Code, c_msg.Code);
    EXPECT_EQ(thrown.Templ, c_msg.Templ);
    EXPECT_EQ(thrown.Infos, c_msg.Infos);
  }
  EXPECT_THROW(mrv_CUtilMsgHandler::ReportWith(nullptr, 3, c_msg), mrv_CUtilMsg);
  // The answers match what ReportWith does with null: an error counts as enabled because it would
  // be thrown, a note does not because it would be dropped.
  EXPECT_TRUE(mrv_CUtilMsgHandler::IsEnabledWith(nullptr, 2, "c"));
  EXPECT_FALSE(mrv_CUtilMsgHandler::IsEnabledWith(nullptr, 1, "c"));
  EXPECT_TRUE(mrv_CUtilMsgHandler::IsErrorEnabledWith(nullptr, "c"));
  EXPECT_FALSE(mrv_CUtilMsgHandler::IsNoteEnabledWith(nullptr, "c"));
  // A null handler answers yes to abort, so CheckAbortWith(nullptr) throws; an empty but real
  // handler answers no.
  EXPECT_TRUE(mrv_CUtilMsgHandler::WantAbortWith(nullptr));
  EXPECT_THROW(mrv_CUtilMsgHandler::CheckAbortWith(nullptr), mrv_CUtilMsgAbort);

  ScopedCapture capture;
  mrv_CUtilMsgHandler::ReportWith(capture.Handler(), 2, c_msg);
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].mode, 2);
  EXPECT_EQ(capture.Reports()[0].Text(), "ctx: Text v.");
  capture.eval.enabled = true;
  EXPECT_TRUE(mrv_CUtilMsgHandler::IsNoteEnabledWith(capture.Handler(), "c"));
}

TEST(MsgHandler, ModeLetters) {
  // Modes 1 to 4 have a letter; values on either side, such as 0 and 5, give 0.
  const std::pair<int, int> cases[] = {{1, 'N'}, {2, 'E'}, {3, 'F'}, {4, 'C'},
                                       {0, 0},   {5, 0},   {-1, 0}};
  for (auto [mode, letter] : cases) EXPECT_EQ(mrv_CUtilMsgHandler::GetModeLetter(mode), letter);
}

TEST(SilentMsgEval, KeepsTheFirstErrorAndPassesAllAsNotes) {
  mrv_CUtilMsgHandler handler;
  // The constructor registers the evaluator, as the next check shows.
  mrv_CUtilSilentMsgEval silent(&handler);
  EXPECT_EQ(silent.MsgEvalGetMsgHandler(), &handler);
  ScopedCapture info;
  silent.SetInfoMsgHandler(info.Handler());
  const mrv_CUtilMsg first("util/a.first", "first", {""});
  const mrv_CUtilMsg second("util/a.second", "second", {""});
  handler.Report(1, c_msg);
  EXPECT_FALSE(silent.WasError());
  handler.Report(2, first);
  handler.Report(3, second);
  EXPECT_TRUE(silent.WasError());
  // The later report with mode 3 does not replace the error kept first.
  EXPECT_EQ(silent.GetErrorMsg().Code, "util/a.first");
  ASSERT_EQ(info.Reports().size(), 3u);
  // Errors too arrive as mode 1, so the info handler never sees them as errors.
  for (const auto& r : info.Reports()) EXPECT_EQ(r.mode, 1);
  EXPECT_FALSE(handler.IsEnabled(2, "x"));
  EXPECT_FALSE(handler.WantAbort());
  silent.ResetError();
  EXPECT_FALSE(silent.WasError());
  // After the reset the record is empty and the next error counts as the first again.
  EXPECT_TRUE(silent.GetErrorMsg().Code.IsEmpty());
  handler.Report(2, second);
  EXPECT_EQ(silent.GetErrorMsg().Code, "util/a.second");
  // Changing the info handler also clears the kept error.
  silent.SetInfoMsgHandler(nullptr);
  EXPECT_FALSE(silent.WasError());
  handler.Report(2, first);
  // Three reports came before the reset and one after it; the last went nowhere, as there was no
  // info handler.
  EXPECT_EQ(info.Reports().size(), 4u);
}

TEST(SilentMsgEval, CountedObjectOnAHandler) {
  mrv_CUtilPtr<mrv_CUtilMsgHandler> handler(new mrv_CUtilMsgHandler);
  mrv_CUtilPtr<mrv_CUtilSilentMsgEvalObj> silent(new mrv_CUtilSilentMsgEvalObj(handler));
  // The first call is swallowed by the silent evaluator. The second has no handler and so throws
  // the kept error, which turns a silenced error into an exception later on.
  EXPECT_THROW(
      {
        mrv_CUtilMsgHandler::ReportWith(handler, 2, c_msg);
        mrv_CUtilMsgHandler::ReportWith(nullptr, 2, silent->GetErrorMsg());
      },
      mrv_CUtilMsg);
  EXPECT_TRUE(silent->WasError());
  silent = nullptr;  // unregisters on the way out
  handler->Report(2, c_msg);
}

}  // namespace
