/*
 * Checks comparisons on raw characters with an explicit length, which need no terminator and may
 * be null when the length is 0. Compare orders two such ranges, while IsEqual and the IsEqualAt
 * pair match one range against a terminated text. The case tables print null as "(null)", because
 * streaming a null char pointer is undefined.
 */
#include <gtest/gtest.h>

#include <climits>

#include "util/base/util_rawstrutil.h"

namespace {

// Where characters differ only the sign of Compare is fixed, so results are reduced to -1, 0 or 1
// before checking.
int Sign(int value) { return (value > 0) - (value < 0); }

TEST(RawStrUtil, CompareUsesTheCommonLengthThenTheLongerIsGreater) {
  struct Case {
    int lenA;
    const char* a;
    int lenB;
    const char* b;
    int sign;
  };
  // For "abd" with length 3 against "ac" with length 2 the common length is 2, and 'b' before 'c'
  // decides: -1, although the first is longer.
  const Case cases[] = {
      {2, "ab", 3, "abc", -1}, {3, "abc", 2, "ab", 1},      {3, "abc", 3, "abc", 0},
      {2, "abX", 2, "abY", 0},                           // characters past the length do not count
      {2, "ab", 2, "ac", -1},  {3, "abd", 2, "ac", -1},  // a difference wins over the length
      {1, "b", 3, "abc", 1},   {0, nullptr, 0, nullptr, 0}, {0, nullptr, 1, "a", -1},
      {1, "a", 0, "", 1},      {1, "\xE9", 1, "e", 1},  // strncmp compares bytes as unsigned char
  };
  for (const Case& c : cases) {
    const int result = mrv_CUtilRawStrUtil::Compare(c.lenA, c.a, c.lenB, c.b);
    EXPECT_EQ(Sign(result), c.sign) << c.lenA << ":" << (c.a ? c.a : "(null)") << " vs " << c.lenB
                                    << ":" << (c.b ? c.b : "(null)");
  }
  // Equal common parts give exactly 1 or -1.
  EXPECT_EQ(mrv_CUtilRawStrUtil::Compare(2, "ab", 3, "abc"), -1);
  EXPECT_EQ(mrv_CUtilRawStrUtil::Compare(3, "abc", 2, "ab"), 1);
  EXPECT_EQ(mrv_CUtilRawStrUtil::Compare(1, "a", 4, "abcd"), -1);
  EXPECT_EQ(mrv_CUtilRawStrUtil::Compare(4, "abcd", 0, nullptr), 1);
}

TEST(RawStrUtil, CompareReadsNoFurtherThanTheLengths) {
  const char a[3] = {'a', 'b', 'c'};  // no terminator
  const char b[3] = {'a', 'b', 'd'};
  EXPECT_EQ(mrv_CUtilRawStrUtil::Compare(3, a, 3, a), 0);
  EXPECT_LT(mrv_CUtilRawStrUtil::Compare(3, a, 3, b), 0);
  // The arrays differ at index 2 only, which a length of 2 leaves out.
  EXPECT_EQ(mrv_CUtilRawStrUtil::Compare(2, a, 2, b), 0);
}

TEST(RawStrUtil, IsEqualNeedsTheSameLengthAndCharacters) {
  struct Case {
    int len;
    const char* chars;
    const char* text;
    bool equal;
  };
  // The length belongs to chars, while text runs to its terminator and null counts as empty. So
  // "x" with length 0 equals null.
  const Case cases[] = {
      {2, "ab", "ab", true},    {2, "ab", "abc", false}, {2, "abc", "ab", true},
      {3, "abc", "ab", false},  {2, "ax", "ab", false},  {0, nullptr, nullptr, true},
      {0, "", "", true},        {0, "x", nullptr, true}, {1, "a", nullptr, false},
      {0, nullptr, "a", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mrv_CUtilRawStrUtil::IsEqual(c.len, c.chars, c.text), c.equal)
        << c.len << ":" << (c.chars ? c.chars : "(null)") << " vs " << (c.text ? c.text : "(null)");
  }
  const char raw[2] = {'a', 'b'};  // no terminator
  EXPECT_TRUE(mrv_CUtilRawStrUtil::IsEqual(2, raw, "ab"));
}

TEST(RawStrUtil, IsEqualAtMatchesInsideTheLengthAndAdvancesOnlyOnAMatch) {
  // "world!" lies in memory behind the length 11, so a match past the length
  // would be found if the length were ignored.
  const char* const chars = "hello world!";
  // The last character inside is 'd' at index 10; the '!' at index 11 lies outside and must not
  // match.
  const int len = 11;
  struct Case {
    int pos;
    const char* text;
    bool match;
  };
  // An empty or null text matches at any position here, even -1 or 99. Other texts must lie wholly
  // inside the length. INT_MAX is a case where adding the text's length to the position would
  // overflow an int.
  const Case cases[] = {
      {0, "hello", true},
      {6, "world", true},
      {6, "world!", false},
      {7, "world", false},
      {10, "d", true},
      {11, "!", false},
      {11, "", true},
      {11, nullptr, true},
      {99, "", true},
      {-1, "", true},
      {-1, "h", false},
      {0, "hello world", true},
      {0, "hello world!", false},
      {INT_MAX, "d", false},
      {3, "lo w", true},
      {3, "lo W", false},
  };
  for (const Case& c : cases) {
    const char* const shown = c.text ? c.text : "(null)";
    EXPECT_EQ(mrv_CUtilRawStrUtil::IsEqualAt(len, chars, c.pos, c.text), c.match)
        << c.pos << " " << shown;
    // The advancing form changes its argument, so it gets a copy.
    int pos = c.pos;
    EXPECT_EQ(mrv_CUtilRawStrUtil::IsEqualAtAdvance(len, chars, pos, c.text), c.match)
        << c.pos << " " << shown;
    // A match moves the position by the text's length, for example from 3 to 7 for "lo w"; a
    // failure or a null text leaves it alone.
    const int advance = c.match && c.text ? static_cast<int>(__builtin_strlen(c.text)) : 0;
    EXPECT_EQ(pos, c.pos + advance) << c.pos << " " << shown;
  }
}

}  // namespace
