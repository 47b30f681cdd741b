/*
 * Converts between plain characters and the escaped form used inside quoted literals. On the way
 * out, ExpandStr splits UTF-8 into code points, ExpandChar decides whether each can stand as it
 * is, and ExpandEscape picks the shortest form, with ExpandHex as the last resort. On the way in,
 * ParseChar or Parse meets a backslash and hands over to ParseAfterEscape, which reads the rest of
 * the escape from the same source. The logic works on abstract sources and sinks; the overloads
 * for buffers, cursors and positions wrap their argument in an adapter and forward.
 */
#include "util/base/util_strlit.h"

#include "sys/sys_unicode.h"
#include "util/base/util_charutil.h"
#include "util/base/util_seqadapt.h"
#include "util/base/util_unicodestr.h"

using mrv_detail::BufSink;
using mrv_detail::StrPosSource;
using mrv_detail::TextSource;

namespace {

// The letter after a backslash for the control characters 0 and 7 .. 13.
constexpr char c_escLetters[] = "0\0\0\0\0\0\0abtnvfr";

// Gives 0 when ch has no letter, as for 1 to 6; 10 gives 'n'. The range test also keeps the index
// inside the table.
int EscapeLetterOf(int ch) { return (ch == 0 || (ch >= 7 && ch <= 13)) ? c_escLetters[ch] : 0; }

// The inverse of EscapeLetterOf, found by trying each character. Failure is -1 because 0 is a real
// result, that of the letter '0'. The letter must not be 0, which would match the characters
// without one.
int CharOfEscapeLetter(int letter) {
  for (int ch = 0; ch <= 13; ++ch) {
    if (EscapeLetterOf(ch) == letter) return ch;
  }
  return -1;
}

int HexValue(int ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// digits hexadecimal digits from source, most significant first.
int ParseHexDigits(mrv_CUtilSeqGet<int>& source, int digits) {
  // Unsigned, since eight digits fill all 32 bits and would overflow a signed value. For the
  // digits "41" it goes from 4 to 4 * 16 + 1 = 65.
  unsigned value = 0;
  for (int i = 0; i < digits; ++i) {
    const int ch = source.SeqGet();
    if (ch <= 0) return mrv_CUtilStrLit::c_errEnd;
    const int digit = HexValue(ch);
    // The offending character has already been taken from the source and is not given back.
    if (digit < 0) return mrv_CUtilStrLit::c_errHexDigit;
    value = value << 4 | static_cast<unsigned>(digit);
  }
  const int result = static_cast<int>(value);
  return mrv_SysUnicodeIsValidUnicodeChar(result) ? result : mrv_CUtilStrLit::c_errInvalidChar;
}

}  // namespace

void mrv_CUtilStrLit::ExpandHex(mrv_CUtilSeqPut<int>& out, int ch) {
  static constexpr char c_digits[] = "0123456789abcdef";
  const int digits = (ch >= 0 && ch <= 0xFF) ? 2 : (ch >= 0x100 && ch <= 0xFFFF) ? 4 : 8;
  out.SeqPut('\\');
  out.SeqPut(digits == 2 ? 'x' : digits == 4 ? 'u' : 'l');
  const auto value = static_cast<unsigned>(ch);
  // Highest digit first: with 4 digits the shift runs 12, 8, 4, 0.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out.SeqPut(c_digits[value >> shift & 15]);
}

void mrv_CUtilStrLit::ExpandHex(mrv_CUtilStrBuf& out, int ch) {
  BufSink sink(out);
  ExpandHex(sink, ch);
}

void mrv_CUtilStrLit::ExpandEscape(mrv_CUtilSeqPut<int>& out, int ch) {
  if (!mrv_SysUnicodeIsValidUnicodeChar(ch)) return;
  // Letters, digits and '_' are kept out of this form because behind a backslash they would be
  // read as an escape code: 'n' must become \x6e, while '"' can become \".
  if (mrv_SysUnicodeIsValidAsciiChar(ch) && mrv_CUtilCharUtil::IsPrintable(ch) &&
      !mrv_CUtilCharUtil::IsAlphaNumUndersc(ch)) {
    out.SeqPut('\\');
    out.SeqPut(ch);
  } else if (const int letter = EscapeLetterOf(ch)) {
    out.SeqPut('\\');
    out.SeqPut(letter);
  } else {
    ExpandHex(out, ch);
  }
}

void mrv_CUtilStrLit::ExpandEscape(mrv_CUtilStrBuf& out, int ch) {
  BufSink sink(out);
  ExpandEscape(sink, ch);
}

void mrv_CUtilStrLit::ExpandChar(mrv_CUtilSeqPut<int>& out, int ch, bool nonAscii, int quote1,
                                 int quote2) {
  if (!mrv_SysUnicodeIsValidUnicodeChar(ch)) return;
  // A quote of 0 means none, so it must not match a character 0. The backslash is escaped whatever
  // the quotes are, or it would start an escape when read back.
  const bool quote = ch == '\\' || (quote1 != 0 && ch == quote1) || (quote2 != 0 && ch == quote2);
  if (mrv_CUtilCharUtil::IsPrintable(ch) && (nonAscii || mrv_SysUnicodeIsValidAsciiChar(ch)) &&
      !quote) {
    out.SeqPut(ch);
  } else {
    ExpandEscape(out, ch);
  }
}

void mrv_CUtilStrLit::ExpandChar(mrv_CUtilStrBuf& out, int ch, bool nonAscii, int quote1,
                                 int quote2) {
  BufSink sink(out);
  ExpandChar(sink, ch, nonAscii, quote1, quote2);
}

void mrv_CUtilStrLit::ExpandStr(mrv_CUtilSeqPut<int>& out, const char* text, bool nonAscii,
                                int quote1, int quote2) {
  // The loop below moves text on through Parse, which takes the pointer by reference and yields
  // one code point at a time.
  if (text == nullptr) return;
  while (*text != 0) ExpandChar(out, mrv_CUtilUnicodeStr::Parse(text), nonAscii, quote1, quote2);
}

void mrv_CUtilStrLit::ExpandStr(mrv_CUtilStrBuf& out, const char* text, bool nonAscii, int quote1,
                                int quote2) {
  BufSink sink(out);
  ExpandStr(sink, text, nonAscii, quote1, quote2);
}

void mrv_CUtilStrLit::ExpandStr(mrv_CUtilSeqPut<int>& out, const mrv_CUtilStr& text, bool nonAscii,
                                int quote1, int quote2) {
  ExpandStr(out, text.GetChars(), nonAscii, quote1, quote2);
}

void mrv_CUtilStrLit::ExpandStr(mrv_CUtilStrBuf& out, const mrv_CUtilStr& text, bool nonAscii,
                                int quote1, int quote2) {
  ExpandStr(out, text.GetChars(), nonAscii, quote1, quote2);
}

mrv_CUtilStr mrv_CUtilStrLit::ExpandStr(const mrv_CUtilStr& text, bool nonAscii, int quote1,
                                        int quote2) {
  mrv_CUtilStrBuf out;
  ExpandStr(out, text.GetChars(), nonAscii, quote1, quote2);
  return mrv_CUtilStr(out);
}

mrv_CUtilStr mrv_CUtilStrLit::QuoteQuot(const mrv_CUtilStr& text, bool nonAscii) {
  mrv_CUtilStrBuf out;
  out.AppendChar('"');
  // Only the enclosing kind of quote is escaped: a"b'c comes out as "a\"b'c".
  ExpandStr(out, text.GetChars(), nonAscii, '"', 0);
  out.AppendChar('"');
  return mrv_CUtilStr(out);
}

mrv_CUtilStr mrv_CUtilStrLit::QuoteApos(const mrv_CUtilStr& text, bool nonAscii) {
  mrv_CUtilStrBuf out;
  out.AppendChar('\'');
  // Here the apostrophe is escaped and a double quote stays as it is.
  ExpandStr(out, text.GetChars(), nonAscii, 0, '\'');
  out.AppendChar('\'');
  return mrv_CUtilStr(out);
}

int mrv_CUtilStrLit::ParseAfterEscape(mrv_CUtilSeqGet<int>& source) {
  const int ch = source.SeqGet();
  if (ch <= 0) return c_errEnd;
  // Whatever is not a letter, digit or '_' stands for itself, which covers the backslash and both
  // quotes.
  if (!mrv_CUtilCharUtil::IsAlphaNumUndersc(ch)) return ch;
  switch (ch) {
    case 'x':
      return ParseHexDigits(source, 2);
    case 'u':
      return ParseHexDigits(source, 4);
    case 'l':
      return ParseHexDigits(source, 8);
    default: {
      const int escaped = CharOfEscapeLetter(ch);
      // 0 is a success here, the result of \0, so callers must test for negative values to find
      // errors.
      return escaped >= 0 ? escaped : c_errUnknownEscape;
    }
  }
}

int mrv_CUtilStrLit::ParseAfterEscape(const char*& cursor) {
  TextSource source(cursor);
  return ParseAfterEscape(source);
}

int mrv_CUtilStrLit::ParseAfterEscape(const mrv_CUtilStr& text, int& pos) {
  StrPosSource source(text, pos);
  return ParseAfterEscape(source);
}

int mrv_CUtilStrLit::ParseChar(mrv_CUtilSeqGet<int>& source) {
  const int ch = source.SeqGet();
  if (ch <= 0) return c_errEnd;
  // Tested before the general control check, because line feed and carriage return are also below
  // 32 and would otherwise get the other code.
  if (mrv_CUtilCharUtil::IsNewLine(ch)) return c_errNewLine;
  if (ch < 32) return c_errControl;
  return ch == '\\' ? ParseAfterEscape(source) : ch;
}

int mrv_CUtilStrLit::ParseChar(const char*& cursor) {
  TextSource source(cursor);
  return ParseChar(source);
}

int mrv_CUtilStrLit::ParseChar(const mrv_CUtilStr& text, int& pos) {
  StrPosSource source(text, pos);
  return ParseChar(source);
}

void mrv_CUtilStrLit::Parse(mrv_CUtilStrBuf& out, const char* text) {
  if (text == nullptr) return;
  while (*text != 0) {
    int ch = mrv_CUtilUnicodeStr::Parse(text);
    // Applies to raw characters only: a line break in the text is dropped, but one written as \n
    // is decoded below and kept.
    if (ch < 32 || mrv_CUtilCharUtil::IsNewLine(ch)) continue;
    // The escape is read from text itself, so the loop goes on behind it. A failed escape loses
    // what it consumed: in a\x4gb the g is no digit, and "ab" remains.
    if (ch == '\\') ch = ParseAfterEscape(text);
    // Drops the negative error codes and also the 0 of \0, which the buffer cannot hold.
    if (ch > 0) mrv_CUtilUnicodeStr::Expand(out, ch);
  }
}

mrv_CUtilStr mrv_CUtilStrLit::Parse(const mrv_CUtilStr& text) {
  mrv_CUtilStrBuf out;
  Parse(out, text.GetChars());
  return mrv_CUtilStr(out);
}
