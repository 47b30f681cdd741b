/*
 * Tests the binary snake format by writing trees, reading them back and feeding the readers
 * damaged bytes. There are two ways in: ReadData returns a whole tree, and the sequential reader
 * hands out fields, values and chunks as the caller asks. Inputs are either trees made by
 * TreeMaker from a fixed seed or byte sequences put together by hand. Failures are gathered
 * through a capturing handler, or caught as exceptions when the handler is null. The last test
 * runs both readers over the same input and demands equal outcomes.
 */
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/capture_eval.h"
#include "support/counted.h"
#include "support/seek_fail_stream.h"
#include "support/snk_bytes.h"
#include "util/snake/util_snk_binary.h"
#include "util/snake/util_snk_binaryseq.h"
#include "util/snake/util_snk_work.h"
#include "util/stream/util_givenstream.h"
#include "util/stream/util_memstream.h"
#include "util/stream/util_storage.h"
#include "util/stream/util_streamcache.h"

namespace {

using W = mrv_CUtilSnkWork;
using ChunkPtr = mrv_CUtilPtr<mrv_CUtilSnkChunk>;

constexpr char c_code[] = "util/snake/util_snk_binary.";

Bytes Header(const char* version = "4") {
  // The zeros are added as single characters; adding them as string literals would add nothing,
  // since a literal ends at its first zero. Both the format name and the version are closed by
  // one.
  std::string text = std::string("morvane_snake_binary") + '\0' + version + '\0';
  return Bytes(text.begin(), text.end());
}

// The memory stream reports reading past its end through handler.
mrv_CUtilPtr<mrv_CUtilMemStream> StreamOf(const Bytes& bytes,
                                          mrv_CUtilMsgHandler* handler = nullptr) {
  mrv_CUtilPtr<mrv_CUtilMemStream> s = new mrv_CUtilMemStream(handler, "", "s.snb");
  if (!bytes.empty()) s->Write(static_cast<int>(bytes.size()), bytes.data());
  // Writing leaves the position at the end, so the stream has to go back to 0 before a reader gets
  // it.
  s->SetPos(0);
  return s;
}

std::vector<std::string> Codes(const ScopedCapture& cap) {
  std::vector<std::string> codes;
  for (const CaptureEval::Report& r : cap.Reports()) {
    // Every captured report must be an error; a note would fail the test here, whatever the caller
    // compares.
    EXPECT_EQ(r.mode, c_mrvMsgModeError) << r.Code();
    // Cuts off everything up to the last dot, so "util/snake/util_snk_binary.corrupt" becomes
    // "corrupt".
    codes.push_back(r.Code().substr(r.Code().rfind('.') + 1));
  }
  return codes;
}

using Strs = std::vector<std::string>;

// A random tree: every kind of value, names from a small set so that they
// repeat, some fields deep and some wide. Floats are finite bit patterns,
// -0 and subnormals included.
class TreeMaker {
 public:
  explicit TreeMaker(unsigned seed) : m_rng(seed) {}

  // Builds a chunk of 0 to 5 fields, or 0 to 1 beyond depth 3, so that the tree thins out as it
  // goes down. Field and Chunk call each other, and the recursion ends because Field adds no
  // chunks from depth 12 on.
  ChunkPtr Chunk(int depth) {
    ChunkPtr chunk = new mrv_CUtilSnkChunk;
    const int fields = Pick(depth > 3 ? 2 : 6);
    for (int i = 0; i < fields; ++i) chunk->FieldArray.InsertBack(Field(depth));
    return chunk;
  }

 private:
  mrv_CUtilPtr<mrv_CUtilSnkField> Field(int depth) {
    static const char* const c_names[] = {"a", "pos", "name", "x_1", "\xC3\xA9t\xC3\xA9", "n"};
    mrv_CUtilPtr<mrv_CUtilSnkField> field = new mrv_CUtilSnkField;
    field->Name = c_names[Pick(6)];
    // About one field in eight is wide and may hold up to 299 integers where the others have at
    // most 3, which varies the size of the stored counts.
    const bool wide = Pick(8) == 0;
    for (int i = Pick(wide ? 300 : 4); i > 0; --i) field->IntArray.InsertBack(Int());
    for (int i = Pick(wide ? 100 : 3); i > 0; --i) field->FloatArray.InsertBack(Float());
    for (int i = Pick(wide ? 100 : 3); i > 0; --i) field->StrArray.InsertBack(Str().c_str());
    if (depth < 12) {
      for (int i = Pick(depth < 2 ? 4 : 2); i > 0; --i) {
        field->ChunkArray.InsertBack(Chunk(depth + 1));
      }
    }
    return field;
  }
  // Gives 0 to n - 1, so n must be above zero. Plain modulo keeps the result the same for a given
  // seed, while the standard distributions may differ between libraries.
  int Pick(int n) { return static_cast<int>(m_rng() % static_cast<unsigned>(n)); }
  int Int() {
    // One case in four gives a small value from -100 to 99, one gives an extreme of the type, and
    // the other two give raw random bits.
    switch (Pick(4)) {
      case 0:
        return Pick(200) - 100;
      case 1:
        return Pick(2) ? INT_MAX : INT_MIN;
      default:
        return static_cast<int>(m_rng());
    }
  }
  float Float() {
    static const uint32_t c_special[] = {0x80000000u, 0x00000001u, 0x807fffffu,
                                         0x7f7fffffu, 0x00800000u, 0x00000000u};
    uint32_t bits = Pick(3) == 0 ? c_special[Pick(6)] : static_cast<uint32_t>(m_rng());
    // An exponent of all ones means infinity or NaN. Clearing its top bit makes the number finite:
    // 0x7f800000, infinity, becomes 0x3f800000, which is 1.0.
    if ((bits & 0x7f800000u) == 0x7f800000u) bits &= 0xbfffffffu;  // finite only
    return std::bit_cast<float>(bits);
  }
  std::string Str() {
    static const char* const c_strs[] = {"", "a", "pos", "hello world", "\xE2\x82\xAC", "\x01\x7f"};
    if (Pick(3) == 0) return c_strs[Pick(6)];
    std::string s;
    // Bytes run from 1 to 255. Zero is left out because the text is passed on as a C string and
    // would end there.
    for (int i = Pick(20); i > 0; --i) s += static_cast<char>(1 + Pick(255));
    return s;
  }

