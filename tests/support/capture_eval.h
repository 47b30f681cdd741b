/*
 * Records what a message handler sends to its evaluator, so that tests can inspect it afterwards.
 * The handler calls the evaluator's overrides, which store reports and count the other calls; the
 * scoped class ties a handler and its evaluator together. The two answers the evaluator gives are
 * plain fields a test can set beforehand.
 */
#pragma once

#include <string>
#include <vector>

#include "util/base/util_msghandler.h"
#include "util/base/util_strbuf.h"

// An evaluator that keeps every report, for tests to check by code and text.
class CaptureEval : public mrv_CUtilMsgEval {
 public:
  struct Report {
    int mode;
    mrv_CUtilMsg msg;
    std::string Code() const { return msg.Code.GetChars(); }
    std::string Text() const { return msg.CalcStdText().GetChars(); }
    std::string Info(int index) const {
      mrv_CUtilStrBuf buf;
      mrv_CUtilMsg::GetInfoFrom(buf, msg.Infos.GetChars(), index);
      return buf.GetChars();
    }
  };

  void MsgEvalDone() override { ++done; }
  void MsgEvalFlush() override { ++flushed; }
  void MsgEvalUpdate() override { ++updated; }
  // The report is kept whatever enabled says; that flag only sets the answer to MsgEvalIsEnabled.
  void MsgEvalReport(int mode, const mrv_CUtilMsg& msg) override { reports.push_back({mode, msg}); }
  bool MsgEvalIsEnabled(int, mrv_CUtilCoStr) const override {
    ++asked;
    return enabled;
  }
  bool MsgEvalWantAbort() override {
    ++asked;
    return wantAbort;
  }

  std::vector<Report> reports;
  bool enabled = false;
  bool wantAbort = false;
  int done = 0, flushed = 0, updated = 0;
  // Counts both kinds of query; mutable because MsgEvalIsEnabled is const.
  mutable int asked = 0;
};

// A handler with a CaptureEval registered for the scope's lifetime.
class ScopedCapture {
 public:
  ScopedCapture() : m_handler(new mrv_CUtilMsgHandler) { m_handler->RegisterBack(&eval); }
  ~ScopedCapture() { eval.MsgEvalUnregister(); }
  ScopedCapture(const ScopedCapture&) = delete;
  ScopedCapture& operator=(const ScopedCapture&) = delete;

  mrv_CUtilMsgHandler* Handler() const { return m_handler; }
  const std::vector<CaptureEval::Report>& Reports() const { return eval.reports; }

  CaptureEval eval;

 private:
  // Declared after eval, so eval exists before it is registered and outlives this reference.
  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
};
