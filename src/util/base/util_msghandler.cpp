/*
 * Hands messages and questions to a chain of evals in order. The chain is a doubly linked list
 * whose links lie in the evals, with its two ends in the handler; both destructors undo the links,
 * so either side may go first. Walk carries every call along the chain and copes with evals that
 * change it meanwhile. The static functions ending in With also take a null handler, and
 * ReportWith then throws errors. The silent eval at the end keeps the first error and passes
 * messages on as notes.
 */
#include "util/base/util_msghandler.h"

#include "util/base/util_msgutil.h"

// --- mrv_CUtilMsgHandler ------------------------------------------------------

mrv_CUtilMsgHandler::~mrv_CUtilMsgHandler() { UnregisterAll(); }

void mrv_CUtilMsgHandler::RegisterFront(mrv_CUtilMsgEval* eval) {
  if (eval) eval->MsgEvalRegisterFrontTo(this);
}

void mrv_CUtilMsgHandler::RegisterBack(mrv_CUtilMsgEval* eval) {
  if (eval) eval->MsgEvalRegisterBackTo(this);
}

// Each MsgEvalUnregister moves m_first to the next eval, which is what ends the loop.
void mrv_CUtilMsgHandler::UnregisterAll() {
  while (m_first) m_first->MsgEvalUnregister();
}

// Calls op for the evals from first to last until one returns true, and returns whether one did.
// The weak pointer shows whether eval outlived its call, so that m_next is not read from a
// destroyed object.
template <class Op>
bool mrv_CUtilMsgHandler::Walk(Op op) const {
  mrv_CUtilEyePtr<mrv_CUtilMsgEval> current;
  for (mrv_CUtilMsgEval* eval = m_first; eval;) {
    current.Attach(eval);
    if (op(eval)) return true;
    if (current.Get() == nullptr) return false;  // destroyed during its own call
    eval = eval->m_next;                         // as it stands after the call
  }
  return false;
}

void mrv_CUtilMsgHandler::Report(int mode, const mrv_CUtilMsg& msg) {
  Walk([&](mrv_CUtilMsgEval* eval) {
    eval->MsgEvalReport(mode, msg);
    return false;
  });
}

// One eval that wants the message is enough, and the later ones are then not asked. A handler
// without evals gives false.
bool mrv_CUtilMsgHandler::IsEnabled(int mode, mrv_CUtilCoStr code) const {
  return Walk([&](mrv_CUtilMsgEval* eval) { return eval->MsgEvalIsEnabled(mode, code); });
}

bool mrv_CUtilMsgHandler::WantAbort() {
  return Walk([](mrv_CUtilMsgEval* eval) { return eval->MsgEvalWantAbort(); });
}

void mrv_CUtilMsgHandler::Done() {
  Walk([](mrv_CUtilMsgEval* eval) {
    eval->MsgEvalDone();
    return false;
  });
}

void mrv_CUtilMsgHandler::Flush() {
  Walk([](mrv_CUtilMsgEval* eval) {
    eval->MsgEvalFlush();
    return false;
  });
}

void mrv_CUtilMsgHandler::Update() {
  Walk([](mrv_CUtilMsgEval* eval) {
    eval->MsgEvalUpdate();
    return false;
  });
}

// Mode 1 gives 'N' and mode 4 gives 'C'; a mode outside 1 to 4 gives 0.
int mrv_CUtilMsgHandler::GetModeLetter(int mode) {
  static constexpr char c_letters[] = "NEFC";
  return mode >= 1 && mode <= 4 ? c_letters[mode - 1] : 0;
}

void mrv_CUtilMsgHandler::ReportWith(mrv_CUtilMsgHandler* handler, int mode,
                                     const mrv_CUtilMsg& msg) {
  if (handler) {
    handler->Report(mode, msg);
  } else if (mode >= c_mrvMsgModeError) {
    // Throws a copy of type mrv_CUtilMsg, so a handler for a derived type does not catch it.
    throw mrv_CUtilMsg(msg);
  }
}

