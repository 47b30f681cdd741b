/*
 * Checks that formatted text comes back with its length, and that text leaving no room for the
 * terminator gives -1 instead.
 */
#include <gtest/gtest.h>

#include "sys/sys_print.h"

namespace {

TEST(SysPrint, SnprintfReportsWhatDoesNotFit) {
  char buf[8] = "garbage";
  EXPECT_EQ(mrv_SysSnprintf(buf, 8, "%d-%s", 42, "ab"), 5);
  EXPECT_STREQ(buf, "42-ab");
  EXPECT_EQ(mrv_SysSnprintf(buf, 8, "%s", "1234567"), 7);  // exactly fills it
  EXPECT_EQ(mrv_SysSnprintf(buf, 8, "%s", "12345678"), -1);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(mrv_SysSnprintf(buf, 0, "%s", "x"), -1);
}

}  // namespace
