#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "util/geo/util_random.h"

namespace {

// The hash written out in 64-bit arithmetic, cut to 32 bits at the end.
int ReferenceVal(int x) {
  const uint64_t u = static_cast<uint32_t>(x);
  const uint64_t y = (u ^ (u << 13)) & 0xFFFFFFFF;
  const uint64_t inner = (y * y * 15731 + 789221) & 0xFFFFFFFF;
  return static_cast<int>(static_cast<uint32_t>(y * inner + 1376312589));
}

TEST(Random, KnownValues) {
  EXPECT_EQ(mrv_CUtilRandom::CalcVal(0), 0x5208DD0D);
  EXPECT_EQ(mrv_CUtilRandom::CalcInt(0, 1000), 589);
  EXPECT_EQ(mrv_CUtilRandom::CalcInt(1, 1000), 37);
  EXPECT_EQ(mrv_CUtilRandom::CalcFloat(0), static_cast<float>(0x5208DD0D) * std::ldexp(1.0f, -31));
  EXPECT_EQ(mrv_CUtilRandom::CalcVal(123456789), static_cast<int>(0x3552B90D));
}

// Products that overflow wrap, for every sign and size of input.
TEST(Random, WrapsLikeTheReferenceEverywhere) {
  for (const int x : {1, -1, 2, 8191, 8192, 65537, 123456789, -987654321, INT32_MAX, INT32_MIN}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(mrv_CUtilRandom::CalcVal(x), ReferenceVal(x));
    EXPECT_EQ(mrv_CUtilRandom::CalcInt(x, 1), 0);
    const int i = mrv_CUtilRandom::CalcInt(x, 97);
    EXPECT_TRUE(i >= 0 && i < 97);
    const float f = mrv_CUtilRandom::CalcFloat(x);
    EXPECT_TRUE(f >= 0.0f && f <= 1.0f);
  }
  // No values to choose from: 0, not a division by zero.
  EXPECT_EQ(mrv_CUtilRandom::CalcInt(5, 0), 0);
  EXPECT_EQ(mrv_CUtilRandom::CalcInt(5, -3), 0);
}

TEST(RandomGen, HashesConsecutiveIntegersAndCopiesGoOn) {
  mrv_CUtilRandomGen gen;
  EXPECT_EQ(gen.GenInt(1000), mrv_CUtilRandom::CalcInt(0, 1000));
  EXPECT_EQ(gen.GenInt(50), mrv_CUtilRandom::CalcInt(1, 50));
  mrv_CUtilRandomGen copy = gen;
  EXPECT_EQ(gen.GenFloat(), mrv_CUtilRandom::CalcFloat(2));
  EXPECT_EQ(copy.GenFloat(), mrv_CUtilRandom::CalcFloat(2));
  copy = mrv_CUtilRandomGen();
  EXPECT_EQ(copy.GenInt(1000), 589);
}

}  // namespace