  // Each draw advances this state, so the order of the calls is part of what a seed means: one
  // more Pick changes everything after it.
  std::mt19937 m_rng;
};

// IsChunkEqual and every float's bits.
void ExpectSameBits(mrv_CUtilSnkChunk* a, mrv_CUtilSnkChunk* b) {
  // Must come first: the loops below take their counts from a and use them to index b. The float
  // bits are compared separately because 0.0 and -0.0 are equal as numbers.
  ASSERT_TRUE(W::IsChunkEqual(a, b));
  for (int i = 0; i < a->FieldArray.GetCnt(); ++i) {
    mrv_CUtilSnkField* fa = a->FieldArray.FetchAt(i);
    mrv_CUtilSnkField* fb = b->FieldArray.FetchAt(i);
    for (int k = 0; k < fa->FloatArray.GetCnt(); ++k) {
      ASSERT_EQ(std::bit_cast<uint32_t>(fa->FloatArray.GetAt(k)),
                std::bit_cast<uint32_t>(fb->FloatArray.GetAt(k)));
    }
    for (int j = 0; j < fa->ChunkArray.GetCnt(); ++j) {
      ExpectSameBits(fa->ChunkArray.FetchAt(j), fb->ChunkArray.FetchAt(j));
    }
  }
}

Bytes WriteTree(mrv_CUtilSnkChunk* root, bool assignInfo = false) {
  mrv_CUtilPtr<mrv_CUtilMemStream> out = new mrv_CUtilMemStream(nullptr, "", "s.snb");
  // Without a handler a writing error is thrown, so it cannot pass unnoticed as a short result.
  // With assignInfo the writer also changes the tree it is given, by setting its Info texts.
  mrv_CUtilSnkBinaryWrite::WriteData(nullptr, "w", out, assignInfo, root);
  return DataOf(out);
}

TEST(SnkBinaryRead, RandomTreesRoundTrip) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    ChunkPtr tree = TreeMaker(seed).Chunk(0);
    ScopedCapture cap;
    ChunkPtr back = mrv_CUtilSnkBinaryRead::ReadData(cap.Handler(), "r", StreamOf(WriteTree(tree)),
                                                     false, false);
    EXPECT_TRUE(cap.Reports().empty()) << seed;
    ExpectSameBits(tree, back);
  }
  // A chain as deep as the reader allows.
  ChunkPtr chain = new mrv_CUtilSnkChunk;
  // A plain pointer to the innermost chunk so far. It stays valid because each chunk is held by
  // the array of its parent field, and the outermost one by chain.
  mrv_CUtilSnkChunk* at = chain;
  for (int i = 0; i < 1000; ++i) {
    mrv_CUtilPtr<mrv_CUtilSnkField> field = new mrv_CUtilSnkField;
    field->Name = "n";
    field->IntArray.InsertBack(i);
    field->ChunkArray.InsertBack(new mrv_CUtilSnkChunk);
    at->FieldArray.InsertBack(field);
    // The field must already be in the tree here, since the next round appends to the chunk it
    // holds.
    at = field->ChunkArray.FetchAt(0);
  }
  ScopedCapture cap;
  ChunkPtr back = mrv_CUtilSnkBinaryRead::ReadData(cap.Handler(), "r", StreamOf(WriteTree(chain)),
                                                   false, false);
  EXPECT_TRUE(cap.Reports().empty());
  EXPECT_TRUE(W::IsChunkEqual(chain, back));
}

// The reader's position texts are the path form that AssignInfo gives.
TEST(SnkBinaryRead, InfosArePathFormOfStreamName) {
  ChunkPtr tree = TreeMaker(7).Chunk(0);
  const Bytes bytes = WriteTree(tree, true);
  ChunkPtr back = mrv_CUtilSnkBinaryRead::ReadData(nullptr, "r", StreamOf(bytes), false, false);
  // The copy is taken after writing, when the writer has filled in the tree's Info texts, so it
  // carries the positions to compare with.
  ChunkPtr expected = W::CreateChunkCopy(tree);
  // The type is spelled out as std::function because the lambda calls itself through this
  // variable, which it captures by reference.
  std::function<void(mrv_CUtilSnkChunk*, mrv_CUtilSnkChunk*)> same = [&](auto* a, auto* b) {
    ASSERT_EQ(S(a->Info), S(b->Info));
    for (int i = 0; i < a->FieldArray.GetCnt(); ++i) {
      mrv_CUtilSnkField* fa = a->FieldArray.FetchAt(i);
      mrv_CUtilSnkField* fb = b->FieldArray.FetchAt(i);
      ASSERT_EQ(S(fa->Info), S(fb->Info));
      for (int j = 0; j < fa->ChunkArray.GetCnt(); ++j) {
        same(fa->ChunkArray.FetchAt(j), fb->ChunkArray.FetchAt(j));
      }
    }
  };
  same(back, expected);
  EXPECT_EQ(S(back->Info), "s.snb");

  ChunkPtr bare = mrv_CUtilSnkBinaryRead::ReadData(nullptr, "r", StreamOf(bytes), true, false);
  EXPECT_FALSE(W::ChunkHasInfo(bare, "s.snb"));
  // The tree has Info texts and bare has none, so this also shows that the comparison leaves them
  // out.
  EXPECT_TRUE(W::IsChunkEqual(bare, tree));
}

