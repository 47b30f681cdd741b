/*
 * Turns a tree of chunks and fields into snake text in one forward pass. WriteData sets up a
 * short-lived writer, and WriteDocument goes down through the fields and sub-chunks by recursion.
 * Names and string pieces gather in m_buf until their place on the line is settled; formats 1 and
 * 3 then collect the bytes in the block m_out before they reach the stream. m_pos counts text as
 * soon as it is emitted, staged or not, and both the wrapping and the recorded Info positions
 * depend on it. The block has to be flushed before anything goes to the stream directly, and once
 * more at the end. The sequential writer first collects a whole tree and then takes the same path.
 */
#include "util/snake/util_snk_text.h"

#include <algorithm>
#include <cstring>

#include "sys/sys_unicode.h"
#include "util/base/util_charutil.h"
#include "util/base/util_strlit.h"
#include "util/base/util_strnum.h"
#include "util/base/util_unicodestr.h"
#include "util/stream/util_unicodestream.h"

namespace {

constexpr char c_codeFloatNotFinite[] = "util/snake/util_snk_text.float_not_finite";
constexpr char c_templFloatNotFinite[] = "Writing text snake stream \"[1]\": Infinite float value.";
// Info 0 the chunk's position or the writer's name, info 1 the stream's.
constexpr char c_codeChunkTooDeep[] = "util/snake/util_snk_text.chunk_too_deep";
constexpr char c_templChunkTooDeep[] =
    "Writing text snake stream \"[1]\": Chunk nested too deeply, written empty.";

constexpr char c_defaultNewLine[] = "\r\n";
constexpr char c_defaultHeader[] =
    "// Machine-made Morvane Snake Text 2x0 Stream. Format: [format].";
constexpr int c_defaultChunkIndent = 4;
constexpr int c_defaultContIndent = 4;
constexpr int c_defaultMaxCol = 80;
constexpr int c_defaultMinLineWidth = 20;

// The reader drops the byte order mark wherever it stands, so it is never
// written as itself.
constexpr int c_bom = 0xFEFF;

// The writing code relies on the result: a line break and header that are not empty, and positive
// sizes. A caller therefore cannot ask for an indent of 0, which gives 4 like a negative one.
mrv_CUtilSnkTextWriteParam WithDefaults(const mrv_CUtilSnkTextWriteParam& param) {
  mrv_CUtilSnkTextWriteParam full = param;
  if (full.NewLine.IsEmpty()) full.NewLine = c_defaultNewLine;
  if (full.Header.IsEmpty()) full.Header = c_defaultHeader;
  const auto orDefault = [](int& value, int def) {
    if (value <= 0) value = def;
  };
  orDefault(full.ChunkIndent, c_defaultChunkIndent);
  orDefault(full.ContIndent, c_defaultContIndent);
  orDefault(full.MaxCol, c_defaultMaxCol);
  orDefault(full.MinLineWidth, c_defaultMinLineWidth);
  return full;
}

// A printable ASCII character that stands for itself in a string, in every
// format.
constexpr bool IsPlainStrAscii(unsigned char byte) {
  // WriteString copies such bytes without asking AppendStrChar, so nothing may pass here that
  // AppendStrChar would escape. Character 0 fails the test too, which ends a run at the end of the
  // text.
  return byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\';
}

// The next character of UTF-8 text, ASCII without a call.
inline int NextChar(const char*& at) {
  // At the terminator this returns 0 and still moves at past it, so callers test for the end
  // before they call.
  const auto byte = static_cast<unsigned char>(*at);
  if (byte < 0x80) {
    ++at;
    return byte;
  }
  return mrv_CUtilUnicodeStr::Parse(at);
}

// Moves pos over len bytes of UTF-8 text as HandleUnicodeChar would.
void AdvanceOver(mrv_CUtilTextStreamPos& pos, const char* text, int len) {
  const char* at = text;
  const char* const end = text + len;
  while (at < end) {
    const auto byte = static_cast<unsigned char>(*at);
    // Only printable ASCII is known to take one column. Line breaks, other control characters and
    // non-ASCII text are left to HandleUnicodeChar.
    if (byte >= 0x20 && byte < 0x80) {
      ++pos.Column;
      ++at;
      continue;
    }
    const int ch = NextChar(at);
    if (ch == 0) return;
    pos.HandleUnicodeChar(ch);
  }
}

// Values and line breaks are short: up to 16 bytes move in two overlapping
// fixed-size copies, with no call and no byte outside the range touched.
inline void CopyShort(char* dest, const char* src, int len) {
  // With len 11 the copies cover bytes 0 to 7 and 3 to 10. In the branch for 1 to 3 bytes, len 2
  // writes the indexes 0, 1, 1 and len 1 writes index 0 three times.
  if (len >= 8 && len <= 16) {
    std::memcpy(dest, src, 8);
    std::memcpy(dest + len - 8, src + len - 8, 8);
  } else if (len >= 4 && len < 8) {
    std::memcpy(dest, src, 4);
    std::memcpy(dest + len - 4, src + len - 4, 4);
  } else if (len > 0 && len < 4) {
    dest[0] = src[0];
    dest[len / 2] = src[len / 2];
    dest[len - 1] = src[len - 1];
  } else if (len > 16) {
    std::memcpy(dest, src, static_cast<size_t>(len));
  }
}

// pos moved on by the advance that a position started at line 0, column 0
// took over some text.
void Merge(mrv_CUtilTextStreamPos& pos, const mrv_CUtilTextStreamPos& advance) {
  if (advance.Line > 0) {
    pos.Line += advance.Line;
    pos.Column = advance.Column;
  } else {
    pos.Column += advance.Column;
  }
}

}  // namespace

