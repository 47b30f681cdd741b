// The JSON form of snake trees: round trips, JSON from another program, and
// every report with its position.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "snk_json.h"
#include "support/capture_eval.h"
#include "support/run_program.h"
#include "sys/sys_file.h"
#include "util/snake/util_snk_work.h"
#include "util/stream/util_file.h"
#include "util/stream/util_memstream.h"

namespace {

using ChunkPtr = mrv_CUtilPtr<mrv_CUtilSnkChunk>;
using FieldPtr = mrv_CUtilPtr<mrv_CUtilSnkField>;

constexpr char c_inName[] = "in.json";
constexpr char c_outName[] = "out.json";

// Puts the bytes into a memory stream by count and not as a C string, so an input with a zero byte
// arrives whole.
mrv_CUtilPtr<mrv_CUtilMemStream> StreamOf(const std::string& bytes) {
  const mrv_CUtilPtr<mrv_CUtilMemStream> stream(new mrv_CUtilMemStream(nullptr, "test", c_inName));
  stream->Write(static_cast<int>(bytes.size()),
                reinterpret_cast<const unsigned char*>(bytes.data()));
  // Writing leaves the position behind the last byte; without the step back to 0 the reader would
  // find no input.
  stream->SetPos(0);
  return stream;
}

ChunkPtr Read(const std::string& json, mrv_CUtilMsgHandler* handler) {
  return SnkReadJson(handler, c_inName, StreamOf(json));
}

// The text written; ok tells what the writer returned.
std::string Write(mrv_CUtilSnkChunk* root, mrv_CUtilMsgHandler* handler, bool* ok = nullptr) {
  const mrv_CUtilPtr<mrv_CUtilMemStream> out(new mrv_CUtilMemStream(nullptr, "test", c_outName));
  const bool written = SnkWriteJson(handler, c_outName, out, root);
  if (ok) *ok = written;
  return std::string(reinterpret_cast<const char*>(out->GetData()), out->GetDataSize());
}

// Builds a field from plain lists, so a test can state a tree in one expression. Lists left out
// leave their arrays empty, and a null chunk goes in as null, which the writer test needs.
FieldPtr MakeField(const char* name, std::initializer_list<int> ints = {},
                   std::initializer_list<float> floats = {},
                   std::initializer_list<mrv_CUtilStr> strs = {},
                   std::initializer_list<ChunkPtr> chunks = {}) {
  const FieldPtr field(new mrv_CUtilSnkField);
  field->Name = name;
  for (int value : ints) field->IntArray.InsertBack(value);
  for (float value : floats) field->FloatArray.InsertBack(value);
  for (const mrv_CUtilStr& text : strs) field->StrArray.InsertBack(text);
  for (const ChunkPtr& chunk : chunks) field->ChunkArray.InsertBack(chunk);
  return field;
}

ChunkPtr MakeChunk(std::initializer_list<FieldPtr> fields) {
  const ChunkPtr chunk(new mrv_CUtilSnkChunk);
  for (const FieldPtr& field : fields) chunk->FieldArray.InsertBack(field);
  return chunk;
}

// A text that holds a zero byte, which only a raw entry can make.
mrv_CUtilStr WithZero(const char* chars, int len) {
  // The length is passed because a C string would end at the zero: of the 7 bytes of "cut\0off"
  // only "cut" would be taken.
  return mrv_CUtilStr(mrv_CUtilStrEntry::AllocCopy(len, chars));
}

// IsChunkEqual compares floats by value, so -0 equals 0: the bits apart.
void CollectFloatBits(mrv_CUtilSnkChunk* chunk, std::vector<uint32_t>& bits) {
  // A null chunk adds nothing, but the fields must not be null. A tree with null fields is
  // therefore compared through a second tree without them, as in OneFieldToALineInKeyOrder.
  for (int i = 0; chunk && i < chunk->FieldArray.GetCnt(); ++i) {
    const mrv_CUtilSnkField* field = chunk->FieldArray.FetchAt(i);
    for (int k = 0; k < field->FloatArray.GetCnt(); ++k) {
      // The sign of zero shows here: 0.0f gives 0x00000000 and -0.0f gives 0x80000000.
      bits.push_back(std::bit_cast<uint32_t>(field->FloatArray.GetAt(k)));
    }
    for (int k = 0; k < field->ChunkArray.GetCnt(); ++k) {
      CollectFloatBits(field->ChunkArray.FetchAt(k), bits);
    }
  }
}

void ExpectSameTree(mrv_CUtilSnkChunk* expected, mrv_CUtilSnkChunk* actual) {
  // This assertion leaves only the helper and not the calling test, but it keeps the code below
  // from working on a null tree.
  ASSERT_NE(actual, nullptr);
  EXPECT_TRUE(mrv_CUtilSnkWork::IsChunkEqual(expected, actual));
  std::vector<uint32_t> want, got;
  CollectFloatBits(expected, want);
  CollectFloatBits(actual, got);
  EXPECT_EQ(want, got);
}

std::string ReportsText(const ScopedCapture& capture) {
  std::string text;
  for (const auto& report : capture.Reports()) text += report.Code() + " " + report.Text() + "\n";
  return text;
}

// Trees that go where writers and readers tend to slip: nesting, empty
// fields, repeated names, the ends of the int range, floats at the edges
// of theirs, and texts full of what JSON must escape.
class RandomTree {
 public:
  // The tree depends on nothing but the seed, as std::mt19937 gives the same numbers everywhere,
  // so the seed in a failure's trace is enough to build the tree again.
  explicit RandomTree(unsigned seed) : m_rng(seed) {}

