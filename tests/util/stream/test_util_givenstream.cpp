#include <gtest/gtest.h>

#include "util/stream/util_givenstream.h"

namespace {

// Invalid without a buffer; an empty window over real bytes is fine.
TEST(GivenStream, EmptyWindowOverRealBytesIsValid) {
  unsigned char buf[4] = {7, 7, 7, 7};
  mrv_CUtilGivenStream empty(nullptr, "", "given", 0, buf);
  EXPECT_TRUE(empty.IsValid());
  EXPECT_TRUE(empty.IsEnd());
  EXPECT_EQ(empty.GetSize(), 0);
  EXPECT_EQ(buf[0], 7);
}

}  // namespace
