#include "util/snake/util_snk_textlex.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "sys/sys_unicode.h"
#include "util/base/util_strlit.h"
#include "util/base/util_strnum.h"
#include "util/base/util_unicodestr.h"
#include "util/snake/util_snk_seqdata.h"
#include "util/stream/util_readahead.h"
#include "util/stream/util_unicodestream.h"

namespace {

constexpr char c_codePrefix[] = "snake.text.lex.";

constexpr char c_keyUnicodeCoding[] = "unicode_coding";
constexpr char c_templUnicodeCoding[] = "Unicode character coding error in text snake file.";
constexpr char c_keyCharLit[] = "char_lit";
constexpr char c_templCharLit[] = "Parsing error in character literal.";
constexpr char c_keyCharLitInvalidUnicodeChar[] = "char_lit_invalid_unicode_char";
constexpr char c_templCharLitInvalidUnicodeChar[] =
    "Illigal unicode character code in character literal.";
constexpr char c_keyCharLitToMissingHex[] = "char_lit_to_missing_hex";
constexpr char c_templCharLitToMissingHex[] =
    "Hex character sequence too short in character literal hex sequence.";
constexpr char c_keyCharLitSyntaxEscape[] = "char_lit_syntax_escape";
constexpr char c_templCharLitSyntaxEscape[] = "Syntax error in character literal escape sequence.";
constexpr char c_keyCharLitTooShort[] = "char_lit_too_short";
constexpr char c_templCharLitTooShort[] = "Unexpected end within character literal definition.";
constexpr char c_keyCommentSyntax[] = "comment_syntax";
constexpr char c_templCommentSyntax[] = "Illegal comment syntax.";
constexpr char c_keyCommentNotClosed[] = "comment_not_closed";
constexpr char c_templCommentNotClosed[] = "Long comment not closed.";
constexpr char c_keyNumberSyntax[] = "number_syntax";
constexpr char c_templNumberSyntax[] = "Syntax error in number literal \"[1]\".";
constexpr char c_keyNumberNotFinite[] = "number_not_finite";
constexpr char c_templNumberNotFinite[] = "Number literal \"[1]\" is no finite float value.";
constexpr char c_keyEolWithinString[] = "eol_within_string";
constexpr char c_templEolWithinString[] = "End of line within string literal.";
constexpr char c_keyEosWithinString[] = "eos_within_string";
constexpr char c_templEosWithinString[] = "End of stream within string literal.";
constexpr char c_keyIllegalChar[] = "illegal_char";
constexpr char c_templIllegalChar[] = "Illegal character \"[#1]\" in text snake file.";
constexpr char c_keyExpectChunkEnd[] = "expect_chunk_end";
constexpr char c_templExpectChunkEnd[] = "Expecting fields or end of chunk.";
constexpr char c_keyUnexpectedEos[] = "unexpected_eos";
constexpr char c_templUnexpectedEos[] = "Chunk is not closed.";
constexpr char c_keyExpectEos[] = "expect_eos";
constexpr char c_templExpectEos[] = "Expecting field or end of stream.";
constexpr char c_keyUnespectedChunkEnd[] = "unespected_chunk_end";
constexpr char c_templUnespectedChunkEnd[] = "No chunk to close.";
constexpr char c_keyChunkTooDeep[] = "chunk_too_deep";
constexpr char c_templChunkTooDeep[] = "Chunks nested too deeply.";
constexpr char c_keyConcatExpectStr[] = "concat_expect_string";
constexpr char c_templConcatExpectStr[] = "Expecting string literal after concatenation.";

constexpr int c_bom = 0xFEFF;

using Util = mrv_CUtilSnkTextUtil;
using Lex = mrv_CUtilSnkTextLex;

bool IsNameInside(int ch) {
  return Util::IsAlphaNumUndersc(ch) || ch == '\\' || Util::IsAboveAscii(ch);
}

// ASCII that stands for itself in a string literal.
constexpr bool IsPlainStrChar(int ch) { return ch >= 32 && ch < 0x80 && ch != '"' && ch != '\\'; }

// The classes of bytes that the quick scan asks for, one table lookup each.
constexpr unsigned char c_className = 1;    // inside a plain name
constexpr unsigned char c_classNumber = 2;  // inside a number
constexpr unsigned char c_classStr = 4;     // plain in a string
struct CByteClasses {
  unsigned char Of[256] = {};
  constexpr CByteClasses() {
    for (int ch = 0; ch < 256; ++ch) {
      Of[ch] = static_cast<unsigned char>((Util::IsAlphaNumUndersc(ch) ? c_className : 0) |
                                          (Util::IsNumberInside(ch) ? c_classNumber : 0) |
                                          (IsPlainStrChar(ch) ? c_classStr : 0));
    }
  }
};
constexpr CByteClasses c_byteClasses;

inline bool IsOfClass(unsigned char byte, unsigned char cls) {
  return (c_byteClasses.Of[byte] & cls) != 0;
}

// A number is a float when '.', 'e' or 'f' comes before any 'x' (after which
// they are hexadecimal digits).
bool IsFloatNumber(const char* text) {
  for (; *text != 0; ++text) {
    if (Util::IsNumberHex(*text)) return false;
    if (Util::IsNumberFloat(*text)) return true;
  }
  return false;
}

}  // namespace

