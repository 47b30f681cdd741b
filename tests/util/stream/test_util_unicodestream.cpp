/*
 * Checks static helpers that read, compare and write text on a byte stream in format 1 (single
 * bytes), 3 (UTF-8), 4 (UTF-16 big endian) or 5 (UTF-16 little endian). Reading with 0 or 2
 * detects the format from the first bytes and hands it back through the format argument, so a
 * caller must pass the same variable on to later reads. The string functions are built on single
 * characters and drop byte order marks and invalid input. Most tests run on a memory stream whose
 * errors land in a capture that is checked after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "support/capture_eval.h"
#include "util/base/util_ptr.h"
#include "util/base/util_strbuf.h"
#include "util/stream/util_memstream.h"
#include "util/stream/util_unicodestream.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Chars = std::vector<int>;
using US = mrv_CUtilUnicodeStream;

// Takes the length from the string instead of searching for a terminator, so a zero inside it
// would show in a comparison.
std::string S(const mrv_CUtilStr& s) { return std::string(s.GetChars(), s.GetLen()); }

// Each char turns into one byte, zeros included, so expected output with zeros can be written as a
// std::string with an explicit length.
Bytes BytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Letters, Latin, Cyrillic, CJK, characters outside the BMP (surrogate pairs
// in UTF-16) and control characters.
const char* const c_mixed =
    "Hi caf\xC3\xA9 \xE2\x82\xAC \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 "
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80\xF0\x9D\x84\x9E\t\r\n\x7F"
    "\xF4\x8F\xBF\xBF";

// Memory streams on a capturing handler: a read past the end would be
// reported there and make the stream invalid, which every test rules out.
class UnicodeStreamTest : public ::testing::Test {
 protected:
  // The stream comes back at position 0, ready to be read. An empty list writes nothing and leaves
  // an empty stream, which the writing tests use as their target.
  mrv_CUtilPtr<mrv_CUtilMemStream> Stream(const Bytes& bytes = {}) {
    mrv_CUtilPtr<mrv_CUtilMemStream> stream(new mrv_CUtilMemStream(cap.Handler(), "ctx", "mem"));
    if (!bytes.empty()) stream->Write(static_cast<int>(bytes.size()), bytes.data());
    stream->SetPos(0);
    return stream;
  }

  // A stream that has failed once (a read past its end) and is invalid.
  mrv_CUtilPtr<mrv_CUtilMemStream> InvalidStream(const Bytes& bytes) {
    mrv_CUtilPtr<mrv_CUtilMemStream> stream = Stream(bytes);
    // The error is provoked by reading one byte at the end. Moving back to 0 afterwards does not
    // make the stream valid again, so the tests get a stream that still has bytes to give but
    // counts as failed.
    stream->SetPos(stream->GetSize());
    unsigned char byte = 0;
    stream->Read(1, &byte);
    stream->SetPos(0);
    EXPECT_FALSE(stream->IsValid());
    // This report was wanted; left in place it would make TearDown fail the test.
    cap.eval.reports.clear();
    return stream;
  }

  static Bytes Data(mrv_CUtilMemStream* stream) {
    return Bytes(stream->GetData(), stream->GetData() + stream->GetDataSize());
  }

  // A report still present at the end is a failure, so a test that expects one has to clear it
  // itself. This also turns a read past the end of a stream into a failure in tests that never
  // look at the reports.
  void TearDown() override {
    for (const auto& report : cap.Reports())
      ADD_FAILURE() << report.Code() << ": " << report.Text();
  }

  ScopedCapture cap;
};

// --- format helpers -----------------------------------------------------------

TEST_F(UnicodeStreamTest, FormatPredicatesAndStrings) {
  struct Case {
    int format;
    bool valid, unicode;
    const char* str;
  };
  // The valid formats are not contiguous: 2 lies between 1 and 3 but is rejected, although reading
  // accepts it as a request for detection.
  const Case cases[] = {
      {-1, false, false, ""},     {0, false, false, ""},   {1, true, false, "ascii"},
      {2, false, false, ""},      {3, true, true, "utf8"}, {4, true, true, "utf16be"},
      {5, true, true, "utf16le"}, {6, false, false, ""},   {0x8000, false, false, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(US::IsValidFormat(c.format), c.valid) << c.format;
    EXPECT_EQ(US::CanUnicode(c.format), c.unicode) << c.format;
    EXPECT_EQ(S(US::GetFormatStr(c.format)), c.str) << c.format;
    // Only valid formats can make the round trip, as the others share the empty text, which maps
    // to 0.
    if (c.valid) {
      EXPECT_EQ(US::GetFormatCode(c.str), c.format) << c.format;
    }
  }
  // The match is exact: other case, a space on either side, a hyphen or a missing byte order all
  // give 0.
  for (const char* text : {"", "UTF8", "Ascii", "utf8 ", " utf8", "utf-8", "utf16", "utf", "2"}) {
    EXPECT_EQ(US::GetFormatCode(text), 0) << text;
  }
  EXPECT_EQ(US::GetFormatCode(nullptr), 0);
}

TEST_F(UnicodeStreamTest, CanCharByFormat) {
  struct Case {
    int format, ch;
    bool can;
  };
  // Format 1 accepts only 0 to 127 here, narrower than reading and writing, which carry bytes up
  // to 255. The Unicode formats take 0 to 0x10FFFF without the surrogates 0xD800 to 0xDFFF, and
  // 0xFFFF is allowed.
  const Case cases[] = {
      {1, 0, true},      {1, 127, true},     {1, 128, false},     {1, 255, false},
      {1, -1, false},    {3, 0, true},       {3, 0x10FFFF, true}, {4, 0x1F600, true},
      {5, 0xFFFF, true}, {3, 0xD800, false}, {4, 0xDFFF, false},  {5, 0x110000, false},
      {3, -1, false},    {0, 'a', false},    {2, 'a', false},     {6, 'a', false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(US::CanChar(c.format, c.ch), c.can) << c.format << " " << c.ch;
}

TEST_F(UnicodeStreamTest, GetFormatCodeCheckTakesTheDefaultForEmptyAndUnknownTexts) {
  struct Case {
    const char* text;
    int def;
    int result;
    bool reported;
  };
  // The default counts only if it is a valid format itself; 0, 2 and 7 are not, and 1 takes their
  // place. An empty text is a normal way to ask for the default, so it is silent, while an unknown
  // text gives the same result plus a report.
  const Case cases[] = {
      {"utf16le", 3, 5, false}, {"ascii", 0, 1, false}, {"", 4, 4, false},
      {"", 0, 1, false},        {"", 2, 1, false},      {"UTF8", 3, 3, true},
      {"UTF8", 0, 1, true},     {"latin1", 7, 1, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(US::GetFormatCodeCheck(cap.Handler(), "cfg.txt|3,1", c.text, c.def), c.result)
        << c.text << " " << c.def;
    // ASSERT ends the test here, because the lines below index the first report.
    ASSERT_EQ(cap.Reports().size(), c.reported ? 1u : 0u) << c.text;
    if (c.reported) {
      const auto& report = cap.Reports()[0];
      EXPECT_EQ(report.mode, c_mrvMsgModeError);
      EXPECT_EQ(report.Code(), "util/stream/util_unicodestream.unknown_formatstr");
      EXPECT_EQ(report.Text(), std::string("cfg.txt|3,1: Unknown Unicode format string \"") +
                                   c.text +
                                   "\". Valid formats are \"\", \"ascii\", \"utf8\", "
                                   "\"utf16be\", or \"utf16le\".");
    }
    cap.eval.reports.clear();
  }
}

TEST_F(UnicodeStreamTest, GetFormatCodeCheckThrowsAPlainMessageWithoutHandler) {
  // A known text needs no handler, so null does not throw by itself.
  EXPECT_EQ(US::GetFormatCodeCheck(nullptr, "", "utf8", 1), 3);
  try {
    US::GetFormatCodeCheck(nullptr, "here", "Utf8", 1);
    FAIL() << "no throw";
  } catch (const mrv_CUtilMsg& msg) {
    // The catch would take a derived type as well, so the exact type is compared.
    EXPECT_EQ(typeid(msg), typeid(mrv_CUtilMsg));
    EXPECT_EQ(S(msg.Code), "util/stream/util_unicodestream.unknown_formatstr");
    EXPECT_EQ(msg.GetInfoCntOf(msg.Infos.GetChars()), 2);
  }
}

// --- reading characters ------------------------------------------------------

// Each case reads characters until the end of the stream; every result and
// the format at the end are checked, and nothing is read past the end.
TEST_F(UnicodeStreamTest, ReadCharDecodesEachFormat) {
  // The format is passed by reference and may change while reading, so each case states it before
  // and after.
  struct Case {
    const char* name;
    int format;
    Bytes bytes;
    Chars chars;
    int formatAfter;
  };
  // A failed detection consumes the bytes it looked at, returns -1 and leaves the format at 0, so
  // the next call detects afresh. For EF BB 41 42 the first call uses up three bytes, and the
  // second sees 42 and settles on format 1. In UTF-8 an error ends a sequence at the byte that
  // shows it: E0 80 is already overlong, so AF is then a stray continuation byte with a -1 of its
  // own, and 41 reads normally.
  const Case cases[] = {
      // detection
      {"utf8 mark", 0, {0xEF, 0xBB, 0xBF, 0x41}, {0xFEFF, 65}, 3},
      {"no mark", 0, {0x41, 0x42}, {65, 66}, 1},
      {"be mark", 0, {0xFE, 0xFF, 0x00, 0x41}, {0xFEFF, 65}, 4},
      {"le mark", 0, {0xFF, 0xFE, 0x41, 0x00}, {0xFEFF, 65}, 5},
      {"format 2 detects", 2, {0xFF, 0xFE, 0x41, 0x00}, {0xFEFF, 65}, 5},
      {"format 2 falls back", 2, {0xE9}, {0xE9}, 1},
      {"zero byte first", 0, {0x00, 0x41}, {0, 65}, 1},
      {"FE not followed by FF", 0, {0xFE, 0x41}, {-1}, 0},
      {"FF not followed by FE", 0, {0xFF, 0xFF, 0x41}, {-1, 65}, 1},
      {"EF BB then other", 0, {0xEF, 0xBB, 0x41, 0x42}, {-1, 66}, 1},
      {"EF then other", 0, {0xEF, 0x41, 0x42}, {-1, 66}, 1},
      {"EF cut", 0, {0xEF, 0xBB}, {-1}, 0},
      {"FE cut", 0, {0xFE}, {-1}, 0},
      {"FF cut", 0, {0xFF}, {-1}, 0},
      // format 1: bytes as they are, marks included
      {"ascii",
       1,
       {0x41, 0xE9, 0xFF, 0x00, 0xEF, 0xBB, 0xBF},
       {65, 0xE9, 0xFF, 0, 0xEF, 0xBB, 0xBF},
       1},
      // UTF-8
      {"utf8 mixed",
       3,
       {0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 0xF4, 0x8F, 0xBF, 0xBF},
       {65, 0xE9, 0x20AC, 0x1F600, 0x10FFFF},
       3},
      {"utf8 mark is a character", 3, {0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF}, {0xFEFF, 0xFEFF}, 3},
      {"utf8 zero", 3, {0x00, 0x7F}, {0, 0x7F}, 3},
      {"utf8 cut after lead", 3, {0x41, 0xC3}, {65, -1}, 3},
      {"utf8 cut in three", 3, {0xE2, 0x82}, {-1}, 3},
      {"utf8 cut in four", 3, {0xF0, 0x9F, 0x98}, {-1}, 3},
      {"utf8 stray continuation", 3, {0x80, 0xBF, 0x41}, {-1, -1, 65}, 3},
      {"utf8 bad leads", 3, {0xC0, 0xC1, 0xF5, 0xFF, 0x41}, {-1, -1, -1, -1, 65}, 3},
      // The unit that breaks a sequence is consumed with it: the B is gone.
      {"utf8 broken by a letter", 3, {0xC3, 0x41, 0x42}, {-1, 66}, 3},
      {"utf8 broken by a lead", 3, {0xE2, 0x82, 0xC3, 0xA9}, {-1, -1}, 3},
      // Overlong, surrogate and too large end at their second byte.
      {"utf8 overlong", 3, {0xE0, 0x80, 0xAF, 0x41}, {-1, -1, 65}, 3},
      {"utf8 surrogate", 3, {0xED, 0xA0, 0x80, 0x41}, {-1, -1, 65}, 3},
      {"utf8 above max", 3, {0xF4, 0x90, 0x80, 0x80}, {-1, -1, -1}, 3},
      // UTF-16
      {"be letter", 4, {0x00, 0x41}, {65}, 4},
      {"le letter", 5, {0x41, 0x00}, {65}, 5},
      {"be pair", 4, {0xD8, 0x3D, 0xDE, 0x00, 0x20, 0xAC}, {0x1F600, 0x20AC}, 4},
      {"le pair", 5, {0x3D, 0xD8, 0x00, 0xDE, 0xAC, 0x20}, {0x1F600, 0x20AC}, 5},
      {"be max", 4, {0xDB, 0xFF, 0xDF, 0xFF}, {0x10FFFF}, 4},
      {"be mark is a character", 4, {0xFE, 0xFF}, {0xFEFF}, 4},
      {"le zero", 5, {0x00, 0x00}, {0}, 5},
      {"be unit cut", 4, {0x00}, {-1}, 4},
      {"le unit cut after one", 5, {0x41, 0x00, 0x42}, {65, -1}, 5},
      {"be high surrogate at end", 4, {0xD8, 0x3D}, {-1}, 4},
      {"be low unit cut", 4, {0xD8, 0x3D, 0xDE}, {-1}, 4},
      {"be low surrogate alone", 4, {0xDC, 0x00, 0x00, 0x41}, {-1, 65}, 4},
      {"le low surrogate alone", 5, {0x00, 0xDE, 0x41, 0x00}, {-1, 65}, 5},
      // The unit that breaks a pair is consumed with it: the A is gone.
      {"be pair broken", 4, {0xD8, 0x3D, 0x00, 0x41, 0x00, 0x42}, {-1, 66}, 4},
      {"be high after high", 4, {0xD8, 0x3D, 0xD8, 0x3D, 0xDE, 0x00}, {-1, -1}, 4},
  };
  for (const Case& c : cases) {
    mrv_CUtilPtr<mrv_CUtilMemStream> stream = Stream(c.bytes);
    int format = c.format;
    // The loop is limited to 20 results so that a reader which consumes nothing cannot hang it;
    // the cases here expect at most 7.
    Chars got;
    while (!stream->IsEnd() && got.size() < 20) got.push_back(US::ReadChar(stream.Get(), format));
    EXPECT_EQ(got, c.chars) << c.name;
    EXPECT_EQ(format, c.formatAfter) << c.name;
    // One more call at the end of the stream must return -1 and change neither the format nor the
    // validity of the stream. The cut sequences depend on this too: the reader has to test for the
    // end before each further byte instead of running into an error.
    EXPECT_EQ(US::ReadChar(stream.Get(), format), -1) << c.name;
    EXPECT_EQ(format, c.formatAfter) << c.name;
    EXPECT_TRUE(stream->IsValid()) << c.name;
  }
}

TEST_F(UnicodeStreamTest, ReadCharAtTheEndOrWithoutStream) {
  // With no bytes there is nothing to detect, so even 0 and 2 stay as they were, and so does the
  // unknown format 9. A null stream behaves like an empty one.
  for (int format : {0, 1, 2, 3, 4, 5, 9}) {
    mrv_CUtilPtr<mrv_CUtilMemStream> stream = Stream();
    int f = format;
    EXPECT_EQ(US::ReadChar(stream.Get(), f), -1) << format;
    EXPECT_EQ(f, format);
    EXPECT_EQ(US::ReadChar(nullptr, f), -1) << format;
    EXPECT_EQ(f, format);
  }
}

// --- reading strings ------------------------------------------------------------

TEST_F(UnicodeStreamTest, ReadStrNullStopsAtZeroOrInvalidAndDropsMarks) {
  // Two strings, a mark inside the second, then a string cut by an invalid
  // byte; the 0 ends a string and is consumed.
  mrv_CUtilPtr<mrv_CUtilMemStream> stream =
      Stream(BytesOf(std::string("\xEF\xBB\xBF"
                                 "ab\0c\xEF\xBB\xBF\xC3\xA9\0x\xFFyz",
                                 17)));
  // Starting from 0, the first call detects UTF-8 by the mark, and the variable carries 3 into the
  // calls below. They need it, since the text from c on has no mark at its start to detect.
  int format = 0;
  mrv_CUtilStr str = "old";
  US::ReadStrNull(stream.Get(), format, str);
  EXPECT_EQ(S(str), "ab");
  EXPECT_EQ(format, 3);
  EXPECT_EQ(S(US::ReadStrNullSimple(stream.Get(), format)), "c\xC3\xA9");
  // The buffer versions append to what is there, unlike ReadStrNull, which replaces the old
  // content. The invalid byte FF ends the string and is consumed like a terminator, so the next
  // call goes on at y.
  mrv_CUtilStrBuf buf("keep:");
  US::ReadStrBufNullSimple(stream.Get(), format, buf);
  EXPECT_EQ(std::string(buf.GetChars()), "keep:x");
  US::ReadStrBufNull(stream.Get(), format, buf);
  EXPECT_EQ(std::string(buf.GetChars()), "keep:xyz");  // the end stops it too
  EXPECT_TRUE(stream->IsEnd());
  // At the end of the stream the string still has to be set to empty and must not keep the ab from
  // the first call.
  US::ReadStrNull(stream.Get(), format, str);
  EXPECT_EQ(S(str), "");
}

TEST_F(UnicodeStreamTest, ReadStrNullSimpleDetectsAgainOnEachCall) {
  // The first call detects UTF-16 but cannot hand the format back; the
  // second starts from 0 and sees the letter a as format 1.
  mrv_CUtilPtr<mrv_CUtilMemStream> stream =
      Stream({0xFF, 0xFE, 0x61, 0x00, 0x00, 0x00, 0x61, 0x00});
  // This call takes six bytes: the mark, the a and a two-byte terminator. That leaves 61 00, which
  // is one letter and a one-byte terminator in format 1.
  EXPECT_EQ(S(US::ReadStrNullSimple(stream.Get(), 0)), "a");
  EXPECT_EQ(S(US::ReadStrNullSimple(stream.Get(), 0)), "a");
  EXPECT_TRUE(stream->IsEnd());
  int format = 5;
  mrv_CUtilStr str;
  US::ReadStrNull(nullptr, format, str);
  EXPECT_EQ(S(str), "");
  EXPECT_EQ(format, 5);
}

TEST_F(UnicodeStreamTest, ReadCompleteStrDetectsAndReadsToTheEnd) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::string text;
    int format;
  };
  // In contrast to the zero-terminated readers, a 0 or an invalid sequence is skipped here and
  // reading goes on to the end: EF BB BF 61 00 FF 62 gives ab. The result is UTF-8 whatever the
  // source, so the format 1 byte E9 comes back as C3 A9. In the broken mark case FE 41 is lost as
  // a failed detection, and B then selects format 1.
  const Case cases[] = {
      {"format 1", {0x61, 0x62, 0x63}, "abc", 1},
      {"format 1 is Latin-1", {0x63, 0x61, 0x66, 0xE9, 0xFF}, "caf\xC3\xA9\xC3\xBF", 1},
      {"utf16le", {0xFF, 0xFE, 0x48, 0x00, 0x69, 0x00}, "Hi", 5},
      {"utf16be", {0xFE, 0xFF, 0x00, 0x48, 0x00, 0x69}, "Hi", 4},
      {"every mark dropped",
       {0xEF, 0xBB, 0xBF, 0x61, 0xEF, 0xBB, 0xBF, 0x62, 0xEF, 0xBB, 0xBF},
       "ab",
       3},
      {"zero and invalid dropped", {0xEF, 0xBB, 0xBF, 0x61, 0x00, 0xFF, 0x62}, "ab", 3},
      {"last character cut", {0xEF, 0xBB, 0xBF, 0x61, 0xE2, 0x82}, "a", 3},
      {"last unit cut", {0xFE, 0xFF, 0x00, 0x61, 0x00}, "a", 4},
      {"unpaired surrogate at end", {0xFF, 0xFE, 0x61, 0x00, 0x3D, 0xD8}, "a", 5},
      {"last character kept", {0xEF, 0xBB, 0xBF, 0xF0, 0x9F, 0x98, 0x80}, "\xF0\x9F\x98\x80", 3},
      {"only a mark", {0xFF, 0xFE}, "", 5},
      {"broken mark", {0xFE, 0x41, 0x42}, "B", 1},
      {"empty", {}, "", 0},
  };
  for (const Case& c : cases) {
    mrv_CUtilPtr<mrv_CUtilMemStream> stream = Stream(c.bytes);
    int format = 3;  // set back to 0 first
    mrv_CUtilStr str = "old";
    US::ReadCompleteStr(stream.Get(), format, str);
    EXPECT_EQ(S(str), c.text) << c.name;
    EXPECT_EQ(format, c.format) << c.name;
    EXPECT_TRUE(stream->IsEnd()) << c.name;
    // The same bytes again through the version that keeps the detected format to itself; the text
    // must not differ.
    stream->SetPos(0);
    EXPECT_EQ(S(US::ReadCompleteStrSimple(stream.Get())), c.text) << c.name;
  }
  // Without a stream the format is still set to 0 and the old text removed, whereas ReadStrNull
  // leaves the format alone in that case.
  int format = 4;
  mrv_CUtilStr str = "old";
  US::ReadCompleteStr(nullptr, format, str);
  EXPECT_EQ(format, 0);
  EXPECT_EQ(S(str), "");
}

TEST_F(UnicodeStreamTest, ReadingStopsOnAnInvalidStream) {
  // The bytes are readable and would give a text, so an empty result can only come from the check
  // for validity.
  mrv_CUtilPtr<mrv_CUtilMemStream> stream = InvalidStream({0x61, 0x00, 0x62});
  int format = 1;
  mrv_CUtilStrBuf buf;
  US::ReadCompleteStrBuf(stream.Get(), format, buf);
  EXPECT_EQ(std::string(buf.GetChars()), "");
  // Validity is checked after the read, so one byte is consumed and its character thrown away.
  // Without that check a reader would go on to the end with data from a failed stream.
  EXPECT_EQ(stream->GetPos(), 1);  // one read, then it stopped
  // Moving back gives the second reader the same start; the stream remains invalid.
  stream->SetPos(0);
  US::ReadStrBufNull(stream.Get(), format, buf);
  EXPECT_EQ(std::string(buf.GetChars()), "");
  EXPECT_EQ(stream->GetPos(), 1);
}

// --- checking ------------------------------------------------------------------------

TEST_F(UnicodeStreamTest, CheckCharComparesOneCharacterWithoutDetecting) {
  struct Case {
    const char* name;
    int format;
    Bytes bytes;
    int ch;
    bool match;
  };
  // A match needs the right character and an unchanged format. Format 0 turns into 1 or 3 while
  // reading, so it fails even when the character is the expected one. C5 A9 decodes to 0x169 and
  // not to 0xE9, although its second byte is the same as in C3 A9.
  const Case cases[] = {
      {"utf8 e acute", 3, {0xC3, 0xA9}, 0xE9, true},
      {"utf8 pair", 3, {0xF0, 0x9F, 0x98, 0x80}, 0x1F600, true},
      {"utf16le pair", 5, {0x3D, 0xD8, 0x00, 0xDE}, 0x1F600, true},
      {"other char", 3, {0xC3, 0xA9}, 0xE8, false},
      {"low byte only is not enough", 3, {0xC5, 0xA9}, 0xE9, false},
      {"ascii", 1, {0xE9}, 0xE9, true},
      {"detection changes the format", 0, {0x41}, 0x41, false},
      {"mark detection too", 0, {0xEF, 0xBB, 0xBF}, 0xFEFF, false},
      {"zero", 3, {0x00}, 0, true},
  };
  for (const Case& c : cases) {
    mrv_CUtilPtr<mrv_CUtilMemStream> stream = Stream(c.bytes);
    EXPECT_EQ(US::CheckChar(stream.Get(), c.format, c.ch), c.match) << c.name;
    EXPECT_TRUE(stream->IsEnd()) << c.name;  // consumed either way
  }
  // Reading from a null stream yields -1, which equals the character asked for here; it must not
  // count as a match.
  EXPECT_FALSE(US::CheckChar(nullptr, 3, -1));
  // The byte is the right one, so only the invalid stream makes this fail.
  EXPECT_FALSE(US::CheckChar(InvalidStream({0x41}).Get(), 1, 0x41));
}

TEST_F(UnicodeStreamTest, CheckCharsMatchesEveryCodePoint) {
  // UTF-8 text against each format's bytes of it.
  const char* text = "m\xC3\xA9\xF0\x9F\x98\x80";
  // The text holds three characters, taking 1 + 2 + 4 bytes in UTF-8 and 2 + 2 + 4 in UTF-16,
  // where the last one is a surrogate pair. A zero in the width of the format follows in each
  // case.
  struct Case {
    int format;
    Bytes bytes;
  };
  const Case cases[] = {
      {3, {0x6D, 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80, 0x00}},
      {4, {0x00, 0x6D, 0x00, 0xE9, 0xD8, 0x3D, 0xDE, 0x00, 0x00, 0x00}},
      {5, {0x6D, 0x00, 0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    mrv_CUtilPtr<mrv_CUtilMemStream> stream = Stream(c.bytes);
    EXPECT_TRUE(US::CheckChars(stream.Get(), c.format, text)) << c.format;
    // CheckChars stops behind the last character and leaves the terminator, one byte in UTF-8 and
    // two in UTF-16. CheckCharsNull below consumes it as well.
    EXPECT_EQ(stream->GetRest(), c.format == 3 ? 1 : 2);
    stream->SetPos(0);
    EXPECT_TRUE(US::CheckCharsNull(stream.Get(), c.format, text)) << c.format;
    EXPECT_TRUE(stream->IsEnd());
  }
}

TEST_F(UnicodeStreamTest, CheckCharsFailsOnTheFirstMismatch) {
  // A null or empty text matches without reading, so even a missing stream is accepted. The
  // version with a terminator has to read at least the 0 and therefore fails without a stream.
  EXPECT_TRUE(US::CheckChars(nullptr, 3, nullptr));
  EXPECT_TRUE(US::CheckChars(nullptr, 3, ""));
  EXPECT_FALSE(US::CheckChars(nullptr, 3, "a"));
  EXPECT_FALSE(US::CheckCharsNull(nullptr, 3, ""));

  mrv_CUtilPtr<mrv_CUtilMemStream> stream = Stream(BytesOf("abXd"));
  EXPECT_FALSE(US::CheckChars(stream.Get(), 3, "abcd"));
  // The X is consumed by the comparison that fails, while the d is untouched. A caller that wants
  // to try another text has to move the stream back itself.
  EXPECT_EQ(stream->GetPos(), 3);  // stopped at the mismatch

  // The header case: text and terminator, a missing terminator, a longer text.
  stream = Stream(BytesOf(std::string("magic\0", 6)));
  EXPECT_TRUE(US::CheckCharsNull(stream.Get(), 3, "magic"));
  stream = Stream(BytesOf("magic"));
  EXPECT_TRUE(US::CheckChars(stream.Get(), 3, "magic"));
  // The text alone matched; now the end of the stream stands where the 0 should be, and an end is
  // no terminator.
  stream->SetPos(0);
  EXPECT_FALSE(US::CheckCharsNull(stream.Get(), 3, "magic"));
  stream = Stream(BytesOf("magicx"));
  EXPECT_FALSE(US::CheckCharsNull(stream.Get(), 3, "magic"));
  stream = Stream(BytesOf("mag"));
  EXPECT_FALSE(US::CheckChars(stream.Get(), 3, "magic"));

  // Each character is read with the caller's format: 0 detects and fails.
  stream = Stream(BytesOf("ab"));
  EXPECT_FALSE(US::CheckChars(stream.Get(), 0, "ab"));
  EXPECT_FALSE(US::CheckChars(InvalidStream(BytesOf("ab")).Get(), 1, "ab"));
}

// --- writing ---------------------------------------------------------------------

TEST_F(UnicodeStreamTest, WriteCharEncodesEachFormat) {
  struct Case {
    int format, ch;
    std::string bytes;
  };
  const Case cases[] = {
      {3, 0x41, "A"},
      {3, 0, std::string(1, '\0')},
      {3, 0xE9, "\xC3\xA9"},
      {3, 0x20AC, "\xE2\x82\xAC"},
      {3, 0x1F600, "\xF0\x9F\x98\x80"},
      {3, 0xFEFF, "\xEF\xBB\xBF"},
      {4, 0x41, std::string("\0A", 2)},
      {4, 0x1F600, std::string("\xD8\x3D\xDE\x00", 4)},
      {5, 0x41, std::string("A\0", 2)},
      {5, 0x1F600, std::string("\x3D\xD8\x00\xDE", 4)},
      {5, 0x10FFFF, "\xFF\xDB\xFF\xDF"},
      // Other formats: one byte for 0 .. 255, the escape text for the rest.
      {1, 0x41, "A"},
      {1, 0xE9, "\xE9"},
      {1, 0xFF, "\xFF"},
      {1, 0x100, "\\u0100"},
      {1, 0x1F600, "\\l0001f600"},
      {1, 0, std::string(1, '\0')},
      {0, 0xE9, "\xE9"},
      {2, 0x20AC, "\\u20ac"},
      {9, 0x41, "A"},
  };
  for (const Case& c : cases) {
    mrv_CUtilPtr<mrv_CUtilMemStream> stream = Stream();
    // A format that is not valid, such as 0, 2 or 9, is not an error here: it writes in the same
    // way as format 1.
    US::WriteChar(stream.Get(), c.format, c.ch);
    EXPECT_EQ(Data(stream.Get()), BytesOf(c.bytes)) << c.format << " " << c.ch;
  }
}

TEST_F(UnicodeStreamTest, WriteCharWritesNothingForInvalidCodePoints) {
  for (int format : {0, 1, 3, 4, 5}) {
    mrv_CUtilPtr<mrv_CUtilMemStream> stream = Stream();
    // Surrogates and values outside 0 to 0x10FFFF are dropped without a report. This holds for
    // format 1 as well, so they do not turn into escape texts.
    for (int ch : {-1, 0xD800, 0xDFFF, 0x110000, 0x7FFFFFFF})
      US::WriteChar(stream.Get(), format, ch);
    EXPECT_EQ(stream->GetSize(), 0) << format;
    // A null stream is accepted and ignored.
    US::WriteChar(nullptr, format, 'a');
  }
}

TEST_F(UnicodeStreamTest, WriteTextsTerminatorsAndNewLines) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; each gets a fresh
    // empty stream.
    void (*write)(mrv_CUtilStream*);
    std::string bytes;
  };
  // Terminator and line end are written as characters of the format, so a zero takes two bytes in
  // UTF-16 and CR LF takes four. A null text counts as empty, and the version with a terminator
  // still writes the 0. The complete versions put the mark in front and add no terminator.
  const Case cases[] = {
      {"chars skip invalid",
       [](mrv_CUtilStream* s) {
         // The literal is split because a hex escape takes in as many hex digits as follow, and b
         // is one of them. Both the FF and the cut C3 at the end must vanish.
         US::WriteChars(s, 3,
                        "a\xFF"
                        "b\xC3");
       },
       "ab"},
      {"chars null", [](mrv_CUtilStream* s) { US::WriteChars(s, 3, nullptr); }, ""},
      {"chars null with 0", [](mrv_CUtilStream* s) { US::WriteCharsNull(s, 4, "ab"); },
       std::string("\0a\0b\0\0", 6)},
      {"null text with 0", [](mrv_CUtilStream* s) { US::WriteCharsNull(s, 3, nullptr); },
       std::string(1, '\0')},
      {"str", [](mrv_CUtilStream* s) { US::WriteStr(s, 1, "x\xC3\xA9"); }, "x\xE9"},
      {"empty str", [](mrv_CUtilStream* s) { US::WriteStr(s, 3, mrv_CUtilStr()); }, ""},
      {"empty str with 0", [](mrv_CUtilStream* s) { US::WriteStrNull(s, 5, mrv_CUtilStr()); },
       std::string("\0\0", 2)},
      {"new line", [](mrv_CUtilStream* s) { US::WriteNewLine(s, 5); }, std::string("\r\0\n\0", 4)},
      {"chars new line", [](mrv_CUtilStream* s) { US::WriteCharsNewLine(s, 3, "a"); }, "a\r\n"},
      {"str new line", [](mrv_CUtilStream* s) { US::WriteStrNewLine(s, 4, "a"); },
       std::string("\0a\0\r\0\n", 6)},
      {"head utf8", [](mrv_CUtilStream* s) { US::WriteHead(s, 3); }, "\xEF\xBB\xBF"},
      {"head utf16be", [](mrv_CUtilStream* s) { US::WriteHead(s, 4); }, "\xFE\xFF"},
      {"head utf16le", [](mrv_CUtilStream* s) { US::WriteHead(s, 5); }, "\xFF\xFE"},
      {"no head",
       [](mrv_CUtilStream* s) {
         // These formats have no mark. A reader starting from 0 recognises such text as format 1
         // by the absence of one.
         for (int f : {0, 1, 2, 6}) US::WriteHead(s, f);
       },
       ""},
      {"complete le", [](mrv_CUtilStream* s) { US::WriteCompleteStr(s, 5, "Hi"); },
       std::string("\xFF\xFEH\0i\0", 6)},
      {"complete be", [](mrv_CUtilStream* s) { US::WriteCompleteChars(s, 4, "Hi"); },
       std::string("\xFE\xFF\0H\0i", 6)},
      {"complete utf8", [](mrv_CUtilStream* s) { US::WriteCompleteStr(s, 3, "Hi"); },
       "\xEF\xBB\xBFHi"},
      {"complete ascii", [](mrv_CUtilStream* s) { US::WriteCompleteStr(s, 1, "Hi"); }, "Hi"},
  };
  for (const Case& c : cases) {
    mrv_CUtilPtr<mrv_CUtilMemStream> stream = Stream();
    c.write(stream.Get());
    EXPECT_EQ(Data(stream.Get()), BytesOf(c.bytes)) << c.name;
  }
}

TEST_F(UnicodeStreamTest, CompleteTextsRoundTripInEveryUnicodeFormat) {
  for (int format : {3, 4, 5}) {
    mrv_CUtilPtr<mrv_CUtilMemStream> stream = Stream();
    US::WriteCompleteStr(stream.Get(), format, c_mixed);
    stream->SetPos(0);
    // The reader is not told the format: it must find it from the mark that WriteCompleteStr put
    // in front.
    int read = 0;
    mrv_CUtilStr back;
    US::ReadCompleteStr(stream.Get(), read, back);
    EXPECT_EQ(S(back), c_mixed) << format;
    EXPECT_EQ(read, format);
  }
  // Two characters outside the BMP take two units each in UTF-16.
  mrv_CUtilPtr<mrv_CUtilMemStream> stream = Stream();
  // The second character works out as 0x1D11E - 0x10000 = 0xD11E, which splits into 0x34 and 0x11E
  // and so gives D834 DD1E, stored low byte first.
  US::WriteCompleteStr(stream.Get(), 5, "\xF0\x9F\x98\x80\xF0\x9D\x84\x9E");
  EXPECT_EQ(Data(stream.Get()),
            (Bytes{0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE, 0x34, 0xD8, 0x1E, 0xDD}));
}

TEST_F(UnicodeStreamTest, CompleteTextsInFormat1) {
  // Latin-1 text comes back as it was.
  const char* latin = "caf\xC3\xA9 \xC2\xA0\xC3\xBF\x01\t\r\n";
  mrv_CUtilPtr<mrv_CUtilMemStream> stream = Stream();
  US::WriteCompleteStr(stream.Get(), 1, latin);
  // Each character up to 255 becomes a single byte, so é shrinks from two bytes to E9. No mark is
  // written, and the first byte c does not look like the start of one, so reading back settles on
  // format 1.
  EXPECT_EQ(Data(stream.Get()), BytesOf("caf\xE9 \xA0\xFF\x01\t\r\n"));
  stream->SetPos(0);
  int format = 0;
  mrv_CUtilStr back;
  US::ReadCompleteStr(stream.Get(), format, back);
  EXPECT_EQ(S(back), latin);
  EXPECT_EQ(format, 1);

  // Wider characters become their escape texts, which read back as text.
  stream = Stream();
  US::WriteCompleteStr(stream.Get(), 1, "a\xE2\x82\xAC\xF0\x9F\x98\x80");
  stream->SetPos(0);
  // The escape texts are plain ASCII by now, and the reader does not turn them back. Format 1
  // therefore keeps a text unchanged only up to character 255.
  EXPECT_EQ(S(US::ReadCompleteStrSimple(stream.Get())), "a\\u20ac\\l0001f600");
}

TEST_F(UnicodeStreamTest, TextsRoundTripCharacterByCharacter) {
  // Format 1 carries the characters up to 255, and its NUL ends a text too.
  const std::string latin1 = "caf\xC3\xA9 \xC3\xBF";
  for (int format : {1, 3, 4, 5}) {
    // The mixed text would come back with escape texts in format 1, so that format gets one which
    // fits into single bytes.
    const std::string text = format == 1 ? latin1 : c_mixed;
    mrv_CUtilPtr<mrv_CUtilMemStream> stream = Stream();
    US::WriteStrNull(stream.Get(), format, text.c_str());
    // A second text right behind the first shows that the reader consumes the terminator in its
    // full width; a byte too few or too many would spoil this one, above all in UTF-16.
    US::WriteCharsNull(stream.Get(), format, "second");
    stream->SetPos(0);
    // No mark was written, so the format has to be supplied. ReadStrNull takes it by reference and
    // needs a variable of its own, as the loop variable is passed by value above.
    int f = format;
    EXPECT_EQ(S(US::ReadStrNullSimple(stream.Get(), format)), text) << format;
    mrv_CUtilStr second;
    US::ReadStrNull(stream.Get(), f, second);
    EXPECT_EQ(S(second), "second");
    EXPECT_TRUE(stream->IsEnd());
  }
}

TEST_F(UnicodeStreamTest, Put8WritesTheLowByte) {
  mrv_CUtilPtr<mrv_CUtilMemStream> stream = Stream();
  mrv_CUtilUnicodeStreamPut8 put(stream.Get());
  // The copy writes to the same stream and continues where the first one stopped, since the
  // position belongs to the stream.
  mrv_CUtilUnicodeStreamPut8 copy(put);
  put.SeqPut(0x41);
  copy.SeqPut(0x142);
  mrv_CUtilUnicodeStreamPut8 other(nullptr);
  other.SeqPut('x');  // no stream: nothing
  // Assignment takes over the stream, so the object that ignored the x now writes. The values are
  // cut to eight bits: 0x142 gives 42 and -1 gives FF.
  other = put;
  other.SeqPut(-1);
  EXPECT_EQ(Data(stream.Get()), (Bytes{0x41, 0x42, 0xFF}));
}

}  // namespace
