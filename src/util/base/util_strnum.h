#pragma once

#include <cstdint>

#include "util/base/util_config.h"

// Number conversions in fixed formats that never depend on a locale, and
// never touch the process's locale either. The formats are those of the C
// library's printf and scanf in the "C" locale (see each function).
class MRV_UTIL_API mrv_CUtilStrNum {
 public:
  // Format flags.
  static constexpr int c_flagZeroFill = 1;     // fill the field with '0', not blanks
  static constexpr int c_flagHex = 2;          // integers in hexadecimal
  static constexpr int c_flagOctal = 4;        // integers in octal (unless hexadecimal)
  static constexpr int c_flagNoPointZero = 8;  // no ".0" after an integral float

  // ASCII letter, digit, '+', '-' or '.'.
  static bool IsNumChar(int ch);
  // Copies the number characters of text at pos (while pos < textLen), at
  // most bufSize - 1 of them, advancing pos; terminates buf.
  static void ParseNumBuf(int bufSize, char* buf, int textLen, const char* text, int& pos);

  // The whole text must be the number ("%i" resp. "%lf" of scanf: leading
  // blanks and a sign allowed, nothing after the number). The result is 0
  // whenever false is returned. An integer that needs more than 32 bits
  // fails instead of wrapping (hexadecimal and octal read as 32-bit patterns).
  [[nodiscard]] static bool ParseInt(int& value, const char* text);
  [[nodiscard]] static bool ParseInt64s(int64_t& value, const char* text);
  [[nodiscard]] static bool ParseDouble(double& value, const char* text);
  [[nodiscard]] static bool ParseFloat(float& value, const char* text);
  // The same on the number characters at pos (cut with ParseNumBuf into a
  // 128-byte buffer); pos advances over them whether or not they parse.
  [[nodiscard]] static bool ParseInt(int& value, int textLen, const char* text, int& pos);
  [[nodiscard]] static bool ParseInt64s(int64_t& value, int textLen, const char* text, int& pos);
  [[nodiscard]] static bool ParseDouble(double& value, int textLen, const char* text, int& pos);
  [[nodiscard]] static bool ParseFloat(float& value, int textLen, const char* text, int& pos);

  // True when the first of '.', 'e', 'E', 'f', 'F', 'x' in text is not 'x'.
  static bool IsFloatSpecific(const char* text);

  // Each writes at most size bytes, terminator included; false (with an
  // empty text in buf) when the text does not fit or size is 0 or less.
  static bool StrOfIntps(int size, char* buf, int value, int width, int flags);
  static bool StrOfInt64s(int size, char* buf, int64_t value, int width, int flags);
  static bool StrOfDouble(int size, char* buf, double value, int width, int flags, int precision);
  static bool StrOfFloat(int size, char* buf, float value, int width, int flags, int precision);
  static bool StrOfBool(int size, char* buf, bool value, int width, int flags);
  // "0x" and 8 lower-case hexadecimal digits.
  static bool StrOfAddr(int size, char* buf, int value);
  // "0x" and one lower-case hexadecimal digit per nibble of a pointer.
  static bool StrOfPtr(int size, char* buf, const void* ptr);
};

namespace mrv_detail {

// The StrOf... conversions, returning the length of the text written, or -1
// where they return false.
int FormatInt(int size, char* buf, int64_t value, int width, int flags);
int FormatDouble(int size, char* buf, double value, int width, int flags, int precision);

// The quick paths of ParseInt and ParseDouble, for the whole text from text
// to end (not empty, ended by a character that is no digit and no point):
// an optional sign, then a decimal integer of at most nine digits without a
// leading zero, resp. a plain decimal of at most 15 digits ("-12.375").
// False for anything else, which only the general parsers take; where true,
// the value is theirs.
[[nodiscard]] bool ParsePlainInt(const char* text, const char* end, int& value);
[[nodiscard]] bool ParsePlainDouble(const char* text, const char* end, double& value);

}  // namespace mrv_detail
