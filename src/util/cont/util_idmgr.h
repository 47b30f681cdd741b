#pragma once

#include "util/base/util_config.h"
#include "util/cont/util_array.h"

// Hands out small positive identifiers and takes them back for reuse, in
// constant time: the free ones form a list threaded through the slots, the
// most recently released first. Identifier 0 is never handed out. Not for
// use by two threads at once.
class MRV_UTIL_API mrv_CUtilIdMgr {
 public:
  mrv_CUtilIdMgr();

  int NewId();
  // Ignores anything that is not an identifier in use.
  void DeleteId(int id);
  bool IsIdUsed(int id) const;
  int GetUsedCnt() const { return m_used; }
  // Every identifier free again, the slots rebuilt.
  void Reset();

 private:
  static constexpr int c_inUse = -1;

  // Slot i: c_inUse, or while i is free the next free identifier (0 ends
  // the list). Slot 0 is reserved.
  mrv_CUtilArray<int> m_slots;
  int m_freeHead = 0;
  int m_used = 0;
};
