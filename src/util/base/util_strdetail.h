#pragma once

#include <cstdint>
#include <cstring>

// Text algorithms shared by mrv_CUtilStr and mrv_CUtilStrBuf, on a text given
// as (length, NUL-terminated characters). Internal to the library.
namespace mrv_detail {

// -1, 0 or +1, bytes compared as unsigned; a null text counts as "".
int StrCompare(const char* a, const char* b);
// a null text counts as ""
bool StrIsEqualAt(int len, const char* chars, int pos, const char* text, int textLen);
int StrSearchChar(int len, const char* chars, char ch, int start);
int StrSearchCharRev(int len, const char* chars, char ch, int end);
int StrSearch(int len, const char* chars, const char* text, int textLen, int start);

// A hash of len characters, for the hash tables of texts (the string pool,
// the binary snake writer's string table).
uint64_t StrHashOf(int len, const char* chars);

// The two texts of (length, characters) hold the same characters.
inline bool StrIsSame(int lenA, const char* a, int lenB, const char* b) {
  return lenA == lenB && std::memcmp(a, b, static_cast<size_t>(lenA)) == 0;
}

inline int StrClamp(int value, int low, int high) {
  return value < low ? low : (value > high ? high : value);
}
inline int StrLenOf(const char* text) {
  return text ? static_cast<int>(__builtin_strlen(text)) : 0;
}

// The units before the first 0 (none for a null array).
template <class Unit>
int UnitCntToNull(const Unit* data) {
  int cnt = 0;
  if (data) {
    while (data[cnt] != 0) ++cnt;
  }
  return cnt;
}

}  // namespace mrv_detail
