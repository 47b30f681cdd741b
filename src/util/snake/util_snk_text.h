#pragma once

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/base/util_strbuf.h"
#include "util/snake/util_snk.h"
#include "util/snake/util_snk_seq.h"
#include "util/snake/util_snk_seqdata.h"
#include "util/stream/util_stream.h"
#include "util/stream/util_textstreampos.h"

// The layout of written snake text. A member that is empty or not positive
// stands for the default given beside it.
struct mrv_CUtilSnkTextWriteParam {
  mrv_CUtilStr NewLine;  // carriage return, line feed
  // "// Machine-made Morvane Snake Text 2x0 Stream. Format: [format]."; the
  // format name replaces "[format]", NewLine every line feed.
  mrv_CUtilStr Header;
  int ChunkIndent = 0;   // 4: spaces per chunk level
  int ContIndent = 0;    // 4: extra spaces of a continuation line
  int MaxCol = 0;        // 80: the column limit for wrapping
  int MinLineWidth = 0;  // 20: a line whose content is not wider is not wrapped
};

// Writes a snake tree as text that mrv_CUtilSnkTextRead reads back: the
// header, one line per field, sub-chunks in braces on lines of their own,
// long value lists wrapped onto continuation lines, long strings split into
// pieces joined by "&", and a closing "$". Names and strings escape what the
// format cannot carry. With assignInfo, each field and chunk gets as its Info
// the position of its name or "{", as the reader would record it.
//
// A non-finite float is an error (error-or-throw) and is left out.
class MRV_UTIL_API mrv_CUtilSnkTextWrite {
 public:
  // A null stream writes nothing; a format other than 1, 3, 4 or 5 is taken
  // as 1. The byte order mark is the caller's. A null root gives an empty
  // document.
  static void WriteData(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& name,
                        const mrv_CUtilSnkTextWriteParam& param, mrv_CUtilStream* stream,
                        bool assignInfo, int format, mrv_CUtilSnkChunk* root);
  static mrv_CUtilPtr<mrv_CUtilSnkSeqWrite> CreateSeqWrite(mrv_CUtilMsgHandler* handler,
                                                           const mrv_CUtilStr& name,
                                                           const mrv_CUtilSnkTextWriteParam& param,
                                                           mrv_CUtilStream* stream, int format);

  // Lives only inside WriteData; the pending text is not copied.
  mrv_CUtilSnkTextWrite(const mrv_CUtilSnkTextWrite&) = delete;
  mrv_CUtilSnkTextWrite& operator=(const mrv_CUtilSnkTextWrite&) = delete;

 private:
  mrv_CUtilSnkTextWrite(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& name,
                        const mrv_CUtilSnkTextWriteParam& param, mrv_CUtilStream* stream,
                        bool assignInfo, int format);

  void WriteDocument(mrv_CUtilSnkChunk* root);
  void WriteField(mrv_CUtilSnkField* field, int indent);
  void WriteChunk(mrv_CUtilSnkChunk* chunk, int indent);
  void WriteName(const mrv_CUtilStr& name);
  // info: the field's, named in a report in place of the writer's name.
  void WriteFloat(float value, int indent, const mrv_CUtilStr& info);
  void ReportError(const char* code, const char* templ, const mrv_CUtilStr& info);
  // The number that format(size, at) writes (returning its length), after a
  // space or on a continuation line.
  template <class Format>
  void WriteNumber(int indent, Format format);
  void WriteNumberText(int indent, const char* text, int len);
  void WriteString(const mrv_CUtilStr& str, int indent);
  // Appends ch to the pending text, as itself or escaped.
  void AppendStrChar(int ch);

  // The line break, then indent spaces.
  void WriteNewLine(int indent);
  // Text of the caller (header, line break), character by character.
  void WriteUserText(const char* text);
  void WriteAscii(char ch);
  void WriteSpaces(int count);
  // Feeds the pending text not yet measured into the buffer's position.
  void Measure();
  // Whether a value of extra width extra (separator, quotes) must wrap.
  bool IsWrap(int extra) const;
  // Writes the pending text, or only its first count bytes, and drops what
  // was written.
  void FlushAll();
  void Flush(int count);
  void ResetPending();

  // Output bytes: the formats 1 and 3 collect what the character writer
  // would write in m_out, the others write each character at once.
  void EmitChar(int ch);
  void EmitUtf8(const char* text, int len);
  void Stage(const char* bytes, int len);
  void StageLong(const char* bytes, int len);
  void StageFill(char ch, int count);
  void FlushOut();

  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
  mrv_CUtilStr m_name;
  bool m_assignInfo;
  int m_depth = 0;                     // of the chunk being written, the root's fields at 0
  mrv_CUtilSnkTextWriteParam m_param;  // defaults filled in
  mrv_CUtilPtr<mrv_CUtilStream> m_stream;
  int m_format;
  mrv_CUtilTextStreamPos m_pos;  // of the next character written
  int m_lineIndent = 0;
  mrv_CUtilStrBuf m_buf;            // pending text, UTF-8
  int m_scanIdx = 0;                // bytes of m_buf already measured
  mrv_CUtilTextStreamPos m_bufPos;  // column: display width of the measured text

  static constexpr int c_outSize = 4096;
  static constexpr int c_numRoom = 64;  // the longest number text and its end
  bool m_staged;                        // formats 1 and 3
  // The line break as bytes, when it is ASCII and staged: the move it makes
  // is then taken at once.
  bool m_newLineStaged = false;
  mrv_CUtilTextStreamPos m_newLineAdvance;
  int m_outLen = 0;
  char m_out[c_outSize];
};

// A sequential writer that collects the tree in memory and writes it as
// text at Finish (or Close, which then closes the stream). Each call writes
// the document again.
class MRV_UTIL_API mrv_CUtilSnkTextWriteSeq : public mrv_CUtilSnkSeqWriteData {
 public:
  mrv_CUtilSnkTextWriteSeq(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& name,
                           const mrv_CUtilSnkTextWriteParam& param, mrv_CUtilStream* stream,
                           int format);
  mrv_CUtilSnkTextWriteSeq(const mrv_CUtilSnkTextWriteSeq&) = default;
  mrv_CUtilSnkTextWriteSeq& operator=(const mrv_CUtilSnkTextWriteSeq&) = default;
  ~mrv_CUtilSnkTextWriteSeq() override;

  void Finish() override;
  void Close() override;

 private:
  mrv_CUtilSnkTextWriteParam m_param;
  mrv_CUtilPtr<mrv_CUtilStream> m_stream;
  int m_format;
};
