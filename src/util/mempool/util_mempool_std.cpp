#include "util/mempool/util_mempool_std.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "sys/sys_alloc.h"

// Under AddressSanitizer the bytes of a block that are not handed out, and
// the pieces of ended frames, are poisoned, so that a use after EndFrm is
// caught where it happens. The guard words stay addressable.
#if defined(__SANITIZE_ADDRESS__)
#define MRV_MEMPOOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MRV_MEMPOOL_ASAN 1
#endif
#endif

#if defined(MRV_MEMPOOL_ASAN)
#include <sanitizer/asan_interface.h>
#define MRV_MEMPOOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define MRV_MEMPOOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define MRV_MEMPOOL_POISON(p, n) ((void)(p), (void)(n))
#define MRV_MEMPOOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr char c_codeAllocWithoutFrm[] = "util/mempool/util_mempool_std.alloc_without_frame";
constexpr char c_templAllocWithoutFrm[] = "mrv_CUtilMemPoolStdMgr MemPool alloc not within frame.";
constexpr char c_codeGuardFailed[] = "util/mempool/util_mempool_std.check_blk_guard_failed";
constexpr char c_templGuardFailed[] = "mrv_CUtilMemPoolStdMgr CheckBlkGuard failed.";

constexpr int c_minBlkSize = 4096;
// The fixed overheads per block that the statistics count.
constexpr int c_sysOverhead = 16;
constexpr int c_heldOverhead = 12;
constexpr unsigned char c_guardBytes[4] = {
    mrv_CUtilMemPoolStdBlk::c_guard & 0xFF, (mrv_CUtilMemPoolStdBlk::c_guard >> 8) & 0xFF,
    (mrv_CUtilMemPoolStdBlk::c_guard >> 16) & 0xFF, mrv_CUtilMemPoolStdBlk::c_guard >> 24};

void RaisePeak(int64_t& peak, int64_t value) {
  if (value > peak) peak = value;
}

int ClampToInt(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, 0, INT_MAX)); }

// A free block's bytes stay poisoned; the allocator must be let at them
// before they go back.
void UnpoisonData(const mrv_CUtilMemPoolStdBlk& blk) {
  if (!blk.m_data.IsEmpty()) MRV_MEMPOOL_UNPOISON(blk.m_data.Get(), blk.m_size);
}

}  // namespace

// --- mrv_CUtilMemPoolStdBlk ---------------------------------------------------

mrv_CUtilMemPoolStdBlk::mrv_CUtilMemPoolStdBlk(mrv_CUtilMemPoolStdBlk&& other) noexcept
    : m_next(other.m_next), m_size(other.m_size), m_data(std::move(other.m_data)) {}

mrv_CUtilMemPoolStdBlk& mrv_CUtilMemPoolStdBlk::operator=(mrv_CUtilMemPoolStdBlk&& other) noexcept {
  if (&other != this) {
    UnpoisonData(*this);
    m_next = other.m_next;
    m_size = other.m_size;
    m_data = std::move(other.m_data);
  }
  return *this;
}

// The data goes back to the allocator with m_data.
mrv_CUtilMemPoolStdBlk::~mrv_CUtilMemPoolStdBlk() { UnpoisonData(*this); }

bool mrv_CUtilMemPoolStdBlk::IsGuardIntact() const {
  return std::memcmp(m_data + m_size, c_guardBytes, sizeof c_guardBytes) == 0;
}

void mrv_CUtilMemPoolStdBlk::SetGuard() {
  std::memcpy(m_data + m_size, c_guardBytes, sizeof c_guardBytes);
}

// --- mrv_CUtilMemPoolStdMgr ---------------------------------------------------

mrv_CUtilMemPoolStdMgr::~mrv_CUtilMemPoolStdMgr() { Compactify(); }

