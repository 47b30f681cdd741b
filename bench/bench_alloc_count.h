#pragma once

// Counts the heap bytes of a piece of code, ours and the peers' alike, for
// the memory figures of the snake benchmarks. Include it in one source file
// of a program only: it replaces the global operator new and delete, and
// defines the wrappers that the program's own calls to malloc, free, realloc
// and calloc go to (bench/CMakeLists.txt links those programs with
// -Wl,--wrap). So every allocation ends in one counter: operator new (the
// peers' DOMs, our containers' std parts), malloc called from header code
// (RapidJSON's allocator, msgpack-c's zone) and, while counting, the
// library's allocator hooks, which live in its shared libraries and are set
// to the counter only for the count.
//
// Outside a count the timed runs pay nothing extra: the library keeps its
// own hooks, and operator new, delete and the wrapped malloc family cost one
// test of a flag beside the call they make anyway.
//
// The counter holds the bytes allocated less the bytes freed since the count
// began (malloc_usable_size of each block), their peak, and the number of
// allocations.
#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <new>

#include "sys/sys_alloc.h"

extern "C" {
void* __real_malloc(size_t size);
void __real_free(void* block);
void* __real_realloc(void* block, size_t size);
void* __real_calloc(size_t cnt, size_t size);
}

namespace alloc_count {

struct CCount {
  int64_t Cur = 0;
  int64_t Peak = 0;
  int64_t Cnt = 0;
};

inline bool g_on = false;
inline CCount g_count;

// Out of line, so that the path with the flag off stays a test and a call.
[[gnu::noinline]] inline void Add(void* block) {
  g_count.Cur += static_cast<int64_t>(malloc_usable_size(block));
  ++g_count.Cnt;
  if (g_count.Cur > g_count.Peak) g_count.Peak = g_count.Cur;
}

[[gnu::noinline]] inline void Sub(void* block) {
  g_count.Cur -= static_cast<int64_t>(malloc_usable_size(block));
}

inline void* Malloc(size_t size) {
  void* block = __real_malloc(size);
  if (g_on && block) Add(block);
  return block;
}

inline void Free(void* block) {
  if (g_on && block) Sub(block);
  __real_free(block);
}

inline void* Realloc(void* block, size_t size) {
  if (g_on && block) Sub(block);
  void* moved = __real_realloc(block, size);
  // A failed realloc keeps the old block.
  if (g_on && (moved || (block && size))) Add(moved ? moved : block);
  return moved;
}

inline void* Calloc(size_t cnt, size_t size) {
  void* block = __real_calloc(cnt, size);
  if (g_on && block) Add(block);
  return block;
}

inline void* SysAlloc(size_t size) {
  void* block = Malloc(size == 0 ? 1 : size);
  if (!block) mrv_SysBadAlloc();
  return block;
}

// Counts from construction to Stop. The library's hooks default to malloc
// and free, so blocks taken through either set are freed correctly by the
// other.
class CCounting {
 public:
  CCounting()
      : m_malloc(mrv_SysMallocFunc),
        m_free(mrv_SysFreeFunc),
        m_new(mrv_SysNewFunc),
        m_delete(mrv_SysDeleteFunc),
        m_newArray(mrv_SysNewArrayFunc),
        m_deleteArray(mrv_SysDeleteArrayFunc) {
    mrv_SysMallocFunc = mrv_SysNewFunc = mrv_SysNewArrayFunc = SysAlloc;
    mrv_SysFreeFunc = mrv_SysDeleteFunc = mrv_SysDeleteArrayFunc = Free;
    g_count = CCount();
    g_on = true;
  }
  CCounting(const CCounting&) = delete;
  CCounting& operator=(const CCounting&) = delete;
  ~CCounting() { Stop(); }

  const CCount& Stop() {
    if (g_on) {
      g_on = false;
      mrv_SysMallocFunc = m_malloc;
      mrv_SysFreeFunc = m_free;
      mrv_SysNewFunc = m_new;
      mrv_SysDeleteFunc = m_delete;
      mrv_SysNewArrayFunc = m_newArray;
      mrv_SysDeleteArrayFunc = m_deleteArray;
    }
    return g_count;
  }

 private:
  mrv_SysAllocHook m_malloc;
  mrv_SysFreeHook m_free;
  mrv_SysAllocHook m_new;
  mrv_SysFreeHook m_delete;
  mrv_SysAllocHook m_newArray;
  mrv_SysFreeHook m_deleteArray;
};

inline void* New(size_t size) {
  void* block = Malloc(size == 0 ? 1 : size);
  if (!block) throw std::bad_alloc();
  return block;
}

}  // namespace alloc_count

extern "C" {
void* __wrap_malloc(size_t size) { return alloc_count::Malloc(size); }
void __wrap_free(void* block) { alloc_count::Free(block); }
void* __wrap_realloc(void* block, size_t size) { return alloc_count::Realloc(block, size); }
void* __wrap_calloc(size_t cnt, size_t size) { return alloc_count::Calloc(cnt, size); }
}

void* operator new(size_t size) { return alloc_count::New(size); }
void* operator new[](size_t size) { return alloc_count::New(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return alloc_count::Malloc(size == 0 ? 1 : size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return alloc_count::Malloc(size == 0 ? 1 : size);
}
void operator delete(void* block) noexcept { alloc_count::Free(block); }
void operator delete[](void* block) noexcept { alloc_count::Free(block); }
void operator delete(void* block, size_t) noexcept { alloc_count::Free(block); }
void operator delete[](void* block, size_t) noexcept { alloc_count::Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { alloc_count::Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { alloc_count::Free(block); }