// --- Characters from the block -----------------------------------------------------
//
// The decoding is that of mrv_CUtilUnicodeStream::ReadChar after an end test,
// byte for byte: the format is detected on the first character, a unit that
// breaks a sequence is lost with it, and an invalid sequence is reported just
// after its last byte.

inline void mrv_CUtilSnkTextLex::ReadNextChar() {
  // Only line and column move; the path stays.
  m_prevPos.Line = m_curPos.Line;
  m_prevPos.Column = m_curPos.Column;
  if (m_blockPos < m_blockLen && m_byteFormat) {
    const unsigned byte = m_block[m_blockPos];
    if (byte < 0x80) [[likely]] {
      ++m_blockPos;
      if (byte >= 32 || byte == '\t') {  // as HandleUnicodeChar
        ++m_curPos.Column;
      } else if (byte == '\n') {
        ++m_curPos.Line;
        m_curPos.Column = 1;
      }
      m_ch = static_cast<int>(byte);
      return;
    }
  }
  ReadNextCharSlow();
}

[[gnu::noinline]] void mrv_CUtilSnkTextLex::ReadNextCharSlow() {
  for (;;) {
    m_prevPos.Line = m_curPos.Line;
    m_prevPos.Column = m_curPos.Column;
    int ch = 0;
    if (!DecodeChar(ch)) {
      m_ch = 0;
      return;
    }
    m_curPos.HandleUnicodeChar(ch);
    if (ch == c_bom) continue;
    if (ch >= 0) {
      m_ch = ch;
      return;
    }
    ++m_curPos.Column;
    SyntaxError(c_keyUnicodeCoding, c_templUnicodeCoding, m_curPos, mrv_CUtilStr());
  }
}

bool mrv_CUtilSnkTextLex::DecodeChar(int& ch) {
  if (m_blockPos == m_blockLen && IsStreamDone()) return false;
  unsigned byte = 0;
  if (!NextByte(byte)) {
    ch = -1;
    return true;
  }
  switch (m_format) {
    case c_mrvUnicodeFormatUtf8:
      ch = byte < 0x80 ? static_cast<int>(byte) : DecodeUtf8Tail(byte);
      return true;
    case c_mrvUnicodeFormatAscii:
      ch = static_cast<int>(byte);
      return true;
    case c_mrvUnicodeFormatUtf16Be:
    case c_mrvUnicodeFormatUtf16Le:
      ch = DecodeUtf16(m_format == c_mrvUnicodeFormatUtf16Be, byte);
      return true;
    default:
      ch = DecodeDetect(byte);
      return true;
  }
}

int mrv_CUtilSnkTextLex::DecodeUtf8Tail(unsigned byte) {
  int state = 0;
  int ch = -1;
  while (mrv_SysUnicodeParse8uInline(state, ch, static_cast<unsigned char>(byte))) {
    if (!NextByte(byte)) return -1;
  }
  return mrv_SysUnicodeIsValidUnicodeCharInline(ch) ? ch : -1;
}

