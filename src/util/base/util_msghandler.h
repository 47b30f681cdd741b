#pragma once

#include "util/base/util_config.h"
#include "util/base/util_eye.h"
#include "util/base/util_msg.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"

class mrv_CUtilMsgEval;

// Report modes.
constexpr int c_mrvMsgModeNote = 1;
constexpr int c_mrvMsgModeError = 2;
constexpr int c_mrvMsgModeFatal = 3;
constexpr int c_mrvMsgModeFatalNoAbort = 4;

// Passes reports, enablement and abort questions along a chain of
// evaluators it does not own. The walk survives evaluators that register
// others or unregister themselves during their call; when an evaluator is
// destroyed during its own call, the walk ends there. Not synchronised.
class MRV_UTIL_API mrv_CUtilMsgHandler : public mrv_CUtilPtrBase {
 public:
  mrv_CUtilMsgHandler() = default;
  mrv_CUtilMsgHandler(const mrv_CUtilMsgHandler&) = delete;
  mrv_CUtilMsgHandler& operator=(const mrv_CUtilMsgHandler&) = delete;
  ~mrv_CUtilMsgHandler() override;

  void RegisterFront(mrv_CUtilMsgEval* eval);
  void RegisterBack(mrv_CUtilMsgEval* eval);
  void UnregisterAll();

  void Report(int mode, const mrv_CUtilMsg& msg);
  bool IsEnabled(int mode, mrv_CUtilCoStr code) const;
  bool WantAbort();
  void Done();
  void Flush();
  void Update();

  // 'N', 'E', 'F', 'C' for the modes 1 to 4, else 0.
  static int GetModeLetter(int mode);

  // What reporting code calls: a null handler throws errors (mode 2 and up)
  // as a plain mrv_CUtilMsg and drops notes.
  static void ReportWith(mrv_CUtilMsgHandler* handler, int mode, const mrv_CUtilMsg& msg);
  static bool IsEnabledWith(const mrv_CUtilMsgHandler* handler, int mode, mrv_CUtilCoStr code);
  static bool IsNoteEnabledWith(const mrv_CUtilMsgHandler* handler, mrv_CUtilCoStr code);
  static bool IsErrorEnabledWith(const mrv_CUtilMsgHandler* handler, mrv_CUtilCoStr code);
  static bool WantAbortWith(mrv_CUtilMsgHandler* handler);
  // Throws mrv_CUtilMsgAbort when an evaluator wants to stop, and always
  // without a handler.
  static void CheckAbortWith(mrv_CUtilMsgHandler* handler);

 private:
  friend class mrv_CUtilMsgEval;
  // Calls op on each evaluator front to back until it returns true.
  template <class Op>
  bool Walk(Op op) const;

  mrv_CUtilMsgEval* m_first = nullptr;
  mrv_CUtilMsgEval* m_last = nullptr;
};

// An evaluator: decides what happens to the messages of the handler it is
// registered with. At most in one chain; unregisters itself when destroyed.
class MRV_UTIL_API mrv_CUtilMsgEval : public virtual mrv_CUtilEyeBase {
 public:
  mrv_CUtilMsgEval() = default;
  mrv_CUtilMsgEval(const mrv_CUtilMsgEval&) = delete;
  mrv_CUtilMsgEval& operator=(const mrv_CUtilMsgEval&) = delete;
  ~mrv_CUtilMsgEval() override;

  void MsgEvalRegisterFrontTo(mrv_CUtilMsgHandler* handler);
  void MsgEvalRegisterBackTo(mrv_CUtilMsgHandler* handler);
  void MsgEvalUnregister();
  mrv_CUtilMsgHandler* MsgEvalGetMsgHandler() const { return m_handler; }

  virtual void MsgEvalDone() = 0;
  virtual void MsgEvalFlush() = 0;
  virtual void MsgEvalUpdate() = 0;
  virtual void MsgEvalReport(int mode, const mrv_CUtilMsg& msg) = 0;
  virtual bool MsgEvalIsEnabled(int mode, mrv_CUtilCoStr code) const = 0;
  virtual bool MsgEvalWantAbort() = 0;

 private:
  friend class mrv_CUtilMsgHandler;

  mrv_CUtilMsgHandler* m_handler = nullptr;
  mrv_CUtilMsgEval* m_prev = nullptr;
  mrv_CUtilMsgEval* m_next = nullptr;
};

// Records the first error reported since the last reset and passes every
// message on, as a note, to an optional info handler. Enables nothing and
// never asks to abort.
class MRV_UTIL_API mrv_CUtilSilentMsgEval : public mrv_CUtilMsgEval {
 public:
  mrv_CUtilSilentMsgEval() = default;
  explicit mrv_CUtilSilentMsgEval(mrv_CUtilMsgHandler* handler) { AssignMsgHandler(handler); }

  // Registers at the back of handler (after leaving any other chain).
  void AssignMsgHandler(mrv_CUtilMsgHandler* handler);
  bool WasError() const { return m_error; }
  mrv_CUtilMsg GetErrorMsg() const { return m_errorMsg; }
  void ResetError();
  // Resets the error and holds handler (counted) as the info handler.
  void SetInfoMsgHandler(mrv_CUtilMsgHandler* handler);

  void MsgEvalDone() override {}
  void MsgEvalFlush() override {}
  void MsgEvalUpdate() override {}
  void MsgEvalReport(int mode, const mrv_CUtilMsg& msg) override;
  bool MsgEvalIsEnabled(int, mrv_CUtilCoStr) const override { return false; }
  bool MsgEvalWantAbort() override { return false; }

 private:
  bool m_error = false;
  mrv_CUtilMsg m_errorMsg;
  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_infoHandler;
};

// A silent evaluator that mrv_CUtilPtr can hold.
class MRV_UTIL_API mrv_CUtilSilentMsgEvalObj : public mrv_CUtilPtrBase,
                                               public mrv_CUtilSilentMsgEval {
 public:
  mrv_CUtilSilentMsgEvalObj() = default;
  explicit mrv_CUtilSilentMsgEvalObj(mrv_CUtilMsgHandler* handler)
      : mrv_CUtilSilentMsgEval(handler) {}
};
