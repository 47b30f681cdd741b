#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "sys/sys_alloc.h"
#include "util/base/util_config.h"
#include "util/base/util_msg.h"
#include "util/base/util_ptr.h"
#include "util/cont/util_array.h"
#include "util/cont/util_iter.h"

// Double-ended queues in a ring that grows on demand: mrv_CUtilPtrDequeBase
// of counted references and mrv_CUtilDeque<T> of plain values. One slot of
// the ring always stays free, so that front == back means empty. A bad index
// is a programming error: it throws one of the records below at once, before
// the deque changes.

// Thrown records. The first info is an empty context info; counts and
// indices follow in decimal.
struct MRV_UTIL_API mrv_CUtilPtrDequeOutOfRange : mrv_CUtilMsg {
  mrv_CUtilPtrDequeOutOfRange(const char* func, int cnt, int idx);
};
// The value deque does not know its element's name and reports it as "?".
struct MRV_UTIL_API mrv_CUtilDequeOutOfRange : mrv_CUtilMsg {
  mrv_CUtilDequeOutOfRange(const char* func, int cnt, int idx);
};

namespace mrv_detail {

// Internal: the ring that the pointer and the value deque share. Every slot
// of the storage is constructed; the slots outside the element range hold
// T(), so removing an element lets go of what it held at once. Record is
// what a bad index throws.
template <class T, class Record>
class DequeRing {
 public:
  DequeRing() = default;
  DequeRing(const DequeRing&) = delete;
  DequeRing& operator=(const DequeRing&) = delete;
  DequeRing(DequeRing&& other) noexcept { TakeOver(other); }
  // The own storage goes after the fields have been taken over, so that what
  // its elements do when they go sees a consistent deque.
  DequeRing& operator=(DequeRing&& other) noexcept {
    if (&other != this) {
      T* items = m_items;
      const int alloc = m_alloc;
      TakeOver(other);
      Free(items, alloc);
    }
    return *this;
  }
  ~DequeRing() { Free(m_items, m_alloc); }

  int GetCnt() const { return m_back - m_front + (m_back < m_front ? m_alloc : 0); }
  int GetAlloc() const { return m_alloc; }
  bool IsEmpty() const { return m_front == m_back; }

  // Capacity max(n, count + 1), or n for an empty ring; the elements move
  // to the slots from 0 on, in order.
  void SetAlloc(int n) {
    const int cnt = GetCnt();
    n = std::max(n, cnt > 0 ? cnt + 1 : 0);
    if (n != m_alloc) Rebuild(n, cnt);
  }
  // The array's growth rule (at least double, at least n, at least 4).
  void SetMinAlloc(int n) {
    if (n <= m_alloc) return;
    const int doubled = static_cast<int>(std::min<int64_t>(2 * int64_t{m_alloc}, INT_MAX));
    SetAlloc(std::max({doubled, n, 4}));
  }

  // The value is taken by value: it may live in this ring, which moves.
  template <class V>
  void InsertBack(V v) {
    if (m_alloc < ArrayCheckedCnt(int64_t{GetCnt()} + 2)) GrowForOneMore();
    m_items[m_back] = std::move(v);
    m_back = Next(m_back);
  }
  template <class V>
  void InsertFront(V v) {
    if (m_alloc < ArrayCheckedCnt(int64_t{GetCnt()} + 2)) GrowForOneMore();
    const int front = Prev(m_front);
    m_items[front] = std::move(v);
    m_front = front;
  }

  // The indices move first, then the element lets go, so that whatever its
  // release does finds the deque consistent.
  void DeleteBack(int n) {
    for (; n > 0 && !IsEmpty(); --n) {
      m_back = Prev(m_back);
      Drop(m_items[m_back]);
    }
  }
  void DeleteFront(int n) {
    for (; n > 0 && !IsEmpty(); --n) {
      const int front = m_front;
      m_front = Next(front);
      Drop(m_items[front]);
    }
  }
  T ExtractBack() {
    const int loc = CalcBackLoc("ExtractBack");
    T result(std::move(m_items[loc]));
    m_items[loc] = T();
    m_back = loc;
    return result;
  }
  T ExtractFront() {
    const int loc = CalcFrontLoc("ExtractFront");
    T result(std::move(m_items[loc]));
    m_items[loc] = T();
    m_front = Next(loc);
    return result;
  }

  T& At(const char* func, int i) { return m_items[CalcLoc(func, i)]; }
  const T& At(const char* func, int i) const { return m_items[CalcLoc(func, i)]; }
  T& Front(const char* func) { return m_items[CalcFrontLoc(func)]; }
  const T& Front(const char* func) const { return m_items[CalcFrontLoc(func)]; }
  T& Back(const char* func) { return m_items[CalcBackLoc(func)]; }
  const T& Back(const char* func) const { return m_items[CalcBackLoc(func)]; }