int mrv_CUtilSnkTextLex::DecodeUtf16(bool bigEndian, unsigned first) {
  unsigned second = 0;
  if (!NextByte(second)) return -1;
  auto unit = static_cast<unsigned short>(bigEndian ? first << 8 | second : first | second << 8);
  int state = 0;
  int ch = -1;
  while (mrv_SysUnicodeParse16u(state, ch, unit)) {
    if (!NextByte(first) || !NextByte(second)) return -1;
    unit = static_cast<unsigned short>(bigEndian ? first << 8 | second : first | second << 8);
  }
  return mrv_SysUnicodeIsValidUnicodeCharInline(ch) ? ch : -1;
}

// A byte order mark sets the format; any other first byte is format 1. A
// mark that breaks off leaves the format to the next character.
int mrv_CUtilSnkTextLex::DecodeDetect(unsigned byte) {
  const auto expect = [this](std::initializer_list<unsigned> bytes) {
    for (const unsigned expected : bytes) {
      unsigned next = 0;
      if (!NextByte(next) || next != expected) return false;
    }
    return true;
  };
  int format = c_mrvUnicodeFormatAscii;
  if (byte == 0xEF) {
    if (!expect({0xBB, 0xBF})) return -1;
    format = c_mrvUnicodeFormatUtf8;
  } else if (byte == 0xFE) {
    if (!expect({0xFF})) return -1;
    format = c_mrvUnicodeFormatUtf16Be;
  } else if (byte == 0xFF) {
    if (!expect({0xFE})) return -1;
    format = c_mrvUnicodeFormatUtf16Le;
  }
  m_format = format;
  m_byteFormat = format == c_mrvUnicodeFormatAscii || format == c_mrvUnicodeFormatUtf8;
  return format == c_mrvUnicodeFormatAscii ? static_cast<int>(byte) : c_bom;
}

inline bool mrv_CUtilSnkTextLex::NextByte(unsigned& byte) {
  if (m_blockPos == m_blockLen) {
    m_blockPos = 0;
    m_blockLen = std::max(m_stream->ReadPartial(m_blockCap, m_block), 0);
    if (m_blockLen == 0) return false;
  }
  byte = m_block[m_blockPos++];
  return true;
}

template <class Inside>
int mrv_CUtilSnkTextLex::TakeAsciiRun(Inside inside) {
  if (!m_byteFormat) return 0;
  const unsigned char* const first = m_block + m_blockPos;
  const unsigned char* const end = m_block + m_blockLen;
  const unsigned char* p = first;
  while (p < end && inside(static_cast<int>(*p))) ++p;
  const auto count = static_cast<int>(p - first);
  m_blockPos += count;
  m_curPos.Column += count;
  return count;
}

void mrv_CUtilSnkTextLex::AppendRun(mrv_CUtilStrBuf& buf, int count) const {
  buf.Append(reinterpret_cast<const char*>(m_block + m_blockPos - count), count);
}

// --- mrv_CUtilSnkTextLex ---------------------------------------------------------

mrv_CUtilSnkTextLex::mrv_CUtilSnkTextLex(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr&,
                                         mrv_CUtilStream* stream)
    : m_handler(handler),
      m_stream(mrv_detail::ReaderViewOf(stream)),
      m_giveBack(mrv_UtilReadAheadGiveBackOf(stream, c_blockSize)),
      m_blockCap(m_giveBack ? c_blockSize : 1) {
  const mrv_CUtilStr path = mrv_CUtilStream::GetNameOf(stream);
  m_curPos.Init(path);
  m_prevPos.Init(path);
  m_tokPos.Init(path);
  ReadNextChar();
}

// The bytes read ahead go back, so that the stream stands right after the
// last character taken. Read a byte at a time, nothing is left unread.
// A stream that cannot take them back reports that through its own handler;
// without one it throws, and the throw is dropped: out of a destructor it
// would end the process (or, while a read is abandoned, replace its error).
// Only where the stream stands is lost, not what was read.
mrv_CUtilSnkTextLex::~mrv_CUtilSnkTextLex() {
  const int unread = m_blockLen - m_blockPos;
  if (unread <= 0) return;
  try {
    if (m_giveBack->IsValid()) m_giveBack->SetPos(m_giveBack->GetPos() - unread);
  } catch (...) {
  }
}

