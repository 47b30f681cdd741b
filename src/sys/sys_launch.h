#pragma once

#include "sys/sys_config.h"

// Process launch. A program is given as its argument vector (argv[0] the
// program, looked up on PATH when it holds no "/"; null-terminated) and run
// directly, never through a shell, so no character of an argument has a
// meaning of its own. An empty working directory keeps the caller's; a
// relative program path is taken from the working directory. A program that
// cannot start (missing, not executable, a missing working directory) fails
// the launch with its errno value; it never shows up as an exit code.
//
// Every descriptor of the platform layer is close-on-exec, so a child
// inherits standard input, output and error, and nothing else of ours.

// A controlled child: its standard input and output are pipes to the caller,
// its standard error is the caller's. Every call returns 0 or an errno value.
struct mrv_CSysLaunchHandleImp;

// On failure the handle is null and no child is left.
MRV_SYS_API int mrv_SysLaunchCreate(mrv_CSysLaunchHandleImp*& handle, const char* const* argv,
                                    const char* workingDir);
MRV_SYS_API int mrv_SysLaunchIsRunning(mrv_CSysLaunchHandleImp* handle, bool& running);
// The exit code once the child has ended (128 plus the signal's number when
// a signal ended it); code is left unchanged while it runs.
MRV_SYS_API int mrv_SysLaunchGetExitCode(mrv_CSysLaunchHandleImp* handle, int& code);
// Never waits: count is what the child has written so far, up to size bytes.
// end is set by a read that delivers nothing because the child has closed
// its output; a read that delivers bytes never sets it.
MRV_SYS_API int mrv_SysLaunchRead(mrv_CSysLaunchHandleImp* handle, int size, char* data, int& count,
                                  bool& end);
// Waits until the child has taken all size bytes, or has closed its input
// (EPIPE). While it waits it keeps taking the child's output, for later
// reads, so that a child that writes before it reads cannot block both.
MRV_SYS_API int mrv_SysLaunchWriteWait(mrv_CSysLaunchHandleImp* handle, int size, const char* data);
// The child sees the end of its input; later writes fail with EPIPE.
MRV_SYS_API int mrv_SysLaunchCloseInput(mrv_CSysLaunchHandleImp* handle);
// Closes the pipes and frees the handle without waiting. A child still
// running is not stopped: it sees the end of its input, and it is reaped
// when it ends. Accepts null.
MRV_SYS_API void mrv_SysLaunchDestroy(mrv_CSysLaunchHandleImp* handle);
// Freed by the caller with mrv_SysDeleteArrayFunc.
[[nodiscard]] MRV_SYS_API char* mrv_SysLaunchAllocErrorTextOfCode(int code);

// Fire and forget: the child shares the caller's standard streams. With wait
// the call returns once the program has ended; without it at once, and the
// child is reaped when it ends. Null on success, otherwise the error text,
// freed by the caller with mrv_SysFreeFunc.
[[nodiscard]] MRV_SYS_API char* mrv_SysLaunchCmdLineAllocError(const char* const* argv,
                                                               const char* workingDir, bool wait);

// A document, a file or an address, handed to the desktop's opener
// (xdg-open on PATH) when a desktop session is there (DISPLAY or
// WAYLAND_DISPLAY set); without one an error text says so. xdg-open takes
// the document alone: the two further texts, the parameters and the
// directory of other systems' openers, are not used. Null on success,
// otherwise the error text, freed by the caller with mrv_SysFreeFunc.
[[nodiscard]] MRV_SYS_API char* mrv_SysLaunchOpenAllocError(const char* document,
                                                            const char* params, const char* dir);
// A help page (a file or an address), shown as Open shows a document. The
// error text is freed by the caller with mrv_SysDeleteArrayFunc.
[[nodiscard]] MRV_SYS_API char* mrv_SysLaunchNavigateAllocError(const char* target);

// No window system is assumed: no window is found, none is raised.
MRV_SYS_API bool mrv_SysLaunchIsWindowExisting(const char* title);
MRV_SYS_API bool mrv_SysLaunchRaiseWindow(const char* title);

// Test hook: how the opener reads the environment (DISPLAY, WAYLAND_DISPLAY,
// PATH); getenv by default.
typedef const char* (*mrv_SysLaunchGetEnvHook)(const char* name);
extern MRV_SYS_API mrv_SysLaunchGetEnvHook mrv_SysLaunchGetEnvFunc;