mrv_CUtilMemPoolStdBlk* mrv_CUtilMemPoolStdMgr::FetchBlk(int n) {
  while (m_freeList != nullptr && m_freeList->m_size < n) {
    mrv_CUtilMemPoolStdBlk* small = m_freeList;
    m_freeList = small->m_next;
    DeleteBlk(small);
  }
  mrv_CUtilMemPoolStdBlk* blk = m_freeList;
  if (blk != nullptr) {
    m_freeList = blk->m_next;
    // A pool in a long frame comes back for the next one soon: its record
    // should be in the cache by then.
    __builtin_prefetch(m_freeList);
  } else {
    blk = NewBlk(std::max(n, c_minBlkSize));
  }
  blk->m_next = nullptr;
  m_heldBytes += int64_t{blk->m_size} + c_heldOverhead;
  RaisePeak(m_peakHeldBytes, m_heldBytes);
  return blk;
}

void mrv_CUtilMemPoolStdMgr::FreeBlk(mrv_CUtilMemPoolStdBlk* blk) {
  m_heldBytes -= int64_t{blk->m_size} + c_heldOverhead;
  // A pool may end without testing the guard, and a broken one must not
  // make an innocent pool fail later.
  blk->SetGuard();
  MRV_MEMPOOL_POISON(blk->m_data.Get(), blk->m_size);
  blk->m_next = m_freeList;
  m_freeList = blk;
}

void mrv_CUtilMemPoolStdMgr::CheckBlkGuard(const mrv_CUtilMemPoolStdBlk* blk) {
  if (!blk->IsGuardIntact()) FatalGuard();
}

void mrv_CUtilMemPoolStdMgr::Compactify() {
  while (mrv_CUtilMemPoolStdBlk* blk = m_freeList) {
    m_freeList = blk->m_next;
    DeleteBlk(blk);
  }
}

void mrv_CUtilMemPoolStdMgr::StatTurn() {
  m_lastSysBytes = m_peakSysBytes;
  m_lastHeldBytes = m_peakHeldBytes;
  m_lastUsedBytes = m_peakUsedBytes;
  m_peakSysBytes = m_sysBytes;
  m_peakHeldBytes = m_heldBytes;
  m_peakUsedBytes = m_usedBytes;
}

void mrv_CUtilMemPoolStdMgr::GetStat(int& sysBytes, int& heldBytes, int& usedBytes) const {
  sysBytes = ClampToInt(m_lastSysBytes);
  heldBytes = ClampToInt(m_lastHeldBytes);
  usedBytes = ClampToInt(m_lastUsedBytes);
}

void mrv_CUtilMemPoolStdMgr::AddUsed(int64_t delta, bool raisePeak) {
  m_usedBytes += delta;
  if (raisePeak) RaisePeak(m_peakUsedBytes, m_usedBytes);
}

mrv_CUtilMemPoolStdBlk* mrv_CUtilMemPoolStdMgr::NewBlk(int size) {
  // Sized in size_t: a block of nearly INT_MAX bytes still gets its guard.
  mrv_CUtilOwnArray<unsigned char> data(
      static_cast<unsigned char*>(mrv_SysNewArrayFunc(static_cast<size_t>(size) + 4)));
  auto* blk = ::new (mrv_SysNewFunc(sizeof(mrv_CUtilMemPoolStdBlk))) mrv_CUtilMemPoolStdBlk;
  blk->m_size = size;
  blk->m_data.Assign(data.Take());
  blk->SetGuard();
  MRV_MEMPOOL_POISON(blk->m_data.Get(), size);
  m_sysBytes += int64_t{size} + c_sysOverhead;
  RaisePeak(m_peakSysBytes, m_sysBytes);
  return blk;
}

void mrv_CUtilMemPoolStdMgr::DeleteBlk(mrv_CUtilMemPoolStdBlk* blk) {
  if (blk == nullptr) return;
  m_sysBytes -= int64_t{blk->m_size} + c_sysOverhead;
  blk->~mrv_CUtilMemPoolStdBlk();
  mrv_SysDeleteFunc(blk);
}

void mrv_CUtilMemPoolStdMgr::FatalGuard() {
  throw mrv_CUtilMemPoolError(c_codeGuardFailed, c_templGuardFailed, {""});
}

// --- mrv_CUtilMemPoolStdState -------------------------------------------------

