/*
 * Checks how snake text becomes tokens and trees, for faulty input as much as for correct input.
 * The fixture puts a text into bytes, reads it through ReadData from a stream named f and returns
 * the tree; Dump turns that into one compact string, and Messages lists the reports as key and
 * position. Reports pile up in cap until they are cleared, so a test that reads several texts has
 * to clear them in between or expect the sum. The last tests check where a stream stands after
 * reading and compare reading in blocks with reading a byte at a time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/capture_eval.h"
#include "support/seek_fail_stream.h"
#include "sys/sys_file.h"
#include "util/base/util_msg.h"
#include "util/base/util_ptr.h"
#include "util/base/util_strbuf.h"
#include "util/snake/util_snk.h"
#include "util/snake/util_snk_seq.h"
#include "util/snake/util_snk_textlex.h"
#include "util/stream/util_aheadstream.h"
#include "util/stream/util_cachedfile.h"
#include "util/stream/util_file.h"
#include "util/stream/util_givenstream.h"
#include "util/stream/util_memstream.h"
#include "util/stream/util_streamcache.h"
#include "util/stream/util_unicodestream.h"

namespace {

using Lex = mrv_CUtilSnkTextLex;
using Read = mrv_CUtilSnkTextRead;

std::string S(const mrv_CUtilStr& s) { return std::string(s.GetChars(), s.GetLen()); }

// Index 0 is the position, such as f|1,3; for number errors index 1 is the text of the literal.
std::string Info(const mrv_CUtilMsg& msg, int index) {
  mrv_CUtilStrBuf buf;
  mrv_CUtilMsg::GetInfoFrom(buf, msg.Infos.GetChars(), index);
  return buf.GetChars();
}

// A compact picture of a tree: name(ints floats"f" "strings" {chunks}).
void Dump(std::string& out, const mrv_CUtilSnkChunk* chunk) {
  // Values come out by kind and not in the order of the text: a 1 2.5 "x" {b 3} 4 gives a(1 4 2.5f
  // "x" {b(3)}). The result is appended, so the caller starts with an empty string.
  for (int i = 0; i < chunk->FieldArray.GetCnt(); ++i) {
    const mrv_CUtilSnkField* field = chunk->FieldArray.FetchAt(i);
    if (i > 0) out += ' ';
    out += S(field->Name) + "(";
    std::string values;
    auto add = [&](const std::string& v) {
      if (!values.empty()) values += ' ';
      values += v;
    };
    for (int j = 0; j < field->IntArray.GetCnt(); ++j) add(std::to_string(field->IntArray[j]));
    for (int j = 0; j < field->FloatArray.GetCnt(); ++j) {
      char buf[32];
      // The f tells the float 1 from the integer 1.
      std::snprintf(buf, sizeof buf, "%gf", static_cast<double>(field->FloatArray[j]));
      add(buf);
    }
    for (int j = 0; j < field->StrArray.GetCnt(); ++j) {
      std::string quoted(1, '"');
      quoted += S(field->StrArray[j]);
      quoted += '"';
      add(quoted);
    }
    for (int j = 0; j < field->ChunkArray.GetCnt(); ++j) {
      std::string sub;
      Dump(sub, field->ChunkArray.FetchAt(j));
      add(std::string("{") + sub + "}");
    }
    out += values + ")";
  }
}

// Reads text from a stream named "f" with a capturing handler.
class SnkTextReadTest : public ::testing::Test {
 protected:
  mrv_CUtilPtr<mrv_CUtilSnkChunk> Parse(const std::string& text, bool noInfo = false) {
    // The stream gets a pointer into this member, so bytes has to stay unchanged until the read is
    // over. The format found is left in the member format for the test to check.
    bytes.assign(text.begin(), text.end());
    mrv_CUtilPtr<mrv_CUtilStream> stream(Stream());
    mrv_CUtilPtr<mrv_CUtilSnkChunk> root;
    Read::ReadData(cap.Handler(), "name", stream, noInfo, format, root);
    return root;
  }
  std::string DumpOf(const std::string& text) {
    mrv_CUtilPtr<mrv_CUtilSnkChunk> root = Parse(text);
    std::string out;
    Dump(out, root);
    return out;
  }
  // Makes a new stream on each call, over whatever bytes holds at that time; the caller has to put
  // it into an owning pointer.
  mrv_CUtilStream* Stream() {
    return new mrv_CUtilGivenStream(nullptr, "", "f", static_cast<int>(bytes.size()), bytes.data());
  }
  // Every report as "key@position".
  std::vector<std::string> Messages() const {
    std::vector<std::string> result;
    for (const auto& report : cap.Reports()) {
      std::string code = report.Code();
      const std::string prefix = "snake.text.lex.";
      // Prefix and mode are checked here, so the expected lists can leave both out.
      EXPECT_EQ(code.compare(0, prefix.size(), prefix), 0) << code;
      EXPECT_EQ(report.mode, 2) << code;
      result.push_back(code.substr(prefix.size()) + "@" + Info(report.msg, 0));
    }
    return result;
  }

  ScopedCapture cap;
  std::vector<unsigned char> bytes;
  int format = -1;
};

// --- tokens -----------------------------------------------------------------------

TEST_F(SnkTextReadTest, LexerYieldsEveryTokenWithItsPosition) {
  bytes = {};
  const std::string text = "name {} & \"s\"\r\n\t12 1.5 $ x";
  bytes.assign(text.begin(), text.end());
  mrv_CUtilPtr<mrv_CUtilStream> stream(Stream());
  // The name given here has no effect: the stream has one of its own, and GetName and the
  // positions show that.
  mrv_CUtilPtr<Lex> lex(new Lex(cap.Handler(), "unused", stream));
  EXPECT_EQ(S(lex->GetName()), "f");
  EXPECT_EQ(lex->GetType(), Lex::c_tokNone);
  struct Tok {
    int type;
    const char* pos;
  };
  // Lines and columns count from 1. The \r\n is one line break and the tab one column, so 12
  // stands on 2,2. The x behind $ is no token: reading on gives the same end at the same place.
  const Tok expected[] = {
      {Lex::c_tokName, "f|1,1"},   {Lex::c_tokChunkBegin, "f|1,6"}, {Lex::c_tokChunkEnd, "f|1,7"},
      {Lex::c_tokConcat, "f|1,9"}, {Lex::c_tokStr, "f|1,11"},       {Lex::c_tokInt, "f|2,2"},
      {Lex::c_tokFloat, "f|2,5"},  {Lex::c_tokEnd, "f|2,9"},        {Lex::c_tokEnd, "f|2,9"}};
  for (const Tok& tok : expected) {
    lex->Read();
    EXPECT_EQ(lex->GetType(), tok.type) << tok.pos;
    EXPECT_EQ(S(lex->GetPos().FormatStd()), tok.pos);
  }
  EXPECT_EQ(lex->GetStreamFormat(), 1);
  EXPECT_TRUE(cap.Reports().empty());
}

TEST_F(SnkTextReadTest, NumbersConvertOnlyWhenTheWholeTextIsANumber) {
  struct Case {
    const char* text;
    int type;
    double value;
    bool ok;
  };
  // A point, an e or an f makes these numbers floats, except after 0x, where e and f are digits; a
  // capital E does not, so 1E5 is a failed integer. A leading 0 means octal: 017 is 15 and 08
  // fails. A failed number still gives a token of its type, with value 0. 4294967296 is 2^32 and
  // does not fit, while -2147483648 is the lowest int and does.
  const Case cases[] = {
      {"1e5", Lex::c_tokFloat, 1e5, true},
      {"0x1e", Lex::c_tokInt, 30, true},
      {"017", Lex::c_tokInt, 15, true},
      {"-12", Lex::c_tokInt, -12, true},
      {"+.5", Lex::c_tokFloat, 0.5, true},
      {"0x1f", Lex::c_tokInt, 31, true},
      {"-2.5e-1", Lex::c_tokFloat, -0.25, true},
      {"1E5", Lex::c_tokInt, 0, false},
      {"2f", Lex::c_tokFloat, 0, false},
      {"08", Lex::c_tokInt, 0, false},
      {"1-2", Lex::c_tokInt, 0, false},
      {"4294967296", Lex::c_tokInt, 0, false},
      {"1.5.2", Lex::c_tokFloat, 0, false},

      {"-", Lex::c_tokInt, 0, false},
      {".", Lex::c_tokFloat, 0, false},
      // Around the limits of the quick parsers.
      {"123456789", Lex::c_tokInt, 123456789, true},
      {"-2147483648", Lex::c_tokInt, -2147483648.0, true},
      {"2147483647", Lex::c_tokInt, 2147483647, true},
      {"0", Lex::c_tokInt, 0, true},
      {"-0", Lex::c_tokInt, 0, true},
      {"1.", Lex::c_tokFloat, 1, true},
      {"-0.125", Lex::c_tokFloat, -0.125, true},
      {"12345678901234.5", Lex::c_tokFloat, 12345678901234.5, true},
      {"1234567890123456.5", Lex::c_tokFloat, 1234567890123456.5, true},
  };
  // Alone in the text, and followed by a blank: the scan straight from the
  // block takes only a number that something follows there.
  for (const char* after : {"", " "}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.text) + "|" + after);
      cap.eval.reports.clear();
      bytes.assign(c.text, c.text + std::string(c.text).size());
      bytes.insert(bytes.end(), after, after + std::string(after).size());
      mrv_CUtilPtr<mrv_CUtilStream> stream(Stream());
      mrv_CUtilPtr<Lex> lex(new Lex(cap.Handler(), "", stream));
      lex->Read();
      EXPECT_EQ(lex->GetType(), c.type) << c.text;
      const double got = c.type == Lex::c_tokInt ? static_cast<double>(lex->GetInt())
                                                 : static_cast<double>(lex->GetFloat());
      EXPECT_FLOAT_EQ(static_cast<float>(got), static_cast<float>(c.value)) << c.text;
      if (c.ok) {
        EXPECT_TRUE(cap.Reports().empty()) << c.text;
      } else {
        ASSERT_EQ(Messages(), std::vector<std::string>{"number_syntax@f|1,1"}) << c.text;
        EXPECT_EQ(Info(cap.Reports()[0].msg, 1), c.text);
        EXPECT_EQ(cap.Reports()[0].Text(),
                  std::string("f|1,1: Syntax error in number literal \"") + c.text + "\".");
      }
      // The bad literal has been taken whole: the rest of 1.5.2 or 1-2 must not come back as
      // another token.
      lex->Read();
      EXPECT_EQ(lex->GetType(), Lex::c_tokEnd) << c.text;
    }
  }
}

TEST_F(SnkTextReadTest, StringAndNameEscapesDecodeToUtf8) {
  struct Case {
    const char* text;
    const char* dump;
  };
  // \x takes two digits, so in a\x42c the c is a letter of the name again. A zero character is
  // dropped, whether written \0 or \x00. Without a mark a byte is a character: C3 A9 becomes
  // U+00C3 and U+00A9, which take four bytes in the UTF-8 result.
  const Case cases[] = {
      {R"(s "\"\\\$\{")", R"(s(""\${"))"},
      {R"(s "\a\b\f\n\r\t\v")", "s(\"\a\b\f\n\r\t\v\")"},
      {R"(s "\x41\u00e9\l0001F600")", "s(\"A\xC3\xA9\xF0\x9F\x98\x80\")"},
      {R"(s "a\0b\x00c")", R"(s("abc"))"},
      {"s \"caf\xC3\xA9\"", "s(\"caf\xC3\x83\xC2\xA9\")"},  // ascii: each byte a character
      {R"(s "ab" & "cd" & "" & "e")", R"(s("abcde"))"},
      {R"(a\x42c\u00e9 1)", "aBc\xC3\xA9(1)"},
      {R"(a\qb 1)", "ab(1)"},  // a bad escape in a name is silently left out
      {"_\xE9x 1", "_\xC3\xA9x(1)"},
  };
  for (const Case& c : cases) {
    cap.eval.reports.clear();
    EXPECT_EQ(DumpOf(c.text), c.dump) << c.text;
    EXPECT_TRUE(cap.Reports().empty()) << c.text;
  }
}

// --- messages ---------------------------------------------------------------------

TEST_F(SnkTextReadTest, SyntaxErrorsCarryTheirKeyAndPosition) {
  // Errors within a string carry the position of its opening quote, not of the character. messages
  // is in the order of reporting; an empty list means that the text is read silently.
  struct Case {
    const char* text;
    std::vector<std::string> messages;
    const char* dump;
  };
  const Case cases[] = {
      {"a \"x\tb\"", {"char_lit@f|1,3"}, R"(a("xb"))"},
      {"a \"\\l0011FFFF\"", {"char_lit_invalid_unicode_char@f|1,3"}, R"(a(""))"},
      {"a \"\\x4g\" 1", {"char_lit_to_missing_hex@f|1,3"}, R"(a(1 ""))"},
      {"a \"\\q\" 1", {"char_lit_syntax_escape@f|1,3"}, R"(a(1 ""))"},
      {"a \"x\\", {"char_lit_too_short@f|1,3", "eos_within_string@f|1,3"}, R"(a("x"))"},
      {"a /x 1", {"comment_syntax@f|1,3"}, "a() x(1)"},
      {"a 1 /* x /* y */ ", {"comment_not_closed@f|1,5"}, "a(1)"},
      {"a 1 /", {"comment_syntax@f|1,5"}, "a(1)"},
      {"n 1E5 2", {"number_syntax@f|1,3"}, "n(0 2)"},
      // Floats with no finite value, overflowing in either parser or spelt out;
      // the smallest values go to zero as they always did.
      {"n 1e999 2", {"number_not_finite@f|1,3"}, "n(2 0f)"},
      {"n 1000000000000000000000000000000000000000.0", {"number_not_finite@f|1,3"}, "n(0f)"},
      {"n -1e39", {"number_not_finite@f|1,3"}, "n(0f)"},
      {"n +inf -Infinity", {"number_not_finite@f|1,3", "number_not_finite@f|1,8"}, "n(0f 0f)"},
      {"n -nan", {"number_syntax@f|1,3"}, "n(0)"},
      {"n 1e-999 3.4e38", {}, "n(0f 3.4e+38f)"},
      {"a \"x\r\n b\"", {"eol_within_string@f|1,3", "eos_within_string@f|2,3"}, R"(a("x") b(""))"},
      {"a \"x", {"eos_within_string@f|1,3"}, R"(a("x"))"},
      {"a #xyz 1", {"illegal_char@f|1,3"}, "a(1)"},
      {"a {1}", {"expect_chunk_end@f|1,4"}, "a({})"},
      {"a {{b 1} {c 2}} d 3", {"expect_chunk_end@f|1,4"}, "a({}) d(3)"},
      {"a {b 1", {"unexpected_eos@f|1,3"}, "a({b(1)})"},
      {"a {b {", {"unexpected_eos@f|1,6", "unexpected_eos@f|1,3"}, "a({b({})})"},
      {"a 1 } b 2", {"unespected_chunk_end@f|1,5"}, "a(1)"},
      {"{", {"expect_eos@f|1,1"}, ""},
      {"a 1\n  2 & 3", {"expect_eos@f|2,5"}, "a(1 2)"},
      {"a \"x\" & 1", {"concat_expect_string@f|1,9"}, R"(a(1 "x"))"},
      {"a \"x\" & {b 1}", {"concat_expect_string@f|1,9"}, R"(a("x" {b(1)}))"},
      {"a \"x\" & b 2", {"concat_expect_string@f|1,9"}, R"(a("x") b(2))"},
      {"a \"x\" &", {"concat_expect_string@f|1,8"}, R"(a("x"))"},
  };
  for (const Case& c : cases) {
    cap.eval.reports.clear();
    EXPECT_EQ(DumpOf(c.text), c.dump) << c.text;
    EXPECT_EQ(Messages(), c.messages) << c.text;
  }
}

