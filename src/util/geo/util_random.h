#pragma once

#include <cstdint>

// Reproducible random numbers: a stateless hash of an integer, the same on
// every machine, so that a value can be had again from its seed or its index
// (one per vertex, one per grid cell). All arithmetic wraps at 32 bits.
class mrv_CUtilRandom {
 public:
  mrv_CUtilRandom() = delete;

  // With y = x ^ (x << 13): y * (y * y * 15731 + 789221) + 1376312589.
  static int CalcVal(int x) {
    const uint32_t u = static_cast<uint32_t>(x);
    const uint32_t y = u ^ (u << 13);
    return static_cast<int>(y * (y * y * 15731u + 789221u) + 1376312589u);
  }
  // 0 to n - 1. A count n of 0 or less has no values and gives 0.
  static int CalcInt(int x, int n) { return n > 0 ? Positive(x) % n : 0; }
  // [0, 1) in single precision, so values very close to 1 may round to 1.
  static float CalcFloat(int x) { return static_cast<float>(Positive(x)) * (1.0f / 2147483648.0f); }

 private:
  static int Positive(int x) { return CalcVal(x) & 0x7FFFFFFF; }
};

// The hash of consecutive integers from 0: each value takes the counter,
// then the counter grows by 1. A copy goes on from where its original was,
// which is how a sequence is started again.
class mrv_CUtilRandomGen {
 public:
  int GenInt(int n) { return mrv_CUtilRandom::CalcInt(Next(), n); }
  float GenFloat() { return mrv_CUtilRandom::CalcFloat(Next()); }

 private:
  // Past the largest int the counter wraps to the smallest.
  int Next() {
    const int now = m_counter;
    m_counter = static_cast<int>(static_cast<uint32_t>(m_counter) + 1u);
    return now;
  }

  int m_counter = 0;
};
