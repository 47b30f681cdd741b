#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "support/alloc_counter.h"
#include "util/base/util_msg.h"
#include "util/mempool/util_mempool.h"
#include "util/mempool/util_mempool_std.h"

#if defined(__SANITIZE_ADDRESS__)
#define MRV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MRV_TEST_ASAN 1
#endif
#endif

namespace {

static_assert(std::is_base_of_v<mrv_CUtilMsg, mrv_CUtilMemPoolError>);
static_assert(sizeof(mrv_CUtilMemPoolError) == sizeof(mrv_CUtilMsg));
static_assert(alignof(mrv_CUtilMemPoolStdFrmRec) >= alignof(void*));

constexpr char c_codeWithoutFrm[] = "util/mempool/util_mempool_std.alloc_without_frame";
constexpr char c_codeGuard[] = "util/mempool/util_mempool_std.check_blk_guard_failed";

// Block statistics: size + 16 for a block that exists, size + 12 for one held.
constexpr int64_t SysOf(int size) { return size + 16; }
constexpr int64_t HeldOf(int size) { return size + 12; }

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

std::vector<mrv_CUtilMemPoolStdBlk*> ListOf(mrv_CUtilMemPoolStdBlk* head) {
  std::vector<mrv_CUtilMemPoolStdBlk*> blks;
  for (; head != nullptr; head = head->m_next) blks.push_back(head);
  return blks;
}

struct Snapshot {
  mrv_CUtilMemPoolStdBlk* blks;
  unsigned char* cur;
  unsigned char* end;
  int64_t used;
  bool operator==(const Snapshot&) const = default;
};

// A primal pool, seen through its state and its manager.
class MemPoolStdTest : public ::testing::Test {
 protected:
  mrv_CUtilPtr<mrv_CUtilMemPool> m_pool = mrv_CUtilMemPoolStdCreator::CreatePrimalMemPool();

  static mrv_CUtilMemPoolStd* Std(mrv_CUtilMemPool* pool) {
    return static_cast<mrv_CUtilMemPoolStd*>(pool);
  }
  const mrv_CUtilMemPoolStdState& State() const { return Std(m_pool)->GetState(); }
  mrv_CUtilMemPoolStdMgr* Mgr() const { return State().GetMgr(); }
  Snapshot Snap() const {
    return {State().GetBlks(), State().GetCur(), State().GetEnd(), State().GetUsed()};
  }
  int64_t Room() const { return State().GetEnd() - State().GetCur(); }

