/*
 * Wraps vsnprintf, turning a cut-off text into a failure.
 */
#include "sys/sys_print.h"

#include <cstdarg>
#include <cstdio>

int mrv_SysSnprintf(char* buf, int size, const char* format, ...) {
  if (size <= 0) return -1;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buf, static_cast<size_t>(size), format, args);
  va_end(args);
  // n leaves out the terminator: with size 4, "abc" fits but "abcd" (n = 4) does not.
  if (n < 0 || n >= size) {
    buf[0] = 0;
    return -1;
  }
  return n;
}
