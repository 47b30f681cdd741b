#pragma once

#include "sys/sys_inet.h"

// The owner of one socket handle (or of none), which it closes. It passes
// the handle on by moving only, which leaves the source without one.
class mrv_CUtilInetSocket {
 public:
  mrv_CUtilInetSocket() = default;
  mrv_CUtilInetSocket(mrv_CUtilInetSocket&& other) noexcept : m_handle(other.Take()) {}
  mrv_CUtilInetSocket& operator=(mrv_CUtilInetSocket&& other) noexcept {
    if (this != &other) Assign(other.Take());
    return *this;
  }
  mrv_CUtilInetSocket(const mrv_CUtilInetSocket&) = delete;
  mrv_CUtilInetSocket& operator=(const mrv_CUtilInetSocket&) = delete;
  ~mrv_CUtilInetSocket() { Destroy(); }

  // Closes the handle held (unless it is handle itself), then holds handle.
  void Assign(mrv_SysInetSocket handle) {
    if (handle == m_handle) return;
    Destroy();
    m_handle = handle;
  }
  // Gives the handle up without closing it.
  [[nodiscard]] mrv_SysInetSocket Take() {
    const mrv_SysInetSocket handle = m_handle;
    m_handle = c_mrvSysInetNoSocket;
    return handle;
  }
  void Destroy() {
    if (!IsOpen()) return;
    (void)mrv_SysInetDestroy(m_handle);
    m_handle = c_mrvSysInetNoSocket;
  }

  mrv_SysInetSocket Get() const { return m_handle; }
  bool IsOpen() const { return m_handle != c_mrvSysInetNoSocket; }

 private:
  mrv_SysInetSocket m_handle = c_mrvSysInetNoSocket;
};
