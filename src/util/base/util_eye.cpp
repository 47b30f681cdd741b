/*
 * Keeps the ring without null links: an element alone points to itself, so linking and unlinking
 * have no end cases.
 */
#include "util/base/util_eye.h"

void mrv_CUtilEyeElem::Unlink() {
  m_prev->m_next = m_next;
  m_next->m_prev = m_prev;
  m_next = m_prev = this;
}

void mrv_CUtilEyeElem::LinkBefore(mrv_CUtilEyeElem* pos) {
  m_next = pos;
  m_prev = pos->m_prev;
  m_prev->m_next = this;
  pos->m_prev = this;
}

void mrv_CUtilEyeBase::EyeDisconnectAll() {
  // Looks at the ring afresh each round, since a notice may change it.
  while (!IsAlone()) {
    mrv_CUtilEyeElem* newest = m_prev;
    newest->Unlink();
    newest->EyeNotifDisconnect();
  }
}

void mrv_CUtilEyeRef::EyeAttachTo(mrv_CUtilEyeBase* base) {
  Unlink();
  if (base) LinkBefore(base);
}
