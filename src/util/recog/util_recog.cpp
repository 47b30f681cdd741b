/*
 * Builds the error for a failed cast between recognised types and hands it to the common
 * report-or-throw path.
 */
#include "util/recog/util_recog.h"

#include "util/base/util_msgutil.h"

namespace {

// Infos: context info, recognised type, wanted type.
constexpr char c_codeWrongType[] = "util/recog/util_recog.wrong_type";
// Infos count from 0, so the context info is passed along but does not appear in this text.
constexpr char c_templWrongType[] =
    "Object has runtime type \"[1]\" which cannot be casted to \"[2]\".";

}  // namespace

void mrv_UtilRecogCastWrongType(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                                const mrv_CUtilStr& recogType, const mrv_CUtilStr& wantedType) {
  mrv_UtilMsgReportOrThrow(
      handler, mrv_CUtilMsg(c_codeWrongType, c_templWrongType, {ctxInfo, recogType, wantedType}));
}