  ChunkPtr Chunk(int fieldCnt, int depth) {
    const ChunkPtr chunk(new mrv_CUtilSnkChunk);
    for (int i = 0; i < fieldCnt; ++i) chunk->FieldArray.InsertBack(Field(depth));
    return chunk;
  }

 private:
  FieldPtr Field(int depth) {
    static const char* const c_names[] = {"",       "node", "node", "x y", "\xc3\xa9t\xc3\xa9",
                                          "q\"b\\s"};
    const FieldPtr field(new mrv_CUtilSnkField);
    field->Name = c_names[Below(std::size(c_names))];
    // One field in four holds nothing at all.
    if (Below(4) == 0) return field;
    for (int n = Below(4); n > 0; --n) field->IntArray.InsertBack(Int());
    for (int n = Below(5); n > 0; --n) field->FloatArray.InsertBack(Float());
    for (int n = Below(3); n > 0; --n) field->StrArray.InsertBack(Text());
    // Only fields at depth 0 to 2 get chunks, so the lowest chunks lie three levels below the
    // root. The bound keeps the mutual recursion with Chunk short whatever numbers are drawn.
    for (int n = depth < 3 ? Below(3) : 0; n > 0; --n) {
      field->ChunkArray.InsertBack(Chunk(Below(4), depth + 1));
    }
    return field;
  }

  int Int() {
    static const int c_ints[] = {INT_MIN, INT_MAX, 0, -1, 1};
    if (Below(2) == 0) return c_ints[Below(std::size(c_ints))];
    return static_cast<int>(m_rng());
  }

  float Float() {
    // 1e-45f rounds to the smallest denormal, FLT_MIN is the smallest normal value, and 16777217
    // is 2^24 + 1, which a float cannot hold and stores as 16777216.
    static const float c_floats[] = {0.1f,    1e-45f, FLT_MAX,     -FLT_MAX, -0.0f,    0.0f,
                                     FLT_MIN, 1.0f,   16777217.0f, 3.0e-39f, 123456.7f};
    if (Below(2) == 0) return c_floats[Below(std::size(c_floats))];
    // Any finite bit pattern, denormals included.
    for (;;) {
      // The generator's result type may be wider than 32 bits, and std::bit_cast takes only types
      // of equal size, hence the inner cast.
      const float value = std::bit_cast<float>(static_cast<uint32_t>(m_rng()));
      // Patterns whose exponent bits are all ones, 1 in 256, are infinities or NaNs, and JSON has
      // no number for them. They are drawn again.
      if (std::isfinite(value)) return value;
    }
  }

