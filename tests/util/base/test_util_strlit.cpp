/*
 * Tests the escaped literal syntax of mrv_CUtilStrLit in both directions, writing characters and
 * texts as escapes and reading them back. The writing tests send their cases to a Collect sink and
 * to a string buffer; the reading tests run one shared table through a cursor, a string with a
 * position and a Chars source, so the forms are held to the same results. The last two tests join
 * both halves on random texts: Parse must restore what ExpandStr wrote, and a reader using
 * ParseChar must meet the closing quote of a quoted literal exactly at its last byte.
 */
#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/alloc_counter.h"
#include "util/base/util_seq.h"
#include "util/base/util_str.h"
#include "util/base/util_strbuf.h"
#include "util/base/util_strlit.h"
#include "util/base/util_unicodestr.h"

namespace {

using Lit = mrv_CUtilStrLit;

std::string S(const mrv_CUtilStr& s) { return std::string(s.GetChars(), s.GetLen()); }
std::string S(const mrv_CUtilStrBuf& s) { return std::string(s.GetChars(), s.GetLen()); }

// Collects code points.
class Collect final : public mrv_CUtilSeqPut<int> {
 public:
  void SeqPut(int ch) override { chars.push_back(ch); }
  // The collected code points encoded. It equals the text of a buffer form
  // only when the sink got whole characters, not their bytes.
  std::string Encoded() const {
    mrv_CUtilStrBuf buf;
    // A sink fed with bytes would show up here: 0xE9 handed over as its UTF-8 bytes 0xC3 and 0xA9
    // would be encoded again as two characters and give four bytes instead of two.
    for (int ch : chars) mrv_CUtilUnicodeStr::Expand(buf, ch);
    return S(buf);
  }
  std::vector<int> chars;
};

// Yields the code points of a text, then 0 for ever; counts the characters
// handed out.
class Chars final : public mrv_CUtilSeqGet<int> {
 public:
  explicit Chars(const std::string& text) {
    // The loop ends at the terminating NUL and needs Parse to move the cursor each time. Each call
    // adds an entry, so a broken sequence counts in Size like a character.
    const char* cursor = text.c_str();
    while (*cursor != 0) m_chars.push_back(mrv_CUtilUnicodeStr::Parse(cursor));
  }
  // Reading past the last entry gives 0 without moving m_next, so the end costs nothing in Taken,
  // just as a cursor does not step over its terminating NUL.
  int SeqGet() override { return m_next < m_chars.size() ? m_chars[m_next++] : 0; }
  size_t Taken() const { return m_next; }
  size_t Size() const { return m_chars.size(); }