TEST_F(SnkTextReadTest, MessageTextsAreExact) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The wording is pinned letter for letter, its spelling included. An illegal character is shown
  // escaped where needed: ' as \' and the byte 1 as \x01.
  const Case cases[] = {
      {"a \"\t\"", "f|1,3: Parsing error in character literal."},
      {"a \"\\l0011FFFF\"", "f|1,3: Illigal unicode character code in character literal."},
      {"a \"\\xg1\"", "f|1,3: Hex character sequence too short in character literal hex sequence."},
      {"a \"\\q\"", "f|1,3: Syntax error in character literal escape sequence."},
      {"a \"\\", "f|1,3: Unexpected end within character literal definition."},
      {"/x", "f|1,1: Illegal comment syntax."},
      {"/*", "f|1,1: Long comment not closed."},
      {"a \"\n\"", "f|1,3: End of line within string literal."},
      {"a \"", "f|1,3: End of stream within string literal."},
      {"#", "f|1,1: Illegal character \"#\" in text snake file."},
      {"'", "f|1,1: Illegal character \"\\'\" in text snake file."},
      {"\x01", "f|1,1: Illegal character \"\\x01\" in text snake file."},
      {"a {1}", "f|1,4: Expecting fields or end of chunk."},
      {"a {", "f|1,3: Chunk is not closed."},
      {"1", "f|1,1: Expecting field or end of stream."},
      {"}", "f|1,1: No chunk to close."},
      {"a \"\" & 1", "f|1,8: Expecting string literal after concatenation."},
      {"a 1e99", "f|1,3: Number literal \"1e99\" is no finite float value."},
  };
  for (const Case& c : cases) {
    cap.eval.reports.clear();
    Parse(c.text);
    ASSERT_FALSE(cap.Reports().empty()) << c.text;
    // Looks at the first report alone; a cut escape, for one, is followed by another about the
    // open string.
    EXPECT_EQ(cap.Reports()[0].Text(), c.message) << c.text;
  }
}

