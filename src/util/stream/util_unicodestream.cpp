#include "util/stream/util_unicodestream.h"

#include <cstring>
#include <initializer_list>
#include <typeinfo>

#include "sys/sys_unicode.h"
#include "util/base/util_msgutil.h"
#include "util/base/util_strlit.h"
#include "util/base/util_unicodestr.h"
#include "util/stream/util_givenstream.h"
#include "util/stream/util_memstream.h"

namespace {

constexpr const char* c_codeUnknownFormatStr = "util/stream/util_unicodestream.unknown_formatstr";
constexpr const char* c_templUnknownFormatStr =
    "Unknown Unicode format string \"[1]\". Valid formats are \"\", \"ascii\", \"utf8\", "
    "\"utf16be\", or \"utf16le\".";

constexpr int c_bom = 0xFEFF;

// The format strings by code; 0 and 2 have none.
constexpr const char* c_formatStrs[] = {"", "ascii", "", "utf8", "utf16be", "utf16le"};

// The next byte, or false at the end (nothing is read then). One partial
// read of one byte tells the end and delivers the byte in a single call; for
// every stream it gives what testing IsEnd and then reading one byte gives.
// S is the stream's type as far as it is known: for the memory and given
// streams, whose ReadPartial and Write are final, the calls go inline.
template <class S>
inline bool ReadByte(S* stream, unsigned& byte) {
  unsigned char unit;
  if (stream->ReadPartial(1, &unit) != 1) return false;
  byte = unit;
  return true;
}

// The next code unit from two single bytes, so that a unit cut by the end
// reads nothing past it.
inline bool ReadUnit16(mrv_CUtilStream* stream, bool bigEndian, unsigned short& unit) {
  unsigned first = 0;
  unsigned second = 0;
  if (!ReadByte(stream, first) || !ReadByte(stream, second)) return false;
  unit = static_cast<unsigned short>(bigEndian ? first << 8 | second : first | second << 8);
  return true;
}

// Runs once per character.
constexpr bool IsValidChar(int ch) { return mrv_SysUnicodeIsValidUnicodeCharInline(ch); }

// The rest of a UTF-8 character whose lead byte was not ASCII. Out of line,
// so that an ASCII byte returns without saving registers.
template <class S>
[[gnu::noinline]] int ReadUtf8Tail(S* stream, unsigned byte) {
  int state = 0;
  int ch = -1;
  while (mrv_SysUnicodeParse8uInline(state, ch, static_cast<unsigned char>(byte))) {
    if (!ReadByte(stream, byte)) return -1;
  }
  return IsValidChar(ch) ? ch : -1;
}

template <class S>
inline int ReadUtf8(S* stream) {
  unsigned byte = 0;
  if (!ReadByte(stream, byte)) return -1;
  if (byte < 0x80) [[likely]]
    return static_cast<int>(byte);
  return ReadUtf8Tail(stream, byte);
}

// A stream of any other type: out of line, it keeps the typed paths short.
template <class F>
[[gnu::noinline]] decltype(auto) WithGeneralStream(mrv_CUtilStream* stream, F f) {
  return f(stream);
}

// Calls f with the stream as its own type when that is a memory or a given
// stream (their final operations then go inline), else as it is. The types
// are told by their type_info objects alone, which costs no string compare;
// a type that is not recognised only takes the general path.
template <class F>
inline decltype(auto) WithStreamType(mrv_CUtilStream* stream, F f) {
  const std::type_info& type = typeid(*stream);
  if (&type == &typeid(mrv_CUtilMemStream)) [[likely]]
    return f(static_cast<mrv_CUtilMemStream*>(stream));
  if (&type == &typeid(mrv_CUtilGivenStream)) return f(static_cast<mrv_CUtilGivenStream*>(stream));
  return WithGeneralStream(stream, f);
}

int ReadUtf16(mrv_CUtilStream* stream, bool bigEndian) {
  unsigned short unit = 0;
  if (!ReadUnit16(stream, bigEndian, unit)) return -1;
  int state = 0;
  int ch = -1;
  while (mrv_SysUnicodeParse16u(state, ch, unit)) {
    if (!ReadUnit16(stream, bigEndian, unit)) return -1;
  }
  return IsValidChar(ch) ? ch : -1;
}

// True when the next bytes are the given ones; stops at the first that is
// missing or different.
bool ReadExpected(mrv_CUtilStream* stream, std::initializer_list<unsigned> bytes) {
  for (const unsigned expected : bytes) {
    unsigned byte = 0;
    if (!ReadByte(stream, byte) || byte != expected) return false;
  }
  return true;
}

// A byte order mark sets the format; any other first byte is format 1.
int ReadDetect(mrv_CUtilStream* stream, int& format) {
  unsigned byte = 0;
  if (!ReadByte(stream, byte)) return -1;
  switch (byte) {
    case 0xEF:
      if (!ReadExpected(stream, {0xBB, 0xBF})) return -1;
      format = c_mrvUnicodeFormatUtf8;
      return c_bom;
    case 0xFE:
      if (!ReadExpected(stream, {0xFF})) return -1;
      format = c_mrvUnicodeFormatUtf16Be;
      return c_bom;
    case 0xFF:
      if (!ReadExpected(stream, {0xFE})) return -1;
      format = c_mrvUnicodeFormatUtf16Le;
      return c_bom;
    default:
      format = c_mrvUnicodeFormatAscii;
      return static_cast<int>(byte);
  }
}

// The formats other than UTF-8. Out of line, as the general UTF-8 path.
[[gnu::noinline]] int ReadOther(mrv_CUtilStream* stream, int& format) {
  switch (format) {
    case c_mrvUnicodeFormatAscii: {
      unsigned byte = 0;
      return ReadByte(stream, byte) ? static_cast<int>(byte) : -1;
    }
    case c_mrvUnicodeFormatUtf16Be:
      return ReadUtf16(stream, true);
    case c_mrvUnicodeFormatUtf16Le:
      return ReadUtf16(stream, false);
    default:
      return ReadDetect(stream, format);
  }
}

// Up to a 0 or -1; an invalid stream stops it before anything is appended.
void ReadNull(mrv_CUtilStream* stream, int& format, mrv_CUtilStrBuf& buf) {
  if (stream == nullptr) return;
  for (;;) {
    const int ch = mrv_CUtilUnicodeStream::ReadChar(stream, format);
    if (!stream->IsValid() || ch <= 0) return;
    if (ch != c_bom) mrv_CUtilUnicodeStr::Expand(buf, ch);
  }
}

// Matches one character read with a copy of the format.
bool ReadMatches(mrv_CUtilStream* stream, int format, int ch) {
  int readFormat = format;
  const int got = mrv_CUtilUnicodeStream::ReadChar(stream, readFormat);
  return stream->IsValid() && readFormat == format && got == ch;
}

// One Write per character: the same bytes as one Write each, in one call.
template <class S>
inline void WriteUtf8(S* stream, int ch) {
  unsigned char units[4];
  if (ch < 0x80) [[likely]] {
    units[0] = static_cast<unsigned char>(ch);
    return stream->Write(1, units);
  }
  stream->Write(mrv_SysUnicodeEncode8u(ch, units), units);
}

// The formats other than UTF-8, out of line.
[[gnu::noinline]] void WriteOther(mrv_CUtilStream* stream, int format, int ch) {
  switch (format) {
    case c_mrvUnicodeFormatUtf16Be:
    case c_mrvUnicodeFormatUtf16Le: {
      const bool bigEndian = format == c_mrvUnicodeFormatUtf16Be;
      int state = 0;
      unsigned short unit = 0;
      while (mrv_SysUnicodeExpand16u(state, unit, ch)) {
        if (bigEndian) {
          mrv_CUtilStreamBin::WriteInt16uBigEndian(stream, unit);
        } else {
          mrv_CUtilStreamBin::WriteInt16uLitEndian(stream, unit);
        }
      }
      return;
    }
    default: {
      // Every byte value stands for itself, 0 too: a NUL written ends a
      // text read back to its NUL, as in the other formats.
      if (ch >= 0 && ch <= 0xFF) {
        return mrv_CUtilStreamBin::WriteInt8u(stream, static_cast<uint8_t>(ch));
      }
      mrv_CUtilUnicodeStreamPut8 put(stream);
      mrv_CUtilStrLit::ExpandEscape(put, ch);
      return;
    }
  }
}

}  // namespace

