#pragma once

#include <cstdint>
#include <utility>

#include "util/base/util_config.h"
#include "util/base/util_msg.h"
#include "util/base/util_ownarray.h"
#include "util/base/util_ptr.h"
#include "util/mempool/util_mempool.h"

// The standard pool: pieces are carved out of large blocks, and a block
// manager keeps the blocks that pools gave back for the next pool to take.
// An allocation that fits the current block is an alignment step, a
// comparison and two additions; there is no bookkeeping per piece.
//
// The byte counters are 64-bit, so that pools beyond 2 GB count right;
// GetStat clamps them to the int range.

// Thrown (never reported) for an allocation outside every frame that needs
// a new block, and for an overwritten block guard.
struct MRV_UTIL_API mrv_CUtilMemPoolError : mrv_CUtilMsg {
  using mrv_CUtilMsg::mrv_CUtilMsg;
};

// One block: size usable bytes at data, then a 4-byte guard word that a
// frame's end checks. Records are made with mrv_SysNewFunc, the data with
// mrv_SysNewArrayFunc.
struct MRV_UTIL_API mrv_CUtilMemPoolStdBlk {
  static constexpr uint32_t c_guard = 0xB2B3B7B9;  // stored little-endian

  mrv_CUtilMemPoolStdBlk() = default;
  // The data moves; the source is left without it.
  mrv_CUtilMemPoolStdBlk(mrv_CUtilMemPoolStdBlk&& other) noexcept;
  mrv_CUtilMemPoolStdBlk& operator=(mrv_CUtilMemPoolStdBlk&& other) noexcept;
  ~mrv_CUtilMemPoolStdBlk();

  bool IsGuardIntact() const;
  void SetGuard();

  mrv_CUtilMemPoolStdBlk* m_next = nullptr;
  int m_size = 0;
  mrv_CUtilOwnArray<unsigned char> m_data;
};

// The block supply of one or more pools, shared by counted reference. The
// statistics use fixed overheads per block: size + 16 for a block that
// exists, size + 12 for one a pool holds.
class MRV_UTIL_API mrv_CUtilMemPoolStdMgr : public mrv_CUtilPtrBase {
 public:
  mrv_CUtilMemPoolStdMgr() = default;
  mrv_CUtilMemPoolStdMgr(const mrv_CUtilMemPoolStdMgr&) = delete;
  mrv_CUtilMemPoolStdMgr& operator=(const mrv_CUtilMemPoolStdMgr&) = delete;
  // Deletes the blocks on the free list; pools hold references, so no
  // other block exists any more.
  ~mrv_CUtilMemPoolStdMgr() override;

  // A block of at least n bytes: the head of the free list when it is big
  // enough (smaller heads are deleted on the way), else a new one of
  // max(n, 4096) bytes.
  mrv_CUtilMemPoolStdBlk* FetchBlk(int n);
  // Puts a block a pool held at the front of the free list.
  void FreeBlk(mrv_CUtilMemPoolStdBlk* blk);
  // Throws the guard error when the word behind the block's usable bytes
  // was overwritten.
  void CheckBlkGuard(const mrv_CUtilMemPoolStdBlk* blk);
  void Compactify();
  void StatTurn();
  void GetStat(int& sysBytes, int& heldBytes, int& usedBytes) const;

  // The pools report their used bytes here (the difference to their last
  // report); a peak is raised only where asked.
  void AddUsed(int64_t delta, bool raisePeak);

  mrv_CUtilMemPoolStdBlk* GetFreeList() const { return m_freeList; }
  int64_t GetSysBytes() const { return m_sysBytes; }
  int64_t GetHeldBytes() const { return m_heldBytes; }
  int64_t GetUsedBytes() const { return m_usedBytes; }
  int64_t GetPeakSysBytes() const { return m_peakSysBytes; }
  int64_t GetPeakHeldBytes() const { return m_peakHeldBytes; }
  int64_t GetPeakUsedBytes() const { return m_peakUsedBytes; }

 private:
  mrv_CUtilMemPoolStdBlk* NewBlk(int size);
  // Null allowed.
  void DeleteBlk(mrv_CUtilMemPoolStdBlk* blk);
  [[noreturn]] static void FatalGuard();

