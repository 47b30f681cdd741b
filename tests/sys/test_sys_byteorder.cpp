/*
 * Checks the 16, 32 and 64-bit reads and writes against one pattern of eight different bytes, so
 * that a swapped or lost byte shows.
 */
#include <gtest/gtest.h>

#include "sys/sys_byteorder.h"

namespace {

TEST(SysByteOrder, BothOrdersOfEveryWidth) {
  const unsigned char bytes[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  EXPECT_EQ(mrv_SysReadInt16uBigEndian(bytes), 0x0123u);
  EXPECT_EQ(mrv_SysReadInt16uLitEndian(bytes), 0x2301u);
  EXPECT_EQ(mrv_SysReadInt32uBigEndian(bytes), 0x01234567u);
  EXPECT_EQ(mrv_SysReadInt32uLitEndian(bytes), 0x67452301u);
  EXPECT_EQ(mrv_SysReadInt64uBigEndian(bytes), 0x0123456789abcdefull);
  EXPECT_EQ(mrv_SysReadInt64uLitEndian(bytes), 0xefcdab8967452301ull);

  unsigned char out[8] = {};
  mrv_SysWriteInt64uBigEndian(out, 0x0123456789abcdefull);
  EXPECT_EQ(0, memcmp(out, bytes, 8));
  mrv_SysWriteInt64uLitEndian(out, 0xefcdab8967452301ull);
  EXPECT_EQ(0, memcmp(out, bytes, 8));
  // The halves use opposite orders yet rebuild the pattern: 0xefcdab89 with its lowest byte first
  // is 89 ab cd ef.
  mrv_SysWriteInt32uBigEndian(out, 0x01234567u);
  mrv_SysWriteInt32uLitEndian(out + 4, 0xefcdab89u);
  EXPECT_EQ(0, memcmp(out, bytes, 8));
  // The high bit is set here, unlike in 0x0123.
  mrv_SysWriteInt16uBigEndian(out, 0xfffe);
  mrv_SysWriteInt16uLitEndian(out + 2, 0xfffe);
  EXPECT_EQ(out[0], 0xff);
  EXPECT_EQ(out[1], 0xfe);
  EXPECT_EQ(out[2], 0xfe);
  EXPECT_EQ(out[3], 0xff);
}

}  // namespace
