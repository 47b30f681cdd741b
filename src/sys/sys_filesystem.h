#pragma once

#include <cstdint>

#include "sys/sys_config.h"

// File-system operations and file enumeration. Every call returns 0 or an
// errno value; texts handed out are freed by the caller with mrv_SysFreeFunc.

// A missing path (or one that runs through a file) is no error: the flag is
// false. Links are followed; anything that is not a directory counts as a file.
MRV_SYS_API int mrv_SysFilesystemIsFileExisting(const char* path, bool& flag);
MRV_SYS_API int mrv_SysFilesystemIsDirExisting(const char* path, bool& flag);
MRV_SYS_API int mrv_SysFilesystemCreateDir(const char* path);
MRV_SYS_API int mrv_SysFilesystemDelFile(const char* path);
// An atomic rename. With replace an existing destination is replaced, without
// it the move fails with EEXIST. After the rename the destination's directory
// is synced, so that the move survives a crash; that sync is best effort, as
// the move has happened by then.
MRV_SYS_API int mrv_SysFilesystemMovFile(const char* from, const char* to, bool replace);
// The current directory, ending in "/".
MRV_SYS_API int mrv_SysFilesystemAllocCurDir(char*& text);
MRV_SYS_API int mrv_SysFilesystemChangeCurDir(const char* path);
// The time of the last change, in nanoseconds since 1970-01-01 UTC.
MRV_SYS_API int mrv_SysFilesystemGetFileTime(const char* path, int64_t& time);
[[nodiscard]] MRV_SYS_API char* mrv_SysFilesystemAllocErrorText(int code);

// Paths have no universal (network) form here: always null.
[[nodiscard]] MRV_SYS_API char* mrv_SysWin32ApiAllocUniversalPath(const char* path);

// Enumeration of the entries of one directory whose names match the name part
// of a pattern ("dir/*.txt": "*" any run of characters, "?" one character;
// no other character is special; case counts). "/" and "\" both end the
// directory part; without one the current directory is read. The entries come
// in byte order of their names, without "." and "..". A link counts as what it
// points to, a broken one as a file. Only the names are delivered.
typedef struct mrv_SSysFileEnum* mrv_SysFileEnumHandle;

// On success the handle stands on the first entry (or none). On failure it
// is null. A missing directory is no failure: it has no entries.
MRV_SYS_API int mrv_SysFileEnumCreate(mrv_SysFileEnumHandle& handle, const char* pattern,
                                      bool files, bool dirs);
MRV_SYS_API bool mrv_SysFileEnumIsAvail(mrv_SysFileEnumHandle handle);
// The entry's name, valid until the next call on the handle.
MRV_SYS_API const char* mrv_SysFileEnumGetName(mrv_SysFileEnumHandle handle);
MRV_SYS_API bool mrv_SysFileEnumIsDir(mrv_SysFileEnumHandle handle);
MRV_SYS_API int mrv_SysFileEnumNext(mrv_SysFileEnumHandle handle);
// Accepts null.
MRV_SYS_API void mrv_SysFileEnumDestroy(mrv_SysFileEnumHandle handle);
[[nodiscard]] MRV_SYS_API char* mrv_SysFileEnumAllocErrorText(int code);
