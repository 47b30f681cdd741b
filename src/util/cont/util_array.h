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
#include "util/base/util_str.h"
#include "util/cont/util_iter.h"

// Growable arrays: mrv_CUtilPtrArrayBase of counted references (with its
// typed face mrv_CUtilPtrArray<T>) and mrv_CUtilArray<T> of plain values.
// Misuse (a bad index, an array passed to an operation on itself) is a
// programming error: it throws one of the records below at once, before the
// array changes.

// Thrown records. The first info is an empty context info; counts and
// indices follow in decimal.
struct MRV_UTIL_API mrv_CUtilPtrArrayOutOfRange : mrv_CUtilMsg {
  mrv_CUtilPtrArrayOutOfRange(const char* func, int cnt, int idx);
};
struct MRV_UTIL_API mrv_CUtilPtrArrayParamIsSelf : mrv_CUtilMsg {
  mrv_CUtilPtrArrayParamIsSelf(const char* func, int cnt);
};
// The value arrays do not know their element's name and report it as "?".
struct MRV_UTIL_API mrv_CUtilArrayOutOfRange : mrv_CUtilMsg {
  mrv_CUtilArrayOutOfRange(const char* func, int cnt, int idx);
};
struct MRV_UTIL_API mrv_CUtilArrayParamIsSelf : mrv_CUtilMsg {
  mrv_CUtilArrayParamIsSelf(const char* func, int cnt);
};
// For fixed-size arrays, which choose their own message; nothing here throws it.
struct MRV_UTIL_API mrv_CUtilStaticArrayOutOfRange : mrv_CUtilMsg {
  using mrv_CUtilMsg::mrv_CUtilMsg;
};

namespace mrv_detail {

struct ArrayAccess;

// A count beyond the int range is an impossible size, like any other.
inline int ArrayCheckedCnt(int64_t cnt) {
  if (cnt > INT_MAX) mrv_SysBadAlloc();
  return static_cast<int>(cnt);
}

// Internal: the storage and the algorithms that the pointer and the value
// array share. Every slot of the storage is constructed, and the slots from
// the count on hold T(), so shrinking lets go of what they held at once.
// Within the storage, elements move slot by slot by assignment, which for
// counted slots is counted: a slot takes its new reference before it drops
// the old one. t_minGrowAlloc is the floor of the growth rule (and of a
// copy's capacity).
template <class T, int t_minGrowAlloc>
class ArrayStore {
  // The count and the capacity stand in a head just before the items, so
  // that an array is one pointer, null while it has no storage.
  struct CHead {
    int Cnt;
    int AllocBits;  // the capacity, and c_foreignBit for adopted storage
  };
  static_assert(sizeof(CHead) == 8 && alignof(T) <= 8, "the items follow the head aligned");

 public:
  ArrayStore() = default;
  ArrayStore(const ArrayStore& other) {
    if (other.GetCnt() > 0) SetAlloc(std::max(other.GetCnt(), t_minGrowAlloc));
    *this = other;
  }
  ArrayStore& operator=(const ArrayStore& other) {
    if (&other != this) {
      GrowFor(other.GetCnt());
      SetCntInAlloc(other.GetCnt());
      for (int i = 0; i < GetCnt(); ++i) m_items[i] = other.m_items[i];
    }
    return *this;
  }
  ~ArrayStore() { Free(m_items); }

  int GetCnt() const { return m_items ? HeadOf(m_items)->Cnt : 0; }
  int GetAlloc() const { return m_items ? HeadOf(m_items)->AllocBits & INT_MAX : 0; }
  // The bytes of storage that Adopt takes for cnt elements: the head, then
  // the elements.
  static size_t StorageBytes(int cnt) {
    return sizeof(CHead) + sizeof(T) * static_cast<size_t>(cnt);
  }
  // Takes over cnt (> 0) constructed elements in storage that someone else
  // owns (a document's arena), laid out as StorageBytes says, the head's
  // room before them: the array destroys them but never frees the storage,
  // and moves to storage of its own when it grows. The array has no storage.
  void Adopt(T* items, int cnt) {
    HeadOf(items)->Cnt = cnt;
    HeadOf(items)->AllocBits = cnt | c_foreignBit;
    m_items = items;
  }

