/*
 * Exercises a stream that exposes a fixed window of another stream. The window keeps its own
 * position and seeks the child before a transfer, so others may move the child in between. Leaving
 * the window is an error that is reported to the handler, or thrown when there is none.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/capture_eval.h"
#include "util/stream/util_memstream.h"
#include "util/stream/util_substream.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The window [10, 15) of a memory child holding 0..19.
struct SubFixture {
  SubFixture() {
    for (unsigned char i = 0; i < 20; ++i) child->Write(1, &i);
  }
  Bytes ChildBytes() const {
    return Bytes(child->GetData(), child->GetData() + child->GetDataSize());
  }
  // The window is built from the handler and the child, so both must be declared before it.
  ScopedCapture capture;
  mrv_CUtilPtr<mrv_CUtilMemStream> child = new mrv_CUtilMemStream(nullptr, "", "child");
  mrv_CUtilSubStream sub{capture.Handler(), "ctx", "sub", child, 10, 5};
};

TEST(SubStream, TransfersSeekTheChildToTheWindow) {
  SubFixture f;
  f.child->SetPos(0);  // another user moved the child
  f.sub.SetPos(2);
  unsigned char got[2];
  f.sub.Read(2, got);
  EXPECT_EQ(got[0], 12);
  EXPECT_EQ(got[1], 13);
  f.child->SetPos(0);
  f.sub.Write(1, Bytes{99}.data());
  // The read ended at window position 4, and 10 + 4 = 14 in the child.
  EXPECT_EQ(f.ChildBytes()[14], 99);
  EXPECT_EQ(f.sub.GetRest(), 0);
  EXPECT_TRUE(f.capture.Reports().empty());
}

// The report comes first: a throw leaves the position where it was.
TEST(SubStream, ThrownFailuresLeaveThePosition) {
  mrv_CUtilPtr<mrv_CUtilMemStream> child = new mrv_CUtilMemStream(nullptr, "", "child");
  child->Write(4, Bytes(4, 1).data());
  mrv_CUtilSubStream sub(nullptr, "ctx", "sub", child, 0, 4);
  unsigned char got[5] = {};
  EXPECT_THROW(sub.Read(5, got), mrv_CUtilMsg);
  EXPECT_THROW(sub.Write(5, got), mrv_CUtilMsg);
  EXPECT_EQ(sub.GetPos(), 0);
}

TEST(SubStream, EmptyNameAndContextInfoAreFilledIn) {
  ScopedCapture capture;
  mrv_CUtilPtr<mrv_CUtilMemStream> child = new mrv_CUtilMemStream(nullptr, "", "child");
  mrv_CUtilSubStream sub(capture.Handler(), "", "", child, 0, 0);
  // The child's name stands in for both empty texts, which is why it appears twice in the report
  // below.
  EXPECT_EQ(sub.GetName(), "child");
  sub.Truncate();
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].Text(), "child: Sub-stream \"child\": SetSize is not possible.");
}

TEST(SubStream, NegativeSizeIsAnEmptyWindow) {
  mrv_CUtilPtr<mrv_CUtilMemStream> child = new mrv_CUtilMemStream(nullptr, "", "child");
  mrv_CUtilSubStream sub(nullptr, "ctx", "sub", child, 0, -3);
  EXPECT_EQ(sub.GetSize(), 0);
  EXPECT_TRUE(sub.IsEnd());
}

}  // namespace
