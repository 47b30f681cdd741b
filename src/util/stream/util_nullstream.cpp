/*
 * Fills the caller's buffer with zeros on a read and leaves it untouched otherwise.
 */
#include "util/stream/util_nullstream.h"

#include <cstring>

mrv_CUtilNullStream::mrv_CUtilNullStream(const mrv_CUtilStr& name) : m_name(name) {}

mrv_CUtilNullStream::~mrv_CUtilNullStream() = default;

void mrv_CUtilNullStream::Read(int size, unsigned char* data) {
  if (size > 0) std::memset(data, 0, size);
}