// --- mrv_CUtilUnicodeStream ------------------------------------------------------

bool mrv_CUtilUnicodeStream::CanChar(int format, int ch) {
  if (!IsValidFormat(format) || ch < 0) return false;
  if (format == c_mrvUnicodeFormatAscii) return mrv_SysUnicodeIsValidAsciiChar(ch);
  return mrv_SysUnicodeIsValidUnicodeChar(ch);
}

mrv_CUtilStr mrv_CUtilUnicodeStream::GetFormatStr(int format) {
  return IsValidFormat(format) ? mrv_CUtilStr(c_formatStrs[format]) : mrv_CUtilStr();
}

int mrv_CUtilUnicodeStream::GetFormatCode(mrv_CUtilCoStr text) {
  const char* chars = text.GetChars();
  for (const int format : {c_mrvUnicodeFormatAscii, c_mrvUnicodeFormatUtf8,
                           c_mrvUnicodeFormatUtf16Be, c_mrvUnicodeFormatUtf16Le}) {
    if (std::strcmp(c_formatStrs[format], chars) == 0) return format;
  }
  return 0;
}

int mrv_CUtilUnicodeStream::GetFormatCodeCheck(mrv_CUtilMsgHandler* handler,
                                               const mrv_CUtilStr& ctxInfo,
                                               const mrv_CUtilStr& text, int defaultFormat) {
  int format = defaultFormat;
  if (!text.IsEmpty()) {
    format = GetFormatCode(text);
    if (format == 0) {
      mrv_UtilMsgReportOrThrow(
          handler, mrv_CUtilMsg(c_codeUnknownFormatStr, c_templUnknownFormatStr, {ctxInfo, text}));
      format = defaultFormat;
    }
  }
  return IsValidFormat(format) ? format : c_mrvUnicodeFormatAscii;
}

