/*
 * Ends a pool frame on leaving its scope and decides whether an error from EndFrm may escape.
 */
#include "util/mempool/util_mempool.h"

#include "util/base/util_msg.h"

mrv_CUtilMemPool::~mrv_CUtilMemPool() = default;

mrv_CUtilMemPoolFrm::~mrv_CUtilMemPoolFrm() noexcept(false) {
  // Comparing with the count at construction, not with 0, lets a frame opened during unwinding
  // still pass its error on.
  if (std::uncaught_exceptions() <= m_uncaught) {
    m_pool->EndFrm();
    return;
  }
  try {
    m_pool->EndFrm();
  } catch (const mrv_CUtilMsg&) {
  }
}