mrv_CUtilMemPoolStdState::mrv_CUtilMemPoolStdState(mrv_CUtilMemPoolStdState&& other) noexcept
    : m_mgr(std::move(other.m_mgr)),
      m_blks(other.m_blks),
      m_cur(other.m_cur),
      m_end(other.m_end),
      m_used(other.m_used),
      m_reported(other.m_reported),
      m_inFrm(other.m_inFrm),
      m_frms(other.m_frms) {
  other.ResetInternal();
}

mrv_CUtilMemPoolStdState::~mrv_CUtilMemPoolStdState() {
  if (m_mgr.IsEmpty()) return;
  // Every block goes back unchecked: the pool (or whatever was in it) is
  // gone, and nobody is left to be told.
  for (mrv_CUtilMemPoolStdBlk* blk = m_blks; blk != nullptr;) {
    mrv_CUtilMemPoolStdBlk* next = blk->m_next;
    m_mgr->FreeBlk(blk);
    blk = next;
  }
  m_mgr->AddUsed(-m_reported, false);
  ResetInternal();
}

unsigned char* mrv_CUtilMemPoolStdState::Alloc(int size, int align) {
  size = std::max(size, 0);
  align = std::max(align, 1);
  const int64_t need = int64_t{size} + align;
  const auto cur = reinterpret_cast<uintptr_t>(m_cur);
  if (cur + static_cast<uint64_t>(need) > reinterpret_cast<uintptr_t>(m_end)) {
    if (need > INT_MAX - 4) mrv_SysBadAlloc();
    FreshBlk(static_cast<int>(need));
  }
  const auto at = reinterpret_cast<uintptr_t>(m_cur);
  unsigned char* p = m_cur + ((static_cast<uintptr_t>(align) - 1) & (0 - at));
  m_cur = p + size;
  m_used += size;
  MRV_MEMPOOL_UNPOISON(p, size);
  return p;
}

void mrv_CUtilMemPoolStdState::FreshBlk(int n) {
  mrv_CUtilMemPoolStdBlk* blk = m_mgr->FetchBlk(n);
  blk->m_next = m_blks;
  m_blks = blk;
  m_cur = blk->m_data;
  m_end = blk->m_data + blk->m_size;
}

void mrv_CUtilMemPoolStdState::ResetInternal() {
  m_mgr.Reset();
  m_blks = nullptr;
  m_cur = nullptr;
  m_end = nullptr;
  m_used = 0;
  m_reported = 0;
  m_inFrm = false;
  m_frms = nullptr;
}

void mrv_CUtilMemPoolStdState::ReportUsed(bool raisePeak) {
  m_mgr->AddUsed(m_used - m_reported, raisePeak);
  m_reported = m_used;
}

// --- mrv_CUtilMemPoolStd ------------------------------------------------------

mrv_CUtilPtr<mrv_CUtilMemPool> mrv_CUtilMemPoolStd::CreateMemPoolFromMgr(
    mrv_CUtilMemPoolStdMgr* mgr) {
  // Without a manager, the pool gets one of its own.
  mrv_CUtilPtr<mrv_CUtilMemPoolStdMgr> own(mgr);
  if (!own) own = mrv_UtilNewPtr<mrv_CUtilMemPoolStdMgr>();
  mrv_CUtilMemPoolStdState state(own);
  unsigned char* at = state.Alloc(sizeof(mrv_CUtilMemPoolStd), alignof(mrv_CUtilMemPoolStd));
  return mrv_CUtilPtr<mrv_CUtilMemPool>(::new (at) mrv_CUtilMemPoolStd(std::move(state)));
}

mrv_CUtilMemPoolStd::~mrv_CUtilMemPoolStd() = default;

void mrv_CUtilMemPoolStd::RefCntGotDownToZero() {
  // The object lies in one of the blocks the state gives back: end it
  // first, and touch nothing of it afterwards.
  mrv_CUtilMemPoolStdState state(std::move(m_state));
  this->~mrv_CUtilMemPoolStd();
}

