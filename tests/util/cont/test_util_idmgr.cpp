#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <random>
#include <set>
#include <vector>

#include "support/alloc_counter.h"
#include "util/cont/util_idmgr.h"

namespace {

TEST(IdMgr, HandsOutInOrderAndReusesTheLastReleased) {
  mrv_CUtilIdMgr m;
  EXPECT_EQ(m.GetUsedCnt(), 0);
  EXPECT_EQ(m.NewId(), 1);
  EXPECT_EQ(m.NewId(), 2);
  EXPECT_EQ(m.NewId(), 3);
  m.DeleteId(2);
  EXPECT_FALSE(m.IsIdUsed(2));
  EXPECT_TRUE(m.IsIdUsed(3));
  EXPECT_EQ(m.GetUsedCnt(), 2);
  EXPECT_EQ(m.NewId(), 2);

  for (int id = 4; id <= 6; ++id) EXPECT_EQ(m.NewId(), id);
  m.DeleteId(5);
  m.DeleteId(3);
  EXPECT_EQ(m.NewId(), 3);
  EXPECT_EQ(m.NewId(), 5);
  EXPECT_EQ(m.NewId(), 7);
}

TEST(IdMgr, IgnoresWhatIsNotInUse) {
  mrv_CUtilIdMgr m;
  m.NewId();
  m.NewId();
  m.DeleteId(1);
  for (int id : {0, -1, 1, 3, 1000, INT_MIN}) {
    m.DeleteId(id);
    EXPECT_FALSE(m.IsIdUsed(id)) << id;
  }
  EXPECT_EQ(m.GetUsedCnt(), 1);
  EXPECT_TRUE(m.IsIdUsed(2));
  // A second release of 1 would have put it on the free list twice.
  EXPECT_EQ(m.NewId(), 1);
  EXPECT_EQ(m.NewId(), 3);
}

// Random releases and requests against a model: a stack of free ids, a set
// of held ones, and the next never-used id.
TEST(IdMgr, RandomUseMatchesAModel) {
  AllocCounter counter;
  {
    std::mt19937 rng(99);
    mrv_CUtilIdMgr m;
    std::vector<int> freeStack;
    std::set<int> held;
    int next = 1;
    for (int step = 0; step < 20000; ++step) {
      // Biased to grow, so the slots grow many times.
      if (held.empty() || rng() % 5 < 3) {
        int expected = next;
        if (!freeStack.empty()) {
          expected = freeStack.back();
          freeStack.pop_back();
        } else {
          ++next;
        }
        const int id = m.NewId();
        ASSERT_EQ(id, expected) << "step " << step;
        ASSERT_TRUE(held.insert(id).second) << "id " << id << " handed out twice";
      } else {
        auto it = held.begin();
        std::advance(it, static_cast<long>(rng() % held.size()));
        const int id = *it;
        held.erase(it);
        m.DeleteId(id);
        freeStack.push_back(id);
        ASSERT_FALSE(m.IsIdUsed(id));
      }
      ASSERT_EQ(m.GetUsedCnt(), static_cast<int>(held.size()));
    }
    for (int id = 0; id <= next; ++id) EXPECT_EQ(m.IsIdUsed(id), held.count(id) == 1) << id;

    // A copy carries on as the original would, independently.
    mrv_CUtilIdMgr copy(m);
    mrv_CUtilIdMgr assigned;
    assigned = m;
    const int expected = freeStack.empty() ? next : freeStack.back();
    EXPECT_EQ(copy.NewId(), expected);
    EXPECT_EQ(assigned.NewId(), expected);
    EXPECT_FALSE(m.IsIdUsed(expected));
    EXPECT_EQ(m.NewId(), expected);

    m.Reset();
    EXPECT_EQ(m.GetUsedCnt(), 0);
    EXPECT_FALSE(m.IsIdUsed(1));
    EXPECT_EQ(m.NewId(), 1);
    EXPECT_EQ(m.NewId(), 2);
  }
  EXPECT_EQ(counter.Live(), 0);
}

}  // namespace
