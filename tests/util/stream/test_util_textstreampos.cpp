/*
 * Checks a text position made of path, line and column: how it is counted up character by
 * character, written, parsed, compared and formatted through a template. Lines and columns count
 * from 1 once Init has run, and 0 means the part is not known. FormatStd and ParseStd are inverses
 * around the form path|line,column, and ReformatInfo joins ParseStd with Format to turn such a
 * text into another notation.
 */
#include <gtest/gtest.h>

#include <string>

#include "util/base/util_strbuf.h"
#include "util/stream/util_textstreampos.h"

namespace {

using Pos = mrv_CUtilTextStreamPos;

std::string S(const mrv_CUtilStr& s) { return std::string(s.GetChars(), s.GetLen()); }

void ExpectPos(const Pos& pos, const char* path, int line, int column) {
  EXPECT_EQ(S(pos.Path), path);
  EXPECT_EQ(pos.Line, line);
  EXPECT_EQ(pos.Column, column);
}

std::string Format(const Pos& pos, const char* templ) {
  mrv_CUtilStrBuf buf;
  pos.Format(buf, templ);
  return buf.GetChars();
}

TEST(TextStreamPos, ConstructionResetAndInit) {
  ExpectPos(Pos(), "", 0, 0);
  ExpectPos(Pos("a.txt"), "a.txt", 0, 0);
  ExpectPos(Pos("a.txt", 4), "a.txt", 4, 0);
  Pos pos("a.txt", 4, 9);
  ExpectPos(pos, "a.txt", 4, 9);
  Pos copy(pos);
  ExpectPos(copy, "a.txt", 4, 9);
  Pos other;
  other = pos;
  ExpectPos(other, "a.txt", 4, 9);
  // Reset goes back to 0, 0, unlike Init, which stands at the first character with 1, 1. The copy
  // made earlier must not change with it.
  pos.Reset();
  ExpectPos(pos, "", 0, 0);
  ExpectPos(copy, "a.txt", 4, 9);
  copy.Init("b.txt");
  ExpectPos(copy, "b.txt", 1, 1);
}

TEST(TextStreamPos, HandleUnicodeCharCountsLinesAndColumns) {
  Pos pos;
  pos.Init("t");
  struct Step {
    int ch, line, column;
  };
  // The position after a character is that of the next one. A tab and a character outside the BMP
  // count one column each, a newline starts the next line at column 1, and the carriage return,
  // the byte order mark, the other control characters below 32 and -1 move nothing.
  const Step steps[] = {
      {'a', 1, 2},    {'\t', 1, 3},    {'b', 1, 4},  {'\r', 1, 4}, {'\n', 2, 1}, {'c', 2, 2},
      {0xFEFF, 2, 2}, {0x1F600, 2, 3}, {0xE9, 2, 4}, {' ', 2, 5},  {0x7F, 2, 6}, {0, 2, 6},
      {31, 2, 6},     {-1, 2, 6},      {'\v', 2, 6}, {'\n', 3, 1}, {'\n', 4, 1},
  };
  for (const Step& step : steps) {
    pos.HandleUnicodeChar(step.ch);
    EXPECT_EQ(pos.Line, step.line) << step.ch;
    EXPECT_EQ(pos.Column, step.column) << step.ch;
  }
  EXPECT_EQ(S(pos.Path), "t");
}

TEST(TextStreamPos, FormatStdAndParseStdRoundTrip) {
  struct Case {
    Pos pos;
    const char* text;
  };
  const Case cases[] = {
      {Pos("x.txt", 0, 0), "x.txt"},
      {Pos("x.txt", 12, 0), "x.txt|12"},
      {Pos("a/b.txt", 3, 7), "a/b.txt|3,7"},
      {Pos("x", 0, 5), "x|0,5"},
      {Pos("", 0, 0), ""},
      {Pos("", 1, 1), "|1,1"},
      {Pos("p", -2, 0), "p|-2"},
      {Pos("C:/d e/\xC3\xA9.txt", 100000, 2), "C:/d e/\xC3\xA9.txt|100000,2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(S(c.pos.FormatStd()), c.text);
    // The buffer version appends, so the text already in it must survive.
    mrv_CUtilStrBuf buf("at ");
    c.pos.FormatStd(buf);
    EXPECT_EQ(std::string(buf.GetChars()), std::string("at ") + c.text);
    // The old values show that parsing sets the parts which the text leaves out.
    Pos parsed("old", 9, 9);
    EXPECT_TRUE(Pos::ParseStd(parsed, c.text)) << c.text;
    EXPECT_EQ(parsed, c.pos) << c.text;
  }
}

TEST(TextStreamPos, ParseStdFillsMissingPartsWithZero) {
  Pos pos("old", 9, 9);
  EXPECT_TRUE(Pos::ParseStd(pos, "x.txt|12,5"));
  ExpectPos(pos, "x.txt", 12, 5);
  EXPECT_TRUE(Pos::ParseStd(pos, "plain text, no bar"));
  ExpectPos(pos, "plain text, no bar", 0, 0);
  EXPECT_TRUE(Pos::ParseStd(pos, "|7"));
  ExpectPos(pos, "", 7, 0);
  EXPECT_TRUE(Pos::ParseStd(pos, "a,b|3,4"));  // commas before the bar belong to the path
  ExpectPos(pos, "a,b", 3, 4);
}

TEST(TextStreamPos, ParseStdFailureLeavesThePositionAlone) {
  // The first bar ends the path, so in x|3|4 the rest "3|4" is no number. A bar must be followed
  // by a complete line, a comma by a complete column, and a number too large for an int fails as
  // well.
  for (const char* text : {"x.txt|abc", "x.txt|3,abc", "x|", "x|,3", "x|3,", "x|3,4,5", "x|3|4",
                           "x|3x", "x|99999999999"}) {
    Pos pos("old", 9, 8);
    EXPECT_FALSE(Pos::ParseStd(pos, text)) << text;
    ExpectPos(pos, "old", 9, 8);
  }
}

TEST(TextStreamPos, FormatReplacesEveryToken) {
  const Pos pos("d/e/f.txt", 4, 2);
  EXPECT_EQ(Format(pos, "[path.backslash]([line])"), "d\\e\\f.txt(4)");
  EXPECT_EQ(Format(pos, "[path] [path.backslash] [line] [line.zerobased] [col] [col.zerobased]"),
            "d/e/f.txt d\\e\\f.txt 4 3 2 1");
  EXPECT_EQ(Format(pos, "[line][line][col]"), "442");
  // Anything else is copied, brackets and non-ASCII text included.
  EXPECT_EQ(Format(pos, "[Line] [line [x] ] [ [[col]] \xE2\x86\x92[col.zero]\xF0\x9F\x98\x80 ["),
            "[Line] [line [x] ] [ [2] \xE2\x86\x92[col.zero]\xF0\x9F\x98\x80 [");
  EXPECT_EQ(Format(pos, ""), "");
  // The zero-based tokens subtract 1 without a lower limit, so an unknown line or column shows as
  // -1.
  EXPECT_EQ(Format(Pos(), "[path]|[line.zerobased]|[col.zerobased]"), "|-1|-1");

  mrv_CUtilStrBuf buf("a/b ");
  pos.Format(buf, "[path.backslash]");
  EXPECT_EQ(std::string(buf.GetChars()), "a/b d\\e\\f.txt");  // only the path turns
}

TEST(TextStreamPos, CompareOrdersByPathThenLineThenColumn) {
  struct Case {
    Pos a, b;
    int order;
  };
  // The path decides before the numbers, and a prefix sorts before the longer path. Bytes compare
  // as unsigned: 0xC3 comes after z, while as a signed char it would come before it.
  const Case cases[] = {
      {Pos("a", 9, 9), Pos("b", 1, 1), -1},        {Pos("b", 1, 1), Pos("a", 9, 9), 1},
      {Pos("a", 1, 9), Pos("a", 2, 1), -1},        {Pos("a", 3, 1), Pos("a", 2, 9), 1},
      {Pos("a", 2, 1), Pos("a", 2, 2), -1},        {Pos("a", 2, 2), Pos("a", 2, 2), 0},
      {Pos("", 5, 5), Pos("a", 0, 0), -1},         {Pos("ab", 0, 0), Pos("a", 7, 7), 1},
      {Pos("z", 0, 0), Pos("\xC3\xA9", 0, 0), -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.Compare(c.b), c.order) << c.a.FormatStd().GetChars();
    EXPECT_EQ(c.a == c.b, c.order == 0);
    EXPECT_EQ(c.a != c.b, c.order != 0);
    EXPECT_EQ(c.a < c.b, c.order < 0);
    EXPECT_EQ(c.a <= c.b, c.order <= 0);
    EXPECT_EQ(c.a > c.b, c.order > 0);
    EXPECT_EQ(c.a >= c.b, c.order >= 0);
  }
}

TEST(TextStreamPos, ReformatInfo) {
  const char* templ = "[path.backslash]([line],[col.zerobased])";
  EXPECT_EQ(S(Pos::ReformatInfo("", templ)), "");
  EXPECT_EQ(S(Pos::ReformatInfo("a/b.txt|3,7", "")), "a/b.txt|3,7");
  EXPECT_EQ(S(Pos::ReformatInfo("a/b.txt|3,7", templ)), "a\\b.txt(3,6)");
  // The text gives no column, so it parses as 0 and [col.zerobased] shows -1; a known line is
  // enough for the text to be reformatted.
  EXPECT_EQ(S(Pos::ReformatInfo("a/b.txt|3", templ)), "a\\b.txt(3,-1)");
  EXPECT_EQ(S(Pos::ReformatInfo("a/b.txt|x", templ)), "a/b.txt|x");
  // A bare path, or a program's name, is no place in a text: it stays, and
  // no "(0,-1)" points nowhere.
  EXPECT_EQ(S(Pos::ReformatInfo("some/where", templ)), "some/where");
  EXPECT_EQ(S(Pos::ReformatInfo("snk", "[path]:[line]:[col]")), "snk");
  // A column alone is enough too, even though the line is 0.
  EXPECT_EQ(S(Pos::ReformatInfo("a.snk|0,4", templ)), "a.snk(0,3)");
}

}  // namespace
