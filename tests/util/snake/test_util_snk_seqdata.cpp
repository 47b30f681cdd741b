/*
 * Exercises the sequential snake reader and writer, which work on a tree in memory. Reading opens
 * a field, consumes its values, descends into chunks and closes everything in reverse order;
 * writing mirrors these calls and gives the tree out through its root. One small hand-built tree
 * is the input for reading and the expected result for writing. The tables of cases run each case
 * with a capturing handler and again without one: misuse is reported or thrown, while a reader
 * that runs out of values leaves a note or stays silent.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>

#include "support/capture_eval.h"
#include "support/counted.h"
#include "util/snake/util_snk_seqdata.h"
#include "util/snake/util_snk_work.h"

namespace {

using FieldPtr = mrv_CUtilPtr<mrv_CUtilSnkField>;
using ChunkPtr = mrv_CUtilPtr<mrv_CUtilSnkChunk>;

constexpr char c_codeReadUsage[] = "util/snake/util_snk_seqdata.readdata.usage";
constexpr char c_codeWriteUsage[] = "util/snake/util_snk_seqdata.writedata.usage";
constexpr char c_codeInfinite[] = "util/snake/util_snk_seqdata.writedata.infinite";
constexpr char c_codeNoMoreField[] = "util/snk/util_snk_seqdata.no_more_field";
constexpr char c_codeNoMoreInt[] = "util/snk/util_snk_seqdata.no_more_int";
constexpr char c_codeNoMoreFloat[] = "util/snk/util_snk_seqdata.no_more_float";
constexpr char c_codeNoMoreStr[] = "util/snk/util_snk_seqdata.no_more_str";
constexpr char c_codeNoMoreChunk[] = "util/snk/util_snk_seqdata.no_more_chunk";

// A message packs its infos into one text, from which the one at idx, counted from 0, is picked.
// The result is a copy and does not depend on the local buffer.
std::string InfoOf(const mrv_CUtilMsg& msg, int idx) {
  mrv_CUtilStrBuf buf;
  mrv_CUtilMsg::GetInfoFrom(buf, msg.Infos.GetChars(), idx);
  return buf.GetChars();
}

// The one report of a capture: its mode, code, info 0 and info 1.
void ExpectOneReport(const ScopedCapture& capture, int mode, const char* code, const char* info0,
                     const char* info1 = "") {
  // A failed ASSERT leaves only this helper, and the calling test goes on. It has to come first,
  // because the first report is read right after it.
  ASSERT_EQ(capture.Reports().size(), 1u) << code;
  const CaptureEval::Report& report = capture.Reports()[0];
  EXPECT_EQ(report.mode, mode) << code;
  EXPECT_EQ(report.Code(), code);
  EXPECT_EQ(InfoOf(report.msg, 0), info0) << code;
  EXPECT_EQ(InfoOf(report.msg, 1), info1) << code;
  // An empty info1 stands for a message with exactly one info, so the count is checked too and an
  // unexpected second info cannot slip through.
  EXPECT_EQ(mrv_CUtilMsg::GetInfoCntOf(report.msg.Infos.GetChars()), *info1 ? 2 : 1) << code;
}

// The pointer returned does not own the field. The chunk's array keeps the field alive after the
// local pointer is gone, so the result is good only while the chunk holds it.
mrv_CUtilSnkField* AddField(mrv_CUtilSnkChunk* chunk, const char* name, const char* info) {
  FieldPtr field = new mrv_CUtilSnkField;
  field->Name = name;
  field->Info = info;
  chunk->FieldArray.InsertBack(field);
  return field;
}

// root "doc|1,1": v = {1, 2; 3.5; "s"; {in = 7}}, e (empty, no info)
ChunkPtr MakeTree() {
  ChunkPtr root = new mrv_CUtilSnkChunk;
  root->Info = "doc|1,1";
  mrv_CUtilSnkField* v = AddField(root, "v", "doc|2,1");
  v->IntArray.InsertBack(1);
  v->IntArray.InsertBack(2);
  v->FloatArray.InsertBack(3.5f);
  v->StrArray.InsertBack("s");
  ChunkPtr sub = new mrv_CUtilSnkChunk;
  sub->Info = "doc|2,9";
  AddField(sub, "in", "doc|3,1")->IntArray.InsertBack(7);
  v->ChunkArray.InsertBack(sub);
  // This field has neither values nor a position; the misuse test relies on that to see the
  // reader's own name used in place of a missing info.
  AddField(root, "e", "");
  return root;
}

// Without a handler the capture still exists but receives nothing from the reader, so failures
// show only as return values or exceptions.
struct ReadFixture {
  explicit ReadFixture(bool withHandler = true)
      : read(withHandler ? capture.Handler() : nullptr, "reader", tree) {}
  ScopedCapture capture;
  ChunkPtr tree = MakeTree();
  // Must stay the last member: members are initialized in the order of declaration, and the reader
  // is built from both the capture and the tree.
  mrv_CUtilSnkSeqReadData read;
};

TEST(SnkSeqReadData, WalksTheTreeInCanonicalOrder) {
  ReadFixture f;
  EXPECT_EQ(f.read.GetMsgHandler(), f.capture.Handler());
  EXPECT_EQ(S(f.read.GetInfo()), "reader");
  // The reader starts inside the root chunk with no field open, so the current info is that of the
  // root and not the reader's name.
  EXPECT_EQ(S(f.read.GetCurInfo()), "doc|1,1");
  EXPECT_EQ(f.read.GetRemainField(), 2);
  EXPECT_EQ(S(f.read.BeginField()), "v");
  // An opened field no longer counts as remaining, even before any of its values is read.
  EXPECT_EQ(f.read.GetRemainField(), 1);
  EXPECT_EQ(S(f.read.GetCurInfo()), "doc|2,1");
  EXPECT_EQ(f.read.GetRemainInt(), 2);
  EXPECT_EQ(f.read.ReadInt(), 1);
  EXPECT_EQ(f.read.GetRemainInt(), 1);
  EXPECT_EQ(f.read.ReadInt(), 2);
  EXPECT_EQ(f.read.GetRemainFloat(), 1);
  EXPECT_EQ(f.read.ReadFloat(), 3.5f);
  EXPECT_EQ(f.read.GetRemainStr(), 1);
  EXPECT_EQ(S(f.read.ReadStr()), "s");
  EXPECT_EQ(f.read.GetRemainChunk(), 1);
  f.read.BeginChunk();
  // Inside the chunk the current info and the counts are those of the inner level; the state of v
  // is kept until the chunk ends.
  EXPECT_EQ(S(f.read.GetCurInfo()), "doc|2,9");
  EXPECT_EQ(f.read.GetRemainField(), 1);
  EXPECT_EQ(S(f.read.BeginField()), "in");
  EXPECT_EQ(f.read.ReadInt(), 7);
  f.read.EndField();
  f.read.EndChunk();
  // The field that holds the chunk is open again, its values as consumed.
  EXPECT_EQ(S(f.read.GetCurInfo()), "doc|2,1");
  EXPECT_EQ(f.read.GetRemainChunk(), 0);
  EXPECT_EQ(f.read.GetRemainStr(), 0);
  f.read.EndField();
  EXPECT_EQ(S(f.read.BeginField()), "e");
  EXPECT_EQ(f.read.GetRemainInt(), 0);
  f.read.EndField();
  EXPECT_EQ(f.read.GetRemainField(), 0);
  // Root level, with every field closed and every chunk left: this is the state in which finishing
  // gives no report.
  f.read.Finish();
  f.read.Close();
  EXPECT_TRUE(f.capture.Reports().empty());
}

TEST(SnkSeqReadData, LaterKindsSkipTheUnreadValuesBefore) {
  ReadFixture f;
  f.read.BeginField();
  // The kinds come in the order integers, floats, strings, chunks. Asking for the string passes
  // over 1, 2 and 3.5 for good, so their counts drop to 0 without a report.
  EXPECT_EQ(S(f.read.ReadStr()), "s");
  EXPECT_EQ(f.read.GetRemainInt(), 0);
  EXPECT_EQ(f.read.GetRemainFloat(), 0);
  // There is no way back to an earlier kind: the skipped 1 and 2 are not returned, the call notes
  // that no integer is left and gives 0.
  EXPECT_EQ(f.read.ReadInt(), 0);
  ExpectOneReport(f.capture, c_mrvMsgModeNote, c_codeNoMoreInt, "doc|2,1");
  EXPECT_EQ(f.capture.Reports()[0].Text(), "doc|2,1: No more integer value. ");

  ReadFixture g;
  g.read.BeginField();
  EXPECT_EQ(g.read.ReadFloat(), 3.5f);
  EXPECT_EQ(g.read.GetRemainInt(), 0);
  // Entering the chunk passes over the unread "s" in the same way, so after the return no string
  // remains.
  g.read.BeginChunk();
  g.read.EndChunk();
  EXPECT_EQ(g.read.GetRemainStr(), 0);
  EXPECT_TRUE(g.capture.Reports().empty());
}

TEST(SnkSeqReadData, RunningOutIsANoteWithHandlerAndSilentWithout) {
  struct Case {
    const char* code;
    const char* info0;
    const char* templ;
    std::function<void(mrv_CUtilSnkSeqReadData&)> run;  // ends in the failing call
  };
  // Opens v and uses up its two integers, float, string and chunk, but leaves the field open.
  // Whatever kind is asked for next is missing and is noted at "doc|2,1".
  const auto inV = [](mrv_CUtilSnkSeqReadData& r) {
    r.BeginField();
    r.ReadInt();
    r.ReadInt();
    r.ReadFloat();
    r.ReadStr();
    r.BeginChunk();
    r.EndChunk();
  };
  const Case cases[] = {
      {c_codeNoMoreField, "doc|1,1", "No more field. ",
       [](mrv_CUtilSnkSeqReadData& r) {
         // Both fields are closed with v still unread; that is allowed, as the later check for
         // exactly one report shows.
         for (int i = 0; i < 2; ++i) {
           r.BeginField();
           r.EndField();
         }
         EXPECT_TRUE(r.BeginField().IsEmpty());
         EXPECT_EQ(S(r.GetCurInfo()), "doc|1,1");  // no field open
       }},
      {c_codeNoMoreInt, "doc|2,1", "No more integer value. ",
       [&](mrv_CUtilSnkSeqReadData& r) {
         inV(r);
         EXPECT_EQ(r.ReadInt(), 0);
       }},
      {c_codeNoMoreFloat, "doc|2,1", "No more float value. ",
       [&](mrv_CUtilSnkSeqReadData& r) {
         inV(r);
         EXPECT_EQ(r.ReadFloat(), 0.0f);
       }},
      {c_codeNoMoreStr, "doc|2,1", "No more string value. ",
       [&](mrv_CUtilSnkSeqReadData& r) {
         inV(r);
         EXPECT_TRUE(r.ReadStr().IsEmpty());
       }},
      {c_codeNoMoreChunk, "doc|2,1", "No more chunk. ",
       [&](mrv_CUtilSnkSeqReadData& r) {
         inV(r);
         r.BeginChunk();
       }},
  };
  for (const Case& c : cases) {
    // The expectations inside each case run here as well, so the neutral return values are checked
    // for both modes.
    ReadFixture quiet(false);
    EXPECT_NO_THROW(c.run(quiet.read)) << c.code;
    ReadFixture f;
    c.run(f.read);
    ExpectOneReport(f.capture, c_mrvMsgModeNote, c.code, c.info0);
    EXPECT_EQ(f.capture.Reports()[0].Text(), std::string(c.info0) + ": " + c.templ);
    // The template is the bare message; the position in front of the text comes from the first
    // info.
    EXPECT_STREQ(f.capture.Reports()[0].msg.Templ.GetChars(), c.templ);
  }
}

TEST(SnkSeqReadData, BeginChunkPastTheEndStillPushes) {
  ReadFixture f;
  f.read.BeginField();
  f.read.BeginChunk();
  f.read.EndChunk();
  f.read.BeginChunk();  // none left
  ASSERT_EQ(f.capture.Reports().size(), 1u);
  EXPECT_EQ(f.capture.Reports()[0].Code(), c_codeNoMoreChunk);
  // The failed call still enters a level, one with neither chunk nor field, so only the reader's
  // name is left as position. The caller must therefore end the chunk as usual, whether or not
  // there was one.
  EXPECT_EQ(S(f.read.GetCurInfo()), "reader");  // no chunk, no field
  f.read.EndChunk();
  EXPECT_EQ(S(f.read.GetCurInfo()), "doc|2,1");
  f.read.EndField();
  EXPECT_EQ(S(f.read.BeginField()), "e");
  // Still the one note from above: leaving the empty level and going on to e cause no further
  // report.
  EXPECT_EQ(f.capture.Reports().size(), 1u);
}

TEST(SnkSeqReadData, MisuseIsAnErrorWithHandlerAndThrownWithout) {
  struct Case {
    const char* key;
    const char* info0;
    std::function<void(mrv_CUtilSnkSeqReadData&)> run;  // ends in the failing call
  };
  // Brings the reader to a level without a chunk. The second chunk does not exist, which leaves
  // one note ahead of the error that the case is about.
  const auto noChunk = [](mrv_CUtilSnkSeqReadData& r) {
    r.BeginField();
    r.BeginChunk();
    r.EndChunk();
    r.BeginChunk();  // a note, cleared below
  };
  // With a field open, the error is located by that field's info, or by the reader's name when the
  // field has none. Without an open field it is the reader's name, even at the root, where the
  // current info would be "doc|1,1".
  const Case cases[] = {
      {"GetRemainField:not_in_chunk", "reader",
       [&](mrv_CUtilSnkSeqReadData& r) {
         noChunk(r);
         EXPECT_EQ(r.GetRemainField(), 0);
       }},
      {"BeginField:not_in_chunk", "reader",
       [&](mrv_CUtilSnkSeqReadData& r) {
         noChunk(r);
         EXPECT_TRUE(r.BeginField().IsEmpty());
       }},
      {"BeginField:not_in_chunk", "doc|2,1",
       [](mrv_CUtilSnkSeqReadData& r) {
         r.BeginField();
         EXPECT_TRUE(r.BeginField().IsEmpty());
       }},
      {"EndField:not_in_field", "reader", [](mrv_CUtilSnkSeqReadData& r) { r.EndField(); }},
      {"GetRemainInt:not_in_field", "reader",
       [](mrv_CUtilSnkSeqReadData& r) { EXPECT_EQ(r.GetRemainInt(), 0); }},
      {"GetRemainFloat:not_in_field", "reader",
       [](mrv_CUtilSnkSeqReadData& r) { EXPECT_EQ(r.GetRemainFloat(), 0); }},
      {"GetRemainStr:not_in_field", "reader",
       [](mrv_CUtilSnkSeqReadData& r) { EXPECT_EQ(r.GetRemainStr(), 0); }},
      {"GetRemainChunk:not_in_field", "reader",
       [](mrv_CUtilSnkSeqReadData& r) { EXPECT_EQ(r.GetRemainChunk(), 0); }},
      {"ReadInt:not_in_field", "reader",
       [](mrv_CUtilSnkSeqReadData& r) { EXPECT_EQ(r.ReadInt(), 0); }},
      {"ReadFloat:not_in_field", "reader",
       [](mrv_CUtilSnkSeqReadData& r) { EXPECT_EQ(r.ReadFloat(), 0.0f); }},
      {"ReadStr:not_in_field", "reader",
       [](mrv_CUtilSnkSeqReadData& r) { EXPECT_TRUE(r.ReadStr().IsEmpty()); }},
      {"BeginChunk:not_in_field", "reader",
       [](mrv_CUtilSnkSeqReadData& r) {
         r.BeginChunk();
         // Unlike a missing chunk, a chunk begun outside of a field enters no level, so there is
         // nothing to end afterwards.
         EXPECT_EQ(S(r.GetCurInfo()), "doc|1,1");  // nothing entered
       }},
      {"EndChunk:not_in_chunk", "doc|2,1",
       [](mrv_CUtilSnkSeqReadData& r) {
         r.BeginField();
         r.EndChunk();
       }},
      {"EndChunk:in_top_level_chunk", "reader", [](mrv_CUtilSnkSeqReadData& r) { r.EndChunk(); }},
      {"EndChunk:not_in_chunk", "reader",  // a field without Info names the reader
       [](mrv_CUtilSnkSeqReadData& r) {
         r.BeginField();
         r.EndField();
         r.BeginField();
         r.EndChunk();
       }},
  };
  for (const Case& c : cases) {
    ReadFixture f;
    c.run(f.read);
    std::vector<CaptureEval::Report>& reports = f.capture.eval.reports;
    // Works on the capture's own list, so the helper below sees just the error. Only the cases
    // that start with noChunk have a second report.
    if (reports.size() > 1) reports.erase(reports.begin());  // the note of noChunk
    ExpectOneReport(f.capture, c_mrvMsgModeError, c_codeReadUsage, c.info0, c.key);
    EXPECT_EQ(
        reports[0].Text(),
        std::string(c.info0) + ": Snk sequential read interface usage error \"" + c.key + "\".");

    ReadFixture quiet(false);
    try {
      // Without a handler the note of noChunk is silent, so the exception comes from the last call
      // of the case. The expectation around that call is then never evaluated.
      c.run(quiet.read);
      ADD_FAILURE() << c.key << ": nothing thrown";
    } catch (const mrv_CUtilSnkError& e) {
      EXPECT_STREQ(e.Code.GetChars(), c_codeReadUsage);
      // The exception can be read like a message and carries the same key as its second info as
      // the report does.
      EXPECT_EQ(InfoOf(e, 1), c.key);
    }
  }
}

TEST(SnkSeqReadData, NullRootAndNullEntries) {
  ScopedCapture capture;
  // A null root is accepted by the constructor. The reader then stands at no chunk, so asking for
  // fields is a usage error and gives 0.
  mrv_CUtilSnkSeqReadData empty(capture.Handler(), "none", nullptr);
  EXPECT_EQ(S(empty.GetCurInfo()), "none");
  EXPECT_EQ(empty.GetRemainField(), 0);
  ExpectOneReport(capture, c_mrvMsgModeError, c_codeReadUsage, "none",
                  "GetRemainField:not_in_chunk");

  // A hole left by index-based creation reads as an empty field without a name.
  ChunkPtr holes = new mrv_CUtilSnkChunk;
  // Setting index 1 of an empty array leaves two null entries, and both count as fields to the
  // reader.
  holes->FieldArray.SetAtGrow(1, nullptr);
  mrv_CUtilSnkSeqReadData read(nullptr, "holes", holes);
  EXPECT_EQ(read.GetRemainField(), 2);
  EXPECT_TRUE(read.BeginField().IsEmpty());
  EXPECT_EQ(read.GetRemainInt(), 0);
  EXPECT_EQ(read.GetRemainChunk(), 0);
  read.EndField();
  EXPECT_EQ(read.GetRemainField(), 1);
}

TEST(SnkSeqReadData, KeepsTheTreeAliveAndCopiesItsState) {
  ChunkPtr tree = MakeTree();
  // Kept only to look at the reference count once the owner is reset; it stays valid because the
  // reader holds the tree.
  mrv_CUtilSnkChunk* raw = tree;
  mrv_CUtilPtr<mrv_CUtilSnkSeqRead> read = new mrv_CUtilSnkSeqReadData(nullptr, "r", tree);
  tree.Reset();
  EXPECT_EQ(raw->GetRefCnt(), 1);
  EXPECT_EQ(S(read->BeginField()), "v");
  EXPECT_EQ(read->ReadInt(), 1);

  mrv_CUtilSnkSeqReadData copy(*static_cast<mrv_CUtilSnkSeqReadData*>(read.Get()));
  EXPECT_EQ(copy.GetRefCnt(), 0);
  // The copy takes over the position, with v open and 1 already read, so it goes on with 2. Its
  // reference count is its own and starts at 0.
  EXPECT_EQ(copy.ReadInt(), 2);
  // Reading from the copy did not move the original, which still has the 2 before it.
  EXPECT_EQ(read->GetRemainInt(), 1);
}

// --- writer ---------------------------------------------------------------

struct WriteFixture {
  explicit WriteFixture(bool withHandler = true)
      : write(withHandler ? capture.Handler() : nullptr, "writer") {}
  // Declared before the writer, which takes its handler from here on construction.
  ScopedCapture capture;
  mrv_CUtilSnkSeqWriteData write;
};

TEST(SnkSeqWriteData, BuildsTheTree) {
  WriteFixture f;
  EXPECT_EQ(f.write.GetMsgHandler(), f.capture.Handler());
  EXPECT_EQ(S(f.write.GetInfo()), "writer");
  mrv_CUtilSnkSeqWrite& w = f.write;
  // The info goes to the innermost thing open: the root here, then the field, the chunk, and after
  // the chunk's end the field once more.
  w.WriteInfo("doc|1,1");
  w.BeginFieldStr("v");
  w.WriteInfo("doc|2,1");
  w.WriteInt(1);
  w.WriteInt(2);
  w.WriteFloat(3.5f);
  w.WriteStr("s");
  w.BeginChunk();
  w.WriteInfo("doc|2,9");
  w.BeginFieldCo("in");
  w.WriteInfo("doc|3,1");
  w.WriteInt(7);
  w.EndField();
  w.EndChunk();
  w.WriteInfo("doc|2,1");  // the field again
  w.EndField();
  w.BeginFieldStr("e");
  w.EndField();
  w.Finish();
  w.Close();
  EXPECT_TRUE(f.capture.Reports().empty());

  const ChunkPtr root = f.write.GetRoot();
  const ChunkPtr expected = MakeTree();
  // This comparison does not look at position texts, so they are checked separately below.
  EXPECT_TRUE(mrv_CUtilSnkWork::IsChunkEqual(root, expected));
  for (const char* info : {"doc|1,1", "doc|2,1", "doc|2,9", "doc|3,1"}) {
    // Translates a position in the expected tree to the one at the same place in the written tree.
    // Both trees were given the same texts, so each must come out unchanged.
    EXPECT_EQ(S(mrv_CUtilSnkWork::ChunkConvertInfo(expected, root, info)), info);
  }
}

TEST(SnkSeqWriteData, OneValueFieldsLeaveNoFieldOpen) {
  WriteFixture f;
  f.write.WriteFieldCoInt("n", 5);
  f.write.WriteFieldCoFloat("x", 0.25f);
  f.write.WriteFieldCoStr("t", "text");
  // A probe: if one of the fields above had stayed open, this integer would land in it instead of
  // being an error.
  f.write.WriteInt(1);
  ExpectOneReport(f.capture, c_mrvMsgModeError, c_codeWriteUsage, "writer", "WriteInt:no_field");

  const ChunkPtr root = f.write.GetRoot();
  ASSERT_EQ(root->FieldArray.GetCnt(), 3);
  const mrv_CUtilSnkField* n = root->FieldArray.FetchAt(0);
  EXPECT_EQ(S(n->Name), "n");
  ASSERT_EQ(n->IntArray.GetCnt(), 1);
  EXPECT_EQ(n->IntArray[0], 5);
  EXPECT_EQ(root->FieldArray.FetchAt(1)->FloatArray.GetAtDefault(0, 0), 0.25f);
  EXPECT_EQ(S(root->FieldArray.FetchAt(2)->StrArray.GetAtDefault(0, "")), "text");
}

TEST(SnkSeqWriteData, MisuseIsAnErrorWithHandlerAndThrownWithout) {
  struct Case {
    const char* key;
    std::function<void(mrv_CUtilSnkSeqWrite&)> run;  // ends in the failing call
    const char* after;                               // the tree's text form afterwards, see Dump
  };
  // The writer's errors are always located by its own name. The infinite float without a field
  // expects the missing field as its error, so that check comes before the one for finite numbers.
  const Case cases[] = {
      {"BeginField:already_in_field",
       [](mrv_CUtilSnkSeqWrite& w) {
         w.BeginFieldStr("a");
         w.BeginFieldStr("b");
         // The refused second field leaves the first one open and unchanged, so the 1 ends up in
         // "a" and no "b" appears.
         w.WriteInt(1);  // still into "a"
       },
       "a(1)"},
      {"end_field", [](mrv_CUtilSnkSeqWrite& w) { w.EndField(); }, ""},
      {"WriteInt:no_field", [](mrv_CUtilSnkSeqWrite& w) { w.WriteInt(1); }, ""},
      {"WriteFloat:no_field", [](mrv_CUtilSnkSeqWrite& w) { w.WriteFloat(INFINITY); }, ""},
      {"WriteStr:no_field", [](mrv_CUtilSnkSeqWrite& w) { w.WriteStr("s"); }, ""},
      {"BeginChunk:no_field", [](mrv_CUtilSnkSeqWrite& w) { w.BeginChunk(); }, ""},
      {"EndChunk:in_field",
       [](mrv_CUtilSnkSeqWrite& w) {
         w.BeginFieldStr("a");
         // Two things are wrong here, an open field and no chunk to end; the open field is the one
         // reported.
         w.EndChunk();
       },
       "a()"},
      {"EndChunk:no_begin", [](mrv_CUtilSnkSeqWrite& w) { w.EndChunk(); }, ""},
  };
  // Names with the integers of each field, e.g. "a(1)".
  const auto dump = [](const mrv_CUtilSnkChunk* root) {
    std::string text;
    for (int i = 0; i < root->FieldArray.GetCnt(); ++i) {
      const mrv_CUtilSnkField* field = root->FieldArray.FetchAt(i);
      text += S(field->Name) + "(";
      for (int j = 0; j < field->IntArray.GetCnt(); ++j) text += std::to_string(field->IntArray[j]);
      text += ")";
      // The dump shows names and integers only, so values of other kinds must be ruled out here.
      // EXPECT is needed because ASSERT cannot be used in a lambda that returns a value.
      EXPECT_TRUE(field->FloatArray.IsEmpty() && field->StrArray.IsEmpty() &&
                  field->ChunkArray.IsEmpty());
    }
    return text;
  };
  for (const Case& c : cases) {
    WriteFixture f;
    c.run(f.write);
    ExpectOneReport(f.capture, c_mrvMsgModeError, c_codeWriteUsage, "writer", c.key);
    EXPECT_EQ(f.capture.Reports()[0].Text(),
              std::string("writer: Snk sequential write interface usage error \"") + c.key + "\".");
    // The tree can still be fetched after an error and holds just what was accepted.
    EXPECT_EQ(dump(f.write.GetRoot()), c.after) << c.key;

    WriteFixture quiet(false);
    try {
      c.run(quiet.write);
      ADD_FAILURE() << c.key << ": nothing thrown";
    } catch (const mrv_CUtilSnkError& e) {
      EXPECT_STREQ(e.Code.GetChars(), c_codeWriteUsage);
      EXPECT_EQ(InfoOf(e, 0), "writer");
      EXPECT_EQ(InfoOf(e, 1), c.key);
    }
  }
}

TEST(SnkSeqWriteData, NonFiniteFloatsAreErrorsAndStoredAsZero) {
  const float nonFinite[] = {INFINITY, -INFINITY, NAN, -NAN};
  for (float value : nonFinite) {
    WriteFixture f;
    f.write.BeginFieldStr("x");
    f.write.WriteFloat(value);
    // The message has one info and it is empty, so the text below starts without a position.
    ExpectOneReport(f.capture, c_mrvMsgModeError, c_codeInfinite, "");
    EXPECT_EQ(f.capture.Reports()[0].Text(), "Infinite number when writing snake.");
    const mrv_CUtilArray<float>& stored = f.write.GetRoot()->FieldArray.FetchAt(0)->FloatArray;
    ASSERT_EQ(stored.GetCnt(), 1);
    EXPECT_EQ(stored[0], 0.0f);
    // Negative zero equals 0.0f, so the comparison above would miss it. The sign is checked on its
    // own: even -INFINITY is stored as positive zero.
    EXPECT_FALSE(std::signbit(stored[0]));

    WriteFixture quiet(false);
    quiet.write.BeginFieldStr("x");
    EXPECT_THROW(quiet.write.WriteFloat(value), mrv_CUtilSnkError);
    // Without a handler the exception comes before anything is stored: the field is there but
    // empty, whereas with a handler a zero takes the value's place.
    EXPECT_TRUE(quiet.write.GetRoot()->FieldArray.FetchAt(0)->FloatArray.IsEmpty());
  }
  // The extremes of the finite range go through.
  WriteFixture f;
  f.write.BeginFieldStr("x");
  for (float value : {FLT_MAX, -FLT_MAX, FLT_TRUE_MIN, -0.0f}) f.write.WriteFloat(value);
  EXPECT_TRUE(f.capture.Reports().empty());
  const mrv_CUtilArray<float>& stored = f.write.GetRoot()->FieldArray.FetchAt(0)->FloatArray;
  ASSERT_EQ(stored.GetCnt(), 4);
  EXPECT_EQ(stored[0], FLT_MAX);
  EXPECT_EQ(stored[2], FLT_TRUE_MIN);
  // The sign of -0.0f survives, which shows that a finite zero is stored as it is and not
  // replaced.
  EXPECT_TRUE(std::signbit(stored[3]));
}

TEST(SnkSeqWriteData, NamesAndStringsArePooled) {
  WriteFixture f;
  const mrv_CUtilStr one("same"), two("same");
  // A condition for the test: the two texts start out with entries of their own, otherwise sharing
  // an entry afterwards would prove nothing.
  ASSERT_NE(one.GetEntry(), two.GetEntry());
  f.write.BeginFieldCo("name");
  f.write.WriteStr(one);
  f.write.WriteStr(two);
  f.write.EndField();
  f.write.WriteFieldCoStr("name", mrv_CUtilStr("same"));

  const ChunkPtr root = f.write.GetRoot();
  const mrv_CUtilSnkField* a = root->FieldArray.FetchAt(0);
  const mrv_CUtilSnkField* b = root->FieldArray.FetchAt(1);
  EXPECT_EQ(a->Name.GetEntry(), b->Name.GetEntry());
  EXPECT_EQ(a->StrArray[0].GetEntry(), a->StrArray[1].GetEntry());
  // The pool spans fields: a third "same", written through the one-value call, ends up on the
  // entry already used in the first field.
  EXPECT_EQ(a->StrArray[0].GetEntry(), b->StrArray[0].GetEntry());
}

TEST(SnkSeqWriteData, DeepNestingReadsBackTheSame) {
  constexpr int c_depth = 100;
  mrv_CUtilSnkSeqWriteData write(nullptr, "w");
  // Every level is a field "f" with its depth as integer and one chunk that holds the next level;
  // the leaf sits inside the hundredth chunk.
  for (int i = 0; i < c_depth; ++i) {
    write.BeginFieldStr("f");
    write.WriteInt(i);
    write.BeginChunk();
  }
  write.WriteFieldCoStr("leaf", "end");
  for (int i = 0; i < c_depth; ++i) {
    // A chunk is ended before the field that holds it; the other order would be a usage error and
    // throw here.
    write.EndChunk();
    write.EndField();
  }
  // All 100 chunks are ended, so one more has no beginning to match, and with no handler given
  // that throws.
  EXPECT_THROW(write.EndChunk(), mrv_CUtilSnkError);  // back at the top

  mrv_CUtilSnkSeqReadData read(nullptr, "r", write.GetRoot());
  for (int i = 0; i < c_depth; ++i) {
    ASSERT_EQ(S(read.BeginField()), "f");
    // The integer is the depth it was written at, so a level lost or swapped would show up at
    // once.
    ASSERT_EQ(read.ReadInt(), i);
    read.BeginChunk();
  }
  EXPECT_EQ(S(read.BeginField()), "leaf");
  EXPECT_EQ(S(read.ReadStr()), "end");
  read.EndField();
  for (int i = 0; i < c_depth; ++i) {
    read.EndChunk();
    read.EndField();
  }
  EXPECT_THROW(read.EndChunk(), mrv_CUtilSnkError);
  // The refused call leaves the reader usable: it stands at the root, whose only field has been
  // consumed.
  EXPECT_EQ(read.GetRemainField(), 0);
}

}  // namespace
