/*
 * Checks how an access path is resolved in a tree where chunks hold fields and fields hold chunks:
 * lookup, error reports, creation, deletion and the parsing of single selectors. A small sample
 * tree gives each node its own Info text, so a test can tell from the text alone which node a walk
 * reached. Most tests are tables of paths run through one helper that covers both field and chunk
 * lookups, while a ScopedCapture collects the messages raised on the way. Passing a null handler
 * instead turns the first message into an exception, which many calls use as a cheap proof that
 * nothing was reported.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "support/capture_eval.h"
#include "support/counted.h"
#include "util/snake/util_snk/accesstree.h"

namespace {

using FieldPtr = mrv_CUtilPtr<mrv_CUtilSnkField>;
using ChunkPtr = mrv_CUtilPtr<mrv_CUtilSnkChunk>;
using Tree = mrv_CUtilSnkAccessTree;
using Desc = mrv_CUtilSnkAccessTreeFieldDesc;

constexpr char c_prefix[] = "util/snake/util_snk/accesstree.";

// The tables hold just the tail of a message code; this adds the shared prefix, so "syntax_dot"
// becomes "util/snake/util_snk/accesstree.syntax_dot".
std::string Code(const char* key) { return std::string(c_prefix) + key; }

// Unpacks the packed Infos string of a message into a vector, so that count, order and content can
// be compared in a single expectation.
std::vector<std::string> InfosOf(const mrv_CUtilMsg& msg) {
  std::vector<std::string> infos;
  const int cnt = mrv_CUtilMsg::GetInfoCntOf(msg.Infos.GetChars());
  for (int i = 0; i < cnt; ++i) {
    mrv_CUtilStrBuf buf;
    mrv_CUtilMsg::GetInfoFrom(buf, msg.Infos.GetChars(), i);
    infos.push_back(buf.GetChars());
  }
  return infos;
}

// Besides collecting the codes in the order they were raised, this checks that each report has
// error mode. The check is non-fatal, so a wrong mode still leaves a full list for the caller to
// compare.
std::vector<std::string> CodesOf(const ScopedCapture& capture) {
  std::vector<std::string> codes;
  for (const CaptureEval::Report& report : capture.Reports()) {
    EXPECT_EQ(report.mode, c_mrvMsgModeError) << report.Code();
    codes.push_back(report.Code());
  }
  return codes;
}

// Returns a plain pointer although the local FieldPtr ends here: the entry in the chunk's array
// keeps the field alive. The result may be used only as long as the field stays in that chunk.
mrv_CUtilSnkField* AddField(mrv_CUtilSnkChunk* chunk, const char* name, const char* info) {
  FieldPtr field = new mrv_CUtilSnkField;
  field->Name = name;
  field->Info = info;
  chunk->FieldArray.InsertBack(field);
  return field;
}

// Same ownership as in AddField: the field's array holds the chunk, which lets calls be nested as
// in AddField(AddChunk(a, ...), ...).
mrv_CUtilSnkChunk* AddChunk(mrv_CUtilSnkField* field, const char* info) {
  ChunkPtr chunk = new mrv_CUtilSnkChunk;
  chunk->Info = info;
  field->ChunkArray.InsertBack(chunk);
  return chunk;
}

// doc|1,1:
//   a doc|2,1 { b doc|3,5 } doc|2,3   { c doc|6,5 } doc|5,3
//   e doc|8,1
ChunkPtr MakeTree() {
  // Insertion order fixes the indexes that the paths rely on: "a" is field 0 and "e" is field 1 of
  // the root, and "a" has chunks 0 and 1. "e" is left without chunks on purpose, for the paths
  // that try to step below it.
  ChunkPtr root = new mrv_CUtilSnkChunk;
  root->Info = "doc|1,1";
  mrv_CUtilSnkField* a = AddField(root, "a", "doc|2,1");
  AddField(AddChunk(a, "doc|2,3"), "b", "doc|3,5");
  AddField(AddChunk(a, "doc|5,3"), "c", "doc|6,5");
  AddField(root, "e", "doc|8,1");
  return root;
}

// Tells Access whether a path is to end at a field or at a chunk; the same text can be valid for
// one and a syntax error for the other.
enum class Kind { Field, Chunk };

// Result of one lookup. The node is kept as the common base pointer so that both kinds fit; null
// means nothing was found.
struct Found {
  std::string info;
  mrv_CUtilPtrBase* node = nullptr;  // held by the tree
};

// Runs one lookup with "req" as the requester's text. That text begins the messages meant for the
// requester, and it also comes back as info when no node is found, which the failing cases check.
Found Access(Kind kind, mrv_CUtilMsgHandler* handler, mrv_CUtilSnkChunk* root, const char* path,
             bool report = true, bool create = false) {
  Found found;
  mrv_CUtilStr info;
  if (kind == Kind::Field) {
    FieldPtr field;
    Tree::AccessFieldVal(info, field, handler, "req", root, path, report, create);
    found.node = field;
  } else {
    ChunkPtr chunk;
    Tree::AccessChunkVal(info, chunk, handler, "req", root, path, report, create);
    found.node = chunk;
  }
  found.info = S(info);
  return found;
}

TEST(SnkAccessTree, FindsFieldsAndChunksByNameAndIndex) {
  struct Case {
    Kind kind;
    const char* path;
    const char* info;  // of the node found
  };
  // A field without a chunk selector stands for its chunk 0, so "a.b" and "a[0].b" both reach
  // doc|3,5. In "0[1].c" the walk takes field 0 ("a"), its chunk 1 (doc|5,3) and there "c" at
  // doc|6,5. The last path has more digits than an int can hold but the value 1, so overflow has
  // to be judged by value and not by length.
  const Case cases[] = {
      {Kind::Field, "a", "doc|2,1"},
      {Kind::Field, "e", "doc|8,1"},
      {Kind::Field, "1", "doc|8,1"},
      {Kind::Field, "a.b", "doc|3,5"},
      {Kind::Field, "a.0", "doc|3,5"},
      {Kind::Field, "0[1].c", "doc|6,5"},
      {Kind::Field, "a[0].b", "doc|3,5"},
      {Kind::Field, "\\x61[1].\\x63", "doc|6,5"},
      {Kind::Chunk, "", "doc|1,1"},
      {Kind::Chunk, "a", "doc|2,3"},
      {Kind::Chunk, "a[1]", "doc|5,3"},
      {Kind::Chunk, "a[01]", "doc|5,3"},
      {Kind::Field, "00000000000000000000001", "doc|8,1"},
  };
  const ChunkPtr root = MakeTree();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ScopedCapture capture;
    const Found found = Access(c.kind, capture.Handler(), root, c.path);
    // Fatal, because the casts below dereference the node.
    ASSERT_NE(found.node, nullptr);
    EXPECT_EQ(found.info, c.info);
    // The casts are valid because Access stored a node of the kind asked for. For nodes that
    // already exist, the info handed back and the node's own Info must agree.
    const mrv_CUtilStr nodeInfo = c.kind == Kind::Field
                                      ? static_cast<mrv_CUtilSnkField*>(found.node)->Info
                                      : static_cast<mrv_CUtilSnkChunk*>(found.node)->Info;
    EXPECT_EQ(S(nodeInfo), c.info);
    EXPECT_TRUE(capture.Reports().empty());
  }
  // The returning forms give the same nodes.
  EXPECT_EQ(Tree::AccessFieldVal(nullptr, "req", root, "a.b", true, false).Get(),
            root->FieldArray.FetchAt(0)->ChunkArray.FetchAt(0)->FieldArray.FetchAt(0));
  EXPECT_EQ(Tree::AccessChunkVal(nullptr, "req", root, "", true, false).Get(), root.Get());
}

TEST(SnkAccessTree, SyntaxErrorsNameThePathAndPosition) {
  struct Case {
    Kind kind;
    const char* path;
    std::vector<std::string> keys;  // in order
    std::vector<std::string> positions;
  };
  // Positions are zero-based offsets of the character at which parsing stopped, and may equal the
  // length of the path. In "a[1x].b" the index ends before the "x" at 3, where "]" was due; in
  // "a." the missing field name is reported at 2, the end of the string.
  const Case cases[] = {
      {Kind::Field, "a[1]", {"syntax_dot"}, {"4"}},
      {Kind::Field, "a..b", {"syntax_fieldstart"}, {"2"}},
      {Kind::Field, ".", {"syntax_fieldstart"}, {"0"}},
      {Kind::Field, "a.", {"syntax_fieldstart"}, {"2"}},
      {Kind::Field, "a[x]", {"syntax_chunkidx"}, {"2"}},
      {Kind::Field, "a[]", {"syntax_chunkidx"}, {"2"}},
      {Kind::Field, "a[1", {"syntax_chunkidxend"}, {"3"}},
      {Kind::Field, "a[1x].b", {"syntax_chunkidxend"}, {"3"}},
      {Kind::Field, "a-b", {"syntax_dot"}, {"1"}},
      {Kind::Field, "a b", {"syntax_dot"}, {"1"}},
      {Kind::Chunk, "a..b", {"syntax_fieldstart"}, {"2"}},
      {Kind::Chunk, "a[x]", {"syntax_chunkidx"}, {"2"}},
      {Kind::Chunk, "a[1", {"syntax_chunkidxend"}, {"3"}},
      // A chunk walk goes on after a missing "." where it stands.
      {Kind::Chunk, "a-b", {"syntax_dot", "syntax_fieldstart"}, {"1", "1"}},
  };
  const ChunkPtr root = MakeTree();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ScopedCapture capture;
    const Found found = Access(c.kind, capture.Handler(), root, c.path);
    EXPECT_EQ(found.node, nullptr);
    EXPECT_EQ(found.info, "req");
    // Fatal, since the loop indexes the reports by the expected count.
    ASSERT_EQ(capture.Reports().size(), c.keys.size());
    for (size_t i = 0; i < c.keys.size(); ++i) {
      EXPECT_EQ(capture.Reports()[i].Code(), Code(c.keys[i].c_str()));
      // The info order is requester, path, position, with the position as decimal text.
      EXPECT_EQ(InfosOf(capture.Reports()[i].msg),
                (std::vector<std::string>{"req", c.path, c.positions[i]}));
    }
  }

  // The texts, odd spelling and all.
  const struct {
    const char* path;
    const char* text;
  } texts[] = {
      {"a[1]", "req: Syntax error in access path \"a[1]\": Especting '.' at position 4."},
      {"a..b",
       "req: Syntax error in access path \"a..b\": Especting field name or field index at position "
       "2."},
      {"a[x]", "req: Syntax error in access path \"a[x]\": Especting chunk index at position 2."},
      {"a[1", "req: Syntax error in access path \"a[1\": Especting ']' at position 3."},
  };
  for (const auto& t : texts) {
    ScopedCapture capture;
    Access(Kind::Field, capture.Handler(), root, t.path);
    ASSERT_EQ(capture.Reports().size(), 1u) << t.path;
    EXPECT_EQ(capture.Reports()[0].Text(), t.text);
  }
}

TEST(SnkAccessTree, AChunkPathEndsWithAnOptionalChunkSelector) {
  const ChunkPtr root = MakeTree();
  // One capture serves both walks, so it has to be checked empty before the field walk adds its
  // message.
  ScopedCapture capture;
  EXPECT_EQ(Access(Kind::Chunk, capture.Handler(), root, "a[1]").info, "doc|5,3");
  EXPECT_TRUE(capture.Reports().empty());
  // The same path as a field path wants a "." and a field after the chunk.
  EXPECT_EQ(Access(Kind::Field, capture.Handler(), root, "a[1]").node, nullptr);
  EXPECT_EQ(CodesOf(capture), std::vector<std::string>{Code("syntax_dot")});
}

// One failed step raises two messages: the first is headed by the text of the node that was
// searched, the second by the requester's. The walk ends there, so later steps of the path are not
// reported.
TEST(SnkAccessTree, MissingNodesReportAPairOnceWithBothPositions) {
  struct Case {
    Kind kind;
    const char* path;
    const char* key;   // of the first message; the second is "sic_" + key
    const char* data;  // the Info of what was searched
    const char* what;
  };
  // Names are reported as written, escapes included, but indexes as numbers: "007" in "a[1].007.q"
  // becomes "7", and the node searched is chunk doc|5,3. For "e.b" the implied chunk index 0 is
  // named, because "e" has no chunks at all.
  const Case cases[] = {
      {Kind::Field, "x", "access_fieldnotfound", "doc|1,1", "x"},
      {Kind::Field, "x.y", "access_fieldnotfound", "doc|1,1", "x"},
      {Kind::Field, "a.z", "access_fieldnotfound", "doc|2,3", "z"},
      {Kind::Field, "\\x78y", "access_fieldnotfound", "doc|1,1", "\\x78y"},
      {Kind::Field, "5", "access_fieldidx", "doc|1,1", "5"},
      {Kind::Field, "a[1].007.q", "access_fieldidx", "doc|5,3", "7"},
      {Kind::Field, "a[2].b", "access_chunkidx", "doc|2,1", "2"},
      {Kind::Field, "e.b", "access_chunkidx", "doc|8,1", "0"},
      {Kind::Chunk, "a[2]", "access_chunkidx", "doc|2,1", "2"},
      {Kind::Chunk, "x[3].y", "access_fieldnotfound", "doc|1,1", "x"},
  };
  const ChunkPtr root = MakeTree();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ScopedCapture capture;
    const Found found = Access(c.kind, capture.Handler(), root, c.path);
    EXPECT_EQ(found.node, nullptr);
    EXPECT_EQ(found.info, "req");
    EXPECT_EQ(CodesOf(capture),
              (std::vector<std::string>{Code(c.key), Code((std::string("sic_") + c.key).c_str())}));
    // The expectation above is non-fatal, so this keeps the indexing below from running past a
    // shorter list.
    if (capture.Reports().size() != 2) continue;
    // The two messages carry the same infos with the first two swapped: each starts with the text
    // it is headed by.
    EXPECT_EQ(InfosOf(capture.Reports()[0].msg), (std::vector<std::string>{c.data, "req", c.what}));
    EXPECT_EQ(InfosOf(capture.Reports()[1].msg), (std::vector<std::string>{"req", c.data, c.what}));

    // Without report: silent.
    ScopedCapture quiet;
    EXPECT_EQ(Access(c.kind, quiet.Handler(), root, c.path, false).node, nullptr);
    EXPECT_TRUE(quiet.Reports().empty());
  }

  // The texts of each pair, "Sic:" on the side the library gives it.
  const struct {
    const char* path;
    const char* first;
    const char* second;
  } texts[] = {
      {"x", "doc|1,1: Chunk requested by \"req\" has no field \"x\".",
       "req: Sic: Chunk \"doc|1,1\" has no field \"x\"."},
      {"5", "doc|1,1: Sic: Chunk requested by \"req\" has no field at index 5.",
       "req: Chunk \"doc|1,1\" has no field at index 5."},
      {"a[2].b", "doc|2,1: Field requested by \"req\" has no chunk at index \"2\".",
       "req: Sic: Field \"doc|2,1\" has no chunk at index \"2\"."},
  };
  for (const auto& t : texts) {
    ScopedCapture capture;
    Access(Kind::Field, capture.Handler(), root, t.path);
    ASSERT_EQ(capture.Reports().size(), 2u) << t.path;
    EXPECT_EQ(capture.Reports()[0].Text(), t.first);
    EXPECT_EQ(capture.Reports()[1].Text(), t.second);
  }
}

// Duplicate names do not make a lookup fail: the first field wins, and the rest are only reported.
TEST(SnkAccessTree, AFieldTwiceIsFoundFirstAndReportedForEveryFurtherOne) {
  ChunkPtr root = new mrv_CUtilSnkChunk;
  root->Info = "doc|1,1";
  mrv_CUtilSnkField* first = AddField(root, "a", "doc|1,3");
  AddField(root, "b", "doc|2,1");
  AddField(root, "a", "doc|3,1");
  ScopedCapture capture;
  // Independent of report.
  EXPECT_EQ(Access(Kind::Field, capture.Handler(), root, "a", false).node, first);
  ASSERT_EQ(CodesOf(capture),
            (std::vector<std::string>{Code("access_fieldtwice"), Code("sic_access_fieldtwice")}));
  EXPECT_EQ(capture.Reports()[0].Text(),
            "doc|1,1: Chunk requested by \"req\" contains field \"a\" twice.");
  EXPECT_EQ(capture.Reports()[1].Text(), "req: Sic: Chunk \"doc|1,1\" contains field \"a\" twice.");
  EXPECT_EQ(InfosOf(capture.Reports()[1].msg), (std::vector<std::string>{"req", "doc|1,1", "a"}));

  // With a third "a" there are two fields beyond the first, and each of them raises a pair, which
  // makes the 4 reports below.
  AddField(root, "a", "doc|4,1");
  ScopedCapture three;
  EXPECT_EQ(Access(Kind::Field, three.Handler(), root, "a").node, first);
  EXPECT_EQ(three.Reports().size(), 4u);
  // An index names one field and sees no twin.
  ScopedCapture byIdx;
  // Field 2 is itself one of the fields named "a", yet selecting it by index compares no names and
  // so meets no duplicate.
  Access(Kind::Field, byIdx.Handler(), root, "2");
  EXPECT_TRUE(byIdx.Reports().empty());
}

TEST(SnkAccessTree, WithoutHandlerTheFirstMessageThrows) {
  const ChunkPtr root = MakeTree();
  // A second "e", needed by the access_fieldtwice cases. The other paths do not look for "e" and
  // are not affected.
  AddField(root, "e", "doc|9,1");
  struct Case {
    Kind kind;
    const char* path;
    const char* key;
  };
  // Each key is the code of the first message alone. The chunk path "a-b", which raises two
  // messages with a handler, gets no further than syntax_dot here.
  const Case cases[] = {
      {Kind::Field, "x", "access_fieldnotfound"}, {Kind::Field, "9", "access_fieldidx"},
      {Kind::Field, "a[3].b", "access_chunkidx"}, {Kind::Field, "e", "access_fieldtwice"},
      {Kind::Field, "a..b", "syntax_fieldstart"}, {Kind::Chunk, "a-b", "syntax_dot"},
      {Kind::Chunk, "a[", "syntax_chunkidx"},     {Kind::Chunk, "a[2", "syntax_chunkidxend"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      Access(c.kind, nullptr, root, c.path);
      ADD_FAILURE() << "nothing thrown";
    } catch (const mrv_CUtilSnkError& e) {
      EXPECT_EQ(S(e.Code), Code(c.key));
    }
  }
  // On a missing root, an empty chunk path raises a message as soon as either report or create is
  // set, so both calls throw.
  ChunkPtr none;
  EXPECT_THROW(Tree::AccessChunkVal(nullptr, "req", none, "", true, false), mrv_CUtilSnkError);
  EXPECT_THROW(Tree::AccessChunkVal(nullptr, "req", none, "", false, true), mrv_CUtilSnkError);
  EXPECT_THROW(Tree::DeleteField(nullptr, "req", root, "a["), mrv_CUtilSnkError);
  // DeleteChunk can reset the pointer it is given, as an empty path does, so it needs a non-const
  // one and cannot work on the const root above.
  ChunkPtr tree = MakeTree();
  EXPECT_THROW(Tree::DeleteChunk(nullptr, "req", tree, "a.["), mrv_CUtilSnkError);
  // Without report nothing is raised but the twin.
  EXPECT_NO_THROW(Access(Kind::Field, nullptr, root, "x.y", false));
  EXPECT_THROW(Access(Kind::Field, nullptr, root, "e", false), mrv_CUtilSnkError);
}

TEST(SnkAccessTree, AnEmptyChunkPathIsTheRoot) {
  ChunkPtr none;
  // With create set, the message is the one about creation and is raised even when report is off;
  // only with both flags off is the miss silent. Access passes the root as a plain pointer, so a
  // new root could not get back to the caller.
  const struct {
    bool report;
    bool create;
    std::vector<std::string> codes;
  } cases[] = {
      {true, false, {Code("access_rootchunk")}},
      {false, true, {Code("access_rootchunk_create")}},
      {true, true, {Code("access_rootchunk_create")}},
      {false, false, {}},
  };
  for (const auto& c : cases) {
    ScopedCapture capture;
    const Found found = Access(Kind::Chunk, capture.Handler(), none, "", c.report, c.create);
    EXPECT_EQ(found.node, nullptr);
    EXPECT_EQ(found.info, "req");
    EXPECT_EQ(CodesOf(capture), c.codes);
  }
  ScopedCapture capture;
  Access(Kind::Chunk, capture.Handler(), none, "", true, false);
  Access(Kind::Chunk, capture.Handler(), none, "", false, true);
  ASSERT_EQ(capture.Reports().size(), 2u);
  EXPECT_EQ(capture.Reports()[0].Text(), "req: Tree is empty.");
  EXPECT_EQ(capture.Reports()[1].Text(), "req: Tree is empty. Cannot create new tree.");
  // A non-empty path on no tree finds nothing and says nothing.
  EXPECT_EQ(Access(Kind::Chunk, capture.Handler(), none, "a", true, true).node, nullptr);
  EXPECT_EQ(Access(Kind::Field, capture.Handler(), none, "a", true, true).node, nullptr);
  EXPECT_EQ(capture.Reports().size(), 2u);
}

// An Info text for a created node is built from the parent's text: a field adds "." and its index,
// a chunk with an index above 0 adds that index in brackets.
TEST(SnkAccessTree, CreateMakesTheMissingNodesWithTheirPositionTexts) {
  ChunkPtr root = new mrv_CUtilSnkChunk;
  root->Info = "root";
  ScopedCapture capture;
  mrv_CUtilStr info;
  FieldPtr y;
  // Traced for "x.y": "x" becomes field 0 of the root with the text "root.0", its chunk 0 takes
  // over "root.0", and "y" as field 0 in that chunk gets "root.0.0".
  Tree::AccessFieldVal(info, y, capture.Handler(), "req", root, "x.y", true, true);
  ASSERT_TRUE(y);
  EXPECT_EQ(S(info), "root.0.0");
  // Only the first missing step is reported.
  EXPECT_EQ(CodesOf(capture), (std::vector<std::string>{Code("access_fieldnotfound"),
                                                        Code("sic_access_fieldnotfound")}));
  ASSERT_EQ(root->FieldArray.GetCnt(), 1);
  const mrv_CUtilSnkField* x = root->FieldArray.FetchAt(0);
  EXPECT_EQ(S(x->Name), "x");
  EXPECT_EQ(S(x->Info), "root.0");
  ASSERT_EQ(x->ChunkArray.GetCnt(), 1);
  EXPECT_EQ(S(x->ChunkArray.FetchAt(0)->Info), "root.0");
  EXPECT_EQ(S(y->Name), "y");
  EXPECT_EQ(x->ChunkArray.FetchAt(0)->FieldArray.FetchAt(0), y.Get());

  // Found again, silently.
  ScopedCapture again;
  // Both flags are set, so a walk that missed an existing node would show up either as a report or
  // as a second field.
  EXPECT_EQ(Tree::AccessFieldVal(again.Handler(), "req", root, "x.y", true, true).Get(), y.Get());
  EXPECT_TRUE(again.Reports().empty());
  EXPECT_EQ(root->FieldArray.GetCnt(), 1);

  // Escapes are decoded into the name; the same path finds it again, and so
  // does any other spelling of the same characters.
  FieldPtr named = Tree::AccessFieldVal(nullptr, "req", root, "\\u00e9t\\xe9_1\\.5", false, true);
  ASSERT_TRUE(named);
  EXPECT_EQ(S(named->Name), "\xc3\xa9t\xc3\xa9_1.5");
  EXPECT_EQ(S(named->Info), "root.1");
  // Create is off and report on, so a failed match would throw here and not quietly add a field.
  EXPECT_EQ(
      Tree::AccessFieldVal(nullptr, "req", root, "\\u00e9t\\u00e9_\\x31\\.5", true, false).Get(),
      named.Get());

  // Chunks: index 0 shares the field's text, others add the index; the
  // chunks in between stay null.
  ChunkPtr chunk;
  // "x" had only chunk 0. Creating chunk 2 grows the array to 3 entries, with slot 1 left null.
  Tree::AccessChunkVal(info, chunk, nullptr, "req", root, "x[2]", false, true);
  ASSERT_TRUE(chunk);
  EXPECT_EQ(S(info), "root.0[2]");
  EXPECT_EQ(x->ChunkArray.GetCnt(), 3);
  EXPECT_EQ(x->ChunkArray.FetchAt(1), nullptr);
  // The same padding for fields: index 4 in an empty chunk yields 5 entries, of which only the
  // last is set.
  EXPECT_EQ(S(Tree::AccessFieldVal(nullptr, "req", root, "x[2].4", false, true)->Info),
            "root.0[2].4");
  EXPECT_EQ(chunk->FieldArray.GetCnt(), 5);
}

// These forms take the root by reference, so unlike the Val forms they can put a new chunk into a
// null root. Without create the root stays null.
TEST(SnkAccessTree, RefFormsCreateAMissingRoot) {
  ChunkPtr root;
  EXPECT_FALSE(Tree::AccessFieldRef(nullptr, "req", root, "a", false, false));
  EXPECT_FALSE(root);
  const FieldPtr a = Tree::AccessFieldRef(nullptr, "req", root, "a", false, true);
  ASSERT_TRUE(root);
  EXPECT_EQ(S(a->Info), ".0");  // the new root has no text
  EXPECT_EQ(root->FieldArray.FetchAt(0), a.Get());

  ChunkPtr other;
  mrv_CUtilStr info;
  ChunkPtr chunk;
  // Report is on and the handler null, yet nothing is thrown: making the missing root through this
  // form raises no message.
  Tree::AccessChunkRef(info, chunk, nullptr, "req", other, "", true, true);
  ASSERT_TRUE(other);
  EXPECT_EQ(chunk.Get(), other.Get());
  EXPECT_EQ(S(info), "");
  // "s" becomes field 0 below a root without text, giving ".0", and chunk 1 adds "[1]".
  ChunkPtr sub = Tree::AccessChunkRef(nullptr, "req", other, "s[1]", false, true);
  ASSERT_TRUE(sub);
  EXPECT_EQ(S(sub->Info), ".0[1]");
}

// Creating by index leaves null entries, which every later walk passes
// over.
TEST(SnkAccessTree, NullEntriesLeftByIndexCreationAreNoFields) {
  ChunkPtr root = MakeTree();
  ScopedCapture capture;
  // The tree has fields 0 and 1, so creating index 4 leaves slots 2 and 3 null and the count at 5.
  // A field made by index gets an empty name, and the missing index is still reported although the
  // field is then created.
  FieldPtr third = Tree::AccessFieldVal(capture.Handler(), "req", root, "4", true, true);
  ASSERT_TRUE(third);
  EXPECT_EQ(S(third->Info), "doc|1,1.4");
  EXPECT_EQ(S(third->Name), "");
  EXPECT_EQ(CodesOf(capture),
            (std::vector<std::string>{Code("access_fieldidx"), Code("sic_access_fieldidx")}));
  ASSERT_EQ(root->FieldArray.GetCnt(), 5);
  EXPECT_EQ(root->FieldArray.FetchAt(2), nullptr);
  EXPECT_EQ(root->FieldArray.FetchAt(3), nullptr);

  // By name: the null entries are neither found nor twins.
  ScopedCapture lookups;
  EXPECT_EQ(Access(Kind::Field, lookups.Handler(), root, "e").info, "doc|8,1");
  EXPECT_TRUE(lookups.Reports().empty());
  EXPECT_EQ(Access(Kind::Field, lookups.Handler(), root, "q").node, nullptr);
  EXPECT_EQ(lookups.Reports().size(), 2u);
  // The escape of character 0 names the empty name: the new field, not the
  // null entries before it.
  EXPECT_EQ(Access(Kind::Field, nullptr, root, "\\0").node, third.Get());

  // By index: a null entry is no field; creating fills that slot.
  ScopedCapture byIdx;
  // Index 2 is below the count, so a range check alone would not do: the entry itself has to be
  // tested for null.
  EXPECT_EQ(Access(Kind::Field, byIdx.Handler(), root, "2").node, nullptr);
  EXPECT_EQ(CodesOf(byIdx),
            (std::vector<std::string>{Code("access_fieldidx"), Code("sic_access_fieldidx")}));
  // With report off the count in this capture must stay at 2. Stepping through the null entry must
  // end the walk and not dereference it.
  EXPECT_EQ(Access(Kind::Field, byIdx.Handler(), root, "3.z", false).node, nullptr);
  EXPECT_EQ(byIdx.Reports().size(), 2u);
  // Fills the existing slot and does not insert, so "3" and "4" keep their meaning and the count
  // stays at 5.
  const FieldPtr filled = Tree::AccessFieldVal(nullptr, "req", root, "2", false, true);
  EXPECT_EQ(root->FieldArray.FetchAt(2), filled.Get());
  EXPECT_EQ(root->FieldArray.GetCnt(), 5);

  // Deleting: by name and by index over a null entry, which stays.
  Tree::DeleteField(nullptr, "req", root, "3");
  // Slot 3 is null, so there was no field to delete and the entries behind it have not moved.
  EXPECT_EQ(root->FieldArray.GetCnt(), 5);
  Tree::DeleteField(nullptr, "req", root, "e");
  // Removes both fields with an empty name, the one created at index 4 and the one filled in at
  // index 2. From 5 entries, "e" and these two go, which leaves "a" and the null entry.
  Tree::DeleteField(nullptr, "req", root, "\\0");
  ASSERT_EQ(root->FieldArray.GetCnt(), 2);
  EXPECT_EQ(S(root->FieldArray.FetchAt(0)->Name), "a");
  EXPECT_EQ(root->FieldArray.FetchAt(1), nullptr);

  // The same for chunks.
  mrv_CUtilSnkField* a = root->FieldArray.FetchAt(0);
  // "a" has chunks 0 and 1, so creating chunk 3 leaves slot 2 null and makes 4 entries. Deleting
  // over that null slot below must keep all 4.
  ASSERT_TRUE(Tree::AccessChunkVal(nullptr, "req", root, "a[3]", false, true));
  EXPECT_EQ(a->ChunkArray.FetchAt(2), nullptr);
  EXPECT_EQ(Access(Kind::Chunk, nullptr, root, "a[2]", false).node, nullptr);
  Tree::DeleteChunk(nullptr, "req", root, "a[2]");
  EXPECT_EQ(a->ChunkArray.GetCnt(), 4);
}

TEST(SnkAccessTree, DeleteFieldRemovesEveryFieldOfTheNameOrOneByIndex) {
  // The root's fields are named a, b, a, e before each deletion. The name "a" takes out both of
  // its fields and leaves "be", while index 2 takes out just the second "a" and leaves "abe". A
  // target that does not exist changes nothing and is not reported.
  const struct {
    const char* path;
    const char* left;  // the names of the root's fields after it
  } cases[] = {
      {"a", "be"},     {"0", "bae"},   {"2", "abe"},
      {"9", "abae"},   {"x", "abae"},  {"a.b", "abae"},  // the inner chunk lost its field
      {"x.y", "abae"}, {"e[", "abae"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ChunkPtr root = new mrv_CUtilSnkChunk;
    mrv_CUtilSnkField* a = AddField(root, "a", "");
    AddField(AddChunk(a, ""), "b", "");
    AddField(root, "b", "");
    AddField(root, "a", "");
    AddField(root, "e", "");
    ScopedCapture capture;
    Tree::DeleteField(capture.Handler(), "req", root, c.path);
    std::string left;
    for (int i = 0; i < root->FieldArray.GetCnt(); ++i)
      left += S(root->FieldArray.FetchAt(i)->Name);
    EXPECT_EQ(left, c.left);
    // "b" goes from chunk 0 of the first "a", so the root's own list is unchanged and the inner
    // count has to be checked separately.
    if (std::string(c.path) == "a.b") {
      // The walk into the twin "a" reports it, the deletion itself does not.
      EXPECT_EQ(capture.Reports().size(), 2u);
      EXPECT_EQ(a->ChunkArray.FetchAt(0)->FieldArray.GetCnt(), 0);
    } else if (std::string(c.path) == "e[") {
      EXPECT_EQ(CodesOf(capture), std::vector<std::string>{Code("syntax_chunkidx")});
    } else {
      EXPECT_TRUE(capture.Reports().empty());
    }
  }
}

// A path without a selector deletes chunk 0 of the field, not the field's whole chunk list.
TEST(SnkAccessTree, DeleteChunkRemovesOneChunkOrTheRoot) {
  const struct {
    const char* path;
    int chunksLeft;  // of field "a"
  } cases[] = {
      {"a", 1}, {"a[1]", 1}, {"a[2]", 2}, {"x[0]", 2}, {"a[1].c[0]", 2}, {"e", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ChunkPtr root = MakeTree();
    const mrv_CUtilSnkField* a = root->FieldArray.FetchAt(0);
    // Taken before the deletion to recognise the chunk afterwards. In the "a[1]" case this very
    // chunk is deleted, so the pointer is used only for the path "a".
    const mrv_CUtilSnkChunk* second = a->ChunkArray.FetchAt(1);
    ScopedCapture capture;
    Tree::DeleteChunk(capture.Handler(), "req", root, c.path);
    EXPECT_TRUE(capture.Reports().empty());
    ASSERT_TRUE(root);
    EXPECT_EQ(a->ChunkArray.GetCnt(), c.chunksLeft);
    // Removing chunk 0 closes the gap, so the former chunk 1 is now first. Chunk indexes held from
    // before a deletion are therefore stale.
    if (std::string(c.path) == "a") {
      EXPECT_EQ(a->ChunkArray.FetchAt(0), second);
    }
  }
  ChunkPtr root = MakeTree();
  // An empty path names the root itself, so the caller's pointer is reset.
  Tree::DeleteChunk(nullptr, "req", root, "");
  EXPECT_FALSE(root);
}

TEST(SnkAccessTreeFieldDesc, ParsesIndexesNamesAndChunkSelectors) {
  struct Case {
    const char* path;
    int idx;
    const char* name;  // as written
    int end;           // pos after the selector
  };
  // A selector that starts with a digit is an index and ends at the first non-digit: "7a" gives 7
  // and leaves the "a" for the next parse step. An index too large for int is capped at INT_MAX,
  // with its digits still consumed. In names a backslash takes the next character along, so
  // "a\\.b.c" ends at the second dot, and a lone backslash at the end is part of the name.
  const Case cases[] = {
      {"0", 0, "", 1},
      {"12.x", 12, "", 2},
      {"7a", 7, "", 1},
      {"99999999999", INT_MAX, "", 11},
      {"ab_1.c", -1, "ab_1", 4},
      {"_x[2]", -1, "_x", 2},
      {"a\\.b.c", -1, "a\\.b", 4},
      {"\\x41b", -1, "\\x41b", 5},
      {"x\\", -1, "x\\", 2},
      {"\\u00e9-", -1, "\\u00e9", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Desc desc;
    int pos = 0;
    ASSERT_TRUE(Tree::ParseSubField(desc, nullptr, "req", c.path, pos));
    EXPECT_EQ(desc.Idx, c.idx);
    EXPECT_EQ(S(desc.GetName()), c.name);
    EXPECT_EQ(desc.HasName(), *c.name != 0);
    // Path is filled in only for a selector by name; for one by index it stays empty.
    EXPECT_EQ(S(desc.Path), desc.HasName() ? c.path : "");
    EXPECT_EQ(pos, c.end);
  }

  int idx = -1;
  // Starts just behind the "a". The calls below share pos, each starting where the one before
  // stopped: "[12]" moves it from 1 to 5, and the dot moves it to 6.
  int pos = 1;
  EXPECT_TRUE(Tree::ParseSubChunk(idx, nullptr, "req", "a[12].b", pos));
  EXPECT_EQ(idx, 12);
  EXPECT_EQ(pos, 5);
  // There is no "[" at 5, so this succeeds with the default index 0 and leaves pos where it is.
  // This is how a field without a selector comes to mean its first chunk.
  EXPECT_TRUE(Tree::ParseSubChunk(idx, nullptr, "req", "a[12].b", pos));
  EXPECT_EQ(idx, 0);
  EXPECT_EQ(pos, 5);
  EXPECT_TRUE(Tree::ParseDot(nullptr, "req", "a[12].b", pos));
  EXPECT_EQ(pos, 6);
  // A backslash counts as a start because a name may begin with an escape.
  for (int ch : {'a', 'Z', '0', '_', '\\'}) EXPECT_TRUE(Tree::IsFieldStart(ch)) << ch;
  // The letters are written as int so that the braced list has one element type together with 0
  // and 0xe9. The 0 stands for the end of the string, and 0xe9 shows that a character outside
  // ASCII cannot start a name unescaped.
  for (int ch : {int{'.'}, int{'['}, int{'-'}, int{' '}, 0, 0xe9})
    EXPECT_FALSE(Tree::IsFieldStart(ch)) << ch;
}

TEST(SnkAccessTreeFieldDesc, ComparesTheDecodedName) {
  struct Case {
    const char* path;
    const char* name;
    bool equal;
  };
  // The name in the path is decoded before it is compared, and the comparison is exact, so neither
  // side may be a mere prefix of the other. "\\x41b" takes two hex digits and leaves the "b",
  // giving "Ab".
  const Case cases[] = {
      {"ab", "ab", true},
      {"ab", "abc", false},
      {"abc", "ab", false},
      {"ab", "aB", false},
      {"\\x41b", "Ab", true},
      {"\\u00e9", "\xc3\xa9", true},
      {"\\l0001f600", "\xf0\x9f\x98\x80", true},
      {"a\\.b", "a.b", true},
      {"a\\0b", "ab", true},  // an escaped 0 is left out
      {"\\0", "", true},
      {"x\\q", "x", true},  // so is an escape that does not parse
      {"x\\q", "xq", false},
      {"a", "a\xff", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Desc desc;
    int pos = 0;
    ASSERT_TRUE(Tree::ParseSubField(desc, nullptr, "req", c.path, pos));
    EXPECT_EQ(desc.IsNameEqualTo(c.name), c.equal) << c.name;
  }
  Desc byIdx;
  byIdx.Idx = 3;
  EXPECT_FALSE(byIdx.HasName());
  EXPECT_EQ(S(byIdx.GetName()), "");
  // A selector that is neither finds nothing.
  const ChunkPtr root = MakeTree();
  mrv_CUtilStr info;
  FieldPtr field;
  // A default Desc has neither index nor name. Even with report and create on and no handler, it
  // neither throws nor adds a field, so the count stays at 2.
  EXPECT_FALSE(Tree::AccessSubField(info, field, nullptr, "req", root, Desc(), true, true));
  EXPECT_FALSE(field);
  EXPECT_EQ(root->FieldArray.GetCnt(), 2);
}

}  // namespace
