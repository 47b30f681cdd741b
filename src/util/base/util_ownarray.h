#pragma once

#include <cstddef>

#include "sys/sys_alloc.h"

// The single owner of one raw heap array (from mrv_SysNewArrayFunc). Copying
// hands the array over and leaves the source empty; it never shares. The
// owner does not know the length: keep it beside the array. Meant for plain
// element types (char, unsigned char, unsigned short, int, unsigned int,
// float); elements are not initialised.
template <class T>
class mrv_CUtilOwnArray {
 public:
  mrv_CUtilOwnArray() = default;
  explicit mrv_CUtilOwnArray(T* array) : m_array(array) {}
  mrv_CUtilOwnArray(mrv_CUtilOwnArray& other) : m_array(other.Take()) {}
  mrv_CUtilOwnArray(mrv_CUtilOwnArray&& other) noexcept : m_array(other.Take()) {}
  // A const owner cannot give its array away. Without these, a const source
  // would convert to T* and be adopted by the constructor above: two owners.
  mrv_CUtilOwnArray(const mrv_CUtilOwnArray&) = delete;
  mrv_CUtilOwnArray& operator=(const mrv_CUtilOwnArray&) = delete;
  ~mrv_CUtilOwnArray() { Free(m_array); }

  mrv_CUtilOwnArray& operator=(mrv_CUtilOwnArray& other) {
    Assign(other);
    return *this;
  }
  mrv_CUtilOwnArray& operator=(mrv_CUtilOwnArray&& other) noexcept {
    Assign(other);
    return *this;
  }

  T* Get() const { return m_array; }
  operator T*() const { return m_array; }
  T* operator->() const { return m_array; }
  bool IsEmpty() const { return m_array == nullptr; }

  // Ownership passes to the caller.
  [[nodiscard]] T* Take() {
    T* array = m_array;
    m_array = nullptr;
    return array;
  }
  void Alloc(int n) {
    Reset();
    m_array = static_cast<T*>(mrv_SysNewArrayFunc(static_cast<size_t>(n < 0 ? 0 : n) * sizeof(T)));
  }
  void Reset() { Assign(static_cast<T*>(nullptr)); }
  // Frees the array and lends the empty field to a producer that stores a
  // new array into it.
  T*& EmptyRef() {
    Reset();
    return m_array;
  }
  void Assign(T* array) {
    T* old = m_array;
    m_array = array;
    Free(old);
  }
  void Assign(mrv_CUtilOwnArray& other) {
    if (&other != this) Assign(other.Take());
  }
  // No range check: pos and n lie within the array.
  void Fill(int pos, int n, T value) {
    for (int i = 0; i < n; ++i) m_array[pos + i] = value;
  }

 private:
  static void Free(T* array) {
    if (array) mrv_SysDeleteArrayFunc(array);
  }

  T* m_array = nullptr;
};
