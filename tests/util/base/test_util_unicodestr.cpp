#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/alloc_counter.h"
#include "util/base/util_ownarray.h"
#include "util/base/util_seq.h"
#include "util/base/util_str.h"
#include "util/base/util_strbuf.h"
#include "util/base/util_unicodestr.h"

namespace {

std::string S(const mrv_CUtilStr& s) { return std::string(s.GetChars(), s.GetLen()); }

// 'A', U+00E9, U+263A and U+1F600: one to four units each.
const char* const c_mixed = "A\xC3\xA9\xE2\x98\xBA\xF0\x9F\x98\x80";
const int c_mixedChars[] = {'A', 0xE9, 0x263A, 0x1F600};
const int c_mixedEnds[] = {1, 3, 6, 10};  // byte offset behind each character

class Collect final : public mrv_CUtilSeqPut<int> {
 public:
  void SeqPut(int unit) override { units.push_back(unit); }
  std::vector<int> units;
};

// Yields the given units, then 0 for ever; counts what was asked for.
class Units final : public mrv_CUtilSeqGet<int> {
 public:
  explicit Units(std::vector<int> units) : m_units(std::move(units)) {}
  int SeqGet() override {
    const size_t at = m_reads++;
    return at < m_units.size() ? m_units[at] : 0;
  }
  size_t Reads() const { return m_reads; }

 private:
  std::vector<int> m_units;
  size_t m_reads = 0;
};

TEST(UnicodeStr, ParseCursorReadsWholeCharactersAndStopsAtTheTerminator) {
  const char* cursor = c_mixed;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(mrv_CUtilUnicodeStr::Parse(cursor), c_mixedChars[i]) << i;
    EXPECT_EQ(cursor - c_mixed, c_mixedEnds[i]) << i;
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(mrv_CUtilUnicodeStr::Parse(cursor), 0);
    EXPECT_EQ(cursor - c_mixed, 10);
  }
  const char* null = nullptr;
  EXPECT_EQ(mrv_CUtilUnicodeStr::Parse(null), 0);
  EXPECT_EQ(null, nullptr);
}

// Broken UTF-8 decodes to -1 and moves on; a sequence cut by the end stops
// the cursor on the terminator, never behind it. How many units a broken
// sequence inside the text takes is the codec's business (0 below: at least
// one).
TEST(UnicodeStr, BrokenSequencesDecodeToMinusOneWithinTheText) {
  struct Case {
    const char* text;
    int firstEnd;  // where the cursor stands after the first character (0: 1 or more)
  };
  const Case cases[] = {
      {"\x80", 1},  // stray continuation byte
      {"\xBF", 1},  // stray continuation byte
      {"\xFF", 1},  // never a lead byte
      {"\xF8\x88\x80\x80\x80", 1},
      {"\xC3", 1},              // cut by the end
      {"\xE2\x98", 2},          // cut by the end
      {"\xF0\x9F\x98", 3},      // cut by the end
      {"\xC0\x80", 1},          // C0 starts nothing (always overlong)
      {"\xE0\x80\xAF", 0},      // overlong '/'
      {"\xED\xA0\x80", 0},      // encoded surrogate
      {"\xF4\x90\x80\x80", 0},  // above U+10FFFF
  };
  for (const Case& c : cases) {
    const char* const end = c.text + std::strlen(c.text);
    const char* cursor = c.text;
    EXPECT_EQ(mrv_CUtilUnicodeStr::Parse(cursor), -1) << testing::PrintToString(c.text);
    const int firstEnd = static_cast<int>(cursor - c.text);
    if (c.firstEnd != 0) {
      EXPECT_EQ(firstEnd, c.firstEnd) << testing::PrintToString(c.text);
    } else {
      EXPECT_GE(firstEnd, 1) << testing::PrintToString(c.text);
    }
    // The rest decodes to the end, one step at least per call.
    for (int guard = 0; *cursor != 0 && guard < 8; ++guard) mrv_CUtilUnicodeStr::Parse(cursor);
    EXPECT_EQ(cursor, end);
    EXPECT_EQ(mrv_CUtilUnicodeStr::Parse(cursor), 0);
    EXPECT_EQ(cursor, end);

    // The same on a string position: never behind the length.
    const mrv_CUtilStr str(c.text);
    int pos = 0;
    EXPECT_EQ(mrv_CUtilUnicodeStr::Parse(str, pos), -1);
    EXPECT_EQ(pos, firstEnd) << testing::PrintToString(c.text);
  }
}

