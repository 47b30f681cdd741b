#pragma once

#include <cstdint>

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ownarray.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/base/util_strbuf.h"
#include "util/cont/util_array.h"
#include "util/snake/util_snk.h"
#include "util/snake/util_snk_seq.h"
#include "util/stream/util_stream.h"

namespace mrv_detail {
class SnkTreeBuild;
}

// The binary snake form: the magic "morvane_snake_binary" and a zero byte,
// the version "4" and a zero byte, then the root chunk. Counts and integers
// are signed LEB128 ("compact"); a field's integers are stored as wrapping
// 32-bit differences; floats are big-endian IEEE bit patterns; every
// distinct text (names and strings alike) is stored once, masked, and then
// referred to by its distance from the end of the table.

// Masked strings: the text's bytes XORed with one mask byte, ended by the
// mask itself.
class MRV_UTIL_API mrv_CUtilSnkBinaryUtil {
 public:
  mrv_CUtilSnkBinaryUtil() = delete;

  // The texts of the header, each followed by a zero byte in the stream.
  static constexpr char c_magic[] = "morvane_snake_binary";
  static constexpr char c_version[] = "4";
  // Every byte of a masked string is XORed with it; the mask itself (a
  // masked zero) ends the string.
  static constexpr unsigned char c_strMask = 0xA5;

  static void WriteStr(mrv_CUtilStream* stream, const char* text);
  // Clears buf and reads one masked string into it.
  static void ReadStr(mrv_CUtilStream* stream, mrv_CUtilStrBuf& buf);
};

// The lazy binary reader: one item at a time, nothing read ahead, so that
// whole fields and chunks can be skipped without building them. Errors are
// reported through the handler (or thrown as mrv_CUtilMsg without one); the
// first one marks the reader failed, after which counts read are 0 and the
// corrupt / invalid / usage reports are not repeated.
class MRV_UTIL_API mrv_CUtilSnkBinarySeqRead final : public mrv_CUtilSnkSeqRead {
 public:
  // Reads the header (unless magicRead: the caller consumed the magic
  // already) and the root's field count.
  mrv_CUtilSnkBinarySeqRead(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                            mrv_CUtilStream* stream, bool noInfo, bool magicRead);
  ~mrv_CUtilSnkBinarySeqRead() override;

  mrv_CUtilMsgHandler* GetMsgHandler() const override { return m_handler; }
  mrv_CUtilStr GetInfo() override { return m_info; }
  int GetRemainField() override;
  mrv_CUtilStr BeginField() override;
  void EndField() override;
  mrv_CUtilStr GetCurInfo() override;
  int GetRemainInt() override;
  int GetRemainFloat() override;
  int GetRemainStr() override;
  int GetRemainChunk() override;
  int ReadInt() override;
  float ReadFloat() override;
  mrv_CUtilStr ReadStr() override;
  void BeginChunk() override;
  void EndChunk() override;
  void Finish() override;
  void Close() override;

  // The magic and its zero byte come next; they are consumed.
  static bool HasCorrectHeader(mrv_CUtilStream* stream);
  // Wraps stream in a new look-ahead stream, given back in ahead, and tells
  // whether the magic and its zero byte come next. When they do, stream
  // stands after them.
  static bool HasCorrectHeaderAhead(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                    mrv_CUtilPtr<mrv_CUtilStream>& ahead, mrv_CUtilStream* stream);

 private:
  // ReadData builds its tree with the private members below.
  friend class mrv_CUtilSnkBinaryRead;

  // Kinds of values, in their order in a field.
  static constexpr int c_kindInt = 0;
  static constexpr int c_kindFloat = 1;
  static constexpr int c_kindStr = 2;
  static constexpr int c_kindChunk = 3;
  static constexpr int c_kindCnt = 4;

  // What an open sub-chunk saves of the level that holds it.
  struct CLevel {
    int FieldCnt = 0;
    int FieldsRead = 0;  // the index of the field that holds the chunk
    int ChunkCnt = 0;
    int ChunksRead = 0;  // the index of the chunk
  };

  void ReadHeader(bool magicRead);

  // Whole documents (ReadData) read memory and given streams ahead in
  // blocks; GiveBack returns what was not used, so that the stream stands
  // right after the last item taken. Without blocks every byte comes
  // straight from the stream. The items read the same either way: a block
  // that runs dry is refilled, and a byte past the end is asked from the
  // stream, which fails as it would have without the block.
  void StartBlocks();
  void GiveBack();
  bool Refill();
  uint8_t ReadByte() { return m_blockPos < m_blockLen ? m_block[m_blockPos++] : ReadByteSlow(); }
  uint8_t ReadByteSlow();
  uint32_t ReadInt32BigEndian();
  // A masked string into m_buf; false when the stream ends before its end.
  bool ReadMaskedBuf();
  bool IsStreamEnd() { return m_blockPos >= m_blockLen && m_stream->IsEnd(); }
  int GetBlockRest() const { return m_blockLen - m_blockPos; }

