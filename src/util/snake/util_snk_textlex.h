#pragma once

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_seq.h"
#include "util/base/util_str.h"
#include "util/base/util_strbuf.h"
#include "util/cont/util_strpool.h"
#include "util/snake/util_snk.h"
#include "util/snake/util_snk_build.h"
#include "util/snake/util_snk_seq.h"
#include "util/stream/util_stream.h"
#include "util/stream/util_textstreampos.h"

// The character classes of the snake text notation.
class MRV_UTIL_API mrv_CUtilSnkTextUtil {
 public:
  mrv_CUtilSnkTextUtil() = delete;

  static constexpr bool IsDigit(int ch) { return ch >= '0' && ch <= '9'; }
  static constexpr bool IsAlpha(int ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
  }
  static constexpr bool IsAlphaUndersc(int ch) { return IsAlpha(ch) || ch == '_'; }
  static constexpr bool IsAlphaNum(int ch) { return IsAlpha(ch) || IsDigit(ch); }
  static constexpr bool IsAlphaNumUndersc(int ch) { return IsAlphaNum(ch) || ch == '_'; }
  static constexpr bool IsAboveAscii(int ch) { return ch >= 128; }
  static constexpr bool IsNewLineTabBlank(int ch) {
    return ch == 9 || ch == 10 || ch == 13 || ch == 32;
  }
  static constexpr bool IsNewLine(int ch) { return ch == 10 || ch == 13; }
  static constexpr bool IsNumberStart(int ch) {
    return IsDigit(ch) || ch == '+' || ch == '-' || ch == '.';
  }
  static constexpr bool IsNumberInside(int ch) { return IsNumberStart(ch) || IsAlpha(ch); }
  static constexpr bool IsNumberHex(int ch) { return ch == 'x'; }
  static constexpr bool IsNumberFloat(int ch) { return ch == '.' || ch == 'e' || ch == 'f'; }
  static constexpr bool IsChar(int ch) { return ch != 0; }
};

// Turns a character stream into the tokens of the snake text notation. As a
// character source (SeqGet) it hands out the current character and moves on,
// so that escape sequences are parsed straight from the stream. Streams
// whose position it knows (memory, given and plain file streams, stream
// caches and cached files) are read ahead in blocks, and take back what was
// not used when the lexer goes; so is an ahead stream over one of them
// (with no more than a block looked at), whose child takes the bytes back.
// Any other stream is read a byte at a time. Either way the stream then
// stands right after the last character taken (the "$"), an ahead stream
// and its child alike.
class MRV_UTIL_API mrv_CUtilSnkTextLex : public mrv_CUtilPtrBase, public mrv_CUtilSeqGet<int> {
 public:
  // Token types.
  static constexpr int c_tokNone = 0;  // only while scanning
  static constexpr int c_tokEnd = 1;   // end of stream, character 0 or "$"
  static constexpr int c_tokName = 2;
  static constexpr int c_tokInt = 3;
  static constexpr int c_tokFloat = 4;
  static constexpr int c_tokStr = 5;
  static constexpr int c_tokChunkBegin = 6;
  static constexpr int c_tokChunkEnd = 7;
  static constexpr int c_tokConcat = 8;

  // Bytes read ahead at once, from the streams that can take them back.
  static constexpr int c_blockSize = 16384;

  // name is not used: positions carry the stream's own name. Over a stream
  // whose bytes arrive over time (mrv_CUtilStreamArriving) each byte is
  // waited for (mrv_detail::ReaderViewOf), so the text ends at its "$" (or
  // NUL), or where the stream fails, as a connection does when the peer
  // closes it.
  mrv_CUtilSnkTextLex(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& name,
                      mrv_CUtilStream* stream);
  mrv_CUtilSnkTextLex(const mrv_CUtilSnkTextLex&) = delete;
  mrv_CUtilSnkTextLex& operator=(const mrv_CUtilSnkTextLex&) = delete;
  ~mrv_CUtilSnkTextLex() override;

  int SeqGet() override;

  // Scans the next token; the end token repeats once reached.
  void Read();
  int GetType() const { return m_tokType; }
  // The text of the last name or string token, valid until the next Read.
  mrv_CUtilStr GetStr() const;
  const char* GetText() const;
  mrv_CUtilRawStrRef GetTextRef() const { return mrv_CUtilRawStrRef(m_tokLen, m_tokText); }
  int GetInt() const { return m_tokInt; }
  float GetFloat() const { return m_tokFloat; }
  mrv_CUtilTextStreamPos GetPos() const { return m_tokPos; }
  int GetStreamFormat() const { return m_format; }
  mrv_CUtilStr GetName() const { return mrv_CUtilStream::GetNameOf(m_stream); }

