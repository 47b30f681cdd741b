#pragma once

#include <cstddef>
#include <limits>
#include <string>

#include "sys/sys_alloc.h"

// Standard containers of the platform layer over the allocator hooks, so
// that its own bookkeeping allocates as everything else does.
template <class T>
struct mrv_SysAllocator {
  using value_type = T;
  mrv_SysAllocator() = default;
  template <class U>
  mrv_SysAllocator(const mrv_SysAllocator<U>&) {}
  T* allocate(size_t n) {
    if (n > std::numeric_limits<size_t>::max() / sizeof(T)) mrv_SysBadAlloc();
    return static_cast<T*>(mrv_SysNewArrayFunc(n * sizeof(T)));
  }
  void deallocate(T* block, size_t) { mrv_SysDeleteArrayFunc(block); }
  friend bool operator==(const mrv_SysAllocator&, const mrv_SysAllocator&) { return true; }
};

using mrv_SysString = std::basic_string<char, std::char_traits<char>, mrv_SysAllocator<char>>;

// The directory part of a path: what comes before its last "/", "/" for a
// path just below the root, "." for a path without one.
inline mrv_SysString mrv_SysDirOf(const mrv_SysString& path) {
  const size_t slash = path.rfind('/');
  if (slash == mrv_SysString::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
