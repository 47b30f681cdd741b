/*
 * Keeps stream data in lists of equal blocks and recycles both blocks and stream objects through a
 * manager. Writing takes blocks from the manager's free list or allocates them; Truncate, Reset
 * and a stream's last release put them back, and Compactify frees them. A stream in use holds a
 * reference to its manager, a recycled one holds none. A position on a block boundary is kept as
 * offset 0 of the next block, except at the end of a full last block; the read and write loops
 * depend on this.
 */
#include "util/stream/util_storage.h"

#include <algorithm>
#include <climits>
#include <new>

#include "sys/sys_alloc.h"
#include "util/base/util_msgutil.h"
#include "util/stream/util_membytes.h"

namespace {

// Messages: info 0 the context info, info 1 the name.
constexpr char c_codeReadExceedEof[] = "util/stream/util_storage.read_exceed_eof";
constexpr char c_templReadExceedEof[] = "Storage stream \"[1]\": Read exceeds end of file.";
constexpr char c_codeSetPosRange[] = "util/stream/util_storage.set_pos_range";
constexpr char c_templSetPosRange[] = "Storage stream \"[1]\": SetPos is out of range.";

}  // namespace

namespace mrv_detail {

// One allocation per block: the node, then blockSize bytes.
struct StorageBlock : mrv_CUtilTreeBaseNode {
  // Meaningful only while the block is in the free list; ObtainBlock leaves the old value in
  // place.
  StorageBlock* m_nextFree = nullptr;

  unsigned char* Data() { return reinterpret_cast<unsigned char*>(this + 1); }
  StorageBlock* Next() const { return static_cast<StorageBlock*>(GetNext()); }

  static StorageBlock* New(int blockSize) {
    void* mem = mrv_SysNewArrayFunc(sizeof(StorageBlock) + static_cast<size_t>(blockSize));
    return new (mem) StorageBlock;
  }
  // The node was built by placement new in raw memory, so its destructor is called by hand before
  // the memory is released.
  static void Delete(StorageBlock* block) {
    block->~StorageBlock();
    mrv_SysDeleteArrayFunc(block);
  }
};

}  // namespace mrv_detail

using mrv_detail::StorageBlock;

mrv_CUtilStdStorageMgr::mrv_CUtilStdStorageMgr(int blockSize)
    : m_blockSize(blockSize > 0 ? blockSize : c_defaultBlockSize) {}

// Every stream holds a reference to its manager, so none is attached now
// and every block is free.
mrv_CUtilStdStorageMgr::~mrv_CUtilStdStorageMgr() { Compactify(); }

mrv_CUtilPtr<mrv_CUtilStream> mrv_CUtilStdStorageMgr::CreateStream(mrv_CUtilMsgHandler* handler,
                                                                   const mrv_CUtilStr& ctxInfo,
                                                                   const mrv_CUtilStr& name) {
  mrv_CUtilPtr<mrv_CUtilStdStorageStream> stream;
  if (m_recycled.IsEmpty()) {
    stream = new mrv_CUtilStdStorageStream;
  } else {
    stream = m_recycled.ExtractBack();
  }
  // This reference attaches the stream: its last release now recycles it instead of deleting it. A
  // recycled stream was reset before, so its block and position fields need no setup here.
  stream->m_mgr = this;
  stream->m_blockSize = m_blockSize;
  stream->m_handler = handler;
  stream->m_ctxInfo = ctxInfo;
  stream->m_name = name;
  return stream;
}

void mrv_CUtilStdStorageMgr::Compactify() {
  // The recycled streams are detached and empty: releasing deletes them.
  m_recycled.Reset();
  while (m_free != nullptr) {
    StorageBlock* block = m_free;
    m_free = block->m_nextFree;
    StorageBlock::Delete(block);
    m_allocated.Add(-m_blockSize);
  }
}

// If a counter rose to 8192 and fell back to 4096, 8192 is reported and the next period starts
// with 4096 as its highest value.
void mrv_CUtilStdStorageMgr::StatTurn() {
  m_allocated.Turn();
  m_inUse.Turn();
  m_used.Turn();
}