TEST(SnkBinaryRead, SequentialAccessAndPositions) {
  // a = 1, 2, 3.5, "s";  b = {x = 9}, {y = 8, z = {}};  c = 4
  const Bytes bytes = Cat({Header(),
                           {0x03, 0x00},
                           Masked("a"),
                           {0x16, 0x02, 0x01, 0x01},
                           {0x40, 0x60, 0x00, 0x00, 0x00},
                           Masked("s"),
                           {0x00},
                           Masked("b"),
                           {0x80, 0x02, 0x01, 0x00},
                           Masked("x"),
                           {0x01, 0x09, 0x02, 0x00},
                           Masked("y"),
                           {0x01, 0x08, 0x00},
                           Masked("z"),
                           {0x40, 0x00, 0x00},
                           Masked("c"),
                           {0x01, 0x04}});
  ScopedCapture cap;
  mrv_CUtilPtr<mrv_CUtilSnkSeqRead> r =
      mrv_CUtilSnkBinaryRead::CreateSeqRead(cap.Handler(), "r", StreamOf(bytes), false, false);
  EXPECT_EQ(S(r->GetCurInfo()), "s.snb");
  EXPECT_EQ(r->GetRemainField(), 3);
  EXPECT_EQ(S(r->BeginField()), "a");
  // The part after the bar is a path of indexes from 0: @0 is the first field of the root.
  EXPECT_EQ(S(r->GetCurInfo()), "s.snb|@0");
  EXPECT_EQ(r->GetRemainInt(), 2);
  EXPECT_EQ(r->GetRemainFloat(), 1);
  // A string read first skips the integers and the float.
  EXPECT_EQ(S(r->ReadStr()), "s");
  // Values are stored in the order integers, floats, strings, chunks, and reading moves forward
  // only. What was skipped to reach the string is gone, so no integers remain.
  EXPECT_EQ(r->GetRemainInt(), 0);
  r->EndField();
  EXPECT_EQ(S(r->BeginField()), "b");
  EXPECT_EQ(r->GetRemainChunk(), 2);
  r->BeginChunk();
  // @1[0] is chunk 0 of field 1. Field "b" holds two chunks, so the index in brackets is needed to
  // tell them apart.
  EXPECT_EQ(S(r->GetCurInfo()), "s.snb|@1[0]");
  // Closing a chunk with unread fields skips them, so the next BeginChunk starts at the second
  // chunk.
  r->EndChunk();  // skips x
  r->BeginChunk();
  EXPECT_EQ(r->GetRemainField(), 2);
  EXPECT_EQ(S(r->BeginField()), "y");
  EXPECT_EQ(S(r->GetCurInfo()), "s.snb|@1[1].0");
  r->EndField();
  r->BeginField();
  r->BeginChunk();
  // Field "z" holds a single chunk, so its path has no bracketed index and equals that of the
  // field.
  EXPECT_EQ(S(r->GetCurInfo()), "s.snb|@1[1].1");
  r->EndChunk();
  r->EndField();
  r->EndChunk();
  EXPECT_EQ(r->GetRemainChunk(), 0);
  EXPECT_EQ(r->GetRemainInt(), 0);
  r->EndField();
  EXPECT_EQ(S(r->BeginField()), "c");
  EXPECT_EQ(r->ReadInt(), 4);
  r->EndField();
  EXPECT_EQ(r->GetRemainField(), 0);
  // Finish is called at the root with every field closed; within a chunk it is a usage error.
  r->Finish();
  EXPECT_TRUE(cap.Reports().empty());

  // Skipping whole fields: Finish right away, and EndField over chunks.
  mrv_CUtilPtr<mrv_CUtilMemStream> s = StreamOf(bytes);
  mrv_CUtilPtr<mrv_CUtilSnkSeqRead> skip =
      mrv_CUtilSnkBinaryRead::CreateSeqRead(cap.Handler(), "r", s, true, false);
  // Closing the field without reading anything must pass over its integers, float and string, or
  // the next name would be read from the wrong place.
  skip->BeginField();
  skip->EndField();
  skip->BeginField();
  // This reader was created with the flag that leaves out Info texts, so there is no position to
  // give even inside a field.
  EXPECT_TRUE(skip->GetCurInfo().IsEmpty());
  skip->EndField();
  EXPECT_EQ(S(skip->BeginField()), "c");
  skip->EndField();
  skip->Finish();
  // Finish leaves the stream right behind the document, which here is the end of the data.
  EXPECT_TRUE(s->IsEnd());
  EXPECT_TRUE(cap.Reports().empty());
}

