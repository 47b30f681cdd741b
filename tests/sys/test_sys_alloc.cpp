/*
 * Checks that the default allocation functions give blocks that can be freed, even for size 0, and
 * that failed allocation ends the process.
 */
#include <gtest/gtest.h>

#include "sys/sys_alloc.h"

namespace {

TEST(SysAlloc, DefaultsReturnUsableBlocks) {
  for (mrv_SysAllocHook alloc : {mrv_SysMallocFunc, mrv_SysNewFunc, mrv_SysNewArrayFunc}) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{4096}}) {
      void* block = alloc(size);
      ASSERT_NE(block, nullptr);
      mrv_SysFreeFunc(block);
    }
  }
}

TEST(SysAlloc, BadAllocWritesAClearMessageAndAborts) {
  EXPECT_DEATH(mrv_SysBadAlloc(), "memory allocation failed");
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)  // their allocators stop first
  // With a 64-bit size_t this asks for 2^63 - 1 bytes.
  EXPECT_DEATH(mrv_SysMallocFunc(~size_t{0} / 2), "memory allocation failed");
#endif
}

TEST(SysAlloc, AReplacedBadAllocHookThatReturnsStillStops) {
  EXPECT_DEATH(
      {
        mrv_SysBadAllocFunc = [] {};
        mrv_SysBadAlloc();
      },
      "");
}

}  // namespace
