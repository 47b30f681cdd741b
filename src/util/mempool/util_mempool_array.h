#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

#include "sys/sys_alloc.h"
#include "util/base/util_config.h"
#include "util/base/util_msg.h"
#include "util/base/util_str.h"
#include "util/mempool/util_mempool.h"

// Thrown records of the pool arrays. The first info is an empty context
// info, then the element type (always "?"), the function, the count and
// (out of range) the index, in decimal.
struct MRV_UTIL_API mrv_CUtilMemPoolArrayOutOfRange : mrv_CUtilMsg {
  mrv_CUtilMemPoolArrayOutOfRange(const char* func, int cnt, int idx);
};
struct MRV_UTIL_API mrv_CUtilMemPoolArrayParamIsSelf : mrv_CUtilMsg {
  mrv_CUtilMemPoolArrayParamIsSelf(const char* func, int cnt);
};

namespace mrv_detail {

// What every pool-backed container asks of the pool: at least 1 byte, at
// least 4-aligned, and aligned for what it holds.
template <class T>
inline T* MemPoolAllocOf(mrv_CUtilMemPool* pool, int64_t cnt) {
  const int64_t bytes = cnt * static_cast<int64_t>(sizeof(T));
  if (bytes > INT_MAX) mrv_SysBadAlloc();
  constexpr int align = alignof(T) > 4 ? static_cast<int>(alignof(T)) : 4;
  return reinterpret_cast<T*>(pool->Alloc(bytes > 0 ? static_cast<int>(bytes) : 1, align));
}

}  // namespace mrv_detail