TEST_F(SnkTextReadTest, UndecodableCharactersAreReportedJustAfterThem) {
  // A UTF-8 mark, then a byte that starts no sequence: the mark takes no column.
  Parse("\xEF\xBB\xBF\xFF a 1 \xC3");
  EXPECT_EQ(format, 3);
  // The bad byte FF takes column 1, then come blank, a, blank, 1 and blank, which puts C3 in
  // column 7. The report names the place behind it, 1,8.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"unicode_coding@f|1,2", "unicode_coding@f|1,8"}));
  EXPECT_EQ(cap.Reports()[0].Text(), "f|1,2: Unicode character coding error in text snake file.");
  mrv_CUtilPtr<mrv_CUtilSnkChunk> root = Parse("\xEF\xBB\xBF\xFF a 1");
  EXPECT_EQ(S(root->FieldArray.FetchAt(0)->Info), "f|1,3");
  // A broken mark is consumed with the byte after it; detection goes on.
  cap.eval.reports.clear();
  EXPECT_EQ(DumpOf("\xFE a 1"), "a(1)");
  // FF would complete the mark that FE begins, but a blank follows. No other mark comes after it,
  // so the text counts as ASCII.
  EXPECT_EQ(format, 1);
  EXPECT_EQ(Messages(), std::vector<std::string>{"unicode_coding@f|1,2"});
}