  bool IsValidIdx(int i) const {
    return static_cast<unsigned>(i) < static_cast<unsigned>(GetCnt());
  }
  bool IsValidPos(int i) const {
    return static_cast<unsigned>(i) <= static_cast<unsigned>(GetCnt());
  }
  template <class Record>
  void CheckIdx(const char* func, int i) const {
    if (!IsValidIdx(i)) throw Record(func, GetCnt(), i);
  }
  template <class Record>
  void CheckPos(const char* func, int pos) const {
    if (!IsValidPos(pos)) throw Record(func, GetCnt(), pos);
  }
  template <class Record>
  void CheckNotSelf(const char* func, const ArrayStore& other) const {
    if (&other == this) throw Record(func, GetCnt());
  }

  // Capacity max(n, count) exactly. The elements move over: a counted slot
  // takes its reference along, so every count ends where it started without
  // touching the objects.
  void SetAlloc(int n) {
    n = std::max(n, GetCnt());
    if (n != GetAlloc()) Rebuild(n);
  }
  // The growth rule: at least double, at least the need, at least the floor.
  void GrowFor(int need) {
    if (need <= GetAlloc()) return;
    const int doubled = static_cast<int>(std::min<int64_t>(2 * int64_t{GetAlloc()}, INT_MAX));
    SetAlloc(std::max({doubled, need, t_minGrowAlloc}));
  }
  void SetCnt(int n) {
    n = std::max(n, 0);
    GrowFor(n);
    SetCntInAlloc(n);
  }
  void SetCntCompact(int n) {
    n = std::max(n, 0);
    SetAlloc(n);
    SetCntInAlloc(n);
  }
  void GrowCnt(int n) {
    if (GetCnt() < n) SetCnt(n);
  }
  void Reset() {
    T* items = m_items;
    m_items = nullptr;
    Free(items);
  }

  // Lengthens the array first, so only a negative index fails.
  template <class Record, class V>
  void SetAtGrow(int i, V v) {
    if (GetCnt() <= i) SetCnt(ArrayCheckedCnt(int64_t{i} + 1));
    CheckIdx<Record>("SetAt", i);
    m_items[i] = std::move(v);
  }
  void CreateAt(int pos, int n) {
    pos = std::clamp(pos, 0, GetCnt());
    if (n <= 0) return;
    const int cnt = ArrayCheckedCnt(int64_t{GetCnt()} + n);
    GrowFor(cnt);
    HeadOf(m_items)->Cnt = cnt;
    // From the top down, so that nothing is overwritten before it has moved.
    for (int i = cnt - 1; i >= pos + n; --i) m_items[i] = m_items[i - n];
    for (int i = pos; i < pos + n; ++i) m_items[i] = T();
  }
  // The value is taken by value: it may live in this array, which moves.
  template <class V>
  void InsertAt(int pos, V v) {
    CreateAt(pos, 1);
    m_items[pos] = std::move(v);
  }
  // Where there is room already, the common case, and nothing else.
  template <class V>
  bool TryInsertBack(V& v) {
    if (!m_items) return false;
    CHead* head = HeadOf(m_items);
    if (head->Cnt >= (head->AllocBits & INT_MAX)) return false;
    m_items[head->Cnt++] = std::move(v);
    return true;
  }
  template <class V>
  void InsertBack(V v) {
    if (TryInsertBack(v)) return;
    GrowFor(ArrayCheckedCnt(int64_t{GetCnt()} + 1));
    m_items[HeadOf(m_items)->Cnt++] = std::move(v);
  }
  // other is not this array.
  void InsertArray(int pos, const ArrayStore& other) {
    pos = std::clamp(pos, 0, GetCnt());
    const int n = other.GetCnt();
    CreateAt(pos, n);
    for (int i = 0; i < n; ++i) m_items[pos + i] = other.m_items[i];
  }
  void DeleteAt(int pos, int n) {
    const int cnt = GetCnt();
    pos = std::clamp(pos, 0, cnt);
    n = std::min(n, cnt - pos);
    if (n <= 0) return;
    for (int i = pos; i < cnt - n; ++i) m_items[i] = m_items[i + n];
    SetCntInAlloc(cnt - n);
  }
  void DeleteBack() {
    if (GetCnt() > 0) SetCntInAlloc(GetCnt() - 1);
  }
  // Starts at most at the end, and may lengthen the array.
  template <class V>
  void Fill(int pos, int n, V v) {
    pos = std::clamp(pos, 0, GetCnt());
    n = std::max(n, 0);
    GrowCnt(ArrayCheckedCnt(int64_t{pos} + n));
    for (int i = pos; i < pos + n; ++i) m_items[i] = v;
  }
  // The array is not empty.
  T PopBack() {
    T last(std::move(m_items[GetCnt() - 1]));
    SetCntInAlloc(GetCnt() - 1);
    return last;
  }

