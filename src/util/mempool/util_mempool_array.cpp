/*
 * Builds the two error records that the pool array template throws, turning the numbers into
 * decimal text.
 */
#include "util/mempool/util_mempool_array.h"

#include "util/base/util_strutil.h"

namespace {

constexpr char c_codeIdxOutOfRange[] = "util/mempool/util_mempool_array.idx_out_of_range";
constexpr char c_templIdxOutOfRange[] =
    "Array of element type \"[1]\". Function \"[2]\". Containing [3] elements. Index [4] is out "
    "of range.";
constexpr char c_codeParamIsSelf[] = "util/mempool/util_mempool_array.param_is_self";
constexpr char c_templParamIsSelf[] =
    "Array of element type \"[1]\". Function \"[2]\". Containing [3] elements. Parameter is the "
    "array itself.";
// The arrays do not know their element's name.
constexpr char c_unknownElemType[] = "?";

mrv_CUtilStr Dec(int value) { return mrv_CUtilStrUtil::StrOfInt(value); }

}  // namespace

// The bracketed numbers in the template are positions in this list, counted from 0, so [1] is the
// element type and [4] the index. GetBack on an empty array passes count 0 and index -1, and both
// appear in the text as they are.
mrv_CUtilMemPoolArrayOutOfRange::mrv_CUtilMemPoolArrayOutOfRange(const char* func, int cnt, int idx)
    : mrv_CUtilMsg(c_codeIdxOutOfRange, c_templIdxOutOfRange,
                   {"", c_unknownElemType, func, Dec(cnt), Dec(idx)}) {}

// The same list without an index, since the fault lies in the argument and not in a position.
mrv_CUtilMemPoolArrayParamIsSelf::mrv_CUtilMemPoolArrayParamIsSelf(const char* func, int cnt)
    : mrv_CUtilMsg(c_codeParamIsSelf, c_templParamIsSelf, {"", c_unknownElemType, func, Dec(cnt)}) {
}