// The unit that breaks a sequence is read again when it can start a
// character, so a broken sequence never takes a valid character with it.
TEST(UnicodeStr, ABrokenSequenceLosesNoFollowingCharacter) {
  struct Case {
    const char* text;
    std::vector<int> chars;
  };
  const Case cases[] = {
      {"\xC3"
       "A",
       {-1, 'A'}},
      {"\xE2\x98"
       "b",
       {-1, 'b'}},
      {"\xC3\xC3\xA9", {-1, 0xE9}},
      {"\xF0\x9F\xE2\x98\xBA", {-1, 0x263A}},
      {"\xE0\x80\x80", {-1, -1}},  // continuation bytes start nothing
  };
  for (const Case& c : cases) {
    std::vector<int> viaCursor, viaPos;
    const char* cursor = c.text;
    while (*cursor) viaCursor.push_back(mrv_CUtilUnicodeStr::Parse(cursor));
    const mrv_CUtilStr str(c.text);
    for (int pos = 0; pos < str.GetLen();) viaPos.push_back(mrv_CUtilUnicodeStr::Parse(str, pos));
    EXPECT_EQ(viaCursor, c.chars) << testing::PrintToString(c.text);
    EXPECT_EQ(viaPos, c.chars) << testing::PrintToString(c.text);
  }
}

TEST(UnicodeStr, ParseAtAPositionReadsTheStringOrBuffer) {
  const mrv_CUtilStr str(c_mixed);
  const mrv_CUtilStrBuf buf(c_mixed);
  int strPos = 0;
  int bufPos = 0;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(mrv_CUtilUnicodeStr::Parse(str, strPos), c_mixedChars[i]);
    EXPECT_EQ(strPos, c_mixedEnds[i]);
    EXPECT_EQ(mrv_CUtilUnicodeStr::Parse(buf, bufPos), c_mixedChars[i]);
    EXPECT_EQ(bufPos, c_mixedEnds[i]);
  }
  for (int start : {10, 11, 1000, -1, -1000}) {
    int pos = start;
    EXPECT_EQ(mrv_CUtilUnicodeStr::Parse(str, pos), 0) << start;
    EXPECT_EQ(pos, start);
    pos = start;
    EXPECT_EQ(mrv_CUtilUnicodeStr::Parse(buf, pos), 0) << start;
    EXPECT_EQ(pos, start);
  }
  // A character cut by the length of the string: the position stops at it.
  const mrv_CUtilStr cut("a\xE2\x98");
  int pos = 1;
  EXPECT_EQ(mrv_CUtilUnicodeStr::Parse(cut, pos), -1);
  EXPECT_EQ(pos, 3);
  // A position inside a character reads a broken sequence.
  pos = 2;
  EXPECT_EQ(mrv_CUtilUnicodeStr::Parse(str, pos), -1);
  EXPECT_EQ(pos, 3);
}

TEST(UnicodeStr, SinkAndSourceFormsCarryTheUnits) {
  Collect sink;
  mrv_CUtilUnicodeStr::Expand(sink, 0x1F600);
  ASSERT_EQ(sink.units.size(), 4u);
  const unsigned char expected[] = {0xF0, 0x9F, 0x98, 0x80};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(static_cast<unsigned char>(sink.units[i]), expected[i]) << i;
  }
  for (int invalid : {-1, 0xD800, 0xDFFF, 0x110000}) {
    Collect none;
    mrv_CUtilUnicodeStr::Expand(none, invalid);
    EXPECT_TRUE(none.units.empty()) << invalid;
  }

  Units source(sink.units);
  EXPECT_EQ(mrv_CUtilUnicodeStr::Parse(source), 0x1F600);
  EXPECT_EQ(source.Reads(), 4u);  // not a unit more
  EXPECT_EQ(mrv_CUtilUnicodeStr::Parse(source), 0);
  Units cutSource({0xE2, 0x98});
  EXPECT_EQ(mrv_CUtilUnicodeStr::Parse(cutSource), -1);
}