  // The tree of ReadData, call for call the tree that mrv_CUtilSnkWork's
  // ReadSeqChunk builds over this reader, with values taken from the block
  // in runs.
  mrv_CUtilPtr<mrv_CUtilSnkChunk> BuildChunk(mrv_detail::SnkTreeBuild& build);
  mrv_CUtilPtr<mrv_CUtilSnkField> BuildField(mrv_detail::SnkTreeBuild& build);
  void BuildInts(mrv_detail::SnkTreeBuild& build);
  void BuildFloats(mrv_detail::SnkTreeBuild& build);
  bool BuildFieldFast(mrv_detail::SnkTreeBuild& build, mrv_CUtilSnkField* field);
  bool UndoFast(int strCnt);
  // A compact integer resp. a string reference from the block at pos, which
  // they then stand after; false when they do not stand whole there or do
  // not read cleanly (a reference beyond the table).
  bool TakeCompact(int& pos, uint32_t& value) const;
  bool TakeStrRef(int& pos, mrv_CUtilStr& str);
  // A field's GetCurInfo (m_infoBuf and the field's index), the text made
  // in the tree's arena.
  mrv_CUtilStr BuildInfo(mrv_detail::SnkTreeBuild& build);

  // Every item is read only while the reader has not failed and the stream
  // has not ended, so that a count cannot make the reader go on past the
  // data. False when it cannot be read (reported as corrupt).
  bool CanReadItem();
  // After an item: the stream must still be valid.
  void CheckValid();
  int ReadCompact();
  // A count; negative is corrupt and gives 0.
  int ReadCount();
  mrv_CUtilStr ReadStrRef();
  // The table's string for a reference other than 0; false beyond it.
  bool IsKnownRef(uint32_t ref, mrv_CUtilStr& str) const;
  // Name, kinds byte and counts; returns the name.
  mrv_CUtilStr ReadFieldHead();
  // Consumes what is left of the kinds before kind; mostly nothing is.
  void SkipBefore(int kind) {
    for (int k = 0; k < kind; ++k) {
      if (m_read[k] != m_cnt[k]) SkipRest(k);
    }
  }
  void SkipRest(int kind);
  void SkipValue(int kind);
  // Consumes chunks chunk bodies, then fields field records, with all
  // that is below them.
  void Skip(int fields, int chunks);
  void LeaveField();

  void ResetField();
  int GetRemain(int kind);
  // Counts one more value of kind read when there is one and it can be
  // read; reports code when there is none.
  bool IsValueThere(int kind, const char* code, const char* templ);
  bool IsInField();

  mrv_CUtilStr PosText();
  void Corrupt();
  void StreamInvalid();
  // The position reports; corrupt, invalid and the not-open/not-closed
  // reports are made only until the first failure.
  void ReportPos(const char* code, const char* templ);
  void ReportPosOnce(const char* code, const char* templ);
  void ReportStream(const char* code, const char* templ);
  void Report(const mrv_CUtilMsg& msg);

  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
  mrv_CUtilStr m_info;
  mrv_CUtilPtr<mrv_CUtilStream> m_stream;
  mrv_CUtilStr m_streamName;
  bool m_noInfo;
  bool m_failed = false;
  mrv_CUtilArray<mrv_CUtilStr> m_strs;
  // The current chunk.
  int m_fieldCnt = 0;
  int m_fieldsRead = 0;
  // The current field.
  bool m_inField = false;
  int m_cnt[c_kindCnt] = {};
  int m_read[c_kindCnt] = {};
  uint32_t m_intSum = 0;
  // One entry per open sub-chunk.
  mrv_CUtilArray<CLevel> m_stack;
  mrv_CUtilStrBuf m_buf;
  // The position text of the chunk being built, with its separator; the
  // index of its field being built.
  mrv_CUtilStrBuf m_infoBuf;
  char m_fieldIdx[16] = {};
  int m_fieldIdxLen = 0;
  // Bytes read ahead: m_blockPos up to m_blockLen are not taken yet.
  mrv_CUtilOwnArray<unsigned char> m_block;
  // Takes back the bytes not taken (the stream, or an ahead stream's child).
  mrv_CUtilStream* m_giveBack = nullptr;
  int m_blockCap = 0;  // 0: no blocks
  int m_blockPos = 0;
  int m_blockLen = 0;
};

class MRV_UTIL_API mrv_CUtilSnkBinaryRead {
 public:
  mrv_CUtilSnkBinaryRead() = delete;

  static mrv_CUtilPtr<mrv_CUtilSnkSeqRead> CreateSeqRead(mrv_CUtilMsgHandler* handler,
                                                         const mrv_CUtilStr& info,
                                                         mrv_CUtilStream* stream, bool noInfo,
                                                         bool magicRead);
  // The whole tree at once, built in its own arena (see util_snk.h). Unless
  // noInfo, every node gets its path-form position text, which is as long
  // as the node is deep: a deeply nested stream takes far more memory with
  // them than without (a 200 KB stream 999 levels deep with 100,000 fields,
  // some 200 MB against 10 MB). Load with noInfo where nothing reads them.
  static mrv_CUtilPtr<mrv_CUtilSnkChunk> ReadData(mrv_CUtilMsgHandler* handler,
                                                  const mrv_CUtilStr& info, mrv_CUtilStream* stream,
                                                  bool noInfo, bool magicRead);
  static bool HasCorrectHeaderAhead(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                    mrv_CUtilPtr<mrv_CUtilStream>& ahead, mrv_CUtilStream* stream) {
    return mrv_CUtilSnkBinarySeqRead::HasCorrectHeaderAhead(handler, info, ahead, stream);
  }
};
