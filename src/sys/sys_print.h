#pragma once

#include "sys/sys_config.h"

// Formatted printing into a buffer of size bytes, terminator included.
// Returns the number of characters written, or -1 when the text did not fit
// (the buffer then holds an empty text) or size is 0 or less (nothing is
// written). Follows the C library, so numbers use the process's locale; the
// library's own number conversions do not go through it.
MRV_SYS_API int mrv_SysSnprintf(char* buf, int size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