  // Position pos from the front, unchecked: what the iterators yield.
  T& SlotAt(std::ptrdiff_t pos) { return m_items[LocOf(pos)]; }
  const T& SlotAt(std::ptrdiff_t pos) const { return m_items[LocOf(pos)]; }

  void Clear() {
    DeleteFront(GetCnt());
    if (IsEmpty()) m_front = m_back = 0;
  }
  void Reset() {
    T* items = m_items;
    const int alloc = m_alloc;
    m_items = nullptr;
    m_alloc = m_front = m_back = 0;
    Free(items, alloc);
  }

 private:
  int Next(int loc) const { return loc + 1 == m_alloc ? 0 : loc + 1; }
  std::ptrdiff_t LocOf(std::ptrdiff_t pos) const {
    const std::ptrdiff_t loc = m_front + pos;
    return loc < m_alloc ? loc : loc - m_alloc;
  }
  int Prev(int loc) const { return (loc == 0 ? m_alloc : loc) - 1; }

  // Slot of position i from the front.
  int CalcLoc(const char* func, int i) const {
    const int cnt = GetCnt();
    if (i < 0 || i >= cnt) FatalOutOfRange(func, i);
    const int64_t loc = int64_t{m_front} + i;
    return static_cast<int>(loc < m_alloc ? loc : loc - m_alloc);
  }
  int CalcFrontLoc(const char* func) const {
    if (IsEmpty()) FatalOutOfRange(func, 0);
    return m_front;
  }
  int CalcBackLoc(const char* func) const {
    if (IsEmpty()) FatalOutOfRange(func, -1);
    return Prev(m_back);
  }
  [[noreturn, gnu::noinline, gnu::cold]] void FatalOutOfRange(const char* func, int i) const {
    throw Record(func, GetCnt(), i);
  }

  // The slot is out of the element range already.
  static void Drop(T& slot) {
    T dropped(std::move(slot));
    slot = T();
  }

  // Out of line, so that the inserts' common path stays small.
  [[gnu::noinline]] void GrowForOneMore() { SetMinAlloc(GetCnt() + 2); }

  // New storage that the elements move into, complete before the old goes,
  // so a failing allocation changes nothing. Out of line: growth is rare.
  [[gnu::noinline]] void Rebuild(int alloc, int cnt) {
    T* items = nullptr;
    if (alloc > 0) {
      items = static_cast<T*>(mrv_SysNewArrayFunc(sizeof(T) * static_cast<size_t>(alloc)));
      int loc = m_front;
      for (int i = 0; i < cnt; ++i, loc = Next(loc)) {
        new (items + i) T(std::move_if_noexcept(m_items[loc]));
      }
      for (int i = cnt; i < alloc; ++i) new (items + i) T();
    }
    T* old = m_items;
    const int oldAlloc = m_alloc;
    m_items = items;
    m_alloc = alloc;
    m_front = 0;
    m_back = cnt;
    Free(old, oldAlloc);
  }
  void TakeOver(DequeRing& other) {
    m_items = std::exchange(other.m_items, nullptr);
    m_alloc = std::exchange(other.m_alloc, 0);
    m_front = std::exchange(other.m_front, 0);
    m_back = std::exchange(other.m_back, 0);
  }
  static void Free(T* items, int alloc) {
    if (!items) return;
    for (int i = 0; i < alloc; ++i) items[i].~T();
    mrv_SysDeleteArrayFunc(items);
  }

  T* m_items = nullptr;
  int m_alloc = 0;
  int m_front = 0;
  int m_back = 0;
};

// What the deques' iterators yield: Ref from the slot at each position
// (the element itself, or a pointer deque's object).
template <class Ring, class Ref>
struct RingAccess {
  Ring* Slots = nullptr;
  Ref At(std::ptrdiff_t pos) const { return Slots->SlotAt(pos); }
};

}  // namespace mrv_detail

// A deque of counted references; each slot is a
// mrv_CUtilPtr<mrv_CUtilPtrBase> (or null). The pointers returned by the
// Fetch functions are not new references: the deque keeps its own. Moves,
// never copies. Not for use by two threads at once.
class MRV_UTIL_API mrv_CUtilPtrDequeBase {
 public:
  using Slot = mrv_CUtilPtr<mrv_CUtilPtrBase>;

 private:
  using Ring = mrv_detail::DequeRing<Slot, mrv_CUtilPtrDequeOutOfRange>;
  using Iter = mrv_detail::PosIter<mrv_detail::RingAccess<const Ring, mrv_CUtilPtrBase*>>;

 public:
  mrv_CUtilPtrDequeBase();
  mrv_CUtilPtrDequeBase(const mrv_CUtilPtrDequeBase&) = delete;
  mrv_CUtilPtrDequeBase& operator=(const mrv_CUtilPtrDequeBase&) = delete;
  // The source is left empty, without storage.
  mrv_CUtilPtrDequeBase(mrv_CUtilPtrDequeBase&& other) noexcept;
  mrv_CUtilPtrDequeBase& operator=(mrv_CUtilPtrDequeBase&& other) noexcept;
  ~mrv_CUtilPtrDequeBase();