unsigned char* mrv_CUtilMemPoolStd::Alloc(int size, int align) {
  const auto cur = reinterpret_cast<uintptr_t>(m_state.m_cur);
  const uintptr_t mask = align > 1 ? static_cast<uintptr_t>(align) - 1 : 0;
  const uintptr_t p = cur + (mask & (0 - cur));
  // A negative size reads as 2 GB or more and never fits.
  const uintptr_t next = p + static_cast<unsigned>(size);
  if (next <= reinterpret_cast<uintptr_t>(m_state.m_end)) [[likely]] {
    m_state.m_cur = reinterpret_cast<unsigned char*>(next);
    m_state.m_used += size;
    MRV_MEMPOOL_UNPOISON(reinterpret_cast<unsigned char*>(p), size);
    return reinterpret_cast<unsigned char*>(p);
  }
  return AllocSlow(size, align);
}

unsigned char* mrv_CUtilMemPoolStd::AllocSlow(int size, int align) {
  if (size < 0) return Alloc(0, align);
  if (!m_state.m_inFrm) {
    throw mrv_CUtilMemPoolError(c_codeAllocWithoutFrm, c_templAllocWithoutFrm, {""});
  }
  return m_state.Alloc(size, align);
}

void mrv_CUtilMemPoolStd::BeginFrm() {
  const mrv_CUtilMemPoolStdFrmRec noted = {m_state.m_frms, m_state.m_blks, m_state.m_cur,
                                           m_state.m_end, m_state.m_used};
  m_state.m_inFrm = true;
  // Pointer-aligned, whatever the pool's pieces around it are.
  unsigned char* at = Alloc(sizeof(mrv_CUtilMemPoolStdFrmRec), alignof(mrv_CUtilMemPoolStdFrmRec));
  m_state.m_frms = ::new (at) mrv_CUtilMemPoolStdFrmRec(noted);
  m_state.ReportUsed(true);
}

void mrv_CUtilMemPoolStd::EndFrm() {
  m_state.ReportUsed(true);
  if (m_state.m_frms != nullptr) {
    // Read before the record's memory goes back.
    const mrv_CUtilMemPoolStdFrmRec noted = *m_state.m_frms;
    m_state.m_frms = noted.m_outer;
    m_state.m_inFrm = noted.m_outer != nullptr;
    while (m_state.m_blks != noted.m_blks) {
      mrv_CUtilMemPoolStdBlk* blk = m_state.m_blks;
      // The next record's miss overlaps this guard's.
      __builtin_prefetch(blk->m_next);
      if (!blk->IsGuardIntact()) {
        // Nothing is handed out of the current block any more: it may be
        // on the free list already.
        m_state.m_cur = nullptr;
        m_state.m_end = nullptr;
        m_state.m_mgr->CheckBlkGuard(blk);
      }
      m_state.m_blks = blk->m_next;
      m_state.m_mgr->FreeBlk(blk);
    }
    m_state.m_cur = noted.m_cur;
    m_state.m_end = noted.m_end;
    m_state.m_used = noted.m_used;
    if (noted.m_cur != nullptr) MRV_MEMPOOL_POISON(noted.m_cur, noted.m_end - noted.m_cur);
  }
  m_state.ReportUsed(false);
}

mrv_CUtilPtr<mrv_CUtilMemPool> mrv_CUtilMemPoolStd::CreateAnotherMemPool() {
  return CreateMemPoolFromMgr(m_state.GetMgr());
}

void mrv_CUtilMemPoolStd::Compactify() { m_state.m_mgr->Compactify(); }

void mrv_CUtilMemPoolStd::StatTurn() { m_state.m_mgr->StatTurn(); }

void mrv_CUtilMemPoolStd::GetStat(int& sysBytes, int& heldBytes, int& usedBytes) {
  m_state.m_mgr->GetStat(sysBytes, heldBytes, usedBytes);
}

// --- mrv_CUtilMemPoolStdCreator -----------------------------------------------

mrv_CUtilPtr<mrv_CUtilMemPool> mrv_CUtilMemPoolStdCreator::CreatePrimalMemPool() {
  return mrv_CUtilMemPoolStd::CreateMemPoolFromMgr(mrv_UtilNewPtr<mrv_CUtilMemPoolStdMgr>());
}