  mrv_CUtilMemPoolStdBlk* m_freeList = nullptr;
  int64_t m_sysBytes = 0;
  int64_t m_heldBytes = 0;
  int64_t m_usedBytes = 0;
  int64_t m_peakSysBytes = 0;
  int64_t m_peakHeldBytes = 0;
  int64_t m_peakUsedBytes = 0;
  int64_t m_lastSysBytes = 0;
  int64_t m_lastHeldBytes = 0;
  int64_t m_lastUsedBytes = 0;
};

// What a frame noted when it opened. It lies in the pool itself, allocated
// right after the noting, so that closing the frame takes it back too.
struct mrv_CUtilMemPoolStdFrmRec {
  mrv_CUtilMemPoolStdFrmRec* m_outer;
  mrv_CUtilMemPoolStdBlk* m_blks;
  unsigned char* m_cur;
  unsigned char* m_end;
  int64_t m_used;
};

// The working state of one standard pool. Moving it takes everything over
// and leaves the source empty; its destructor gives every block it holds
// back to the manager.
class MRV_UTIL_API mrv_CUtilMemPoolStdState {
 public:
  mrv_CUtilMemPoolStdState() = default;
  explicit mrv_CUtilMemPoolStdState(mrv_CUtilMemPoolStdMgr* mgr) : m_mgr(mgr) {}
  mrv_CUtilMemPoolStdState(mrv_CUtilMemPoolStdState&& other) noexcept;
  mrv_CUtilMemPoolStdState(const mrv_CUtilMemPoolStdState&) = delete;
  mrv_CUtilMemPoolStdState& operator=(const mrv_CUtilMemPoolStdState&) = delete;
  ~mrv_CUtilMemPoolStdState();

  // Takes a new block whenever the current one has no room, frame or not.
  unsigned char* Alloc(int size, int align);

  mrv_CUtilMemPoolStdMgr* GetMgr() const { return m_mgr; }
  mrv_CUtilMemPoolStdBlk* GetBlks() const { return m_blks; }
  unsigned char* GetCur() const { return m_cur; }
  unsigned char* GetEnd() const { return m_end; }
  int64_t GetUsed() const { return m_used; }
  int64_t GetReported() const { return m_reported; }
  bool IsInFrm() const { return m_inFrm; }
  mrv_CUtilMemPoolStdFrmRec* GetFrms() const { return m_frms; }

 private:
  friend class mrv_CUtilMemPoolStd;

  void FreshBlk(int n);
  // Drops the manager reference and zeroes every field; the blocks stay
  // where they are.
  void ResetInternal();
  void ReportUsed(bool raisePeak);

  mrv_CUtilPtr<mrv_CUtilMemPoolStdMgr> m_mgr;
  mrv_CUtilMemPoolStdBlk* m_blks = nullptr;
  unsigned char* m_cur = nullptr;
  unsigned char* m_end = nullptr;
  int64_t m_used = 0;
  int64_t m_reported = 0;
  bool m_inFrm = false;
  mrv_CUtilMemPoolStdFrmRec* m_frms = nullptr;
};

// The standard pool. The object lives in the first block of its own state
// and goes back with it when the last reference goes.
class MRV_UTIL_API mrv_CUtilMemPoolStd final : public mrv_CUtilMemPool {
 public:
  static mrv_CUtilPtr<mrv_CUtilMemPool> CreateMemPoolFromMgr(mrv_CUtilMemPoolStdMgr* mgr);

  // Outside every frame, only the rest of the current block is there.
  unsigned char* Alloc(int size, int align) override;
  void BeginFrm() override;
  void EndFrm() override;
  mrv_CUtilPtr<mrv_CUtilMemPool> CreateAnotherMemPool() override;
  void Compactify() override;
  void StatTurn() override;
  void GetStat(int& sysBytes, int& heldBytes, int& usedBytes) override;

  const mrv_CUtilMemPoolStdState& GetState() const { return m_state; }

 private:
  explicit mrv_CUtilMemPoolStd(mrv_CUtilMemPoolStdState&& state) : m_state(std::move(state)) {}
  ~mrv_CUtilMemPoolStd() override;
  void RefCntGotDownToZero() override;
  unsigned char* AllocSlow(int size, int align);

  mrv_CUtilMemPoolStdState m_state;
};

class MRV_UTIL_API mrv_CUtilMemPoolStdCreator {
 public:
  // A new manager and a new standard pool on it, which holds the only
  // reference to the manager.
  static mrv_CUtilPtr<mrv_CUtilMemPool> CreatePrimalMemPool();
};
