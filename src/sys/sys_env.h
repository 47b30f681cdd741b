#pragma once

#include "sys/sys_config.h"

// Facts about the running process. Texts are freed by the caller with
// mrv_SysFreeFunc; null when the system does not tell.

// The path of the running program's executable.
[[nodiscard]] MRV_SYS_API char* mrv_SysAllocAppPath();
// One line on the operating system (name, release, machine).
[[nodiscard]] MRV_SYS_API char* mrv_SysAllocOsInfo();
// One line on the processor (model name and the number of processors).
[[nodiscard]] MRV_SYS_API char* mrv_SysAllocCpuInfo();

// The load-time version check: a module announces the identification of
// its build (interop) and the source that makes the check. This library
// holds the identification of the build it belongs to; a different one is
// a mismatch: a clear message on standard error naming both and the
// source, and the process stops at once (exit status 70) before any code of
// the mismatching module runs. A null interop is a mismatch.
MRV_SYS_API void mrv_SysVersionCheckWith(const char* source, const char* interop);