mrv_CUtilStr mrv_CUtilSnkTextLex::GetStr() const {
  return m_tokLen > 0 ? mrv_CUtilStr(mrv_CUtilStrEntry::AllocCopy(m_tokLen, m_tokText))
                      : mrv_CUtilStr();
}

const char* mrv_CUtilSnkTextLex::GetText() const {
  if (m_tokText != m_tokBuf.GetChars()) {
    m_tokBuf.Clear();
    m_tokBuf.Append(m_tokText, m_tokLen);
    m_tokText = m_tokBuf.GetChars();
  }
  return m_tokText;
}

// The slow paths collect the text in m_tokBuf.
void mrv_CUtilSnkTextLex::TakeTokBuf(int type) {
  m_tokText = m_tokBuf.GetChars();
  m_tokLen = m_tokBuf.GetLen();
  m_tokType = type;
}

int mrv_CUtilSnkTextLex::SeqGet() {
  const int ch = m_ch;
  ReadNextChar();
  return ch;
}

// A stream that turned invalid ends the text too: it may never reach its end.
bool mrv_CUtilSnkTextLex::IsStreamDone() {
  return m_stream == nullptr || m_stream->IsEnd() || !m_stream->IsValid();
}

void mrv_CUtilSnkTextLex::SyntaxError(const mrv_CUtilStr& key, const mrv_CUtilStr& templ,
                                      const mrv_CUtilTextStreamPos& pos, const mrv_CUtilStr& info) {
  mrv_CUtilStrBuf code(c_codePrefix);
  code.Append(key);
  mrv_UtilSnkErrorOrThrow(
      m_handler, mrv_CUtilSnkError(code.GetChars(), templ.GetChars(), {pos.FormatStd(), info}));
}

void mrv_CUtilSnkTextLex::Read() {
  if (m_tokType == c_tokEnd || ReadFast()) return;
  m_tokType = c_tokNone;
  while (m_tokType == c_tokNone) {
    m_tokPos.Line = m_prevPos.Line;
    m_tokPos.Column = m_prevPos.Column;
    const int ch = m_ch;
    if (ch == 0 || ch == '$') {
      m_tokType = c_tokEnd;
    } else if (Util::IsNewLineTabBlank(ch)) {
      TakeAsciiRun([](int next) { return next == ' '; });  // indentation at once
      ReadNextChar();
    } else if (Util::IsNumberStart(ch)) {
      ReadNumber();
    } else if (ch == '/') {
      SkipComment();
    } else if (Util::IsAlphaUndersc(ch) || ch == '\\' || Util::IsAboveAscii(ch)) {
      ReadName();
    } else if (ch == '"') {
      ReadString();
    } else if (ch == '{') {
      TakeChar(c_tokChunkBegin);
    } else if (ch == '}') {
      TakeChar(c_tokChunkEnd);
    } else if (ch == '&') {
      TakeChar(c_tokConcat);
    } else {
      SkipIllegalChar();
    }
  }
}

