#pragma once

#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>

// The iterators that the containers hand out from begin() and end(), for
// range-for and the standard algorithms; hold them as auto. As with the
// standard containers, an array's or deque's iterators do not survive an
// insertion, a deletion or a change of capacity, and a list's, tree's or
// set's iterator does not survive the removal of its node. Internal to the
// library.
namespace mrv_detail {

// Random access by position. Access is a small value carried along whose
// At (pos) yields the element at pos: a reference, or for the pointer
// containers the object's pointer (their slots are never handed out, since
// storing into one must count). Iterators compare by position only, so only
// iterators of one container compare.
template <class Access>
class PosIter {
 public:
  using reference = decltype(std::declval<const Access&>().At(0));
  using value_type = std::remove_cvref_t<reference>;
  using difference_type = std::ptrdiff_t;
  using iterator_category = std::random_access_iterator_tag;

  PosIter() = default;
  PosIter(Access access, difference_type pos) : m_access(access), m_pos(pos) {}

  reference operator*() const { return m_access.At(m_pos); }
  auto operator->() const requires std::is_reference_v<reference> {
    return std::addressof(m_access.At(m_pos));
  }
  reference operator[](difference_type n) const { return m_access.At(m_pos + n); }

  PosIter& operator++() {
    ++m_pos;
    return *this;
  }
  PosIter operator++(int) {
    PosIter old = *this;
    ++m_pos;
    return old;
  }
  PosIter& operator--() {
    --m_pos;
    return *this;
  }
  PosIter operator--(int) {
    PosIter old = *this;
    --m_pos;
    return old;
  }
  PosIter& operator+=(difference_type n) {
    m_pos += n;
    return *this;
  }
  PosIter& operator-=(difference_type n) {
    m_pos -= n;
    return *this;
  }
  friend PosIter operator+(PosIter it, difference_type n) { return it += n; }
  friend PosIter operator+(difference_type n, PosIter it) { return it += n; }
  friend PosIter operator-(PosIter it, difference_type n) { return it -= n; }
  friend difference_type operator-(const PosIter& a, const PosIter& b) { return a.m_pos - b.m_pos; }

  bool operator==(const PosIter& other) const { return m_pos == other.m_pos; }
  std::strong_ordering operator<=>(const PosIter& other) const { return m_pos <=> other.m_pos; }

 private:
  Access m_access{};
  difference_type m_pos = 0;
};

// Along the sequence of a list or a tree of values: Seq is its typed face
// (with its Node type), Value the node's value type, const for a walk that
// only reads. The end stands behind the last node, and steps back to it.
template <class Seq, class Value>
class NodeIter {
  using Node = typename Seq::Node;

 public:
  using reference = Value&;
  using value_type = std::remove_cv_t<Value>;
  using difference_type = std::ptrdiff_t;
  using iterator_category = std::bidirectional_iterator_tag;

  NodeIter() = default;
  NodeIter(const Seq* seq, Node* node) : m_seq(seq), m_node(node) {}

  Value& operator*() const { return m_node->m_value; }
  Value* operator->() const { return std::addressof(m_node->m_value); }

  NodeIter& operator++() {
    m_node = m_node->GetNext();
    return *this;
  }
  NodeIter operator++(int) {
    NodeIter old = *this;
    ++*this;
    return old;
  }
  NodeIter& operator--() {
    m_node = m_node != nullptr ? m_node->GetPrev() : m_seq->GetLast();
    return *this;
  }
  NodeIter operator--(int) {
    NodeIter old = *this;
    --*this;
    return old;
  }

  bool operator==(const NodeIter& other) const { return m_node == other.m_node; }

 private:
  const Seq* m_seq = nullptr;
  Node* m_node = nullptr;
};

}  // namespace mrv_detail