TEST(SnkBinaryRead, UsageReports) {
  // One field "a" with one integer, one empty chunk and neither floats nor strings. The cases
  // below rest on exactly this content: a second ReadInt or a second BeginChunk finds nothing
  // more.
  const Bytes bytes = Cat({Header(), {0x01, 0x00}, Masked("a"), {0x41, 0x05, 0x00}});
  struct Case {
    std::function<void(mrv_CUtilSnkSeqRead*)> use;
    Strs codes;
    std::string text;
  };
  // The calls in a case are joined by comma operators, which run them strictly from left to right.
  // Where a case gives a text, it is compared with the first report.
  const std::vector<Case> cases = {
      {[](auto* r) { r->GetRemainInt(); }, {"field_not_open"}, "s.snb: Field not open."},
      {[](auto* r) { r->BeginField(), r->GetRemainField(); },
       {"field_not_closed"},
       "s.snb|@0: Field not closed."},
      {[](auto* r) { r->BeginField(), r->ReadInt(), r->ReadInt(); },
       {"no_more_int"},
       "s.snb|@0: No more integer value."},
      {[](auto* r) { r->BeginField(), r->ReadFloat(); }, {"no_more_float"}, ""},
      {[](auto* r) { r->BeginField(), r->ReadStr(); }, {"no_more_str"}, ""},
      {[](auto* r) { r->BeginField(), r->BeginChunk(), r->EndChunk(), r->BeginChunk(); },
       {"no_more_chunk"},
       "s.snb|@0: No more chunk."},
      {[](auto* r) { r->BeginField(), r->EndField(), r->BeginField(); },
       {"no_more_field"},
       "s.snb: No more field."},
      {[](auto* r) { r->EndChunk(); },
       {"close_chunk"},
       "Binary snake stream \"s.snb\" read usage error: No chunk to close."},
      {[](auto* r) { r->BeginField(), r->BeginChunk(), r->Finish(); },
       {"finish_in_chunk"},
       "Binary snake stream \"s.snb\" read usage error: Finish within a chunk."},
      // After the first failure only the nothing-there and usage reports remain.
      {[](auto* r) {
         // The first GetRemainStr reports the missing field and the second is silent. BeginField
         // then finds no field although the data has one, because the failure has emptied the
         // reader; ReadInt adds nothing, and EndChunk still gives its usage report.
         r->GetRemainStr(), r->GetRemainStr(), r->BeginField(), r->ReadInt(), r->EndChunk();
       },
       {"field_not_open", "no_more_field", "close_chunk"},
       ""},
  };
  for (const Case& c : cases) {
    ScopedCapture cap;
    mrv_CUtilPtr<mrv_CUtilSnkSeqRead> r =
        mrv_CUtilSnkBinaryRead::CreateSeqRead(cap.Handler(), "r", StreamOf(bytes), false, false);
    c.use(r);
    EXPECT_EQ(Codes(cap), c.codes) << c.codes[0];
    if (!c.text.empty()) {
      EXPECT_EQ(cap.Reports()[0].Text(), c.text);
    }
  }
}

TEST(SnkBinaryRead, HeaderFailuresLeaveNoFields) {
  struct Case {
    Bytes bytes;
    std::string code;
    std::string text;
  };
  const std::vector<Case> cases = {
      {Cat({Header("3"), {0x01, 0x00}, Masked("a"), {0x00}}), "wrong_version",
       "r: Binary snake stream \"s.snb\" has binary snake stream version \"3\" instead of \"4\"."},
      {{'m', 'o', 'r'},
       "missing_header",
       "r: Stream \"s.snb\" has no valid binary snake file header. "},
      {{}, "missing_header", ""},
      {Header(), "corrupt", "r: Binary snake stream \"s.snb\" is corrupt."},
  };
  for (const Case& c : cases) {
    ScopedCapture cap;
    mrv_CUtilPtr<mrv_CUtilSnkSeqRead> r =
        mrv_CUtilSnkBinaryRead::CreateSeqRead(cap.Handler(), "r", StreamOf(c.bytes), false, false);
    EXPECT_EQ(Codes(cap), Strs{c.code});
    if (!c.text.empty()) {
      EXPECT_EQ(cap.Reports()[0].Text(), c.text);
    }
    // The reader exists even after a bad header, but it stands as if the document were empty, so a
    // caller with a handler can go on using it.
    EXPECT_EQ(r->GetRemainField(), 0);
    if (c.code == "wrong_version") {
      const mrv_CUtilMsg& msg = cap.Reports()[0].msg;
      // The four infos match the variable parts of the text: the reader's "r", the stream name,
      // the version found and the version expected.
      EXPECT_EQ(mrv_CUtilMsg::GetInfoCntOf(msg.Infos.GetChars()), 4);
    }
  }
  // Without a handler the plain message is thrown, not the snake error.
  try {
    mrv_CUtilSnkBinaryRead::CreateSeqRead(nullptr, "r", StreamOf(Header("3")), false, false);
    FAIL();
  } catch (const mrv_CUtilSnkError&) {
    // The snake error is also a general message, so its handler has to come first; in the other
    // order the general one would catch it and this check would never run.
    FAIL();
  } catch (const mrv_CUtilMsg& msg) {
    EXPECT_EQ(S(msg.Code), std::string(c_code) + "wrong_version");
  }
}

// Corrupt data is reported once; the reader then has nothing more, so that
// later value reads give nothing and no further corrupt report.
TEST(SnkBinaryRead, CorruptData) {
  const Bytes a = Masked("a");
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"reference beyond the table",
       Cat({Header(), {0x02, 0x00}, a, {0x10, 0x02, 0x05}, a, {0x00}})},
      {"negative reference", Cat({Header(), {0x01, 0x7F}})},
      {"both bits of a kind", Cat({Header(), {0x01, 0x00}, a, {0x03, 0x01}})},
      {"negative count", Cat({Header(), {0x7F}})},
      {"compact of six bytes",
       Cat({Header(), {0x01, 0x00}, a, {0x01, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}})},
      {"unterminated string", Cat({Header(), {0x01, 0x00, 0x41}})},
  };
  for (const auto& [what, bytes] : cases) {
    ScopedCapture cap;
    ChunkPtr root =
        mrv_CUtilSnkBinaryRead::ReadData(cap.Handler(), "r", StreamOf(bytes), false, false);
    // With a handler the caller gets a tree, never null, whatever the corruption.
    ASSERT_TRUE(root) << what;
    EXPECT_EQ(Codes(cap), Strs{"corrupt"}) << what;
  }
}