  T* m_items = nullptr;

 private:
  static constexpr int c_foreignBit = INT_MIN;

  static CHead* HeadOf(T* items) { return reinterpret_cast<CHead*>(items) - 1; }
  static const CHead* HeadOf(const T* items) { return reinterpret_cast<const CHead*>(items) - 1; }

  // n <= GetAlloc(). The count changes first, then the dropped slots let go.
  void SetCntInAlloc(int n) {
    const int old = GetCnt();
    if (old == n) return;
    HeadOf(m_items)->Cnt = n;
    for (int i = n; i < old; ++i) m_items[i] = T();
  }
  // New storage of alloc slots that the elements move into. It is complete
  // before the old storage goes, so a failing allocation changes nothing.
  // Kept out of line so that the callers' common paths stay small.
  [[gnu::noinline]] void Rebuild(int alloc) {
    const int cnt = GetCnt();
    T* items = nullptr;
    if (alloc > 0) {
      auto* head = static_cast<CHead*>(mrv_SysNewArrayFunc(StorageBytes(alloc)));
      head->Cnt = cnt;
      head->AllocBits = alloc;
      items = reinterpret_cast<T*>(head + 1);
      for (int i = 0; i < cnt; ++i) new (items + i) T(std::move_if_noexcept(m_items[i]));
      for (int i = cnt; i < alloc; ++i) new (items + i) T();
    }
    T* old = m_items;
    m_items = items;
    Free(old);
  }
  static void Free(T* items) {
    if (!items) return;
    const int allocBits = HeadOf(items)->AllocBits;
    for (int i = 0; i < (allocBits & INT_MAX); ++i) items[i].~T();
    if (allocBits >= 0) mrv_SysDeleteArrayFunc(HeadOf(items));
  }
};

// What the pointer arrays' iterators yield: each slot's object as T* (null
// for an empty slot), not a new reference.
template <class T>
struct PtrSlotAccess {
  const mrv_CUtilPtr<mrv_CUtilPtrBase>* Slots = nullptr;
  T* At(std::ptrdiff_t pos) const { return static_cast<T*>(Slots[pos].Get()); }
};

}  // namespace mrv_detail

// A growable array of counted references; each slot is a
// mrv_CUtilPtr<mrv_CUtilPtrBase> (or null). The pointers returned are not new
// references: the array keeps its own. Not for use by two threads at once.
class MRV_UTIL_API mrv_CUtilPtrArrayBase {
 public:
  // Empty, without storage.
  mrv_CUtilPtrArrayBase();
  // Capacity max(count, 4); nothing for an empty source.
  mrv_CUtilPtrArrayBase(const mrv_CUtilPtrArrayBase& other);
  // Keeps the storage where it is large enough, else grows as below.
  // Assigning the array to itself changes nothing.
  mrv_CUtilPtrArrayBase& operator=(const mrv_CUtilPtrArrayBase& other);
  ~mrv_CUtilPtrArrayBase();

  int GetCnt() const { return m_store.GetCnt(); }
  int GetCntInt() const { return m_store.GetCnt(); }
  int GetAlloc() const { return m_store.GetAlloc(); }
  bool IsEmpty() const { return m_store.GetCnt() == 0; }
  // 0 <= i < count.
  bool IsValidIdx(int i) const { return m_store.IsValidIdx(i); }
  // One past the end is a valid insertion position.
  bool IsValidPos(int i) const { return m_store.IsValidPos(i); }

  // The objects in order, as FetchAtRaw gives them. Read-only: a slot
  // changes through the array, which counts.
  mrv_detail::PosIter<mrv_detail::PtrSlotAccess<mrv_CUtilPtrBase>> begin() const {
    return MakeIter<mrv_CUtilPtrBase>(0);
  }
  mrv_detail::PosIter<mrv_detail::PtrSlotAccess<mrv_CUtilPtrBase>> end() const {
    return MakeIter<mrv_CUtilPtrBase>(GetCnt());
  }