  mrv_CUtilStr Text() {
    // Each piece is whole UTF-8, so a text joined from them is valid and the writer must pass it
    // without a report. None holds a zero byte, at which c_str() below would end the text.
    static const char* const c_pieces[] = {"\"",
                                           "\\",
                                           "/",
                                           "\n",
                                           "\r",
                                           "\t",
                                           "\x01",
                                           "\x1f",
                                           "\x7f",
                                           "plain",
                                           " ",
                                           "\xc3\xa9",
                                           "\xe2\x82\xac",      // e acute, euro
                                           "\xf0\x9d\x84\x9e",  // G clef
                                           "\xef\xbb\xbf"};     // U+FEFF
    std::string text;
    for (int n = Below(7); n > 0; --n) text += c_pieces[Below(std::size(c_pieces))];
    return text.c_str();
  }

  // A number from 0 to n - 1, so n must not be 0. With n as the size of a list it is a valid index
  // into it.
  int Below(size_t n) { return static_cast<int>(m_rng() % n); }

  std::mt19937 m_rng;
};

TEST(SnkJsonRoundTrip, RandomTreesComeBackEqualWithFloatsBitIdentical) {
  size_t biggest = 0;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    // Big enough that the reader refills its block many times.
    const ChunkPtr tree = RandomTree(seed).Chunk(static_cast<int>(seed) * 60, 0);
    ScopedCapture capture;
    bool ok = false;
    const std::string json = Write(tree, capture.Handler(), &ok);
    EXPECT_TRUE(ok);
    biggest = std::max(biggest, json.size());
    // LF line ends only: every CR of a text is escaped.
    EXPECT_EQ(json.find('\r'), std::string::npos);
    EXPECT_EQ(json.back(), '\n');

    const ChunkPtr back = Read(json, capture.Handler());
    ExpectSameTree(tree, back);
    // Writing what was read gives the same bytes.
    EXPECT_EQ(Write(back, capture.Handler()), json);
    EXPECT_EQ(ReportsText(capture), "");
  }
  // Guards the test itself: 2u << 16 is 131072 bytes, and shorter documents might not make the
  // reader refill its block often enough.
  EXPECT_GT(biggest, 2u << 16);
}

TEST(SnkJsonWrite, OneFieldToALineInKeyOrder) {
  // A null field is left out, a null chunk stands as an empty one, empty
  // value arrays are left out and a text ends at its first zero byte.
  const ChunkPtr root = MakeChunk({
      MakeField("scene", {}, {}, {"Harbour \"at\" dusk"}),
      FieldPtr(),
      MakeField("node", {1, -2}, {0.5f, -0.0f, 1e-45f, 0.1f},
                {"a\\b", "tab\there\x01", "\xc3\xa9", WithZero("cut\0off", 7)},
                {MakeChunk({MakeField("mesh", {INT_MIN})}), ChunkPtr(), MakeChunk({})}),
      MakeField(""),
  });
  const char* const c_expected =
      "[\n"
      "  {\"name\": \"scene\", \"strs\": [\"Harbour \\\"at\\\" dusk\"]},\n"
      "  {\"name\": \"node\", \"ints\": [1, -2], \"floats\": [0.5, -0, 1e-45, 0.1], "
      "\"strs\": [\"a\\\\b\", \"tab\\there\\u0001\", \"\xc3\xa9\", \"cut\"], \"chunks\": [\n"
      "    [\n"
      "      {\"name\": \"mesh\", \"ints\": [-2147483648]}\n"
      "    ],\n"
      "    [],\n"
      "    []\n"
      "  ]},\n"
      "  {\"name\": \"\"}\n"
      "]\n";
  ScopedCapture capture;
  bool ok = false;
  const std::string json = Write(root, capture.Handler(), &ok);
  EXPECT_EQ(json, c_expected);
  EXPECT_TRUE(ok);

  // The tree read back cannot equal root, so the expected one is spelled out: the null field is
  // gone, the null chunk is an empty chunk, and "cut\0off" is "cut".
  const ChunkPtr expected = MakeChunk({
      MakeField("scene", {}, {}, {"Harbour \"at\" dusk"}),
      MakeField("node", {1, -2}, {0.5f, -0.0f, 1e-45f, 0.1f},
                {"a\\b", "tab\there\x01", "\xc3\xa9", "cut"},
                {MakeChunk({MakeField("mesh", {INT_MIN})}), MakeChunk({}), MakeChunk({})}),
      MakeField(""),
  });
  ExpectSameTree(expected, Read(json, capture.Handler()));
  EXPECT_EQ(ReportsText(capture), "");

  EXPECT_EQ(Write(nullptr, capture.Handler()), "[]\n");
  EXPECT_EQ(Write(MakeChunk({}), capture.Handler()), "[]\n");
}

