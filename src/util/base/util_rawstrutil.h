#pragma once

#include "util/base/util_config.h"

// Comparisons of texts given as (length, characters), without building
// strings. A null text counts as "".
class MRV_UTIL_API mrv_CUtilRawStrUtil {
 public:
  // strncmp over the common length (its result as it comes), then the
  // longer text is greater.
  static int Compare(int lenA, const char* a, int lenB, const char* b);
  static bool IsEqual(int len, const char* chars, const char* text);
  // An empty text matches without moving pos; a position below 0 never matches.
  static bool IsEqualAtAdvance(int len, const char* chars, int& pos, const char* text);
  static bool IsEqualAt(int len, const char* chars, int pos, const char* text);
};
