#pragma once

#include "util/base/util_config.h"
#include "util/mempool/util_mempool.h"
#include "util/mempool/util_mempool_strbuf.h"

// The conversions of mrv_CUtilUnicodeStr with their results in a pool. Each
// result ends with a 0 unit; cnt excludes it.
class MRV_UTIL_API mrv_CUtilMemPoolUnicodeStr {
 public:
  // Appends the UTF-8 units of ch; nothing for a code point that is not valid.
  static void Expand(mrv_CUtilMemPoolStrBuf& buf, mrv_CUtilMemPool* pool, int ch);
  static void Utf8OfStr(int& cnt, unsigned char*& out, mrv_CUtilMemPool* pool, const char* text);
  static void Utf16OfStr(int& cnt, unsigned short*& out, mrv_CUtilMemPool* pool, const char* text);
  // A 0 unit within cnt ends the text as read, as with the heap strings.
  static char* StrOfUtf8Cnt(mrv_CUtilMemPool* pool, int cnt, const unsigned char* data);
  static char* StrOfUtf16Cnt(mrv_CUtilMemPool* pool, int cnt, const unsigned short* data);
  // Up to the first 0 unit; a null pointer is no units.
  static char* StrOfUtf8Null(mrv_CUtilMemPool* pool, const unsigned char* data);
  static char* StrOfUtf16Null(mrv_CUtilMemPool* pool, const unsigned short* data);
};
