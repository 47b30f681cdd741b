#pragma once

#include <cstdint>
#include <utility>

#include "util/base/util_config.h"
#include "util/cont/util_iter.h"

// Intrusive doubly linked lists. Whoever embeds a node owns it; the list only
// links it. A node is in at most one list, so inserting a linked node moves
// it. A node destroyed while linked leaves its list first, and a list
// destroyed while holding nodes unlinks all of them.

class mrv_CUtilListBase;

class MRV_UTIL_API mrv_CUtilListBaseNode {
 public:
  mrv_CUtilListBaseNode() = default;
  mrv_CUtilListBaseNode(const mrv_CUtilListBaseNode&) = delete;
  mrv_CUtilListBaseNode& operator=(const mrv_CUtilListBaseNode&) = delete;
  ~mrv_CUtilListBaseNode() { Extract(); }

  mrv_CUtilListBase* GetBase() const { return m_list; }
  mrv_CUtilListBaseNode* GetPrev() const { return m_prev; }
  mrv_CUtilListBaseNode* GetNext() const { return m_next; }
  bool IsInserted() const { return m_list != nullptr; }

  void Extract();
  // Leaves its own list, then takes other's place (same list, same
  // neighbours) if other is linked; other ends up unlinked.
  void InsertExtract(mrv_CUtilListBaseNode* other);

 private:
  friend class mrv_CUtilListBase;

  mrv_CUtilListBase* m_list = nullptr;
  mrv_CUtilListBaseNode* m_prev = nullptr;
  mrv_CUtilListBaseNode* m_next = nullptr;
};

class MRV_UTIL_API mrv_CUtilListBase {
 public:
  mrv_CUtilListBase() = default;
  mrv_CUtilListBase(const mrv_CUtilListBase&) = delete;
  mrv_CUtilListBase& operator=(const mrv_CUtilListBase&) = delete;
  ~mrv_CUtilListBase() { ExtractAll(); }

  mrv_CUtilListBaseNode* GetFirst() const { return m_first; }
  mrv_CUtilListBaseNode* GetLast() const { return m_last; }
  int GetCnt() const { return static_cast<int>(m_cnt); }
  int GetCntInt() const { return GetCnt(); }
  bool IsEmpty() const { return m_first == nullptr; }
  bool Contains(const mrv_CUtilListBaseNode* node) const {
    return node != nullptr && node->m_list == this;
  }

  void InsertFront(mrv_CUtilListBaseNode* node);
  void InsertBack(mrv_CUtilListBaseNode* node);
  // A null pos means the front. The node goes into pos's list, which need
  // not be this one; an unlinked pos has no place to offer, so nothing
  // happens then.
  void InsertAfter(mrv_CUtilListBaseNode* pos, mrv_CUtilListBaseNode* node);
  // A null pos means the back; otherwise the mirror image of InsertAfter.
  void InsertBefore(mrv_CUtilListBaseNode* pos, mrv_CUtilListBaseNode* node);
  void ExtractAll();
  // Drops the own nodes, then takes over other's in their order. From
  // itself, the list ends up empty.
  void MoveAllFrom(mrv_CUtilListBase& other);

 private:
  friend class mrv_CUtilListBaseNode;

  // node is unlinked; prev and next are neighbours in this list (or null at
  // the ends).
  void LinkBetween(mrv_CUtilListBaseNode* prev, mrv_CUtilListBaseNode* next,
                   mrv_CUtilListBaseNode* node);
  // node is in this list.
  void Unlink(mrv_CUtilListBaseNode* node);

  mrv_CUtilListBaseNode* m_first = nullptr;
  mrv_CUtilListBaseNode* m_last = nullptr;
  uint32_t m_cnt = 0;
};

template <class T>
class mrv_CUtilList;

// A node with a value. Copying takes the source's place in its list, so the
// source must be non-const.
template <class T>
class mrv_CUtilListNode : public mrv_CUtilListBaseNode {
 public:
  mrv_CUtilListNode() : m_value() {}
  explicit mrv_CUtilListNode(const T& value) : m_value(value) {}
  explicit mrv_CUtilListNode(T&& value) : m_value(std::move(value)) {}
  mrv_CUtilListNode(mrv_CUtilListNode& other) : mrv_CUtilListBaseNode(), m_value(other.m_value) {
    InsertExtract(&other);
  }
  mrv_CUtilListNode(const mrv_CUtilListNode&) = delete;
  mrv_CUtilListNode& operator=(mrv_CUtilListNode& other) {
    if (&other != this) {
      m_value = other.m_value;
      InsertExtract(&other);
    }
    return *this;
  }
  mrv_CUtilListNode& operator=(const mrv_CUtilListNode&) = delete;

  mrv_CUtilList<T>* GetBase() const {
    return static_cast<mrv_CUtilList<T>*>(mrv_CUtilListBaseNode::GetBase());
  }
  mrv_CUtilListNode* GetPrev() const {
    return static_cast<mrv_CUtilListNode*>(mrv_CUtilListBaseNode::GetPrev());
  }
  mrv_CUtilListNode* GetNext() const {
    return static_cast<mrv_CUtilListNode*>(mrv_CUtilListBaseNode::GetNext());
  }
  T& GetValue() { return m_value; }
  const T& GetValue() const { return m_value; }

  T m_value;
};

template <class T>
class mrv_CUtilList : public mrv_CUtilListBase {
 public:
  using Node = mrv_CUtilListNode<T>;

  // The nodes' values, first to last.
  mrv_detail::NodeIter<mrv_CUtilList, T> begin() { return {this, GetFirst()}; }
  mrv_detail::NodeIter<mrv_CUtilList, T> end() { return {this, nullptr}; }
  mrv_detail::NodeIter<mrv_CUtilList, const T> begin() const { return {this, GetFirst()}; }
  mrv_detail::NodeIter<mrv_CUtilList, const T> end() const { return {this, nullptr}; }
  mrv_detail::NodeIter<mrv_CUtilList, const T> cbegin() const { return begin(); }
  mrv_detail::NodeIter<mrv_CUtilList, const T> cend() const { return end(); }

  Node* GetFirst() const { return static_cast<Node*>(mrv_CUtilListBase::GetFirst()); }
  Node* GetLast() const { return static_cast<Node*>(mrv_CUtilListBase::GetLast()); }
  bool Contains(const Node* node) const { return mrv_CUtilListBase::Contains(node); }
  void InsertFront(Node* node) { mrv_CUtilListBase::InsertFront(node); }
  void InsertBack(Node* node) { mrv_CUtilListBase::InsertBack(node); }
  void InsertAfter(Node* pos, Node* node) { mrv_CUtilListBase::InsertAfter(pos, node); }
  void InsertBefore(Node* pos, Node* node) { mrv_CUtilListBase::InsertBefore(pos, node); }
  void MoveAllFrom(mrv_CUtilList& other) { mrv_CUtilListBase::MoveAllFrom(other); }
};
