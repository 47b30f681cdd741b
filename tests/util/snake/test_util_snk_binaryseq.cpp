/*
 * Drives the sequential binary writer into a memory stream and compares the bytes, the captured
 * reports and the tree read back with what is expected. The writer holds back its output until
 * Finish, so a test first writes fields, then finishes, and only then looks at the stream or
 * rewinds it for the reader. Byte tests strip a fixed header and spell out the rest by hand. The
 * last tests write a ready tree with WriteData and hold it to the same format, down to equal bytes
 * and reports for one large tree.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/capture_eval.h"
#include "support/counted.h"
#include "support/snk_bytes.h"
#include "util/snake/util_snk_binary.h"
#include "util/snake/util_snk_binaryseq.h"
#include "util/snake/util_snk_work.h"
#include "util/stream/util_memstream.h"

namespace {

using W = mrv_CUtilSnkWork;

constexpr char c_codeUsage[] = "util/snake/util_snk_binaryseq.writeusage";
constexpr char c_codeNotFinite[] = "util/snake/util_snk_binaryseq.float_not_finite";

// The zero bytes are appended as single characters because a string literal converted to
// std::string would end at its first zero. Both belong to the header: one ends the name, the other
// the version text.
const Bytes c_head = [] {
  const std::string text = std::string("morvane_snake_binary") + '\0' + "4" + '\0';
  return Bytes(text.begin(), text.end());
}();

// A writer over a memory stream, with a capturing handler.
struct WriterFixture {
  // Members are built in this order, and the writer's initializer uses both the capture and the
  // stream, so they have to stand before it. Destruction runs the other way, so the capture
  // outlives the writer that was given its handler.
  ScopedCapture cap;
  mrv_CUtilPtr<mrv_CUtilMemStream> out = new mrv_CUtilMemStream(nullptr, "", "out.snb");
  mrv_CUtilPtr<mrv_CUtilSnkSeqWrite> w =
      mrv_CUtilSnkBinaryWrite::CreateSeqWrite(cap.Handler(), "writer", out);

  // The stream after the header.
  Bytes Body() {
    // Calls Finish itself, and each Finish appends a complete copy to the stream. A test that has
    // already finished the writer would get the second copy as part of the body.
    w->Finish();
    Bytes all = DataOf(out);
    EXPECT_GE(all.size(), c_head.size());
    EXPECT_TRUE(std::equal(c_head.begin(), c_head.end(), all.begin()));
    return Bytes(all.begin() + static_cast<long>(c_head.size()), all.end());
  }
  mrv_CUtilPtr<mrv_CUtilSnkChunk> ReadBack() {
    // Writing leaves the position at the end of the stream, so it must go back to the header
    // before reading. Nothing is finished here: call Body or Finish first, or the reader finds an
    // empty stream. Reader reports land in the same capture as the writer's.
    out->SetPos(0);
    return mrv_CUtilSnkBinaryRead::ReadData(cap.Handler(), "reader", out, true, false);
  }
};

TEST(SnkBinaryWriteSeq, EmptyRootIsHeaderAndZeroCount) {
  WriterFixture f;
  // The body of a file is its root chunk, and a chunk starts with its number of fields. With no
  // field, that one zero byte is everything.
  EXPECT_EQ(f.Body(), Bytes{0x00});
  EXPECT_TRUE(f.cap.Reports().empty());
}

// A field is its name, a kinds byte, the counts and then the values. The kinds byte has one bit
// for a single value and another for several: 01 and 02 for ints, 04 and 08 for floats, 20 for
// several strings, 40 and 80 for chunks. Only the several form is followed by a count. A text not
// met before is 00 plus its masked bytes; a known one is a number counting back from the newest
// table entry.
TEST(SnkBinaryWriteSeq, ByteLayoutOfFields) {
  struct Case {
    const char* what;
    std::function<void(mrv_CUtilSnkSeqWrite*)> write;
    Bytes body;
  };
  const Bytes a = Masked("a");
  const std::vector<Case> cases = {
      {"one int", [](auto* w) { w->WriteFieldCoInt("a", 5); },
       Cat({{0x01, 0x00}, a, {0x01, 0x05}})},
      {"ints as differences",
       [](auto* w) {
         w->BeginFieldCo("a");
         // The first int is stored as it is, the others as the difference from the one before:
         // 100, +1, -2. 100 takes two bytes, E4 00, because 64 alone has the sign bit of a last
         // byte set and would read as negative. -2 fits in one byte, 7E.
         for (int v : {100, 101, 99}) w->WriteInt(v);
         w->EndField();
       },
       Cat({{0x01, 0x00}, a, {0x02, 0x03, 0xE4, 0x00, 0x01, 0x7E}})},
      {"name repeated",
       [](auto* w) {
         w->WriteFieldCoInt("a", 1);
         // The second field finds its name in the table, so 01 stands in place of 00 and the text.
         // Differences start afresh in each field: the value is written as 2, not as +1.
         w->WriteFieldCoInt("a", 2);
       },
       Cat({{0x02, 0x00}, a, {0x01, 0x01}, {0x01, 0x01, 0x02}})},
      {"two floats",
       [](auto* w) {
         w->BeginFieldCo("a");
         // Floats are stored as their four IEEE bytes, highest first: 1.0 is 3F800000 and -2.5 is
         // C0200000. Unlike ints they are not turned into differences.
         w->WriteFloat(1.0f);
         w->WriteFloat(-2.5f);
         w->EndField();
       },
       Cat({{0x01, 0x00}, a, {0x08, 0x02, 0x3F, 0x80, 0x00, 0x00, 0xC0, 0x20, 0x00, 0x00}})},
      {"one chunk",
       [](auto* w) {
         w->BeginFieldCo("a");
         w->BeginChunk();
         w->EndChunk();
         w->EndField();
       },
       Cat({{0x01, 0x00}, a, {0x40, 0x00}})},
      // Name and string value share the table: "a" as a value is reference 1.
      {"string table shared",
       [](auto* w) {
         w->BeginFieldCo("a");
         w->WriteStr("a");
         w->WriteStr("b");
         // By now "b" is the newest entry and "a" the one before it, so the same text that was
         // reference 1 a moment ago is now reference 2.
         w->WriteStr("a");
         w->EndField();
       },
       Cat({{0x01, 0x00}, a, {0x20, 0x03, 0x01, 0x00}, Masked("b"), {0x02}})},
      // The table keeps the first string's entry and knows it again.
      {"one string met again",
       [](auto* w) {
         const mrv_CUtilStr b("b");
         w->BeginFieldCo("a");
         // The name "a" and then "b" are in the table after the first pass, so "b" is the newest
         // entry and both repeats are reference 1.
         for (int i = 0; i < 3; ++i) w->WriteStr(b);
         w->EndField();
       },
       Cat({{0x01, 0x00}, a, {0x20, 0x03, 0x00}, Masked("b"), {0x01, 0x01}})},
      // The table keeps texts of its own for these, not their entries, which
      // go after each call: the next may take the same address.
      {"strings holding a zero byte, one after the other",
       [](auto* w) {
         w->BeginFieldCo("a");
         for (const char* text : {"b\0x", "c\0x"})
           w->WriteStr(mrv_CUtilStr(mrv_CUtilStrEntry::AllocCopy(3, text)));
         // Three bytes go in, but the text is written only up to its zero byte, as "b" and "c". If
         // the table compared addresses of released entries, the second string could be mistaken
         // for the first and come out as 01.
         w->EndField();
       },
       Cat({{0x01, 0x00}, a, {0x20, 0x02, 0x00}, Masked("b"), {0x00}, Masked("c")})},
      {"every kind counted",
       [](auto* w) {
         // A6 is 80 + 20 + 04 + 02: several chunks, several strings, one float, several ints. The
         // counts 2, 2 and 3 come together first, with none for the single float. Then follow the
         // values by kind: ints 1 and +0, four float bytes, the empty string and its reference,
         // three chunks without fields.
         w->BeginFieldCo("a");
         w->WriteInt(1);
         w->WriteInt(1);
         w->WriteFloat(0);
         w->WriteStr("");
         w->WriteStr("");
         for (int i = 0; i < 3; ++i) {
           w->BeginChunk();
           w->EndChunk();
         }
         w->EndField();
       },
       Cat({{0x01, 0x00},
            a,
            {0xA6, 0x02, 0x02, 0x03, 0x01, 0x00, 0, 0, 0, 0, 0x00},
            Masked(""),
            {0x01, 0x00, 0x00, 0x00}})},
      {"empty field", [](auto* w) { w->BeginFieldCo("a"), w->EndField(); },
       Cat({{0x01, 0x00}, a, {0x00}})},
  };
  for (const Case& c : cases) {
    // A fresh writer for each case, since the string table and earlier output would otherwise
    // change the expected bytes.
    WriterFixture f;
    c.write(f.w);
    EXPECT_EQ(f.Body(), c.body) << c.what;
    EXPECT_TRUE(f.cap.Reports().empty()) << c.what;
  }
}

// Seven bits per byte, lowest first, with the high bit set while more follow; bit 40 of the last
// byte is the sign. So 63 fits in 3F, but 64 needs a further 00 to stay positive, while -64 is
// just 40. The cases sit on both sides of these steps and at the ends of int, which take five
// bytes.
TEST(SnkBinaryWriteSeq, CompactIntegers) {
  const std::vector<std::pair<int, Bytes>> cases = {
      {0, {0x00}},
      {63, {0x3F}},
      {64, {0xC0, 0x00}},
      {-64, {0x40}},
      {-65, {0xBF, 0x7F}},
      {8191, {0xFF, 0x3F}},
      {8192, {0x80, 0xC0, 0x00}},
      {INT_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0x07}},
      {INT_MIN, {0x80, 0x80, 0x80, 0x80, 0x78}},
  };
  for (const auto& [value, bytes] : cases) {
    WriterFixture f;
    f.w->WriteFieldCoInt("a", value);
    EXPECT_EQ(f.Body(), Cat({{0x01, 0x00}, Masked("a"), {0x01}, bytes})) << value;
  }
}

TEST(SnkBinaryWriteSeq, DifferencesWrapAround) {
  WriterFixture f;
  f.w->BeginFieldCo("a");
  for (int v : {INT_MAX, INT_MIN, INT_MAX}) f.w->WriteInt(v);
  f.w->EndField();
  // INT_MAX, then +1 and -1 in wrapping arithmetic.
  EXPECT_EQ(
      f.Body(),
      Cat({{0x01, 0x00}, Masked("a"), {0x02, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x01, 0x7F}}));
  mrv_CUtilPtr<mrv_CUtilSnkChunk> back = f.ReadBack();
  const mrv_CUtilSnkField* field = back->FieldArray.FetchAt(0);
  // The reader has to add with the same wrap-around: INT_MAX + 1 gives INT_MIN, and INT_MIN - 1
  // gives INT_MAX again.
  EXPECT_EQ(field->IntArray.GetAt(1), INT_MIN);
  EXPECT_EQ(field->IntArray.GetAt(2), INT_MAX);
}

// Each misuse is reported with the first key in checking order and writes
// nothing; the stream stays readable and holds only the values accepted.
TEST(SnkBinaryWriteSeq, UsageErrorsInCheckingOrder) {
  struct Case {
    const char* key;
    std::function<void(mrv_CUtilSnkSeqWrite*)> misuse;
    int values;
  };
  // Values within a field must come in the order ints, floats, strings, chunks. The third number
  // counts the values accepted before the misuse. In the first int_after_float case both a float
  // and a string precede the int, and the float is named because it is checked first.
  const std::vector<Case> cases = {
      {"not_in_field", [](auto* w) { w->WriteInt(1); }, 0},
      {"not_in_field", [](auto* w) { w->WriteFloat(1); }, 0},
      {"not_in_field", [](auto* w) { w->WriteStr("s"); }, 0},
      {"not_in_field", [](auto* w) { w->EndField(); }, 0},
      {"not_in_field", [](auto* w) { w->BeginChunk(); }, 0},
      {"in_field", [](auto* w) { w->BeginFieldCo("x"), w->BeginFieldCo("y"), w->EndField(); }, 0},
      {"in_field", [](auto* w) { w->BeginFieldCo("x"), w->EndChunk(), w->EndField(); }, 0},
      {"no_chunk_to_close", [](auto* w) { w->EndChunk(); }, 0},
      {"int_after_float",
       [](auto* w) { w->BeginFieldCo("x"), w->WriteFloat(1), w->WriteStr("s"), w->WriteInt(1); },
       2},
      {"int_after_str", [](auto* w) { w->BeginFieldCo("x"), w->WriteStr("s"), w->WriteInt(1); }, 1},
      {"int_after_chunk",
       [](auto* w) { w->BeginFieldCo("x"), w->BeginChunk(), w->EndChunk(), w->WriteInt(1); }, 1},
      {"float_after_str", [](auto* w) { w->BeginFieldCo("x"), w->WriteStr("s"), w->WriteFloat(1); },
       1},
      {"float_after_chunk",
       [](auto* w) { w->BeginFieldCo("x"), w->BeginChunk(), w->EndChunk(), w->WriteFloat(1); }, 1},
      {"str_after_chunk",
       [](auto* w) { w->BeginFieldCo("x"), w->BeginChunk(), w->EndChunk(), w->WriteStr("t"); }, 1},
  };
  for (const Case& c : cases) {
    WriterFixture f;
    c.misuse(f.w);
    ASSERT_EQ(f.cap.Reports().size(), 1u) << c.key;
    const CaptureEval::Report& r = f.cap.Reports()[0];
    // All misuses share one code; the key that tells them apart is found only in the text.
    EXPECT_EQ(r.Code(), c_codeUsage);
    EXPECT_EQ(r.mode, c_mrvMsgModeError);
    EXPECT_EQ(r.Text(),
              std::string("writer: Snk sequential write interface usage error \"") + c.key + "\".");
    // Several cases leave field "x" open after the refused call. Finish closes it, so the file can
    // still be read.
    f.w->Finish();
    mrv_CUtilPtr<mrv_CUtilSnkChunk> back = f.ReadBack();
    EXPECT_EQ(f.cap.Reports().size(), 1u) << c.key << ": readable";
    int values = 0;
    for (int i = 0; i < back->FieldArray.GetCnt(); ++i) {
      const mrv_CUtilSnkField* field = back->FieldArray.FetchAt(i);
      values += field->IntArray.GetCnt() + field->FloatArray.GetCnt() + field->StrArray.GetCnt() +
                field->ChunkArray.GetCnt();
    }
    EXPECT_EQ(values, c.values) << c.key;
  }
}

TEST(SnkBinaryWriteSeq, NonFiniteFloatIsRefused) {
  WriterFixture f;
  f.w->BeginFieldCo("a");
  f.w->WriteFloat(1.5f);
  f.w->WriteFloat(std::numeric_limits<float>::infinity());
  f.w->WriteFloat(-std::numeric_limits<float>::infinity());
  f.w->WriteFloat(std::numeric_limits<float>::quiet_NaN());
  f.w->EndField();
  ASSERT_EQ(f.cap.Reports().size(), 3u);
  for (const CaptureEval::Report& r : f.cap.Reports()) {
    EXPECT_EQ(r.Code(), c_codeNotFinite);
    EXPECT_EQ(r.Text(), "writer: Writing an infinite float value. ");
  }
  // Refused floats are not counted either: one value is left, so the kinds byte is 04, the single
  // form without a count, followed by 1.5 as 3FC00000.
  EXPECT_EQ(f.Body(), Cat({{0x01, 0x00}, Masked("a"), {0x04, 0x3F, 0xC0, 0x00, 0x00}}));
}

TEST(SnkBinaryWriteSeq, WithoutHandlerMisuseThrows) {
  mrv_CUtilPtr<mrv_CUtilMemStream> out = new mrv_CUtilMemStream(nullptr, "", "out");
  mrv_CUtilPtr<mrv_CUtilSnkSeqWrite> w = mrv_CUtilSnkBinaryWrite::CreateSeqWrite(nullptr, "w", out);
  // With no handler to take the report, the error is thrown instead. The writer stays usable
  // afterwards: the next call opens a field normally.
  EXPECT_THROW(w->WriteInt(1), mrv_CUtilSnkError);
  w->BeginFieldCo("a");
  EXPECT_THROW(w->WriteFloat(std::numeric_limits<float>::infinity()), mrv_CUtilSnkError);
}

TEST(SnkBinaryWriteSeq, FinishClosesWhatIsOpen) {
  WriterFixture f;
  f.w->BeginFieldCo("a");
  f.w->WriteInt(7);
  f.w->BeginChunk();
  f.w->BeginFieldCo("b");
  f.w->BeginChunk();
  f.w->BeginFieldCo("c");
  f.w->WriteStr("deep");
  // Three fields and two chunks are open here. Finish closes them from the inside out without
  // reporting a misuse, and the reader then finds the whole nesting.
  f.w->Finish();
  EXPECT_TRUE(f.cap.Reports().empty());
  mrv_CUtilPtr<mrv_CUtilSnkChunk> back = f.ReadBack();
  EXPECT_TRUE(f.cap.Reports().empty());
  const mrv_CUtilSnkField* a = back->FieldArray.FetchAt(0);
  EXPECT_EQ(a->IntArray.GetAt(0), 7);
  const mrv_CUtilSnkField* b = a->ChunkArray.FetchAt(0)->FieldArray.FetchAt(0);
  const mrv_CUtilSnkField* c = b->ChunkArray.FetchAt(0)->FieldArray.FetchAt(0);
  EXPECT_EQ(S(c->Name), "c");
  EXPECT_EQ(S(c->StrArray.GetAt(0)), "deep");
}

TEST(SnkBinaryWriteSeq, OutputOnlyAtFinishAndEachFinishWritesAgain) {
  WriterFixture f;
  f.w->WriteFieldCoStr("s", "v");
  EXPECT_EQ(f.out->GetDataSize(), 0);
  const Bytes once = f.Body();
  f.w->Finish();
  const Bytes all = DataOf(f.out);
  // The second Finish adds header and body once more behind the first copy; it neither replaces
  // the output nor finds the writer emptied.
  EXPECT_EQ(all.size(), 2 * (c_head.size() + once.size()));
  {
    mrv_CUtilPtr<mrv_CUtilMemStream> out = new mrv_CUtilMemStream(nullptr, "", "out");
    mrv_CUtilPtr<mrv_CUtilSnkSeqWrite> w =
        mrv_CUtilSnkBinaryWrite::CreateSeqWrite(nullptr, "w", out);
    w->WriteFieldCoInt("n", 1);
    // Letting go of a writer is no substitute for Finish: what it had collected is dropped and the
    // stream stays empty.
    w.Reset();
    EXPECT_EQ(out->GetDataSize(), 0);
  }
  // A writer without an output stream takes everything and writes nothing.
  mrv_CUtilPtr<mrv_CUtilSnkSeqWrite> none =
      mrv_CUtilSnkBinaryWrite::CreateSeqWrite(nullptr, "w", nullptr);
  none->WriteFieldCoInt("n", 1);
  none->Close();
}

// Chunks nest as deep as the readers read them: the first chunk beyond is
// reported once and written empty, and what is written within it is left
// out, however deep it goes.
TEST(SnkBinaryWriteSeq, NestingStopsAtTheReadersLimit) {
  WriterFixture f;
  for (int i = 0; i < 100000; ++i) {
    f.w->BeginFieldCo("n");
    f.w->BeginChunk();
  }
  f.w->WriteFieldCoInt("x", 1);
  f.w->EndField();  // misuse, but within the left-out chunk
  const Bytes body = f.Body();
  ASSERT_EQ(f.cap.Reports().size(), 1u);
  EXPECT_EQ(f.cap.Reports()[0].Code(), "util/snake/util_snk_binaryseq.chunk_too_deep");
  EXPECT_EQ(f.cap.Reports()[0].Info(0), "writer");
  // Per level: name reference, kinds byte 40, the chunk's field count 01;
  // the chunk beyond the limit has no field.
  constexpr int c_levels = c_mrvSnkMaxChunkDepth + 1;
  // In order: the root's field count, then 00 with the text "n" and 40 for the first field, then
  // three bytes for each further level, and last the zero field count of the chunk left empty.
  // Only the first level spells the name out.
  ASSERT_EQ(body.size(), 1 + Masked("n").size() + 1 + 1 + 3 * size_t{c_levels - 1} + 1);
  EXPECT_EQ(body.back(), 0x00);
  // The file ends in 01 01 40 00, so the fourth byte from the end is the field count of the
  // deepest chunk that still has a field.
  EXPECT_EQ(body[body.size() - 4], 0x01);
}

TEST(SnkBinaryWrite, WriteDataAssignsPathInfos) {
  mrv_CUtilPtr<mrv_CUtilSnkChunk> root = new mrv_CUtilSnkChunk;
  for (int i = 0; i < 2; ++i) {
    mrv_CUtilPtr<mrv_CUtilSnkField> field = new mrv_CUtilSnkField;
    field->Name = "f";
    field->ChunkArray.InsertBack(new mrv_CUtilSnkChunk);
    if (i == 1) field->ChunkArray.InsertBack(new mrv_CUtilSnkChunk);
    root->FieldArray.InsertBack(field);
  }
  mrv_CUtilPtr<mrv_CUtilMemStream> out = new mrv_CUtilMemStream(nullptr, "", "t.snb");
  // The true asks for the infos to be set on the tree passed in, so the caller's root is changed.
  // They start from the stream's name, not from the writer's name "w".
  mrv_CUtilSnkBinaryWrite::WriteData(nullptr, "w", out, true, root);
  EXPECT_EQ(S(root->Info), "t.snb");
  EXPECT_EQ(S(root->FieldArray.FetchAt(1)->Info), "t.snb|@1");
  EXPECT_EQ(S(root->FieldArray.FetchAt(0)->ChunkArray.FetchAt(0)->Info), "t.snb|@0");
  // The chunk's index appears only where a field holds more than one chunk; the lone chunk of
  // field 0 has the same path as a field would, without brackets.
  EXPECT_EQ(S(root->FieldArray.FetchAt(1)->ChunkArray.FetchAt(1)->Info), "t.snb|@1[1]");
  out->SetPos(0);
  EXPECT_TRUE(
      W::IsChunkEqual(mrv_CUtilSnkBinaryRead::ReadData(nullptr, "r", out, false, false), root));
}

TEST(SnkBinaryWrite, WriteDataNamesTheFieldOfANonFiniteFloat) {
  mrv_CUtilPtr<mrv_CUtilSnkChunk> root = new mrv_CUtilSnkChunk;
  mrv_CUtilPtr<mrv_CUtilSnkField> field = new mrv_CUtilSnkField;
  field->Name = "f";
  field->Info = "in.snk|2,1";
  field->FloatArray.InsertBack(std::numeric_limits<float>::infinity());
  root->FieldArray.InsertBack(field);
  ScopedCapture cap;
  mrv_CUtilPtr<mrv_CUtilMemStream> out = new mrv_CUtilMemStream(nullptr, "", "o");
  // Passing false keeps the Info set above. The report then begins with that place in the source
  // instead of the writer's name "w".
  mrv_CUtilSnkBinaryWrite::WriteData(cap.Handler(), "w", out, false, root);
  ASSERT_EQ(cap.Reports().size(), 1u);
  EXPECT_EQ(cap.Reports()[0].Text(), "in.snk|2,1: Writing an infinite float value. ");
}

// WriteData writes a tree in one go; the bytes and reports are those of the
// sequential writer fed by WriteSeqChunk, on trees with null fields and
// chunks, texts holding a zero byte, non-finite floats, a chunk nested too
// deeply and more than one output block.
TEST(SnkBinaryWrite, WriteDataWritesWhatTheSequentialWriterWrites) {
  const auto field = [](mrv_CUtilSnkChunk* chunk, const char* name) {
    mrv_CUtilPtr<mrv_CUtilSnkField> f = new mrv_CUtilSnkField;
    f->Name = name;
    chunk->FieldArray.InsertBack(f);
    // The raw pointer stays valid after the local one is gone, because the chunk's array now holds
    // the field.
    return f.Get();
  };
  mrv_CUtilPtr<mrv_CUtilSnkChunk> root = new mrv_CUtilSnkChunk;
  root->FieldArray.InsertBack(nullptr);
  mrv_CUtilSnkField* mixed = field(root, "mixed");
  mixed->IntArray.InsertBack(INT_MIN);
  mixed->IntArray.InsertBack(INT_MAX);
  mixed->IntArray.InsertBack(-1);
  mixed->FloatArray.InsertBack(1.5f);
  mixed->FloatArray.InsertBack(std::numeric_limits<float>::infinity());
  mixed->FloatArray.InsertBack(-2.0f);
  mixed->StrArray.InsertBack(mrv_CUtilStr(mrv_CUtilStrEntry::AllocCopy(3, "a\0b")));
  mixed->StrArray.InsertBack("a");
  mixed->StrArray.InsertBack("");
  mixed->ChunkArray.InsertBack(nullptr);
  mixed->ChunkArray.InsertBack(new mrv_CUtilSnkChunk);
  // Index 1, since index 0 is the null chunk. Its NaN gives the second report, after the infinity
  // in the field itself.
  field(mixed->ChunkArray.FetchAt(1), "inner")->FloatArray.InsertBack(std::nanf(""));
  field(root, "");
  // Fills the output beyond one block. The names repeat throughout and the 5000 different texts
  // come round six times, so references reach far back in the table as well as to recent entries.
  for (int i = 0; i < 30000; ++i) {
    mrv_CUtilSnkField* f = field(root, i % 3 ? "mixed" : "n");
    f->IntArray.InsertBack(i * 977);
    f->StrArray.InsertBack(std::to_string(i % 5000).c_str());
  }

  // Last, a chain of chunks one level deeper than the limit, whose deepest
  // holds a field: both write that chunk empty.
  mrv_CUtilSnkChunk* at = root;
  for (int i = 0; i <= c_mrvSnkMaxChunkDepth; ++i) {
    mrv_CUtilSnkField* link = field(at, "c");
    link->ChunkArray.InsertBack(new mrv_CUtilSnkChunk);
    at = link->ChunkArray.FetchAt(0);
  }
  field(at, "lost")->IntArray.InsertBack(1);

  const auto sequential = [&root](mrv_CUtilMsgHandler* handler) {
    mrv_CUtilPtr<mrv_CUtilMemStream> out = new mrv_CUtilMemStream(nullptr, "", "o");
    mrv_CUtilPtr<mrv_CUtilSnkSeqWrite> w =
        mrv_CUtilSnkBinaryWrite::CreateSeqWrite(handler, "w", out);
    W::WriteSeqChunk(w, root);
    w->Finish();
    return DataOf(out);
  };
  const auto whole = [&root](mrv_CUtilMsgHandler* handler) {
    mrv_CUtilPtr<mrv_CUtilMemStream> out = new mrv_CUtilMemStream(nullptr, "", "o");
    mrv_CUtilSnkBinaryWrite::WriteData(handler, "w", out, false, root);
    return DataOf(out);
  };
  ScopedCapture seqCap;
  const Bytes expected = sequential(seqCap.Handler());
  // Makes sure the tree really is large enough; a smaller one would leave the crossing from one
  // output block to the next untested.
  ASSERT_GT(expected.size(), size_t{1} << 17);
  ScopedCapture cap;
  EXPECT_EQ(whole(cap.Handler()), expected);
  ASSERT_EQ(cap.Reports().size(), 3u);
  ASSERT_EQ(seqCap.Reports().size(), 3u);
  // Reports come in writing order: infinity, NaN, then the chunk nested too deeply, which hangs on
  // the last field of the root.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cap.Reports()[i].Code(),
              i < 2 ? c_codeNotFinite : "util/snake/util_snk_binaryseq.chunk_too_deep");
    EXPECT_EQ(cap.Reports()[i].Text(), seqCap.Reports()[i].Text());
  }

  // Without a handler the first non-finite float throws before a byte is out.
  mrv_CUtilPtr<mrv_CUtilMemStream> out = new mrv_CUtilMemStream(nullptr, "", "o");
  EXPECT_THROW(mrv_CUtilSnkBinaryWrite::WriteData(nullptr, "w", out, false, root),
               mrv_CUtilSnkError);
  EXPECT_EQ(out->GetDataSize(), 0);
}

}  // namespace
