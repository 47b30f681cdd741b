/*
 * Checks that mrv_CUtilOffsetStream shows its child from a fixed offset on: positions and sizes
 * are those of the child minus 100. Reads, writes and truncation act on the child and move its
 * position.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/capture_eval.h"
#include "util/stream/util_memstream.h"
#include "util/stream/util_offsetstream.h"

namespace {

using Bytes = std::vector<unsigned char>;

TEST(OffsetStream, PositionsAndSizeAreShiftedByTheOffset) {
  ScopedCapture capture;
  mrv_CUtilPtr<mrv_CUtilMemStream> child = new mrv_CUtilMemStream(nullptr, "", "child");
  Bytes bytes(200);
  for (int i = 0; i < 200; ++i) bytes[i] = static_cast<unsigned char>(i);
  child->Write(200, bytes.data());
  child->SetPos(150);
  mrv_CUtilOffsetStream s(capture.Handler(), "ctx", child, "shifted", 100);
  EXPECT_EQ(s.GetName(), "shifted");
  EXPECT_TRUE(s.IsValid());
  EXPECT_EQ(s.GetPos(), 50);
  EXPECT_EQ(s.GetSize(), 100);
  EXPECT_EQ(s.GetRest(), 50);
  s.SetPos(10);
  EXPECT_EQ(child->GetPos(), 110);
  unsigned char got[2];
  s.Read(2, got);
  EXPECT_EQ(got[0], 110);
  EXPECT_EQ(got[1], 111);
  s.Write(1, got);
  EXPECT_EQ(child->GetData()[112], 110);
  EXPECT_EQ(s.ReadPartial(2, got), 2);
  EXPECT_EQ(s.WritePartial(2, got), 2);
  // Counted from 10: two read, one written, then two more each way, giving 17.
  EXPECT_EQ(s.GetPos(), 17);
  s.Truncate();
  // Truncating at 17 cuts the child at 100 + 17.
  EXPECT_EQ(child->GetSize(), 117);
  EXPECT_EQ(s.GetSize(), 17);
  EXPECT_TRUE(s.IsEnd());
  EXPECT_TRUE(capture.Reports().empty());
}

}  // namespace
