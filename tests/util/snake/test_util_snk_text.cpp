/*
 * Compares what the snake text writer puts out with exact expected documents, then with what the
 * reader makes of them. Trees are built in memory with AddField and AddChunk, written by Write
 * into a memory stream and checked as strings, or read back by Read and compared with
 * IsChunkEqual. The writer leaves out the byte order mark, so a stream meant for reading needs
 * WriteHead first. Further on come the positions stored in Info, the sequential writer, which
 * collects a tree before it writes, and random trees from TreeGen taken through four formats.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/capture_eval.h"
#include "util/base/util_unicodestr.h"
#include "util/snake/util_snk_text.h"
#include "util/snake/util_snk_textlex.h"
#include "util/snake/util_snk_work.h"
#include "util/stream/util_memstream.h"
#include "util/stream/util_unicodestream.h"

namespace {

constexpr char c_codeFloatNotFinite[] = "util/snake/util_snk_text.float_not_finite";

using Chunk = mrv_CUtilPtr<mrv_CUtilSnkChunk>;
using Field = mrv_CUtilPtr<mrv_CUtilSnkField>;

// Carries no line break, because the writer puts the break before a line and not after it: an
// empty document is this line, a break and the closing $.
std::string Head(const char* format) {
  return std::string("// Machine-made Morvane Snake Text 2x0 Stream. Format: ") + format + ".";
}

// Returns a pointer that shares the field with the chunk, so values added through it later show up
// in the tree. The chunk must not be null.
Field AddField(mrv_CUtilSnkChunk* chunk, const std::string& name) {
  Field field(new mrv_CUtilSnkField);
  field->Name = name.c_str();
  chunk->FieldArray.InsertBack(field);
  return field;
}

Chunk AddChunk(mrv_CUtilSnkField* field) {
  Chunk chunk(new mrv_CUtilSnkChunk);
  field->ChunkArray.InsertBack(chunk);
  return chunk;
}

// Takes the buffer from its start, wherever the stream stands, and by its size: in UTF-16 the
// letter a has a zero byte, at which a string made from the bare pointer would end.
std::string TextOf(const mrv_CUtilMemStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.GetData()),
                     static_cast<size_t>(stream.GetDataSize()));
}

// The document as written into a memory stream named "mem".
std::string Write(mrv_CUtilSnkChunk* root, int format = c_mrvUnicodeFormatUtf8,
                  const mrv_CUtilSnkTextWriteParam& param = {},
                  mrv_CUtilMsgHandler* handler = nullptr, bool assignInfo = false) {
  // With a null handler a float that is not finite throws out of here, so a test that wants the
  // report has to pass a handler.
  mrv_CUtilPtr<mrv_CUtilMemStream> stream(new mrv_CUtilMemStream(nullptr, "", "mem"));
  mrv_CUtilSnkTextWrite::WriteData(handler, "writer", param, stream, assignInfo, format, root);
  return TextOf(*stream);
}

// The stream read from its start; no report expected.
Chunk ReadStream(mrv_CUtilMemStream* stream, int expectedFormat) {
  // Writing left the stream at its end, so it has to go back first.
  stream->SetPos(0);
  ScopedCapture capture;
  int format = -1;
  Chunk root;
  mrv_CUtilSnkTextRead::ReadData(capture.Handler(), "reader", stream, false, format, root);
  EXPECT_EQ(format, expectedFormat);
  for (const auto& report : capture.Reports())
    ADD_FAILURE() << report.Code() << ": " << report.Text();
  return root;
}

// Written text read back after the byte order mark of its format, which
// the writer leaves to its caller.
Chunk Read(const std::string& text, int format) {
  mrv_CUtilPtr<mrv_CUtilMemStream> stream(new mrv_CUtilMemStream(nullptr, "", "mem"));
  // The reader takes the format from the mark. Without it the UTF-8 bytes C3 A9 would be read as
  // two characters.
  mrv_CUtilUnicodeStream::WriteHead(stream, format);
  stream->Write(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()));
  return ReadStream(stream, format);
}

std::string Utf8(int ch) { return mrv_CUtilUnicodeStr::StrOfChar(ch).GetChars(); }

// --- layout --------------------------------------------------------------------

TEST(SnkTextWrite, FieldOfIntegersAndFloat) {
  Chunk root(new mrv_CUtilSnkChunk);
  Field a = AddField(root, "a");
  a->IntArray.InsertBack(1);
  a->IntArray.InsertBack(2);
  a->FloatArray.InsertBack(0.5f);
  EXPECT_EQ(Write(root), Head("utf8") + "\r\na 1 2 0.5\r\n$");
}

// The order in which values of different kinds were added is lost: "s", 1.0 and -7 go in and come
// out as integers, floats, strings, then chunks. 1.0 keeps its ".0", without which it would be
// read back as an integer.
TEST(SnkTextWrite, ValuesInCanonicalOrderAndChunksIndented) {
  Chunk root(new mrv_CUtilSnkChunk);
  Field c = AddField(root, "c");
  c->StrArray.InsertBack("s");
  c->FloatArray.InsertBack(1.0f);
  c->IntArray.InsertBack(-7);
  Chunk inner = AddChunk(c);
  AddField(inner, "b")->IntArray.InsertBack(3);
  AddChunk(AddField(inner, "d"));
  AddField(AddChunk(c), "e");
  AddField(root, "z");
  EXPECT_EQ(Write(root), Head("utf8") +
                             "\r\nc -7 1.0 \"s\""
                             "\r\n{"
                             "\r\n    b 3"
                             "\r\n    d"
                             "\r\n    {"
                             "\r\n    }"
                             "\r\n}"
                             "\r\n{"
                             "\r\n    e"
                             "\r\n}"
                             "\r\nz"
                             "\r\n$");
}

TEST(SnkTextWrite, EmptyNullAndOddInputs) {
  EXPECT_EQ(Write(nullptr), Head("utf8") + "\r\n$");
  EXPECT_EQ(Write(nullptr, 7), Head("ascii") + "\r\n$");  // no text format: ascii
  EXPECT_EQ(Write(nullptr, 0), Head("ascii") + "\r\n$");
  EXPECT_NO_THROW(mrv_CUtilSnkTextWrite::WriteData(nullptr, "w", {}, nullptr, true, 3, nullptr));

  // A null field is skipped; a null chunk stands as an empty one.
  Chunk root(new mrv_CUtilSnkChunk);
  root->FieldArray.InsertBack(nullptr);
  Field a = AddField(root, "a");
  a->ChunkArray.InsertBack(nullptr);
  AddChunk(a);
  EXPECT_EQ(Write(root), Head("utf8") + "\r\na\r\n{\r\n}\r\n{\r\n}\r\n$");
}

TEST(SnkTextWrite, IntegersWrapBeforeColumn80) {
  Chunk root(new mrv_CUtilSnkChunk);
  Field a = AddField(root, "a");
  // The 40 values split into 15, 15 and 10. The first line is 1 + 15 * 5 = 76 characters long, the
  // second 4 + 4 + 14 * 5 = 78; one more " 1000" would take them to 81 and 83.
  for (int i = 0; i < 40; ++i) a->IntArray.InsertBack(1000);
  std::string first = "a";
  for (int i = 0; i < 15; ++i) first += " 1000";
  std::string cont = "    1000";
  for (int i = 0; i < 14; ++i) cont += " 1000";
  std::string last = "    1000";
  for (int i = 0; i < 9; ++i) last += " 1000";
  ASSERT_EQ(first.size(), 76u);  // a 16th value would end on column 81
  ASSERT_EQ(cont.size(), 78u);
  EXPECT_EQ(Write(root), Head("utf8") + "\r\n" + first + "\r\n" + cont + "\r\n" + last + "\r\n$");
}

// A line is not wrapped while its content past the indentation is within
// MinLineWidth, however far right it ends.
TEST(SnkTextWrite, MinLineWidthHoldsShortLines) {
  Chunk root(new mrv_CUtilSnkChunk);
  Field a = AddField(root, "a");
  for (int i = 1; i <= 20; ++i) a->IntArray.InsertBack(i);
  mrv_CUtilSnkTextWriteParam param;
  param.MaxCol = 10;
  // The first line has 19 characters although MaxCol is 10, and " 10" would make it 22. The second
  // has 17 past its four blanks, and " 16" would make that 20.
  EXPECT_EQ(Write(root, 3, param), Head("utf8") +
                                       "\r\na 1 2 3 4 5 6 7 8 9"
                                       "\r\n    10 11 12 13 14 15"
                                       "\r\n    16 17 18 19 20"
                                       "\r\n$");
}

TEST(SnkTextWrite, LongStringSplitIntoJoinedPieces) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += static_cast<char>('a' + i % 26);
  Chunk root(new mrv_CUtilSnkChunk);
  AddField(root, "s")->StrArray.InsertBack(text.c_str());

  const std::string written = Write(root);
  // The string starts on a continuation line of its own and is cut into pieces of 76, 71 and 53
  // characters. The & tells the reader to join them, so that one string comes back and not three.
  EXPECT_EQ(written, Head("utf8") + "\r\ns\r\n    \"" + text.substr(0, 76) + "\"\r\n    & \"" +
                         text.substr(76, 71) + "\"\r\n    & \"" + text.substr(147) + "\"\r\n$");

  Chunk back = Read(written, c_mrvUnicodeFormatUtf8);
  ASSERT_TRUE(back);
  EXPECT_TRUE(mrv_CUtilSnkWork::IsChunkEqual(root, back));
}

TEST(SnkTextWrite, StringsEscapeWhatTheFormatCannotCarry) {
  struct Case {
    int ch;
    std::string ascii;  // as written in format 1
    std::string utf8;   // as written in format 3
  };
  const Case cases[] = {
      {0xE9, "\\xe9", Utf8(0xE9)},
      {0x1F600, "\\l0001f600", Utf8(0x1F600)},
      {'"', "\\\"", "\\\""},
      {'\\', "\\\\", "\\\\"},
      {'\t', "\\t", "\\t"},
      {'\n', "\\n", "\\n"},
      {1, "\\x01", "\\x01"},
      {'$', "$", "$"},
      {0x7F, "\x7f", "\x7f"},
      // The reader drops the mark wherever it stands.
      {0xFEFF, "\\ufeff", "\\ufeff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ch);
    Chunk root(new mrv_CUtilSnkChunk);
    AddField(root, "s")->StrArray.InsertBack((std::string("<") + Utf8(c.ch) + ">").c_str());
    EXPECT_EQ(Write(root, 1), Head("ascii") + "\r\ns \"<" + c.ascii + ">\"\r\n$");
    EXPECT_EQ(Write(root, 3), Head("utf8") + "\r\ns \"<" + c.utf8 + ">\"\r\n$");
  }
  Chunk root(new mrv_CUtilSnkChunk);
  // An empty string has to leave its quotes behind, or the array would come back one value short.
  AddField(root, "s")->StrArray.InsertBack("");
  EXPECT_EQ(Write(root), Head("utf8") + "\r\ns \"\"\r\n$");
}

TEST(SnkTextWrite, NamesEscapeAllButLettersAndInnerDigits) {
  struct Case {
    std::string name;
    int format;
    std::string written;
  };
  const Case cases[] = {
      {"3d", 3, "\\x33d"},          {"a-b", 3, "a\\-b"},      {"_x9", 3, "_x9"},
      {"a b", 3, "a\\ b"},          {"", 3, "\\0"},           {"$", 3, "\\$"},
      {Utf8(0xE9), 3, Utf8(0xE9)},  {Utf8(0xE9), 1, "\\xe9"}, {Utf8(0x4E2D) + "1", 1, "\\u4e2d1"},
      {Utf8(0xFEFF), 3, "\\ufeff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chunk root(new mrv_CUtilSnkChunk);
    AddField(root, c.name)->IntArray.InsertBack(1);
    const std::string written = Write(root, c.format);
    EXPECT_EQ(written, Head(c.format == 1 ? "ascii" : "utf8") + "\r\n" + c.written + " 1\r\n$");
    Chunk back = Read(written, c.format);
    ASSERT_TRUE(back);
    EXPECT_TRUE(mrv_CUtilSnkWork::IsChunkEqual(root, back));
  }
}

// With a handler the writer goes on after the report: infinity and NaN are left out, with one
// report for each, and 2.0 follows 1.0 directly.
TEST(SnkTextWrite, NonFiniteFloatReportedAndLeftOut) {
  Chunk root(new mrv_CUtilSnkChunk);
  Field a = AddField(root, "a");
  a->FloatArray.InsertBack(1.0f);
  a->FloatArray.InsertBack(std::numeric_limits<float>::infinity());
  a->FloatArray.InsertBack(std::numeric_limits<float>::quiet_NaN());
  a->FloatArray.InsertBack(2.0f);
  {
    ScopedCapture capture;
    EXPECT_EQ(Write(root, 3, {}, capture.Handler()), Head("utf8") + "\r\na 1.0 2.0\r\n$");
    ASSERT_EQ(capture.Reports().size(), 2u);
    for (const auto& report : capture.Reports()) {
      EXPECT_EQ(report.mode, c_mrvMsgModeError);
      EXPECT_EQ(report.Code(), c_codeFloatNotFinite);
      EXPECT_EQ(report.Text(), "writer: Writing text snake stream \"mem\": Infinite float value.");
    }
  }
  // Without a handler it throws; what came before is in the stream.
  mrv_CUtilPtr<mrv_CUtilMemStream> stream(new mrv_CUtilMemStream(nullptr, "", "mem"));
  try {
    mrv_CUtilSnkTextWrite::WriteData(nullptr, "writer", {}, stream, false, 3, root);
    ADD_FAILURE() << "no throw";
  } catch (const mrv_CUtilSnkError& error) {
    EXPECT_STREQ(error.Code.GetChars(), c_codeFloatNotFinite);
  }
  // The exception leaves at the second value, so the stream holds a cut document without the
  // closing $.
  EXPECT_EQ(TextOf(*stream), Head("utf8") + "\r\na 1.0");
}

TEST(SnkTextWrite, NonFiniteFloatReportNamesTheFieldsPosition) {
  Chunk root(new mrv_CUtilSnkChunk);
  Field a = AddField(root, "a");
  // A field that knows its position names it in the report. With an empty Info, as in the test
  // above, the writer's own name stands there.
  a->Info = "in.snk|3,5";
  a->FloatArray.InsertBack(std::numeric_limits<float>::infinity());
  ScopedCapture capture;
  Write(root, 3, {}, capture.Handler());
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].Text(),
            "in.snk|3,5: Writing text snake stream \"mem\": Infinite float value.");
}

TEST(SnkTextWrite, ParametersShapeTheLayout) {
  Chunk root(new mrv_CUtilSnkChunk);
  Field c = AddField(root, "c");
  AddField(AddChunk(c), "b")->StrArray.InsertBack("0123456789");
  mrv_CUtilSnkTextWriteParam param;
  // [format] is replaced by the format's name and the line feed by NewLine. A header without that
  // mark, as in the second part, is written with no format name at all.
  param.Header = "// one\n// [format] two";
  param.NewLine = "\n";
  param.ChunkIndent = 2;
  // Adds to the indentation of the chunk: 2 + 1 gives the three blanks before "0".
  param.ContIndent = 1;
  param.MaxCol = 5;
  // However narrow the line, a piece takes at least one character, so 10 characters end up as 10
  // pieces.
  param.MinLineWidth = 1;
  // The string goes to a continuation line, then every character splits off.
  EXPECT_EQ(Write(root, 1, param),
            "// one\n// ascii two\nc\n{\n  b\n   \"0\"\n   & \"1\"\n"
            "   & \"2\"\n   & \"3\"\n   & \"4\"\n   & \"5\"\n   & \"6\"\n"
            "   & \"7\"\n   & \"8\"\n   & \"9\"\n}\n$");
  // A line feed in the header becomes the line break.
  mrv_CUtilSnkTextWriteParam header;
  header.Header = "// x\n// y";
  EXPECT_EQ(Write(nullptr, 3, header), "// x\r\n// y\r\n$");
}

// --- positions -----------------------------------------------------------------

TEST(SnkTextWrite, AssignsPositionsOfNamesAndBraces) {
  Chunk root(new mrv_CUtilSnkChunk);
  // The root has neither name nor brace in the text, so the writer leaves its Info alone.
  root->Info = "kept";
  Field a = AddField(root, "a");
  Chunk inner = AddChunk(a);
  Field b = AddField(inner, "b");
  std::string text(100, 'x');
  b->StrArray.InsertBack(text.c_str());
  Field z = AddField(root, Utf8(0x4E2D) + "z");
  Field y = AddField(root, "y");

  // In UTF-16 every character is two bytes; columns count characters.
  const std::string written = Write(root, c_mrvUnicodeFormatUtf16Le, {}, nullptr, true);
  EXPECT_EQ(root->Info, "kept");
  EXPECT_EQ(a->Info, "mem|2,1");
  EXPECT_EQ(inner->Info, "mem|3,1");
  EXPECT_EQ(b->Info, "mem|4,5");
  EXPECT_EQ(z->Info, "mem|8,1");  // b's string takes lines 4 to 6
  EXPECT_EQ(y->Info, "mem|9,1");

  // The reader finds the same positions.
  Chunk back = Read(written, c_mrvUnicodeFormatUtf16Le);
  ASSERT_TRUE(back);
  ASSERT_TRUE(mrv_CUtilSnkWork::IsChunkEqual(root, back));
  EXPECT_EQ(back->FieldArray.FetchAt(0)->Info, "mem|2,1");
  EXPECT_EQ(back->FieldArray.FetchAt(0)->ChunkArray.FetchAt(0)->Info, "mem|3,1");
  EXPECT_EQ(back->FieldArray.FetchAt(1)->Info, "mem|8,1");
}

// --- sequential writer ----------------------------------------------------------

class ClosingMemStream : public mrv_CUtilMemStream {
 public:
  ClosingMemStream() : mrv_CUtilMemStream(nullptr, "", "mem") {}
  // Counts the call without passing it to the base class, so the bytes can still be examined after
  // the writer has closed the stream.
  void Close() override { ++closed; }
  int closed = 0;
};

// The calls up to EndField build a tree, and Finish writes it as one document where the stream
// stands. That does not use the tree up, so Close puts a second copy behind the first.
TEST(SnkTextWriteSeq, WritesTheCollectedTreeAtFinishAndClose) {
  mrv_CUtilPtr<ClosingMemStream> stream(new ClosingMemStream);
  mrv_CUtilSnkTextWriteParam param;
  param.ChunkIndent = 2;
  mrv_CUtilPtr<mrv_CUtilSnkSeqWrite> writer =
      mrv_CUtilSnkTextWrite::CreateSeqWrite(nullptr, "seq", param, stream, 1);
  EXPECT_EQ(writer->GetInfo(), "seq");
  writer->BeginFieldCo("a");
  writer->WriteInt(1);
  writer->WriteStr("x");
  writer->BeginChunk();
  writer->WriteFieldCoFloat("f", 0.25f);
  writer->EndChunk();
  writer->EndField();
  EXPECT_EQ(stream->GetDataSize(), 0);  // nothing before Finish
  const std::string doc = Head("ascii") + "\r\na 1 \"x\"\r\n{\r\n  f 0.25\r\n}\r\n$";

  writer->Finish();
  EXPECT_EQ(TextOf(*stream), doc);
  EXPECT_EQ(stream->closed, 0);
  writer->Close();  // writes the document again, then closes
  EXPECT_EQ(TextOf(*stream), doc + doc);
  EXPECT_EQ(stream->closed, 1);

  // No position was assigned to the collected tree.
  auto* seq = static_cast<mrv_CUtilSnkTextWriteSeq*>(writer.Get());
  EXPECT_TRUE(seq->GetRoot()->FieldArray.FetchAt(0)->Info.IsEmpty());
}

// The collector meets the value before the text writer does, reports it under its own code and
// keeps 0.0 in its place. Finish then finds a finite tree, hence one report and a field with a
// value, where the direct write leaves the value out.
TEST(SnkTextWriteSeq, NonFiniteFloatIsTheCollectorsError) {
  ScopedCapture capture;
  mrv_CUtilPtr<mrv_CUtilMemStream> stream(new mrv_CUtilMemStream(nullptr, "", "mem"));
  mrv_CUtilSnkTextWriteSeq writer(capture.Handler(), "seq", {}, stream, 3);
  writer.WriteFieldCoFloat("f", std::numeric_limits<float>::infinity());
  writer.Finish();
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].Code(), "util/snake/util_snk_seqdata.writedata.infinite");
  EXPECT_EQ(TextOf(*stream), Head("utf8") + "\r\nf 0.0\r\n$");
}

// --- round trip -----------------------------------------------------------------

// Random trees whose every value survives text: floats with six significant
// digits, names and strings over characters that need every kind of escape.
class TreeGen {
 public:
  // The seed alone sets the sequence of m_rng, so a failing tree can be made again from the seed
  // in the trace.
  explicit TreeGen(unsigned seed) : m_rng(seed) {}

  Chunk Root() {
    Chunk root(new mrv_CUtilSnkChunk);
    FillChunk(root, 0, 1 + Below(12));
    // Wide: many fields, one long value list.
    Chunk wide = AddChunk(AddField(root, "wide"));
    for (int i = 0; i < 120; ++i) AddField(wide, Name())->IntArray.InsertBack(Int());
    Field list = AddField(root, Name());
    for (int i = 0; i < 300; ++i) list->FloatArray.InsertBack(Float());
    // Deep: a chain of chunks.
    mrv_CUtilSnkChunk* at = root;
    for (int depth = 0; depth < 60; ++depth) {
      Chunk next = AddChunk(AddField(at, Name()));
      // next goes away at the end of the turn, but the field's array still holds the chunk, so the
      // bare pointer stays valid.
      at = next;
    }
    AddField(at, "bottom")->StrArray.InsertBack(Str(200).c_str());
    return root;
  }

 private:
  // From 0 to n - 1; n must be above 0.
  int Below(int n) { return static_cast<int>(m_rng() % static_cast<unsigned>(n)); }

  void FillChunk(mrv_CUtilSnkChunk* chunk, int depth, int fields) {
    for (int i = 0; i < fields; ++i) {
      Field field = AddField(chunk, Name());
      // The count is drawn once, as the loop starts: for about one field in four from 0 to 39,
      // which can fill several lines, otherwise from 0 to 2.
      for (int n = Below(4) == 0 ? Below(40) : Below(3); n > 0; --n) {
        field->IntArray.InsertBack(Int());
      }
      for (int n = Below(3); n > 0; --n) field->FloatArray.InsertBack(Float());
      for (int n = Below(3); n > 0; --n) {
        field->StrArray.InsertBack(Str(Below(5) == 0 ? 400 : 20).c_str());
      }
      // From depth 5 on no chunk is added, which ends the recursion. Below(5) may give 0, so empty
      // chunks occur too.
      for (int n = depth < 5 ? Below(3) : 0; n > 0; --n) {
        FillChunk(AddChunk(field), depth + 1, Below(5));
      }
    }
  }

  int Char(bool inName) {
    static const int c_special[] = {'"',    '\\',   '\t',    '\n',    '\r',    1,      0x7F,
                                    '$',    '{',    '}',     '&',     '/',     '-',    ' ',
                                    '0',    '9',    0xE9,    0x100,   0x20AC,  0x4E2D, 0xFEFF,
                                    0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
    if (Below(3) != 0) {
      static const char c_plain[] =
          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
      // The - 1 keeps the literal's terminating zero out of the draw.
      return c_plain[Below(sizeof c_plain - 1)];
    }
    if (!inName && Below(2) == 0) return 0x20 + Below(0x5F);  // any printable ASCII
    return c_special[Below(sizeof c_special / sizeof c_special[0])];
  }

  std::string Name() {
    std::string name;
    if (Below(10) == 0) return name;
    for (int n = 1 + Below(10); n > 0; --n) name += Utf8(Char(true));
    return name;
  }

  std::string Str(int maxLen) {
    std::string text;
    for (int n = Below(maxLen + 1); n > 0; --n) text += Utf8(Char(false));
    return text;
  }

  int Int() {
    switch (Below(4)) {
      case 0:
        return Below(21) - 10;
      case 1:
        return Below(2) ? INT_MIN : INT_MAX;
      default:
        return static_cast<int>(m_rng());
    }
  }

  // Printed with six significant digits and parsed back: text holds it.
  float Float() {
    // Its size is at most 10^6 * 10^19 = 10^25 and, if not zero, at least about 2 * 10^-26. That
    // is well inside the float range; an infinite value would make WriteData throw.
    const double raw = (Below(2000001) - 1000000) / static_cast<double>(1 << Below(20)) *
                       std::pow(10.0, Below(40) - 20);
    char text[64];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(static_cast<float>(raw)));
    return std::strtof(text, nullptr);
  }

  std::mt19937 m_rng;
};

// The Info of every node below the roots; the roots differ (the reader
// gives its root the stream name).
void ExpectSameInfo(mrv_CUtilSnkChunk* written, mrv_CUtilSnkChunk* read, bool isRoot) {
  // Needs two trees of the same shape, since it fetches from read by the counts of written; the
  // caller checks that with IsChunkEqual first. A failing ASSERT leaves just the current call, so
  // neighbouring nodes are still compared.
  if (!isRoot) {
    ASSERT_FALSE(written->Info.IsEmpty());
    ASSERT_EQ(written->Info, read->Info);
  }
  for (int i = 0; i < written->FieldArray.GetCnt(); ++i) {
    mrv_CUtilSnkField* a = written->FieldArray.FetchAt(i);
    mrv_CUtilSnkField* b = read->FieldArray.FetchAt(i);
    ASSERT_FALSE(a->Info.IsEmpty());
    ASSERT_EQ(a->Info, b->Info);
    for (int j = 0; j < a->ChunkArray.GetCnt(); ++j) {
      ExpectSameInfo(a->ChunkArray.FetchAt(j), b->ChunkArray.FetchAt(j), false);
    }
  }
}

TEST(SnkTextWrite, RandomTreesRoundTripInEveryFormat) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    // One tree serves the four formats. WriteData stores new positions in it on each turn, so they
    // have to be compared before the next format overwrites them.
    const Chunk source = TreeGen(seed).Root();
    for (const int format : {c_mrvUnicodeFormatAscii, c_mrvUnicodeFormatUtf8,
                             c_mrvUnicodeFormatUtf16Be, c_mrvUnicodeFormatUtf16Le}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", format " + std::to_string(format));
      mrv_CUtilPtr<mrv_CUtilMemStream> stream(new mrv_CUtilMemStream(nullptr, "", "mem"));
      mrv_CUtilUnicodeStream::WriteHead(stream, format);  // the mark, in formats 3 to 5
      mrv_CUtilSnkTextWrite::WriteData(nullptr, "writer", {}, stream, true, format, source);
      if (format == c_mrvUnicodeFormatAscii) {
        // Where char is signed, 0xE9 would be negative and pass the test without the cast.
        for (const char byte : TextOf(*stream)) ASSERT_LT(static_cast<unsigned char>(byte), 0x80);
      }

      Chunk back = ReadStream(stream, format);
      ASSERT_TRUE(back);
      ASSERT_TRUE(mrv_CUtilSnkWork::IsChunkEqual(source, back));
      ExpectSameInfo(source, back, true);
    }
  }
}

}  // namespace