// The blanks and the one token that follow, straight from the block, when
// they and the character after them are plain ASCII there: a name, a number,
// a string without escapes, or a brace or "&". Every one of those characters
// takes one column. False, with nothing changed, for anything else, which
// the general loop then takes from the start.
bool mrv_CUtilSnkTextLex::ReadFast() {
  if (!m_byteFormat || m_blockPos == 0 || m_ch >= 0x80 || m_block[m_blockPos - 1] != m_ch) {
    return false;
  }
  const unsigned char* p = m_block + m_blockPos - 1;  // at m_ch
  const unsigned char* const end = m_block + m_blockLen;
  int line = m_prevPos.Line;
  int column = m_prevPos.Column;
  for (;; ++p) {
    if (p == end) return false;
    if (*p == ' ' || *p == '\t') {
      ++column;
    } else if (*p == '\n') {
      ++line;
      column = 1;
    } else if (*p != '\r') {
      break;
    }
  }

  const unsigned char* const first = p;
  const unsigned ch = *p;
  const unsigned char* text = first;  // of a name, a number or a string
  int type = c_tokNone;               // c_tokNone for a number
  if (Util::IsNumberStart(static_cast<int>(ch))) {
    while (++p < end && IsOfClass(*p, c_classNumber)) {
    }
  } else if (Util::IsAlphaUndersc(static_cast<int>(ch))) {
    while (++p < end && IsOfClass(*p, c_className)) {
    }
    if (p < end && (*p == '\\' || *p >= 0x80)) return false;
    type = c_tokName;
  } else if (ch == '"') {
    text = ++p;
    while (p < end && IsOfClass(*p, c_classStr)) ++p;
    if (p == end || *p != '"') return false;
    type = c_tokStr;
  } else if (ch == '{' || ch == '}' || ch == '&') {
    type = ch == '{' ? c_tokChunkBegin : (ch == '}' ? c_tokChunkEnd : c_tokConcat);
  } else {
    return false;
  }
  const int textLen = static_cast<int>(p - text);
  const bool hasText = type == c_tokNone || type == c_tokName || type == c_tokStr;
  if (type == c_tokStr || !hasText) ++p;  // the closing quote, the brace
  if (p >= end || *p >= 0x80) return false;

  m_tokPos.Line = line;
  m_tokPos.Column = column;
  // The character after the token becomes the current one: the block
  // stands at it, with the position it has.
  m_curPos.Line = line;
  m_curPos.Column = column + static_cast<int>(p - first);
  m_blockPos = static_cast<int>(p - m_block);
  ReadNextChar();
  const auto* const chars = reinterpret_cast<const char*>(text);
  if (type == c_tokNone) {
    ParseNumber(chars, textLen);
    return true;
  }
  if (hasText) {
    m_tokText = chars;
    m_tokLen = textLen;
  }
  m_tokType = type;
  return true;
}

void mrv_CUtilSnkTextLex::TakeChar(int type) {
  ReadNextChar();
  m_tokType = type;
}

void mrv_CUtilSnkTextLex::ReadNumber() {
  m_numBuf.Clear();
  while (Util::IsNumberInside(m_ch)) {
    m_numBuf.AppendChar(static_cast<char>(m_ch));
    AppendRun(m_numBuf, TakeAsciiRun([](int ch) { return Util::IsNumberInside(ch); }));
    ReadNextChar();
  }
  ParseNumber(m_numBuf.GetChars(), m_numBuf.GetLen());
}

// The quick parsers give what the general ones would, straight from the
// text; the rest goes the general way, from a copy in m_numBuf that ends in
// a NUL. Without a point a number is an integer, whatever its size. A float
// that overflows, or an infinity spelt out, is refused here as the writers
// would refuse it.
void mrv_CUtilSnkTextLex::ParseNumber(const char* chars, int len) {
  const char* const end = chars + len;
  double wide = 0;
  if (mrv_detail::ParsePlainInt(chars, end, m_tokInt)) {
    m_tokFloat = 0;
    m_tokType = c_tokInt;
    return;
  }
  m_tokInt = 0;
  bool ok = std::memchr(chars, '.', static_cast<size_t>(len)) != nullptr &&
            mrv_detail::ParsePlainDouble(chars, end, wide);
  if (ok) {
    m_tokFloat = static_cast<float>(wide);
    m_tokType = c_tokFloat;
    if (mrv_UtilSnkIsFinite(m_tokFloat)) return;
  }
  if (chars != m_numBuf.GetChars()) {
    m_numBuf.Clear();
    m_numBuf.Append(chars, len);
  }
  const char* const text = m_numBuf.GetChars();
  if (!ok) {
    m_tokFloat = 0;
    m_tokType = IsFloatNumber(text) ? c_tokFloat : c_tokInt;
    ok = m_tokType == c_tokFloat ? mrv_CUtilStrNum::ParseFloat(m_tokFloat, text)
                                 : mrv_CUtilStrNum::ParseInt(m_tokInt, text);
    if (ok && mrv_UtilSnkIsFinite(m_tokFloat)) return;
  }
  m_tokInt = 0;
  m_tokFloat = 0;
  if (ok) {
    SyntaxError(c_keyNumberNotFinite, c_templNumberNotFinite, m_tokPos, mrv_CUtilStr(text));
  } else {
    SyntaxError(c_keyNumberSyntax, c_templNumberSyntax, m_tokPos, mrv_CUtilStr(text));
  }
}

