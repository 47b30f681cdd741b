/*
 * Puts counting functions into the six allocator hooks and restores the saved ones at the end. The
 * hooks carry no object, so the counts are static, and constructing another counter resets them.
 */
#include "support/alloc_counter.h"

#include <cstdlib>

int AllocCounter::s_allocs = 0;
int AllocCounter::s_frees = 0;
size_t AllocCounter::s_lastSize = 0;

AllocCounter::AllocCounter()
    : m_malloc(mrv_SysMallocFunc),
      m_new(mrv_SysNewFunc),
      m_newArray(mrv_SysNewArrayFunc),
      m_free(mrv_SysFreeFunc),
      m_delete(mrv_SysDeleteFunc),
      m_deleteArray(mrv_SysDeleteArrayFunc) {
  s_allocs = s_frees = 0;
  s_lastSize = 0;
  mrv_SysMallocFunc = mrv_SysNewFunc = mrv_SysNewArrayFunc = Alloc;
  mrv_SysFreeFunc = mrv_SysDeleteFunc = mrv_SysDeleteArrayFunc = Free;
}

AllocCounter::~AllocCounter() {
  mrv_SysMallocFunc = m_malloc;
  mrv_SysNewFunc = m_new;
  mrv_SysNewArrayFunc = m_newArray;
  mrv_SysFreeFunc = m_free;
  mrv_SysDeleteFunc = m_delete;
  mrv_SysDeleteArrayFunc = m_deleteArray;
}

void* AllocCounter::Alloc(size_t size) {
  ++s_allocs;
  s_lastSize = size;
  // malloc(0) may return null, so one byte is requested; s_lastSize still records 0.
  return std::malloc(size == 0 ? 1 : size);
}

void AllocCounter::Free(void* block) {
  ++s_frees;
  std::free(block);
}