bool mrv_CUtilMsgHandler::IsEnabledWith(const mrv_CUtilMsgHandler* handler, int mode,
                                        mrv_CUtilCoStr code) {
  // Uses the same limit as ReportWith, so without a handler exactly the modes that would throw
  // count as enabled.
  return handler ? handler->IsEnabled(mode, code) : mode >= c_mrvMsgModeError;
}

bool mrv_CUtilMsgHandler::IsNoteEnabledWith(const mrv_CUtilMsgHandler* handler,
                                            mrv_CUtilCoStr code) {
  return IsEnabledWith(handler, c_mrvMsgModeNote, code);
}

bool mrv_CUtilMsgHandler::IsErrorEnabledWith(const mrv_CUtilMsgHandler* handler,
                                             mrv_CUtilCoStr code) {
  return IsEnabledWith(handler, c_mrvMsgModeError, code);
}

bool mrv_CUtilMsgHandler::WantAbortWith(mrv_CUtilMsgHandler* handler) {
  return handler == nullptr || handler->WantAbort();
}

void mrv_CUtilMsgHandler::CheckAbortWith(mrv_CUtilMsgHandler* handler) {
  if (WantAbortWith(handler)) mrv_CUtilMsgAbort::FatalErrorMsgAbort();
}

// --- mrv_CUtilMsgEval ---------------------------------------------------------

mrv_CUtilMsgEval::~mrv_CUtilMsgEval() { MsgEvalUnregister(); }

void mrv_CUtilMsgEval::MsgEvalRegisterFrontTo(mrv_CUtilMsgHandler* handler) {
  // Leaving the old list first keeps an eval in one handler at most; registering it again with the
  // same handler just moves it.
  MsgEvalUnregister();
  if (handler == nullptr) return;
  m_handler = handler;
  // The old first eval gets this one as its predecessor; in an empty list there is none, and
  // m_last is set instead.
  m_next = handler->m_first;
  (m_next ? m_next->m_prev : handler->m_last) = this;
  handler->m_first = this;
}

void mrv_CUtilMsgEval::MsgEvalRegisterBackTo(mrv_CUtilMsgHandler* handler) {
  MsgEvalUnregister();
  if (handler == nullptr) return;
  m_handler = handler;
  m_prev = handler->m_last;
  (m_prev ? m_prev->m_next : handler->m_first) = this;
  handler->m_last = this;
}

void mrv_CUtilMsgEval::MsgEvalUnregister() {
  // Makes a repeated call harmless, which the destructor and both register functions rely on.
  if (m_handler == nullptr) return;
  (m_prev ? m_prev->m_next : m_handler->m_first) = m_next;
  (m_next ? m_next->m_prev : m_handler->m_last) = m_prev;
  // Clearing the links also matters to Walk, which reads m_next after each call and must not
  // follow an old one.
  m_handler = nullptr;
  m_prev = m_next = nullptr;
}

// --- mrv_CUtilSilentMsgEval -----------------------------------------------------

void mrv_CUtilSilentMsgEval::AssignMsgHandler(mrv_CUtilMsgHandler* handler) {
  MsgEvalRegisterBackTo(handler);
}

void mrv_CUtilSilentMsgEval::ResetError() {
  m_error = false;
  m_errorMsg.Reset();
}

void mrv_CUtilSilentMsgEval::SetInfoMsgHandler(mrv_CUtilMsgHandler* handler) {
  // An error kept so far is dropped, so the record starts anew with the new handler.
  ResetError();
  m_infoHandler = handler;
}

void mrv_CUtilSilentMsgEval::MsgEvalReport(int mode, const mrv_CUtilMsg& msg) {
  // Later errors do not replace the first one until ResetError clears it.
  if (mode >= c_mrvMsgModeError && !m_error) {
    m_error = true;
    m_errorMsg = msg;
  }
  // Goes on as a note whatever its mode was, so without an info handler an error is dropped here,
  // not thrown.
  mrv_CUtilMsgHandler::ReportWith(m_infoHandler, c_mrvMsgModeNote, msg);
}