// Escapes are taken as in strings; one that does not parse is left out.
void mrv_CUtilSnkTextLex::ReadName() {
  m_tokBuf.Clear();
  while (IsNameInside(m_ch)) {
    if (Util::IsAlphaNumUndersc(m_ch)) {
      m_tokBuf.AppendChar(static_cast<char>(m_ch));
      AppendRun(m_tokBuf, TakeAsciiRun([](int ch) { return Util::IsAlphaNumUndersc(ch); }));
      ReadNextChar();
      continue;
    }
    const int ch = m_ch == '\\' ? mrv_CUtilStrLit::ParseChar(*this) : SeqGet();
    if (ch > 0) mrv_CUtilUnicodeStr::Expand(m_tokBuf, ch);
  }
  TakeTokBuf(c_tokName);
}

void mrv_CUtilSnkTextLex::ReadString() {
  ReadNextChar();
  m_tokBuf.Clear();
  for (;;) {
    if (m_ch == '"') {
      ReadNextChar();
      break;
    }
    if (m_ch == 0) {
      SyntaxError(c_keyEosWithinString, c_templEosWithinString, m_tokPos, mrv_CUtilStr());
      break;
    }
    if (Util::IsNewLine(m_ch)) {
      SyntaxError(c_keyEolWithinString, c_templEolWithinString, m_tokPos, mrv_CUtilStr());
      break;
    }
    if (IsPlainStrChar(m_ch)) {
      m_tokBuf.AppendChar(static_cast<char>(m_ch));
      AppendRun(m_tokBuf, TakeAsciiRun([](int ch) { return IsPlainStrChar(ch); }));
      ReadNextChar();
      continue;
    }
    const int ch = mrv_CUtilStrLit::ParseChar(*this);
    if (ch > 0) {
      mrv_CUtilUnicodeStr::Expand(m_tokBuf, ch);
    } else if (ch < 0) {
      CharLitError(ch);
    }
  }
  TakeTokBuf(c_tokStr);
}

void mrv_CUtilSnkTextLex::CharLitError(int code) {
  const char* key = c_keyCharLit;
  const char* templ = c_templCharLit;
  switch (code) {
    case mrv_CUtilStrLit::c_errEnd:
      key = c_keyCharLitTooShort;
      templ = c_templCharLitTooShort;
      break;
    case mrv_CUtilStrLit::c_errUnknownEscape:
      key = c_keyCharLitSyntaxEscape;
      templ = c_templCharLitSyntaxEscape;
      break;
    case mrv_CUtilStrLit::c_errHexDigit:
      key = c_keyCharLitToMissingHex;
      templ = c_templCharLitToMissingHex;
      break;
    case mrv_CUtilStrLit::c_errInvalidChar:
      key = c_keyCharLitInvalidUnicodeChar;
      templ = c_templCharLitInvalidUnicodeChar;
      break;
    default:
      break;
  }
  SyntaxError(key, templ, m_tokPos, mrv_CUtilStr());
}

void mrv_CUtilSnkTextLex::SkipComment() {
  ReadNextChar();
  if (m_ch == '/') {
    while (m_ch != 0 && !Util::IsNewLine(m_ch)) ReadNextChar();
  } else if (m_ch == '*') {
    ReadNextChar();
    SkipLongComment();
  } else {
    SyntaxError(c_keyCommentSyntax, c_templCommentSyntax, m_tokPos, mrv_CUtilStr());
  }
}

// Long comments nest; an opening or closing pair is consumed whole, so "/*/"
// does not close what it opens.
void mrv_CUtilSnkTextLex::SkipLongComment() {
  int64_t depth = 1;
  int prev = 0;
  while (m_ch != 0) {
    const int ch = SeqGet();
    if (prev == '/' && ch == '*') {
      ++depth;
      prev = 0;
    } else if (prev == '*' && ch == '/') {
      if (--depth == 0) return;
      prev = 0;
    } else {
      prev = ch;
    }
  }
  SyntaxError(c_keyCommentNotClosed, c_templCommentNotClosed, m_tokPos, mrv_CUtilStr());
}

