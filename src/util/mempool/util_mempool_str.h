#pragma once

#include "util/base/util_config.h"
#include "util/mempool/util_mempool.h"

// Texts in a pool.
class MRV_UTIL_API mrv_CUtilMemPoolStr {
 public:
  // A copy of text with its terminator; null for a null text.
  static char* Alloc(mrv_CUtilMemPool* pool, const char* text);
};