void mrv_CUtilStdStorageMgr::GetStat(int& allocated, int& inUse, int& used) {
  const auto clamped = [](int64_t n) { return static_cast<int>(std::min<int64_t>(n, INT_MAX)); };
  allocated = clamped(m_allocated.m_reported);
  inUse = clamped(m_inUse.m_reported);
  used = clamped(m_used.m_reported);
}

// A reused block still holds its old bytes; the stream's fill counts keep them from being read.
StorageBlock* mrv_CUtilStdStorageMgr::ObtainBlock() {
  StorageBlock* block = m_free;
  if (block != nullptr) {
    m_free = block->m_nextFree;
  } else {
    block = StorageBlock::New(m_blockSize);
    m_allocated.Add(m_blockSize);
  }
  m_inUse.Add(m_blockSize);
  return block;
}

// Does not unlink the block from the stream's list: Truncate extracts it first, and Reset empties
// the list afterwards.
void mrv_CUtilStdStorageMgr::ReturnBlock(StorageBlock* block) {
  m_inUse.Add(-m_blockSize);
  block->m_nextFree = m_free;
  m_free = block;
}

// Only detached streams are deleted, and those hold no blocks.
mrv_CUtilStdStorageStream::~mrv_CUtilStdStorageStream() = default;

void mrv_CUtilStdStorageStream::RefCntGotDownToZero() {
  if (m_mgr.IsEmpty()) {
    delete this;
    return;
  }
  // Needs m_mgr to return the blocks, so it must come before the detaching below.
  Reset();
  m_handler.Reset();
  m_ctxInfo = mrv_CUtilStr();
  m_name = mrv_CUtilStr();
  // Detached before the manager takes it: dropping the manager's reference
  // may destroy the manager and, through its recycled streams, this stream,
  // which must then be deleted. Nothing here touches the stream after that.
  mrv_CUtilStdStorageMgr* mgr = m_mgr.Bypass();
  mgr->m_recycled.InsertBack(this);
  mgr->RefRelease();
}

void mrv_CUtilStdStorageStream::Fail(const char* code, const char* templ) {
  mrv_UtilMsgReportOrThrow(m_handler, mrv_CUtilStdStorageError(code, templ, {m_ctxInfo, m_name}));
}

StorageBlock* mrv_CUtilStdStorageStream::GetLastBlock() const {
  return static_cast<StorageBlock*>(m_blocks.GetLast());
}

void mrv_CUtilStdStorageStream::MoveTo(StorageBlock* block, int idx, int offset) {
  m_cur = block;
  m_curData = block->Data();
  m_curIdx = idx;
  m_offset = offset;
  m_curCap = m_blockSize;
  // Earlier blocks are full by rule, so only the last one needs a separate fill count.
  m_curEnd = block == GetLastBlock() ? m_lastFill : m_blockSize;
}

void mrv_CUtilStdStorageStream::StepIfFull() {
  if (m_offset == m_blockSize && m_cur != GetLastBlock()) MoveTo(m_cur->Next(), m_curIdx + 1, 0);
}

// Only at the end of a full last block, or without blocks.
void mrv_CUtilStdStorageStream::AppendBlock() {
  StorageBlock* block = m_mgr->ObtainBlock();
  const int idx = m_blocks.GetCnt();
  m_blocks.InsertBack(block);
  // Must precede MoveTo, which takes the new block's data end from it; the old value would make
  // the empty block look full.
  m_lastFill = 0;
  MoveTo(block, idx, 0);
}

int mrv_CUtilStdStorageStream::ReadPartial(int size, unsigned char* data) {
  int done = 0;
  while (done < size) {
    // With blocks of 4096, 200 bytes wanted at position 4000 and enough data, the first pass
    // copies 96 bytes and the second 104 from the next block. Without blocks both counts are 0 and
    // the loop stops.
    const int n = std::min(size - done, m_curEnd - m_offset);
    if (n <= 0) break;
    std::memcpy(data + done, m_curData + m_offset, static_cast<size_t>(n));
    m_offset += n;
    done += n;
    StepIfFull();
  }
  return done;
}