TEST(SnkJsonWrite, WhatJsonCannotHoldIsReportedAndTheRestStaysValid) {
  struct Case {
    const char* label;
    FieldPtr field;
    const char* info;  // the field's, or none
    const char* code;
    int reports;
    const char* line;  // the field as written
  };
  const float inf = INFINITY;
  // A text is cut at its first bad byte: "ab\xff" "cd" gives "ab". That literal is split because
  // "\xffcd" would be taken as one long hex escape. The bytes \xed\xa0\x80 encode U+D800, and
  // \xc0\xaf is a two-byte form of '/', whose only valid form is the single byte 0x2F.
  const Case c_cases[] = {
      {"non-finite floats left out", MakeField("f", {}, {1, inf, NAN, 2}), "src.snk|4,2",
       "tools/snk/snk_json.float_not_finite", 2, R"({"name": "f", "floats": [1, 2]})"},
      {"no finite float left", MakeField("f", {}, {-inf}), nullptr,
       "tools/snk/snk_json.float_not_finite", 1, R"({"name": "f"})"},
      {"bad byte in a string",
       MakeField("s", {}, {},
                 {"ab\xff"
                  "cd"}),
       nullptr, "tools/snk/snk_json.not_utf8", 1, R"({"name": "s", "strs": ["ab"]})"},
      {"cut sequence in a name", MakeField("n\xc3"), "src.snk|9,1", "tools/snk/snk_json.not_utf8",
       1, R"({"name": "n"})"},
      {"encoded surrogate", MakeField("s", {}, {}, {"x\xed\xa0\x80"}), nullptr,
       "tools/snk/snk_json.not_utf8", 1, R"({"name": "s", "strs": ["x"]})"},
      {"overlong form", MakeField("s", {}, {}, {"\xc0\xaf"}), nullptr,
       "tools/snk/snk_json.not_utf8", 1, R"({"name": "s", "strs": [""]})"},
  };
  for (const Case& c : c_cases) {
    SCOPED_TRACE(c.label);
    // Info lives in the field the pointer refers to, so it can be set though the case is const. It
    // must be there before the write, as the reports take their place from it.
    if (c.info) c.field->Info = c.info;
    ScopedCapture capture;
    bool ok = true;
    const std::string json = Write(MakeChunk({c.field}), capture.Handler(), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(json, std::string("[\n  ") + c.line + "\n]\n");
    ASSERT_EQ(capture.Reports().size(), static_cast<size_t>(c.reports)) << ReportsText(capture);
    for (const auto& report : capture.Reports()) {
      EXPECT_EQ(report.Code(), c.code);
      // A field with Info is reported at its source position, one without it under the name of the
      // output.
      EXPECT_EQ(report.Info(0), c.info ? c.info : c_outName);
    }
    // The output is JSON of the form all the same.
    ScopedCapture readCapture;
    EXPECT_NE(Read(json, readCapture.Handler()), nullptr) << ReportsText(readCapture);
  }

  ScopedCapture capture;
  const FieldPtr field = MakeField("f", {}, {inf});
  field->Info = "src.snk|4,2";
  Write(MakeChunk({field}), capture.Handler());
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].Text(),
            "src.snk|4,2: Float value inf is not finite, which JSON cannot hold: left out.");
  try {
    Write(MakeChunk({MakeField("bad\xff")}), nullptr);
    ADD_FAILURE() << "no throw without a handler";
  } catch (const mrv_CUtilMsg& msg) {
    EXPECT_STREQ(msg.Code.GetChars(), "tools/snk/snk_json.not_utf8");
  }
}

