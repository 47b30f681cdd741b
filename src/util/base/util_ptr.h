#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

#include "sys/sys_alloc.h"
#include "util/base/util_config.h"

// Intrusive reference counting. A counted object starts at 0; the first
// mrv_CUtilPtr makes it 1, and the release that takes it from 1 to 0 calls
// RefCntGotDownToZero, whose default deletes the object. The count belongs
// to the object, not to its value: copies start at 0, assignment keeps it.
// Counted objects live on the heap of mrv_SysNewFunc / mrv_SysDeleteFunc.

// The base for objects used by one thread at a time: a plain counter.
class MRV_UTIL_API mrv_CUtilPtrBase {
 public:
  mrv_CUtilPtrBase() = default;
  mrv_CUtilPtrBase(const mrv_CUtilPtrBase&) {}
  mrv_CUtilPtrBase& operator=(const mrv_CUtilPtrBase&) { return *this; }
  virtual ~mrv_CUtilPtrBase() = default;

  static void* operator new(size_t size) { return mrv_SysNewFunc(size); }
  static void operator delete(void* block) { mrv_SysDeleteFunc(block); }

  void RefAdd() { ++m_refCnt; }
  void RefRelease() {
    if (m_refCnt-- == 1) RefCntGotDownToZero();
  }
  int GetRefCnt() const { return m_refCnt; }

  static void RefAddOf(mrv_CUtilPtrBase* p) {
    if (p) p->RefAdd();
  }
  static void RefReleaseOf(mrv_CUtilPtrBase* p) {
    if (p) p->RefRelease();
  }
  // Adding first makes assigning an object to itself harmless.
  static void RefAddReleaseOf(mrv_CUtilPtrBase* add, mrv_CUtilPtrBase* release) {
    RefAddOf(add);
    RefReleaseOf(release);
  }

 protected:
  virtual void RefCntGotDownToZero() { delete this; }

 private:
  int m_refCnt = 0;
};

// The base for objects that several threads hold at once. Every change of
// the count and GetRefCnt are atomic with respect to each other, and
// RefCntGotDownToZero runs exactly once, after the last change. The object's
// other data is not protected.
class MRV_UTIL_API mrv_CUtilThreadPtrBase {
 public:
  mrv_CUtilThreadPtrBase() = default;
  mrv_CUtilThreadPtrBase(const mrv_CUtilThreadPtrBase&) {}
  mrv_CUtilThreadPtrBase& operator=(const mrv_CUtilThreadPtrBase&) { return *this; }
  virtual ~mrv_CUtilThreadPtrBase() = default;

  static void* operator new(size_t size) { return mrv_SysNewFunc(size); }
  static void operator delete(void* block) { mrv_SysDeleteFunc(block); }

  void RefAdd() { m_refCnt.fetch_add(1, std::memory_order_relaxed); }
  void RefRelease() {
    // Release orders this thread's use of the object before the count drops;
    // acquire lets the thread that ends it see every other thread's use.
    if (m_refCnt.fetch_sub(1, std::memory_order_acq_rel) == 1) RefCntGotDownToZero();
  }
  int GetRefCnt() const { return m_refCnt.load(std::memory_order_acquire); }

  static void RefAddOf(mrv_CUtilThreadPtrBase* p) {
    if (p) p->RefAdd();
  }
  static void RefReleaseOf(mrv_CUtilThreadPtrBase* p) {
    if (p) p->RefRelease();
  }
  static void RefAddReleaseOf(mrv_CUtilThreadPtrBase* add, mrv_CUtilThreadPtrBase* release) {
    RefAddOf(add);
    RefReleaseOf(release);
  }

 protected:
  virtual void RefCntGotDownToZero() { delete this; }

 private:
  std::atomic<int> m_refCnt{0};
};

// Holds one counted reference to a T derived from either base.
template <class T>
class mrv_CUtilPtr {
 public:
  mrv_CUtilPtr() = default;
  mrv_CUtilPtr(T* p) : m_p(p) { T::RefAddOf(p); }
  mrv_CUtilPtr(const mrv_CUtilPtr& other) : m_p(other.m_p) { T::RefAddOf(m_p); }
  mrv_CUtilPtr(mrv_CUtilPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
  template <class U>
  mrv_CUtilPtr(const mrv_CUtilPtr<U>& other) : m_p(other.Get()) {
    T::RefAddOf(m_p);
  }
  template <class U>
  mrv_CUtilPtr(mrv_CUtilPtr<U>&& other) noexcept : m_p(other.Bypass()) {}
  ~mrv_CUtilPtr() { T::RefReleaseOf(m_p); }

  mrv_CUtilPtr& operator=(T* p) {
    T::RefAddReleaseOf(p, m_p);
    m_p = p;
    return *this;
  }
  mrv_CUtilPtr& operator=(const mrv_CUtilPtr& other) { return *this = other.m_p; }
  mrv_CUtilPtr& operator=(mrv_CUtilPtr&& other) noexcept {
    if (this != &other) {
      T* old = m_p;
      m_p = other.m_p;
      other.m_p = nullptr;
      T::RefReleaseOf(old);
    }
    return *this;
  }
  // From a pointer to a derived type, which would otherwise reach both the
  // T* and the mrv_CUtilPtr forms above by one conversion each.
  template <class U>
  mrv_CUtilPtr& operator=(const mrv_CUtilPtr<U>& other) {
    return *this = other.Get();
  }
  template <class U>
  mrv_CUtilPtr& operator=(mrv_CUtilPtr<U>&& other) noexcept {
    T* old = m_p;
    m_p = other.Bypass();
    T::RefReleaseOf(old);
    return *this;
  }

  T* Get() const { return m_p; }
  operator T*() const { return m_p; }
  T* operator->() const { return m_p; }
  T& operator*() const { return *m_p; }
  bool IsEmpty() const { return m_p == nullptr; }
  void Reset() { *this = static_cast<T*>(nullptr); }
  // Gives the reference to the caller, who must release it.
  [[nodiscard]] T* Bypass() {
    T* p = m_p;
    m_p = nullptr;
    return p;
  }

 private:
  T* m_p = nullptr;
};

// Creates a counted object and hands it out held, so that no path between
// the new and the first reference can lose it. Without arguments the object
// is default-initialised, as by "new T".
template <class T, class... Args>
mrv_CUtilPtr<T> mrv_UtilNewPtr(Args&&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return mrv_CUtilPtr<T>(new T);
  } else {
    return mrv_CUtilPtr<T>(new T(std::forward<Args>(args)...));
  }
}
