/*
 * Builds trimmed, repeated and case-mapped strings, and connects strings to the number conversions
 * of mrv_CUtilStrNum. Case mapping and repetition fill a newly allocated entry before wrapping it
 * as a string, so the source stays untouched. The number forms share StrOfNumber, which converts
 * in a stack buffer and turns failure into an empty string.
 */
#include "util/base/util_strutil.h"

#include "util/base/util_charutil.h"
#include "util/base/util_strnum.h"

namespace {

// Blanks are ASCII, so they are whole characters in UTF-8 and never part of
// a longer sequence: walking bytes is walking characters here.
bool IsBlankByte(char unit) {
  // Without the cast, a byte such as 0xC3 would arrive as -61 where char is signed, instead of
  // 195.
  return mrv_CUtilCharUtil::IsPosCtrlSpace(static_cast<unsigned char>(unit));
}

// Maps one byte to one byte, so the length and the copied terminator stay right.
template <class Map>
mrv_CUtilStr MapBytes(const mrv_CUtilStr& text, Map map) {
  if (text.IsEmpty()) return text;
  mrv_CUtilStrEntry* entry = mrv_CUtilStrEntry::AllocCopy(text.GetLen(), text.GetChars());
  char* chars = mrv_CUtilStrEntry::GetChars(entry);
  for (int i = 0; i < text.GetLen(); ++i) {
    chars[i] = static_cast<char>(map(static_cast<unsigned char>(chars[i])));
  }
  return mrv_CUtilStr(entry);
}

// The conversion conv into a 128-byte buffer, as a string.
template <class Conv>
mrv_CUtilStr StrOfNumber(Conv conv) {
  char buf[128];
  // buf is uninitialized until conv fills it, so it is read only after conv reports success.
  return conv(static_cast<int>(sizeof buf), buf) ? mrv_CUtilStr(buf) : mrv_CUtilStr();
}

}  // namespace

mrv_CUtilStr mrv_CUtilStrUtil::TrimLeft(const mrv_CUtilStr& text) {
  // The loop has no length test: it relies on GetCharAt giving a non-blank at the end, as the
  // terminator 0 is.
  int pos = 0;
  while (IsBlankByte(text.GetCharAt(pos))) ++pos;
  return text.GetTail(pos);
}

mrv_CUtilStr mrv_CUtilStrUtil::TrimRight(const mrv_CUtilStr& text) {
  // end is a length, not an index; testing it first keeps a text of blanks from reading position
  // -1.
  int end = text.GetLen();
  while (end > 0 && IsBlankByte(text.GetCharAt(end - 1))) --end;
  return text.GetHead(end);
}

mrv_CUtilStr mrv_CUtilStrUtil::Trim(const mrv_CUtilStr& text) { return TrimLeft(TrimRight(text)); }

mrv_CUtilStr mrv_CUtilStrUtil::Duplicate(char ch, int count) {
  return Duplicate(mrv_CUtilStr::ByChar(ch), count);
}

mrv_CUtilStr mrv_CUtilStrUtil::Duplicate(const mrv_CUtilStr& text, int count) {
  // An empty text must leave here, since i % len below would divide by zero.
  if (count < 1 || text.IsEmpty()) return mrv_CUtilStr();
  mrv_CUtilStrEntry* entry = mrv_CUtilStrEntry::Alloc(1, count);
  char* chars = mrv_CUtilStrEntry::GetChars(entry);
  const int len = text.GetLen();
  // count is the length of the result in bytes, not the number of repetitions: "abc" with 7 gives
  // "abcabca".
  for (int i = 0; i < count; ++i) chars[i] = text.GetChars()[i % len];
  chars[count] = 0;
  return mrv_CUtilStr(entry);
}

mrv_CUtilStr mrv_CUtilStrUtil::UpperCase(const mrv_CUtilStr& text) {
  return MapBytes(text, mrv_CUtilCharUtil::UpperCaseAscii);
}

mrv_CUtilStr mrv_CUtilStrUtil::LowerCase(const mrv_CUtilStr& text) {
  return MapBytes(text, mrv_CUtilCharUtil::LowerCaseAscii);
}

bool mrv_CUtilStrUtil::IsFloatSpecific(const mrv_CUtilStr& text) {
  return mrv_CUtilStrNum::IsFloatSpecific(text.GetChars());
}

bool mrv_CUtilStrUtil::ParseInt(int& value, const mrv_CUtilStr& text) {
  return mrv_CUtilStrNum::ParseInt(value, text.GetChars());
}

bool mrv_CUtilStrUtil::ParseInt64s(int64_t& value, const mrv_CUtilStr& text) {
  return mrv_CUtilStrNum::ParseInt64s(value, text.GetChars());
}

bool mrv_CUtilStrUtil::ParseDouble(double& value, const mrv_CUtilStr& text) {
  return mrv_CUtilStrNum::ParseDouble(value, text.GetChars());
}

bool mrv_CUtilStrUtil::ParseFloat(float& value, const mrv_CUtilStr& text) {
  return mrv_CUtilStrNum::ParseFloat(value, text.GetChars());
}

mrv_CUtilStr mrv_CUtilStrUtil::StrOfInt(int value, int width, int flags) {
  // The lambda runs before StrOfNumber returns, so it can capture the arguments by reference.
  return StrOfNumber([&](int size, char* buf) {
    return mrv_CUtilStrNum::StrOfIntps(size, buf, value, width, flags);
  });
}

mrv_CUtilStr mrv_CUtilStrUtil::StrOfInt64s(int64_t value, int width, int flags) {
  return StrOfNumber([&](int size, char* buf) {
    return mrv_CUtilStrNum::StrOfInt64s(size, buf, value, width, flags);
  });
}

mrv_CUtilStr mrv_CUtilStrUtil::StrOfDouble(double value, int width, int flags, int precision) {
  return StrOfNumber([&](int size, char* buf) {
    return mrv_CUtilStrNum::StrOfDouble(size, buf, value, width, flags, precision);
  });
}

mrv_CUtilStr mrv_CUtilStrUtil::StrOfFloat(float value, int width, int flags, int precision) {
  return StrOfNumber([&](int size, char* buf) {
    return mrv_CUtilStrNum::StrOfFloat(size, buf, value, width, flags, precision);
  });
}

// Zeros replace the caller's width and flags, so a width of 10 still gives the four characters of
// "true".
mrv_CUtilStr mrv_CUtilStrUtil::StrOfBool(bool value, int, int) {
  return StrOfNumber(
      [&](int size, char* buf) { return mrv_CUtilStrNum::StrOfBool(size, buf, value, 0, 0); });
}

mrv_CUtilStr mrv_CUtilStrUtil::StrOfAddr(int value) {
  return StrOfNumber(
      [&](int size, char* buf) { return mrv_CUtilStrNum::StrOfAddr(size, buf, value); });
}

mrv_CUtilStr mrv_CUtilStrUtil::StrOfPtr(const void* ptr) {
  return StrOfNumber(
      [&](int size, char* buf) { return mrv_CUtilStrNum::StrOfPtr(size, buf, ptr); });
}
