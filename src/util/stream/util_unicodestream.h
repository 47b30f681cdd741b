#pragma once

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_seq.h"
#include "util/base/util_str.h"
#include "util/base/util_strbuf.h"
#include "util/stream/util_stream.h"

// Encoding format codes of text streams.
constexpr int c_mrvUnicodeFormatUnknown = 0;  // detected from the first bytes when reading
constexpr int c_mrvUnicodeFormatAscii = 1;    // one byte per character, 0 .. 255
constexpr int c_mrvUnicodeFormatUtf8 = 3;
constexpr int c_mrvUnicodeFormatUtf16Be = 4;
constexpr int c_mrvUnicodeFormatUtf16Le = 5;

// Characters, strings and whole texts over any stream in one of four
// encodings. Characters are code points; text in memory is UTF-8.
//
// Readers take the format by reference: format 0 (and the invalid 2) detects
// the encoding from a byte order mark, falling back to format 1. Reading
// returns -1 for the end of the stream and for an invalid sequence and never
// reports; the stream reports its own failures. Bytes go one at a time
// through mrv_CUtilStreamBin and nothing is read back, so a unit that breaks
// a sequence is lost with it. Writing an invalid code point writes nothing.
class MRV_UTIL_API mrv_CUtilUnicodeStream {
 public:
  static bool IsValidFormat(int format) {
    return format == c_mrvUnicodeFormatAscii || CanUnicode(format);
  }
  static bool CanUnicode(int format) {
    return format >= c_mrvUnicodeFormatUtf8 && format <= c_mrvUnicodeFormatUtf16Le;
  }
  // Whether format can carry ch.
  static bool CanChar(int format, int ch);
  // "ascii", "utf8", "utf16be", "utf16le"; "" for the other codes.
  static mrv_CUtilStr GetFormatStr(int format);
  // Exact match of one of those strings; 0 otherwise.
  static int GetFormatCode(mrv_CUtilCoStr text);
  // The code of text, or defaultFormat for an empty text or (reported) an
  // unknown one; 1 when that is no valid format.
  static int GetFormatCodeCheck(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                                const mrv_CUtilStr& text, int defaultFormat);

  static int ReadChar(mrv_CUtilStream* stream, int& format);
  // Characters up to a 0 or -1, U+FEFF dropped.
  static void ReadStrBufNull(mrv_CUtilStream* stream, int& format, mrv_CUtilStrBuf& buf);
  static void ReadStrBufNullSimple(mrv_CUtilStream* stream, int format, mrv_CUtilStrBuf& buf);
  static void ReadStrNull(mrv_CUtilStream* stream, int& format, mrv_CUtilStr& str);
  static mrv_CUtilStr ReadStrNullSimple(mrv_CUtilStream* stream, int format);
  // Detects the format and reads to the end, U+FEFF dropped.
  static void ReadCompleteStrBuf(mrv_CUtilStream* stream, int& format, mrv_CUtilStrBuf& buf);
  static void ReadCompleteStr(mrv_CUtilStream* stream, int& format, mrv_CUtilStr& str);
  static mrv_CUtilStr ReadCompleteStrSimple(mrv_CUtilStream* stream);

  // Reads and compares; the characters are consumed either way. A read that
  // changes the format (detection) is a mismatch.
  static bool CheckChar(mrv_CUtilStream* stream, int format, int ch);
  static bool CheckChars(mrv_CUtilStream* stream, int format, const char* text);
  static bool CheckCharsNull(mrv_CUtilStream* stream, int format, const char* text);

  // Formats other than 3, 4 and 5 write 1 .. 255 as a byte and everything
  // else as its escape text.
  static void WriteChar(mrv_CUtilStream* stream, int format, int ch);
  // The characters above 0; the Null forms add a 0.
  static void WriteChars(mrv_CUtilStream* stream, int format, const char* text);
  static void WriteCharsNull(mrv_CUtilStream* stream, int format, const char* text);
  static void WriteStr(mrv_CUtilStream* stream, int format, const mrv_CUtilStr& str);
  static void WriteStrNull(mrv_CUtilStream* stream, int format, const mrv_CUtilStr& str);
  // "\r\n".
  static void WriteNewLine(mrv_CUtilStream* stream, int format);
  static void WriteCharsNewLine(mrv_CUtilStream* stream, int format, const char* text);
  static void WriteStrNewLine(mrv_CUtilStream* stream, int format, const mrv_CUtilStr& str);
  // The byte order mark, for the Unicode formats only.
  static void WriteHead(mrv_CUtilStream* stream, int format);
  // Head and text, no terminator: what ReadCompleteStr gives back.
  static void WriteCompleteChars(mrv_CUtilStream* stream, int format, const char* text);
  static void WriteCompleteStr(mrv_CUtilStream* stream, int format, const mrv_CUtilStr& str);
};

// A sink writing the low 8 bits of each value as one byte. Does not own the
// stream.
class MRV_UTIL_API mrv_CUtilUnicodeStreamPut8 final : public mrv_CUtilSeqPut<int> {
 public:
  explicit mrv_CUtilUnicodeStreamPut8(mrv_CUtilStream* stream) : m_stream(stream) {}
  mrv_CUtilUnicodeStreamPut8(const mrv_CUtilUnicodeStreamPut8&) = default;
  mrv_CUtilUnicodeStreamPut8& operator=(const mrv_CUtilUnicodeStreamPut8&) = default;
  ~mrv_CUtilUnicodeStreamPut8() = default;

  void SeqPut(int ch) override;

 private:
  mrv_CUtilStream* m_stream;
};
