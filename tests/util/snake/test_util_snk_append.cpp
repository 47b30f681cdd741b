/*
 * Appends one field per call to a chunk and checks the result in three ways: directly in the tree,
 * through the getters, and as written text. Every append adds a new field at the end, even when
 * the name is already there or the array is empty. The tests use field indexes that follow the
 * order of the calls, so a new append belongs at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/capture_eval.h"
#include "util/snake/util_snk/accessutil.h"
#include "util/snake/util_snk_access.h"
#include "util/snake/util_snk_append.h"
#include "util/snake/util_snk_text.h"
#include "util/stream/util_memstream.h"
#include "util/stream/util_unicodestream.h"

namespace {

using Chunk = mrv_CUtilPtr<mrv_CUtilSnkChunk>;
using Ap = mrv_CUtilSnkAppend;

// The document as the text writer lays it out, with line feeds.
std::string Text(mrv_CUtilSnkChunk* root) {
  const mrv_CUtilPtr<mrv_CUtilMemStream> out(new mrv_CUtilMemStream(nullptr, "", "mem"));
  mrv_CUtilSnkTextWriteParam param;
  // A fixed line end keeps the expected text independent of the writer's default.
  param.NewLine = "\n";
  mrv_CUtilSnkTextWrite::WriteData(nullptr, "", param, out, false, c_mrvUnicodeFormatUtf8, root);
  // The stream's bytes carry no promised terminator, so the string is built from pointer and size.
  return std::string(reinterpret_cast<const char*>(out->GetData()),
                     static_cast<size_t>(out->GetDataSize()));
}

TEST(SnkAppend, EveryKindGoesAfterTheFieldsInItsOwnField) {
  const Chunk root(new mrv_CUtilSnkChunk);
  const Chunk sub(new mrv_CUtilSnkChunk);
  mrv_CUtilArray<int> ints;
  ints.InsertBack(4);
  ints.InsertBack(5);
  mrv_CUtilArray<float> floats;
  floats.InsertBack(0.5f);
  mrv_CUtilArray<mrv_CUtilStr> strs;
  strs.InsertBack("a");
  strs.InsertBack("b");
  mrv_CUtilPtrArray<mrv_CUtilSnkChunk> chunks;
  // The same chunk goes in twice on purpose: the array must keep both entries.
  chunks.InsertBack(sub);
  chunks.InsertBack(sub);

  Ap::AppendInt(root, "i|1", "n", 1);
  Ap::AppendFloat(root, "i|2", "f", 2.5f);
  Ap::AppendStr(root, "i|3", "s", "text");
  Ap::AppendChunk(root, "i|4", "c", sub);
  Ap::AppendIntArray(root, "i|5", "ia", ints);
  Ap::AppendFloatArray(root, "i|6", "fa", floats);
  Ap::AppendStrArray(root, "i|7", "sa", strs);
  Ap::AppendChunkArray(root, "i|8", "ca", chunks);
  Ap::AppendIntArray(root, "i|9", "none", mrv_CUtilArray<int>());
  mrv_CUtilSnkAppendUtil::AppendVec3f(root, "i|10", "p", {1, 2, 3});
  Ap::AppendInt(root, "i|11", "n", 0);

  // Eight appends of the plain kinds, the empty array, the vector and the second "n" make 11
  // fields.
  ASSERT_EQ(root->FieldArray.GetCnt(), 11);
  const mrv_CUtilSnkField* n = root->FieldArray.FetchAt(0);
  EXPECT_EQ(n->Name, "n");
  EXPECT_EQ(n->Info, "i|1");
  EXPECT_TRUE(mrv_CUtilSnkAccess::IsSingleInt(n));
  EXPECT_EQ(root->FieldArray.FetchAt(3)->ChunkArray.FetchAt(0), sub.Get());  // shared
  EXPECT_EQ(root->FieldArray.FetchAt(7)->ChunkArray.GetCnt(), 2);
  EXPECT_TRUE(mrv_CUtilSnkAccess::IsEmpty(root->FieldArray.FetchAt(8)));
  EXPECT_EQ(root->FieldArray.FetchAt(8)->Name, "none");

  // What is appended reads back through the getters.
  ScopedCapture capture;
  const mrv_CUtilVec3<float> p =
      mrv_CUtilSnkAccessUtil::GetVec3f(capture.Handler(), root->FieldArray.FetchAt(9), {});
  EXPECT_EQ(p.y, 2);
  // Field 10 is the second "n" with value 0. The default is true, so false can only come from the
  // stored value.
  EXPECT_FALSE(mrv_CUtilSnkAccess::GetBool(capture.Handler(), root->FieldArray.FetchAt(10), true));
  EXPECT_TRUE(capture.Reports().empty());
  // The second "n" is a duplicate to the getters.
  mrv_CUtilSnkAccess::GetField(capture.Handler(), root, "n", true);
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].Code(), "util/snake/util_snk_access.field_multiple");
}

TEST(SnkAppend, Vec3fIsWrittenAsALineOfThreeFloats) {
  const Chunk root(new mrv_CUtilSnkChunk);
  mrv_CUtilSnkAppendUtil::AppendVec3f(root, "", "pos", {1, 2, 3});
  // Just the end is compared, which leaves the text before the field out of the test.
  EXPECT_TRUE(Text(root).ends_with("\npos 1.0 2.0 3.0\n$")) << Text(root);
}

TEST(SnkAppend, NullChunkIsLeftAlone) {
  Ap::AppendInt(nullptr, "", "n", 1);
  mrv_CUtilSnkAppendUtil::AppendVec3f(nullptr, "", "p", {});
}

}  // namespace