// --- mrv_CUtilSnkTextWrite --------------------------------------------------------

void mrv_CUtilSnkTextWrite::WriteData(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& name,
                                      const mrv_CUtilSnkTextWriteParam& param,
                                      mrv_CUtilStream* stream, bool assignInfo, int format,
                                      mrv_CUtilSnkChunk* root) {
  if (stream == nullptr) return;
  mrv_CUtilSnkTextWrite writer(handler, name, param, stream, assignInfo, format);
  writer.WriteDocument(root);
}

mrv_CUtilPtr<mrv_CUtilSnkSeqWrite> mrv_CUtilSnkTextWrite::CreateSeqWrite(
    mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& name, const mrv_CUtilSnkTextWriteParam& param,
    mrv_CUtilStream* stream, int format) {
  return mrv_UtilNewPtr<mrv_CUtilSnkTextWriteSeq>(handler, name, param, stream, format);
}

// m_staged is computed from m_format, so m_format must stay declared before it in the class.
mrv_CUtilSnkTextWrite::mrv_CUtilSnkTextWrite(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& name,
                                             const mrv_CUtilSnkTextWriteParam& param,
                                             mrv_CUtilStream* stream, bool assignInfo, int format)
    : m_handler(handler),
      m_name(name),
      m_assignInfo(assignInfo),
      m_param(WithDefaults(param)),
      m_stream(stream),
      m_format(mrv_CUtilUnicodeStream::IsValidFormat(format) ? format : c_mrvUnicodeFormatAscii),
      m_staged(m_format == c_mrvUnicodeFormatAscii || m_format == c_mrvUnicodeFormatUtf8) {
  m_pos.Init(mrv_CUtilStream::GetNameOf(stream));
  m_bufPos.Reset();
  const char* newLine = m_param.NewLine.GetChars();
  m_newLineStaged = m_staged && std::all_of(newLine, newLine + m_param.NewLine.GetLen(),
                                            [](char ch) { return ch > 0; });
  // Measured once here, so that WriteNewLine can add the move with Merge instead of going through
  // the characters each time.
  AdvanceOver(m_newLineAdvance, newLine, m_param.NewLine.GetLen());
}