  static void ExpectError(const mrv_CUtilMsg& msg, const char* code, const char* text) {
    EXPECT_STREQ(msg.Code.GetChars(), code);
    EXPECT_STREQ(msg.CalcStdText().GetChars(), text);
    EXPECT_EQ(mrv_CUtilMsg::GetInfoCntOf(msg.Infos.GetChars()), 1);
  }
};

TEST_F(MemPoolStdTest, APrimalPoolLivesInItsFirstBlock) {
  const auto& state = State();
  ASSERT_EQ(ListOf(state.GetBlks()).size(), 1u);
  mrv_CUtilMemPoolStdBlk* blk = state.GetBlks();
  EXPECT_EQ(blk->m_size, 4096);
  EXPECT_EQ(Addr(m_pool.Get()), Addr(blk->m_data));
  EXPECT_EQ(Addr(m_pool.Get()) % alignof(mrv_CUtilMemPoolStd), 0u);
  EXPECT_EQ(state.GetUsed(), static_cast<int64_t>(sizeof(mrv_CUtilMemPoolStd)));
  EXPECT_EQ(state.GetEnd(), blk->m_data + 4096);
  EXPECT_TRUE(blk->IsGuardIntact());
  EXPECT_EQ(Mgr()->GetRefCnt(), 1);  // the creator kept no reference
  EXPECT_EQ(Mgr()->GetSysBytes(), SysOf(4096));
  EXPECT_EQ(Mgr()->GetHeldBytes(), HeldOf(4096));
  EXPECT_FALSE(state.IsInFrm());

  int sys = -1, held = -1, used = -1;
  m_pool->GetStat(sys, held, used);
  EXPECT_EQ(sys, 0);
  EXPECT_EQ(held, 0);
  EXPECT_EQ(used, 0);
}

TEST_F(MemPoolStdTest, OutsideAFrameOnlyTheCurrentBlockServes) {
  const int64_t room = Room();
  unsigned char* p = m_pool->Alloc(static_cast<int>(room) - 1, 1);
  EXPECT_EQ(p, State().GetCur() - (room - 1));
  m_pool->Alloc(1, 1);  // exactly to the end
  EXPECT_EQ(Room(), 0);

  const Snapshot before = Snap();
  const int64_t sysBefore = Mgr()->GetSysBytes();
  try {
    m_pool->Alloc(1, 1);
    FAIL() << "no error";
  } catch (const mrv_CUtilMemPoolError& e) {
    ExpectError(e, c_codeWithoutFrm, "mrv_CUtilMemPoolStdMgr MemPool alloc not within frame.");
  }
  EXPECT_TRUE(Snap() == before);
  EXPECT_EQ(Mgr()->GetSysBytes(), sysBefore);
  // A piece of nothing still fits; and a frame lifts the limit.
  EXPECT_EQ(m_pool->Alloc(0, 1), State().GetEnd());
  mrv_CUtilMemPoolFrm frm(m_pool);
  EXPECT_NE(m_pool->Alloc(1, 1), nullptr);
}

TEST_F(MemPoolStdTest, AlignmentRaisesTheAddressAndCountsNoGap) {
  mrv_CUtilMemPoolFrm frm(m_pool);
  m_pool->Alloc(0, 64);
  const int64_t used = State().GetUsed();
  unsigned char* a = m_pool->Alloc(1, 1);
  unsigned char* b = m_pool->Alloc(4, 4);
  EXPECT_EQ(b - a, 4);  // a 3-byte gap
  EXPECT_EQ(State().GetUsed(), used + 5);

  for (int align : {1, 2, 4, 8, 16, 64, 4096}) {
    m_pool->Alloc(1, 1);
    unsigned char* p = m_pool->Alloc(3, align);
    EXPECT_EQ(Addr(p) % align, 0u) << align;
  }
  // Nonsense arguments give harmless pieces.
  unsigned char* cur = State().GetCur();
  EXPECT_EQ(m_pool->Alloc(-5, 1), cur);
  EXPECT_EQ(m_pool->Alloc(0, 0), cur);
  EXPECT_EQ(State().GetCur(), cur);
}

TEST_F(MemPoolStdTest, EndFrmRestoresTheStateAndFreesTheFramesBlocks) {
  m_pool->Alloc(3, 1);  // leave cur unaligned
  const Snapshot before = Snap();
  const int64_t held = Mgr()->GetHeldBytes();
  m_pool->BeginFrm();
  EXPECT_TRUE(State().IsInFrm());
  EXPECT_EQ(Addr(State().GetFrms()) % alignof(void*), 0u);
  // No free block is there: the need is size + align, not the minimum.
  m_pool->Alloc(5000, 4);
  EXPECT_EQ(State().GetBlks()->m_size, 5004);
  for (int i = 0; i < 100; ++i) m_pool->Alloc(100, 8);
  const std::vector<mrv_CUtilMemPoolStdBlk*> taken = ListOf(State().GetBlks());
  ASSERT_GT(taken.size(), 3u);
  m_pool->EndFrm();

  EXPECT_TRUE(Snap() == before);
  EXPECT_FALSE(State().IsInFrm());
  EXPECT_EQ(State().GetFrms(), nullptr);
  EXPECT_EQ(Mgr()->GetHeldBytes(), held);
  // Every block the frame took is free now, the last taken first.
  std::vector<mrv_CUtilMemPoolStdBlk*> freed = ListOf(Mgr()->GetFreeList());
  std::vector<mrv_CUtilMemPoolStdBlk*> expected(taken.begin(), taken.end() - 1);
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(freed, expected);
}

TEST_F(MemPoolStdTest, FramesNestAndTheFrameGuardBracketsThem) {
  const Snapshot outside = Snap();
  {
    mrv_CUtilMemPoolFrm outer(m_pool);
    m_pool->Alloc(3000, 4);
    const Snapshot inOuter = Snap();
    {
      mrv_CUtilMemPoolFrm inner(m_pool);
      m_pool->Alloc(7, 1);  // unaligned for the next record
      mrv_CUtilMemPoolFrm innermost(m_pool);
      EXPECT_EQ(Addr(State().GetFrms()) % alignof(void*), 0u);
      m_pool->Alloc(9000, 16);
    }
    EXPECT_TRUE(Snap() == inOuter);
    EXPECT_TRUE(State().IsInFrm());
  }
  EXPECT_TRUE(Snap() == outside);
  EXPECT_FALSE(State().IsInFrm());
}

TEST_F(MemPoolStdTest, UsedBytesAreReportedToTheManager) {
  const int64_t base = State().GetUsed();
  // Without a frame EndFrm only reports.
  const Snapshot before = Snap();
  m_pool->EndFrm();
  EXPECT_TRUE(Snap() == before);
  EXPECT_EQ(Mgr()->GetUsedBytes(), base);
  EXPECT_EQ(Mgr()->GetPeakUsedBytes(), base);

  m_pool->BeginFrm();
  const int64_t withRec = State().GetUsed();
  EXPECT_EQ(withRec, base + static_cast<int64_t>(sizeof(mrv_CUtilMemPoolStdFrmRec)));
  EXPECT_EQ(Mgr()->GetUsedBytes(), withRec);
  m_pool->Alloc(10000, 4);
  m_pool->EndFrm();
  // The peak saw the frame's bytes at its end, then they went.
  EXPECT_EQ(Mgr()->GetPeakUsedBytes(), withRec + 10000);
  EXPECT_EQ(Mgr()->GetUsedBytes(), base);
}

TEST_F(MemPoolStdTest, StatTurnClosesAPeriodWithTheBlockFormulas) {
  m_pool->BeginFrm();
  m_pool->Alloc(10000, 4);
  m_pool->EndFrm();
  const int64_t peakUsed = Mgr()->GetPeakUsedBytes();
  m_pool->StatTurn();
  int sys = 0, held = 0, used = 0;
  m_pool->GetStat(sys, held, used);
  EXPECT_EQ(sys, SysOf(4096) + SysOf(10004));
  EXPECT_EQ(held, HeldOf(4096) + HeldOf(10004));
  EXPECT_EQ(used, peakUsed);
  // The new period starts at the present values.
  EXPECT_EQ(Mgr()->GetPeakHeldBytes(), HeldOf(4096));
  m_pool->Compactify();
  EXPECT_EQ(Mgr()->GetSysBytes(), SysOf(4096));
  m_pool->StatTurn();
  m_pool->GetStat(sys, held, used);
  EXPECT_EQ(sys, SysOf(4096) + SysOf(10004));  // the peak of the period, before compacting
  EXPECT_EQ(held, HeldOf(4096));
  EXPECT_EQ(used, State().GetUsed());
}

TEST_F(MemPoolStdTest, PoolsOnOneManagerShareItsBlocks) {
  mrv_CUtilPtr<mrv_CUtilMemPool> other = m_pool->CreateAnotherMemPool();
  ASSERT_EQ(State().GetMgr(), Std(other)->GetState().GetMgr());
  EXPECT_EQ(Mgr()->GetRefCnt(), 2);
  // Two blocks freed, newest first, so the 4096 one ends at the head.
  m_pool->BeginFrm();
  m_pool->Alloc(4000, 4);
  m_pool->Alloc(5000, 4);
  m_pool->EndFrm();
  const std::vector<mrv_CUtilMemPoolStdBlk*> freed = ListOf(Mgr()->GetFreeList());
  ASSERT_EQ(freed.size(), 2u);
  ASSERT_EQ(freed[0]->m_size, 4096);
  ASSERT_EQ(freed[1]->m_size, 5004);

  // A free head too small for the need is deleted, a big enough one taken.
  const int64_t sys = Mgr()->GetSysBytes();
  mrv_CUtilMemPoolFrm frm(other);
  other->Alloc(4500, 4);
  EXPECT_EQ(Std(other)->GetState().GetBlks(), freed[1]);
  EXPECT_EQ(Mgr()->GetFreeList(), nullptr);
  EXPECT_EQ(Mgr()->GetSysBytes(), sys - SysOf(4096));
}

TEST(MemPoolStdEndTest, TheEndOfAPoolReturnsEveryBlockAndItsUsedBytes) {
  AllocCounter counter;
  {
    mrv_CUtilPtr<mrv_CUtilMemPool> pool = mrv_CUtilMemPoolStdCreator::CreatePrimalMemPool();
    const auto& state = static_cast<mrv_CUtilMemPoolStd*>(pool.Get())->GetState();
    mrv_CUtilPtr<mrv_CUtilMemPoolStdMgr> mgr(state.GetMgr());
    mrv_CUtilMemPoolStdBlk* home = state.GetBlks();
    pool->BeginFrm();  // left open: the end takes it back as well
    pool->Alloc(5000, 4);
    pool->Alloc(9000, 4);
    pool->EndFrm();
    pool->BeginFrm();
    pool->Alloc(7000, 4);
    const int64_t sys = mgr->GetSysBytes();
    ASSERT_GT(mgr->GetUsedBytes(), 0);

    pool.Reset();
    EXPECT_EQ(mgr->GetRefCnt(), 1);
    EXPECT_EQ(mgr->GetHeldBytes(), 0);
    EXPECT_EQ(mgr->GetUsedBytes(), 0);
    EXPECT_EQ(mgr->GetSysBytes(), sys);
    const std::vector<mrv_CUtilMemPoolStdBlk*> freed = ListOf(mgr->GetFreeList());
    EXPECT_EQ(freed.size(), 2u);  // the 5004 block was deleted for the 7004 need
    EXPECT_NE(std::find(freed.begin(), freed.end(), home), freed.end());
  }
  // The manager went with its last reference, and took the blocks along.
  EXPECT_EQ(counter.Live(), 0);
}

// A piece that ends exactly where its block's usable bytes end, so that the
// byte behind it is the guard's.
unsigned char* PieceAtBlockEnd(mrv_CUtilMemPool* pool) {
  pool->Alloc(5000, 4);  // a new block of 5004 bytes
  return pool->Alloc(4, 1);
}

TEST_F(MemPoolStdTest, EndFrmFindsAnyOverwrittenGuardByte) {
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    m_pool->BeginFrm();
    unsigned char* piece = PieceAtBlockEnd(m_pool);
    mrv_CUtilMemPoolStdBlk* blk = State().GetBlks();
    ASSERT_EQ(piece + 4, blk->m_data + blk->m_size);
    EXPECT_NO_THROW(Mgr()->CheckBlkGuard(blk));
    piece[4 + k] ^= 0x01;
    try {
      Mgr()->CheckBlkGuard(blk);
      ADD_FAILURE() << "CheckBlkGuard passed";
    } catch (const mrv_CUtilMemPoolError& e) {
      ExpectError(e, c_codeGuard, "mrv_CUtilMemPoolStdMgr CheckBlkGuard failed.");
    }
    try {
      m_pool->EndFrm();
      ADD_FAILURE() << "EndFrm passed";
    } catch (const mrv_CUtilMemPoolError& e) {
      ExpectError(e, c_codeGuard, "mrv_CUtilMemPoolStdMgr CheckBlkGuard failed.");
    }
    EXPECT_FALSE(State().IsInFrm());  // popped all the same
    // Nothing more comes out of a block that may be free already.
    EXPECT_THROW(m_pool->Alloc(1, 1), mrv_CUtilMemPoolError);
    // Abandoned, and a fresh pool for the next round.
    m_pool = mrv_CUtilMemPoolStdCreator::CreatePrimalMemPool();
  }
}

