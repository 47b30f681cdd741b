/*
 * Compares and matches length-counted characters against texts, advancing a position on a match
 * when asked to.
 */
#include "util/base/util_rawstrutil.h"

#include <cstring>

#include "util/base/util_strdetail.h"

using mrv_detail::StrLenOf;

int mrv_CUtilRawStrUtil::Compare(int lenA, const char* a, int lenB, const char* b) {
  const int common = lenA < lenB ? lenA : lenB;
  // With no common characters the pointers are not read and the lengths alone decide: lengths 0
  // and 3 give -1.
  if (common > 0) {
    if (const int result = std::strncmp(a, b, common)) return result;
  }
  return lenA > lenB ? 1 : (lenA < lenB ? -1 : 0);
}

bool mrv_CUtilRawStrUtil::IsEqual(int len, const char* chars, const char* text) {
  return len == StrLenOf(text) && (len == 0 || std::memcmp(chars, text, len) == 0);
}

bool mrv_CUtilRawStrUtil::IsEqualAtAdvance(int len, const char* chars, int& pos, const char* text) {
  if (!IsEqualAt(len, chars, pos, text)) return false;
  pos += StrLenOf(text);
  return true;
}

bool mrv_CUtilRawStrUtil::IsEqualAt(int len, const char* chars, int pos, const char* text) {
  const int textLen = StrLenOf(text);
  if (textLen == 0) return true;
  // A pos past the end makes len - pos negative, so this test rejects it too.
  if (pos < 0 || textLen > len - pos) return false;
  return std::memcmp(chars + pos, text, textLen) == 0;
}
