/*
 * Checks the character tests and the ASCII case mappings of mrv_CUtilCharUtil against expectations
 * stated apart from them. For the tests these are tables of inclusive ranges, and for the mappings
 * they are computed in place. Both run over the same probe list, which goes past the byte range
 * and includes negative values. A last case evaluates some of the functions at compile time.
 */
#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <utility>
#include <vector>

#include "util/base/util_charutil.h"

namespace {

using Range = std::pair<int, int>;

struct ClassCase {
  const char* name;
  bool (*test)(int);
  std::vector<Range> trueFor;  // inclusive ranges
};

bool InRanges(const std::vector<Range>& ranges, int ch) {
  for (const Range& r : ranges) {
    if (ch >= r.first && ch <= r.second) return true;
  }
  return false;
}

// Every value around the ASCII range plus the extremes, so a test that looks
// at a byte instead of the value, or that is off by one at a boundary, shows.
std::vector<int> Probes() {
  std::vector<int> probes = {INT_MIN, INT_MIN + 1, -256, -129, -128, 0x10FFFF, INT_MAX};
  // A test that looked only at the low byte would take 0x130 for the digit '0' (0x30); the loop
  // runs to 0x140 and so includes it.
  for (int ch = -2; ch <= 0x140; ++ch) probes.push_back(ch);
  return probes;
}

TEST(CharUtil, ClassesHoldExactlyForTheirValues) {
  // IsPrintable holds from 128 up but not for 127 or negative values. The byte 0xE9 passed as a
  // signed char would arrive as -23 and count as not printable.
  const ClassCase cases[] = {
      {"IsPrintable", mrv_CUtilCharUtil::IsPrintable, {{32, 126}, {128, INT_MAX}}},
      {"IsPosCtrlSpace", mrv_CUtilCharUtil::IsPosCtrlSpace, {{1, 32}}},
      {"IsNewLine", mrv_CUtilCharUtil::IsNewLine, {{10, 10}, {13, 13}}},
      {"IsTabBlank", mrv_CUtilCharUtil::IsTabBlank, {{9, 9}, {32, 32}}},
      {"IsNewLineTabBlank", mrv_CUtilCharUtil::IsNewLineTabBlank, {{9, 10}, {13, 13}, {32, 32}}},
      {"IsDigit", mrv_CUtilCharUtil::IsDigit, {{'0', '9'}}},
      {"IsDigitDot", mrv_CUtilCharUtil::IsDigitDot, {{'0', '9'}, {'.', '.'}}},
      {"IsAlpha", mrv_CUtilCharUtil::IsAlpha, {{'a', 'z'}, {'A', 'Z'}}},
      {"IsAlphaNum", mrv_CUtilCharUtil::IsAlphaNum, {{'a', 'z'}, {'A', 'Z'}, {'0', '9'}}},
      {"IsAlphaUndersc", mrv_CUtilCharUtil::IsAlphaUndersc, {{'a', 'z'}, {'A', 'Z'}, {'_', '_'}}},
      {"IsAlphaNumUndersc",
       mrv_CUtilCharUtil::IsAlphaNumUndersc,
       {{'a', 'z'}, {'A', 'Z'}, {'0', '9'}, {'_', '_'}}},
      {"IsAlphaNumUnderscDot",
       mrv_CUtilCharUtil::IsAlphaNumUnderscDot,
       {{'a', 'z'}, {'A', 'Z'}, {'0', '9'}, {'_', '_'}, {'.', '.'}}},
  };
  const std::vector<int> probes = Probes();
  for (const ClassCase& c : cases) {
    for (int ch : probes) {
      EXPECT_EQ(c.test(ch), InRanges(c.trueFor, ch)) << c.name << " (" << ch << ")";
    }
  }
}

TEST(CharUtil, CaseMappingTouchesOnlyAsciiLetters) {
  for (int ch : Probes()) {
    const int lower = ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch;
    const int upper = ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch;
    EXPECT_EQ(mrv_CUtilCharUtil::LowerCaseAscii(ch), lower) << ch;
    EXPECT_EQ(mrv_CUtilCharUtil::UpperCaseAscii(ch), upper) << ch;
  }
  // A Latin-1 or UTF-8 byte value is no letter here.
  EXPECT_EQ(mrv_CUtilCharUtil::UpperCaseAscii(0xE9), 0xE9);
  EXPECT_EQ(mrv_CUtilCharUtil::LowerCaseAscii(0xC9), 0xC9);
}

TEST(CharUtil, UsableInConstantExpressions) {
  // A wrong result here stops the build, so SUCCEED only marks the case as run.
  static_assert(mrv_CUtilCharUtil::IsPrintable(200) && !mrv_CUtilCharUtil::IsPrintable(127));
  static_assert(!mrv_CUtilCharUtil::IsPosCtrlSpace(0));
  static_assert(mrv_CUtilCharUtil::UpperCaseAscii('q') == 'Q');
  SUCCEED();
}

}  // namespace
