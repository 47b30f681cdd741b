#pragma once

#include <cstddef>

#include "sys/sys_alloc.h"

// Replaces the allocator hooks while it lives and counts what goes through
// them, so tests can prove what allocates and that nothing leaks.
class AllocCounter {
 public:
  AllocCounter();
  ~AllocCounter();
  AllocCounter(const AllocCounter&) = delete;
  AllocCounter& operator=(const AllocCounter&) = delete;

  // Allocations through any hook since construction.
  int Allocs() const { return s_allocs; }
  int Frees() const { return s_frees; }
  // Blocks allocated and not yet freed since construction.
  int Live() const { return s_allocs - s_frees; }
  // Size of the most recent allocation.
  size_t LastSize() const { return s_lastSize; }

 private:
  static void* Alloc(size_t size);
  static void Free(void* block);

  static int s_allocs;
  static int s_frees;
  static size_t s_lastSize;

  mrv_SysAllocHook m_malloc, m_new, m_newArray;
  mrv_SysFreeHook m_free, m_delete, m_deleteArray;
};
