/*
 * Pins down the int vectors of two, three and four components, first at compile time and then at
 * run time. The static assertions fix the memory layout, so a break there stops the build before a
 * test runs. The tests then read components directly to check construction and assignment, and
 * change one component at a time to check comparison.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <type_traits>

#include "util/geo/util_simplevec.h"

namespace {

using V2 = mrv_CUtilSimpleVec2<int>;
using V3 = mrv_CUtilSimpleVec3<int>;
using V4 = mrv_CUtilSimpleVec4<int>;

// The components in order, nothing hidden; unset by default.
static_assert(sizeof(V2) == 2 * sizeof(int));
static_assert(sizeof(V3) == 3 * sizeof(int));
static_assert(sizeof(V4) == 4 * sizeof(int));
static_assert(std::is_standard_layout_v<V4>);
static_assert(std::is_trivially_copyable_v<V4>);
static_assert(std::is_trivially_default_constructible_v<V2>);
static_assert(std::is_trivially_default_constructible_v<V3>);
static_assert(std::is_trivially_default_constructible_v<V4>);
// Sizes alone would not notice two members swapped, so the offsets fix the order as well.
static_assert(offsetof(V4, x) == 0 && offsetof(V4, y) == sizeof(int) &&
              offsetof(V4, z) == 2 * sizeof(int) && offsetof(V4, w) == 3 * sizeof(int));
static_assert(!std::is_convertible_v<int, V3>);  // one value for all: explicit

TEST(SimpleVec, Constructors) {
  const V2 a(7), b(1, 2);
  EXPECT_EQ(a.x, 7);
  EXPECT_EQ(a.y, 7);
  EXPECT_EQ(b.x, 1);
  EXPECT_EQ(b.y, 2);
  const V3 c(-3), d(1, 2, 3);
  EXPECT_EQ(c.x, -3);
  EXPECT_EQ(c.y, -3);
  EXPECT_EQ(c.z, -3);
  EXPECT_EQ(d.x, 1);
  EXPECT_EQ(d.y, 2);
  EXPECT_EQ(d.z, 3);
  // INT_MAX has no exact float value, so a detour through float would show in w.
  const V4 e(INT_MIN), f(1, 2, 3, INT_MAX);
  EXPECT_EQ(e.x, INT_MIN);
  EXPECT_EQ(e.w, INT_MIN);
  EXPECT_EQ(f.z, 3);
  EXPECT_EQ(f.w, INT_MAX);
  const V4 g(f);
  EXPECT_TRUE(g == f);
  // Starts from zeros, which differ from every component of f, so one that assignment skipped
  // would stay 0 and fail below.
  V4 h(0);
  h = f;
  EXPECT_EQ(h.x, 1);
  EXPECT_EQ(h.y, 2);
  EXPECT_EQ(h.z, 3);
  EXPECT_EQ(h.w, INT_MAX);
  V2 i(0);
  i = b;
  EXPECT_TRUE(i == b);
  V3 j(0);
  j = d;
  EXPECT_TRUE(j == d);
}

TEST(SimpleVec, EqualityTakesEveryComponent) {
  EXPECT_TRUE(V2(1, 2) == V2(1, 2));
  EXPECT_FALSE(V2(1, 2) != V2(1, 2));
  EXPECT_TRUE(V2(1, 2) != V2(0, 2));
  EXPECT_TRUE(V2(1, 2) != V2(1, 0));
  EXPECT_FALSE(V2(1, 2) == V2(2, 1));
  EXPECT_TRUE(V3(1, 2, 3) == V3(1, 2, 3));
  for (int k = 0; k < 3; ++k) {
    // A fresh vector each pass keeps the difference to one component: k = 1 compares (1, 2, 3)
    // with (1, 9, 3).
    V3 o(1, 2, 3);
    (k == 0 ? o.x : k == 1 ? o.y : o.z) = 9;
    EXPECT_FALSE(V3(1, 2, 3) == o) << k;
    EXPECT_TRUE(V3(1, 2, 3) != o) << k;
  }
  EXPECT_TRUE(V4(5) == V4(5, 5, 5, 5));
  for (int k = 0; k < 4; ++k) {
    V4 o(1, 2, 3, 4);
    (k == 0 ? o.x : k == 1 ? o.y : k == 2 ? o.z : o.w) = 9;
    EXPECT_FALSE(V4(1, 2, 3, 4) == o) << k;
    EXPECT_TRUE(V4(1, 2, 3, 4) != o) << k;
  }
}

}  // namespace
