/*
 * Reads null-terminated text from a stream, one code point at a time, and collects it as UTF-8 in
 * pool memory. All variants end in ReadStrBufNull, which appends to the buffer and does not clear
 * it first.
 */
#include "util/mempool/util_mempool_unicodestream.h"

#include "util/mempool/util_mempool_str.h"
#include "util/mempool/util_mempool_unicodestr.h"
#include "util/stream/util_unicodestream.h"

namespace {

constexpr int c_bom = 0xFEFF;

}  // namespace

void mrv_CUtilMemPoolUnicodeStream::ReadStrBufNull(mrv_CUtilMemPool* pool, mrv_CUtilStream* stream,
                                                   int& format, mrv_CUtilMemPoolStrBuf& buf) {
  if (stream == nullptr) return;
  for (;;) {
    const int ch = mrv_CUtilUnicodeStream::ReadChar(stream, format);
    // The stream is checked after the read, because only then is it known whether ch counts.
    if (!stream->IsValid() || ch <= 0) return;
    // Dropped at any position, not just at the start.
    if (ch != c_bom) mrv_CUtilMemPoolUnicodeStr::Expand(buf, pool, ch);
  }
}

void mrv_CUtilMemPoolUnicodeStream::ReadStrBufNullSimple(mrv_CUtilMemPool* pool,
                                                         mrv_CUtilStream* stream, int format,
                                                         mrv_CUtilMemPoolStrBuf& buf) {
  // format is a copy here, so a detected format does not reach the caller.
  ReadStrBufNull(pool, stream, format, buf);
}

void mrv_CUtilMemPoolUnicodeStream::ReadStrNull(mrv_CUtilMemPool* pool, mrv_CUtilStream* stream,
                                                int& format, char*& out) {
  // Only a work buffer: its storage stays behind in the pool.
  mrv_CUtilMemPoolStrBuf buf;
  ReadStrBufNull(pool, stream, format, buf);
  out = mrv_CUtilMemPoolStr::Alloc(pool, buf.GetChars());
}

char* mrv_CUtilMemPoolUnicodeStream::ReadStrNullSimple(mrv_CUtilMemPool* pool,
                                                       mrv_CUtilStream* stream, int format) {
  char* out = nullptr;
  ReadStrNull(pool, stream, format, out);
  return out;
}
