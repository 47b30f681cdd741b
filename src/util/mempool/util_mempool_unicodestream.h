#pragma once

#include "util/base/util_config.h"
#include "util/mempool/util_mempool.h"
#include "util/mempool/util_mempool_strbuf.h"
#include "util/stream/util_stream.h"

// The null-terminated string reading of mrv_CUtilUnicodeStream into a pool:
// characters up to a 0, a negative result (end or invalid sequence) or an
// invalid stream, U+FEFF dropped. Formats as there (0 detects).
class MRV_UTIL_API mrv_CUtilMemPoolUnicodeStream {
 public:
  static void ReadStrBufNull(mrv_CUtilMemPool* pool, mrv_CUtilStream* stream, int& format,
                             mrv_CUtilMemPoolStrBuf& buf);
  static void ReadStrBufNullSimple(mrv_CUtilMemPool* pool, mrv_CUtilStream* stream, int format,
                                   mrv_CUtilMemPoolStrBuf& buf);
  // A text in the pool, "" when nothing was read.
  static void ReadStrNull(mrv_CUtilMemPool* pool, mrv_CUtilStream* stream, int& format, char*& out);
  static char* ReadStrNullSimple(mrv_CUtilMemPool* pool, mrv_CUtilStream* stream, int format);
};