// A read abandoned by an error still gives back the bytes it read ahead.
// When the stream cannot take them back and throws as well, the caller gets
// the read's own error, and the process goes on.
TEST(SnkBinaryRead, ErrorOverStreamThatCannotTakeBytesBackReachesTheCaller) {
  // a = 1 (sixteen times); then a field whose name is beyond the table.
  const Bytes bytes =
      Cat({Header(), {0x02, 0x00}, Masked("a"), {0x02, 0x10}, Bytes(16, 0x01), {0x05, 0x00, 0x00}});
  // Kept outside the cache so that the number of SetPos calls on the stream below can be looked at
  // after the read has failed.
  mrv_CUtilPtr<SeekFailStream> child;
  const mrv_CUtilPtr<mrv_CUtilStreamCache> stream = SeekFailCacheOf(child, bytes);
  try {
    // The handler is null, so the bad name reference is thrown, and while that error is on its way
    // the reader tries to return the bytes it has read ahead.
    mrv_CUtilSnkBinaryRead::ReadData(nullptr, "r", stream, false, false);
    FAIL() << "no error";
  } catch (const mrv_CUtilMsg& msg) {
    EXPECT_EQ(S(msg.Code), std::string(c_code) + "corrupt");
  }
  EXPECT_GT(child->SetPosCnt, 0);  // the cache had to go back
}

// Nesting beyond the limit is no corruption: it is named as what it is, the
// chunk stands empty, and what follows it is read.
TEST(SnkBinaryRead, TooDeepIsReportedOnceAndSkipped) {
  // A chain of 1500 chunks in field "n", then a field "n" holding 5.
  Bytes b = Cat({Header(), {0x02, 0x00}, Masked("n"), {0x40}});
  // 1500 levels go beyond the limit c_mrvSnkMaxChunkDepth, so the reader has to skip the rest of
  // the chain without building it.
  for (int i = 0; i < 1500; ++i) b.insert(b.end(), {0x01, 0x01, 0x40});
  b.insert(b.end(), {0x00, 0x01, 0x01, 0x05});
  ScopedCapture cap;
  ChunkPtr root = mrv_CUtilSnkBinaryRead::ReadData(cap.Handler(), "r", StreamOf(b), false, false);
  ASSERT_TRUE(root);
  EXPECT_EQ(Codes(cap), Strs{"chunk_too_deep"});
  // Calling rfind with position 0 tests for a prefix. The full path has one part per level, so
  // just its beginning is compared.
  EXPECT_EQ(cap.Reports()[0].Text().rfind("s.snb|@0.0.0.", 0), 0u) << cap.Reports()[0].Text();
  int depth = 0;
  // Follows the first chunk of the first field down until a chunk has no fields, which is the one
  // left empty at the limit.
  for (mrv_CUtilSnkChunk* at = root; at->FieldArray.GetCnt() > 0; ++depth)
    at = at->FieldArray.FetchAt(0)->ChunkArray.FetchAt(0);
  // Counts the chunks that have fields: the root at level 0 and the levels 1 up to the limit,
  // hence one more than the limit. With a limit of 2 it would be 3.
  EXPECT_EQ(depth, c_mrvSnkMaxChunkDepth + 1);
  ASSERT_EQ(root->FieldArray.GetCnt(), 2);
  const mrv_CUtilSnkField* after = root->FieldArray.FetchAt(1);
  EXPECT_EQ(S(after->Name), "n");
  ASSERT_EQ(after->IntArray.GetCnt(), 1);
  // Reading 5 here proves that the skipped levels were consumed to the byte; otherwise this field
  // would start in the middle of the chain.
  EXPECT_EQ(after->IntArray.GetAt(0), 5);
}

// Counts are claims: one far beyond the data ends at the data, whether the
// stream fails reading past its end (memory) or not (storage).
TEST(SnkBinaryRead, CountsBeyondTheDataEndAtTheData) {
  const Bytes big = {0xFF, 0xFF, 0xFF, 0xFF, 0x07};
  const Bytes a = Masked("a");
  const std::vector<Bytes> cases = {
      Cat({Header(), big}),
      Cat({Header(), {0x01, 0x00}, a, {0x02}, big, {0x01}}),
      Cat({Header(), {0x01, 0x00}, a, {0x08}, big, {0x01, 0x02}}),
      Cat({Header(), {0x01, 0x00}, a, {0x20}, big, {0x00}, a}),
      Cat({Header(), {0x01, 0x00}, a, {0x80}, big, {0x00, 0x00}}),
      Cat({Header(), {0x01, 0x00}, a, {0x40}, big, {0x01}}),
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    ScopedCapture cap;
    // The stream and the reader share one handler. Reading past the end may therefore give a
    // stream report followed by the reader's own, which is why up to two are accepted.
    mrv_CUtilSnkBinaryRead::ReadData(cap.Handler(), "r", StreamOf(cases[i], cap.Handler()), false,
                                     false);
    ASSERT_FALSE(cap.Reports().empty()) << i;
    EXPECT_LE(cap.Reports().size(), 2u) << i;
    EXPECT_TRUE(Codes(cap).back() == "corrupt" || Codes(cap).back() == "stream_invalid") << i;

    mrv_CUtilPtr<mrv_CUtilStdStorageMgr> mgr = new mrv_CUtilStdStorageMgr(0);
    ScopedCapture cap2;
    mrv_CUtilPtr<mrv_CUtilStream> storage = mgr->CreateStream(cap2.Handler(), "", "st");
    storage->Write(static_cast<int>(cases[i].size()), cases[i].data());
    storage->SetPos(0);
    mrv_CUtilSnkBinaryRead::ReadData(cap2.Handler(), "r", storage, false, false);
    ASSERT_FALSE(cap2.Reports().empty()) << i;
    EXPECT_LE(cap2.Reports().size(), 2u) << i;
    // The last report must be the reader's own, as the storage stream does not fail past its end
    // and the reader has to notice the shortage itself.
    EXPECT_EQ(Codes(cap2).back(), "corrupt") << i;
  }
}