// The pool twin of mrv_CUtilArray<T> for plain values (int, float,
// mrv_CUtilCoStr). Its storage comes from the pool passed to each call that
// may need memory, and is never freed: growing abandons the old storage.
// Slots beyond the count hold whatever they held; they are zeroed when the
// count grows over them. Growth takes max(2 x capacity, need).
template <class T>
class mrv_CUtilMemPoolArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  mrv_CUtilMemPoolArray() = default;
  // Adopts the storage.
  mrv_CUtilMemPoolArray(T* items, int alloc, int cnt)
      : m_items(items), m_alloc(alloc), m_cnt(cnt) {}
  // A copy would share the storage unseen; RawAssign does it on purpose.
  mrv_CUtilMemPoolArray(const mrv_CUtilMemPoolArray&) = delete;
  mrv_CUtilMemPoolArray& operator=(const mrv_CUtilMemPoolArray&) = delete;
  ~mrv_CUtilMemPoolArray() = default;

  // Both arrays then share the storage.
  void RawAssign(const mrv_CUtilMemPoolArray& other) {
    RawAssign(other.m_items, other.m_alloc, other.m_cnt);
  }
  void RawAssign(T* items, int alloc, int cnt) {
    m_items = items;
    m_alloc = alloc;
    m_cnt = cnt;
  }

  int GetCnt() const { return m_cnt; }
  int GetCntInt() const { return m_cnt; }
  int GetAlloc() const { return m_alloc; }
  bool IsEmpty() const { return m_cnt == 0; }
  T* GetPtrRaw() const { return m_items; }
  bool IsValidIdx(int i) const { return static_cast<unsigned>(i) < static_cast<unsigned>(m_cnt); }
  bool IsValidPos(int i) const { return static_cast<unsigned>(i) <= static_cast<unsigned>(m_cnt); }

  void SetMinAlloc(mrv_CUtilMemPool* pool, int n) {
    if (m_alloc >= n) return;
    const int64_t alloc = std::max<int64_t>(2 * int64_t{m_alloc}, n);
    T* items = mrv_detail::MemPoolAllocOf<T>(pool, alloc);
    if (m_cnt > 0) std::memcpy(static_cast<void*>(items), m_items, sizeof(T) * m_cnt);
    m_items = items;
    m_alloc = static_cast<int>(alloc);
  }
  void SetCnt(mrv_CUtilMemPool* pool, int n) {
    n = std::max(n, 0);
    SetMinAlloc(pool, n);
    for (int i = m_cnt; i < n; ++i) m_items[i] = T();
    m_cnt = n;
  }
  void GrowCnt(mrv_CUtilMemPool* pool, int n) {
    if (m_cnt < n) SetCnt(pool, n);
  }
  void Reset() { RawAssign(nullptr, 0, 0); }
  void Clear() { m_cnt = 0; }
  void DeleteBack() {
    if (m_cnt > 0) --m_cnt;
  }

  const T& GetAt(int i) const { return m_items[CheckIdx("GetAt", i)]; }
  T& operator[](int i) { return m_items[CheckIdx("operator[]", i)]; }
  const T& operator[](int i) const { return m_items[CheckIdx("operator[]", i)]; }
  const T& GetFront() const { return m_items[CheckIdx("GetFront", 0)]; }
  const T& GetBack() const { return m_items[CheckIdx("GetBack", m_cnt - 1)]; }
  void SetAt(int i, T v) { m_items[CheckIdx("SetAt", i)] = v; }
  T& RefAt(int i) { return m_items[CheckIdx("RefAt", i)]; }
  T& FetchAt(int i) { return RefAt(i); }
  T& RefFront() { return m_items[CheckIdx("RefFront", 0)]; }
  T& RefBack() { return m_items[CheckIdx("RefBack", m_cnt - 1)]; }
  [[nodiscard]] T ExtractBack() {
    const T v = m_items[CheckIdx("ExtractBack", m_cnt - 1)];
    --m_cnt;
    return v;
  }

  // No range check at all.
  const T& GetAtRaw(int i) const { return m_items[i]; }
  T& RefAtRaw(int i) { return m_items[i]; }
  T& FetchAtRaw(int i) { return m_items[i]; }
  void SetAtRaw(int i, T v) { m_items[i] = v; }
  void SwapAtRaw(int i, int j) { std::swap(m_items[i], m_items[j]); }

  T GetAtDefault(int i) const { return IsValidIdx(i) ? m_items[i] : T(); }
  T GetAtDefault(int i, T def) const { return IsValidIdx(i) ? m_items[i] : def; }
  T& RefAtDefault(int i, T& def) { return IsValidIdx(i) ? m_items[i] : def; }
  T& FetchAtDefault(int i, T& def) { return RefAtDefault(i, def); }

  // Values are taken by value: they may live in this array.
  // A negative index throws, reported as "SetAt".
  void SetAtGrow(mrv_CUtilMemPool* pool, int i, T v) {
    if (m_cnt <= i) SetCnt(pool, CheckedCnt(int64_t{i} + 1));
    SetAt(i, v);
  }
  T& CreateBackRef(mrv_CUtilMemPool* pool) {
    SetCnt(pool, CheckedCnt(int64_t{m_cnt} + 1));
    return m_items[m_cnt - 1];
  }
  void InsertBack(mrv_CUtilMemPool* pool, T v) {
    if (m_cnt >= m_alloc) SetMinAlloc(pool, CheckedCnt(int64_t{m_cnt} + 1));
    m_items[m_cnt++] = v;
  }
  // pos is clamped; nothing for n <= 0.
  void CreateAt(mrv_CUtilMemPool* pool, int pos, int n) {
    pos = std::clamp(pos, 0, m_cnt);
    if (n <= 0) return;
    const int cnt = CheckedCnt(int64_t{m_cnt} + n);
    SetMinAlloc(pool, cnt);
    std::memmove(static_cast<void*>(m_items + pos + n), m_items + pos, sizeof(T) * (m_cnt - pos));
    for (int i = pos; i < pos + n; ++i) m_items[i] = T();
    m_cnt = cnt;
  }
  void InsertAt(mrv_CUtilMemPool* pool, int pos, T v) {
    CheckPos("InsertAt", pos);
    CreateAt(pool, pos, 1);
    m_items[pos] = v;
  }
  // values may point into this array's elements (an array sharing its
  // storage, say); they are inserted as they were before the call.
  void InsertAtArrayRaw(mrv_CUtilMemPool* pool, int pos, int n, const T* values) {
    CheckPos("InsertAtArray", pos);
    if (n <= 0) return;
    T* const old = m_items;
    const int64_t own = OwnIdxOf(values, n);
    CreateAt(pool, pos, n);
    if (own >= 0 && m_items == old) {
      // Moved in place: the elements from pos on stand n slots higher.
      for (int k = 0; k < n; ++k) {
        const int64_t j = own + k;
        m_items[pos + k] = m_items[j < pos ? j : j + n];
      }
    } else {
      // Outside, or in the old storage, which stays as it was.
      std::memcpy(static_cast<void*>(m_items + pos), values, sizeof(T) * n);
    }
  }
  void InsertBackArrayRaw(mrv_CUtilMemPool* pool, int n, const T* values) {
    InsertAtArrayRaw(pool, m_cnt, n, values);
  }
  void InsertAtArray(mrv_CUtilMemPool* pool, int pos, mrv_CUtilMemPoolArray& other) {
    CheckNotSelf("InsertAtArray", other);
    InsertAtArrayRaw(pool, pos, other.m_cnt, other.m_items);
  }
  void InsertBackArray(mrv_CUtilMemPool* pool, const mrv_CUtilMemPoolArray& other) {
    CheckNotSelf("InsertBackArray", other);
    InsertAtArrayRaw(pool, m_cnt, other.m_cnt, other.m_items);
  }
  void Assign(mrv_CUtilMemPool* pool, const mrv_CUtilMemPoolArray& other) {
    if (&other == this) return;
    const int cnt = other.m_cnt;
    const T* values = other.m_items;  // stays valid if this array grows
    SetMinAlloc(pool, cnt);
    if (cnt > 0) std::memmove(static_cast<void*>(m_items), values, sizeof(T) * cnt);
    m_cnt = cnt;
  }
  // pos clamped, n cut to what remains.
  void DeleteAt(int pos, int n) {
    pos = std::clamp(pos, 0, m_cnt);
    n = std::min(n, m_cnt - pos);
    if (n <= 0) return;
    std::memmove(static_cast<void*>(m_items + pos), m_items + pos + n,
                 sizeof(T) * (m_cnt - pos - n));
    m_cnt -= n;
  }

 private:
  int CheckIdx(const char* func, int i) const {
    if (!IsValidIdx(i)) throw mrv_CUtilMemPoolArrayOutOfRange(func, m_cnt, i);
    return i;
  }
  void CheckPos(const char* func, int pos) const {
    if (!IsValidPos(pos)) throw mrv_CUtilMemPoolArrayOutOfRange(func, m_cnt, pos);
  }
  void CheckNotSelf(const char* func, const mrv_CUtilMemPoolArray& other) const {
    if (&other == this) throw mrv_CUtilMemPoolArrayParamIsSelf(func, m_cnt);
  }
  static int CheckedCnt(int64_t cnt) {
    if (cnt > INT_MAX) mrv_SysBadAlloc();
    return static_cast<int>(cnt);
  }
  // The index of values in our elements when all n lie among them, else -1.
  int64_t OwnIdxOf(const T* values, int n) const {
    const std::less<const T*> less;
    if (m_items == nullptr || less(values, m_items) || less(m_items + m_cnt, values + n)) return -1;
    return values - m_items;
  }

  T* m_items = nullptr;
  int m_alloc = 0;
  int m_cnt = 0;
};
