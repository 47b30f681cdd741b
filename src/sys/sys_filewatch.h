#pragma once

#include "sys/sys_config.h"

// File watch: the paths that change below a directory, over inotify. The
// watch covers the whole tree: a subdirectory that appears (created or moved
// in) is watched from then on, and what it already holds is reported as
// changed, since it may have been written before its watch was in place.
// Paths are relative to the watched directory, with "/" between components.
//
// What counts as a change of a path: it was created, written, closed after
// writing, deleted, moved away or moved there, or its attributes changed. A
// rename reports the old name and the new one; a path may come several times
// for one save. Links below the directory are not followed.
//
// Every call returns 0 or an errno value. Errors of the watch as a whole end
// it: the watched directory deleted or moved away (ENOENT), the kernel's
// queue overflowed so that changes were lost (ENOBUFS), no room for another
// watch (ENOSPC). Its paths so far are delivered first; then every query
// returns the code.
struct mrv_CSysFileWatchImp;

// dir must be a directory (ENOTDIR otherwise). On failure the handle is null.
MRV_SYS_API int mrv_SysFileWatchCreate(mrv_CSysFileWatchImp*& handle, const char* dir);
// The next changed path, or null when there is none now; never waits. The
// path is freed by the caller with mrv_SysDeleteArrayFunc.
MRV_SYS_API int mrv_SysFileWatchAllocQueryPath(mrv_CSysFileWatchImp* handle, char*& path);
// Accepts null.
MRV_SYS_API void mrv_SysFileWatchDestroy(mrv_CSysFileWatchImp* handle);
// Freed by the caller with mrv_SysFreeFunc.
[[nodiscard]] MRV_SYS_API char* mrv_SysFileWatchAllocErrorTextOfCode(int code);
