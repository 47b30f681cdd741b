#pragma once

#include <cstdint>
#include <cstring>

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/cont/util_array.h"
#include "util/cont/util_tree.h"
#include "util/stream/util_stream.h"

// Hands out temporary in-memory streams of unknown size whose bytes live in
// fixed-size blocks. The manager recycles both the blocks and the stream
// objects, so short-lived streams cost no reallocation and no copying.
class MRV_UTIL_API mrv_CUtilStorageMgr : public mrv_CUtilPtrBase {
 public:
  // An empty stream at position 0.
  virtual mrv_CUtilPtr<mrv_CUtilStream> CreateStream(mrv_CUtilMsgHandler* handler,
                                                     const mrv_CUtilStr& ctxInfo,
                                                     const mrv_CUtilStr& name) = 0;
  // Lets go of everything kept for reuse.
  virtual void Compactify() = 0;
  // The highest counters since the previous turn become the reported ones.
  virtual void StatTurn() = 0;
  // Bytes allocated, in blocks owned by streams, and in the streams' data,
  // as of the last StatTurn.
  virtual void GetStat(int& allocated, int& inUse, int& used) = 0;
};

class mrv_CUtilStdStorageStream;

namespace mrv_detail {
// A block node: the tree links, then the block's bytes.
struct StorageBlock;
}  // namespace mrv_detail

class MRV_UTIL_API mrv_CUtilStdStorageMgr : public mrv_CUtilStorageMgr {
 public:
  static constexpr int c_defaultBlockSize = 4096;

  // 0 or less gives c_defaultBlockSize.
  explicit mrv_CUtilStdStorageMgr(int blockSize);
  mrv_CUtilStdStorageMgr(const mrv_CUtilStdStorageMgr&) = delete;
  mrv_CUtilStdStorageMgr& operator=(const mrv_CUtilStdStorageMgr&) = delete;
  ~mrv_CUtilStdStorageMgr() override;

  mrv_CUtilPtr<mrv_CUtilStream> CreateStream(mrv_CUtilMsgHandler* handler,
                                             const mrv_CUtilStr& ctxInfo,
                                             const mrv_CUtilStr& name) override;
  void Compactify() override;
  void StatTurn() override;
  void GetStat(int& allocated, int& inUse, int& used) override;

 private:
  friend class mrv_CUtilStdStorageStream;

  // A counter in bytes with its highest value since the last turn. 64-bit,
  // since the streams together may hold more than an int counts.
  struct Counter {
    int64_t m_cur = 0;
    int64_t m_high = 0;
    int64_t m_reported = 0;
    void Add(int64_t n) {
      m_cur += n;
      if (m_cur > m_high) m_high = m_cur;
    }
    void Turn() {
      m_reported = m_high;
      m_high = m_cur;
    }
  };

  mrv_detail::StorageBlock* ObtainBlock();
  void ReturnBlock(mrv_detail::StorageBlock* block);
  // The stream's data grew or shrank by n bytes.
  void AddUsed(int64_t n) { m_used.Add(n); }

  int m_blockSize;
  mrv_CUtilPtrArray<mrv_CUtilStdStorageStream> m_recycled;
  // Chained through their m_nextFree.
  mrv_detail::StorageBlock* m_free = nullptr;
  Counter m_allocated;
  Counter m_inUse;
  Counter m_used;
};

// A storage stream: an ordered list of blocks, every one full but the last.
// Writing never fails and never moves bytes: past the end it appends blocks.
// Reading past the end and a bad SetPos are reported every time (or thrown
// as mrv_CUtilStdStorageError without a handler); the stream stays valid.
// The last release recycles the stream into its manager.
class MRV_UTIL_API mrv_CUtilStdStorageStream final : public mrv_CUtilStream {
 public:
  ~mrv_CUtilStdStorageStream() override;

  mrv_CUtilStr GetName() override { return m_name; }
  bool IsValid() override { return true; }
  void Close() override {}
  // Strictly inside the current block a read or write is a copy and a few
  // compares; reaching the block's end goes out of line.
  void Read(int size, unsigned char* data) override {
    const int offset = m_offset;
    if (size > 0 && size < m_curEnd - offset) {
      std::memcpy(data, m_curData + offset, static_cast<size_t>(size));
      m_offset = offset + size;
      return;
    }
    ReadBlk(size, data);
  }
  void Write(int size, const unsigned char* data) override {
    const int offset = m_offset;
    if (size > 0 && size < m_curCap - offset) {
      std::memcpy(m_curData + offset, data, static_cast<size_t>(size));
      const int end = offset + size;
      m_offset = end;
      if (end > m_curEnd) GrowFill(end);
      return;
    }
    WriteBlk(size, data);
  }
  int ReadPartial(int size, unsigned char* data) override;
  int WritePartial(int size, const unsigned char* data) override;
  int64_t GetPos() override { return int64_t{m_curIdx} * m_blockSize + m_offset; }
  void SetPos(int64_t pos) override;
  int64_t GetSize() override;
  void Truncate() override;
  int64_t GetRest() override { return GetSize() - GetPos(); }
  bool IsEnd() override;
  void Flush() override {}

  // Gives every block back to the manager.
  void Reset();

 private:
  friend class mrv_CUtilStdStorageMgr;

  // Attached: recycled into the manager. Detached: deleted.
  void RefCntGotDownToZero() override;

  mrv_CUtilStdStorageStream() = default;

  void ReadBlk(int size, unsigned char* data);
  void WriteBlk(int size, const unsigned char* data);
  void Fail(const char* code, const char* templ);
  mrv_detail::StorageBlock* GetLastBlock() const;
  // Makes block (at index idx) current at offset.
  void MoveTo(mrv_detail::StorageBlock* block, int idx, int offset);
  // From the end of a block that is not the last to the start of the next,
  // so that only the last block is ever current at its end.
  void StepIfFull();
  void AppendBlock();
  // The data grows to end in the current block, which is the last one.
  void GrowFill(int end) {
    m_mgr->AddUsed(end - m_curEnd);
    m_curEnd = m_lastFill = end;
  }

  mrv_CUtilPtr<mrv_CUtilStdStorageMgr> m_mgr;
  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
  mrv_CUtilStr m_ctxInfo;
  mrv_CUtilStr m_name;
  mrv_CUtilTreeBase m_blocks;
  int m_blockSize = 0;
  // The position: the current block (null without blocks), its index and
  // the offset in it. The current block's bytes, its capacity (0 without a
  // block) and the end of its data are kept at hand for the inline paths.
  mrv_detail::StorageBlock* m_cur = nullptr;
  unsigned char* m_curData = nullptr;
  int m_curIdx = 0;
  int m_offset = 0;
  int m_curCap = 0;
  int m_curEnd = 0;
  int m_lastFill = 0;
};
