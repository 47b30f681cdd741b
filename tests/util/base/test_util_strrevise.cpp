/*
 * Checks how mrv_CUtilStrRevise filters text: control characters, values that are no valid code
 * points and, unless nonAscii is set, everything beyond ASCII are dropped, and the rest passes
 * through. Two tables, one of single characters and one of whole texts, are each run with the flag
 * off and on. Every case goes through several outputs: a returned string, a buffer that already
 * holds text, or a sink that records code points. The outputs are held against the table and
 * partly against each other, so a form that drifts away from the rest is found.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/base/util_seq.h"
#include "util/base/util_str.h"
#include "util/base/util_strbuf.h"
#include "util/base/util_strrevise.h"

namespace {

// Takes the length from the string and not from the terminator, so a zero byte inside a result
// would show up in a comparison.
std::string S(const mrv_CUtilStr& s) { return std::string(s.GetChars(), s.GetLen()); }

class Collect final : public mrv_CUtilSeqPut<int> {
 public:
  void SeqPut(int ch) override { chars.push_back(ch); }
  std::vector<int> chars;
};

TEST(StrRevise, ReviseCharKeepsOnlyValidPrintableCharacters) {
  struct Case {
    int ch;
    bool keptAscii;  // with nonAscii false
    bool keptAll;    // with nonAscii true
    const char* utf8;
  };
  // 200 shows what the flag decides: it is dropped without nonAscii and kept with it, as the bytes
  // C3 88 (200 = 3 * 64 + 8). The surrogates and 0x110000 go either way.
  const Case cases[] = {
      {'a', true, true, "a"},
      {' ', true, true, " "},
      {'~', true, true, "~"},
      {0, false, false, ""},
      {9, false, false, ""},
      {10, false, false, ""},
      {31, false, false, ""},
      {127, false, false, ""},
      {-1, false, false, ""},
      {0x80, false, true, "\xC2\x80"},
      {200, false, true, "\xC3\x88"},
      {0x263A, false, true, "\xE2\x98\xBA"},
      {0x1F600, false, true, "\xF0\x9F\x98\x80"},
      {0x10FFFF, false, true, "\xF4\x8F\xBF\xBF"},
      {0xD800, false, false, ""},
      {0xDFFF, false, false, ""},
      {0x110000, false, false, ""},
  };
  for (const Case& c : cases) {
    for (const bool nonAscii : {false, true}) {
      const bool kept = nonAscii ? c.keptAll : c.keptAscii;
      Collect sink;
      mrv_CUtilStrRevise::ReviseChar(sink, c.ch, nonAscii);
      EXPECT_EQ(sink.chars, kept ? std::vector<int>{c.ch} : std::vector<int>{})
          << c.ch << " nonAscii " << nonAscii;
      // The buffer starts with text, so a dropped character must leave exactly "<" and a kept one
      // must come behind it.
      mrv_CUtilStrBuf buf("<");
      mrv_CUtilStrRevise::ReviseChar(buf, c.ch, nonAscii);
      std::string expected = "<";
      expected += kept ? c.utf8 : "";
      EXPECT_EQ(std::string(buf.GetChars()), expected) << c.ch << " nonAscii " << nonAscii;
    }
  }
}

TEST(StrRevise, ReviseStrDropsWhatMustNotBePrinted) {
  struct Case {
    const char* text;
    const char* ascii;
    const char* all;
  };
  const Case cases[] = {
      {"a\tb\nc\x7f", "abc", "abc"},
      {"h\xC3\xA9llo \xF0\x9F\x98\x80!", "hllo !", "h\xC3\xA9llo \xF0\x9F\x98\x80!"},
      // Broken UTF-8 decodes to an invalid value and goes.
      {"g\xFFh", "gh", "gh"},
      {"\x80x", "x", "x"},
      {"a\xE2\x98", "a", "a"},
      {"\xED\xA0\x80z", "z", "z"},  // an encoded surrogate
      {"", "", ""},
  };
  for (const Case& c : cases) {
    for (const bool nonAscii : {false, true}) {
      const std::string expected = nonAscii ? c.all : c.ascii;
      const mrv_CUtilStr text(c.text);
      EXPECT_EQ(S(mrv_CUtilStrRevise::ReviseStr(text, nonAscii)), expected) << c.text;

      // The buffer forms append to what is there.
      mrv_CUtilStrBuf fromChars("[");
      mrv_CUtilStrRevise::ReviseStr(fromChars, c.text, nonAscii);
      EXPECT_EQ(std::string(fromChars.GetChars()), std::string("[") + expected) << c.text;
      mrv_CUtilStrBuf fromStr("[");
      mrv_CUtilStrRevise::ReviseStr(fromStr, text, nonAscii);
      EXPECT_EQ(std::string(fromStr.GetChars()), std::string("[") + expected) << c.text;

      // The sink forms get whole code points; encoding them again gives the
      // buffer's text.
      Collect viaChars;
      mrv_CUtilStrRevise::ReviseStr(viaChars, c.text, nonAscii);
      Collect viaStr;
      mrv_CUtilStrRevise::ReviseStr(viaStr, text, nonAscii);
      EXPECT_EQ(viaChars.chars, viaStr.chars) << c.text;
      mrv_CUtilStrBuf encoded;
      // The flag is true here even in the pass that filtered with false: viaChars has been
      // filtered already, and this step must only encode.
      for (int ch : viaChars.chars) mrv_CUtilStrRevise::ReviseChar(encoded, ch, true);
      EXPECT_EQ(std::string(encoded.GetChars()), expected) << c.text;
    }
  }
}

TEST(StrRevise, NullTextGivesNothing) {
  mrv_CUtilStrBuf buf("keep");
  // The cast gives the null the type const char*, which selects the character pointer form over
  // the one that takes a string object.
  mrv_CUtilStrRevise::ReviseStr(buf, static_cast<const char*>(nullptr), true);
  EXPECT_EQ(std::string(buf.GetChars()), "keep");
  Collect sink;
  mrv_CUtilStrRevise::ReviseStr(sink, static_cast<const char*>(nullptr), true);
  EXPECT_TRUE(sink.chars.empty());
  EXPECT_TRUE(mrv_CUtilStrRevise::ReviseStr(mrv_CUtilStr(), true).IsEmpty());
}

}  // namespace
