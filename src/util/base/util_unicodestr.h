#pragma once

#include "util/base/util_config.h"
#include "util/base/util_ownarray.h"
#include "util/base/util_seq.h"
#include "util/base/util_str.h"
#include "util/base/util_strbuf.h"

// Between the library's 8-bit text (UTF-8) and code points, and between it
// and UTF-8 or UTF-16 arrays. Invalid sequences decode to -1.
class MRV_UTIL_API mrv_CUtilUnicodeStr {
 public:
  // One character from the char units the source yields (0 at the end).
  static int Parse(mrv_CUtilSeqGet<int>& units);
  // One character at the cursor, advancing it; 0 at the terminator, where the
  // cursor stays. A null cursor gives 0.
  static int Parse(const char*& cursor);
  // The same at a byte position; a position outside the text reads a 0 unit
  // and does not move.
  static int Parse(const mrv_CUtilStr& text, int& pos);
  static int Parse(const mrv_CUtilStrBuf& text, int& pos);
  static void Expand(mrv_CUtilSeqPut<int>& units, int ch);
  static void Expand(mrv_CUtilStrBuf& out, int ch);
  static mrv_CUtilStr StrOfChar(int ch);

  // Characters decoded before the first result of 0 or less.
  static int GetUnicodeLen(const char* text);
  // The character with that index, counting only results above 0; 0 past
  // the end.
  static int GetUnicodeCharAt(const char* text, int index);
  static void GetUnicodeSub(mrv_CUtilStrBuf& out, const char* text, int start, int count);

  // cnt units followed by a 0 unit in out.
  static void Utf8OfStr(int& cnt, mrv_CUtilOwnArray<unsigned char>& out, const char* text);
  static void Utf16OfStr(int& cnt, mrv_CUtilOwnArray<unsigned short>& out, const char* text);
  // The text ends at the first 0 unit, if there is one within cnt.
  static mrv_CUtilStr StrOfUtf8Cnt(int cnt, const unsigned char* data);
  static mrv_CUtilStr StrOfUtf16Cnt(int cnt, const unsigned short* data);
  static mrv_CUtilStr StrOfUtf8Null(const unsigned char* data);
  static mrv_CUtilStr StrOfUtf16Null(const unsigned short* data);
};
