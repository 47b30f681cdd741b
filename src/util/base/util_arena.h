#pragma once

#include <cstddef>
#include <cstdint>

#include "util/base/util_config.h"

namespace mrv_detail {

// Storage for the many small objects of one loaded document: taken from
// blocks in order, never given back one by one, and freed as a whole once
// the last object made in it has gone. The arena counts its living objects
// and the holds of its makers; like those objects, it belongs to one thread
// at a time. Internal to the library.
class MRV_UTIL_API CArena {
 public:
  // A new arena, held once by the caller. Blocks start small and double up
  // to a limit, so a small document takes little.
  static CArena* Create();
  CArena(const CArena&) = delete;
  CArena& operator=(const CArena&) = delete;

  // size bytes at a multiple of align (a power of two, at most 16). Not
  // counted: what lives in them is counted by AddRef.
  void* Take(size_t size, size_t align) {
    const uintptr_t at = (m_free + (align - 1)) & ~static_cast<uintptr_t>(align - 1);
    if (at > m_end || size > m_end - at) return TakeSlow(size, align);
    m_free = at + size;
    return reinterpret_cast<void*>(at);
  }
  // An object of at most c_maxObjectSize bytes; dist is its distance from
  // the head of its block in units of 8 bytes, by which OfObject finds the
  // arena again.
  void* TakeObject(size_t size, uint32_t& dist) {
    void* object = Take(size, 8);
    dist = static_cast<uint32_t>((static_cast<char*>(object) - reinterpret_cast<char*>(m_cur)) / 8);
    return object;
  }
  static CArena* OfObject(const void* object, uint32_t dist);
  static constexpr size_t c_maxObjectSize = 256;

  void AddRef() { ++m_refCnt; }
  void Release() {
    if (--m_refCnt == 0) Destroy();
  }

 private:
  struct CBlock;

  CArena() = default;
  ~CArena() = default;
  void* TakeSlow(size_t size, size_t align);
  CBlock* NewBlock(size_t payload);
  void Destroy();

  int64_t m_refCnt = 1;
  uintptr_t m_free = 0;  // the free part of the current block
  uintptr_t m_end = 0;
  CBlock* m_cur = nullptr;     // the block small pieces come from
  CBlock* m_blocks = nullptr;  // every block, newest first
  size_t m_nextSize;           // payload of the next regular block
};

}  // namespace mrv_detail
