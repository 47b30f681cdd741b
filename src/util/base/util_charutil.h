/*
 * Tests and maps single character values by comparing integers, with no table, locale or state, so
 * every function can run at compile time.
 */
#pragma once

// ASCII character classes and case mapping. Every test is on the value, so
// negative values and values above 127 fail the ASCII classes.
class mrv_CUtilCharUtil {
 public:
  // Only values below 32 and 127 itself fail, so code points from 128 up pass, unlike in the ASCII
  // classes.
  static constexpr bool IsPrintable(int ch) { return ch >= 32 && ch != 127; }
  // 0 is left out, so a loop that skips these characters stops at a terminator.
  static constexpr bool IsPosCtrlSpace(int ch) { return ch >= 1 && ch <= 32; }
  static constexpr bool IsNewLine(int ch) { return ch == 10 || ch == 13; }
  static constexpr bool IsTabBlank(int ch) { return ch == 9 || ch == 32; }
  static constexpr bool IsNewLineTabBlank(int ch) { return IsNewLine(ch) || IsTabBlank(ch); }
  static constexpr bool IsDigit(int ch) { return ch >= '0' && ch <= '9'; }
  static constexpr bool IsDigitDot(int ch) { return IsDigit(ch) || ch == '.'; }
  static constexpr bool IsAlpha(int ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
  }
  static constexpr bool IsAlphaNum(int ch) { return IsAlpha(ch) || IsDigit(ch); }
  static constexpr bool IsAlphaUndersc(int ch) { return IsAlpha(ch) || ch == '_'; }
  static constexpr bool IsAlphaNumUndersc(int ch) { return IsAlphaNum(ch) || ch == '_'; }
  static constexpr bool IsAlphaNumUnderscDot(int ch) { return IsAlphaNumUndersc(ch) || ch == '.'; }

  // 'A' (65) becomes 'a' (97); a value outside 'A' to 'Z' comes back unchanged.
  static constexpr int LowerCaseAscii(int ch) { return ch >= 'A' && ch <= 'Z' ? ch + 32 : ch; }
  static constexpr int UpperCaseAscii(int ch) { return ch >= 'a' && ch <= 'z' ? ch - 32 : ch; }
};