  // Growth takes max(2 x capacity, need, 4); SetAlloc, SetCntCompact and
  // Compactify set exact capacities (never below the count). The references
  // move along with the slots: no object's count changes.
  void SetAlloc(int n);
  // Nothing where the capacity holds n already, else growth.
  void SetMinAlloc(int n);
  // A negative n counts as 0. Slots dropped are released at once, slots
  // gained are null.
  void SetCnt(int n);
  // As SetCnt, with the capacity max(n, count before) exactly.
  void SetCntCompact(int n);
  // SetCnt (n) where the count is below n; never shortens.
  void GrowCnt(int n);
  // Capacity = count; an empty array frees its storage.
  void Compactify();
  // Releases every slot and frees the storage.
  void Reset();
  // Releases every slot; the capacity stays.
  void Clear();

  // The object at i (null for an empty slot). An i outside 0 .. count - 1
  // throws mrv_CUtilPtrArrayOutOfRange.
  mrv_CUtilPtrBase* FetchAt(int i) const;
  // def outside 0 .. count - 1; never throws.
  mrv_CUtilPtrBase* FetchAtDefault(int i, mrv_CUtilPtrBase* def) const {
    return IsValidIdx(i) ? m_store.m_items[i].Get() : def;
  }
  // An empty array throws (index 0, resp. -1).
  mrv_CUtilPtrBase* FetchFront() const;
  mrv_CUtilPtrBase* FetchBack() const;
  // No range check at all. SetAtRaw counts as SetAt does.
  mrv_CUtilPtrBase* FetchAtRaw(int i) const { return m_store.m_items[i].Get(); }
  void SetAtRaw(int i, mrv_CUtilPtrBase* p) { m_store.m_items[i] = p; }
  // Exchanges the two references without counting.
  void SwapAtRaw(int i, int j) { std::swap(m_store.m_items[i], m_store.m_items[j]); }

  // The slot takes a reference of its own to p (null allowed) and releases
  // its old object. An i outside 0 .. count - 1 throws.
  void SetAt(int i, mrv_CUtilPtrBase* p);
  // Lengthens the array with null slots to hold i first, so only a negative
  // i throws (reported as "SetAt").
  void SetAtGrow(int i, mrv_CUtilPtrBase* p);

  // Positions and lengths are clamped; these never throw. CreateAt opens n
  // null slots at pos, DeleteAt removes up to n from pos on, DeleteBack does
  // nothing on an empty array, and Fill may lengthen the array but never
  // starts beyond its end.
  void CreateAt(int pos, int n);
  void DeleteAt(int pos, int n);
  void DeleteBack();
  void Fill(int pos, int n, mrv_CUtilPtrBase* p);

  // A pos outside 0 .. count throws.
  void InsertAt(int pos, mrv_CUtilPtrBase* p);
  // other's references, copied into a gap at pos. other being this array
  // throws mrv_CUtilPtrArrayParamIsSelf, a pos outside 0 .. count
  // mrv_CUtilPtrArrayOutOfRange ("InsertArrayAr").
  void InsertAtArray(int pos, mrv_CUtilPtrArrayBase& other);
  void InsertBack(mrv_CUtilPtrBase* p) {
    // Inline while there is room, the common case; growing is out of line.
    mrv_CUtilPtr<mrv_CUtilPtrBase> slot(p);
    if (!m_store.TryInsertBack(slot)) InsertBackGrow(p);
  }
  // other being this array throws mrv_CUtilPtrArrayParamIsSelf.
  void InsertBackArray(const mrv_CUtilPtrArrayBase& other);

  // Removes the last slot; the array's reference moves to the result. An
  // empty array throws (index -1).
  [[nodiscard]] mrv_CUtilPtr<mrv_CUtilPtrBase> ExtractBack();
  // The same, but the reference moves to the caller as a raw pointer, and
  // the caller must release it (RefReleaseOf).
  [[nodiscard]] mrv_CUtilPtrBase* BypassPopBack();

 protected:
  template <class T>
  mrv_detail::PosIter<mrv_detail::PtrSlotAccess<T>> MakeIter(int pos) const {
    return {{m_store.m_items}, pos};
  }

 private:
  friend struct mrv_detail::ArrayAccess;
  void InsertBackGrow(mrv_CUtilPtrBase* p);

  mrv_detail::ArrayStore<mrv_CUtilPtr<mrv_CUtilPtrBase>, 4> m_store;
};