void mrv_CUtilSnkTextLex::SkipIllegalChar() {
  mrv_CUtilStrBuf shown;
  mrv_CUtilStrLit::ExpandChar(shown, m_ch, true, '"', '\'');
  SyntaxError(c_keyIllegalChar, c_templIllegalChar, m_tokPos, mrv_CUtilStr(shown));
  while (m_ch != 0 && !Util::IsNewLineTabBlank(m_ch)) ReadNextChar();
}

// --- mrv_CUtilSnkTextRead --------------------------------------------------------

mrv_CUtilSnkTextRead::mrv_CUtilSnkTextRead(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& name,
                                           mrv_CUtilStream* stream, bool noInfo)
    : m_noInfo(noInfo),
      m_lex(mrv_UtilNewPtr<mrv_CUtilSnkTextLex>(handler, name, stream)),
      m_path(mrv_CUtilStream::GetNameOf(stream)) {
  m_infoBuf.Assign(m_path);
  m_infoBuf.AppendChar('|');
}

void mrv_CUtilSnkTextRead::ReadData(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& name,
                                    mrv_CUtilStream* stream, bool noInfo, int& format,
                                    mrv_CUtilPtr<mrv_CUtilSnkChunk>& root) {
  format = 0;
  root.Reset();
  if (stream == nullptr) return;
  mrv_CUtilSnkTextRead reader(handler, name, stream, noInfo);
  const mrv_CUtilTextStreamPos rootPos = reader.m_lex->GetPos();
  reader.m_lex->Read();
  mrv_CUtilPtr<mrv_CUtilSnkChunk> chunk = reader.ReadChunk(rootPos, 0);
  reader.CheckEnd();
  format = reader.m_lex->GetStreamFormat();
  chunk->Info = mrv_CUtilStream::GetNameOf(stream);
  root = chunk;
}

void mrv_CUtilSnkTextRead::CreateSeqRead(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& name,
                                         mrv_CUtilStream* stream, bool noInfo, int& format,
                                         mrv_CUtilPtr<mrv_CUtilSnkSeqRead>& result) {
  mrv_CUtilPtr<mrv_CUtilSnkChunk> root;
  ReadData(handler, name, stream, noInfo, format, root);
  result = mrv_UtilNewPtr<mrv_CUtilSnkSeqReadData>(handler, name, root);
}

// The standard form, put together from the path and "|" kept in m_infoBuf
// and the two numbers, the way every position the lexer gives looks.
mrv_CUtilStr mrv_CUtilSnkTextRead::InfoOf(const mrv_CUtilTextStreamPos& pos) {
  if (m_noInfo) return mrv_CUtilStr();
  if (pos.Line < 1 || pos.Column < 1 || pos.Path.GetEntry() != m_path.GetEntry()) {
    return pos.FormatStd();
  }
  char numbers[32];
  int len = mrv_detail::FormatInt(sizeof numbers, numbers, pos.Line, 0, 0);
  numbers[len++] = ',';
  len += mrv_detail::FormatInt(static_cast<int>(sizeof numbers) - len, numbers + len, pos.Column, 0,
                               0);
  return m_build.NewText(mrv_CUtilRawStrRef(m_infoBuf.GetLen(), m_infoBuf.GetChars()),
                         mrv_CUtilRawStrRef(len, numbers));
}

mrv_CUtilPtr<mrv_CUtilSnkChunk> mrv_CUtilSnkTextRead::ReadChunk(const mrv_CUtilTextStreamPos& pos,
                                                                int depth) {
  mrv_CUtilPtr<mrv_CUtilSnkChunk> chunk(m_build.NewChunk());
  chunk->Info = InfoOf(pos);
  const int mark = m_build.MarkChunk();
  while (m_lex->GetType() == Lex::c_tokName) m_build.PushField(ReadField(depth));
  m_build.CompleteChunk(chunk, mark);
  return chunk;
}