class SnkJsonForeign : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name over the X's, so the template must be a writable array and
    // not a literal.
    char templ[] = "/tmp/test_snk_json_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    m_dir = templ;
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }

  std::filesystem::path m_dir;
};

TEST_F(SnkJsonForeign, PythonsJsonReadsIntoTheTree) {
  // Keys in another order, "name" last or between the others, \u escapes
  // (ensure_ascii) with a surrogate pair, floats as Python prints doubles,
  // an integer among the floats, empty arrays, the file spread over lines.
  const char* const c_script = R"(
import json, sys
doc = [
    {"chunks": [[{"floats": [0.1, 1e-45, 3.4028234663852886e38, -0.0, 100], "name": "leaf"}], []],
     "ints": [-2147483648, 2147483647], "name": "node"},
    {"strs": ["caf\u00e9", "\U0001d11e", "q\"b\\s/\n\t\x01"], "name": "t\u00e9xt"},
    {"name": ""},
    {"ints": [], "name": "dup", "floats": []},
    {"name": "dup", "strs": [], "chunks": []},
]
with open(sys.argv[1], "w") as out:
    json.dump(doc, out, indent=2)
)";
  const std::string path = (m_dir / "python.json").string();
  const RunResult run = RunProgram("/usr/bin/env", {"python3", "-c", c_script, path});
  ASSERT_EQ(run.status, 0) << run.err;

  const ChunkPtr expected = MakeChunk({
      MakeField("node", {INT_MIN, INT_MAX}, {}, {},
                {MakeChunk({MakeField("leaf", {}, {0.1f, 1e-45f, FLT_MAX, -0.0f, 100.0f})}),
                 MakeChunk({})}),
      MakeField("t\xc3\xa9xt", {}, {}, {"caf\xc3\xa9", "\xf0\x9d\x84\x9e", "q\"b\\s/\n\t\x01"}),
      MakeField(""),
      MakeField("dup"),
      MakeField("dup"),
  });
  ScopedCapture capture;
  const mrv_CUtilPtr<mrv_CUtilFile> file(
      new mrv_CUtilFile(capture.Handler(), "test", path.c_str(), path.c_str(),
                        c_mrvSysFileRead | c_mrvSysFileExisting));
  ASSERT_TRUE(file->IsValid()) << ReportsText(capture);
  // Runs on the same stream as the read that follows, so it must leave the position at the start,
  // or the read would begin too late.
  EXPECT_TRUE(SnkIsJsonStream(file));
  ExpectSameTree(expected, SnkReadJson(capture.Handler(), path.c_str(), file));
  EXPECT_EQ(ReportsText(capture), "");
}

TEST(SnkJsonRead, TakesBlanksByteOrderMarkAndEveryNumberForm) {
  struct Case {
    const char* json;
    ChunkPtr expected;
  };
  const Case c_cases[] = {
      {"\xef\xbb\xbf \t[ ]\r\n\n", MakeChunk({})},
      {R"([{"name":"f","floats":[1E2,0.5e-3,-7,1e-50,-1e-50,3.4028235e38]}])",
       MakeChunk({MakeField("f", {}, {100.0f, 0.0005f, -7.0f, 0.0f, -0.0f, FLT_MAX})})},
      {R"([{"name":"f","floats":[0.00000000000000000000000000000000000000000000000001]}])",
       MakeChunk({MakeField("f", {}, {0.0f})})},
      {R"([{"name":"i","ints":[-0,0,-2147483648]}])", MakeChunk({MakeField("i", {0, 0, INT_MIN})})},
      // A snake text ends at a zero character.
      {R"([{"name":"z\u0000gone","strs":["\u00e9\u0000x"]}])",
       MakeChunk({MakeField("z", {}, {}, {"\xc3\xa9"})})},
  };
  for (const Case& c : c_cases) {
    SCOPED_TRACE(c.json);
    ScopedCapture capture;
    ExpectSameTree(c.expected, Read(c.json, capture.Handler()));
    EXPECT_EQ(ReportsText(capture), "");
  }
}

