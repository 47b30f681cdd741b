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

// The message of a failing platform call: the code is codePrefix with the
// error code appended, the infos are the context info, the path or name the
// call was about, the error code and the platform's text for it. sysText is
// a text handed out by the platform layer; it is freed here.
MRV_UTIL_API mrv_CUtilMsg mrv_UtilMsgOfSysError(const char* codePrefix, const char* templ,
                                                const mrv_CUtilStr& ctxInfo,
                                                const mrv_CUtilStr& path, int code, char* sysText);

// Fatal raise: reported as a fatal error when there is a handler, then
// thrown in every case.
template <class Rec>
[[noreturn]] void mrv_UtilMsgFatalRaise(mrv_CUtilMsgHandler* handler, const Rec& rec) {
  if (handler) handler->Report(c_mrvMsgModeFatal, rec);
  throw rec;
}
