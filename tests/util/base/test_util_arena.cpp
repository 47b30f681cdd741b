#include <gtest/gtest.h>

#include <cstdint>

#include "support/alloc_counter.h"
#include "util/base/util_arena.h"

namespace {

using mrv_detail::CArena;

TEST(ArenaTest, PiecesAreAlignedAndObjectsFindTheirArena) {
  CArena* arena = CArena::Create();
  for (size_t align : {1u, 2u, 4u, 8u, 16u}) {
    for (size_t size : {1u, 3u, 24u, 1000u}) {
      const auto at = reinterpret_cast<uintptr_t>(arena->Take(size, align));
      EXPECT_EQ(at % align, 0u) << size << " at " << align;
    }
  }
  // Objects from many blocks, and a piece too big for any regular block
  // between them, which leaves the block of the small ones as it is.
  void* big = arena->Take(size_t{4} << 20, 16);
  ASSERT_NE(big, nullptr);
  for (int i = 0; i < 20000; ++i) {
    uint32_t dist = 0;
    void* object = arena->TakeObject(CArena::c_maxObjectSize, dist);
    ASSERT_GT(dist, 0u);
    ASSERT_EQ(CArena::OfObject(object, dist), arena) << i;
  }
  arena->Release();
}

TEST(ArenaTest, TheLastReleaseFreesEveryBlock) {
  AllocCounter counter;
  CArena* arena = CArena::Create();
  for (int i = 0; i < 1000; ++i) arena->Take(100, 8);
  arena->Take(size_t{1} << 20, 8);
  arena->AddRef();   // an object made in it
  arena->Release();  // the maker lets go
  EXPECT_GT(counter.Live(), 1);
  arena->Release();  // the object goes
  EXPECT_EQ(counter.Live(), 0);
}

}  // namespace
