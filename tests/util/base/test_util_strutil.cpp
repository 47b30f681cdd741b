/*
 * Checks the string helpers of mrv_CUtilStrUtil with tables of inputs and exact results: trimming,
 * repeating to a length, ASCII case mapping, numbers to text and text to numbers. The helpers
 * under test return new strings, so several tests also look at the argument afterwards to see that
 * it was left as it was. The parse helpers write through a reference and report success, and both
 * are compared. One test counts allocations to hold the repeat helper to a single block.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/alloc_counter.h"
#include "util/base/util_str.h"
#include "util/base/util_strutil.h"

namespace {

std::string S(const mrv_CUtilStr& s) { return std::string(s.GetChars(), s.GetLen()); }

TEST(StrUtil, TrimDropsBlanksOneToThirtyTwoAtTheEnds) {
  struct Case {
    const char* text;
    const char* left;
    const char* right;
    const char* both;
  };
  const Case cases[] = {
      {"  a b ", "a b ", "  a b", "a b"},
      {"abc", "abc", "abc", "abc"},
      {"", "", "", ""},
      {" ", "", "", ""},
      {"   ", "", "", ""},
      {"\t\r\n\x01\x1f ", "", "", ""},
      {"\t\nx \x01", "x \x01", "\t\nx", "x"},
      {" ! ", "! ", " !", "!"},  // 33 is no blank
      {"\x7f x \x7f", "\x7f x \x7f", "\x7f x \x7f", "\x7f x \x7f"},
      {" \xC3\xA9 ", "\xC3\xA9 ", " \xC3\xA9", "\xC3\xA9"},
      // U+2000 ends in the byte 0x80 and U+00A0 in 0xA0: neither is a blank.
      {"\xE2\x80\x80", "\xE2\x80\x80", "\xE2\x80\x80", "\xE2\x80\x80"},
      {" \xC2\xA0 ", "\xC2\xA0 ", " \xC2\xA0", "\xC2\xA0"},
  };
  for (const Case& c : cases) {
    const mrv_CUtilStr text(c.text);
    EXPECT_EQ(S(mrv_CUtilStrUtil::TrimLeft(text)), c.left) << '"' << c.text << '"';
    EXPECT_EQ(S(mrv_CUtilStrUtil::TrimRight(text)), c.right) << '"' << c.text << '"';
    EXPECT_EQ(S(mrv_CUtilStrUtil::Trim(text)), c.both) << '"' << c.text << '"';
    EXPECT_EQ(S(text), c.text);  // the argument is left alone
  }
}

TEST(StrUtil, DuplicateRepeatsToExactlyCountCharacters) {
  struct CharCase {
    char ch;
    int count;
    const char* expected;
  };
  // The count is clamped at zero, so -2 gives an empty string. Repeating the character 0 gives an
  // empty string too, whatever the count.
  const CharCase charCases[] = {
      {'x', 3, "xxx"}, {'x', 1, "x"}, {'x', 0, ""},
      {'x', -2, ""},   {0, 3, ""},    {'\xE9', 2, "\xE9\xE9"},
  };
  for (const CharCase& c : charCases) {
    EXPECT_EQ(S(mrv_CUtilStrUtil::Duplicate(c.ch, c.count)), c.expected)
        << int{c.ch} << " x " << c.count;
  }
  struct TextCase {
    const char* text;
    int count;
    const char* expected;
  };
  // The count is the length of the result, not the number of repeats: "ab" with 5 gives two whole
  // copies and one more 'a', and "abc" with 2 is cut inside the first copy.
  const TextCase textCases[] = {
      {"ab", 5, "ababa"}, {"abc", 2, "ab"}, {"abc", 6, "abcabc"}, {"abc", 1, "a"},
      {"abc", 0, ""},     {"abc", -1, ""},  {"", 4, ""},          {"z", 4, "zzzz"},
  };
  for (const TextCase& c : textCases) {
    EXPECT_EQ(S(mrv_CUtilStrUtil::Duplicate(mrv_CUtilStr(c.text), c.count)), c.expected)
        << '"' << c.text << "\" x " << c.count;
  }
}

TEST(StrUtil, DuplicateAllocatesOneEntryOfTheCount) {
  // Declared outside the inner block, so that the strings in it are destroyed before the final
  // check for live blocks.
  AllocCounter counter;
  {
    const mrv_CUtilStr text("ab");
    // Read after text was made, so that its own storage is not charged to Duplicate.
    const int before = counter.Allocs();
    const mrv_CUtilStr result = mrv_CUtilStrUtil::Duplicate(text, 1000);
    EXPECT_EQ(result.GetLen(), 1000);
    EXPECT_EQ(result.GetChars()[1000], 0);
    EXPECT_EQ(counter.Allocs() - before, 1);
    // 1000 characters and 9 bytes more in the one block, the terminator checked above among them.
    EXPECT_EQ(counter.LastSize(), 1000u + 9u);
  }
  EXPECT_EQ(counter.Live(), 0);
}

TEST(StrUtil, CaseMappingChangesOnlyAsciiLetters) {
  EXPECT_EQ(S(mrv_CUtilStrUtil::UpperCase("abc-xyz")), "ABC-XYZ");
  EXPECT_EQ(S(mrv_CUtilStrUtil::LowerCase("ABC-XYZ")), "abc-xyz");
  EXPECT_TRUE(mrv_CUtilStrUtil::UpperCase(mrv_CUtilStr()).IsEmpty());

  // Every byte value: letters move, everything else (UTF-8 bytes included)
  // stays where it is.
  std::string all;
  // Starts at 1 because the string is built from c_str() below, where a zero byte would end it
  // early.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  const mrv_CUtilStr text(all.c_str());
  const std::string upper = S(mrv_CUtilStrUtil::UpperCase(text));
  const std::string lower = S(mrv_CUtilStrUtil::LowerCase(text));
  ASSERT_EQ(upper.size(), all.size());
  ASSERT_EQ(lower.size(), all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    // Goes through unsigned char, since a plain char may be signed and would turn the bytes from
    // 128 up into negative numbers. For 'a' the test expects 97 - 32 = 65, for 0xE9 it expects
    // 0xE9 again.
    const int b = static_cast<unsigned char>(all[i]);
    EXPECT_EQ(static_cast<unsigned char>(upper[i]), b >= 'a' && b <= 'z' ? b - 32 : b) << b;
    EXPECT_EQ(static_cast<unsigned char>(lower[i]), b >= 'A' && b <= 'Z' ? b + 32 : b) << b;
  }
  EXPECT_EQ(S(text), all);  // a shared entry is never changed in place
}

TEST(StrUtil, NumberFormsGoThroughTheNumberConversions) {
  // The second argument is the least width, the third the flags. With 3 the padding is zeros and
  // the digits are hexadecimal, with 0 it is blanks and decimal digits.
  EXPECT_EQ(S(mrv_CUtilStrUtil::StrOfInt(255, 4, 3)), "00ff");
  EXPECT_EQ(S(mrv_CUtilStrUtil::StrOfInt(255, 4, 0)), " 255");
  EXPECT_EQ(S(mrv_CUtilStrUtil::StrOfIntps(-1, 0, 2)), "ffffffff");
  EXPECT_EQ(S(mrv_CUtilStrUtil::StrOfInt64s(-42)), "-42");
  EXPECT_EQ(S(mrv_CUtilStrUtil::StrOfDouble(1.0)), "1.0");
  EXPECT_EQ(S(mrv_CUtilStrUtil::StrOfDouble(1.0, 0, 8)), "1");
  EXPECT_EQ(S(mrv_CUtilStrUtil::StrOfDouble(1.0, 0, 0, 2)), "1.00");
  EXPECT_EQ(S(mrv_CUtilStrUtil::StrOfFloat(0.5f)), "0.5");
  EXPECT_EQ(S(mrv_CUtilStrUtil::StrOfAddr(0x12ab34)), "0x0012ab34");
  // Width and flags never reach a bool.
  EXPECT_EQ(S(mrv_CUtilStrUtil::StrOfBool(true, 10, 1)), "true");
  EXPECT_EQ(S(mrv_CUtilStrUtil::StrOfBool(false, 10, 1)), "false");
  // A text wider than the 128-byte buffer fails and gives the empty string.
  EXPECT_TRUE(mrv_CUtilStrUtil::StrOfInt(1, 200, 0).IsEmpty());

  EXPECT_TRUE(mrv_CUtilStrUtil::IsFloatSpecific("1.5"));
  EXPECT_FALSE(mrv_CUtilStrUtil::IsFloatSpecific("0x1e"));
  EXPECT_FALSE(mrv_CUtilStrUtil::IsFloatSpecific(mrv_CUtilStr()));
}

TEST(StrUtil, ParseFormsNeedTheWholeStringAndGiveZeroOnFailure) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  // Leading blanks are accepted and trailing ones are not. A leading 0x reads as hexadecimal and a
  // leading 0 as octal, so "010" gives 8.
  const Case cases[] = {
      {"42", true, 42}, {" 42", true, 42}, {"42 ", false, 0}, {"0x1f", true, 31},
      {"010", true, 8}, {"-7", true, -7},  {"", false, 0},    {"4x", false, 0},
  };
  for (const Case& c : cases) {
    // 99 is no expected result, so a failed parse that left the variable untouched would be
    // noticed.
    int value = 99;
    EXPECT_EQ(mrv_CUtilStrUtil::ParseInt(value, mrv_CUtilStr(c.text)), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  int64_t wide = 99;
  EXPECT_TRUE(mrv_CUtilStrUtil::ParseInt64s(wide, "-5"));
  EXPECT_EQ(wide, -5);
  double d = 9;
  EXPECT_TRUE(mrv_CUtilStrUtil::ParseDouble(d, "1.5e3"));
  EXPECT_EQ(d, 1500.0);
  // d still holds 1500 from the parse before, so the 0 checked next must have been written by the
  // failing call.
  EXPECT_FALSE(mrv_CUtilStrUtil::ParseDouble(d, "1,5"));
  EXPECT_EQ(d, 0.0);
  float f = 9;
  EXPECT_TRUE(mrv_CUtilStrUtil::ParseFloat(f, "0.25"));
  EXPECT_EQ(f, 0.25f);
}

}  // namespace