TEST(SnkJsonRead, MalformedAndOffFormInputsGiveOneReportWithPosition) {
  struct Case {
    std::string json;
    const char* code;
    const char* pos;
  };
  // Lines and columns count from 1 and name the place of the fault: "  [" ends after 3 characters
  // and is reported at column 4. In the two-line input x is at column 30, as columns count
  // characters; bytes would give 33. 3.5e38 fits a double but no float and is float_range, while
  // 1e400 fits neither and is syntax. A missing "name" is reported at the field's opening brace.
  const Case c_cases[] = {
      {"", "syntax", "1,1"},
      {"  [", "syntax", "1,4"},
      {R"([{"name": "a"},])", "syntax", "1,16"},
      {R"([{"name": "a" "ints": []}])", "syntax", "1,15"},
      {R"([{"name" "a"}])", "syntax", "1,10"},
      {R"([{"name": "a\x"}])", "syntax", "1,13"},
      {R"([{"name": "a\u12G4"}])", "syntax", "1,13"},
      {R"([{"name": "\ud800\u0041"}])", "syntax", "1,12"},
      {"[{\"name\": \"ab\xc3(\"}]", "syntax", "1,14"},
      {"[{\"name\": \"a\nb\"}]", "syntax", "1,13"},
      {R"([{"name": "a", "ints": [01]}])", "syntax", "1,26"},
      {R"([{"name": "a", "floats": [1e400]}])", "syntax", "1,27"},
      {"[\n  {\"name\": \"\xc3\xa9\xe2\x82\xac\", \"ints\": [1, x]}\n]", "syntax", "2,30"},
      // U+FEFF takes no column, as in the snake text reader's count.
      {"[{\"name\": \"\xef\xbb\xbfx\", \"ints\": [1.5]}]", "form", "1,25"},
      {R"({"name": "a"})", "form", "1,1"},
      {"5", "form", "1,1"},
      {"[5]", "form", "1,2"},
      {"[[]]", "form", "1,2"},
      {"[{}]", "form", "1,2"},
      {R"([{"ints": [1]}, {"name": 2}])", "form", "1,2"},
      {R"([{"name": 1}, {"name": 2}])", "form", "1,11"},
      {R"([{"name": null}])", "form", "1,11"},
      {R"([{"name": "a", "nmae": 1}])", "form", "1,16"},
      {R"([{"name": "a", "ints": [], "ints": []}])", "form", "1,28"},
      {R"([{"name": "a", "ints": 1}])", "form", "1,24"},
      {R"([{"name": "a", "ints": [1.5]}])", "form", "1,25"},
      {R"([{"name": "a", "ints": [1e3]}])", "form", "1,25"},
      {R"([{"name": "a", "floats": ["1"]}])", "form", "1,27"},
      {R"([{"name": "a", "strs": [true]}])", "form", "1,25"},
      {R"([{"name": "a", "chunks": {}}])", "form", "1,26"},
      {R"([{"name": "a", "chunks": [5]}])", "form", "1,27"},
      {R"([{"name": "a", "chunks": [[{"name": "b", "strs": [[]]}]]}])", "form", "1,51"},
      {"[] x", "form", "1,4"},
      {std::string("[]\0", 3), "form", "1,3"},
      {"[][]", "form", "1,3"},
      {R"([{"name": "a", "ints": [2147483648]}])", "int_range", "1,25"},
      {R"([{"name": "a", "ints": [-2147483649]}])", "int_range", "1,25"},
      {R"([{"name": "a", "ints": [99999999999999999999999]}])", "int_range", "1,25"},
      {R"([{"name": "a", "floats": [3.5e38]}])", "float_range", "1,27"},
      {R"([{"name": "a", "floats": [-1e39]}])", "float_range", "1,27"},
      {R"([{"name": "a", "floats": [1000000000000000000000000000000000000000]}])", "float_range",
       "1,27"},
      {R"([{"name": "\udc00"}])", "not_utf8", "1,11"},
  };
  for (const Case& c : c_cases) {
    SCOPED_TRACE(c.json);
    ScopedCapture capture;
    EXPECT_EQ(Read(c.json, capture.Handler()), nullptr);
    // Inputs with two faults, such as two fields with a number for "name", still give one report:
    // the first fault ends the read.
    ASSERT_EQ(capture.Reports().size(), 1u) << ReportsText(capture);
    EXPECT_EQ(capture.Reports()[0].mode, c_mrvMsgModeError);
    EXPECT_EQ(capture.Reports()[0].Code(), std::string("tools/snk/snk_json.") + c.code);
    EXPECT_EQ(capture.Reports()[0].Info(0), std::string(c_inName) + "|" + c.pos);
  }
}

