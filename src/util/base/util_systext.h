#pragma once

#include "sys/sys_alloc.h"
#include "util/base/util_str.h"

// A text handed out by the platform layer (an ...Alloc... call), as a
// string; the text is freed. Null gives the empty string.
[[nodiscard]] inline mrv_CUtilStr mrv_UtilTakeSysText(char* text) {
  mrv_CUtilStr str(text);
  if (text) mrv_SysFreeFunc(text);
  return str;
}