void mrv_CUtilSnkTextWrite::WriteDocument(mrv_CUtilSnkChunk* root) {
  mrv_CUtilStrBuf header(m_param.Header);
  header.Replace("[format]", mrv_CUtilUnicodeStream::GetFormatStr(m_format));
  // This comes after the format name is filled in, so a line feed in that name would be turned
  // into the chosen line break as well.
  header.Replace("\n", m_param.NewLine);
  WriteUserText(header.GetChars());
  if (root) {
    for (mrv_CUtilSnkField* field : root->FieldArray) WriteField(field, 0);
  }
  // Fields and the closing mark each start with their own line break, so the header needs none at
  // its end.
  WriteNewLine(0);
  WriteAscii('$');
  // No destructor empties the block, so without this call the end of the document would be lost.
  FlushOut();
}

void mrv_CUtilSnkTextWrite::WriteField(mrv_CUtilSnkField* field, int indent) {
  if (field == nullptr) return;
  WriteNewLine(indent);
  // The line break and indent are already out, so m_pos is that of the name's first character.
  // Setting Info before the values also lets an error on a float name this new position.
  if (m_assignInfo) field->Info = m_pos.FormatStd();
  WriteName(field->Name);
  for (int value : field->IntArray) {
    WriteNumber(indent, [value](int size, char* at) {
      return mrv_detail::FormatInt(size, at, value, 0, 0);
    });
  }
  for (float value : field->FloatArray) WriteFloat(value, indent, field->Info);
  for (const mrv_CUtilStr& text : field->StrArray) WriteString(text, indent);
  for (mrv_CUtilSnkChunk* chunk : field->ChunkArray) WriteChunk(chunk, indent);
}

// A null chunk is written as an empty one, so that the chunks after it keep
// their indexes.
void mrv_CUtilSnkTextWrite::WriteChunk(mrv_CUtilSnkChunk* chunk, int indent) {
  WriteNewLine(indent);
  if (m_assignInfo && chunk) chunk->Info = m_pos.FormatStd();
  WriteAscii('{');
  // A sub-chunk of the root has depth 1, and depth c_mrvSnkMaxChunkDepth is still written in full.
  // Below that the recursion stops, but both braces are written, so if the error report returns,
  // the text stays balanced and later chunks keep their indexes.
  ++m_depth;
  if (chunk && m_depth > c_mrvSnkMaxChunkDepth) {
    ReportError(c_codeChunkTooDeep, c_templChunkTooDeep, chunk->Info);
  } else if (chunk) {
    for (mrv_CUtilSnkField* field : chunk->FieldArray) {
      WriteField(field, indent + m_param.ChunkIndent);
    }
  }
  --m_depth;
  WriteNewLine(indent);
  WriteAscii('}');
}

void mrv_CUtilSnkTextWrite::WriteName(const mrv_CUtilStr& name) {
  if (name.IsEmpty()) {
    // Some name token must stand there: the escape of character 0.
    mrv_CUtilStrLit::ExpandEscape(m_buf, 0);
  }
  bool first = true;
  for (const char* at = name.GetChars(); *at != 0; first = false) {
    const int ch = NextChar(at);
    // A digit may not come first: in "2ab" the 2 is escaped and the rest stands as it is, while
    // "a2b" needs no escape.
    const bool plain = ch < 0x80 ? mrv_CUtilCharUtil::IsAlphaUndersc(ch) ||
                                       (!first && mrv_CUtilCharUtil::IsDigit(ch))
                                 : ch != c_bom && mrv_CUtilUnicodeStream::CanChar(m_format, ch);
    if (plain && ch < 0x80) {
      m_buf.AppendChar(static_cast<char>(ch));
    } else if (plain) {
      mrv_CUtilUnicodeStr::Expand(m_buf, ch);
    } else {
      mrv_CUtilStrLit::ExpandEscape(m_buf, ch);
    }
  }
  FlushAll();
}

void mrv_CUtilSnkTextWrite::WriteFloat(float value, int indent, const mrv_CUtilStr& info) {
  if (!mrv_UtilSnkIsFinite(value)) {
    // If the report returns, no placeholder is written: 1, infinity, 2 reads back as the two
    // values 1 and 2.
    ReportError(c_codeFloatNotFinite, c_templFloatNotFinite, info);
    return;
  }
  WriteNumber(indent, [value](int size, char* at) {
    return mrv_detail::FormatDouble(size, at, value, 0, 0, -1);
  });
}