// True for the same array, or for equal counts with the same object (or
// null) in every slot: objects compare by identity, not by value.
MRV_UTIL_API bool mrv_UtilIsEqual(const mrv_CUtilPtrArrayBase& a, const mrv_CUtilPtrArrayBase& b);
inline bool operator==(const mrv_CUtilPtrArrayBase& a, const mrv_CUtilPtrArrayBase& b) {
  return mrv_UtilIsEqual(a, b);
}
inline bool operator!=(const mrv_CUtilPtrArrayBase& a, const mrv_CUtilPtrArrayBase& b) {
  return !mrv_UtilIsEqual(a, b);
}

// The typed face of the pointer array for a T derived from mrv_CUtilPtrBase:
// the same array, with T* in arguments and results.
template <class T>
class mrv_CUtilPtrArray : public mrv_CUtilPtrArrayBase {
  using Base = mrv_CUtilPtrArrayBase;

 public:
  // The objects as T*.
  mrv_detail::PosIter<mrv_detail::PtrSlotAccess<T>> begin() const { return MakeIter<T>(0); }
  mrv_detail::PosIter<mrv_detail::PtrSlotAccess<T>> end() const { return MakeIter<T>(GetCnt()); }

  T* FetchAt(int i) const { return static_cast<T*>(Base::FetchAt(i)); }
  T* FetchAtDefault(int i, T* def) const { return static_cast<T*>(Base::FetchAtDefault(i, def)); }
  T* FetchFront() const { return static_cast<T*>(Base::FetchFront()); }
  T* FetchBack() const { return static_cast<T*>(Base::FetchBack()); }
  T* FetchAtRaw(int i) const { return static_cast<T*>(Base::FetchAtRaw(i)); }
  void SetAtRaw(int i, T* p) { Base::SetAtRaw(i, p); }
  void SetAt(int i, T* p) { Base::SetAt(i, p); }
  void SetAtGrow(int i, T* p) { Base::SetAtGrow(i, p); }
  void Fill(int pos, int n, T* p) { Base::Fill(pos, n, p); }
  void InsertAt(int pos, T* p) { Base::InsertAt(pos, p); }
  void InsertAtArray(int pos, mrv_CUtilPtrArray& other) { Base::InsertAtArray(pos, other); }
  void InsertBack(T* p) { Base::InsertBack(p); }
  void InsertBackArray(const mrv_CUtilPtrArray& other) { Base::InsertBackArray(other); }
  [[nodiscard]] mrv_CUtilPtr<T> ExtractBack() {
    // mrv_CUtilPtr cannot adopt a reference: take one, then drop the array's.
    T* p = BypassPopBack();
    mrv_CUtilPtr<T> result(p);
    T::RefReleaseOf(p);
    return result;
  }
  [[nodiscard]] T* BypassPopBack() { return static_cast<T*>(Base::BypassPopBack()); }
};

// A growable array of plain values, copied by value. Slots beyond the count
// hold T(). Growth takes max(2 x capacity, need), with no floor; a copy has
// exactly the source's count as capacity. Value arguments may be elements of
// the array itself.
template <class T>
class mrv_CUtilArray {
 public:
  int GetCnt() const { return m_store.GetCnt(); }
  int GetAlloc() const { return m_store.GetAlloc(); }
  bool IsEmpty() const { return m_store.GetCnt() == 0; }
  // 0 <= i < count.
  bool IsValidIdx(int i) const { return m_store.IsValidIdx(i); }
  // One past the end is a valid insertion position.
  bool IsValidPos(int i) const { return m_store.IsValidPos(i); }

  // The elements themselves, contiguous; a pointer (like a reference from
  // GetAt) stays valid until the capacity changes or the element goes.
  T* begin() { return m_store.m_items; }
  T* end() { return m_store.m_items + GetCnt(); }
  const T* begin() const { return m_store.m_items; }
  const T* end() const { return m_store.m_items + GetCnt(); }
  const T* cbegin() const { return begin(); }
  const T* cend() const { return end(); }