// Any bytes give messages and a tree, never a crash: every prefix and
// random corruptions of a valid stream, and random bytes after the header.
TEST(SnkBinaryRead, AnyBytesAreSafe) {
  const Bytes good = WriteTree(TreeMaker(3).Chunk(0));
  std::mt19937 rng(99);
  std::vector<Bytes> inputs;
  // The step grows with the length: below 64 bytes every prefix is taken, then 64 goes on to 66
  // and 640 to 651. This covers the header and first fields densely while keeping the number of
  // inputs small.
  for (size_t n = 0; n < good.size(); n += 1 + n / 64)
    inputs.emplace_back(good.begin(), good.begin() + static_cast<long>(n));
  for (int i = 0; i < 300; ++i) {
    Bytes b = good;
    // Changes up to four bytes, as a position may be drawn twice or receive the value it already
    // had.
    for (int k = 0; k < 4; ++k) b[rng() % b.size()] = static_cast<unsigned char>(rng());
    inputs.push_back(b);
    Bytes r = Header();
    // Adds 0 to 199 random bytes behind a valid header, so that the reader gets past the header
    // check and into the field data.
    for (int k = static_cast<int>(rng() % 200); k > 0; --k)
      r.push_back(static_cast<unsigned char>(rng()));
    inputs.push_back(r);
  }
  for (const Bytes& input : inputs) {
    ScopedCapture cap;
    ChunkPtr root = mrv_CUtilSnkBinaryRead::ReadData(cap.Handler(), "r",
                                                     StreamOf(input, cap.Handler()), false, false);
    ASSERT_TRUE(root);
    for (const CaptureEval::Report& r : cap.Reports()) {
      // Both searches are prefix tests: a report must come from the binary reader or from the
      // stream layer below it.
      EXPECT_TRUE(r.Code().rfind(c_code, 0) == 0 || r.Code().rfind("util/stream/", 0) == 0)
          << r.Code();
    }
    mrv_CUtilPtr<mrv_CUtilSnkSeqRead> seq = mrv_CUtilSnkBinaryRead::CreateSeqRead(
        cap.Handler(), "r", StreamOf(input, cap.Handler()), false, false);
    mrv_CUtilPtr<mrv_CUtilSnkChunk> copy;
    // Runs the sequential reader over the same input by copying it into a writer that builds a
    // tree, so its own handling of broken data is tried as well.
    W::CopySeqChunk(seq, W::CreateSeqWriteData(cap.Handler(), "w", copy));
  }
}

TEST(SnkBinaryRead, HeaderChecks) {
  const Bytes bytes = Cat({Header(), {0x00}});
  EXPECT_FALSE(mrv_CUtilSnkBinarySeqRead::HasCorrectHeader(nullptr));
  mrv_CUtilPtr<mrv_CUtilMemStream> s = StreamOf(bytes);
  EXPECT_TRUE(mrv_CUtilSnkBinarySeqRead::HasCorrectHeader(s));
  // The name has 20 characters and a closing zero, so the check stops at 21, in front of the
  // version.
  EXPECT_EQ(s->GetPos(), 21);
  EXPECT_FALSE(mrv_CUtilSnkBinarySeqRead::HasCorrectHeader(StreamOf({'m', 'o'})));

  mrv_CUtilPtr<mrv_CUtilStream> ahead;
  EXPECT_FALSE(mrv_CUtilSnkBinaryRead::HasCorrectHeaderAhead(nullptr, "", ahead, nullptr));
  s = StreamOf(bytes);
  EXPECT_TRUE(mrv_CUtilSnkBinaryRead::HasCorrectHeaderAhead(nullptr, "", ahead, s));
  ASSERT_TRUE(ahead);
  EXPECT_EQ(s->GetPos(), 21);
  ScopedCapture cap;
  // The last argument says that the format name has already been read. The stream stands at 21,
  // and reading goes on from the version.
  ChunkPtr root = mrv_CUtilSnkBinaryRead::ReadData(cap.Handler(), "r", s, false, true);
  EXPECT_TRUE(cap.Reports().empty());
  EXPECT_EQ(root->FieldArray.GetCnt(), 0);

  // Not binary: the bytes looked at are still there in the look-ahead stream.
  s = StreamOf({'a', ' ', '1'});
  EXPECT_FALSE(mrv_CUtilSnkBinarySeqRead::HasCorrectHeaderAhead(nullptr, "", ahead, s));
  unsigned char got[3] = {};
  // Reads from the look-ahead stream, not from s: the check has already taken bytes from s.
  ahead->Read(3, got);
  EXPECT_EQ(got[0], 'a');
  EXPECT_EQ(got[2], '1');
}