  int GetCnt() const { return m_ring.GetCnt(); }
  int GetCntInt() const { return m_ring.GetCnt(); }
  int GetAlloc() const { return m_ring.GetAlloc(); }
  bool IsEmpty() const { return m_ring.IsEmpty(); }

  // The objects from the front, as FetchAt gives them. Read-only: a slot
  // changes through the deque, which counts.
  Iter begin() const { return Iter({&m_ring}, 0); }
  Iter end() const { return Iter({&m_ring}, GetCnt()); }

  // Never below count + 1 while there are elements; 0 frees an empty deque.
  void SetAlloc(int n);
  // Growth takes max(2 x capacity, n, 4).
  void SetMinAlloc(int n);

  // Inline: these are the queue's common paths.
  void InsertBack(mrv_CUtilPtrBase* p) { m_ring.InsertBack(p); }
  void InsertFront(mrv_CUtilPtrBase* p) { m_ring.InsertFront(p); }
  // Up to n elements; never throw.
  void DeleteBack(int n);
  void DeleteFront(int n);
  // The deque's reference moves to the result.
  [[nodiscard]] Slot ExtractBack() { return m_ring.ExtractBack(); }
  [[nodiscard]] Slot ExtractFront() { return m_ring.ExtractFront(); }

  // Positions count from the front.
  mrv_CUtilPtrBase* FetchAt(int i) const;
  void SetAt(int i, mrv_CUtilPtrBase* p);
  Slot& RefAt(int i);
  mrv_CUtilPtrBase* FetchFront() const;
  Slot& RefFront();
  mrv_CUtilPtrBase* FetchBack() const;
  Slot& RefBack();

  // Keeps the capacity.
  void Clear();
  void Reset();

 private:
  Ring m_ring;
};

// A deque of plain values, laid out as the pointer deque. Moves, never
// copies.
template <class T>
class mrv_CUtilDeque {
  using Ring = mrv_detail::DequeRing<T, mrv_CUtilDequeOutOfRange>;
  using Iter = mrv_detail::PosIter<mrv_detail::RingAccess<Ring, T&>>;
  using ConstIter = mrv_detail::PosIter<mrv_detail::RingAccess<const Ring, const T&>>;

 public:
  mrv_CUtilDeque() = default;
  mrv_CUtilDeque(const mrv_CUtilDeque&) = delete;
  mrv_CUtilDeque& operator=(const mrv_CUtilDeque&) = delete;
  mrv_CUtilDeque(mrv_CUtilDeque&&) noexcept = default;
  mrv_CUtilDeque& operator=(mrv_CUtilDeque&&) noexcept = default;

  int GetCnt() const { return m_ring.GetCnt(); }
  int GetCntInt() const { return m_ring.GetCnt(); }
  int GetAlloc() const { return m_ring.GetAlloc(); }
  bool IsEmpty() const { return m_ring.IsEmpty(); }

  // The elements from the front.
  Iter begin() { return Iter({&m_ring}, 0); }
  Iter end() { return Iter({&m_ring}, GetCnt()); }
  ConstIter begin() const { return ConstIter({&m_ring}, 0); }
  ConstIter end() const { return ConstIter({&m_ring}, GetCnt()); }
  ConstIter cbegin() const { return begin(); }
  ConstIter cend() const { return end(); }

  void SetAlloc(int n) { m_ring.SetAlloc(n); }
  void SetMinAlloc(int n) { m_ring.SetMinAlloc(n); }

  void InsertBack(const T& value) { m_ring.InsertBack(T(value)); }
  void InsertBack(T&& value) { m_ring.InsertBack(T(std::move(value))); }
  void InsertFront(const T& value) { m_ring.InsertFront(T(value)); }
  void InsertFront(T&& value) { m_ring.InsertFront(T(std::move(value))); }
  void DeleteBack(int n) { m_ring.DeleteBack(n); }
  void DeleteFront(int n) { m_ring.DeleteFront(n); }
  [[nodiscard]] T ExtractBack() { return m_ring.ExtractBack(); }
  [[nodiscard]] T ExtractFront() { return m_ring.ExtractFront(); }

  const T& GetAt(int i) const { return m_ring.At("GetAt", i); }
  void SetAt(int i, const T& value) { m_ring.At("SetAt", i) = value; }
  T& RefAt(int i) { return m_ring.At("RefAt", i); }
  const T& GetFront() const { return m_ring.Front("GetFront"); }
  T& RefFront() { return m_ring.Front("RefFront"); }
  const T& GetBack() const { return m_ring.Back("GetBack"); }
  T& RefBack() { return m_ring.Back("RefBack"); }

  void Clear() { m_ring.Clear(); }
  void Reset() { m_ring.Reset(); }

 private:
  Ring m_ring;
};