 private:
  std::vector<int> m_chars;
  size_t m_next = 0;
};

// --- writing -----------------------------------------------------------------

struct ExpandCase {
  int ch;
  const char* expected;
};

// Runs one case through the sink form and the buffer form. The buffer starts with < so that a form
// which replaced the text instead of appending to it would fail.
template <class SinkForm, class BufForm>
void CheckExpand(const ExpandCase& c, SinkForm sinkForm, BufForm bufForm) {
  Collect sink;
  sinkForm(sink, c.ch);
  EXPECT_EQ(sink.Encoded(), c.expected) << "sink, ch " << c.ch;
  mrv_CUtilStrBuf buf("<");
  bufForm(buf, c.ch);
  EXPECT_EQ(S(buf), std::string("<") + c.expected) << "buffer, ch " << c.ch;
}

// The width follows from the value taken as unsigned: up to 0xFF two digits, up to 0xFFFF four,
// else eight. Nothing is rejected as an invalid character, so the surrogate 0xD800 is printed like
// other values and -1 comes out as eight f digits.
TEST(StrLit, ExpandHexPicksTwoFourOrEightLowerCaseDigits) {
  const ExpandCase cases[] = {
      {0, "\\x00"},
      {9, "\\x09"},
      {0xAB, "\\xab"},
      {0xFF, "\\xff"},
      {0x100, "\\u0100"},
      {0xFFFF, "\\uffff"},
      {0xD800, "\\ud800"},
      {0x10000, "\\l00010000"},
      {0x10FFFF, "\\l0010ffff"},
      {INT_MAX, "\\l7fffffff"},
      {-1, "\\lffffffff"},
      {INT_MIN, "\\l80000000"},
  };
  for (const ExpandCase& c : cases) {
    CheckExpand(
        c, [](Collect& out, int ch) { Lit::ExpandHex(out, ch); },
        [](mrv_CUtilStrBuf& out, int ch) { Lit::ExpandHex(out, ch); });
  }
}

// Unlike ExpandHex, this writes nothing for a value that is no character, such as -1, a surrogate
// or 0x110000. The digit 0 needs the form \x30, because a backslash before 0 already means NUL.
TEST(StrLit, ExpandEscapeAlwaysEscapes) {
  const ExpandCase cases[] = {
      // Printable ASCII that is no letter, digit or '_': the character itself.
      {'!', "\\!"},
      {' ', "\\ "},
      {'\\', "\\\\"},
      {'"', "\\\""},
      {'~', "\\~"},
      // Letters, digits and '_' would mean something else behind a backslash.
      {'a', "\\x61"},
      {'0', "\\x30"},
      {'_', "\\x5f"},
      {0, "\\0"},
      {13, "\\r"},
      {127, "\\x7f"},
      {0xE9, "\\xe9"},
      {0x263A, "\\u263a"},
      {0x1F600, "\\l0001f600"},
      {-1, ""},
      {0xD800, ""},
      {0x110000, ""},
  };
  for (const ExpandCase& c : cases) {
    CheckExpand(
        c, [](Collect& out, int ch) { Lit::ExpandEscape(out, ch); },
        [](mrv_CUtilStrBuf& out, int ch) { Lit::ExpandEscape(out, ch); });
  }
}

TEST(StrLit, ExpandCharEscapesOnlyWhatCannotStandForItself) {
  struct Case {
    int ch;
    int quote1;
    int quote2;
    const char* ascii;  // nonAscii false
    const char* all;    // nonAscii true
  };
  // A character equal to either quote is escaped, and this outranks nonAscii: 0xE9 as its own
  // quote stays \xe9 in both columns. An invalid value writes nothing even if it equals the quote,
  // as with -1 and -1. With nonAscii, 200 becomes UTF-8: 200 >> 6 is 3 and gives 0xC3, the low six
  // bits are 8 and give 0x88.
  const Case cases[] = {
      {'a', 0, 0, "a", "a"},
      {' ', 0, 0, " ", " "},
      {'~', 0, 0, "~", "~"},
      {'\\', 0, 0, "\\\\", "\\\\"},
      {'"', 0, 0, "\"", "\""},
      {'"', '"', 0, "\\\"", "\\\""},
      {'"', 0, '"', "\\\"", "\\\""},
      {'\'', '"', 0, "'", "'"},
      {'\'', 0, '\'', "\\'", "\\'"},
      {'a', 'a', 0, "\\x61", "\\x61"},  // a letter as quote needs the hex form
      {'Z', 0, 'Z', "\\x5a", "\\x5a"},
      {0xE9, 0xE9, 0, "\\xe9", "\\xe9"},
      {0, 0, 0, "\\0", "\\0"},
      {7, 0, 0, "\\a", "\\a"},
      {8, 0, 0, "\\b", "\\b"},
      {9, 0, 0, "\\t", "\\t"},
      {10, 0, 0, "\\n", "\\n"},
      {11, 0, 0, "\\v", "\\v"},
      {12, 0, 0, "\\f", "\\f"},
      {13, 0, 0, "\\r", "\\r"},
      {1, 0, 0, "\\x01", "\\x01"},
      {6, 0, 0, "\\x06", "\\x06"},
      {14, 0, 0, "\\x0e", "\\x0e"},
      {31, 0, 0, "\\x1f", "\\x1f"},
      {127, 0, 0, "\\x7f", "\\x7f"},
      {0x80, 0, 0, "\\x80", "\xC2\x80"},
      {200, 0, 0, "\\xc8", "\xC3\x88"},
      {0xFF, 0, 0, "\\xff", "\xC3\xBF"},
      {0x100, 0, 0, "\\u0100", "\xC4\x80"},
      {0x263A, 0, 0, "\\u263a", "\xE2\x98\xBA"},
      {0xFFFF, 0, 0, "\\uffff", "\xEF\xBF\xBF"},
      {0x10000, 0, 0, "\\l00010000", "\xF0\x90\x80\x80"},
      {0x1F600, 0, 0, "\\l0001f600", "\xF0\x9F\x98\x80"},
      {0x10FFFF, 0, 0, "\\l0010ffff", "\xF4\x8F\xBF\xBF"},
      {-1, 0, 0, "", ""},
      {-1, -1, 0, "", ""},
      {0xD800, 0, 0, "", ""},
      {0xDFFF, 0, 0, "", ""},
      {0x110000, 0, 0, "", ""},
      {INT_MIN, 0, 0, "", ""},
  };
  for (const Case& c : cases) {
    for (const bool nonAscii : {false, true}) {
      const ExpandCase e{c.ch, nonAscii ? c.all : c.ascii};
      CheckExpand(
          e, [&](Collect& out, int ch) { Lit::ExpandChar(out, ch, nonAscii, c.quote1, c.quote2); },
          [&](mrv_CUtilStrBuf& out, int ch) {
            Lit::ExpandChar(out, ch, nonAscii, c.quote1, c.quote2);
          });
    }
  }
}

TEST(StrLit, ExpandStrFormsAgree) {
  struct Case {
    const char* text;
    bool nonAscii;
    int quote1;
    int quote2;
    const char* expected;
  };
  // In the first row the double quote is the quote, so it gains a backslash while the apostrophe
  // stays bare; the second row swaps the roles. Tab, backslash and 0x01 are escaped in both, and
  // nonAscii decides whether 0xE9 and 0x1F600 become hexadecimal escapes or remain UTF-8.
  const Case cases[] = {
      {"h\xC3\xA9\t\"'\\\x01\xF0\x9F\x98\x80", false, '"', 0, "h\\xe9\\t\\\"'\\\\\\x01\\l0001f600"},
      {"h\xC3\xA9\t\"'\\\x01\xF0\x9F\x98\x80", true, 0, '\'',
       "h\xC3\xA9\\t\"\\'\\\\\\x01\xF0\x9F\x98\x80"},
      // Broken UTF-8 is no character and writes nothing.
      {"g\xFFh\xC3", true, 0, 0, "gh"},
      {"", false, '"', 0, ""},
  };
  for (const Case& c : cases) {
    const mrv_CUtilStr text(c.text);
    const std::string expected = c.expected;
    EXPECT_EQ(S(Lit::ExpandStr(text, c.nonAscii, c.quote1, c.quote2)), expected);

    mrv_CUtilStrBuf fromChars("<");
    Lit::ExpandStr(fromChars, c.text, c.nonAscii, c.quote1, c.quote2);
    EXPECT_EQ(S(fromChars), std::string("<") + expected);
    mrv_CUtilStrBuf fromStr("<");
    Lit::ExpandStr(fromStr, text, c.nonAscii, c.quote1, c.quote2);
    EXPECT_EQ(S(fromStr), std::string("<") + expected);

    Collect sinkChars;
    Lit::ExpandStr(sinkChars, c.text, c.nonAscii, c.quote1, c.quote2);
    EXPECT_EQ(sinkChars.Encoded(), expected);
    Collect sinkStr;
    Lit::ExpandStr(sinkStr, text, c.nonAscii, c.quote1, c.quote2);
    EXPECT_EQ(sinkStr.chars, sinkChars.chars);
  }
  mrv_CUtilStrBuf buf("keep");
  Lit::ExpandStr(buf, static_cast<const char*>(nullptr), true, '"', 0);
  EXPECT_EQ(S(buf), "keep");
  Collect sink;
  Lit::ExpandStr(sink, static_cast<const char*>(nullptr), true, '"', 0);
  EXPECT_TRUE(sink.chars.empty());
}

// The result carries its surrounding quotes, so an empty text still gives two characters. The
// other kind of quote stays bare inside, while a backslash is doubled in both.
TEST(StrLit, QuoteQuotAndQuoteAposEscapeOnlyTheirOwnQuote) {
  struct Case {
    const char* text;
    bool nonAscii;
    const char* quot;
    const char* apos;
  };
  const Case cases[] = {
      {"a\"b", false, "\"a\\\"b\"", "'a\"b'"},
      {"it's", false, "\"it's\"", "'it\\'s'"},
      {"", false, "\"\"", "''"},
      {"a\\b", false, "\"a\\\\b\"", "'a\\\\b'"},
      {"\xC3\xA9\n", false, "\"\\xe9\\n\"", "'\\xe9\\n'"},
      {"\xC3\xA9\n", true, "\"\xC3\xA9\\n\"", "'\xC3\xA9\\n'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(S(Lit::QuoteQuot(c.text, c.nonAscii)), c.quot) << c.text;
    EXPECT_EQ(S(Lit::QuoteApos(c.text, c.nonAscii)), c.apos) << c.text;
  }
}

// --- reading -----------------------------------------------------------------

struct ParseCase {
  const char* text;
  int result;
  // Errors have a cost too: a bad character is consumed along with the escape, so \x4g costs 4,
  // while \x4 at the end of the text costs just its 3.
  int consumed;  // bytes
};

// One literal character at the start of text, with what it costs.
const ParseCase c_parseCases[] = {
    {"a", 'a', 1},
    {"ab", 'a', 1},
    {" ", ' ', 1},
    {"\"", '"', 1},
    {"\x7f", 127, 1},
    {"\xC3\xA9", 0xE9, 2},
    {"\xE2\x98\xBAx", 0x263A, 3},
    {"\xF0\x9F\x98\x80", 0x1F600, 4},
    // Errors of the character itself.
    {"", Lit::c_errEnd, 0},
    {"\xFF", Lit::c_errEnd, 1},
    {"\xC3", Lit::c_errEnd, 1},
    {"\n", Lit::c_errNewLine, 1},
    {"\r", Lit::c_errNewLine, 1},
    {"\t", Lit::c_errControl, 1},
    {"\x01", Lit::c_errControl, 1},
    {"\x1f", Lit::c_errControl, 1},
    // The escape letters.
    {"\\0", 0, 2},
    {"\\a", 7, 2},
    {"\\b", 8, 2},
    {"\\t", 9, 2},
    {"\\n", 10, 2},
    {"\\v", 11, 2},
    {"\\f", 12, 2},
    {"\\r", 13, 2},
    // A backslash before anything but a letter, digit or '_' is that character.
    {"\\\\", '\\', 2},
    {"\\\"", '"', 2},
    {"\\'", '\'', 2},
    {"\\ ", ' ', 2},
    {"\\?", '?', 2},
    {"\\\x7f", 127, 2},
    {"\\\t", 9, 2},
    {"\\\n", 10, 2},
    {"\\\xC3\xA9", 0xE9, 3},
    // Hexadecimal forms.
    {"\\x41", 'A', 4},
    {"\\x41z", 'A', 4},
    {"\\xfF", 255, 4},
    {"\\x00", 0, 4},
    {"\\u263a", 0x263A, 6},
    {"\\u263A", 0x263A, 6},
    {"\\u00e9", 0xE9, 6},
    {"\\l0001f600", 0x1F600, 10},
    {"\\l0010FFFF", 0x10FFFF, 10},
    {"\\l00000041", 'A', 10},
    // A value that is no character.
    {"\\ud800", Lit::c_errInvalidChar, 6},
    {"\\udfff", Lit::c_errInvalidChar, 6},
    {"\\l00110000", Lit::c_errInvalidChar, 10},
    {"\\lffffffff", Lit::c_errInvalidChar, 10},
    {"\\l80000000", Lit::c_errInvalidChar, 10},
    // A letter, digit or '_' with no meaning; the escape letters are lower case.
    {"\\q", Lit::c_errUnknownEscape, 2},
    {"\\e", Lit::c_errUnknownEscape, 2},
    {"\\_", Lit::c_errUnknownEscape, 2},
    {"\\1", Lit::c_errUnknownEscape, 2},
    {"\\9", Lit::c_errUnknownEscape, 2},
    {"\\A", Lit::c_errUnknownEscape, 2},
    {"\\N", Lit::c_errUnknownEscape, 2},
    {"\\X41", Lit::c_errUnknownEscape, 2},
    {"\\U263a", Lit::c_errUnknownEscape, 2},
    {"\\L0001f600", Lit::c_errUnknownEscape, 2},
    // Not a hexadecimal digit: the offending character is read.
    {"\\x4g", Lit::c_errHexDigit, 4},
    {"\\xg4", Lit::c_errHexDigit, 3},
    {"\\x 4", Lit::c_errHexDigit, 3},
    {"\\x-1", Lit::c_errHexDigit, 3},
    {"\\x\n", Lit::c_errHexDigit, 3},
    {"\\u12 4", Lit::c_errHexDigit, 5},
    {"\\l0001f60g", Lit::c_errHexDigit, 10},
    {"\\x\xC3\xA9", Lit::c_errHexDigit, 4},
    // The end, or broken UTF-8, inside an escape.
    {"\\", Lit::c_errEnd, 1},
    {"\\x", Lit::c_errEnd, 2},
    {"\\x4", Lit::c_errEnd, 3},
    {"\\u263", Lit::c_errEnd, 5},
    {"\\l0001f60", Lit::c_errEnd, 9},
    {"\\\xFF", Lit::c_errEnd, 2},
    {"\\x\xFF", Lit::c_errEnd, 3},
    {"\\x4\xC3", Lit::c_errEnd, 4},
};

// Runs a parser form on the three kinds of source: a cursor, a string with a
// position (behind a prefix) and a character source.
template <class OnCursor, class OnStr, class OnSource>
void CheckParse(const ParseCase& c, OnCursor onCursor, OnStr onStr, OnSource onSource) {
  const std::string text = c.text;
  const char* const start = text.c_str();
  const char* cursor = start;
  EXPECT_EQ(onCursor(cursor), c.result) << "cursor: \"" << text << '"';
  EXPECT_EQ(cursor - start, c.consumed) << "cursor: \"" << text << '"';

  // The prefix puts the literal at position 2, so a form that ignored the position or returned an
  // offset from its own start would fail.
  const mrv_CUtilStr str((std::string("<>") + text).c_str());
  int pos = 2;
  EXPECT_EQ(onStr(str, pos), c.result) << "position: \"" << text << '"';
  EXPECT_EQ(pos, 2 + c.consumed) << "position: \"" << text << '"';

  Chars source(text);
  // A source counts characters, not bytes, so the expected cost is converted by decoding the
  // consumed bytes. For \x followed by 0xE9 in UTF-8 that is 4 bytes but 3 characters.
  const size_t charsConsumed = Chars(text.substr(0, static_cast<size_t>(c.consumed))).Size();
  EXPECT_EQ(onSource(source), c.result) << "source: \"" << text << '"';
  // The source interface used here has no way to give a character back, so this also shows that
  // the parser does not read ahead: of ab it takes one.
  EXPECT_EQ(source.Taken(), charsConsumed) << "source: \"" << text << '"';
}

TEST(StrLit, ParseCharGivesTheCharacterOrANegativeCode) {
  for (const ParseCase& c : c_parseCases) {
    CheckParse(
        c, [](const char*& cursor) { return Lit::ParseChar(cursor); },
        [](const mrv_CUtilStr& str, int& pos) { return Lit::ParseChar(str, pos); },
        [](mrv_CUtilSeqGet<int>& source) { return Lit::ParseChar(source); });
  }
}

TEST(StrLit, ParseAfterEscapeReadsWhatFollowsTheBackslash) {
  for (const ParseCase& c : c_parseCases) {
    if (c.text[0] != '\\') continue;
    // Dropping the backslash turns \x41 with 4 bytes into x41 with 3. The result stays the same,
    // because ParseChar and ParseAfterEscape must agree on what follows a backslash. A lone
    // backslash becomes the empty text, which reads as the end at cost 0.
    const ParseCase after{c.text + 1, c.result, c.consumed - 1};
    CheckParse(
        after, [](const char*& cursor) { return Lit::ParseAfterEscape(cursor); },
        [](const mrv_CUtilStr& str, int& pos) { return Lit::ParseAfterEscape(str, pos); },
        [](mrv_CUtilSeqGet<int>& source) { return Lit::ParseAfterEscape(source); });
  }
  // A control character after a backslash is no error: it stands for itself.
  const char* cursor = "\x01";
  EXPECT_EQ(Lit::ParseAfterEscape(cursor), 1);
}

TEST(StrLit, PositionOutsideTheStringReadsTheEndWithoutMoving) {
  const mrv_CUtilStr str("\\x41");
  // The text is 4 bytes long, so 4 is the first position outside it. Neither function may clamp or
  // advance such a position, and pos therefore still holds start for the second call.
  for (int start : {4, 5, 1000, -1, INT_MIN}) {
    int pos = start;
    EXPECT_EQ(Lit::ParseChar(str, pos), Lit::c_errEnd) << start;
    EXPECT_EQ(pos, start);
    EXPECT_EQ(Lit::ParseAfterEscape(str, pos), Lit::c_errEnd) << start;
    EXPECT_EQ(pos, start);
  }
  // An escape cut by the length stops at the length.
  const mrv_CUtilStr cut("\\u26");
  int pos = 0;
  EXPECT_EQ(Lit::ParseChar(cut, pos), Lit::c_errEnd);
  EXPECT_EQ(pos, 4);
}

TEST(StrLit, ParseDecodesABodyAndDropsWhatDoesNotParse) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // ParseChar reports broken UTF-8 with the same c_errEnd as the end of the text, yet decoding has
  // to go on: g, 0xFF, h gives gh. In \x4gz the g is lost as the bad digit and only z remains.
  const Case cases[] = {
      {"a\\nb", "a\nb"},
      {"plain", "plain"},
      {"", ""},
      {"\\t\\r\\\\", "\t\r\\"},
      {"\\\"q\\'", "\"q'"},
      {"\"quoted\"", "\"quoted\""},  // quotes in the body are just characters
      {"\\xe9", "\xC3\xA9"},
      {"\\u263a", "\xE2\x98\xBA"},
      {"\\l0001F600", "\xF0\x9F\x98\x80"},
      {"h\xC3\xA9\xF0\x9F\x98\x80", "h\xC3\xA9\xF0\x9F\x98\x80"},
      {"\x7f", "\x7f"},
      {"\\\n", "\n"},  // an escaped line feed is a character
      // Dropped: control characters, line breaks, broken UTF-8, failed
      // escapes together with what they read, and an escaped 0.
      {"a\nb\rc\td\x01", "abcd"},
      {"g\xFFh", "gh"},
      {"a\\0b", "ab"},
      {"a\\x00b", "ab"},
      {"a\\qb", "ab"},
      {"\\x4gz", "z"},
      {"\\ud800z", "z"},
      {"\\x4", ""},
      {"end\\", "end"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(S(Lit::Parse(mrv_CUtilStr(c.text))), c.expected) << '"' << c.text << '"';
    mrv_CUtilStrBuf buf("<");
    Lit::Parse(buf, c.text);
    EXPECT_EQ(S(buf), std::string("<") + c.expected) << '"' << c.text << '"';
  }
  mrv_CUtilStrBuf buf("keep");
  Lit::Parse(buf, nullptr);
  EXPECT_EQ(S(buf), "keep");
}

// --- round trips ----------------------------------------------------------------

// Random texts weighted towards what needs escaping: control characters,
// backslashes, quotes, letters that are escape letters, and characters of
// every UTF-8 length.
class StrLitRoundTrip : public ::testing::Test {
 protected:
  // Builds a text of 0 to 39 characters without NUL and without surrogates. Either would break the
  // round trip: Parse drops an escaped 0, and a surrogate is written as nothing.
  mrv_CUtilStr RandomText() {
    static const int c_special[] = {'\\', '"', '\'', 'x', 'u', 'l', 'n', '0', ' ', 127, 0xA0};
    static const int c_ranges[][2] = {{1, 31},         {32, 126},        {0x80, 0x7FF},
                                      {0x800, 0xD7FF}, {0xE000, 0xFFFF}, {0x10000, 0x10FFFF}};
    mrv_CUtilStrBuf buf;
    const int len = static_cast<int>(m_random() % 40);
    for (int i = 0; i < len; ++i) {
      int ch;
      // Of eight equally likely picks, two take a special character and the other six take one
      // range each, so pick - 2 is a valid index from 0 to 5.
      const unsigned pick = m_random() % 8;
      if (pick < 2) {
        ch = c_special[m_random() % std::size(c_special)];
      } else {
        const auto& range = c_ranges[pick - 2];
        ch = range[0] +
             static_cast<int>(m_random() % static_cast<unsigned>(range[1] - range[0] + 1));
      }
      mrv_CUtilUnicodeStr::Expand(buf, ch);
    }
    return mrv_CUtilStr(buf);
  }

  // The fixed seed makes a failure repeatable. GoogleTest builds a new fixture for each test, so
  // both tests start from the same random sequence.
  std::mt19937 m_random{1234567u};
};

TEST_F(StrLitRoundTrip, ParseOfExpandStrGivesTheTextBack) {
  // 0 means no quote. Parse is not told which quotes were used and must undo the escapes in all
  // four settings.
  const int c_quotes[][2] = {{0, 0}, {'"', 0}, {0, '\''}, {'"', '\''}};
  // Created before the first string, so that the check of Live after the loops covers them; by
  // then the strings of the loops have gone out of scope.
  AllocCounter counter;
  for (int round = 0; round < 400; ++round) {
    const mrv_CUtilStr text = RandomText();
    for (const bool nonAscii : {false, true}) {
      for (const auto& q : c_quotes) {
        const mrv_CUtilStr body = Lit::ExpandStr(text, nonAscii, q[0], q[1]);
        ASSERT_EQ(S(Lit::Parse(body)), S(text))
            << "body \"" << S(body) << "\" nonAscii " << nonAscii;
        for (int i = 0; i < body.GetLen(); ++i) {
          // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the test for
          // at least 32; the cast keeps them at 128 and above.
          const auto b = static_cast<unsigned char>(body.GetChars()[i]);
          // Never a raw control character; without nonAscii only printable ASCII.
          ASSERT_TRUE(b >= 32 && b != 127) << S(body);
          if (!nonAscii) {
            ASSERT_LT(b, 127) << S(body);
          }
        }
      }
    }
  }
  EXPECT_EQ(counter.Live(), 0);
}

// A reader of quoted literals takes characters with ParseChar until it meets
// an unescaped closing quote: that must be the last byte, and what it read the
// text.
TEST_F(StrLitRoundTrip, ParseCharFindsTheClosingQuoteOfQuoteQuotAndQuoteApos) {
  for (int round = 0; round < 400; ++round) {
    const mrv_CUtilStr text = RandomText();
    for (const bool nonAscii : {false, true}) {
      for (const bool apos : {false, true}) {
        const mrv_CUtilStr literal =
            apos ? Lit::QuoteApos(text, nonAscii) : Lit::QuoteQuot(text, nonAscii);
        const char quote = apos ? '\'' : '"';
        ASSERT_EQ(literal.GetFirstChar(), quote);

        mrv_CUtilStrBuf viaCursor;
        const char* cursor = literal.GetChars() + 1;
        // The byte is tested before each read. ParseChar consumes an escaped quote together with
        // its backslash, so a quote seen here has to be the closing one. The test for 0 ends the
        // loop if there were no closing quote.
        while (*cursor != quote && *cursor != 0) {
          const int ch = Lit::ParseChar(cursor);
          // RandomText holds no NUL, so 0 is as wrong here as a negative code. Stopping at once
          // also keeps a read that does not advance from looping for ever.
          ASSERT_GT(ch, 0) << S(literal);
          mrv_CUtilUnicodeStr::Expand(viaCursor, ch);
        }
        // The closing quote is the last byte, at index GetLen() - 1; stopping earlier would mean
        // that a quote inside the text was left unescaped.
        EXPECT_EQ(cursor - literal.GetChars(), literal.GetLen() - 1) << S(literal);
        EXPECT_EQ(S(viaCursor), S(text));

        mrv_CUtilStrBuf viaPos;
        int pos = 1;
        // The same walk by position, bounded by the length instead of the terminating NUL.
        while (pos < literal.GetLen() && literal[pos] != quote) {
          const int ch = Lit::ParseChar(literal, pos);
          ASSERT_GT(ch, 0) << S(literal);
          mrv_CUtilUnicodeStr::Expand(viaPos, ch);
        }
        EXPECT_EQ(pos, literal.GetLen() - 1) << S(literal);
        EXPECT_EQ(S(viaPos), S(text));
      }
    }
  }
}

}  // namespace
