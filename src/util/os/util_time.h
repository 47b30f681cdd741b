#pragma once

#include <cstdint>

#include "util/base/util_config.h"
#include "util/base/util_str.h"

// Measures the time elapsed between successive updates. A copy carries the
// state on: it measures from the same last update.
class MRV_UTIL_API mrv_CUtilTimeState {
 public:
  mrv_CUtilTimeState();
  mrv_CUtilTimeState(const mrv_CUtilTimeState& other);
  mrv_CUtilTimeState& operator=(const mrv_CUtilTimeState& other);
  ~mrv_CUtilTimeState();

  // Seconds since the previous update (or since construction).
  float Update();

 private:
  int64_t m_state;
};

// Time stamps of the current local date and time, ISO 8601 style.
class MRV_UTIL_API mrv_CUtilTimeUtil {
 public:
  mrv_CUtilTimeUtil() = delete;

  // Year, month, day, hour, minute and second in 4, 2, 2, 2, 2 and 2 digits,
  // with the separators between them (0 leaves a separator out). With
  // fracDigits above 0 the fraction of the second follows, truncated to
  // at most 9 digits, after fracSep ('.' for 0 or a negative value).
  static mrv_CUtilStr GetTimeStampGen(char dateSep, char dateTimeSep, char timeSep, char fracSep,
                                      int fracDigits);
  // 20060517T134512 (,123)
  static mrv_CUtilStr GetTimeStampCompact(int fracDigits);
  // 2006-05-17T13:45:12 (,123)
  static mrv_CUtilStr GetTimeStampExtended(int fracDigits);
};
