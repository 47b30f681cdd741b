#include <gtest/gtest.h>

#include <vector>

#include "util/stream/util_memstream.h"
#include "util/stream/util_streamrename.h"

namespace {

TEST(StreamRename, ShowsItsOwnNameAndForwardsTheRest) {
  mrv_CUtilPtr<mrv_CUtilMemStream> child = new mrv_CUtilMemStream(nullptr, "", "child");
  mrv_CUtilStreamRename s(child, "alias");
  EXPECT_EQ(s.GetName(), "alias");
  EXPECT_EQ(s.DelegGetTarget(), child.Get());
  s.Write(4, std::vector<unsigned char>{1, 2, 3, 4}.data());
  EXPECT_EQ(child->GetSize(), 4);
  s.SetPos(1);
  unsigned char got[2];
  s.Read(2, got);
  EXPECT_EQ(got[0], 2);
  EXPECT_EQ(got[1], 3);
  EXPECT_EQ(s.GetPos(), 3);
  EXPECT_EQ(s.GetRest(), 1);
  EXPECT_TRUE(s.IsValid());
  EXPECT_FALSE(s.IsEnd());
}

TEST(StreamRename, AssignReplacesChildAndName) {
  mrv_CUtilStreamRename s;
  EXPECT_EQ(s.GetName(), "");
  EXPECT_FALSE(s.IsValid());
  EXPECT_TRUE(s.IsEnd());
  mrv_CUtilPtr<mrv_CUtilMemStream> child = new mrv_CUtilMemStream(nullptr, "", "child");
  s.Assign(child, "alias");
  EXPECT_EQ(child->GetRefCnt(), 2);
  EXPECT_EQ(s.GetName(), "alias");
  EXPECT_TRUE(s.IsValid());
  s.Assign(nullptr, "none");
  EXPECT_EQ(child->GetRefCnt(), 1);
  EXPECT_EQ(s.GetName(), "none");
  EXPECT_FALSE(s.IsValid());
}

}  // namespace
