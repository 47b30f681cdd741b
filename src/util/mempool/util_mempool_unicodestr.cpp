/*
 * Converts between char strings and UTF-8 or UTF-16 arrays, with the results in memory of the
 * caller's pool. The whole-text conversions share one template that runs its converter twice,
 * first to measure and then to write. The null-terminated forms count their units and pass on to
 * the counted ones, while Expand appends a single code point to a pool buffer.
 */
#include "util/mempool/util_mempool_unicodestr.h"

#include "sys/sys_unicode.h"
#include "util/base/util_strdetail.h"
#include "util/mempool/util_mempool_array.h"

namespace {

// Measures, then converts into a pool array of the measured length and a 0.
template <class Dst, class Src, class Conv>
Dst* Convert(int& cnt, mrv_CUtilMemPool* pool, int srcCnt, const Src* src, Conv conv) {
  // A null source or a negative count means no units; the result is then an array with just its
  // closing 0.
  if (src == nullptr || srcCnt < 0) srcCnt = 0;
  // Without room or target the converter only returns the count it needs, and the second call
  // fills exactly that many units.
  cnt = srcCnt > 0 ? conv(0, nullptr, srcCnt, src) : 0;
  // Widened before the + 1, so that a cnt of INT_MAX does not overflow.
  Dst* out = mrv_detail::MemPoolAllocOf<Dst>(pool, int64_t{cnt} + 1);
  if (cnt > 0) conv(cnt, out, srcCnt, src);
  out[cnt] = 0;
  return out;
}

}  // namespace

void mrv_CUtilMemPoolUnicodeStr::Expand(mrv_CUtilMemPoolStrBuf& buf, mrv_CUtilMemPool* pool,
                                        int ch) {
  // state carries the progress from call to call, one unit each: U+00E9 appends 0xC3, then 0xA9.
  int state = 0;
  char unit = 0;
  while (mrv_SysUnicodeExpandChar(state, unit, ch)) buf.AppendChar(pool, unit);
}

void mrv_CUtilMemPoolUnicodeStr::Utf8OfStr(int& cnt, unsigned char*& out, mrv_CUtilMemPool* pool,
                                           const char* text) {
  out = Convert<unsigned char>(cnt, pool, mrv_detail::StrLenOf(text), text,
                               mrv_SysUnicodeArray8uOfChar);
}

void mrv_CUtilMemPoolUnicodeStr::Utf16OfStr(int& cnt, unsigned short*& out, mrv_CUtilMemPool* pool,
                                            const char* text) {
  out = Convert<unsigned short>(cnt, pool, mrv_detail::StrLenOf(text), text,
                                mrv_SysUnicodeArray16uOfChar);
}

char* mrv_CUtilMemPoolUnicodeStr::StrOfUtf8Cnt(mrv_CUtilMemPool* pool, int cnt,
                                               const unsigned char* data) {
  int len = 0;
  return Convert<char>(len, pool, cnt, data, mrv_SysUnicodeArrayCharOf8u);
}

char* mrv_CUtilMemPoolUnicodeStr::StrOfUtf16Cnt(mrv_CUtilMemPool* pool, int cnt,
                                                const unsigned short* data) {
  int len = 0;
  return Convert<char>(len, pool, cnt, data, mrv_SysUnicodeArrayCharOf16u);
}

char* mrv_CUtilMemPoolUnicodeStr::StrOfUtf8Null(mrv_CUtilMemPool* pool, const unsigned char* data) {
  return StrOfUtf8Cnt(pool, mrv_detail::UnitCntToNull(data), data);
}

char* mrv_CUtilMemPoolUnicodeStr::StrOfUtf16Null(mrv_CUtilMemPool* pool,
                                                 const unsigned short* data) {
  return StrOfUtf16Cnt(pool, mrv_detail::UnitCntToNull(data), data);
}