TEST_F(SnkTextReadTest, WithoutHandlerTheFirstErrorThrows) {
  // The text a {1} # has two errors. The throw at the first, the 1 in the chunk, ends the read
  // before # is reached, and root stays empty instead of holding half a tree.
  bytes.assign({'a', ' ', '{', '1', '}', ' ', '#'});
  mrv_CUtilPtr<mrv_CUtilStream> stream(Stream());
  mrv_CUtilPtr<mrv_CUtilSnkChunk> root;
  try {
    Read::ReadData(nullptr, "", stream, false, format, root);
    FAIL() << "no exception";
  } catch (const mrv_CUtilSnkError& error) {
    EXPECT_EQ(S(error.Code), "snake.text.lex.expect_chunk_end");
    EXPECT_EQ(Info(error, 0), "f|1,4");
  }
  EXPECT_TRUE(root.IsEmpty());
}

// --- trees ------------------------------------------------------------------------

TEST_F(SnkTextReadTest, ValuesOfEveryKindLandInTheirArrays) {
  struct Case {
    const char* text;
    const char* dump;
  };
  const Case cases[] = {
      {"a 1 2.5 \"x\" {b 3} 4", R"(a(1 4 2.5f "x" {b(3)}))"},
      {"a 1 $ garbage } {", "a(1)"},
      {"/* one /* two */ three */ a 1 // c\r\nb /*/ */ 2", "a(1) b(2)"},
      {"a b a{}{} c", "a() b() a({} {}) c()"},
      {"x { y { z \"deep\" } } x -0x10", R"(x({y({z("deep")})}) x(-16))"},
  };
  for (const Case& c : cases) {
    cap.eval.reports.clear();
    EXPECT_EQ(DumpOf(c.text), c.dump) << c.text;
    EXPECT_TRUE(cap.Reports().empty()) << c.text;
  }
}

TEST_F(SnkTextReadTest, ZeroCharacterEndsTheDocument) {
  // The length is given because the string constructor that takes a bare pointer would stop at the
  // zero byte.
  EXPECT_EQ(DumpOf(std::string("a 1\0b 2", 7)), "a(1)");
  EXPECT_EQ(DumpOf(std::string("a \"x\0\" b", 8)), R"(a("x"))");
  EXPECT_EQ(Messages(), std::vector<std::string>{"eos_within_string@f|1,3"});
}

