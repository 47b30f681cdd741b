#pragma once

#include <string>
#include <utility>

#include "sys/sys_console.h"

// Collects what goes to the debugger output while it lives, and puts back
// the hook it found, so that no test sees the text of another.
class DebugCapture {
 public:
  DebugCapture() : m_saved(mrv_SysDebugOutputFunc) {
    s_text.clear();
    mrv_SysDebugOutputFunc = [](const char* text) { s_text += text; };
  }
  ~DebugCapture() { mrv_SysDebugOutputFunc = m_saved; }
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  // What came since the start or the last Take.
  static std::string Take() { return std::exchange(s_text, std::string()); }

 private:
  inline static std::string s_text;
  mrv_SysDebugOutputHook m_saved;
};