void mrv_CUtilSnkTextWrite::ReportError(const char* code, const char* templ,
                                        const mrv_CUtilStr& info) {
  FlushOut();  // what was written so far reaches the stream before a throw
  mrv_UtilSnkErrorOrThrow(m_handler, mrv_CUtilSnkError(code, templ,
                                                       {mrv_UtilSnkPosOr(info, m_name),
                                                        mrv_CUtilStream::GetNameOf(m_stream)}));
}

// A number is printable ASCII, one column per byte, and never longer than
// c_numRoom: it needs no measuring, and nothing is pending before it, so
// its width alone decides the wrapping. Staged, it is formatted straight
// into the output block after the room for its separator.
template <class Format>
void mrv_CUtilSnkTextWrite::WriteNumber(int indent, Format format) {
  if (!m_staged) {
    char text[c_numRoom];
    const int len = format(c_numRoom, text);
    WriteNumberText(indent, text, len);
    return;
  }
  // The separator and the number together need up to c_numRoom + 1 bytes, so exactly c_numRoom
  // free bytes are one too few.
  if (c_outSize - m_outLen <= c_numRoom) FlushOut();
  char* const at = m_out + m_outLen + 1;
  const int len = format(c_numRoom, at);
  // The digits already lie in the block but m_outLen does not cover them yet. The line break would
  // be staged over them, so they are copied out first.
  if (IsWrap(len + 1)) {
    char text[c_numRoom];
    std::memcpy(text, at, static_cast<size_t>(len));
    WriteNumberText(indent, text, len);
    return;
  }
  m_out[m_outLen] = ' ';
  m_outLen += len + 1;
  m_pos.Column += len + 1;
}

void mrv_CUtilSnkTextWrite::WriteNumberText(int indent, const char* text, int len) {
  // On a continuation line the indent separates the values, so the space is written only when the
  // number stays on the line.
  if (IsWrap(len + 1)) {
    WriteNewLine(indent + m_param.ContIndent);
  } else {
    WriteAscii(' ');
  }
  EmitUtf8(text, len);
  m_pos.Column += len;
}

// Characters collect in m_buf until the wrapping test fires. The first time, the whole string
// moves to a continuation line without being split; after that, each overflow closes a piece and
// opens the next one with "& ". An empty string skips the loop and becomes a space and two quotes.
void mrv_CUtilSnkTextWrite::WriteString(const mrv_CUtilStr& str, int indent) {
  const int contIndent = indent + m_param.ContIndent;
  bool firstPiece = true;
  const char* at = str.GetChars();
  while (*at != 0) {
    // A run of plain ASCII that the wrapping test cannot stop is taken at
    // once: each of its characters widens the text by one, and the test
    // only holds once the width passes the limit.
    Measure();
    // The first piece still needs a separating space and two quotes. Later ones need only the
    // quotes, as their indent and "& " are already counted in m_pos.
    const int extra = firstPiece ? 3 : 2;
    // This is IsWrap solved for the width still free. With a limit of 80, column 10 and nothing
    // pending, 80 - 10 - 3 leaves 67 characters; the 68th takes the slow path below and wraps.
    const int limit = std::max(m_param.MaxCol, m_param.MinLineWidth + m_lineIndent) - m_pos.Column -
                      extra - m_bufPos.Column;
    int run = 0;
    while (run < limit && IsPlainStrAscii(static_cast<unsigned char>(at[run]))) {
      m_buf.AppendChar(at[run]);
      ++run;
    }
    if (run > 0) {
      at += run;
      m_bufPos.Column += run;
      // The run's columns were added by hand, so Measure must not count these bytes again.
      m_scanIdx = m_buf.GetLen();
      continue;
    }

    // The length before the new character is the place to cut if that character makes the piece
    // too wide. An escape is appended in one go and so is never split.
    const int before = m_buf.GetLen();
    AppendStrChar(NextChar(at));
    Measure();
    if (firstPiece) {
      // Only the line break goes out here. The pending text stays in m_buf and is tested against
      // the new line from now on.
      if (IsWrap(3)) {
        WriteNewLine(contIndent);
        firstPiece = false;
      }
    } else if (IsWrap(2)) {
      WriteAscii('"');
      // Everything but the last character is written between the quotes. That character stays
      // pending and becomes the start of the next piece.
      Flush(before);
      WriteAscii('"');
      WriteNewLine(contIndent);
      WriteAscii('&');
      WriteAscii(' ');
    }
  }
  if (firstPiece) WriteAscii(' ');
  WriteAscii('"');
  FlushAll();
  WriteAscii('"');
}

