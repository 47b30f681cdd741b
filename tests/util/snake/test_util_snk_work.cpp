/*
 * Exercises the static helpers of W on small trees in which a chunk holds fields and a field holds
 * ints, floats, strings and further chunks. A test builds a tree, keeps its root in a ChunkPtr and
 * reaches the nodes below through raw pointers that stay valid only while the tree holds them. The
 * Info strings act as tags that show which node a result came from. The later tests write trees to
 * memory streams with Saved, wrap the bytes again with MemOf and compare what is read back. Where
 * a ScopedCapture handler is passed, reports are collected and checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/capture_eval.h"
#include "support/counted.h"
#include "util/snake/util_snk_work.h"
#include "util/stream/util_memstream.h"

namespace {

using FieldPtr = mrv_CUtilPtr<mrv_CUtilSnkField>;
using ChunkPtr = mrv_CUtilPtr<mrv_CUtilSnkChunk>;
using W = mrv_CUtilSnkWork;

// Returns a raw pointer although the local smart pointer ends here: the chunk's array holds its
// own reference. The result is valid only as long as the field stays in that array.
mrv_CUtilSnkField* AddField(mrv_CUtilSnkChunk* chunk, const char* name, const char* info = "") {
  FieldPtr field = new mrv_CUtilSnkField;
  field->Name = name;
  field->Info = info;
  chunk->FieldArray.InsertBack(field);
  return field;
}

// Works like AddField one level down: the field's array keeps the new chunk alive, so calls can be
// nested as in AddField(AddChunk(a), "b").
mrv_CUtilSnkChunk* AddChunk(mrv_CUtilSnkField* field, const char* info = "") {
  ChunkPtr chunk = new mrv_CUtilSnkChunk;
  chunk->Info = info;
  field->ChunkArray.InsertBack(chunk);
  return chunk;
}

mrv_CUtilSnkField* FieldAt(mrv_CUtilSnkChunk* chunk, int i) { return chunk->FieldArray.FetchAt(i); }
mrv_CUtilSnkChunk* ChunkAt(mrv_CUtilSnkField* field, int j) { return field->ChunkArray.FetchAt(j); }

// root "r": a = {1, 2; 0.5; "x"; {b = 3}, {}}, n = (empty)
ChunkPtr MakeTree() {
  // Each of the six nodes gets a different, non-empty Info. The search, copy and convert tests
  // depend on this, since a tag must lead to exactly one node and a search for "" must find none.
  ChunkPtr root = new mrv_CUtilSnkChunk;
  root->Info = "r";
  mrv_CUtilSnkField* a = AddField(root, "a", "r|1,1");
  a->IntArray.InsertBack(1);
  a->IntArray.InsertBack(2);
  a->FloatArray.InsertBack(0.5f);
  a->StrArray.InsertBack("x");
  AddField(AddChunk(a, "r|1,5"), "b", "r|2,1")->IntArray.InsertBack(3);
  AddChunk(a, "r|3,1");
  AddField(root, "n", "r|4,1");
  return root;
}

// Every node of a tree, in walk order.
void CollectNodes(mrv_CUtilSnkChunk* chunk, std::vector<const void*>& nodes) {
  // Null entries are not skipped but dereferenced, so a tree with holes has to be trimmed before
  // it is passed in.
  nodes.push_back(chunk);
  for (int i = 0; i < chunk->FieldArray.GetCnt(); ++i) {
    mrv_CUtilSnkField* field = FieldAt(chunk, i);
    nodes.push_back(field);
    for (int j = 0; j < field->ChunkArray.GetCnt(); ++j) CollectNodes(ChunkAt(field, j), nodes);
  }
}

// Gives each field as name, Info and a space, so a field "a" tagged "1" becomes "a1 ". Sorting
// tests can then compare order and origin in one string. A null field in the array would be
// dereferenced here.
std::string Names(mrv_CUtilSnkChunk* chunk) {
  std::string names;
  for (int i = 0; i < chunk->FieldArray.GetCnt(); ++i) {
    const mrv_CUtilSnkField* field = FieldAt(chunk, i);
    names += S(field->Name) + S(field->Info) + " ";
  }
  return names;
}

TEST(SnkWorkReset, EmptiesEverythingButTheName) {
  ChunkPtr root = MakeTree();
  mrv_CUtilSnkField* a = FieldAt(root, 0);
  a->Name = "size";
  W::ResetField(a);
  EXPECT_EQ(S(a->Name), "size");
  EXPECT_TRUE(a->Info.IsEmpty());
  // Checking the allocation and not just the count shows that the reset gives the storage back.
  EXPECT_EQ(a->IntArray.GetAlloc(), 0);
  EXPECT_EQ(a->FloatArray.GetAlloc(), 0);
  EXPECT_EQ(a->StrArray.GetAlloc(), 0);
  EXPECT_TRUE(a->ChunkArray.IsEmpty());

  // This drops the root's references to its fields, which were the only ones, so the pointer a
  // must not be used from here on.
  W::ResetChunk(root);
  EXPECT_TRUE(root->Info.IsEmpty());
  EXPECT_TRUE(root->FieldArray.IsEmpty());
  W::ResetChunk(nullptr);
  W::ResetField(nullptr);
}

TEST(SnkWorkCopy, RefCopiesShareTheNextLevel) {
  ChunkPtr src = MakeTree();
  mrv_CUtilSnkChunk dest;
  // The extra field shows that the copy replaces what was there: a copy that appended would give
  // three fields instead of two.
  AddField(&dest, "old");
  W::CopyChunkRef(&dest, src);
  EXPECT_EQ(S(dest.Info), "r");
  ASSERT_EQ(dest.FieldArray.GetCnt(), 2);
  // Equal pointers show that just the array of references was copied. Both chunks now hold the
  // same field objects, so a change made through one is seen through the other.
  EXPECT_EQ(FieldAt(&dest, 0), FieldAt(src, 0));
  EXPECT_EQ(FieldAt(&dest, 1), FieldAt(src, 1));

  mrv_CUtilSnkField* a = FieldAt(src, 0);
  mrv_CUtilSnkField field;
  W::CopyFieldRef(&field, a);
  EXPECT_TRUE(W::IsFieldEqual(&field, a));
  EXPECT_EQ(S(field.Info), "r|1,1");
  // The ints, floats and strings of the copied field are its own, but the chunks below it are the
  // source's objects.
  EXPECT_EQ(ChunkAt(&field, 1), ChunkAt(a, 1));
  EXPECT_NE(&field.IntArray, &a->IntArray);

  // A null source empties the values but leaves the name, so the "a" from the copy before is still
  // there.
  W::CopyFieldRef(&field, nullptr);
  EXPECT_EQ(S(field.Name), "a");
  EXPECT_TRUE(field.IntArray.IsEmpty());
  EXPECT_TRUE(field.ChunkArray.IsEmpty());
  W::CopyChunkRef(&dest, nullptr);
  EXPECT_TRUE(dest.FieldArray.IsEmpty());
  W::CopyChunkRef(nullptr, src);
  W::CopyFieldRef(nullptr, a);
}

TEST(SnkWorkCopy, DeepCopyIsEqualAndSharesNothing) {
  ChunkPtr src = MakeTree();
  src->FieldArray.SetAtGrow(3, nullptr);  // index-based creation leaves a hole at 2
  ChunkPtr copy = W::CreateChunkCopy(src);
  ASSERT_TRUE(copy);
  EXPECT_TRUE(W::IsChunkEqual(copy, src));
  EXPECT_EQ(S(copy->Info), "r");
  EXPECT_EQ(S(ChunkAt(FieldAt(copy, 0), 0)->Info), "r|1,5");
  EXPECT_EQ(copy->FieldArray.FetchAt(2), nullptr);
  EXPECT_EQ(copy->FieldArray.GetCnt(), 4);

  // Cuts off entries 2 and 3, which are null, because CollectNodes cannot walk over them. What
  // remains are the two real fields of each tree.
  src->FieldArray.SetCnt(2);
  copy->FieldArray.SetCnt(2);
  std::vector<const void*> a, b;
  CollectNodes(src, a);
  CollectNodes(copy, b);
  ASSERT_EQ(a.size(), b.size());
  // Looks up each node of the copy among the nodes of the source. A single hit would mean that
  // some level was shared instead of copied.
  for (const void* node : b) EXPECT_EQ(std::find(a.begin(), a.end(), node), a.end());

  // Into an existing node: the old fields go, the name comes along.
  mrv_CUtilSnkField dest;
  // The target starts with three chunks and the source has two, so a count of 2 afterwards rules
  // out both appending and leaving the surplus chunk behind.
  dest.ChunkArray.InsertBack(new mrv_CUtilSnkChunk);
  dest.ChunkArray.InsertBack(new mrv_CUtilSnkChunk);
  dest.ChunkArray.InsertBack(new mrv_CUtilSnkChunk);
  W::CopyFieldRec(&dest, FieldAt(src, 0));
  EXPECT_EQ(S(dest.Name), "a");
  EXPECT_EQ(dest.ChunkArray.GetCnt(), 2);
  EXPECT_TRUE(W::IsFieldEqual(&dest, FieldAt(src, 0)));
  EXPECT_NE(ChunkAt(&dest, 0), ChunkAt(FieldAt(src, 0), 0));

  EXPECT_FALSE(W::CreateChunkCopy(nullptr));
  EXPECT_FALSE(W::CreateFieldCopy(nullptr));
  // A null source empties the target chunk, while a null target is simply ignored.
  W::CopyChunkRec(copy, nullptr);
  EXPECT_TRUE(copy->FieldArray.IsEmpty());
  W::CopyChunkRec(nullptr, src);
}

TEST(SnkWorkEqual, NullsAndIdentity) {
  ChunkPtr tree = MakeTree();
  EXPECT_TRUE(W::IsChunkEqual(nullptr, nullptr));
  EXPECT_FALSE(W::IsChunkEqual(tree, nullptr));
  EXPECT_FALSE(W::IsChunkEqual(nullptr, tree));
  EXPECT_TRUE(W::IsFieldEqual(nullptr, nullptr));
  EXPECT_FALSE(W::IsFieldEqual(FieldAt(tree, 0), nullptr));
  // A field is equal to itself even with a NaN: its arrays are the same object.
  FieldAt(tree, 0)->FloatArray.InsertBack(NAN);
  EXPECT_TRUE(W::IsFieldEqual(FieldAt(tree, 0), FieldAt(tree, 0)));
  EXPECT_TRUE(W::IsChunkEqual(tree, tree));
}

// Each case makes one change to a fresh deep copy, so a wrong result points at a single rule. Info
// is the one thing that may differ: it tells where a node came from and is not part of its value.
TEST(SnkWorkEqual, ComparesACopyChangedInOnePlace) {
  using Change = std::function<void(mrv_CUtilSnkChunk*)>;
  struct Case {
    const char* what;
    Change change;
    bool equal;
  };
  const Case cases[] = {
      {"nothing", [](mrv_CUtilSnkChunk*) {}, true},
      {"infos",
       [](mrv_CUtilSnkChunk* c) {
         c->Info = "other";
         FieldAt(c, 0)->Info = "x";
         ChunkAt(FieldAt(c, 0), 0)->Info = "y";
       },
       true},
      {"field order", [](mrv_CUtilSnkChunk* c) { c->FieldArray.SwapAtRaw(0, 1); }, false},
      {"field count", [](mrv_CUtilSnkChunk* c) { AddField(c, "z"); }, false},
      {"name", [](mrv_CUtilSnkChunk* c) { FieldAt(c, 1)->Name = "m"; }, false},
      {"int", [](mrv_CUtilSnkChunk* c) { FieldAt(c, 0)->IntArray[1] = 9; }, false},
      {"int count", [](mrv_CUtilSnkChunk* c) { FieldAt(c, 0)->IntArray.DeleteBack(); }, false},
      {"float", [](mrv_CUtilSnkChunk* c) { FieldAt(c, 0)->FloatArray[0] = 0.25f; }, false},
      {"float count", [](mrv_CUtilSnkChunk* c) { FieldAt(c, 1)->FloatArray.InsertBack(0); }, false},
      {"string", [](mrv_CUtilSnkChunk* c) { FieldAt(c, 0)->StrArray[0] = "y"; }, false},
      {"string count", [](mrv_CUtilSnkChunk* c) { FieldAt(c, 1)->StrArray.InsertBack(""); }, false},
      {"chunk count", [](mrv_CUtilSnkChunk* c) { AddChunk(FieldAt(c, 0)); }, false},
      {"value below",
       [](mrv_CUtilSnkChunk* c) { FieldAt(ChunkAt(FieldAt(c, 0), 0), 0)->IntArray[0] = 4; }, false},
      {"null field", [](mrv_CUtilSnkChunk* c) { c->FieldArray.SetAt(1, nullptr); }, false},
      {"null chunk", [](mrv_CUtilSnkChunk* c) { FieldAt(c, 0)->ChunkArray.SetAt(1, nullptr); },
       false},
  };
  const ChunkPtr base = MakeTree();
  for (const Case& c : cases) {
    // A new copy is needed for each case, otherwise the changes would add up and later cases would
    // be unequal for an earlier reason.
    ChunkPtr changed = W::CreateChunkCopy(base);
    c.change(changed);
    // Both directions are checked because a comparison that walked only its first argument could
    // miss an extra entry or a null in the second.
    EXPECT_EQ(W::IsChunkEqual(base, changed), c.equal) << c.what;
    EXPECT_EQ(W::IsChunkEqual(changed, base), c.equal) << c.what;
  }
}

TEST(SnkWorkEqual, FloatsCompareByIeee) {
  struct Case {
    float a, b;
    bool equal;
  };
  // NaN differs from itself and the two zeros are equal, as with the == operator on floats. A
  // bytewise comparison would get both of these cases wrong.
  const Case cases[] = {{NAN, NAN, false}, {0.0f, -0.0f, true}, {INFINITY, INFINITY, true}};
  for (const Case& c : cases) {
    // Two separate fields are used so that the arrays are different objects and the values really
    // get compared, unlike a field compared with itself.
    mrv_CUtilSnkField a, b;
    a.FloatArray.InsertBack(c.a);
    b.FloatArray.InsertBack(c.b);
    EXPECT_EQ(W::IsFieldEqual(&a, &b), c.equal) << c.a << " vs " << c.b;
  }
  // Null entries on both sides are equal.
  mrv_CUtilSnkChunk a, b;
  a.FieldArray.SetAtGrow(0, nullptr);
  b.FieldArray.SetAtGrow(0, nullptr);
  EXPECT_TRUE(W::IsChunkEqual(&a, &b));
}

// Fields named by names[i] and tagged with their original index in Info.
ChunkPtr Tagged(const std::vector<const char*>& names) {
  // With the original index in Info, fields of equal name can still be told apart after sorting:
  // {"b", "a"} gives "b0 a1 " from Names before the sort.
  ChunkPtr chunk = new mrv_CUtilSnkChunk;
  for (size_t i = 0; i < names.size(); ++i) AddField(chunk, names[i], std::to_string(i).c_str());
  return chunk;
}

// Pins the exact order of equal names, which a heap sort does not preserve. With five equal names
// nothing sifts, and each step only swaps the front with the last open slot: 01234, 41230, 31240,
// 21340, 12340, hence "x1 x2 x3 x4 x0 ". A switch to another sorting method would change these
// strings even though the names were in order.
TEST(SnkWorkSort, HeapSortLeavesEqualNamesInItsOwnOrder) {
  struct Case {
    std::vector<const char*> names;
    const char* sorted;  // name and original index of each field
  };
  const Case cases[] = {
      {{"b", "a", "b", "c"}, "a1 b2 b0 c3 "},
      {{"x", "x", "x", "x", "x"}, "x1 x2 x3 x4 x0 "},
      {{"e", "d", "c", "b", "a"}, "a4 b3 c2 d1 e0 "},
      {{"only"}, "only0 "},
      {{}, ""},
  };
  for (const Case& c : cases) {
    ChunkPtr chunk = Tagged(c.names);
    W::SortSingle(chunk);
    EXPECT_EQ(Names(chunk), c.sorted);
  }
  W::SortSingle(nullptr);
}

TEST(SnkWorkSort, RecSortsEverySubChunkSingleOnlyTheTop) {
  // Three levels, each in reverse order: z and y at the top, q and p below z, k and j below p.
  // Whichever level a sort leaves alone stays visibly unsorted.
  ChunkPtr root = Tagged({"z", "y"});
  mrv_CUtilSnkChunk* sub = AddChunk(FieldAt(root, 0));
  AddField(sub, "q", "0");
  AddField(sub, "p", "1");
  mrv_CUtilSnkChunk* deeper = AddChunk(FieldAt(sub, 1));
  AddField(deeper, "k", "0");
  AddField(deeper, "j", "1");

  ChunkPtr single = W::CreateChunkCopy(root);
  W::SortSingle(single);
  EXPECT_EQ(Names(single), "y1 z0 ");
  // After the sort z has moved to index 1, and the chunk below it still has its old order.
  EXPECT_EQ(Names(ChunkAt(FieldAt(single, 1), 0)), "q0 p1 ");

  root->FieldArray.InsertBack(nullptr);  // counts as an empty name
  W::SortRec(root);
  EXPECT_EQ(root->FieldArray.FetchAt(0), nullptr);
  // The null entry has sorted to the front and must go before Names walks the array. The raw
  // pointers sub and deeper still work, because sorting moves entries in the arrays and keeps the
  // nodes.
  root->FieldArray.DeleteAt(0, 1);
  EXPECT_EQ(Names(root), "y1 z0 ");
  EXPECT_EQ(Names(sub), "p1 q0 ");
  EXPECT_EQ(Names(deeper), "j1 k0 ");
  W::SortRec(nullptr);
}

TEST(SnkWorkInfo, ClearInfoEmptiesTheWholeTree) {
  ChunkPtr tree = MakeTree();
  W::ClearInfo(tree);
  // The three tags come from the root, from a field two levels down and from an empty chunk, so
  // the clearing is checked at different depths and not just at the top.
  EXPECT_FALSE(W::ChunkHasInfo(tree, "r"));
  EXPECT_FALSE(W::ChunkHasInfo(tree, "r|2,1"));
  EXPECT_FALSE(W::ChunkHasInfo(tree, "r|3,1"));
  // An empty string counts as an ordinary value in the search, so it is found as soon as some node
  // has an empty Info.
  EXPECT_TRUE(W::ChunkHasInfo(tree, ""));
  W::ClearInfo(nullptr);
}

// root: 0 = {{}, {x}}, 1 (null), 2 = {{u, v}}
ChunkPtr MakePathTree() {
  // The shape covers the special cases of a path: a field with two chunks, where the chunk index
  // is needed, a null entry that still takes up a position, and a field with one chunk, where the
  // index is left out.
  ChunkPtr root = new mrv_CUtilSnkChunk;
  mrv_CUtilSnkField* f0 = AddField(root, "f0");
  AddChunk(f0);
  AddField(AddChunk(f0), "x");
  root->FieldArray.InsertBack(nullptr);
  mrv_CUtilSnkChunk* only = AddChunk(AddField(root, "f2"));
  AddField(only, "u");
  AddField(only, "v");
  return root;
}

// A path is built from field positions joined by dots, with a chunk index in brackets only when
// the field has more than one chunk. Field 0, second chunk, first field gives "0[1].0", while the
// only chunk of field 2 shares the path "2" with its field. A non-empty root name puts "f|@" in
// front, and an empty one leaves the bare path.
TEST(SnkWorkInfo, AssignInfoGivesThePathForm) {
  ChunkPtr root = MakePathTree();
  mrv_CUtilSnkField* f0 = FieldAt(root, 0);
  mrv_CUtilSnkField* f2 = FieldAt(root, 2);
  struct Case {
    const char* root;
    // Points at the Info members inside the tree, so the same table entry shows the new text after
    // each call, and the tree must outlive the table.
    std::vector<std::pair<const mrv_CUtilStr*, const char*>> expect;
  };
  const Case cases[] = {
      {"f",
       {{&root->Info, "f"},
        {&f0->Info, "f|@0"},
        {&ChunkAt(f0, 0)->Info, "f|@0[0]"},
        {&ChunkAt(f0, 1)->Info, "f|@0[1]"},
        {&FieldAt(ChunkAt(f0, 1), 0)->Info, "f|@0[1].0"},
        {&f2->Info, "f|@2"},
        {&ChunkAt(f2, 0)->Info, "f|@2"},
        {&FieldAt(ChunkAt(f2, 0), 0)->Info, "f|@2.0"},
        {&FieldAt(ChunkAt(f2, 0), 1)->Info, "f|@2.1"}}},
      {"",
       {{&root->Info, ""},
        {&f0->Info, "0"},
        {&ChunkAt(f0, 1)->Info, "0[1]"},
        {&FieldAt(ChunkAt(f0, 1), 0)->Info, "0[1].0"},
        {&f2->Info, "2"},
        {&FieldAt(ChunkAt(f2, 0), 1)->Info, "2.1"}}},
  };
  for (const Case& c : cases) {
    // The second case runs on the tree already labelled by the first, so it also shows that old
    // labels are overwritten.
    W::AssignInfo(root, c.root);
    for (const auto& [info, text] : c.expect) EXPECT_EQ(S(*info), text) << "root " << c.root;
  }
  W::AssignInfo(nullptr, "f");
}

TEST(SnkWorkInfo, AssignInfoBufAppendsToTheBufferAndRestoresIt) {
  ChunkPtr root = MakePathTree();
  // The buffer starts with text of its own, which serves as the path of the root. The given
  // separator follows it once, before the first field position; deeper levels go on with dots, as
  // in "p/0[1].0".
  mrv_CUtilStrBuf buf("p");
  W::AssignInfoBuf(root, buf, '/');
  // The buffer is used as scratch space on the way down and must be back at its starting text, so
  // that a caller can go on using it.
  EXPECT_EQ(S(buf), "p");
  EXPECT_EQ(S(root->Info), "p");
  EXPECT_EQ(S(FieldAt(root, 2)->Info), "p/2");
  EXPECT_EQ(S(FieldAt(ChunkAt(FieldAt(root, 0), 1), 0)->Info), "p/0[1].0");
}

TEST(SnkWorkInfo, HasInfoSearchesTheTree) {
  ChunkPtr tree = MakeTree();
  for (const char* info : {"r", "r|1,1", "r|1,5", "r|2,1", "r|3,1", "r|4,1"}) {
    EXPECT_TRUE(W::ChunkHasInfo(tree, info)) << info;
  }
  EXPECT_FALSE(W::ChunkHasInfo(tree, "r|9,9"));
  // No node of this tree has an empty Info, so even a search for "" fails.
  EXPECT_FALSE(W::ChunkHasInfo(tree, ""));
  EXPECT_TRUE(W::FieldHasInfo(FieldAt(tree, 0), "r|2,1"));
  // This tag belongs to the field "n" beside "a", and a search that starts at a field must stay
  // within that field's subtree.
  EXPECT_FALSE(W::FieldHasInfo(FieldAt(tree, 0), "r|4,1"));
  EXPECT_FALSE(W::ChunkHasInfo(nullptr, ""));
  EXPECT_FALSE(W::FieldHasInfo(nullptr, ""));
}

TEST(SnkWorkInfo, CopyInfoGoesOntoTheSamePlaces) {
  ChunkPtr src = MakeTree();
  // dest: one field more at the top, one chunk less in "a"
  ChunkPtr dest = W::CreateChunkCopy(src);
  // The copy brought the source's tags along, so they are replaced first. Without this the checks
  // below would pass even if nothing were copied.
  W::AssignInfo(dest, "d");
  FieldAt(dest, 0)->ChunkArray.DeleteBack();
  AddField(dest, "extra", "keep");

  // Nodes are paired by position and the walk goes only as far as both trees do. The chunk missing
  // from "a" is passed over, and the field at index 2 has no partner and keeps its tag.
  W::ChunkCopyInfo(src, dest);
  EXPECT_EQ(S(dest->Info), "r");
  EXPECT_EQ(S(FieldAt(dest, 0)->Info), "r|1,1");
  EXPECT_EQ(S(ChunkAt(FieldAt(dest, 0), 0)->Info), "r|1,5");
  EXPECT_EQ(S(FieldAt(ChunkAt(FieldAt(dest, 0), 0), 0)->Info), "r|2,1");
  EXPECT_EQ(S(FieldAt(dest, 1)->Info), "r|4,1");
  EXPECT_EQ(S(FieldAt(dest, 2)->Info), "keep");

  // This field is empty, so only its own tag can be carried over; the chunks of the source have no
  // counterpart here.
  mrv_CUtilSnkField field;
  W::FieldCopyInfo(FieldAt(src, 0), &field);
  EXPECT_EQ(S(field.Info), "r|1,1");
  W::ChunkCopyInfo(nullptr, dest);
  W::ChunkCopyInfo(src, nullptr);
  EXPECT_EQ(S(dest->Info), "r");
}

// Finds the node with the given tag in the first tree, follows the same positions in the second
// and returns the tag found there. For "r|1,5" that is field 0, chunk 0, so the result is
// "t|@0[0]". An unknown tag or a place that the second tree lacks gives an empty string.
TEST(SnkWorkInfo, ConvertInfoFindsThePlaceInTheOtherTree) {
  ChunkPtr from = MakeTree();
  ChunkPtr to = W::CreateChunkCopy(from);
  // Gives the second tree tags of another form, so that a result can only have come from there.
  W::AssignInfo(to, "t");
  struct Case {
    const char* info;
    const char* result;
  };
  const Case cases[] = {
      {"r", "t"},           {"r|1,1", "t|@0"}, {"r|1,5", "t|@0[0]"}, {"r|2,1", "t|@0[0].0"},
      {"r|3,1", "t|@0[1]"}, {"r|4,1", "t|@1"}, {"nowhere", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(S(W::ChunkConvertInfo(from, to, c.info)), c.result);
  EXPECT_EQ(S(W::FieldConvertInfo(FieldAt(from, 0), FieldAt(to, 0), "r|3,1")), "t|@0[1]");

  // The other tree lacks the place.
  FieldAt(to, 0)->ChunkArray.DeleteBack();
  EXPECT_EQ(S(W::ChunkConvertInfo(from, to, "r|3,1")), "");
  to->FieldArray.DeleteBack();
  EXPECT_EQ(S(W::ChunkConvertInfo(from, to, "r|4,1")), "");
  EXPECT_EQ(S(W::ChunkConvertInfo(nullptr, to, "r")), "");
  EXPECT_EQ(S(W::ChunkConvertInfo(from, nullptr, "r")), "");
  EXPECT_EQ(S(W::FieldConvertInfo(nullptr, FieldAt(to, 0), "r|1,1")), "");
}

}  // namespace

// --- whole streams ---------------------------------------------------------------

namespace {

using Bytes = std::vector<unsigned char>;

mrv_CUtilPtr<mrv_CUtilMemStream> MemOf(const Bytes& bytes, const char* name = "doc") {
  mrv_CUtilPtr<mrv_CUtilMemStream> s = new mrv_CUtilMemStream(nullptr, "", name);
  // The write is left out for no bytes, where data() may be null.
  if (!bytes.empty()) s->Write(static_cast<int>(bytes.size()), bytes.data());
  // Writing leaves the position at the end, so without this step a reader would start behind the
  // data.
  s->SetPos(0);
  return s;
}

Bytes Saved(mrv_CUtilSnkChunk* root, int format, bool assignInfo = false) {
  mrv_CUtilPtr<mrv_CUtilMemStream> s = new mrv_CUtilMemStream(nullptr, "", "doc");
  W::WriteStream(nullptr, "saver", s, assignInfo, format, root);
  // The bytes are copied out because the stream and its buffer are gone once this function
  // returns.
  return Bytes(s->GetData(), s->GetData() + s->GetDataSize());
}

// A tree with values every text format carries exactly.
ChunkPtr RandomTree(unsigned seed, int depth = 0) {
  // The generator is drawn from directly with the remainder operator, without the library's
  // distributions, whose results may differ between platforms. The same seed therefore gives the
  // same tree, and a failing seed can be repeated.
  std::mt19937 rng(seed);
  // A std::function is used because the lambda has to call itself by name. It captures by
  // reference, so all levels draw from the one generator.
  std::function<ChunkPtr(int)> chunk = [&](int d) {
    static const char* const c_names[] = {"a", "pos", "n_2", "value"};
    static const float c_floats[] = {0.5f, -2.25f, 1e10f, 3.14159f, 0.0f, 1e-3f};
    static const char* const c_strs[] = {"", "x", "two words", "quote \" and \\ back", "\xC3\xA9"};
    ChunkPtr c = new mrv_CUtilSnkChunk;
    // Above depth 3 a chunk gets up to four fields, from there on at most one, which keeps the
    // tree small. The names come from a list of four, so duplicates within a chunk are normal.
    for (int i = static_cast<int>(rng() % (d > 2 ? 2 : 5)); i > 0; --i) {
      mrv_CUtilSnkField* f = AddField(c, c_names[rng() % 4]);
      for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
        // The cast lets the full 32-bit range through, so negative and very large ints are tested
        // as well.
        f->IntArray.InsertBack(static_cast<int>(rng()));
      }
      for (int k = static_cast<int>(rng() % 3); k > 0; --k)
        f->FloatArray.InsertBack(c_floats[rng() % 6]);
      for (int k = static_cast<int>(rng() % 3); k > 0; --k)
        f->StrArray.InsertBack(c_strs[rng() % 5]);
      // Ends the recursion: chunks are added only at depths 0 to 3, so the deepest chunk stands at
      // depth 4.
      if (d < 4) {
        for (int k = static_cast<int>(rng() % 3); k > 0; --k)
          f->ChunkArray.InsertBack(chunk(d + 1));
      }
    }
    return c;
  };
  return chunk(depth);
}

TEST(SnkWorkFormat, CodesAndNames) {
  const std::vector<std::pair<int, const char*>> valid = {
      {1, "ascii"}, {3, "utf8"}, {4, "utf16be"}, {5, "utf16le"}, {0x8000, "binary"}};
  for (const auto& [code, name] : valid) {
    EXPECT_TRUE(W::IsSnkFormatValid(code)) << code;
    EXPECT_EQ(S(W::GetSnkFormatStr(code)), name);
    EXPECT_EQ(W::GetSnkFormatCode(name), code);
  }
  EXPECT_EQ(c_mrvSnkFormatBinary, 0x8000);
  // The value 2 lies between valid codes and is still refused, so a plain range check would not be
  // enough.
  for (int code : {0, 2, 6, 0x8001, -1}) {
    EXPECT_FALSE(W::IsSnkFormatValid(code)) << code;
    EXPECT_TRUE(W::GetSnkFormatStr(code).IsEmpty()) << code;
  }
  // Names are matched with case, and an unknown name gives 0, which is itself not a valid code.
  EXPECT_EQ(W::GetSnkFormatCode("Binary"), 0);
  EXPECT_EQ(W::GetSnkFormatCode(""), 0);
}

TEST(SnkWorkFormat, CodeCheck) {
  ScopedCapture cap;
  EXPECT_EQ(W::GetSnkFormatCodeCheck(cap.Handler(), "opt", "utf16le", 1), 5);
  EXPECT_EQ(W::GetSnkFormatCodeCheck(cap.Handler(), "opt", "binary", 1), 0x8000);
  EXPECT_EQ(W::GetSnkFormatCodeCheck(cap.Handler(), "opt", "", 4), 4);
  // An empty name asks for the default. The default is checked too: 4 is used as it is, while 2 is
  // no valid code and falls back to 1, without a report.
  EXPECT_EQ(W::GetSnkFormatCodeCheck(cap.Handler(), "opt", "", 2), 1);
  EXPECT_TRUE(cap.Reports().empty());
  // An unknown name is reported as an error and the call still returns something usable: the
  // default if it is valid, as with 0x8000, otherwise 1.
  EXPECT_EQ(W::GetSnkFormatCodeCheck(cap.Handler(), "opt", "UTF8", 0x8000), 0x8000);
  EXPECT_EQ(W::GetSnkFormatCodeCheck(cap.Handler(), "opt", "UTF8", 0), 1);
  ASSERT_EQ(cap.Reports().size(), 2u);
  EXPECT_EQ(cap.Reports()[0].Code(), "util/snk/util_snk_work.unknown_format_str");
  EXPECT_EQ(cap.Reports()[0].mode, c_mrvMsgModeError);
  EXPECT_EQ(cap.Reports()[0].Text(),
            "opt: Unknown snake format \"UTF8\". Valid formats are \"ascii\", \"utf8\", "
            "\"utf16be\", \"utf16le\" or \"binary\". ");
  // With no handler to report to, the error is thrown. The catch for mrv_CUtilSnkError stands
  // first so that such an error cannot pass for a plain message.
  try {
    W::GetSnkFormatCodeCheck(nullptr, "opt", "bin", 1);
    FAIL();
  } catch (const mrv_CUtilSnkError&) {
    FAIL() << "a plain message";
  } catch (const mrv_CUtilMsg& msg) {
    EXPECT_EQ(S(msg.Code), "util/snk/util_snk_work.unknown_format_str");
  }
}

TEST(SnkWorkStream, ReadStreamTellsTheFormsApart) {
  ChunkPtr tree = RandomTree(5);
  for (int format : {1, 3, 4, 5, 0x8000}) {
    ScopedCapture cap;
    // Starts at a value that is no format, so the check below fails if the call does not set it.
    int found = -1;
    ChunkPtr root;
    W::ReadStream(cap.Handler(), "cfg|3,1", MemOf(Saved(tree, format)), false, found, root);
    EXPECT_EQ(found, format);
    EXPECT_TRUE(W::IsChunkEqual(root, tree)) << format;
    if (format == 0x8000) {
      EXPECT_TRUE(cap.Reports().empty());
      continue;
    }
    // A text stream that was read on behalf of a named user gives two notes, one placed at the
    // stream and one at the user, so the message can be traced from either end.
    ASSERT_EQ(cap.Reports().size(), 2u) << format;
    EXPECT_EQ(cap.Reports()[0].mode, c_mrvMsgModeNote);
    EXPECT_EQ(cap.Reports()[0].Code(), "util/snk/util_snk_work.warning_read_not_binary_info");
    EXPECT_EQ(cap.Reports()[0].Text(),
              "doc: Loading performance and memory consumption warning: This snake stream used "
              "by \"cfg|3,1\" is not binary.");
    EXPECT_EQ(cap.Reports()[1].mode, c_mrvMsgModeNote);
    EXPECT_EQ(cap.Reports()[1].Code(), "util/snk/util_snk_work.sic_warning_read_not_binary_info");
    EXPECT_EQ(cap.Reports()[1].Text(),
              "cfg|3,1: Sic: Loading performance and memory consumption warning: Snake stream "
              "\"doc\" is not binary.");
  }
  ScopedCapture cap;
  EXPECT_TRUE(
      W::IsChunkEqual(W::ReadStreamSimple(cap.Handler(), "", MemOf(Saved(tree, 1)), true), tree));
  // With an empty user string there is no second place to point at, so a single note with its own
  // code remains.
  ASSERT_EQ(cap.Reports().size(), 1u);
  EXPECT_EQ(cap.Reports()[0].Code(), "util/snk/util_snk_work.warning_read_not_binary_noinfo");
  EXPECT_EQ(cap.Reports()[0].Text(),
            "doc: Loading performance and memory consumption warning: This snake stream is not "
            "binary.");
  // Without a handler the notes are not thrown.
  EXPECT_TRUE(
      W::IsChunkEqual(W::ReadStreamSimple(nullptr, "x", MemOf(Saved(tree, 3)), true), tree));

  // Both outputs start with leftover values. For a null stream they must be set to 0 and null, not
  // left as they were.
  int format = 7;
  ChunkPtr root = new mrv_CUtilSnkChunk;
  W::ReadStream(cap.Handler(), "x", nullptr, false, format, root);
  EXPECT_EQ(format, 0);
  EXPECT_FALSE(root);
  // The count still stands at the one note from before, so a null stream is not reported.
  EXPECT_EQ(cap.Reports().size(), 1u);
}

TEST(SnkWorkStream, SequentialReadOfEitherForm) {
  ChunkPtr tree = RandomTree(11);
  for (int format : {3, 0x8000}) {
    ScopedCapture cap;
    mrv_CUtilPtr<mrv_CUtilMemStream> s = MemOf(Saved(tree, format));
    int found = 0;
    mrv_CUtilPtr<mrv_CUtilSnkSeqRead> read;
    W::CreateSeqReadStream(cap.Handler(), "", s, false, found, read);
    EXPECT_EQ(found, format);
    ASSERT_TRUE(read);
    // Binary is read as it goes: the root's first field is not read yet.
    if (format == 0x8000) {
      // Guards the incremental reading: if creating the reader took in the whole stream, the
      // position would already be at the end.
      EXPECT_FALSE(s->IsEnd());
    }
    EXPECT_TRUE(W::IsChunkEqual(W::ReadSeqChunk(read), tree));
    EXPECT_TRUE(W::CreateSeqReadStreamSimple(cap.Handler(), "", MemOf(Saved(tree, format)), true));
  }
  int found = 1;
  mrv_CUtilPtr<mrv_CUtilSnkSeqRead> read;
  W::CreateSeqReadStream(nullptr, "", nullptr, false, found, read);
  EXPECT_EQ(found, 0);
  EXPECT_FALSE(read);
}

TEST(SnkWorkStream, WriteStreamHeads) {
  ChunkPtr tree = RandomTree(2);
  const Bytes utf8 = Saved(tree, 3);
  ASSERT_GE(utf8.size(), 3u);
  // The Unicode text forms open with a byte order mark: EF BB BF for UTF-8, FE first for big
  // endian and FF first for little endian UTF-16. The ascii form has no mark and starts with its
  // text.
  EXPECT_EQ(Bytes(utf8.begin(), utf8.begin() + 3), (Bytes{0xEF, 0xBB, 0xBF}));
  EXPECT_EQ(Saved(tree, 4)[0], 0xFE);
  EXPECT_EQ(Saved(tree, 5)[0], 0xFF);
  const Bytes ascii = Saved(tree, 1);
  EXPECT_EQ(ascii[0], '/');
  // A format code that is not valid is written as ascii, byte for byte the same as code 1.
  EXPECT_EQ(Saved(tree, 9), ascii);
  const Bytes binary = Saved(tree, 0x8000);
  EXPECT_EQ(std::string(binary.begin(), binary.begin() + 20), "morvane_snake_binary");

  // assignInfo points the tree into the written stream.
  ChunkPtr copy = W::CreateChunkCopy(tree);
  // The bytes are not needed here; the call is made for its effect on the Info strings of the
  // copy. They take the stream name as root, so the first field becomes "doc|@0".
  Saved(copy, 0x8000, true);
  EXPECT_EQ(S(copy->Info), "doc");
  ASSERT_GT(copy->FieldArray.GetCnt(), 0);
  EXPECT_EQ(S(FieldAt(copy, 0)->Info), "doc|@0");
}

TEST(SnkWorkStream, SequentialWriters) {
  ChunkPtr tree = RandomTree(8);
  for (int format : {1, 3, 5, 9, 0x8000}) {
    mrv_CUtilPtr<mrv_CUtilMemStream> s = new mrv_CUtilMemStream(nullptr, "", "doc");
    mrv_CUtilPtr<mrv_CUtilSnkSeqWrite> write = W::CreateSeqWriteStream(nullptr, "w", s, format);
    // The text head is written at once, the binary stream only at Finish.
    EXPECT_EQ(s->GetDataSize(), format == 3 ? 3 : format == 5 ? 2 : 0) << format;
    W::WriteSeqChunk(write, tree);
    // Must come before the bytes are taken, since binary output reaches the stream only here.
    write->Finish();
    const Bytes bytes(s->GetData(), s->GetData() + s->GetDataSize());
    // Writing in sequence and writing a whole tree must give identical bytes, so either way can
    // replace the other without changing stored data.
    EXPECT_EQ(bytes, Saved(tree, format == 9 ? 1 : format)) << format;
  }
}

// The codes of the errors reported, in order; notes left out.
std::vector<std::string> Errors(const ScopedCapture& cap) {
  // Text streams add loading notes to the reports, which would otherwise get in the way when a
  // test expects an exact list of errors.
  std::vector<std::string> codes;
  for (const CaptureEval::Report& r : cap.Reports()) {
    if (r.mode == c_mrvMsgModeError) codes.push_back(r.Code());
  }
  return codes;
}

// levels chunks nested below the root, each the one chunk of a field "c";
// the innermost holds "x 1" and is given the info "deep|7,3".
ChunkPtr Chain(int levels) {
  // With levels 2 the result is root, "c", chunk, "c", chunk, and the last chunk holds "x 1". Only
  // that one is tagged, so a report that names "deep|7,3" must mean the innermost chunk.
  ChunkPtr root = new mrv_CUtilSnkChunk;
  mrv_CUtilSnkChunk* at = root;
  for (int i = 0; i < levels; ++i)
    at = AddChunk(AddField(at, "c"), i + 1 == levels ? "deep|7,3" : "");
  AddField(at, "x")->IntArray.InsertBack(1);
  return root;
}

// Follows the first chunk of the first field for as long as there is one. In a tree from Chain it
// stops at the chunk with "x", because that field has no chunks.
mrv_CUtilSnkChunk* Innermost(mrv_CUtilSnkChunk* chunk) {
  while (chunk->FieldArray.GetCnt() > 0 && FieldAt(chunk, 0)->ChunkArray.GetCnt() > 0)
    chunk = ChunkAt(FieldAt(chunk, 0), 0);
  return chunk;
}

// No writer writes what its reader would not read back whole: a chunk
// nested beyond the readers' limit is reported where it stands and written
// empty, which is how the text reader reads it.
TEST(SnkWorkStream, WritersEmptyChunksNestedBeyondTheReadersLimit) {
  struct Case {
    int format;
    const char* writeCode;
    const char* readCode;
  };
  const Case cases[] = {
      {3, "util/snake/util_snk_text.chunk_too_deep", "snake.text.lex.chunk_too_deep"},
      {0x8000, "util/snake/util_snk_binaryseq.chunk_too_deep",
       "util/snake/util_snk_binary.chunk_too_deep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    {
      ScopedCapture cap;
      // Exactly at the limit a tree must pass through writer and reader whole and without errors,
      // which fixes the boundary against being off by one.
      ChunkPtr tree = Chain(c_mrvSnkMaxChunkDepth);
      ChunkPtr back = W::ReadStreamSimple(cap.Handler(), "", MemOf(Saved(tree, c.format)), true);
      EXPECT_TRUE(W::IsChunkEqual(back, tree));
      EXPECT_TRUE(Errors(cap).empty());
    }
    ChunkPtr tree = Chain(c_mrvSnkMaxChunkDepth + 1);
    ScopedCapture cap;
    mrv_CUtilPtr<mrv_CUtilMemStream> out = new mrv_CUtilMemStream(nullptr, "", "doc");
    W::WriteStream(cap.Handler(), "saver", out, false, c.format, tree);
    // One report is expected, not one for each level, since only the last chunk lies beyond the
    // limit.
    ASSERT_EQ(cap.Reports().size(), 1u);
    EXPECT_EQ(cap.Reports()[0].mode, c_mrvMsgModeError);
    EXPECT_EQ(cap.Reports()[0].Code(), c.writeCode);
    EXPECT_EQ(cap.Reports()[0].Info(0), "deep|7,3");

    // Drops the writer's error so that the list checked below holds only what the reader reports.
    cap.eval.reports.clear();
    out->SetPos(0);
    ChunkPtr back = W::ReadStreamSimple(cap.Handler(), "", out, true);
    // The reader complains too, because the chunk was written empty but still stands one level too
    // deep.
    EXPECT_EQ(Errors(cap), std::vector<std::string>{c.readCode});
    // Emptying the same chunk in the source gives the tree that should have been read back: all
    // levels present, with only the content of the innermost lost.
    Innermost(tree)->FieldArray.Reset();
    EXPECT_TRUE(W::IsChunkEqual(back, tree));
  }
}

TEST(SnkWorkTransfer, InMemoryPairs) {
  ChunkPtr tree = MakeTree();
  ScopedCapture cap;
  ChunkPtr built;
  // The call creates the target chunk and stores it in built, while the writer fills it. No Finish
  // is needed before the tree can be compared.
  mrv_CUtilPtr<mrv_CUtilSnkSeqWrite> write = W::CreateSeqWriteData(cap.Handler(), "w", built);
  ASSERT_TRUE(built);
  W::WriteSeqChunk(write, tree);
  EXPECT_TRUE(W::IsChunkEqual(built, tree));
  // WriteSeqChunk passes on the tags of the fields but not that of the chunk it starts from,
  // whereas CopySeqChunk below carries the root's "r" over as well.
  EXPECT_TRUE(built->Info.IsEmpty());  // the root's own Info is not written
  EXPECT_EQ(S(FieldAt(built, 0)->Info), "r|1,1");
  ChunkPtr back = W::ReadSeqChunk(W::CreateSeqReadData(cap.Handler(), "rd", built));
  EXPECT_TRUE(W::IsChunkEqual(back, tree));

  ChunkPtr copied;
  W::CopySeqChunk(W::CreateSeqReadData(cap.Handler(), "rd", tree),
                  W::CreateSeqWriteData(cap.Handler(), "w", copied));
  EXPECT_TRUE(W::IsChunkEqual(copied, tree));
  EXPECT_EQ(S(copied->Info), "r");
  EXPECT_EQ(S(ChunkAt(FieldAt(copied, 0), 0)->Info), "r|1,5");
  EXPECT_EQ(S(FieldAt(ChunkAt(FieldAt(copied, 0), 0), 0)->Info), "r|2,1");
  EXPECT_EQ(S(FieldAt(copied, 1)->Info), "r|4,1");
  EXPECT_TRUE(cap.Reports().empty());

  // Null partners do nothing.
  W::CopySeqChunk(nullptr, write);
  W::CopySeqField(W::CreateSeqReadData(nullptr, "", tree), nullptr);
  W::WriteSeqChunk(write, nullptr);
  W::WriteSeqField(write, nullptr);
  EXPECT_TRUE(cap.Reports().empty());
}

// Binary to tree, tree to text, text back to binary: nothing changes.
TEST(SnkWorkTransfer, RoundTripsAcrossForms) {
  // Twelve fixed seeds give varied but repeatable trees, and the seed is printed on failure so
  // that the tree can be built again.
  for (unsigned seed = 1; seed <= 12; ++seed) {
    ChunkPtr tree = RandomTree(seed);
    for (int format : {1, 3, 4, 5}) {
      ScopedCapture cap;
      const Bytes text = Saved(tree, format);
      ChunkPtr fromText = W::ReadStreamSimple(cap.Handler(), "", MemOf(text), true);
      ChunkPtr fromBinary =
          W::ReadStreamSimple(cap.Handler(), "", MemOf(Saved(fromText, 0x8000)), true);
      EXPECT_TRUE(W::IsChunkEqual(fromBinary, tree)) << seed << " " << format;
      // Saving again in the same text format must give identical bytes, which also catches
      // differences that the tree comparison leaves out, such as the layout of the text.
      EXPECT_EQ(Saved(fromBinary, format), text) << seed << " " << format;
      // The binary reader copied straight into a text writer gives the same text.
      mrv_CUtilPtr<mrv_CUtilMemStream> out = new mrv_CUtilMemStream(nullptr, "", "doc");
      mrv_CUtilPtr<mrv_CUtilSnkSeqWrite> write = W::CreateSeqWriteStream(nullptr, "w", out, format);
      // Here reader and writer are joined directly with no tree in between, so the events of the
      // binary reader alone must be enough to produce the same text.
      W::CopySeqChunk(
          W::CreateSeqReadStreamSimple(cap.Handler(), "", MemOf(Saved(tree, 0x8000)), true), write);
      write->Finish();
      EXPECT_EQ(Bytes(out->GetData(), out->GetData() + out->GetDataSize()), text);
      // Reading text gives loading notes, so the list is not empty, but a report of another kind
      // would mean that a form did not carry a value cleanly.
      for (const CaptureEval::Report& r : cap.Reports()) EXPECT_EQ(r.mode, c_mrvMsgModeNote);
    }
  }
}

}  // namespace
