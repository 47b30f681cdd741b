/*
 * Links and unlinks nodes in place, without allocating. An insertion first takes the node out of
 * its old list with Extract and then passes its new neighbours to LinkBetween; Unlink is the
 * reverse. These two keep the node's list pointer, both ends of the list and the count in step, so
 * the insertions need not touch them.
 */
#include "util/cont/util_list.h"

void mrv_CUtilListBaseNode::Extract() {
  if (m_list != nullptr) m_list->Unlink(this);
}

void mrv_CUtilListBaseNode::InsertExtract(mrv_CUtilListBaseNode* other) {
  Extract();
  if (other == nullptr || other == this || other->m_list == nullptr) return;
  // Read after Extract, since this node may have been other's neighbour: when A replaces B in A,
  // B, C, prev is null by now.
  mrv_CUtilListBase* list = other->m_list;
  mrv_CUtilListBaseNode* prev = other->m_prev;
  mrv_CUtilListBaseNode* next = other->m_next;
  list->Unlink(other);
  list->LinkBetween(prev, next, this);
}

void mrv_CUtilListBase::LinkBetween(mrv_CUtilListBaseNode* prev, mrv_CUtilListBaseNode* next,
                                    mrv_CUtilListBaseNode* node) {
  node->m_list = this;
  node->m_prev = prev;
  node->m_next = next;
  (prev != nullptr ? prev->m_next : m_first) = node;
  (next != nullptr ? next->m_prev : m_last) = node;
  ++m_cnt;
}

void mrv_CUtilListBase::Unlink(mrv_CUtilListBaseNode* node) {
  (node->m_prev != nullptr ? node->m_prev->m_next : m_first) = node->m_next;
  (node->m_next != nullptr ? node->m_next->m_prev : m_last) = node->m_prev;
  node->m_list = nullptr;
  node->m_prev = node->m_next = nullptr;
  --m_cnt;
}

void mrv_CUtilListBase::InsertFront(mrv_CUtilListBaseNode* node) {
  if (node == nullptr || node == m_first) return;
  node->Extract();
  LinkBetween(nullptr, m_first, node);
}

void mrv_CUtilListBase::InsertBack(mrv_CUtilListBaseNode* node) {
  if (node == nullptr || node == m_last) return;
  node->Extract();
  LinkBetween(m_last, nullptr, node);
}

void mrv_CUtilListBase::InsertAfter(mrv_CUtilListBaseNode* pos, mrv_CUtilListBaseNode* node) {
  if (pos == nullptr) return InsertFront(node);
  // Tested before the extraction, so that an unlinked pos leaves node where it was. With node
  // equal to pos, extracting would clear the list pointer that the linking needs.
  if (node == nullptr || node == pos || pos->m_next == node || pos->m_list == nullptr) return;
  // Leaving cannot disturb pos or its next, since node is neither.
  node->Extract();
  pos->m_list->LinkBetween(pos, pos->m_next, node);
}

void mrv_CUtilListBase::InsertBefore(mrv_CUtilListBaseNode* pos, mrv_CUtilListBaseNode* node) {
  if (pos == nullptr) return InsertBack(node);
  if (node == nullptr || node == pos || pos->m_prev == node || pos->m_list == nullptr) return;
  node->Extract();
  pos->m_list->LinkBetween(pos->m_prev, pos, node);
}

void mrv_CUtilListBase::ExtractAll() {
  mrv_CUtilListBaseNode* node = m_first;
  m_first = m_last = nullptr;
  m_cnt = 0;
  while (node != nullptr) {
    // Taken before the links are cleared.
    mrv_CUtilListBaseNode* next = node->m_next;
    node->m_list = nullptr;
    node->m_prev = node->m_next = nullptr;
    node = next;
  }
}

void mrv_CUtilListBase::MoveAllFrom(mrv_CUtilListBase& other) {
  ExtractAll();
  if (&other == this) return;
  // The links between the nodes stay valid, but each node names its list, so the takeover costs a
  // walk over all of them.
  for (mrv_CUtilListBaseNode* node = other.m_first; node != nullptr; node = node->m_next)
    node->m_list = this;
  m_first = other.m_first;
  m_last = other.m_last;
  m_cnt = other.m_cnt;
  other.m_first = other.m_last = nullptr;
  other.m_cnt = 0;
}