TEST_F(SnkTextReadTest, NodesCarryPositionsUnlessNoInfo) {
  const std::string text = "a 1\n\n  x {\r\n    b 2 } $";
  mrv_CUtilPtr<mrv_CUtilSnkChunk> root = Parse(text);
  // The root has no place in the text and carries the bare stream name, with noInfo as well.
  EXPECT_EQ(S(root->Info), "f");
  ASSERT_EQ(root->FieldArray.GetCnt(), 2);
  const mrv_CUtilSnkField* x = root->FieldArray.FetchAt(1);
  EXPECT_EQ(S(root->FieldArray.FetchAt(0)->Info), "f|1,1");
  EXPECT_EQ(S(x->Info), "f|3,3");
  EXPECT_EQ(S(x->ChunkArray.FetchAt(0)->Info), "f|3,5");
  EXPECT_EQ(S(x->ChunkArray.FetchAt(0)->FieldArray.FetchAt(0)->Info), "f|4,5");

  root = Parse(text, true);
  EXPECT_EQ(S(root->Info), "f");
  // x pointed into the first tree, which root has let go of, so it is fetched again.
  x = root->FieldArray.FetchAt(1);
  EXPECT_TRUE(root->FieldArray.FetchAt(0)->Info.IsEmpty());
  EXPECT_TRUE(x->Info.IsEmpty());
  EXPECT_TRUE(x->ChunkArray.FetchAt(0)->Info.IsEmpty());
  EXPECT_TRUE(x->ChunkArray.FetchAt(0)->FieldArray.FetchAt(0)->Info.IsEmpty());
}

TEST_F(SnkTextReadTest, NamesAndStringsArePooled) {
  mrv_CUtilPtr<mrv_CUtilSnkChunk> root = Parse("k \"v\" k \"v\" & \"\" v 1");
  const mrv_CUtilSnkField* a = root->FieldArray.FetchAt(0);
  const mrv_CUtilSnkField* b = root->FieldArray.FetchAt(1);
  // Compares addresses, not texts: equal strings share one buffer, names and values alike, even
  // where "v" & "" had to be joined first.
  EXPECT_EQ(a->Name.GetChars(), b->Name.GetChars());
  EXPECT_EQ(a->StrArray[0].GetChars(), b->StrArray[0].GetChars());
  EXPECT_EQ(a->StrArray[0].GetChars(), root->FieldArray.FetchAt(2)->Name.GetChars());
}

TEST_F(SnkTextReadTest, EncodingIsDetectedFromTheMark) {
  struct Case {
    std::string bytes;
    int format;
  };
  // UTF-16 text holds zero bytes, so its length is given: the mark and three characters take 8
  // bytes. In \0001 the escape ends after three octal digits and the 1 is a character of its own.
  // Format 0 stands for a stream without a byte.
  const Case cases[] = {
      {"", 0},
      {"a 1", 1},
      {"\xEF\xBB\xBF"
       "a 1",
       3},
      {std::string("\xFE\xFF\0a\0 \0001", 8), 4},
      {std::string("\xFF\xFE"
                   "a\0 \0"
                   "1\0",
                   8),
       5},
      {std::string("\xFF\xFE"
                   "a\0 \0"
                   "1\0\xFF\xFE",
                   10),
       5},  // a later mark is skipped
  };
  for (const Case& c : cases) {
    cap.eval.reports.clear();
    const std::string dump = DumpOf(c.bytes);
    EXPECT_EQ(format, c.format) << c.format;
    EXPECT_EQ(dump, c.format == 0 ? "" : "a(1)") << c.format;
    EXPECT_TRUE(cap.Reports().empty()) << c.format;
  }
  // UTF-16 cut in the middle of a unit.
  EXPECT_EQ(DumpOf(std::string("\xFF\xFE"
                               "a\0 \0"
                               "1\0 ",
                               9)),
            "a(1)");
  // a, blank and 1 take three columns and the half unit a fourth; the report names the column
  // behind it.
  EXPECT_EQ(Messages(), std::vector<std::string>{"unicode_coding@f|1,5"});
}

TEST_F(SnkTextReadTest, EmptyAndNullStreams) {
  // An empty stream is a document without fields and still gives a root. A null stream gives none
  // and clears the root left from the read before. Neither is an error, and format becomes 0 in
  // both cases.
  mrv_CUtilPtr<mrv_CUtilSnkChunk> root = Parse("");
  ASSERT_FALSE(root.IsEmpty());
  EXPECT_EQ(S(root->Info), "f");
  EXPECT_EQ(root->FieldArray.GetCnt(), 0);
  EXPECT_EQ(format, 0);

  Read::ReadData(cap.Handler(), "", nullptr, false, format, root);
  EXPECT_TRUE(root.IsEmpty());
  EXPECT_EQ(format, 0);
  mrv_CUtilPtr<mrv_CUtilSnkSeqRead> seq;
  Read::CreateSeqRead(cap.Handler(), "seq", nullptr, false, format, seq);
  ASSERT_FALSE(seq.IsEmpty());
  EXPECT_TRUE(cap.Reports().empty());
}

TEST_F(SnkTextReadTest, SeqReadWalksTheTreeRead) {
  bytes.assign({'a', ' ', '7', ' ', 'b'});
  mrv_CUtilPtr<mrv_CUtilStream> stream(Stream());
  mrv_CUtilPtr<mrv_CUtilSnkSeqRead> seq;
  Read::CreateSeqRead(cap.Handler(), "seq", stream, false, format, seq);
  ASSERT_FALSE(seq.IsEmpty());
  EXPECT_EQ(format, 1);
  EXPECT_EQ(S(seq->GetInfo()), "seq");
  EXPECT_EQ(seq->GetRemainField(), 2);
  EXPECT_EQ(S(seq->BeginField()), "a");
  EXPECT_EQ(seq->ReadInt(), 7);
  EXPECT_TRUE(cap.Reports().empty());
}

// --- nesting ----------------------------------------------------------------------

std::string Nested(int levels, const std::string& inner) {
  // Nested(2, "x 1") is a{a{x 1}}. A level takes two characters on the way in, so the brace of
  // level n stands in column 2 * n.
  std::string text;
  for (int i = 0; i < levels; ++i) text += "a{";
  text += inner;
  for (int i = 0; i < levels; ++i) text += "}";
  return text;
}

