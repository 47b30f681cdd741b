#pragma once

#include "util/base/util_config.h"
#include "util/base/util_msg.h"
#include "util/base/util_msghandler.h"

// Thrown to stop processing after errors.
struct MRV_UTIL_API mrv_CUtilMsgAbort : mrv_CUtilMsg {
  mrv_CUtilMsgAbort();
  mrv_CUtilMsgAbort(const mrv_CUtilMsgAbort&) = default;
  mrv_CUtilMsgAbort& operator=(const mrv_CUtilMsgAbort&) = default;
  ~mrv_CUtilMsgAbort() override;

  [[noreturn]] static void FatalErrorMsgAbort();
};

// The two failure rules every reporting class follows, written once.
//
// Report-or-throw: with a handler the record is reported as an error and the
// caller goes on with its fallback; without one the record is thrown.
template <class Rec>
void mrv_UtilMsgReportOrThrow(mrv_CUtilMsgHandler* handler, const Rec& rec) {
  if (handler == nullptr) throw rec;
  handler->Report(c_mrvMsgModeError, rec);
}

// Fatal raise: reported as a fatal error when there is a handler, then
// thrown in every case.
template <class Rec>
[[noreturn]] void mrv_UtilMsgFatalRaise(mrv_CUtilMsgHandler* handler, const Rec& rec) {
  if (handler) handler->Report(c_mrvMsgModeFatal, rec);
  throw rec;
}
