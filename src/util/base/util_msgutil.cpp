/*
 * Builds the exception that stops processing and the message for a failed platform call.
 */
#include "util/base/util_msgutil.h"

#include "util/base/util_strutil.h"
#include "util/base/util_systext.h"

namespace {
constexpr const char* c_codeAbort = "util/base/util_msgutil.abort";
constexpr const char* c_templAbort = "Aborted due to previous errors.";
}  // namespace

mrv_CUtilMsgAbort::mrv_CUtilMsgAbort() : mrv_CUtilMsg(c_codeAbort, c_templAbort) {}

mrv_CUtilMsgAbort::~mrv_CUtilMsgAbort() = default;

void mrv_CUtilMsgAbort::FatalErrorMsgAbort() { throw mrv_CUtilMsgAbort(); }

mrv_CUtilMsg mrv_UtilMsgOfSysError(const char* codePrefix, const char* templ,
                                   const mrv_CUtilStr& ctxInfo, const mrv_CUtilStr& path, int code,
                                   char* sysText) {
  const mrv_CUtilStr text = mrv_UtilTakeSysText(sysText);
  const mrv_CUtilStr number = mrv_CUtilStrUtil::StrOfInt(code);
  // The number text serves twice, as code suffix and as third info: prefix "a.b" with code 2 gives
  // the code "a.b2".
  const mrv_CUtilStr msgCode = mrv_CUtilStr(codePrefix) + number;
  return mrv_CUtilMsg(msgCode.GetChars(), templ, {ctxInfo, path, number, text});
}
