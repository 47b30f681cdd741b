#include "util/base/util_arena.h"

#include <algorithm>
#include <new>

#include "sys/sys_alloc.h"

namespace mrv_detail {

namespace {

constexpr size_t c_firstBlock = 1024;
constexpr size_t c_maxBlock = size_t{1} << 20;
// A piece larger than this gets a block of its own, so that the regular
// blocks waste little at their ends.
constexpr size_t c_ownBlockFrom = c_maxBlock / 8;

}  // namespace

struct alignas(16) CArena::CBlock {
  CArena* Arena;
  CBlock* Next;
};

CArena* CArena::Create() {
  void* block = mrv_SysNewFunc(sizeof(CArena));
  auto* arena = new (block) CArena;
  arena->m_nextSize = c_firstBlock;
  return arena;
}

CArena* CArena::OfObject(const void* object, uint32_t dist) {
  const char* head = static_cast<const char*>(object) - size_t{8} * dist;
  return reinterpret_cast<const CBlock*>(head)->Arena;
}

void* CArena::TakeSlow(size_t size, size_t align) {
  if (size + align > c_ownBlockFrom) {
    // Behind the newest block, which stays the one small pieces come from.
    CBlock* own = NewBlock(size + align);
    const uintptr_t at =
        (reinterpret_cast<uintptr_t>(own + 1) + (align - 1)) & ~static_cast<uintptr_t>(align - 1);
    return reinterpret_cast<void*>(at);
  }
  while (m_nextSize < size + align) m_nextSize *= 2;
  m_cur = NewBlock(m_nextSize);
  m_free = reinterpret_cast<uintptr_t>(m_cur + 1);
  m_end = m_free + m_nextSize;
  m_nextSize = std::min(m_nextSize * 2, c_maxBlock);
  return Take(size, align);
}

CArena::CBlock* CArena::NewBlock(size_t payload) {
  if (payload > SIZE_MAX - sizeof(CBlock)) mrv_SysBadAlloc();
  auto* block = static_cast<CBlock*>(mrv_SysMallocFunc(sizeof(CBlock) + payload));
  block->Arena = this;
  block->Next = m_blocks;
  m_blocks = block;
  return block;
}

void CArena::Destroy() {
  for (CBlock* block = m_blocks; block != nullptr;) {
    CBlock* next = block->Next;
    mrv_SysFreeFunc(block);
    block = next;
  }
  this->~CArena();
  mrv_SysDeleteFunc(this);
}

}  // namespace mrv_detail