  // Raises "snake.text.lex." + key at pos (error-or-throw).
  void SyntaxError(const mrv_CUtilStr& key, const mrv_CUtilStr& templ,
                   const mrv_CUtilTextStreamPos& pos, const mrv_CUtilStr& info);

 private:
  // The next character into m_ch: an ASCII byte of a block at once, the
  // rest (and a new block) out of line.
  void ReadNextChar();
  void ReadNextCharSlow();
  // Decodes the next character, -1 when invalid; false at the end. The
  // decoders below take over after its first byte.
  bool DecodeChar(int& ch);
  int DecodeUtf8Tail(unsigned byte);
  int DecodeUtf16(bool bigEndian, unsigned first);
  int DecodeDetect(unsigned byte);
  // The next byte of the block, reading the next block when it is used up.
  bool NextByte(unsigned& byte);
  // Takes the ASCII characters that pass inside and stand next in the block,
  // all at once (each one column wide, none a line feed); returns their
  // count. AppendRun appends the last count bytes taken.
  template <class Inside>
  int TakeAsciiRun(Inside inside);
  void AppendRun(mrv_CUtilStrBuf& buf, int count) const;
  bool IsStreamDone();
  bool ReadFast();
  void ReadNumber();
  // The number token of len characters.
  void ParseNumber(const char* chars, int len);
  void TakeTokBuf(int type);
  void ReadName();
  void ReadString();
  void CharLitError(int code);
  void SkipComment();
  void SkipLongComment();
  void SkipIllegalChar();
  void TakeChar(int type);

  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
  mrv_CUtilPtr<mrv_CUtilStream> m_stream;
  // Where the bytes read ahead go back: the stream, an ahead stream's child,
  // or null when reading a byte at a time.
  mrv_CUtilPtr<mrv_CUtilStream> m_giveBack;
  int m_format = 0;
  bool m_byteFormat = false;         // formats 1 and 3: an ASCII byte is its character
  mrv_CUtilTextStreamPos m_curPos;   // just after the current character
  mrv_CUtilTextStreamPos m_prevPos;  // of the current character
  int m_ch = 0;                      // 0 at the end of the stream
  mrv_CUtilTextStreamPos m_tokPos;
  int m_tokType = c_tokNone;
  // The text of the last name or string: in m_tokBuf, or where ReadFast
  // found it in the block (without its NUL, which GetText then adds in
  // m_tokBuf).
  mutable const char* m_tokText = "";
  int m_tokLen = 0;
  mutable mrv_CUtilStrBuf m_tokBuf;
  mrv_CUtilStrBuf m_numBuf;
  int m_tokInt = 0;
  float m_tokFloat = 0;

  // Bytes read ahead from the stream: m_blockPos up to m_blockLen are not
  // taken yet.
  int m_blockCap = 1;  // c_blockSize with m_giveBack
  int m_blockPos = 0;
  int m_blockLen = 0;
  unsigned char m_block[c_blockSize];
};

// Reads a snake text document into a tree. Field names and strings are
// pooled per read, so equal texts share one string.
class MRV_UTIL_API mrv_CUtilSnkTextRead {
 public:
  // format 0 and root null first; nothing more for a null stream. Otherwise
  // root is never null and format is the detected format (0 when empty).
  static void ReadData(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& name,
                       mrv_CUtilStream* stream, bool noInfo, int& format,
                       mrv_CUtilPtr<mrv_CUtilSnkChunk>& root);
  // The whole document is read at once; the result walks the tree in memory.
  static void CreateSeqRead(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& name,
                            mrv_CUtilStream* stream, bool noInfo, int& format,
                            mrv_CUtilPtr<mrv_CUtilSnkSeqRead>& result);

 private:
  mrv_CUtilSnkTextRead(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& name,
                       mrv_CUtilStream* stream, bool noInfo);

  mrv_CUtilPtr<mrv_CUtilSnkChunk> ReadChunk(const mrv_CUtilTextStreamPos& pos, int depth);
  mrv_CUtilPtr<mrv_CUtilSnkField> ReadField(int depth);
  mrv_CUtilStr ReadStrValue();
  mrv_CUtilPtr<mrv_CUtilSnkChunk> ReadSubChunk(int depth);
  void CloseChunk(const mrv_CUtilTextStreamPos& pos);
  void SkipChunkRest();
  void CheckEnd();
  mrv_CUtilStr InfoOf(const mrv_CUtilTextStreamPos& pos);

  bool m_noInfo;
  mrv_CUtilPtr<mrv_CUtilSnkTextLex> m_lex;
  mrv_detail::SnkTreeBuild m_build;
  mrv_CUtilStrPool m_pool;
  mrv_CUtilStrBuf m_joinBuf;  // a string value and the pieces joined to it
  mrv_CUtilStr m_path;        // of the stream, in every position
  mrv_CUtilStrBuf m_infoBuf;  // the path and "|"
};