TEST(UnicodeStr, ExpandAppendsUtf8AndNeverANul) {
  mrv_CUtilStrBuf buf("x");
  for (int ch : c_mixedChars) mrv_CUtilUnicodeStr::Expand(buf, ch);
  mrv_CUtilUnicodeStr::Expand(buf, 0);
  mrv_CUtilUnicodeStr::Expand(buf, -1);
  mrv_CUtilUnicodeStr::Expand(buf, 0xD800);
  EXPECT_EQ(std::string(buf.GetChars()), std::string("x") + c_mixed);
  EXPECT_EQ(buf.GetLen(), 11);
}

TEST(UnicodeStr, StrOfCharIsTheEncodingOfOneCharacter) {
  struct Case {
    int ch;
    const char* utf8;
  };
  const Case cases[] = {
      {65, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0, ""},
      {-1, ""},
      {0xD800, ""},
      {0x110000, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(S(mrv_CUtilUnicodeStr::StrOfChar(c.ch)), c.utf8) << c.ch;
}

TEST(UnicodeStr, EveryCodePointSurvivesExpandAndParse) {
  mrv_CUtilStrBuf buf;
  for (int ch = 1; ch <= 0x10FFFF; ++ch) {
    if (ch == 0xD800) ch = 0xE000;  // surrogates are no characters
    buf.Clear();
    mrv_CUtilUnicodeStr::Expand(buf, ch);
    const char* cursor = buf.GetChars();
    const int parsed = mrv_CUtilUnicodeStr::Parse(cursor);
    if (parsed != ch || *cursor != 0) {
      ADD_FAILURE() << "U+" << std::hex << ch << " reads back as " << parsed;
      break;
    }
  }
}

TEST(UnicodeStr, LengthIndexAndSubCountCharactersAboveZero) {
  EXPECT_EQ(mrv_CUtilUnicodeStr::GetUnicodeLen("\xC3\xA9\xC3\xA9z"), 3);
  EXPECT_EQ(mrv_CUtilUnicodeStr::GetUnicodeLen(c_mixed), 4);
  EXPECT_EQ(mrv_CUtilUnicodeStr::GetUnicodeLen(""), 0);
  EXPECT_EQ(mrv_CUtilUnicodeStr::GetUnicodeLen(nullptr), 0);
  EXPECT_EQ(mrv_CUtilUnicodeStr::GetUnicodeLen("gh\xFFij"),
            2);  // up to the first -1

  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(mrv_CUtilUnicodeStr::GetUnicodeCharAt(c_mixed, i), c_mixedChars[i]);
  EXPECT_EQ(mrv_CUtilUnicodeStr::GetUnicodeCharAt(c_mixed, 4), 0);
  EXPECT_EQ(mrv_CUtilUnicodeStr::GetUnicodeCharAt(c_mixed, 1000), 0);
  EXPECT_EQ(mrv_CUtilUnicodeStr::GetUnicodeCharAt("", 0), 0);
  EXPECT_EQ(mrv_CUtilUnicodeStr::GetUnicodeCharAt(nullptr, 2), 0);
  // A broken sequence is not counted while skipping ...
  EXPECT_EQ(mrv_CUtilUnicodeStr::GetUnicodeCharAt("g\xFFhi", 2), 'i');
  // ... but is what comes next when it stands at the index.
  EXPECT_EQ(mrv_CUtilUnicodeStr::GetUnicodeCharAt("g\xFFhi", 1), -1);

  struct SubCase {
    const char* text;
    int start;
    int count;
    const char* expected;
  };
  const SubCase subCases[] = {
      {c_mixed, 1, 2, "\xC3\xA9\xE2\x98\xBA"},
      {c_mixed, 0, 4, c_mixed},
      {c_mixed, 2, 100, "\xE2\x98\xBA\xF0\x9F\x98\x80"},
      {c_mixed, 4, 1, ""},
      {c_mixed, 100, 5, ""},
      {c_mixed, 1, 0, ""},
      {"gh\xFFij", 1, 3, "hi"},  // -1 uses up one of the count and is left out
      {"g\xFFhij", 2, 2, "ij"},  // -1 is not counted while skipping
      {"", 0, 3, ""},
      {nullptr, 0, 3, ""},
  };
  for (const SubCase& c : subCases) {
    mrv_CUtilStrBuf out("<");
    mrv_CUtilUnicodeStr::GetUnicodeSub(out, c.text, c.start, c.count);
    EXPECT_EQ(std::string(out.GetChars()), std::string("<") + c.expected)
        << c.start << "," << c.count;
  }
}

TEST(UnicodeStr, Utf8OfStrGivesTheUnitsAndATerminatorInAFreshArray) {
  AllocCounter counter;
  {
    mrv_CUtilOwnArray<unsigned char> out;
    out.Alloc(3);  // an old array, to be released
    int cnt = -1;
    mrv_CUtilUnicodeStr::Utf8OfStr(cnt, out, c_mixed);
    EXPECT_EQ(cnt, 10);
    EXPECT_EQ(counter.Frees(), 1);
    EXPECT_EQ(counter.LastSize(), 11u);
    EXPECT_EQ(std::memcmp(out.Get(), c_mixed, 10), 0);
    EXPECT_EQ(out[10], 0);

    mrv_CUtilUnicodeStr::Utf8OfStr(cnt, out, nullptr);
    EXPECT_EQ(cnt, 0);
    EXPECT_EQ(out[0], 0);
    mrv_CUtilUnicodeStr::Utf8OfStr(cnt, out, "");
    EXPECT_EQ(cnt, 0);
    EXPECT_EQ(out[0], 0);
  }
  EXPECT_EQ(counter.Live(), 0);
}

TEST(UnicodeStr, Utf16OfStrWritesSurrogatePairsIntoAnUpperBoundArray) {
  AllocCounter counter;
  {
    mrv_CUtilOwnArray<unsigned short> out;
    out.Alloc(3);
    int cnt = -1;
    mrv_CUtilUnicodeStr::Utf16OfStr(cnt, out, c_mixed);
    EXPECT_EQ(counter.Frees(), 1);
    // strlen + 1 units: as many as the UTF-8 text has bytes, and the 0.
    EXPECT_EQ(counter.LastSize(), 11 * sizeof(unsigned short));
    ASSERT_EQ(cnt, 5);
    const unsigned short expected[] = {0x41, 0xE9, 0x263A, 0xD83D, 0xDE00, 0};
    EXPECT_EQ(std::vector<unsigned short>(out.Get(), out.Get() + 6),
              std::vector<unsigned short>(std::begin(expected), std::end(expected)));

    mrv_CUtilUnicodeStr::Utf16OfStr(cnt, out, nullptr);
    EXPECT_EQ(cnt, 0);
    EXPECT_EQ(out[0], 0);
  }
  EXPECT_EQ(counter.Live(), 0);
}

TEST(UnicodeStr, StrOfUtfArraysStopAtTheCountAndAtTheFirstZero) {
  const unsigned short utf16[] = {0x41, 0xE9, 0x263A, 0xD83D, 0xDE00, 0};
  EXPECT_EQ(S(mrv_CUtilUnicodeStr::StrOfUtf16Cnt(5, utf16)), c_mixed);
  EXPECT_EQ(S(mrv_CUtilUnicodeStr::StrOfUtf16Null(utf16)), c_mixed);
  EXPECT_EQ(S(mrv_CUtilUnicodeStr::StrOfUtf16Cnt(2, utf16)), "A\xC3\xA9");
  EXPECT_TRUE(mrv_CUtilUnicodeStr::StrOfUtf16Cnt(0, utf16).IsEmpty());
  EXPECT_TRUE(mrv_CUtilUnicodeStr::StrOfUtf16Cnt(3, nullptr).IsEmpty());
  EXPECT_TRUE(mrv_CUtilUnicodeStr::StrOfUtf16Null(nullptr).IsEmpty());

  const unsigned short withZero[] = {0x41, 0, 0x42};
  EXPECT_EQ(S(mrv_CUtilUnicodeStr::StrOfUtf16Cnt(3, withZero)), "A");
  const unsigned short zeroFirst[] = {0, 0x42};
  EXPECT_TRUE(mrv_CUtilUnicodeStr::StrOfUtf16Cnt(2, zeroFirst).IsEmpty());
  // A lone surrogate converts to U+FFFD.
  const unsigned short lone[] = {0x41, 0xDE00, 0x5A, 0xD83D};
  EXPECT_EQ(S(mrv_CUtilUnicodeStr::StrOfUtf16Cnt(4, lone)), "A\xEF\xBF\xBDZ\xEF\xBF\xBD");

  const auto* utf8 = reinterpret_cast<const unsigned char*>(c_mixed);
  EXPECT_EQ(S(mrv_CUtilUnicodeStr::StrOfUtf8Cnt(10, utf8)), c_mixed);
  EXPECT_EQ(S(mrv_CUtilUnicodeStr::StrOfUtf8Null(utf8)), c_mixed);
  EXPECT_EQ(S(mrv_CUtilUnicodeStr::StrOfUtf8Cnt(3, utf8)), "A\xC3\xA9");
  EXPECT_TRUE(mrv_CUtilUnicodeStr::StrOfUtf8Null(nullptr).IsEmpty());
  const unsigned char utf8Zero[] = {'a', 'b', 0, 'c'};
  EXPECT_EQ(S(mrv_CUtilUnicodeStr::StrOfUtf8Cnt(4, utf8Zero)), "ab");
}

// Random texts of mixed scripts, control characters and supplementary
// characters through both arrays and back.
TEST(UnicodeStr, RandomTextsSurviveTheUtfArrays) {
  std::mt19937 random(20240611);
  const int ranges[][2] = {
      {1, 0x7F}, {0x80, 0x7FF}, {0x800, 0xD7FF}, {0xE000, 0xFFFF}, {0x10000, 0x10FFFF}};
  AllocCounter counter;
  for (int round = 0; round < 300; ++round) {
    mrv_CUtilStrBuf buf;
    const int len = static_cast<int>(random() % 60);
    for (int i = 0; i < len; ++i) {
      const auto& range = ranges[random() % 5];
      mrv_CUtilUnicodeStr::Expand(
          buf, range[0] + static_cast<int>(random() % (range[1] - range[0] + 1)));
    }
    const mrv_CUtilStr text(buf);

    int cnt16 = 0;
    mrv_CUtilOwnArray<unsigned short> utf16;
    mrv_CUtilUnicodeStr::Utf16OfStr(cnt16, utf16, text.GetChars());
    ASSERT_EQ(utf16[cnt16], 0);
    ASSERT_EQ(S(mrv_CUtilUnicodeStr::StrOfUtf16Cnt(cnt16, utf16)), S(text)) << round;
    ASSERT_EQ(S(mrv_CUtilUnicodeStr::StrOfUtf16Null(utf16)), S(text)) << round;

    int cnt8 = 0;
    mrv_CUtilOwnArray<unsigned char> utf8;
    mrv_CUtilUnicodeStr::Utf8OfStr(cnt8, utf8, text.GetChars());
    ASSERT_EQ(cnt8, text.GetLen());
    ASSERT_EQ(S(mrv_CUtilUnicodeStr::StrOfUtf8Cnt(cnt8, utf8)), S(text)) << round;
    ASSERT_EQ(mrv_CUtilUnicodeStr::GetUnicodeLen(text.GetChars()), len) << round;
  }
  EXPECT_EQ(counter.Live(), 0);
}

}  // namespace
