/*
 * Checks that a recognition value survives copying and assignment while watchers stay with the
 * object they watch, and that a failed cast is either reported or thrown. Watching pointers stand
 * on both sides of an assignment, and deleting the source shows which of them is cleared. The cast
 * test raises the same failure with and without a handler and compares the two texts.
 */
#include <gtest/gtest.h>

#include "support/capture_eval.h"
#include "util/recog/util_recog.h"

namespace {

constexpr char c_meshKind[] = "Mesh";

struct Mesh : mrv_CUtilRecogEyeBase {
  Mesh() { SetRecogValue(c_meshKind); }
};

TEST(Recog, TheValueStartsNullAndIsCopied) {
  mrv_CUtilRecogBase plain;
  EXPECT_EQ(plain.GetRecogValue(), nullptr);
  plain.SetRecogValue(c_meshKind);
  mrv_CUtilRecogBase copy(plain);
  // Both operands are character pointers, so this compares addresses: the copy must hold the very
  // same pointer, not equal text elsewhere.
  EXPECT_EQ(copy.GetRecogValue(), c_meshKind);
  mrv_CUtilRecogBase assigned;
  assigned = plain;
  EXPECT_EQ(assigned.GetRecogValue(), c_meshKind);
}

TEST(Recog, CopiesOfAWatchedObjectTakeTheValueButNoWatchers) {
  EXPECT_EQ(mrv_CUtilRecogEyeBase().GetRecogValue(), nullptr);
  auto* source = new Mesh;
  mrv_CUtilEyePtr<Mesh> onSource(source);
  Mesh target;
  // Mesh's constructor has already set the value; clearing it makes the later assignment the only
  // possible source of c_meshKind.
  target.SetRecogValue(nullptr);
  mrv_CUtilEyePtr<Mesh> onTarget(&target);
  {
    Mesh copy(*source);
    EXPECT_EQ(copy.GetRecogValue(), c_meshKind);
    target = *source;
  }  // the copy goes without touching the source's watcher
  EXPECT_EQ(onSource.Get(), source);
  EXPECT_EQ(target.GetRecogValue(), c_meshKind);
  delete source;
  EXPECT_EQ(onSource.Get(), nullptr);
  EXPECT_EQ(onTarget.Get(), &target);  // assignment kept the target's watcher
}

TEST(Recog, AFailedCastIsReportedOrThrown) {
  ScopedCapture capture;
  mrv_UtilRecogCastWrongType(capture.Handler(), "ctx", "Mesh", "Light");
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].mode, c_mrvMsgModeError);
  EXPECT_EQ(capture.Reports()[0].Code(), "util/recog/util_recog.wrong_type");
  EXPECT_EQ(capture.Reports()[0].Text(),
            "ctx: Object has runtime type \"Mesh\" which cannot be casted to \"Light\".");

  try {
    mrv_UtilRecogCastWrongType(nullptr, "ctx", "Mesh", "Light");
    FAIL() << "no exception";
  } catch (const mrv_CUtilMsg& msg) {
    EXPECT_STREQ(msg.Code.GetChars(), "util/recog/util_recog.wrong_type");
    EXPECT_EQ(msg.CalcStdText(), capture.Reports()[0].msg.CalcStdText());
  }
}

}  // namespace