TEST(SnkBinaryUtil, MaskedStrings) {
  mrv_CUtilPtr<mrv_CUtilMemStream> s = new mrv_CUtilMemStream(nullptr, "", "m");
  std::string longText(700, 'x');
  // A byte with all bits set, far inside the long text, checks that masking does not turn it into
  // a terminator.
  longText[300] = '\xff';
  for (const char* text : {"", "abc", longText.c_str()}) mrv_CUtilSnkBinaryUtil::WriteStr(s, text);
  mrv_CUtilSnkBinaryUtil::WriteStr(s, nullptr);
  // Each string takes its length plus one byte: 1 for the empty one, 4 for "abc", 701 for the long
  // one and 1 for null, which is written like an empty string.
  EXPECT_EQ(s->GetDataSize(), 1 + 4 + 701 + 1);
  // No byte of a masked text is a zero or the terminator inside it.
  EXPECT_EQ(Masked("abc").size(), 4u);
  s->SetPos(0);
  // The old content must be replaced, not extended, already by the first text, which is empty.
  mrv_CUtilStrBuf buf("old");
  for (const std::string& text : {std::string(), std::string("abc"), longText, std::string()}) {
    mrv_CUtilSnkBinaryUtil::ReadStr(s, buf);
    EXPECT_EQ(std::string(buf.GetChars(), buf.GetLen()), text);
  }
}

}  // namespace

// --- ReadData against the sequential reader -----------------------------------

// Everything a tree holds, Info texts and float bits included.
void DumpChunk(const mrv_CUtilSnkChunk* chunk, std::string& out) {
  // Brackets around chunks and fields keep the nesting readable from the text, and the letters i,
  // f and s keep the kinds apart, so the integer 1 and the string "1" give different dumps.
  out += "{";
  out += chunk->Info.GetChars();
  for (int i = 0; i < chunk->FieldArray.GetCnt(); ++i) {
    const mrv_CUtilSnkField* f = chunk->FieldArray.FetchAtRaw(i);
    out += std::string(" (") + f->Name.GetChars() + "|" + f->Info.GetChars();
    for (int k = 0; k < f->IntArray.GetCnt(); ++k)
      out += " i" + std::to_string(f->IntArray.GetAt(k));
    for (int k = 0; k < f->FloatArray.GetCnt(); ++k) {
      // Floats go out as their bits in decimal, for example 1065353216 for 1.0, so that 0.0 and
      // -0.0 differ.
      out += " f" + std::to_string(std::bit_cast<uint32_t>(f->FloatArray.GetAt(k)));
    }
    for (int k = 0; k < f->StrArray.GetCnt(); ++k)
      out += std::string(" s") + f->StrArray.GetAt(k).GetChars();
    for (int k = 0; k < f->ChunkArray.GetCnt(); ++k) DumpChunk(f->ChunkArray.FetchAtRaw(k), out);
    out += ")";
  }
  out += "}";
}

// The streams a document is read from: memory and given streams are read in
// blocks, a storage stream item by item.
enum class Kind { Mem, Given, Storage };

// Holds what a load leaves behind for comparison: the dumped tree, the reports in order, the text
// of a thrown message and the stream position. If something was thrown, the tree stays empty.
struct Outcome {
  std::string tree;
  std::vector<std::string> reports;  // mode, code and text
  std::string thrown;
  int64_t pos = 0;

  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  os << "pos " << o.pos << " thrown " << o.thrown << "\n";
  for (const std::string& r : o.reports) os << r << "\n";
  // The dump is cut to 2000 characters so that a failure on a large document stays readable; the
  // comparison itself uses the full text.
  return os << o.tree.substr(0, 2000);
}

Outcome Load(Kind kind, const Bytes& bytes, bool handler, bool noInfo, bool sequential) {
  ScopedCapture cap;
  mrv_CUtilMsgHandler* h = handler ? cap.Handler() : nullptr;
  // A copy owned by this call gives the given stream bytes it can point to. It is declared before
  // stream and thus outlives it.
  Bytes data = bytes;
  mrv_CUtilPtr<mrv_CUtilStream> stream;
  mrv_CUtilPtr<mrv_CUtilStdStorageMgr> mgr = new mrv_CUtilStdStorageMgr(0);
  if (kind == Kind::Mem) {
    // The temporary holder lives until the end of this statement, by which time stream has its own
    // reference.
    stream = static_cast<mrv_CUtilStream*>(StreamOf(data, h));
  } else if (kind == Kind::Given) {
    stream = new mrv_CUtilGivenStream(h, "", "s.snb", static_cast<int>(data.size()), data.data());
  } else {
    stream = mgr->CreateStream(h, "", "s.snb");
    if (!data.empty()) stream->Write(static_cast<int>(data.size()), data.data());
    stream->SetPos(0);
  }
  Outcome o;
  try {
    ChunkPtr root;
    if (sequential) {
      mrv_CUtilPtr<mrv_CUtilSnkSeqRead> read =
          mrv_CUtilSnkBinaryRead::CreateSeqRead(h, "r", stream, noInfo, false);
      root = W::ReadSeqChunk(read);
      // Brings the stream to the end of the document and gives back what was read ahead; without
      // it the position taken below could not be compared with that of ReadData.
      read->Finish();
    } else {
      root = mrv_CUtilSnkBinaryRead::ReadData(h, "r", stream, noInfo, false);
    }
    DumpChunk(root, o.tree);
  } catch (const mrv_CUtilMsg& msg) {
    o.thrown = std::string(msg.Code.GetChars()) + " " + msg.CalcStdText().GetChars();
  }
  for (const CaptureEval::Report& r : cap.Reports())
    o.reports.push_back(std::to_string(r.mode) + " " + r.Code() + " " + r.Text());
  // Taken after a thrown error too, because both ways of reading must leave the stream at the same
  // place even when they fail.
  o.pos = stream->GetPos();
  return o;
}