int mrv_CUtilUnicodeStream::ReadChar(mrv_CUtilStream* stream, int& format) {
  if (stream == nullptr) return -1;
  // Called per character: UTF-8 first, an ASCII byte returns at once.
  if (format == c_mrvUnicodeFormatUtf8) [[likely]] {
    return WithStreamType(stream, [](auto* typed) { return ReadUtf8(typed); });
  }
  return ReadOther(stream, format);
}

void mrv_CUtilUnicodeStream::ReadStrBufNull(mrv_CUtilStream* stream, int& format,
                                            mrv_CUtilStrBuf& buf) {
  ReadNull(stream, format, buf);
}

void mrv_CUtilUnicodeStream::ReadStrBufNullSimple(mrv_CUtilStream* stream, int format,
                                                  mrv_CUtilStrBuf& buf) {
  ReadNull(stream, format, buf);
}

void mrv_CUtilUnicodeStream::ReadStrNull(mrv_CUtilStream* stream, int& format, mrv_CUtilStr& str) {
  mrv_CUtilStrBuf buf;
  ReadNull(stream, format, buf);
  str = mrv_CUtilStr(buf);
}

mrv_CUtilStr mrv_CUtilUnicodeStream::ReadStrNullSimple(mrv_CUtilStream* stream, int format) {
  mrv_CUtilStrBuf buf;
  ReadNull(stream, format, buf);
  return mrv_CUtilStr(buf);
}

void mrv_CUtilUnicodeStream::ReadCompleteStrBuf(mrv_CUtilStream* stream, int& format,
                                                mrv_CUtilStrBuf& buf) {
  format = c_mrvUnicodeFormatUnknown;
  if (stream == nullptr) return;
  // The end is tested before each read, so the last character is kept.
  while (!stream->IsEnd()) {
    const int ch = ReadChar(stream, format);
    if (!stream->IsValid()) return;
    if (ch != c_bom) mrv_CUtilUnicodeStr::Expand(buf, ch);
  }
}

void mrv_CUtilUnicodeStream::ReadCompleteStr(mrv_CUtilStream* stream, int& format,
                                             mrv_CUtilStr& str) {
  mrv_CUtilStrBuf buf;
  ReadCompleteStrBuf(stream, format, buf);
  str = mrv_CUtilStr(buf);
}

