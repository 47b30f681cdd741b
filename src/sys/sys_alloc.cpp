/*
 * Supplies malloc-backed defaults for the replaceable hooks and sends their failures through one
 * function that cannot return.
 */
#include "sys/sys_alloc.h"

#include <cstdio>
#include <cstdlib>

namespace {

void* DefaultAlloc(size_t size) {
  // malloc(0) may return null, which would pass for exhausted memory, so an empty request takes
  // one byte.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) mrv_SysBadAlloc();
  return block;
}

void DefaultFree(void* block) { std::free(block); }

void DefaultBadAlloc() {
  std::fputs("morvane_sys: memory allocation failed (out of memory or impossible size)\n", stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace

mrv_SysAllocHook mrv_SysMallocFunc = DefaultAlloc;
mrv_SysFreeHook mrv_SysFreeFunc = DefaultFree;
mrv_SysAllocHook mrv_SysNewFunc = DefaultAlloc;
mrv_SysFreeHook mrv_SysDeleteFunc = DefaultFree;
mrv_SysAllocHook mrv_SysNewArrayFunc = DefaultAlloc;
mrv_SysFreeHook mrv_SysDeleteArrayFunc = DefaultFree;
mrv_SysBadAllocHook mrv_SysBadAllocFunc = DefaultBadAlloc;

void mrv_SysBadAlloc() {
  mrv_SysBadAllocFunc();
  // Keeps the [[noreturn]] promise, on which DefaultAlloc relies.
  std::abort();
}
