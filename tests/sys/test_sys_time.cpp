/*
 * Checks the calendar time, with fixed values from a replaceable hook and with field ranges from
 * the clock, and a timer whose whole state is one 64-bit integer.
 */
#include <gtest/gtest.h>

#include "sys/sys_time.h"

namespace {

void FixedTime(mrv_SysTimeStruct& time) { time = {2006, 5, 17, 13, 45, 12, 123456789}; }

TEST(SysTime, HookGivesTheTimeStruct) {
  mrv_SysGetTimeStructFunc = FixedTime;
  mrv_SysTimeStruct time{};
  mrv_SysGetTimeStruct(time);
  // The hook is global; clearing it lets the next test read the clock instead of these fixed
  // values.
  mrv_SysGetTimeStructFunc = nullptr;
  EXPECT_EQ(time.year, 2006);
  EXPECT_EQ(time.month, 5);
  EXPECT_EQ(time.day, 17);
  EXPECT_EQ(time.hour, 13);
  EXPECT_EQ(time.minute, 45);
  EXPECT_EQ(time.second, 12);
  EXPECT_EQ(time.nanosecond, 123456789);
}

TEST(SysTime, ClockGivesFieldsInRange) {
  mrv_SysTimeStruct time{};
  mrv_SysGetTimeStruct(time);
  EXPECT_GE(time.year, 2024);
  EXPECT_GE(time.month, 1);
  EXPECT_LE(time.month, 12);
  EXPECT_GE(time.day, 1);
  EXPECT_LE(time.day, 31);
  EXPECT_LE(time.hour, 23);
  EXPECT_LE(time.minute, 59);
  // 60 is allowed because a leap second is written that way.
  EXPECT_LE(time.second, 60);
  EXPECT_GE(time.nanosecond, 0);
  EXPECT_LE(time.nanosecond, 999999999);
}

TEST(SysTime, UpdateMeasuresFromTheLastUpdateAndCopiesAreIndependent) {
  int64_t state = 0;
  mrv_SysTimeCreate(state);
  const int64_t created = state;
  // A plain integer copy is a second timer: updating state must leave it at the creation value.
  int64_t copy = state;
  EXPECT_GE(mrv_SysTimeUpdate(state), 0.0f);
  EXPECT_GE(state, created);
  EXPECT_EQ(copy, created);
  EXPECT_GE(mrv_SysTimeUpdate(copy), 0.0f);
  mrv_SysTimeDestroy(copy);
  mrv_SysTimeDestroy(state);
}

}  // namespace
