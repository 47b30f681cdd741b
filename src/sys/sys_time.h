#pragma once

#include <cstdint>

#include "sys/sys_config.h"

// The local date and time (the nanoseconds come from the same clock reading).
struct mrv_SysTimeStruct {
  int32_t year;
  int32_t month;       // 1 to 12
  int32_t day;         // 1 to 31
  int32_t hour;        // 0 to 23
  int32_t minute;      // 0 to 59
  int32_t second;      // 0 to 60 (a leap second)
  int32_t nanosecond;  // 0 to 999,999,999
};

MRV_SYS_API void mrv_SysGetTimeStruct(mrv_SysTimeStruct& time);

// Test hook: when set, mrv_SysGetTimeStruct gives what it fills in.
typedef void (*mrv_SysTimeStructHook)(mrv_SysTimeStruct& time);
extern MRV_SYS_API mrv_SysTimeStructHook mrv_SysGetTimeStructFunc;

// Elapsed time. The state is the monotonic clock's reading, in nanoseconds,
// at the last update; copies of a state are independent and Destroy is
// harmless for each of them.
MRV_SYS_API void mrv_SysTimeCreate(int64_t& state);
MRV_SYS_API void mrv_SysTimeDestroy(int64_t& state);
// Seconds since the previous update (or since Create), and the state moves on.
MRV_SYS_API float mrv_SysTimeUpdate(int64_t& state);