void mrv_CUtilSnkTextWrite::AppendStrChar(int ch) {
  // EmitUtf8 stages pending bytes unchecked, so a character the format cannot carry has to be
  // escaped here.
  const bool plain = ch >= 0x20 && ch != '\\' && ch != '"' && ch != c_bom &&
                     mrv_CUtilUnicodeStream::CanChar(m_format, ch);
  if (plain) {
    mrv_CUtilUnicodeStr::Expand(m_buf, ch);
  } else {
    mrv_CUtilStrLit::ExpandEscape(m_buf, ch);
  }
}

void mrv_CUtilSnkTextWrite::WriteNewLine(int indent) {
  if (m_newLineStaged) {
    Stage(m_param.NewLine.GetChars(), m_param.NewLine.GetLen());
    Merge(m_pos, m_newLineAdvance);
  } else {
    WriteUserText(m_param.NewLine.GetChars());
  }
  WriteSpaces(indent);
  // IsWrap measures the content of the line from this indent.
  m_lineIndent = indent;
}

void mrv_CUtilSnkTextWrite::WriteUserText(const char* text) {
  while (*text != 0) {
    const int ch = NextChar(text);
    EmitChar(ch);
    m_pos.HandleUnicodeChar(ch);
  }
}

// The column grows by one without a look at ch, so only printable characters may be passed.
void mrv_CUtilSnkTextWrite::WriteAscii(char ch) {
  if (m_staged) {
    if (m_outLen == c_outSize) FlushOut();
    m_out[m_outLen++] = ch;
  } else {
    EmitChar(ch);
  }
  ++m_pos.Column;
}

void mrv_CUtilSnkTextWrite::WriteSpaces(int count) {
  if (count <= 0) return;
  if (m_staged) {
    StageFill(' ', count);
  } else {
    for (int i = 0; i < count; ++i) EmitChar(' ');
  }
  m_pos.Column += count;
}

void mrv_CUtilSnkTextWrite::Measure() {
  // Only the bytes added since the last call are measured, so testing after each character does
  // not go over a long string again and again.
  const int len = m_buf.GetLen();
  AdvanceOver(m_bufPos, m_buf.GetChars() + m_scanIdx, len - m_scanIdx);
  m_scanIdx = len;
}

bool mrv_CUtilSnkTextWrite::IsWrap(int extra) const {
  // A line wraps only when it passes both limits. With 80 and 20, an end at column 81 wraps at
  // indent 4, where the content is 77 wide, but not at indent 64, where it is 17. Deeply nested
  // lines may thus run past MaxCol instead of shrinking to nothing.
  const int end = m_bufPos.Column + m_pos.Column + extra;
  return m_param.MaxCol < end && m_param.MinLineWidth < end - m_lineIndent;
}

void mrv_CUtilSnkTextWrite::FlushAll() {
  Measure();
  Merge(m_pos, m_bufPos);
  EmitUtf8(m_buf.GetChars(), m_buf.GetLen());
  m_buf.Clear();
  ResetPending();
}

void mrv_CUtilSnkTextWrite::Flush(int count) {
  if (count >= m_buf.GetLen()) return FlushAll();
  // m_bufPos covers all the pending text, so the part that is written has to be measured by
  // itself.
  mrv_CUtilTextStreamPos advance;
  AdvanceOver(advance, m_buf.GetChars(), count);
  Merge(m_pos, advance);
  EmitUtf8(m_buf.GetChars(), count);
  m_buf.Delete(0, count);
  ResetPending();
}

// The rest of the pending text, if any, is measured again.
void mrv_CUtilSnkTextWrite::ResetPending() {
  m_scanIdx = 0;
  m_bufPos.Line = 0;
  m_bufPos.Column = 0;
}

