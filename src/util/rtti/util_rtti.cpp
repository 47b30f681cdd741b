/*
 * Turns a failed cast between dynamic types into a message, which is reported to the handler or
 * thrown without one.
 */
#include "util/rtti/util_rtti.h"

#include "util/base/util_msgutil.h"

namespace {

// Infos: context info, dynamic type, wanted type.
constexpr char c_codeWrongType[] = "util/rtti/util_rtti.wrong_type";
constexpr char c_templWrongType[] =
    "Object has dynamic type \"[1]\" which cannot be casted to \"[2]\".";

}  // namespace

// When this returns after reporting, the caller still has no object of the wanted type.
void mrv_UtilRttiCastWrongType(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                               const mrv_CUtilStr& dynType, const mrv_CUtilStr& wantedType) {
  mrv_UtilMsgReportOrThrow(
      handler, mrv_CUtilMsg(c_codeWrongType, c_templWrongType, {ctxInfo, dynType, wantedType}));
}
