#include "util/cont/util_set.h"

#include <cstdint>
#include <new>

#include "sys/sys_alloc.h"
#include "util/cont/util_setorder.h"

namespace {

// Compare's order (unsigned bytes up to the terminator), inline: the lookups
// of a string set spend their time here.
inline int StrCompareInline(const mrv_CUtilStr& a, const mrv_CUtilStr& b) {
  if (a.GetEntry() == b.GetEntry()) return 0;
  const auto* x = reinterpret_cast<const unsigned char*>(a.GetChars());
  const auto* y = reinterpret_cast<const unsigned char*>(b.GetChars());
  while (*x != 0 && *x == *y) ++x, ++y;
  return static_cast<int>(*x) - static_cast<int>(*y);
}

}  // namespace

template <>
struct mrv_detail::SetOrder<mrv_CUtilStr> {
  static bool Less(const mrv_CUtilStr& a, const mrv_CUtilStr& b) {
    return StrCompareInline(a, b) < 0;
  }
  static bool Equal(const mrv_CUtilStr& a, const mrv_CUtilStr& b) { return a == b; }
};

using mrv_detail::SetOrder;

namespace {

// Fetching both children while the node is compared overlaps the next
// step's cache miss with this one's work, whichever way the step goes.
template <class T>
inline void PrefetchChildren(const mrv_CUtilTreeNode<T>* node) {
  __builtin_prefetch(node->GetLeft());
  __builtin_prefetch(node->GetRight());
}

// A string's characters live in their own block: fetch the children's too.
template <>
inline void PrefetchChildren(const mrv_CUtilTreeNode<mrv_CUtilStr>* node) {
  const mrv_CUtilTreeNode<mrv_CUtilStr>* left = node->GetLeft();
  const mrv_CUtilTreeNode<mrv_CUtilStr>* right = node->GetRight();
  if (left != nullptr) __builtin_prefetch(left->m_value.GetEntry());
  if (right != nullptr) __builtin_prefetch(right->m_value.GetEntry());
}

}  // namespace

// --- mrv_CUtilOwnTree --------------------------------------------------------

template <class T>
typename mrv_CUtilOwnTree<T>::Node* mrv_CUtilOwnTree<T>::NewBefore(Node* pos, const T& value) {
  Node* node = new (mrv_SysNewFunc(sizeof(Node))) Node(value);
  this->InsertBefore(pos, node);
  return node;
}

template <class T>
void mrv_CUtilOwnTree<T>::DeleteNode(Node* node) {
  // The node leaves the tree in its destructor.
  node->~Node();
  mrv_SysDeleteFunc(node);
}

template <class T>
void mrv_CUtilOwnTree<T>::DeleteAll() {
  // From the back, where taking a node out is cheapest.
  while (Node* node = this->GetLast()) DeleteNode(node);
}

// --- mrv_CUtilSet ------------------------------------------------------------

template <class T>
mrv_CUtilSet<T>::mrv_CUtilSet(const mrv_CUtilSet& other) {
  *this = other;
}

template <class T>
mrv_CUtilSet<T>& mrv_CUtilSet<T>::operator=(const mrv_CUtilSet& other) {
  if (&other != this) {
    m_tree.DeleteAll();
    // Already in order: no searching.
    for (const T& value : other) m_tree.NewBack(value);
  }
  return *this;
}

template <class T>
typename mrv_CUtilSet<T>::Node* mrv_CUtilSet<T>::LowerBound(const T& v) const {
  Node* found = nullptr;
  for (Node* node = m_tree.GetRoot(); node != nullptr;) {
    PrefetchChildren(node);
    // Either way is as likely, so a mask beats a branch (compilers turn a
    // plain select back into one).
    const uintptr_t less = 0 - static_cast<uintptr_t>(SetOrder<T>::Less(node->m_value, v));
    const auto left = reinterpret_cast<uintptr_t>(node->GetLeft());
    const auto right = reinterpret_cast<uintptr_t>(node->GetRight());
    found = reinterpret_cast<Node*>((reinterpret_cast<uintptr_t>(found) & less) |
                                    (reinterpret_cast<uintptr_t>(node) & ~less));
    node = reinterpret_cast<Node*>((right & less) | (left & ~less));
  }
  return found;
}

template <class T>
typename mrv_CUtilSet<T>::Node* mrv_CUtilSet<T>::SearchNode(const T& v) const {
  Node* node = LowerBound(v);
  return node != nullptr && SetOrder<T>::Equal(node->m_value, v) ? node : nullptr;
}

template <class T>
typename mrv_CUtilSet<T>::Node* mrv_CUtilSet<T>::DefineNode(const T& v, bool& wasDefined) {
  Node* pos = LowerBound(v);
  wasDefined = pos != nullptr && SetOrder<T>::Equal(pos->m_value, v);
  return wasDefined ? pos : m_tree.NewBefore(pos, v);
}

template <class T>
bool mrv_CUtilSet<T>::DefineAt(const T& v) {
  bool wasDefined = false;
  DefineNode(v, wasDefined);
  return wasDefined;
}

template <class T>
bool mrv_CUtilSet<T>::DeleteAt(const T& v) {
  Node* node = SearchNode(v);
  if (node == nullptr) return false;
  m_tree.DeleteNode(node);
  return true;
}

template <class T>
void mrv_CUtilSet<T>::DefineSet(const mrv_CUtilSet& other) {
  // Every value is there already; only its NaNs, which equal nothing, would
  // be stored a second time.
  if (&other == this) return;
  for (const T& value : other) DefineAt(value);
}

template <class T>
void mrv_CUtilSet<T>::DeleteSet(const mrv_CUtilSet& other) {
  // Walking a set while deleting from it would follow freed nodes.
  if (&other == this) return Reset();
  for (const T& value : other) DeleteAt(value);
}

template class mrv_CUtilOwnTree<int>;
template class mrv_CUtilOwnTree<float>;
template class mrv_CUtilOwnTree<mrv_CUtilStr>;
template class mrv_CUtilSet<int>;
template class mrv_CUtilSet<float>;
template class mrv_CUtilSet<mrv_CUtilStr>;
