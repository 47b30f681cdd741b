#pragma once

#include <cstdint>

#include "sys/sys_config.h"

// Files. A handle is a POSIX file descriptor; c_mrvSysFileNone means that
// no file is open. Every call returns 0 or an errno value; a failing call
// leaves its output arguments as they were, except where it says otherwise.
// Nothing is buffered here: each call is one system call (or a few for the
// position queries).
typedef int mrv_SysFileHandle;
constexpr mrv_SysFileHandle c_mrvSysFileNone = -1;

// Open mode bits. At least one of Read and Write; at least one of Create
// and Existing (both: open the file, creating it when missing); any other
// combination fails with EINVAL. Create alone also opens a file that exists
// (add Empty to start it afresh). Handles are not inherited by child
// processes, and a directory is no file: opening one fails with EISDIR.
constexpr int c_mrvSysFileCreate = 0x1;          // create the file when it is missing
constexpr int c_mrvSysFileRead = 0x2;            // open for reading
constexpr int c_mrvSysFileWrite = 0x4;           // open for writing
constexpr int c_mrvSysFileExisting = 0x8;        // open the file when it exists
constexpr int c_mrvSysFileAppend = 0x10;         // every write goes to the end
constexpr int c_mrvSysFileEmpty = 0x20;          // empty an existing file
constexpr int c_mrvSysFileSequential = 0x40;     // access hint: front to back
constexpr int c_mrvSysFileRandom = 0x80;         // access hint: anywhere (wins over Sequential)
constexpr int c_mrvSysFileWriteThrough = 0x100;  // each write reaches the disk

// Error kinds of mrv_SysFileGetErrorKind.
constexpr int c_mrvSysFileErrorOther = 0;
constexpr int c_mrvSysFileErrorMissing = 1;  // the file or a directory on its path does not exist
constexpr int c_mrvSysFileErrorAccess = 2;   // no permission

// On failure the handle stays c_mrvSysFileNone.
MRV_SYS_API int mrv_SysFileOpen(mrv_SysFileHandle& handle, const char* path, int mode);
// The handle is closed even when the call reports a failure.
MRV_SYS_API int mrv_SysFileClose(mrv_SysFileHandle handle);
// done is the number of bytes delivered; at the end of the file that is
// fewer than size with a success code. Interrupted and short reads are
// resumed until size bytes or the end of the file.
MRV_SYS_API int mrv_SysFileRead(mrv_SysFileHandle handle, void* data, int size, int& done);
// All size bytes, or a failure.
MRV_SYS_API int mrv_SysFileWrite(mrv_SysFileHandle handle, const void* data, int size);
MRV_SYS_API int mrv_SysFileGetPos(mrv_SysFileHandle handle, int64_t& pos);
MRV_SYS_API int mrv_SysFileSetPos(mrv_SysFileHandle handle, int64_t pos);
MRV_SYS_API int mrv_SysFileGetSize(mrv_SysFileHandle handle, int64_t& size);
// Size minus position, never below 0.
MRV_SYS_API int mrv_SysFileGetRest(mrv_SysFileHandle handle, int64_t& rest);
// The file ends at the position.
MRV_SYS_API int mrv_SysFileTruncate(mrv_SysFileHandle handle);
// Nothing is held back in user space, so this only checks the handle; use
// mrv_SysFileSync to reach the disk.
MRV_SYS_API int mrv_SysFileFlush(mrv_SysFileHandle handle);
// Data and size on the disk (fsync).
MRV_SYS_API int mrv_SysFileSync(mrv_SysFileHandle handle);
// The position is at or past the size.
MRV_SYS_API int mrv_SysFileIsEnd(mrv_SysFileHandle handle, bool& isEnd);

MRV_SYS_API int mrv_SysFileGetErrorKind(int code);
// The text of an error code (never null, also for an unknown code), freed by
// the caller with mrv_SysFreeFunc.
[[nodiscard]] MRV_SYS_API char* mrv_SysFileAllocErrorText(int code);

// Test hook: when set, it is asked before every write and a non-zero result
// fails the write with that code, writing nothing.
typedef int (*mrv_SysFileWriteHook)(mrv_SysFileHandle handle, int size);
extern MRV_SYS_API mrv_SysFileWriteHook mrv_SysFileWriteFaultFunc;