TEST_F(MemPoolStdTest, ABrokenBlockIsReArmedForTheNextPool) {
  mrv_CUtilPtr<mrv_CUtilMemPool> other = m_pool->CreateAnotherMemPool();
  other->BeginFrm();
  PieceAtBlockEnd(other)[4] = 0;
  mrv_CUtilMemPoolStdBlk* broken = Std(other)->GetState().GetBlks();
  EXPECT_THROW(other->EndFrm(), mrv_CUtilMemPoolError);
  other.Reset();  // the broken block goes back unchecked
  m_pool->BeginFrm();
  PieceAtBlockEnd(m_pool);
  ASSERT_EQ(State().GetBlks(), broken);
  EXPECT_NO_THROW(m_pool->EndFrm());
}

TEST_F(MemPoolStdTest, TheFrameGuardPassesTheGuardErrorOn) {
  EXPECT_THROW(
      {
        mrv_CUtilMemPoolFrm frm(m_pool);
        PieceAtBlockEnd(m_pool)[4] = 0;
      },
      mrv_CUtilMemPoolError);
  EXPECT_FALSE(State().IsInFrm());
}

TEST_F(MemPoolStdTest, AddressSanitizerCatchesUsesOfMemoryNotHandedOut) {
#if !defined(MRV_TEST_ASAN)
  GTEST_SKIP() << "needs AddressSanitizer";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A piece of the current block, one in a block the frame took, and the
  // free part of a block.
  EXPECT_DEATH(
      {
        m_pool->BeginFrm();
        volatile unsigned char* p = m_pool->Alloc(16, 8);
        p[0] = 1;
        m_pool->EndFrm();
        p[0] = 2;
      },
      "use-after-poison");
  EXPECT_DEATH(
      {
        m_pool->BeginFrm();
        volatile unsigned char* p = m_pool->Alloc(8000, 8);
        p[7999] = 1;
        m_pool->EndFrm();
        p[10] = 2;
      },
      "use-after-poison");
  EXPECT_DEATH(
      {
        mrv_CUtilMemPoolFrm frm(m_pool);
        volatile unsigned char* p = m_pool->Alloc(16, 16);
        p[40] = 1;
      },
      "use-after-poison");
#endif
}

}  // namespace
