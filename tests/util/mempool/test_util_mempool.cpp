#include <gtest/gtest.h>

#include <string>

#include "util/base/util_msg.h"
#include "util/mempool/util_mempool.h"

namespace {

// Counts the frame calls; EndFrm throws when told to, as a pool does on an
// overwritten guard.
class FakePool : public mrv_CUtilMemPool {
 public:
  unsigned char* Alloc(int, int) override { return nullptr; }
  void BeginFrm() override { ++begun; }
  void EndFrm() override {
    ++ended;
    if (failEnd) throw mrv_CUtilMsg("fake.end", "EndFrm failed.", {""});
  }
  mrv_CUtilPtr<mrv_CUtilMemPool> CreateAnotherMemPool() override { return nullptr; }
  void Compactify() override {}
  void StatTurn() override {}
  void GetStat(int&, int&, int&) override {}

  int begun = 0, ended = 0;
  bool failEnd = false;
};

TEST(MemPoolFrmTest, BracketsAFrameAndPassesItsErrorOnUnlessUnwinding) {
  FakePool pool;
  {
    mrv_CUtilMemPoolFrm frm(&pool);
    EXPECT_EQ(pool.begun, 1);
    EXPECT_EQ(pool.ended, 0);
  }
  EXPECT_EQ(pool.ended, 1);

  pool.failEnd = true;
  EXPECT_THROW({ mrv_CUtilMemPoolFrm frm(&pool); }, mrv_CUtilMsg);
  EXPECT_EQ(pool.ended, 2);
  // Another exception in flight wins; a second one would terminate.
  try {
    mrv_CUtilMemPoolFrm frm(&pool);
    throw std::string("first");
  } catch (const std::string& first) {
    EXPECT_EQ(first, "first");
  }
  EXPECT_EQ(pool.ended, 3);
}

}  // namespace