// What mrv_CUtilUnicodeStream::WriteChar writes, collected where the bytes
// are plain.
void mrv_CUtilSnkTextWrite::EmitChar(int ch) {
  if (m_format == c_mrvUnicodeFormatUtf8) {
    unsigned char units[4];
    Stage(reinterpret_cast<const char*>(units), mrv_SysUnicodeEncode8u(ch, units));
  } else if (m_format == c_mrvUnicodeFormatAscii && ch >= 1 && ch <= 0x7F) {
    const char byte = static_cast<char>(ch);
    Stage(&byte, 1);
  } else {
    // Staged bytes come earlier in the text, so they must reach the stream before this character
    // does.
    FlushOut();
    mrv_CUtilUnicodeStream::WriteChar(m_stream, m_format, ch);
  }
}

// The pending text is valid UTF-8 without a 0, and ASCII in format 1, so in
// the formats 1 and 3 its bytes are those the character writer would write.
void mrv_CUtilSnkTextWrite::EmitUtf8(const char* text, int len) {
  if (m_staged) return Stage(text, len);
  const char* const end = text + len;
  while (text < end) {
    const int ch = NextChar(text);
    if (ch == 0) return;
    EmitChar(ch);
  }
}

void mrv_CUtilSnkTextWrite::Stage(const char* bytes, int len) {
  if (len > c_outSize - m_outLen) return StageLong(bytes, len);
  CopyShort(m_out + m_outLen, bytes, len);
  m_outLen += len;
}

void mrv_CUtilSnkTextWrite::StageLong(const char* bytes, int len) {
  // The block goes out first to keep the order. Text larger than an empty block is then written
  // directly; exactly c_outSize bytes still fit.
  FlushOut();
  if (len > c_outSize) {
    m_stream->Write(len, reinterpret_cast<const unsigned char*>(bytes));
    return;
  }
  std::memcpy(m_out, bytes, static_cast<size_t>(len));
  m_outLen = len;
}

void mrv_CUtilSnkTextWrite::StageFill(char ch, int count) {
  while (count > 0) {
    if (m_outLen == c_outSize) FlushOut();
    // An indent may be larger than the space left: with 4090 bytes staged, 10 spaces go in as 6, a
    // flush, and 4.
    const int n = std::min(count, c_outSize - m_outLen);
    std::memset(m_out + m_outLen, ch, static_cast<size_t>(n));
    m_outLen += n;
    count -= n;
  }
}

void mrv_CUtilSnkTextWrite::FlushOut() {
  if (m_outLen == 0) return;
  const int len = m_outLen;
  // Reset before the write, so that if Write throws, a later flush does not send the same bytes
  // twice.
  m_outLen = 0;
  m_stream->Write(len, reinterpret_cast<const unsigned char*>(m_out));
}

// --- mrv_CUtilSnkTextWriteSeq -----------------------------------------------------

mrv_CUtilSnkTextWriteSeq::mrv_CUtilSnkTextWriteSeq(mrv_CUtilMsgHandler* handler,
                                                   const mrv_CUtilStr& name,
                                                   const mrv_CUtilSnkTextWriteParam& param,
                                                   mrv_CUtilStream* stream, int format)
    : mrv_CUtilSnkSeqWriteData(handler, name), m_param(param), m_stream(stream), m_format(format) {}

mrv_CUtilSnkTextWriteSeq::~mrv_CUtilSnkTextWriteSeq() = default;

void mrv_CUtilSnkTextWriteSeq::Finish() {
  // The tree is written as it stands, including chunks not yet ended, and its Info texts are left
  // alone because assignInfo is false.
  mrv_CUtilSnkTextWrite::WriteData(GetMsgHandler(), GetInfo(), m_param, m_stream, false, m_format,
                                   GetRoot());
}

void mrv_CUtilSnkTextWriteSeq::Close() {
  // The document has to be written while the stream is still open. An earlier Finish does not
  // prevent this, so calling both writes the text twice.
  Finish();
  if (m_stream) m_stream->Close();
}
