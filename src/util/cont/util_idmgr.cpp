/*
 * Pops the free list for an identifier or appends a slot once the list is empty: with 1 to 3 in
 * use, deleting 1 and then 3 makes NewId give 3, 1, 4.
 */
#include "util/cont/util_idmgr.h"

mrv_CUtilIdMgr::mrv_CUtilIdMgr() { m_slots.InsertBack(0); }

int mrv_CUtilIdMgr::NewId() {
  if (m_freeHead > 0) {
    const int id = m_freeHead;
    // Range-tested: a head beyond the slots can only be memory damage.
    m_freeHead = m_slots.GetAt(id);
    m_slots.SetAtRaw(id, c_inUse);
    ++m_used;
    return id;
  }
  m_slots.InsertBack(c_inUse);
  ++m_used;
  return m_slots.GetCnt() - 1;
}

void mrv_CUtilIdMgr::DeleteId(int id) {
  // Also stops a second release, which could link a slot to itself.
  if (!IsIdUsed(id)) return;
  m_slots.SetAtRaw(id, m_freeHead);
  m_freeHead = id;
  --m_used;
}

bool mrv_CUtilIdMgr::IsIdUsed(int id) const {
  return id > 0 && id < m_slots.GetCnt() && m_slots.GetAtRaw(id) == c_inUse;
}

void mrv_CUtilIdMgr::Reset() {
  m_slots.Reset();
  m_slots.InsertBack(0);
  m_freeHead = 0;
  m_used = 0;
}