TEST(SnkJsonRead, MessagesNameWhatWasExpected) {
  const struct {
    const char* json;
    const char* text;
  } c_cases[] = {
      {"[1 2]", "in.json|1,2: Expecting a field object."},
      {R"([{"name": "a"} 2])",
       "in.json|1,16: JSON syntax error: Missing a comma or ']' after an array element."},
      {R"([{"name": 5}])", "in.json|1,11: Expecting a string as the value of \"name\"."},
      {R"([{"strs": []}])", "in.json|1,2: Expecting the key \"name\" in every field."},
      {R"([{"name": "a", "Ints": []}])",
       "in.json|1,16: Unknown key \"Ints\": a field has the keys \"name\", \"ints\", \"floats\", "
       "\"strs\" and \"chunks\"."},
      {R"([{"name": "a", "ints": [4294967296]}])",
       "in.json|1,25: Integer 4294967296 is out of the 32-bit range."},
      {"[]\n  }", "in.json|2,3: Expecting nothing but blanks after the document."},
  };
  for (const auto& c : c_cases) {
    ScopedCapture capture;
    Read(c.json, capture.Handler());
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].Text(), c.text);
  }
  try {
    Read("[5]", nullptr);
    ADD_FAILURE() << "no throw without a handler";
  } catch (const mrv_CUtilMsg& msg) {
    EXPECT_STREQ(msg.Code.GetChars(), "tools/snk/snk_json.form");
  }
}

TEST(SnkJsonRead, PositionsHoldPastManyBlocksOfMultiByteText) {
  // Lines of characters of two, three and four bytes: columns count
  // characters, and the blocks end inside them.
  std::string prefix = "[\n";
  // A line holds 12 + 90 + 5 = 107 bytes: the opening, ten times 2 + 3 + 4 bytes of text, and the
  // end with \r\n. A thousand of them after "[\n" make 107002 bytes, above the 65536 asked for
  // below.
  for (int i = 0; i < 1000; ++i) {
    prefix += "  {\"name\": \"";
    for (int k = 0; k < 10; ++k) prefix += "\xc3\xbc\xe2\x82\xac\xf0\x9d\x84\x9e";
    prefix += "\"},\r\n";
  }
  ASSERT_GT(prefix.size(), 1u << 16);
  const struct {
    const char* last;
    const char* code;
  } c_cases[] = {
      {R"(  {"name": "x", "ints": [1, x]})", "tools/snk/snk_json.syntax"},
      {R"(  {"name": "x", "ints": [1, "s"]})", "tools/snk/snk_json.form"},
  };
  for (const auto& c : c_cases) {
    ScopedCapture capture;
    EXPECT_EQ(Read(prefix + c.last + "\n]\n", capture.Handler()), nullptr);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].Code(), c.code);
    EXPECT_EQ(capture.Reports()[0].Info(0), "in.json|1002,29");
  }
}

// A chain of chunks depth levels below the root, a field "d" to each.
ChunkPtr NestedTree(int depth) {
  const ChunkPtr root(new mrv_CUtilSnkChunk);
  mrv_CUtilSnkChunk* chunk = root;
  for (int i = 0; i < depth; ++i) {
    const FieldPtr field = MakeField("d");
    const ChunkPtr sub(new mrv_CUtilSnkChunk);
    field->ChunkArray.InsertBack(sub);
    chunk->FieldArray.InsertBack(field);
    // The raw pointer stays valid after sub goes out of scope, because the field holds the chunk
    // and the chunk above holds the field.
    chunk = sub;
  }
  return root;
}

