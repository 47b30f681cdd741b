#pragma once

#include "sys/sys_config.h"

// Console output, message boxes and the debugger output.

// The text goes to the standard stream as it is (no line feed added).
MRV_SYS_API void mrv_SysStdOutWrite(const char* text);
MRV_SYS_API void mrv_SysStdOutFlush();
MRV_SYS_API void mrv_SysStdErrWrite(const char* text);
MRV_SYS_API void mrv_SysStdErrFlush();
// Whether the process has a standard error to write to (descriptor 2 is open).
MRV_SYS_API bool mrv_SysStdErrPresent();
// Whether standard error is a terminal, where a person watches it.
MRV_SYS_API bool mrv_SysStdErrIsTerminal();

// Message box styles and answers, as the library uses them.
constexpr int c_mrvSysMsgBoxOk = 0;           // one button: OK
constexpr int c_mrvSysMsgBoxAbortIgnore = 3;  // the line aborts anyway
constexpr int c_mrvSysMsgBoxAskAbort = 7;     // ask whether to abort
constexpr int c_mrvSysMsgBoxAnswerOk = 1;
constexpr int c_mrvSysMsgBoxAnswerYes = 4;  // abort
constexpr int c_mrvSysMsgBoxAnswerNo = 5;

// No window system is assumed. The box is written to standard error as
// "caption: text" and a line feed. With a terminal on standard input and
// standard error, style 7 then asks whether to abort (a line starting with
// 'y' or 'Y' answers 4, anything else 5). Without one, the answer is the
// default button's: 5 for style 7, 1 for the others.
MRV_SYS_API int mrv_SysMsgBox(const char* caption, const char* text, int style);

// The debugger output: a hook whose default writes nowhere. Tests set it
// to catch what is written.
typedef void (*mrv_SysDebugOutputHook)(const char* text);
extern MRV_SYS_API mrv_SysDebugOutputHook mrv_SysDebugOutputFunc;
MRV_SYS_API void mrv_SysDebugOutput(const char* text);