mrv_CUtilStr mrv_CUtilUnicodeStream::ReadCompleteStrSimple(mrv_CUtilStream* stream) {
  int format = c_mrvUnicodeFormatUnknown;
  mrv_CUtilStrBuf buf;
  ReadCompleteStrBuf(stream, format, buf);
  return mrv_CUtilStr(buf);
}

bool mrv_CUtilUnicodeStream::CheckChar(mrv_CUtilStream* stream, int format, int ch) {
  return stream != nullptr && ReadMatches(stream, format, ch);
}

bool mrv_CUtilUnicodeStream::CheckChars(mrv_CUtilStream* stream, int format, const char* text) {
  if (text == nullptr) return true;
  for (int ch = mrv_CUtilUnicodeStr::Parse(text); ch != 0; ch = mrv_CUtilUnicodeStr::Parse(text)) {
    if (stream == nullptr || !ReadMatches(stream, format, ch)) return false;
  }
  return true;
}

bool mrv_CUtilUnicodeStream::CheckCharsNull(mrv_CUtilStream* stream, int format, const char* text) {
  return CheckChars(stream, format, text) && CheckChar(stream, format, 0);
}

void mrv_CUtilUnicodeStream::WriteChar(mrv_CUtilStream* stream, int format, int ch) {
  if (stream == nullptr || !IsValidChar(ch)) return;
  // Called per character: UTF-8 first, an ASCII character is one byte.
  if (format == c_mrvUnicodeFormatUtf8) [[likely]] {
    WithStreamType(stream, [ch](auto* typed) { return WriteUtf8(typed, ch); });
    return;
  }
  WriteOther(stream, format, ch);
}

void mrv_CUtilUnicodeStream::WriteChars(mrv_CUtilStream* stream, int format, const char* text) {
  if (text == nullptr || stream == nullptr) return;
  for (int ch = mrv_CUtilUnicodeStr::Parse(text); ch != 0; ch = mrv_CUtilUnicodeStr::Parse(text)) {
    if (ch > 0) WriteChar(stream, format, ch);
  }
}

void mrv_CUtilUnicodeStream::WriteCharsNull(mrv_CUtilStream* stream, int format, const char* text) {
  WriteChars(stream, format, text);
  WriteChar(stream, format, 0);
}

void mrv_CUtilUnicodeStream::WriteStr(mrv_CUtilStream* stream, int format,
                                      const mrv_CUtilStr& str) {
  WriteChars(stream, format, str.GetChars());
}

void mrv_CUtilUnicodeStream::WriteStrNull(mrv_CUtilStream* stream, int format,
                                          const mrv_CUtilStr& str) {
  WriteCharsNull(stream, format, str.GetChars());
}

void mrv_CUtilUnicodeStream::WriteNewLine(mrv_CUtilStream* stream, int format) {
  WriteChar(stream, format, '\r');
  WriteChar(stream, format, '\n');
}

void mrv_CUtilUnicodeStream::WriteCharsNewLine(mrv_CUtilStream* stream, int format,
                                               const char* text) {
  WriteChars(stream, format, text);
  WriteNewLine(stream, format);
}

void mrv_CUtilUnicodeStream::WriteStrNewLine(mrv_CUtilStream* stream, int format,
                                             const mrv_CUtilStr& str) {
  WriteCharsNewLine(stream, format, str.GetChars());
}

void mrv_CUtilUnicodeStream::WriteHead(mrv_CUtilStream* stream, int format) {
  if (CanUnicode(format)) WriteChar(stream, format, c_bom);
}

void mrv_CUtilUnicodeStream::WriteCompleteChars(mrv_CUtilStream* stream, int format,
                                                const char* text) {
  WriteHead(stream, format);
  WriteChars(stream, format, text);
}

void mrv_CUtilUnicodeStream::WriteCompleteStr(mrv_CUtilStream* stream, int format,
                                              const mrv_CUtilStr& str) {
  WriteCompleteChars(stream, format, str.GetChars());
}

// --- mrv_CUtilUnicodeStreamPut8 ---------------------------------------------------

void mrv_CUtilUnicodeStreamPut8::SeqPut(int ch) {
  if (m_stream) mrv_CUtilStreamBin::WriteInt8u(m_stream, static_cast<uint8_t>(ch & 0xFF));
}
