#include "util/base/util_msgutil.h"

namespace {
constexpr const char* c_codeAbort = "util/base/util_msgutil.abort";
constexpr const char* c_templAbort = "Aborted due to previous errors.";
}  // namespace

mrv_CUtilMsgAbort::mrv_CUtilMsgAbort() : mrv_CUtilMsg(c_codeAbort, c_templAbort) {}

mrv_CUtilMsgAbort::~mrv_CUtilMsgAbort() = default;

void mrv_CUtilMsgAbort::FatalErrorMsgAbort() { throw mrv_CUtilMsgAbort(); }
