/*
 * Copies C strings into pool memory at 4-byte alignment, measuring each with its terminator before
 * one memcpy.
 */
#include "util/mempool/util_mempool_str.h"

#include <cstring>

char* mrv_CUtilMemPoolStr::Alloc(mrv_CUtilMemPool* pool, const char* text) {
  if (text == nullptr) return nullptr;
  const size_t size = std::strlen(text) + 1;
  char* copy = reinterpret_cast<char*>(pool->Alloc(static_cast<int>(size), 4));
  std::memcpy(copy, text, size);
  return copy;
}