// Follows the first chunk of the first field down and looks at no siblings: a{a{x 1}} has depth 2,
// as the field x holds no chunk.
int DepthOf(const mrv_CUtilSnkChunk* chunk) {
  int depth = 0;
  while (chunk->FieldArray.GetCnt() > 0 && chunk->FieldArray.FetchAt(0)->ChunkArray.GetCnt() > 0) {
    chunk = chunk->FieldArray.FetchAt(0)->ChunkArray.FetchAt(0);
    ++depth;
  }
  return depth;
}

TEST_F(SnkTextReadTest, NestingUpToTheLimitIsRead) {
  mrv_CUtilPtr<mrv_CUtilSnkChunk> root = Parse(Nested(c_mrvSnkMaxChunkDepth, "x 1"));
  EXPECT_TRUE(cap.Reports().empty());
  EXPECT_EQ(DepthOf(root), c_mrvSnkMaxChunkDepth);
}

TEST_F(SnkTextReadTest, TooDeepChunkIsSkippedToItsBalancingBrace) {
  // One level beyond the limit. The chunk there stays in the tree as an empty node with its
  // position, but its content is skipped unparsed: {1} and {{}} would otherwise bring errors of
  // their own. Reading goes on behind the balancing brace, so b still arrives.
  const int levels = c_mrvSnkMaxChunkDepth + 1;
  mrv_CUtilPtr<mrv_CUtilSnkChunk> root = Parse(Nested(levels, "x {1} y {{}}") + " b 2");
  const std::string pos = "f|1," + std::to_string(2 * levels);
  ASSERT_EQ(Messages(), std::vector<std::string>{"chunk_too_deep@" + pos});
  EXPECT_EQ(cap.Reports()[0].Text(), pos + ": Chunks nested too deeply.");
  EXPECT_EQ(DepthOf(root), levels);
  ASSERT_EQ(root->FieldArray.GetCnt(), 2);
  EXPECT_EQ(S(root->FieldArray.FetchAt(1)->Name), "b");

  mrv_CUtilPtr<mrv_CUtilSnkChunk> chunk = root;
  for (int i = 0; i < levels; ++i) chunk = chunk->FieldArray.FetchAt(0)->ChunkArray.FetchAt(0);
  EXPECT_EQ(chunk->FieldArray.GetCnt(), 0);
  EXPECT_EQ(S(chunk->Info), pos);
}

TEST_F(SnkTextReadTest, HugeNestingNeitherCrashesNorRepeatsTheError) {
  std::string text;
  // No chunk is closed. The first one beyond the limit is reported once and the rest is skipped up
  // to the end of the stream; the chunks up to the limit then report that they are not closed,
  // while the skipped one does not.
  for (int i = 0; i < 100000; ++i) text += "a{";
  Parse(text);
  int tooDeep = 0;
  int notClosed = 0;
  for (const std::string& m : Messages()) {
    tooDeep += m.rfind("chunk_too_deep@", 0) == 0;
    notClosed += m.rfind("unexpected_eos@", 0) == 0;
  }
  EXPECT_EQ(tooDeep, 1);
  EXPECT_EQ(notClosed, c_mrvSnkMaxChunkDepth);

  cap.eval.reports.clear();
  // A brace where a field should be gives one error at its own place, not one per brace. At the
  // top level it ends the document; within a chunk the skip runs to the end of the stream.
  EXPECT_EQ(DumpOf(std::string(100000, '{')), "");
  EXPECT_EQ(Messages(), std::vector<std::string>{"expect_eos@f|1,1"});
  cap.eval.reports.clear();
  EXPECT_EQ(DumpOf("a {" + std::string(100000, '{')), "a({})");
  EXPECT_EQ(Messages(), std::vector<std::string>{"expect_chunk_end@f|1,4"});
}

// --- reading in blocks ------------------------------------------------------------

// Hands every operation on to another stream, as a type of its own: the
// lexer reads such a stream a byte at a time.
class CByteStream : public mrv_CUtilStreamDeleg {
 public:
  explicit CByteStream(mrv_CUtilStream* target) : m_target(target) {}
  mrv_CUtilStream* DelegGetTarget() override { return m_target; }

 private:
  mrv_CUtilPtr<mrv_CUtilStream> m_target;
};

mrv_CUtilPtr<mrv_CUtilMemStream> MemStreamOf(const std::string& bytes) {
  mrv_CUtilPtr<mrv_CUtilMemStream> stream(new mrv_CUtilMemStream(nullptr, "", "f"));
  stream->Write(static_cast<int>(bytes.size()),
                reinterpret_cast<const unsigned char*>(bytes.data()));
  stream->SetPos(0);
  return stream;
}

// The positions of every node, in order.
void DumpInfo(std::string& out, const mrv_CUtilSnkChunk* chunk) {
  // An empty Info still leaves its semicolon, so a missing position shows as a difference.
  out += S(chunk->Info) + ";";
  for (int i = 0; i < chunk->FieldArray.GetCnt(); ++i) {
    const mrv_CUtilSnkField* field = chunk->FieldArray.FetchAt(i);
    out += S(field->Info) + ";";
    for (int j = 0; j < field->ChunkArray.GetCnt(); ++j)
      DumpInfo(out, field->ChunkArray.FetchAt(j));
  }
}

