/*
 * Tests UTF-8 and UTF-16 conversion at two levels. The unit codecs, which take or give one unit
 * per call and keep their place in an int state, are checked against tables and over every valid
 * code point. A reference conversion built on those codecs then serves as the expected result for
 * the array functions, on a mixed text at every capacity and on random input full of faults. The
 * array results are therefore only as good as the unit tests that come first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "sys/sys_unicode.h"

namespace {

using U8 = unsigned char;
using U16 = unsigned short;

// The unit codecs by unit type, so that one reference serves every direction.
bool Parse(int& state, int& result, char unit) {
  // Overloads on the unit type let the templates below pick the codec; the char and unsigned char
  // forms both read UTF-8.
  return mrv_SysUnicodeParseChar(state, result, unit);
}
bool Parse(int& state, int& result, U8 unit) { return mrv_SysUnicodeParse8u(state, result, unit); }
bool Parse(int& state, int& result, U16 unit) {
  return mrv_SysUnicodeParse16u(state, result, unit);
}
bool Expand(int& state, char& unit, int cp) { return mrv_SysUnicodeExpandChar(state, unit, cp); }
bool Expand(int& state, U8& unit, int cp) { return mrv_SysUnicodeExpand8u(state, unit, cp); }
bool Expand(int& state, U16& unit, int cp) { return mrv_SysUnicodeExpand16u(state, unit, cp); }

struct Decoded {
  int cp;
  int used;   // units fed, the last one included
  bool done;  // the decoder returned false before the units ran out
};

// Feeds units until the decoder returns false, which means a character is complete or has been
// rejected with cp at -1. Units after that point stay unread, so used tells where the decision
// fell.
template <class Unit>
Decoded DecodeOne(const std::vector<Unit>& units) {
  int state = 0;
  int cp = 0;
  int used = 0;
  for (const Unit unit : units) {
    ++used;
    // Folds a second demand into done: the state must be back at zero, ready for the next
    // character.
    if (!Parse(state, cp, unit)) return {cp, used, state == 0};
  }
  return {cp, used, false};
}

// Collects units while the encoder returns true; the call that returns false delivers none. A code
// point that cannot be encoded gives an empty vector.
template <class Unit>
std::vector<Unit> EncodeOne(int cp) {
  std::vector<Unit> units;
  int state = 0;
  Unit unit{};
  while (Expand(state, unit, cp)) {
    units.push_back(unit);
    // No character needs more than four units, so a fifth ends the loop and the wrong length makes
    // the comparison fail rather than run forever.
    if (units.size() > 4) break;
  }
  return units;
}

// True for anything but a continuation byte, even for bytes such as 0xFF that can begin nothing;
// read again, those are rejected on their own.
bool StartsCharacter(char unit) { return (static_cast<U8>(unit) & 0xC0) != 0x80; }
bool StartsCharacter(U8 unit) { return (unit & 0xC0) != 0x80; }
// Only a low surrogate, 0xDC00 to 0xDFFF, cannot begin a character in UTF-16.
bool StartsCharacter(U16 unit) { return (unit & 0xFC00) != 0xDC00; }

// What an array conversion must give: every character through the unit
// decoder, a sequence the source cuts short or an ill-formed one as U+FFFD,
// and the unit that broke a sequence read again when it can start one.
template <class Out, class In>
std::vector<Out> Reference(const std::vector<In>& src) {
  std::vector<Out> out;
  for (size_t i = 0; i < src.size();) {
    int state = 0;
    int cp = -1;
    bool more = true;
    const size_t first = i;
    // Ends with more false when the decoder has decided, or with more still true when the source
    // ran out inside a sequence.
    while (i < src.size() && (more = Parse(state, cp, src[i++]))) {
    }
    // A unit that broke the sequence and can start a character is read again.
    if (!more && cp < 0 && i - first > 1 && StartsCharacter(src[i - 1])) --i;
    // For C3 41 the decoder rejects at 41, which is given back, so the result is U+FFFD and then
    // 'A'. For E0 9F BF the 9F is a continuation byte and stays consumed, and BF is rejected
    // alone, giving two U+FFFD. A single bad unit is not given back, since it would then be read
    // without end.
    if (more || cp < 0) cp = 0xFFFD;
    for (const Out unit : EncodeOne<Out>(cp)) out.push_back(unit);
  }
  return out;
}

// The shape shared by the array conversions: at most cap units go to dst, and the return value is
// the count for the whole source, whatever cap is.
template <class Out, class In>
using ArrayFn = int (*)(int cap, Out* dst, int cnt, const In* src);

// Converts in two passes: a call with cap 0 and no buffer asks for the size, and a second call
// fills a buffer of that size and must report the same count.
template <class Out, class In>
std::vector<Out> Convert(ArrayFn<Out, In> fn, const std::vector<In>& src) {
  const int cnt = static_cast<int>(src.size());
  const int need = fn(0, nullptr, cnt, src.data());
  std::vector<Out> out(static_cast<size_t>(need));  // exactly need: overruns show under ASan
  EXPECT_EQ(fn(need, out.data(), cnt, src.data()), need);
  return out;
}

std::vector<U8> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
std::vector<char> Chars(const std::string& text) { return {text.begin(), text.end()}; }

// ---------------------------------------------------------------------------
// Unit decoders

struct Case8 {
  std::vector<U8> units;
  // The expected code point, or -1 where the sequence is rejected.
  int cp;
  int used;
};

TEST(SysUnicode, Parse8uDecodesAndRejectsAtTheBreakingUnit) {
  const Case8 cases[] = {
      {{0x41}, 0x41, 1},
      {{0x00}, 0, 1},
      {{0x7F}, 0x7F, 1},
      {{0xC2, 0x80}, 0x80, 2},
      {{0xC3, 0xA9}, 0xE9, 2},
      {{0xDF, 0xBF}, 0x7FF, 2},
      {{0xE0, 0xA0, 0x80}, 0x800, 3},
      {{0xE2, 0x82, 0xAC}, 0x20AC, 3},
      {{0xED, 0x9F, 0xBF}, 0xD7FF, 3},
      {{0xEE, 0x80, 0x80}, 0xE000, 3},
      {{0xEF, 0xBF, 0xBF}, 0xFFFF, 3},
      {{0xF0, 0x90, 0x80, 0x80}, 0x10000, 4},
      {{0xF0, 0x9F, 0x98, 0x80}, 0x1F600, 4},
      {{0xF4, 0x8F, 0xBF, 0xBF}, 0x10FFFF, 4},
      // Lead bytes that start no sequence.
      {{0x80}, -1, 1},
      {{0xBF, 0x80}, -1, 1},
      {{0xC0, 0x80}, -1, 1},
      {{0xC1, 0xBF}, -1, 1},
      {{0xF5, 0x80, 0x80, 0x80}, -1, 1},
      {{0xF8, 0x88, 0x80, 0x80, 0x80}, -1, 1},
      {{0xFF}, -1, 1},
      // Overlong forms, surrogates and values past U+10FFFF show in the second byte.
      {{0xE0, 0x9F, 0xBF}, -1, 2},
      {{0xF0, 0x8F, 0xBF, 0xBF}, -1, 2},
      {{0xED, 0xA0, 0x80}, -1, 2},
      {{0xED, 0xBF, 0xBF}, -1, 2},
      {{0xF4, 0x90, 0x80, 0x80}, -1, 2},
      // A unit that does not continue the sequence is consumed with it.
      {{0xC3, 0x41}, -1, 2},
      {{0xC3, 0x00}, -1, 2},
      {{0xC3, 0xC3, 0xA9}, -1, 2},
      {{0xE2, 0x82, 0x00}, -1, 3},
      {{0xE2, 0x41, 0xAC}, -1, 2},
      {{0xF0, 0x9F, 0x98, 0x41}, -1, 4},
      {{0xF0, 0x9F, 0xF0, 0x9F}, -1, 3},
  };
  for (const Case8& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.units));
    // Some rows hold more units than one character takes; used shows that the decoder stopped at
    // the deciding one. C3 C3 A9 stops at 2, although its last two bytes would form a character.
    const Decoded got = DecodeOne(c.units);
    EXPECT_TRUE(got.done);
    EXPECT_EQ(got.cp, c.cp);
    EXPECT_EQ(got.used, c.used);
    // The char form reads the same bytes through a possibly signed char.
    std::vector<char> chars(c.units.begin(), c.units.end());
    const Decoded as_chars = DecodeOne(chars);
    EXPECT_EQ(as_chars.cp, c.cp);
    EXPECT_EQ(as_chars.used, c.used);
  }
}

struct Case16 {
  std::vector<U16> units;
  int cp;
  int used;
};

// A high surrogate needs a second unit before anything can be decided, so a bad pair is rejected
// at unit 2, while a stray low surrogate is rejected at unit 1.
TEST(SysUnicode, Parse16uPairsSurrogatesAndRejectsStrayOnes) {
  const Case16 cases[] = {
      {{0x0041}, 0x41, 1},
      {{0x0000}, 0, 1},
      {{0xD7FF}, 0xD7FF, 1},
      {{0xE000}, 0xE000, 1},
      {{0xFFFF}, 0xFFFF, 1},
      {{0xD800, 0xDC00}, 0x10000, 2},
      {{0xD83D, 0xDE00}, 0x1F600, 2},
      {{0xDBFF, 0xDFFF}, 0x10FFFF, 2},
      {{0xDC00, 0xDC00}, -1, 1},
      {{0xDFFF}, -1, 1},
      {{0xD800, 0x0041}, -1, 2},
      {{0xD800, 0x0000}, -1, 2},
      {{0xD800, 0xD800, 0xDC00}, -1, 2},
  };
  for (const Case16& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.units));
    const Decoded got = DecodeOne(c.units);
    EXPECT_TRUE(got.done);
    EXPECT_EQ(got.cp, c.cp);
    EXPECT_EQ(got.used, c.used);
  }
}

TEST(SysUnicode, StateReturnsToZeroForTheNextCharacter) {
  // Two characters and a broken one through one state variable, never reset.
  const std::vector<U8> bytes = {0xE2, 0x82, 0xAC, 0xC3, 0x41, 0x42};
  int state = 0;
  int cp = 0;
  std::vector<int> got;
  for (const U8 b : bytes) {
    // Here nobody gives back the breaking unit: E2 82 AC yields 0x20AC, C3 41 yields -1 and
    // swallows the 41, and 42 is read as a fresh character.
    if (!mrv_SysUnicodeParse8u(state, cp, b)) got.push_back(cp);
  }
  EXPECT_EQ(got, (std::vector<int>{0x20AC, -1, 0x42}));
  EXPECT_EQ(state, 0);

  std::vector<U16> units;
  U16 unit = 0;
  // The middle value is a surrogate and cannot be encoded: it must add no unit and still leave the
  // state at zero for 0x41.
  for (const int c : {0x1F600, 0xD800, 0x41}) {
    while (mrv_SysUnicodeExpand16u(state, unit, c)) units.push_back(unit);
    EXPECT_EQ(state, 0);
  }
  EXPECT_EQ(units, (std::vector<U16>{0xD83D, 0xDE00, 0x41}));
}

// ---------------------------------------------------------------------------
// Unit encoders

TEST(SysUnicode, EveryValidCodePointRoundTripsThroughBothCodecs) {
  for (int cp = 0; cp <= 0x10FFFF; ++cp) {
    if (!mrv_SysUnicodeIsValidUnicodeChar(cp)) continue;
    const std::vector<U8> utf8 = EncodeOne<U8>(cp);
    // UTF-8 length by range: one byte below 0x80, two below 0x800, three below 0x10000, otherwise
    // four.
    const size_t len8 = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    ASSERT_EQ(utf8.size(), len8) << cp;
    const Decoded d8 = DecodeOne(utf8);
    ASSERT_TRUE(d8.done && d8.cp == cp && d8.used == static_cast<int>(len8)) << cp;
    // The char encoder must give the same bytes as the unsigned one, differing only in type.
    ASSERT_EQ(EncodeOne<char>(cp), std::vector<char>(utf8.begin(), utf8.end())) << cp;

    const std::vector<U16> utf16 = EncodeOne<U16>(cp);
    ASSERT_EQ(utf16.size(), cp < 0x10000 ? 1u : 2u) << cp;
    const Decoded d16 = DecodeOne(utf16);
    ASSERT_TRUE(d16.done && d16.cp == cp && d16.used == static_cast<int>(utf16.size())) << cp;
  }
}

TEST(SysUnicode, EncodersKnownFormsAndInvalidCodePoints) {
  EXPECT_EQ(EncodeOne<U8>(0), std::vector<U8>{0});
  EXPECT_EQ(EncodeOne<U16>(0), std::vector<U16>{0});
  EXPECT_EQ(EncodeOne<U8>(0x20AC), (std::vector<U8>{0xE2, 0x82, 0xAC}));
  EXPECT_EQ(EncodeOne<U8>(0x10FFFF), (std::vector<U8>{0xF4, 0x8F, 0xBF, 0xBF}));
  EXPECT_EQ(EncodeOne<U16>(0x1F600), (std::vector<U16>{0xD83D, 0xDE00}));
  // The ends of both surrogate ranges, the neighbours of the valid range and the extremes of int
  // all encode to nothing.
  for (const int cp : {-1, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0x110000, INT_MAX, INT_MIN}) {
    EXPECT_TRUE(EncodeOne<U8>(cp).empty()) << cp;
    EXPECT_TRUE(EncodeOne<char>(cp).empty()) << cp;
    EXPECT_TRUE(EncodeOne<U16>(cp).empty()) << cp;
  }
}

// ---------------------------------------------------------------------------
// Classification

TEST(SysUnicode, IsFirstCharIsFalseOnlyForContinuationBytes) {
  for (int b = 0; b < 256; ++b) {
    // False exactly for 0x80 to 0xBF. Bytes that are never valid, such as 0xC0 or 0xFF, still
    // count as first.
    EXPECT_EQ(mrv_SysUnicodeIsFirstChar(static_cast<char>(b)), b < 0x80 || b > 0xBF) << b;
  }
}

TEST(SysUnicode, ValidCharRanges) {
  const struct {
    int ch;
    bool unicode, ascii;
  } cases[] = {
      {INT_MIN, false, false}, {-1, false, false},       {0, true, true},
      {127, true, true},       {128, true, false},       {0xD7FF, true, false},
      {0xD800, false, false},  {0xDFFF, false, false},   {0xE000, true, false},
      {0x10FFFF, true, false}, {0x110000, false, false}, {INT_MAX, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mrv_SysUnicodeIsValidUnicodeChar(c.ch), c.unicode) << c.ch;
    EXPECT_EQ(mrv_SysUnicodeIsValidAsciiChar(c.ch), c.ascii) << c.ch;
  }
}

// ---------------------------------------------------------------------------
// Array conversions

// Long enough for the block paths, with every script and a few faults.
const std::string& MixedText() {
  static const char kText[] =
      "Plain ASCII text, long enough for whole blocks of it. "
      "d\xC3\xA9j\xC3\xA0 vu \xCE\xB1\xCE\xB2\xCE\xB3 "
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 "
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80\xF0\x9F\x9A\x80 end\n"
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"
      "stray \x80 cut \xE2\x82 overlong \xC0\xAF zero \0 surrogate \xED\xA0\x80 tail";
  // The length is passed because the text contains a zero byte, at which construction from a bare
  // pointer would stop; the 1 taken off is the literal's own terminator.
  static const std::string text(kText, sizeof kText - 1);
  return text;
}

TEST(SysUnicode, ArraysConvertKnownText) {
  const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  const std::vector<U16> utf16 = {0x41, 0xE9, 0x20AC, 0xD83D, 0xDE00};
  EXPECT_EQ(Convert(mrv_SysUnicodeArray16uOfChar, Chars(text)), utf16);
  EXPECT_EQ(Convert(mrv_SysUnicodeArrayCharOf16u, utf16), Chars(text));
  EXPECT_EQ(Convert(mrv_SysUnicodeArray8uOfChar, Chars(text)), Bytes(text));
  EXPECT_EQ(Convert(mrv_SysUnicodeArrayCharOf8u, Bytes(text)), Chars(text));
}

TEST(SysUnicode, ArraysConvertZeroUnitsAndStopAtCnt) {
  // Five bytes with a zero among them: 'a', 0, 'b' and the two bytes of U+00E9.
  const std::string text("a\0b\xC3\xA9", 5);
  EXPECT_EQ(Convert(mrv_SysUnicodeArray16uOfChar, Chars(text)),
            (std::vector<U16>{'a', 0, 'b', 0xE9}));
  EXPECT_EQ(Convert(mrv_SysUnicodeArrayCharOf16u, std::vector<U16>{0, 0, 0x41}),
            (std::vector<char>{0, 0, 'A'}));
  // cnt bounds the source: the sequence cut by it is broken, not read on.
  EXPECT_EQ(mrv_SysUnicodeArray16uOfChar(0, nullptr, 4, text.data()), 4);
  U16 out[4] = {};
  EXPECT_EQ(mrv_SysUnicodeArray16uOfChar(4, out, 4, text.data()), 4);
  EXPECT_EQ(out[3], 0xFFFD);
  EXPECT_EQ(mrv_SysUnicodeArray16uOfChar(0, nullptr, 0, text.data()), 0);
  // With no units to read, a null source is accepted as well.
  EXPECT_EQ(mrv_SysUnicodeArrayCharOf8u(0, nullptr, 0, nullptr), 0);
}

// How many replacements a fault gives depends on where it is noticed. F4 90 80 80 gives three: F4
// and 90 are rejected together, as 90 cannot start a character, and then each 80 is rejected
// alone.
TEST(SysUnicode, ArraysReplaceEachBrokenSequenceOnce) {
  const struct {
    std::string utf8;
    std::vector<U16> utf16;
  } cases[] = {
      {"a\x80z", {'a', 0xFFFD, 'z'}},
      {"\xC3\x41Z", {0xFFFD, 'A', 'Z'}},  // the breaking unit starts the next character
      {"\xE0\x9F\xBF", {0xFFFD, 0xFFFD}},
      {"\xED\xA0\x80x", {0xFFFD, 0xFFFD, 'x'}},
      {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
      {"\xC0\xAF", {0xFFFD, 0xFFFD}},
      {"\xFF\xFE", {0xFFFD, 0xFFFD}},
      {"x\xF0\x9F\x98", {'x', 0xFFFD}},  // cut by the end of the source
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Convert(mrv_SysUnicodeArray16uOfChar, Chars(c.utf8)), c.utf16);
    // UTF-8 to UTF-8 gives the same characters, so well-formed output.
    const std::vector<char> expected8 = Convert(mrv_SysUnicodeArrayCharOf16u, c.utf16);
    EXPECT_EQ(Convert(mrv_SysUnicodeArray8uOfChar, Chars(c.utf8)),
              std::vector<U8>(expected8.begin(), expected8.end()));
  }
  // The leading 0xDC00 is stray, the first 0xD800 is broken by 'b', which is kept, and the last is
  // cut by the end. Each becomes EF BF BD, the UTF-8 form of U+FFFD.
  EXPECT_EQ(Convert(mrv_SysUnicodeArrayCharOf16u,
                    std::vector<U16>{0xDC00, 'a', 0xD800, 'b', 'c', 0xD800}),
            Chars("\xEF\xBF\xBD"
                  "a\xEF\xBF\xBD"
                  "bc\xEF\xBF\xBD"));
}

// Every cap from 0 past the need: the count stays that of the whole
// conversion, dst gets exactly its first min(cap, need) units, and nothing
// after them is touched.
template <class Out, class In>
void ExpectCappedPrefixes(ArrayFn<Out, In> fn, const std::vector<In>& src) {
  const std::vector<Out> full = Reference<Out>(src);
  const int need = static_cast<int>(full.size());
  const int cnt = static_cast<int>(src.size());
  const Out kSentinel = static_cast<Out>(0x5A);
  // Going 40 past the need also covers destinations with room to spare, where a block write could
  // spill beyond the result.
  for (int cap = 0; cap <= need + 40; ++cap) {
    // The 40 extra units lie beyond the cap the function is told about, so an overrun changes a
    // sentinel instead of going unnoticed.
    std::vector<Out> buf(static_cast<size_t>(cap) + 40, kSentinel);
    ASSERT_EQ(fn(cap, buf.data(), cnt, src.data()), need) << "cap " << cap;
    // The border between result and untouched sentinels: cap while the buffer is too small, need
    // from there on.
    const auto written = buf.begin() + std::min(cap, need);
    ASSERT_TRUE(std::equal(buf.begin(), written, full.begin())) << "cap " << cap;
    ASSERT_TRUE(std::all_of(written, buf.end(), [&](Out u) { return u == kSentinel; }))
        << "cap " << cap;
  }
}

TEST(SysUnicode, ArraysWriteNoMoreThanCapAndCountTheWhole) {
  const std::vector<char> chars = Chars(MixedText());
  const std::vector<U8> bytes = Bytes(MixedText());
  ExpectCappedPrefixes(mrv_SysUnicodeArray16uOfChar, chars);
  ExpectCappedPrefixes(mrv_SysUnicodeArray8uOfChar, chars);
  ExpectCappedPrefixes(mrv_SysUnicodeArrayCharOf8u, bytes);
  std::vector<U16> utf16 = Reference<U16>(bytes);
  // The reference has already turned the text's faults into U+FFFD, so new ones are put in: a
  // stray low surrogate, a high one before 'q', and a high one before the Cyrillic letter that
  // stood at index 70.
  utf16.insert(utf16.begin() + 70, {0xDC00, 0xD83D, 'q', 0xD83D});
  ExpectCappedPrefixes(mrv_SysUnicodeArrayCharOf16u, utf16);
}

// Random sources, heavy in faults but with runs long enough for the block
// paths, against the reference built on the unit codecs.
class Random {
 public:
  explicit Random(unsigned seed) : rng_(seed) {}
  // Gives 0 to n - 1; n must be above zero because it is the divisor. The seed is fixed, so a
  // failing round fails again when the same build is rerun.
  int operator()(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

 private:
  std::mt19937 rng_;
};

// Mixes ASCII runs, runs from one script, cut characters, awkward lead bytes and single random
// bytes until the size is reached.
std::vector<U8> RandomUtf8(Random& rnd, size_t size) {
  // Bases for runs of up to 0x100 neighbouring code points, two, two, three, four and four bytes
  // long. The last run ends exactly at 0x10FFFF, and none touches the surrogates.
  const int starts[] = {0x80, 0x400, 0x4E00, 0x1F600, 0x10FF00};
  const U8 leads[] = {0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  std::vector<U8> out;
  while (out.size() < size) {
    switch (rnd(8)) {
      case 0:
      case 1:
        for (int n = 1 + rnd(24); n > 0; --n) out.push_back(static_cast<U8>(rnd(0x80)));
        break;
      case 2:
      case 3:
      case 4:
        for (int n = 1 + rnd(12), base = starts[rnd(5)]; n > 0; --n) {
          for (const U8 b : EncodeOne<U8>(base + rnd(0x100))) out.push_back(b);
        }
        break;
      case 5: {  // a valid character cut short
        const std::vector<U8> seq = EncodeOne<U8>(starts[1 + rnd(4)] + rnd(0x100));
        // Keeps 1 to size - 1 bytes, so the last byte is missing every time. These code points
        // take at least two bytes, which keeps the argument of rnd at 1 or more.
        out.insert(out.end(), seq.begin(), seq.begin() + 1 + rnd(static_cast<int>(seq.size()) - 1));
        break;
      }
      case 6:  // a lead byte with edge cases, then any continuation bytes
        out.push_back(leads[rnd(static_cast<int>(std::size(leads)))]);
        for (int n = rnd(4); n > 0; --n) out.push_back(static_cast<U8>(0x80 + rnd(0x80)));
        break;
      default:
        out.push_back(static_cast<U8>(rnd(0x100)));
        break;
    }
  }
  // The last piece may overshoot; cutting it back can also leave a broken character at the very
  // end.
  out.resize(size);
  return out;
}

std::vector<U16> RandomUtf16(Random& rnd, size_t size) {
  std::vector<U16> out;
  // Appends 1 to max units, each from base up to base + range - 1.
  auto run = [&](int base, int range, int max) {
    for (int n = 1 + rnd(max); n > 0; --n) out.push_back(static_cast<U16>(base + rnd(range)));
  };
  while (out.size() < size) {
    switch (rnd(8)) {
      case 0:
        run(0, 0x80, 24);
        break;
      case 1:
        run(0x80, 0x780, 12);
        break;
      case 2:
        run(0x4E00, 0x1000, 12);
        break;
      case 3:
        for (int n = 1 + rnd(6); n > 0; --n) {
          // A high surrogate followed by a low one, so each turn adds a well-formed pair.
          out.push_back(static_cast<U16>(0xD800 + rnd(0x400)));
          out.push_back(static_cast<U16>(0xDC00 + rnd(0x400)));
        }
        break;
      case 4:
      case 5:  // a surrogate alone
        out.push_back(static_cast<U16>(0xD800 + rnd(0x800)));
        break;
      case 6:
        out.push_back(0);
        break;
      default:
        out.push_back(static_cast<U16>(rnd(0x10000)));
        break;
    }
  }
  out.resize(size);
  return out;
}

// Compares a full conversion with the reference, then repeats it with too little room. The fatal
// assertions need a void function and leave only this helper, so the caller carries on with its
// next check.
template <class Out, class In>
void ExpectLikeReference(ArrayFn<Out, In> fn, const std::vector<In>& src, Random& rnd) {
  const std::vector<Out> expected = Reference<Out>(src);
  ASSERT_EQ(Convert(fn, src), expected);
  // rnd cannot take 0, and an empty result has no shorter cap to try.
  if (expected.empty()) return;
  // A short cap, into a buffer of exactly that size.
  const int cap = rnd(static_cast<int>(expected.size()));
  std::vector<Out> part(static_cast<size_t>(cap));
  ASSERT_EQ(fn(cap, part.data(), static_cast<int>(src.size()), src.data()),
            static_cast<int>(expected.size()));
  ASSERT_TRUE(std::equal(part.begin(), part.end(), expected.begin()));
}

TEST(SysUnicode, ArraysMatchTheUnitCodecsOnRandomInput) {
  Random rnd(20240611);
  for (int round = 0; round < 1500; ++round) {
    // Every fiftieth round takes 4000 to 7999 units, the others 0 to 299, so empty and very short
    // sources come up too.
    const size_t size = static_cast<size_t>(round % 50 == 0 ? 4000 + rnd(4000) : rnd(300));
    SCOPED_TRACE(round);
    const std::vector<U8> bytes = RandomUtf8(rnd, size);
    const std::vector<char> chars(bytes.begin(), bytes.end());
    ExpectLikeReference(mrv_SysUnicodeArray16uOfChar, chars, rnd);
    ExpectLikeReference(mrv_SysUnicodeArray8uOfChar, chars, rnd);
    ExpectLikeReference(mrv_SysUnicodeArrayCharOf8u, bytes, rnd);
    ExpectLikeReference(mrv_SysUnicodeArrayCharOf16u, RandomUtf16(rnd, size), rnd);
  }
}

}  // namespace
