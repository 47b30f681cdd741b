#pragma once

#include <algorithm>
#include <cstddef>

#include "sys/sys_alloc.h"

// Watches the array allocator hook while it lives and keeps the size of the
// largest array asked for.
class LargestArray {
 public:
  LargestArray() : m_prev(mrv_SysNewArrayFunc) {
    s_prev = m_prev;
    s_largest = 0;
    mrv_SysNewArrayFunc = Alloc;
  }
  ~LargestArray() { mrv_SysNewArrayFunc = m_prev; }
  LargestArray(const LargestArray&) = delete;
  LargestArray& operator=(const LargestArray&) = delete;

  static size_t Get() { return s_largest; }

 private:
  static void* Alloc(size_t size) {
    s_largest = std::max(s_largest, size);
    return s_prev(size);
  }

  static inline mrv_SysAllocHook s_prev = nullptr;
  static inline size_t s_largest = 0;
  mrv_SysAllocHook m_prev;
};
