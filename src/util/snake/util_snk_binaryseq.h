#pragma once

#include <cstdint>

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/base/util_strbuf.h"
#include "util/cont/util_array.h"
#include "util/snake/util_snk.h"
#include "util/snake/util_snk_seq.h"
#include "util/stream/util_storage.h"
#include "util/stream/util_stream.h"

namespace mrv_detail {

// The string table of the binary writers: every distinct text keeps the
// index of its first occurrence. Internal to the writers.
class SnkBinaryStrTable {
 public:
  // The reference to the text of len characters: the number of entries
  // less its index when it is known, 0 after adding it. str, when given,
  // holds the text and is kept in the table.
  int RefOf(const char* text, int len, const mrv_CUtilStr* str);
  // The same for the text of str up to its first zero byte; len is set to
  // that text's length where the reference is 0. A string whose entry the
  // table keeps is found by the entry's address, without a look at its
  // characters.
  int RefOfStr(const mrv_CUtilStr& str, int& len);

 private:
  // An open-addressing slot: index + 1 (0: free) and the text's hash, which
  // the probes compare before they look at the text.
  struct CSlot {
    int IdxPlus1 = 0;
    uint32_t Hash = 0;
  };

  // Entries met lately, by address: one to a slot, the later one staying.
  // Only entries that m_strs holds go in, so no address can come to stand
  // for another text while the table lives.
  struct CRecentSlot {
    const mrv_CUtilStrEntry* Entry = nullptr;
    int IdxPlus1 = 0;
  };

  // The texts by index, and the slots over them.
  mrv_CUtilArray<mrv_CUtilStr> m_strs;
  mrv_CUtilArray<CSlot> m_slots;
  mrv_CUtilArray<CRecentSlot> m_recent;  // a power of two, as many as m_slots at most

  void Rehash(int slotCnt);
  CRecentSlot& RecentSlotOf(const mrv_CUtilStrEntry* entry);
};

}  // namespace mrv_detail

// The binary snake writer. Counts come before what they count, so the first
// pass goes into a storage stream in a fixed-size form (4-byte values and
// count slots filled in when a field or chunk closes); Finish converts it
// into the compact form on the output. Nothing reaches the output before
// Finish. Misuse and non-finite floats are errors (error-or-throw) and the
// operation is skipped. A chunk nested deeper than c_mrvSnkMaxChunkDepth is
// an error too, and is written empty, as the tree writer writes it.
class MRV_UTIL_API mrv_CUtilSnkBinaryWriteSeq : public mrv_CUtilSnkSeqWrite {
 public:
  mrv_CUtilSnkBinaryWriteSeq(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                             mrv_CUtilStream* stream);
  ~mrv_CUtilSnkBinaryWriteSeq() override;

  mrv_CUtilMsgHandler* GetMsgHandler() const override { return m_handler; }
  mrv_CUtilStr GetInfo() override { return m_info; }
  void BeginFieldStr(const mrv_CUtilStr& name) override;
  void BeginFieldCo(mrv_CUtilCoStr name) override;
  void EndField() override;
  // The binary form carries no position texts.
  void WriteInfo(const mrv_CUtilStr&) override {}
  void WriteInt(int value) override;
  void WriteFloat(float value) override;
  void WriteStr(const mrv_CUtilStr& value) override;
  void BeginChunk() override;
  void EndChunk() override;
  // Closes what is open and writes the whole stream to the output; each
  // call writes it again.
  void Finish() override;
  void Close() override;

 private:
  static constexpr int c_kindCnt = 4;  // integers, floats, strings, chunks

  // A chunk being written, with its open field. Positions are those of
  // the count slots in the work stream.
  struct CChunkState {
    int64_t CntPos = 0;
    int FieldCnt = 0;
    int64_t FieldPos = 0;
    int Cnt[c_kindCnt] = {};
  };

  // Raises the usage error of key when refused is set.
  bool IsRefused(bool refused, const char* key);
  void BeginFieldText(const char* name, const mrv_CUtilStr* str);
  // The reference to text (4 bytes), followed by the masked text when it
  // is new. str, when given, holds text and is kept in the table.
  void WriteStrRef(const char* text, const mrv_CUtilStr* str);
  // Overwrites count slots at pos; the work stream stays at its end.
  void PatchCounts(int64_t pos, const int* counts, int n);
  // From the work stream to the output.
  void Convert();
  // One field up to its chunks; returns the number of chunks.
  int ConvertField();
  void ConvertStrRef();

  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
  mrv_CUtilStr m_info;
  mrv_CUtilPtr<mrv_CUtilStream> m_stream;
  mrv_CUtilPtr<mrv_CUtilStorageMgr> m_storageMgr;
  mrv_CUtilPtr<mrv_CUtilStream> m_work;
  mrv_CUtilArray<CChunkState> m_stack;
  CChunkState m_cur;
  bool m_inField = false;
  // Inside a chunk nested too deeply, which stands empty: how many chunk
  // levels of it are open; what comes within it is not written.
  int m_skipDepth = 0;
  mrv_detail::SnkBinaryStrTable m_strs;
  mrv_CUtilStrBuf m_buf;
};

class MRV_UTIL_API mrv_CUtilSnkBinaryWrite {
 public:
  mrv_CUtilSnkBinaryWrite() = delete;

  static mrv_CUtilPtr<mrv_CUtilSnkSeqWrite> CreateSeqWrite(mrv_CUtilMsgHandler* handler,
                                                           const mrv_CUtilStr& info,
                                                           mrv_CUtilStream* stream);
  // With assignInfo the tree's Info texts become the path form rooted at
  // the stream's name. The bytes and reports are those of a sequential
  // writer fed by mrv_CUtilSnkWork::WriteSeqChunk and finished; as the tree
  // holds every count, they go straight to the stream, after every report.
  static void WriteData(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                        mrv_CUtilStream* stream, bool assignInfo, mrv_CUtilSnkChunk* root);
};