mrv_CUtilPtr<mrv_CUtilSnkField> mrv_CUtilSnkTextRead::ReadField(int depth) {
  mrv_CUtilPtr<mrv_CUtilSnkField> field(m_build.NewField());
  field->Name = m_pool.Find(m_lex->GetTextRef());
  field->Info = InfoOf(m_lex->GetPos());
  const mrv_detail::SnkTreeBuild::CFieldMark mark = m_build.MarkField();
  m_lex->Read();
  for (;;) {
    switch (m_lex->GetType()) {
      case Lex::c_tokInt:
        m_build.PushInt(m_lex->GetInt());
        m_lex->Read();
        break;
      case Lex::c_tokFloat:
        m_build.PushFloat(m_lex->GetFloat());
        m_lex->Read();
        break;
      case Lex::c_tokStr:
        m_build.PushStr(ReadStrValue());
        break;
      case Lex::c_tokChunkBegin:
        m_build.PushChunk(ReadSubChunk(depth + 1));
        break;
      default:
        m_build.CompleteField(field, mark);
        return field;
    }
  }
}

// A string literal and the literals joined to it by "&". Anything else after
// an "&" is reported and left for the field to go on with. The first piece
// is pooled before the token after it is known: most strings stand alone.
mrv_CUtilStr mrv_CUtilSnkTextRead::ReadStrValue() {
  const mrv_CUtilStr first = m_pool.Find(m_lex->GetTextRef());
  m_lex->Read();
  if (m_lex->GetType() != Lex::c_tokConcat) return first;
  m_joinBuf.Assign(first);
  while (m_lex->GetType() == Lex::c_tokConcat) {
    m_lex->Read();
    if (m_lex->GetType() != Lex::c_tokStr) {
      m_lex->SyntaxError(c_keyConcatExpectStr, c_templConcatExpectStr, m_lex->GetPos(),
                         mrv_CUtilStr());
      break;
    }
    m_joinBuf.Append(m_lex->GetText());
    m_lex->Read();
  }
  return m_pool.Find(m_joinBuf.GetChars());
}

// At the "{". A chunk too deep is skipped and stands as an empty one.
mrv_CUtilPtr<mrv_CUtilSnkChunk> mrv_CUtilSnkTextRead::ReadSubChunk(int depth) {
  const mrv_CUtilTextStreamPos pos = m_lex->GetPos();
  m_lex->Read();
  if (depth > c_mrvSnkMaxChunkDepth) {
    m_lex->SyntaxError(c_keyChunkTooDeep, c_templChunkTooDeep, pos, mrv_CUtilStr());
    mrv_CUtilPtr<mrv_CUtilSnkChunk> chunk(m_build.NewChunk());
    chunk->Info = InfoOf(pos);
    SkipChunkRest();
    return chunk;
  }
  mrv_CUtilPtr<mrv_CUtilSnkChunk> chunk = ReadChunk(pos, depth);
  CloseChunk(pos);
  return chunk;
}

void mrv_CUtilSnkTextRead::CloseChunk(const mrv_CUtilTextStreamPos& pos) {
  switch (m_lex->GetType()) {
    case Lex::c_tokChunkEnd:
      m_lex->Read();
      return;
    case Lex::c_tokEnd:
      m_lex->SyntaxError(c_keyUnexpectedEos, c_templUnexpectedEos, pos, mrv_CUtilStr());
      return;
    default:
      m_lex->SyntaxError(c_keyExpectChunkEnd, c_templExpectChunkEnd, m_lex->GetPos(),
                         mrv_CUtilStr());
      SkipChunkRest();
      return;
  }
}

// Up to and including the "}" that balances an open chunk, counting braces
// instead of recursing; the end of the text stops it too.
void mrv_CUtilSnkTextRead::SkipChunkRest() {
  int64_t open = 1;
  for (; m_lex->GetType() != Lex::c_tokEnd; m_lex->Read()) {
    if (m_lex->GetType() == Lex::c_tokChunkBegin) {
      ++open;
    } else if (m_lex->GetType() == Lex::c_tokChunkEnd && --open == 0) {
      m_lex->Read();
      return;
    }
  }
}

void mrv_CUtilSnkTextRead::CheckEnd() {
  switch (m_lex->GetType()) {
    case Lex::c_tokEnd:
      return;
    case Lex::c_tokChunkEnd:
      m_lex->SyntaxError(c_keyUnespectedChunkEnd, c_templUnespectedChunkEnd, m_lex->GetPos(),
                         mrv_CUtilStr());
      return;
    default:
      m_lex->SyntaxError(c_keyExpectEos, c_templExpectEos, m_lex->GetPos(), mrv_CUtilStr());
      return;
  }
}
