#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/counted.h"
#include "sys/sys_time.h"
#include "util/os/util_time.h"

namespace {

// Serves a fixed time through the platform hook while it lives.
class FixedTime {
 public:
  explicit FixedTime(const mrv_SysTimeStruct& time) : m_saved(mrv_SysGetTimeStructFunc) {
    s_time = time;
    mrv_SysGetTimeStructFunc = [](mrv_SysTimeStruct& out) { out = s_time; };
  }
  ~FixedTime() { mrv_SysGetTimeStructFunc = m_saved; }
  FixedTime(const FixedTime&) = delete;
  FixedTime& operator=(const FixedTime&) = delete;

 private:
  inline static mrv_SysTimeStruct s_time;
  mrv_SysTimeStructHook m_saved;
};

TEST(UtilTimeUtilTest, TimeStamps) {
  const FixedTime fixed({2006, 5, 17, 13, 45, 12, 123456789});
  EXPECT_EQ(S(mrv_CUtilTimeUtil::GetTimeStampExtended(3)), "2006-05-17T13:45:12,123");
  EXPECT_EQ(S(mrv_CUtilTimeUtil::GetTimeStampExtended(0)), "2006-05-17T13:45:12");
  EXPECT_EQ(S(mrv_CUtilTimeUtil::GetTimeStampExtended(9)), "2006-05-17T13:45:12,123456789");
  EXPECT_EQ(S(mrv_CUtilTimeUtil::GetTimeStampExtended(12)), "2006-05-17T13:45:12,123456789");
  EXPECT_EQ(S(mrv_CUtilTimeUtil::GetTimeStampExtended(-1)), "2006-05-17T13:45:12");
  EXPECT_EQ(S(mrv_CUtilTimeUtil::GetTimeStampCompact(0)), "20060517T134512");
  EXPECT_EQ(S(mrv_CUtilTimeUtil::GetTimeStampCompact(1)), "20060517T134512,1");
  EXPECT_EQ(S(mrv_CUtilTimeUtil::GetTimeStampGen('/', ' ', '.', 0, 2)), "2006/05/17 13.45.12.12");
  EXPECT_EQ(S(mrv_CUtilTimeUtil::GetTimeStampGen(0, 0, 0, static_cast<char>(-3), 4)),
            "20060517134512.1234");
}

TEST(UtilTimeUtilTest, FieldsAreZeroFilled) {
  const FixedTime fixed({987, 1, 2, 3, 4, 5, 5});
  EXPECT_EQ(S(mrv_CUtilTimeUtil::GetTimeStampExtended(3)), "0987-01-02T03:04:05,000");
  EXPECT_EQ(S(mrv_CUtilTimeUtil::GetTimeStampExtended(9)), "0987-01-02T03:04:05,000000005");
}

TEST(UtilTimeUtilTest, HookIsRestored) {
  const mrv_SysTimeStructHook before = mrv_SysGetTimeStructFunc;
  { const FixedTime fixed({2006, 5, 17, 13, 45, 12, 0}); }
  EXPECT_EQ(mrv_SysGetTimeStructFunc, before);
  // The real clock: the extended form without fraction is 19 characters.
  EXPECT_EQ(mrv_CUtilTimeUtil::GetTimeStampExtended(0).GetLen(), 19);
}

// The sleeps give lower bounds only: a copy measures from the original's
// last update, not from when it was made.
TEST(UtilTimeStateTest, CopiesCarryTheState) {
  mrv_CUtilTimeState original;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  mrv_CUtilTimeState copy(original);
  mrv_CUtilTimeState assigned;
  assigned = original;
  EXPECT_GE(copy.Update(), 0.03f);
  EXPECT_GE(assigned.Update(), 0.03f);
  EXPECT_GE(original.Update(), 0.03f);
}

TEST(UtilTimeStateTest, UpdateMeasuresFromThePreviousUpdate) {
  mrv_CUtilTimeState state;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const float first = state.Update();
  EXPECT_GE(first, 0.03f);
  const float second = state.Update();
  EXPECT_GE(second, 0.0f);
  mrv_CUtilTimeState later;
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Both have been updated or made after the first sleep: each has the
  // second sleep behind it, the longer one its own too.
  EXPECT_GE(later.Update(), 0.01f);
  EXPECT_GE(state.Update(), 0.01f);
}

}  // namespace
