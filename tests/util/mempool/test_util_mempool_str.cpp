/*
 * Checks that copying a text into a memory pool gives an equal, separately stored text on a 4-byte
 * boundary, that an empty text stays a text, and that null stays null.
 */
#include <gtest/gtest.h>

#include "util/mempool/util_mempool_std.h"
#include "util/mempool/util_mempool_str.h"

namespace {

TEST(MemPoolStrTest, CopiesTextsIntoThePool) {
  mrv_CUtilPtr<mrv_CUtilMemPool> pool = mrv_CUtilMemPoolStdCreator::CreatePrimalMemPool();
  mrv_CUtilMemPoolFrm frm(pool);
  const char text[] = "caf\xC3\xA9";
  char* copy = mrv_CUtilMemPoolStr::Alloc(pool, text);
  EXPECT_STREQ(copy, text);
  EXPECT_NE(copy, text);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(copy) % 4, 0u);
  EXPECT_STREQ(mrv_CUtilMemPoolStr::Alloc(pool, ""), "");
  EXPECT_EQ(mrv_CUtilMemPoolStr::Alloc(pool, nullptr), nullptr);
}

}  // namespace