std::string NestedJson(int depth) {
  // Builds the text without the writer, which would cut the tree at the limit. Depth 1 gives
  // [{"name": "d", "chunks": [[]]}]: of the two brackets the first opens the array of chunks and
  // the second the chunk itself.
  std::string json = "[";
  for (int i = 0; i < depth; ++i) json += R"({"name": "d", "chunks": [[)";
  for (int i = 0; i < depth; ++i) json += "]]}";
  return json + "]";
}

TEST(SnkJsonNesting, TheLimitHoldsBothWaysWithoutExhaustingTheStack) {
  {
    // At the limit a tree goes out and comes back whole.
    const ChunkPtr tree = NestedTree(c_mrvSnkMaxChunkDepth);
    ScopedCapture capture;
    bool ok = false;
    const std::string json = Write(tree, capture.Handler(), &ok);
    EXPECT_TRUE(ok);
    ExpectSameTree(tree, Read(json, capture.Handler()));
    EXPECT_EQ(ReportsText(capture), "");
  }
  {
    // One level more is written empty, and refused when read.
    ScopedCapture capture;
    bool ok = true;
    // The chunk at level 1001 is written as [], so the output is still JSON. That empty chunk
    // counts as a level all the same, and so the read below refuses it.
    const std::string json = Write(NestedTree(c_mrvSnkMaxChunkDepth + 1), capture.Handler(), &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].Code(), "tools/snk/snk_json.chunk_too_deep");
    EXPECT_EQ(capture.Reports()[0].Info(0), c_outName);
    EXPECT_EQ(Read(json, capture.Handler()), nullptr);
    ASSERT_EQ(capture.Reports().size(), 2u);
    EXPECT_EQ(capture.Reports()[1].Code(), "tools/snk/snk_json.chunk_too_deep");
  }
  // The report must be the same for both depths, as the reader gives up at the first bracket
  // beyond the limit: 26 * 1001 + 1 is column 26027. How many levels follow makes no difference.
  for (const int depth : {c_mrvSnkMaxChunkDepth + 1, 200000}) {
    SCOPED_TRACE(depth);
    ScopedCapture capture;
    EXPECT_EQ(Read(NestedJson(depth), capture.Handler()), nullptr);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].Code(), "tools/snk/snk_json.chunk_too_deep");
    // The opening bracket of the chunk one level too deep: each level
    // takes 26 characters after the root's bracket.
    EXPECT_EQ(capture.Reports()[0].Text(),
              "in.json|1," + std::to_string(26 * (c_mrvSnkMaxChunkDepth + 1) + 1) +
                  ": Chunks nested deeper than 1000 levels.");
  }
}

TEST(SnkJsonDetect, PathsBySuffixAndStreamsByTheirFirstCharacter) {
  for (const char* path : {"a.json", "dir/B.JSON", "x.Json", ".json"}) {
    EXPECT_TRUE(SnkIsJsonPath(path)) << path;
  }
  for (const char* path : {"json", "a.json.snk", "a_json", "a.jso", ""}) {
    EXPECT_FALSE(SnkIsJsonPath(path)) << path;
  }

  // The first character after an optional byte order mark and blanks decides, and it must be '['.
  // So "{}" is not taken, though it is JSON, nor is an input whose mark is cut after two bytes.
  const struct {
    std::string bytes;
    bool json;
  } c_cases[] = {
      {"[", true},          {" \r\n\t[{", true}, {"\xef\xbb\xbf  [", true}, {"{}", false},
      {"", false},          {"   ", false},      {"// snake\n", false},     {"\xef\xbb\xbf", false},
      {"\xef\xbb[", false}, {"name [", false},
  };
  for (const auto& c : c_cases) {
    SCOPED_TRACE(c.bytes);
    // Looked at from the stream's position, which stays where it was.
    const auto stream = StreamOf("xy" + c.bytes);
    stream->SetPos(2);
    EXPECT_EQ(SnkIsJsonStream(stream), c.json);
    EXPECT_EQ(stream->GetPos(), 2);
  }
}

}  // namespace
