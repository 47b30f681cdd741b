/*
 * Reads the wall clock for calendar time, unless a hook replaces it, and the monotonic clock for
 * intervals, so setting the system time does not disturb elapsed times.
 */
#include "sys/sys_time.h"

#include <ctime>

mrv_SysTimeStructHook mrv_SysGetTimeStructFunc = nullptr;

namespace {

int64_t MonotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

void mrv_SysGetTimeStruct(mrv_SysTimeStruct& time) {
  if (mrv_SysGetTimeStructFunc != nullptr) {
    mrv_SysGetTimeStructFunc(time);
    return;
  }
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // tm counts years from 1900 and months from 0, so 100 and 0 become January 2000.
  time.year = local.tm_year + 1900;
  time.month = local.tm_mon + 1;
  time.day = local.tm_mday;
  time.hour = local.tm_hour;
  time.minute = local.tm_min;
  time.second = local.tm_sec;
  time.nanosecond = static_cast<int32_t>(now.tv_nsec);
}

void mrv_SysTimeCreate(int64_t& state) { state = MonotonicNs(); }

// The state holds no resource.
void mrv_SysTimeDestroy(int64_t&) {}

float mrv_SysTimeUpdate(int64_t& state) {
  const int64_t now = MonotonicNs();
  const int64_t elapsed = now - state;
  // The same reading ends this interval and starts the next, so no time is lost between updates.
  state = now;
  return static_cast<float>(static_cast<double>(elapsed) * 1e-9);
}
