#pragma once

#include <exception>

#include "util/base/util_config.h"
#include "util/base/util_ptr.h"

// A pool hands out pieces that are never freed one by one: everything
// allocated since a frame opened goes back when that frame ends, and the
// rest when the pool dies. Not for use by two threads at once.
class MRV_UTIL_API mrv_CUtilMemPool : public mrv_CUtilPtrBase {
 public:
  mrv_CUtilMemPool() = default;
  mrv_CUtilMemPool(const mrv_CUtilMemPool&) = delete;
  mrv_CUtilMemPool& operator=(const mrv_CUtilMemPool&) = delete;
  ~mrv_CUtilMemPool() override;

  // size bytes at a multiple of align (a power of two).
  virtual unsigned char* Alloc(int size, int align) = 0;
  virtual void BeginFrm() = 0;
  // Closes the innermost frame and takes back what was allocated in it.
  virtual void EndFrm() = 0;
  // An independent pool of the same kind on the same block supply.
  virtual mrv_CUtilPtr<mrv_CUtilMemPool> CreateAnotherMemPool() = 0;
  // Gives memory that no pool holds back to the system.
  virtual void Compactify() = 0;
  // Closes a statistics period.
  virtual void StatTurn() = 0;
  // The figures of the last closed period.
  virtual void GetStat(int& sysBytes, int& heldBytes, int& usedBytes) = 0;
};

// Brackets work whose allocations are temporary. The pool must outlive it.
class MRV_UTIL_API mrv_CUtilMemPoolFrm {
 public:
  explicit mrv_CUtilMemPoolFrm(mrv_CUtilMemPool* pool)
      : m_pool(pool), m_uncaught(std::uncaught_exceptions()) {
    m_pool->BeginFrm();
  }
  mrv_CUtilMemPoolFrm(const mrv_CUtilMemPoolFrm&) = delete;
  mrv_CUtilMemPoolFrm& operator=(const mrv_CUtilMemPoolFrm&) = delete;
  // EndFrm throws when it finds overwritten memory. That error reaches the
  // caller, unless the scope is left by another exception: then the first
  // one wins, since a second would terminate the program.
  ~mrv_CUtilMemPoolFrm() noexcept(false);

 private:
  mrv_CUtilMemPool* m_pool;
  int m_uncaught;
};