// An ahead stream over child that has looked at the first count bytes, as
// a reader does that detects the format first.
mrv_CUtilPtr<mrv_CUtilStream> AheadOf(mrv_CUtilStream* child, int count) {
  mrv_CUtilPtr<mrv_CUtilAheadStream> ahead(new mrv_CUtilAheadStream(nullptr, "", child));
  int pending = 0;
  const unsigned char* data = nullptr;
  // Asking for count bytes moves the child on, while the ahead stream still has them to deliver.
  // The answer itself is not needed; the child may hold fewer bytes than asked for.
  ahead->QueryAhead(pending, data, count);
  return ahead.Get();
}

// What the stream delivers from where it stands.
std::string RestOf(mrv_CUtilStream* stream) {
  std::string rest;
  unsigned char buf[4096];
  // Stops at 0 and at a negative count. The stream is used up afterwards, so its position has to
  // be checked before.
  for (int n; (n = stream->ReadPartial(sizeof buf, buf)) > 0;) {
    rest.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
  }
  return rest;
}

// A folder of its own, removed with its files.
struct CTempDir {
  CTempDir() {
    // mkdtemp writes the name it made over the X letters, so the array has to be writable. If it
    // fails, path stays empty, which the test checks and the destructor respects.
    char templ[] = "/tmp/snk_textlex_XXXXXX";
    if (mkdtemp(templ) != nullptr) path = templ;
  }
  ~CTempDir() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
  std::string File(const std::string& name, const std::string& bytes) const {
    const std::string file = path + "/" + name;
    // The temporary closes at the end of the statement, so the bytes are written out before a
    // stream opens the file.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  std::string path;
};

TEST_F(SnkTextReadTest, StreamStandsRightAfterTheDocument) {
  struct Case {
    std::string text;
    int64_t pos;
  };
  // pos is the offset behind the end mark, which belongs to the document: $ at offset 4 gives 5,
  // the zero byte at 3 gives 4. Without either it is the length, 3 bytes of byte order mark and 3
  // of text. The 40000 blanks move the end far from the start or leave much unread behind it.
  const Case cases[] = {
      {"a 1 $ b 2", 5},
      {std::string("a 1\0b 2", 7), 4},
      {std::string(40000, ' ') + "a 1$ b", 40004},
      {"a 1 $" + std::string(40000, ' '), 5},
      {"\xEF\xBB\xBF"
       "a 1",
       6},
  };
  CTempDir dir;
  ASSERT_FALSE(dir.path.empty());
  constexpr int c_modeRead = c_mrvSysFileRead | c_mrvSysFileExisting;
  for (const Case& c : cases) {
    bytes.assign(c.text.begin(), c.text.end());
    // c refers into cases, so the difference is its index and each case gets a file of its own.
    const mrv_CUtilStr path = dir.File("f" + std::to_string(&c - cases), c.text).c_str();
    // Each stream read, and the one that tells where the reading stopped:
    // behind an ahead stream its child. Read in blocks (a child with known
    // positions, no more than a block looked at), the child is set back right
    // after the document too; read a byte at a time, it stands after the
    // document or after the bytes looked at, whichever comes later.
    struct Kind {
      const char* label;
      mrv_CUtilPtr<mrv_CUtilStream> stream;
      mrv_CUtilPtr<mrv_CUtilStream> positioned;
      int64_t pos;
    };
    std::vector<Kind> kinds;
    const auto add = [&](const char* label, mrv_CUtilStream* stream) {
      kinds.push_back({label, stream, stream, c.pos});
    };
    const auto addAhead = [&](const char* label, mrv_CUtilStream* child, int count, bool knownPos) {
      // The child cannot have moved past its end. For a 1 $ b 2, 9 bytes long, a count of 21 means
      // 9 looked at: read in blocks the child goes back to 5, by byte it stays at 9. Where 40000
      // blanks lead, the document ends at 40004, far beyond the 21.
      const int64_t lookedAt = std::min<int64_t>(count, static_cast<int64_t>(c.text.size()));
      const bool blocks = knownPos && lookedAt <= Lex::c_blockSize;
      kinds.push_back(
          {label, AheadOf(child, count), child, blocks ? c.pos : std::max(c.pos, lookedAt)});
    };
    add("given", Stream());
    add("memory", MemStreamOf(c.text));
    add("by byte", new CByteStream(Stream()));
    add("file", new mrv_CUtilFile(cap.Handler(), "", "", path, c_modeRead));
    add("cached file", new mrv_CUtilCachedFile(cap.Handler(), "", "", path, c_modeRead, -1));
    add("cached file, large window",
        new mrv_CUtilCachedFile(cap.Handler(), "", "", path, c_modeRead, 1 << 16));
    addAhead("ahead, memory", MemStreamOf(c.text), 21, true);
    addAhead("ahead, cached file",
             new mrv_CUtilCachedFile(cap.Handler(), "", "", path, c_modeRead, -1), 21, true);
    addAhead("ahead, more than a block looked at", MemStreamOf(c.text), Lex::c_blockSize + 1, true);
    addAhead("ahead, by byte", new CByteStream(Stream()), 21, false);
    for (const Kind& kind : kinds) {
      mrv_CUtilPtr<mrv_CUtilSnkChunk> root;
      Read::ReadData(cap.Handler(), "", kind.stream, false, format, root);
      std::string dump;
      Dump(dump, root);
      EXPECT_EQ(dump, "a(1)") << kind.label << " " << c.pos;
      // Asked before RestOf, which moves the stream on. The rest is the same for each kind,
      // because an ahead stream first delivers the bytes it has stored, wherever its child stands.
      EXPECT_EQ(kind.positioned->GetPos(), kind.pos) << kind.label << " " << c.pos;
      EXPECT_EQ(RestOf(kind.stream), c.text.substr(static_cast<size_t>(c.pos)))
          << kind.label << " " << c.pos;
    }
  }
  EXPECT_TRUE(cap.Reports().empty());
}

// The lexer gives back what it read ahead as it goes. Without a handler a
// stream that cannot take the bytes back throws: that must neither end the
// process nor hide the error that abandoned a read.
TEST_F(SnkTextReadTest, StreamThatCannotTakeBytesBackEndsNothing) {
  // The code thrown, if any.
  const auto read = [&](const std::string& text, mrv_CUtilPtr<mrv_CUtilSnkChunk>& root) {
    mrv_CUtilPtr<SeekFailStream> child;
    const std::vector<unsigned char> data(text.begin(), text.end());
    std::string thrown;
    try {
      // A null handler turns errors into exceptions, the failing step back included.
      // SeekFailCacheOf sets child, which is kept here to count the attempts once the read is
      // over.
      Read::ReadData(nullptr, "", SeekFailCacheOf(child, data), false, format, root);
    } catch (const mrv_CUtilMsg& msg) {
      thrown = S(msg.Code);
    }
    EXPECT_GT(child->SetPosCnt, 0) << text;  // the cache had to go back
    return thrown;
  };
  mrv_CUtilPtr<mrv_CUtilSnkChunk> root;
  // The document is complete at $, so the bytes behind it have to go back. That fails, yet the
  // tree is there and nothing is thrown.
  EXPECT_EQ(read("a 1 2 3 4 5 6 7 8 9 $ xy", root), "");
  std::string dump;
  Dump(dump, root);
  EXPECT_EQ(dump, "a(1 2 3 4 5 6 7 8 9)");
  // The illegal character abandons this read. Its code has to arrive, and not that of the step
  // back that fails on the way out.
  EXPECT_EQ(read("a 1 2 3 4 5 6 7 8 9 @ xy", root), "snake.text.lex.illegal_char");
}

TEST_F(SnkTextReadTest, BlockBoundariesChangeNothing) {
  // Read in blocks and a byte at a time, the same text gives the same tree,
  // positions and reports. Blanks lead up to the end of the first block,
  // which the padding then moves across each construct of the pattern.
  const std::string clean =
      "n_1 12 -3.5e2 0x1F \"ab\\tc\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\" & \"d\" "
      "\xC3\xA9t\\x41 1.25\r\n// c\n/* x */ k {m 1}\xEF\xBB\xBF  ## \"\n 7\n";
  // Left out of the UTF-16 variant, where these bytes would mean other characters; the lone
  // surrogate below takes their part.
  const std::string broken = "x \xC3( \xFF\xE2\x82 y\n";  // undecodable bytes
  // Turns the pattern into UTF-16 without a mark, which comes once, from the head of the variant.
  mrv_CUtilPtr<mrv_CUtilMemStream> wide(new mrv_CUtilMemStream(nullptr, "", "f"));
  mrv_CUtilUnicodeStream::WriteStr(wide, 5, mrv_CUtilStr(clean.c_str()));
  std::string cleanLe(reinterpret_cast<const char*>(wide->GetData()), wide->GetDataSize());
  cleanLe += std::string(
      "\x00\xD8"
      "a\0",
      4);  // a lone high surrogate
  struct Variant {
    int format;
    std::string head;
    std::string pattern;
    std::string space;
  };
  const Variant variants[] = {
      {1, "", clean + broken, " "},
      {3, "\xEF\xBB\xBF", clean + broken, " "},
      {5, "\xFF\xFE", cleanLe, std::string(" \0", 2)},
  };
  for (const Variant& v : variants) {
    const size_t unit = v.space.size();
    // The blanks end about two patterns before the end of the block. With pad 0 that end falls
    // near the end of the second copy, and a further pad moves it one unit back through that copy,
    // so the cut visits the places of the pattern in turn. The pattern must not be longer than
    // half a block: the subtraction is unsigned and would wrap.
    const size_t leadCount = (Lex::c_blockSize - 2 * v.pattern.size()) / unit;
    for (size_t pad = 0; pad < v.pattern.size() / unit; ++pad) {
      std::string text = v.head;
      for (size_t i = 0; i < leadCount + pad; ++i) text += v.space;
      // Two copies just reach the end of the block; the others give the next block something to
      // read.
      for (int i = 0; i < 4; ++i) text += v.pattern;
      // A byte at a time first; then in blocks from memory, from a stream
      // cache, and from an ahead stream over a cache that has looked at the
      // first bytes.
      const mrv_CUtilPtr<mrv_CUtilStream> streams[] = {
          new CByteStream(MemStreamOf(text)), MemStreamOf(text),
          new mrv_CUtilStreamCache(MemStreamOf(text), mrv_CUtilStreamCache::c_defaultCacheSize),
          AheadOf(new mrv_CUtilStreamCache(MemStreamOf(text), 1 << 16), 21)};
      std::string results[std::size(streams)];
      for (size_t i = 0; i < std::size(streams); ++i) {
        cap.eval.reports.clear();
        mrv_CUtilPtr<mrv_CUtilSnkChunk> root;
        Read::ReadData(cap.Handler(), "", streams[i], false, format, root);
        EXPECT_EQ(format, v.format);
        Dump(results[i], root);
        DumpInfo(results[i], root);
        for (const std::string& m : Messages()) results[i] += m + ";";
        // The stream read by byte comes first and is the measure for the others. Tree, positions
        // and reports are in one string, so a single comparison covers them.
        ASSERT_EQ(results[i], results[0]) << v.format << " " << pad << " " << i;
      }
    }
  }
}

}  // namespace