  // As for the pointer array, SetAlloc, SetCntCompact and Compactify set
  // exact capacities (never below the count). Slots dropped are reset to
  // T() at once.
  void SetAlloc(int n) { m_store.SetAlloc(n); }
  void SetMinAlloc(int n) { m_store.GrowFor(n); }
  void SetCnt(int n) { m_store.SetCnt(n); }
  void SetCntCompact(int n) { m_store.SetCntCompact(n); }
  void GrowCnt(int n) { m_store.GrowCnt(n); }
  void Compactify() { m_store.SetAlloc(0); }
  // Frees the storage.
  void Reset() { m_store.Reset(); }
  // Keeps the capacity.
  void Clear() { m_store.SetCnt(0); }

  // An i outside 0 .. count - 1 throws mrv_CUtilArrayOutOfRange, naming
  // the function.
  const T& GetAt(int i) const {
    m_store.template CheckIdx<mrv_CUtilArrayOutOfRange>("GetAt", i);
    return m_store.m_items[i];
  }
  T& operator[](int i) {
    m_store.template CheckIdx<mrv_CUtilArrayOutOfRange>("operator[]", i);
    return m_store.m_items[i];
  }
  const T& operator[](int i) const {
    m_store.template CheckIdx<mrv_CUtilArrayOutOfRange>("operator[]", i);
    return m_store.m_items[i];
  }
  // def outside 0 .. count - 1; never throws. By value: def may be a
  // temporary.
  T GetAtDefault(int i, const T& def) const { return IsValidIdx(i) ? m_store.m_items[i] : def; }
  // No range check at all.
  T& GetAtRaw(int i) { return m_store.m_items[i]; }
  const T& GetAtRaw(int i) const { return m_store.m_items[i]; }
  void SetAtRaw(int i, const T& value) { m_store.m_items[i] = value; }

  void SetAt(int i, const T& value) {
    m_store.template CheckIdx<mrv_CUtilArrayOutOfRange>("SetAt", i);
    m_store.m_items[i] = value;
  }
  // Lengthens the array with T() to hold i first, so only a negative index
  // throws, reported as "SetAt".
  void SetAtGrow(int i, const T& value) {
    m_store.template SetAtGrow<mrv_CUtilArrayOutOfRange>(i, T(value));
  }

  // Positions and lengths are clamped; these never throw. CreateAt opens n
  // slots of T() at pos, DeleteAt removes up to n from pos on, DeleteBack
  // does nothing on an empty array, and Fill may lengthen the array but
  // never starts beyond its end.
  void CreateAt(int pos, int n) { m_store.CreateAt(pos, n); }
  void DeleteAt(int pos, int n) { m_store.DeleteAt(pos, n); }
  void DeleteBack() { m_store.DeleteBack(); }
  void Fill(int pos, int n, const T& value) { m_store.Fill(pos, n, T(value)); }

  // A pos outside 0 .. count throws ("InsertAt").
  void InsertAt(int pos, const T& value) {
    m_store.template CheckPos<mrv_CUtilArrayOutOfRange>("InsertAt", pos);
    m_store.InsertAt(pos, T(value));
  }
  void InsertBack(const T& value) { m_store.InsertBack(T(value)); }
  // other being this array throws mrv_CUtilArrayParamIsSelf.
  void InsertBackArray(const mrv_CUtilArray& other) {
    m_store.template CheckNotSelf<mrv_CUtilArrayParamIsSelf>("InsertBackArray", other.m_store);
    m_store.InsertArray(m_store.GetCnt(), other.m_store);
  }

  // Removes the last element and returns it. An empty array throws (index
  // -1).
  [[nodiscard]] T ExtractBack() {
    m_store.template CheckIdx<mrv_CUtilArrayOutOfRange>("ExtractBack", m_store.GetCnt() - 1);
    return m_store.PopBack();
  }

 private:
  friend struct mrv_detail::ArrayAccess;
  mrv_detail::ArrayStore<T, 0> m_store;
};

namespace mrv_detail {

// Internal: gives an array without storage storage that it does not own
// (see ArrayStore::Adopt): c_headBytes of room, then the elements.
struct ArrayAccess {
  using PtrSlot = mrv_CUtilPtr<mrv_CUtilPtrBase>;
  static constexpr size_t c_headBytes = 8;
  template <class T>
  static void Adopt(mrv_CUtilArray<T>& array, T* items, int cnt) {
    array.m_store.Adopt(items, cnt);
  }
  static void Adopt(mrv_CUtilPtrArrayBase& array, PtrSlot* items, int cnt) {
    array.m_store.Adopt(items, cnt);
  }
};

}  // namespace mrv_detail
