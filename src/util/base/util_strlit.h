#pragma once

#include "util/base/util_config.h"
#include "util/base/util_seq.h"
#include "util/base/util_str.h"
#include "util/base/util_strbuf.h"

// The body of quoted literals with backslash escapes: "\0 \a \b \t \n \v \f
// \r", "\x" + 2, "\u" + 4 and "\l" + 8 hexadecimal digits, and a backslash
// before any other character that is not a letter, digit or '_' standing for
// that character. Characters are code points; sink forms take code points,
// buffer forms append UTF-8.
class MRV_UTIL_API mrv_CUtilStrLit {
 public:
  // Negative results of the parsers.
  static constexpr int c_errEnd = -1;            // end of text, or a character of 0 or below
  static constexpr int c_errNewLine = -2;        // line feed or carriage return
  static constexpr int c_errControl = -3;        // another control character below 32
  static constexpr int c_errUnknownEscape = -4;  // a letter, digit or '_' with no meaning
  static constexpr int c_errHexDigit = -5;       // not a hexadecimal digit where one belongs
  static constexpr int c_errInvalidChar = -6;    // an escaped value that is no valid character

  static void ExpandHex(mrv_CUtilSeqPut<int>& out, int ch);
  static void ExpandHex(mrv_CUtilStrBuf& out, int ch);
  static void ExpandEscape(mrv_CUtilSeqPut<int>& out, int ch);
  static void ExpandEscape(mrv_CUtilStrBuf& out, int ch);
  // ch unchanged when printable, ASCII or allowed by nonAscii, and neither a
  // backslash nor one of the quotes (0: none); otherwise escaped.
  static void ExpandChar(mrv_CUtilSeqPut<int>& out, int ch, bool nonAscii, int quote1, int quote2);
  static void ExpandChar(mrv_CUtilStrBuf& out, int ch, bool nonAscii, int quote1, int quote2);
  static void ExpandStr(mrv_CUtilSeqPut<int>& out, const char* text, bool nonAscii, int quote1,
                        int quote2);
  static void ExpandStr(mrv_CUtilStrBuf& out, const char* text, bool nonAscii, int quote1,
                        int quote2);
  static void ExpandStr(mrv_CUtilSeqPut<int>& out, const mrv_CUtilStr& text, bool nonAscii,
                        int quote1, int quote2);
  static void ExpandStr(mrv_CUtilStrBuf& out, const mrv_CUtilStr& text, bool nonAscii, int quote1,
                        int quote2);
  static mrv_CUtilStr ExpandStr(const mrv_CUtilStr& text, bool nonAscii, int quote1, int quote2);
  // The text between double quotes, resp. apostrophes, escaped.
  static mrv_CUtilStr QuoteQuot(const mrv_CUtilStr& text, bool nonAscii);
  static mrv_CUtilStr QuoteApos(const mrv_CUtilStr& text, bool nonAscii);

  // What follows a backslash: the character, or a negative code.
  static int ParseAfterEscape(mrv_CUtilSeqGet<int>& source);
  static int ParseAfterEscape(const char*& cursor);
  static int ParseAfterEscape(const mrv_CUtilStr& text, int& pos);
  // One literal character: the character, or a negative code.
  static int ParseChar(mrv_CUtilSeqGet<int>& source);
  static int ParseChar(const char*& cursor);
  static int ParseChar(const mrv_CUtilStr& text, int& pos);
  // Decodes a literal body (without its quotes); what does not parse is
  // dropped.
  static void Parse(mrv_CUtilStrBuf& out, const char* text);
  static mrv_CUtilStr Parse(const mrv_CUtilStr& text);
};