void mrv_CUtilStdStorageStream::ReadBlk(int size, unsigned char* data) {
  const int done = ReadPartial(size, data);
  if (done >= size) return;
  // Zeroed before Fail, which may throw, so the buffer is filled either way.
  mrv_detail::ZeroBytes(data + done, size - done);
  Fail(c_codeReadExceedEof, c_templReadExceedEof);
}

void mrv_CUtilStdStorageStream::WriteBlk(int size, const unsigned char* data) {
  int done = 0;
  while (done < size) {
    // True at the end of a full last block, and also without blocks, where both values are 0.
    if (m_offset == m_curCap) AppendBlock();
    const int n = std::min(size - done, m_curCap - m_offset);
    std::memcpy(m_curData + m_offset, data + done, static_cast<size_t>(n));
    m_offset += n;
    done += n;
    // Must run before StepIfFull, while the written block is still current. Blocks before the last
    // have m_curEnd at the block size, so only the last one can grow.
    if (m_offset > m_curEnd) GrowFill(m_offset);
    StepIfFull();
  }
}

int mrv_CUtilStdStorageStream::WritePartial(int size, const unsigned char* data) {
  if (size <= 0) return 0;
  WriteBlk(size, data);
  return size;
}

void mrv_CUtilStdStorageStream::SetPos(int64_t pos) {
  const int cnt = m_blocks.GetCnt();
  if (pos == 0) {
    if (cnt > 0) MoveTo(static_cast<StorageBlock*>(m_blocks.GetFirst()), 0, 0);
    return;
  }
  if (pos > 0) {
    // With blocks of 4096, position 5000 is block 1, offset 904.
    const int64_t k = pos / m_blockSize;
    const int offset = static_cast<int>(pos - k * m_blockSize);
    if (k < cnt - 1 || (k == cnt - 1 && offset <= m_lastFill)) {
      const int idx = static_cast<int>(k);
      // A move within the current block saves the lookup in the list.
      MoveTo(idx == m_curIdx ? m_cur : static_cast<StorageBlock*>(m_blocks.GetByIdx(idx)), idx,
             offset);
      return;
    }
    // The end of a full last block.
    if (k == cnt && offset == 0 && m_lastFill == m_blockSize) {
      // With two full blocks of 4096, position 8192 gives k = 2 and offset 0, but there is no
      // block 2, so it becomes offset 4096 of block 1.
      MoveTo(GetLastBlock(), cnt - 1, m_blockSize);
      return;
    }
  }
  // The position stays where it was.
  Fail(c_codeSetPosRange, c_templSetPosRange);
}

int64_t mrv_CUtilStdStorageStream::GetSize() {
  const int cnt = m_blocks.GetCnt();
  // Three blocks of 4096 with 100 bytes in the last give 2 * 4096 + 100 = 8292.
  return cnt == 0 ? 0 : int64_t{cnt - 1} * m_blockSize + m_lastFill;
}

void mrv_CUtilStdStorageStream::Truncate() {
  if (m_cur == nullptr) return;
  const int64_t oldSize = GetSize();
  // Drops blocks from the back until the current one is last. At offset 0 that block stays as an
  // empty last block, which the size and position formulas allow for.
  while (GetLastBlock() != m_cur) {
    StorageBlock* block = GetLastBlock();
    block->Extract();
    m_mgr->ReturnBlock(block);
  }
  m_curEnd = m_lastFill = m_offset;
  m_mgr->AddUsed(GetSize() - oldSize);
}

bool mrv_CUtilStdStorageStream::IsEnd() {
  return m_cur == GetLastBlock() && m_offset == m_lastFill;
}

void mrv_CUtilStdStorageStream::Reset() {
  if (m_blocks.IsEmpty()) return;
  m_mgr->AddUsed(-GetSize());
  // ReturnBlock changes only m_nextFree, so the list can be walked while its blocks are returned;
  // ExtractAll then unlinks them together, before any can be obtained again.
  for (StorageBlock* block = static_cast<StorageBlock*>(m_blocks.GetFirst()); block != nullptr;) {
    StorageBlock* next = block->Next();
    m_mgr->ReturnBlock(block);
    block = next;
  }
  m_blocks.ExtractAll();
  m_cur = nullptr;
  m_curData = nullptr;
  m_curIdx = m_offset = m_curCap = m_curEnd = m_lastFill = 0;
}