// ReadData builds its tree from blocks read ahead; the tree, the Info texts,
// the reports (or what is thrown) and where the stream stands afterwards
// are those of ReadSeqChunk over the lazy reader, for documents across
// many blocks, cut anywhere, corrupted anywhere and followed by more bytes.
TEST(SnkBinaryRead, ReadDataIsTheSequentialTree) {
  ChunkPtr big = new mrv_CUtilSnkChunk;
  mrv_CUtilPtr<mrv_CUtilSnkField> holder = new mrv_CUtilSnkField;
  holder->Name = "all";
  for (unsigned seed = 1; seed <= 3; ++seed)
    holder->ChunkArray.InsertBack(TreeMaker(seed).Chunk(0));
  mrv_CUtilPtr<mrv_CUtilSnkField> floats = new mrv_CUtilSnkField;
  floats->Name = "floats";
  // 9000 floats of four bytes make 36000 bytes, more than two blocks of 16384, so a single value
  // list runs across block ends.
  for (int i = 0; i < 9000; ++i) floats->FloatArray.InsertBack(static_cast<float>(i) * 0.5f);
  big->FieldArray.InsertBack(holder);
  big->FieldArray.InsertBack(floats);
  // Many short fields of every kind, so that every block end cuts through
  // some field's head, integers, floats or strings.
  std::mt19937 mix(11);
  const auto below = [&mix](unsigned n) { return static_cast<int>(mix() % n); };
  for (int i = 0; i < 6000; ++i) {
    mrv_CUtilPtr<mrv_CUtilSnkField> field = new mrv_CUtilSnkField;
    // Names repeat after 700 fields, so later fields use names that have already occurred.
    field->Name = std::to_string(i % 700).c_str();
    for (int k = below(6); k > 0; --k)
      field->IntArray.InsertBack(static_cast<int>(static_cast<uint32_t>(mix())) >> below(32));
    for (int k = below(6); k > 0; --k) field->FloatArray.InsertBack(static_cast<float>(k) / 4);
    for (int k = below(3); k > 0; --k)
      field->StrArray.InsertBack(std::to_string(below(3000)).c_str());
    big->FieldArray.InsertBack(field);
  }
  const Bytes good = WriteTree(big);
  // Guards the purpose of the test: a document of three blocks or fewer would hardly exercise the
  // passage from one block to the next.
  ASSERT_GT(good.size(), 3u * 16384);
  {
    ScopedCapture cap;
    ExpectSameBits(
        big, mrv_CUtilSnkBinaryRead::ReadData(cap.Handler(), "r", StreamOf(good), true, false));
    EXPECT_TRUE(cap.Reports().empty());
  }

  std::mt19937 rng(7);
  // The second input has three more bytes behind the document. Reading ahead may take them in, but
  // the final position must be that of the sequential reader.
  std::vector<Bytes> inputs = {good, Cat({good, {0x01, 0x02, 0x03}})};
  for (int i = 0; i < 15; ++i) {
    const size_t n = rng() % good.size();
    inputs.emplace_back(good.begin(), good.begin() + static_cast<long>(n));
    Bytes b = good;
    for (int k = 0; k < 3; ++k) b[rng() % b.size()] = static_cast<unsigned char>(rng());
    inputs.push_back(b);
  }
  // Cuts around the block ends.
  for (size_t n = 16384 - 4; n < 16384 + 4; ++n)
    inputs.emplace_back(good.begin(), good.begin() + static_cast<long>(n));
  // Small documents, whole and damaged.
  for (unsigned seed = 20; seed < 40; ++seed) {
    Bytes b = WriteTree(TreeMaker(seed).Chunk(0));
    // The remainder of the seed picks the treatment: 20 gets a changed byte, 21 stays whole, 22 is
    // cut short, and so on.
    if (seed % 3 == 1) b.resize(rng() % b.size());
    if (seed % 3 == 2) b[rng() % b.size()] = static_cast<unsigned char>(rng());
    inputs.push_back(b);
  }

  // With a handler, without one (the first error is thrown) and without
  // Info texts; the storage stream (no blocks) for every fourth input.
  for (size_t i = 0; i < inputs.size(); ++i) {
    for (Kind kind : {Kind::Mem, Kind::Given, Kind::Storage}) {
      if (kind == Kind::Storage && i % 4 != 0) continue;
      for (int variant = 0; variant < 3; ++variant) {
        // Variant 0 has a handler and Info texts, variant 1 a handler without Info texts, and
        // variant 2 no handler, so the first error is thrown.
        const bool handler = variant != 2;
        const bool noInfo = variant == 1;
        // Leaving out Info texts is tried on memory streams alone, which limits the number of
        // loads.
        if (noInfo && kind != Kind::Mem) continue;
        // The sequential reader sets the expected outcome. Each load makes its own stream from the
        // same bytes, so the two do not influence each other.
        const Outcome seq = Load(kind, inputs[i], handler, noInfo, true);
        ASSERT_EQ(Load(kind, inputs[i], handler, noInfo, false), seq)
            << "input " << i << " kind " << static_cast<int>(kind) << " variant " << variant;
      }
    }
  }
}
