/*
 * Checks that a renaming wrapper shows its own name, passes writes to its child and swaps child
 * and name together on Assign.
 */
#include <gtest/gtest.h>

#include <vector>

#include "util/stream/util_memstream.h"
#include "util/stream/util_streamrename.h"

namespace {

TEST(StreamRename, ShowsItsOwnNameAndForwardsToTheChild) {
  mrv_CUtilPtr<mrv_CUtilMemStream> child = new mrv_CUtilMemStream(nullptr, "", "child");
  mrv_CUtilStreamRename s(child, "alias");
  EXPECT_EQ(s.GetName(), "alias");
  EXPECT_EQ(s.DelegGetTarget(), child.Get());
  s.Write(4, std::vector<unsigned char>{1, 2, 3, 4}.data());
  EXPECT_EQ(child->GetSize(), 4);
}

TEST(StreamRename, AssignReplacesChildAndName) {
  mrv_CUtilStreamRename s;
  mrv_CUtilPtr<mrv_CUtilMemStream> child = new mrv_CUtilMemStream(nullptr, "", "child");
  s.Assign(child, "alias");
  // One reference belongs to the test, the other to the wrapper. Assigning null must give the
  // second back, and without a child the wrapper is invalid.
  EXPECT_EQ(child->GetRefCnt(), 2);
  EXPECT_EQ(s.GetName(), "alias");
  EXPECT_TRUE(s.IsValid());
  s.Assign(nullptr, "none");
  EXPECT_EQ(child->GetRefCnt(), 1);
  EXPECT_EQ(s.GetName(), "none");
  EXPECT_FALSE(s.IsValid());
}

}  // namespace
