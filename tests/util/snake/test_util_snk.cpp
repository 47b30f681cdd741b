/*
 * Covers the snake tree's building blocks: the ordering of fields by name, the rule that an error
 * is reported with a handler and thrown without one, and the copying of fields and chunks.
 * Reference counts are read directly to show that copying a node shares its children but does not
 * carry over the node's own count. The comparison test normalizes results to a sign, since only
 * the sign of Compare is of interest.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/capture_eval.h"
#include "support/counted.h"
#include "util/snake/util_snk.h"

namespace {

using FieldPtr = mrv_CUtilPtr<mrv_CUtilSnkField>;
using ChunkPtr = mrv_CUtilPtr<mrv_CUtilSnkChunk>;

FieldPtr Named(const char* name) {
  FieldPtr field = new mrv_CUtilSnkField;
  field->Name = name;
  return field;
}

// Maps a comparison result to -1, 0 or 1; for v = 5 it is 1 - 0 = 1, and for v = -5 it is 0 - 1 =
// -1.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(SnkFieldComp, OrdersByUnsignedBytesWithNullAsEmptyName) {
  struct Case {
    const char* a;  // null: a null field
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"a", "b", -1},   {"b", "a", 1},      {"ab", "abc", -1}, {"abc", "abc", 0},
      {"\xe9", "z", 1},  // a high byte counts as unsigned
      {nullptr, "", 0}, {nullptr, "a", -1}, {"a", nullptr, 1}, {nullptr, nullptr, 0},
  };
  for (const Case& c : cases) {
    const FieldPtr a = c.a ? Named(c.a) : FieldPtr();
    const FieldPtr b = c.b ? Named(c.b) : FieldPtr();
    const std::string label = std::string(c.a ? c.a : "<null>") + " vs " + (c.b ? c.b : "<null>");
    EXPECT_EQ(Sign(mrv_CUtilSnkFieldComp::Compare(a, b)), c.sign) << label;
    EXPECT_EQ(mrv_CUtilSnkFieldComp::IsLess(a, b), c.sign < 0) << label;
    // The overload that takes a name must agree with the one that takes a field, so a string made
    // from null has to order like a null field.
    EXPECT_EQ(Sign(mrv_CUtilSnkFieldComp::Compare(a, mrv_CUtilStr(c.b))), c.sign) << label;
  }
}

// The first info, "pos", becomes the prefix of the text, and the second replaces [1], which gives:
// pos: Bad "x".
const mrv_CUtilSnkError c_error("util/snake/test.error", "Bad \"[1]\".", {"pos", "x"});

TEST(SnkErrorRule, WithHandlerReportsErrorAndGoesOn) {
  ScopedCapture capture;
  EXPECT_NO_THROW(mrv_UtilSnkErrorOrThrow(capture.Handler(), c_error));
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].mode, c_mrvMsgModeError);
  EXPECT_EQ(capture.Reports()[0].Code(), "util/snake/test.error");
  EXPECT_EQ(capture.Reports()[0].Text(), "pos: Bad \"x\".");
}

TEST(SnkErrorRule, WithoutHandlerThrowsSnkErrorCatchableAsMsg) {
  try {
    mrv_UtilSnkErrorOrThrow(nullptr, c_error);
    FAIL() << "nothing thrown";
  } catch (const mrv_CUtilSnkError& e) {
    EXPECT_STREQ(e.Code.GetChars(), "util/snake/test.error");
    EXPECT_STREQ(e.CalcStdText().GetChars(), "pos: Bad \"x\".");
  }
  // The same throw must also be caught by code that knows just the general message type.
  EXPECT_THROW(mrv_UtilSnkErrorOrThrow(nullptr, c_error), mrv_CUtilMsg);
}

TEST(SnkErrorRule, NotesAreReportedOnlyWithHandlerAndNeverThrown) {
  const mrv_CUtilMsg note("util/snk/test.note", "Note. ", {"pos"});
  ScopedCapture capture;
  mrv_UtilSnkNote(capture.Handler(), note);
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].mode, c_mrvMsgModeNote);
  EXPECT_EQ(capture.Reports()[0].Code(), "util/snk/test.note");
  EXPECT_NO_THROW(mrv_UtilSnkNote(nullptr, note));
}

TEST(SnkError, CopiesAMessage) {
  const mrv_CUtilSnkError copy(mrv_CUtilMsg("c", "t", {"i"}));
  EXPECT_STREQ(copy.Code.GetChars(), "c");
  EXPECT_STREQ(copy.Templ.GetChars(), "t");
  EXPECT_STREQ(copy.CalcStdText().GetChars(), "i: t");
  EXPECT_TRUE(mrv_CUtilSnkError().Code.IsEmpty());
}

TEST(SnkNode, FieldCopyDuplicatesValuesAndSharesChunks) {
  FieldPtr src = Named("size");
  src->Info = "f|1,2";
  src->IntArray.InsertBack(1);
  src->FloatArray.InsertBack(2.5f);
  src->StrArray.InsertBack("s");
  ChunkPtr sub = new mrv_CUtilSnkChunk;
  src->ChunkArray.InsertBack(sub);

  FieldPtr copy = new mrv_CUtilSnkField(*src);
  EXPECT_EQ(copy->GetRefCnt(), 1);  // only the holder's reference
  EXPECT_EQ(S(copy->Name), "size");
  EXPECT_EQ(S(copy->Info), "f|1,2");
  EXPECT_EQ(copy->ChunkArray.FetchAt(0), sub.Get());
  // The three references are the local sub, the array in src and the array in copy.
  EXPECT_EQ(sub->GetRefCnt(), 3);
  // Changing the copy's integers and strings must leave src as it was, unlike the chunks, which
  // both fields point to.
  copy->IntArray[0] = 7;
  copy->StrArray.InsertBack("t");
  EXPECT_EQ(src->IntArray[0], 1);
  EXPECT_EQ(src->StrArray.GetCnt(), 1);

  FieldPtr target = Named("other");
  // A second holder brings the target's count to 2, so an assignment that copied the count of src,
  // which is 1, would show.
  FieldPtr second = target;
  *target = *src;
  EXPECT_EQ(target->GetRefCnt(), 2);
  EXPECT_EQ(S(target->Name), "size");
  EXPECT_EQ(target->FloatArray[0], 2.5f);
}

TEST(SnkNode, ChunkCopySharesFieldsAndStartsUncounted) {
  ChunkPtr src = new mrv_CUtilSnkChunk;
  src->Info = "root";
  FieldPtr field = Named("a");
  src->FieldArray.InsertBack(field);

  const mrv_CUtilSnkChunk copy(*src);
  // The copy is a local object that no counting pointer holds, so its count is 0 although src was
  // held once.
  EXPECT_EQ(copy.GetRefCnt(), 0);
  EXPECT_EQ(S(copy.Info), "root");
  EXPECT_EQ(copy.FieldArray.FetchAt(0), field.Get());

  ChunkPtr target = new mrv_CUtilSnkChunk;
  *target = *src;
  EXPECT_EQ(target->GetRefCnt(), 1);
  EXPECT_EQ(target->FieldArray.FetchAt(0), field.Get());
}

TEST(SnkNode, GetInfoOfToleratesNull) {
  EXPECT_TRUE(mrv_CUtilSnkChunk::GetInfoOf(nullptr).IsEmpty());
  EXPECT_TRUE(mrv_CUtilSnkField::GetInfoOf(nullptr).IsEmpty());
  // The field lives on the stack and is passed by plain address, so no counting pointer may take
  // it over here.
  mrv_CUtilSnkField field;
  field.Info = "here";
  EXPECT_EQ(S(mrv_CUtilSnkField::GetInfoOf(&field)), "here");
  mrv_CUtilSnkChunk chunk;
  chunk.Info = "there";
  EXPECT_EQ(S(mrv_CUtilSnkChunk::GetInfoOf(&chunk)), "there");
}

}  // namespace
