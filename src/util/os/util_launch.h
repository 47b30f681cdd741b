#pragma once

#include "sys/sys_launch.h"
#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ownarray.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"

// Starting other programs. A command line is split into arguments by the
// rules of mrv_CUtilCmdLine::AssignLine (blanks separate, an argument that
// starts with a double quote runs to the next one, with literal escapes),
// and the program runs directly, never through a shell: no character of an
// argument has a meaning of its own. Failures are reported as errors
// through the handler (thrown without one).

// A child process whose standard input and output the caller exchanges
// character by character, in UTF-8 both ways. Only sending the write buffer
// waits (Flush, CloseInput, a WriteChar that finds the buffer full): until
// the child has taken the bytes or has closed its input. Only the first
// error of a process is reported; a program that cannot start is that
// error, and then has no exit code.
class MRV_UTIL_API mrv_CUtilLaunchCtrl : public mrv_CUtilPtrBase {
 public:
  // Starts the process. A bufSize below 1 becomes 4096, one below 8
  // becomes 8; both buffers have that size.
  mrv_CUtilLaunchCtrl(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                      const mrv_CUtilStr& cmdLine, const mrv_CUtilStr& workingDir, int bufSize);
  // Take over the process and both buffers. The source keeps neither: what
  // is called on it later does nothing.
  mrv_CUtilLaunchCtrl(mrv_CUtilLaunchCtrl& other);
  mrv_CUtilLaunchCtrl& operator=(mrv_CUtilLaunchCtrl& other);
  ~mrv_CUtilLaunchCtrl() override;

  bool IsRunning();
  // -1 while the process runs, and without a process.
  int GetExitCode();
  // True when a whole character is there to read; never waits.
  bool IsAvail();
  // ch is the next character, 0 when none is there now (-1 for a malformed
  // sequence). end tells that the output has ended and all of it was read.
  void ReadChar(int& ch, bool& end);
  // Buffered; a full buffer is sent on its own.
  void WriteChar(int ch);
  void Flush();
  // Flushes, then the child sees the end of its input (a filter such as
  // sort answers only then).
  void CloseInput();
  // The process is not stopped: it sees the end of its input and output.
  void Close();

  mrv_CUtilMsgHandler* GetMsgHandler() const { return m_handler; }
  mrv_CUtilStr GetInfo() const { return m_info; }
  mrv_CUtilStr GetCmdLine() const { return m_cmdLine; }
  mrv_CUtilStr GetWorkingDir() const { return m_workingDir; }

 private:
  void TakeOver(mrv_CUtilLaunchCtrl& other);
  void Check(int code);
  bool HasWholeChar() const;
  void Receive();

  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
  mrv_CUtilStr m_info;
  mrv_CUtilStr m_cmdLine;
  mrv_CUtilStr m_workingDir;
  int m_bufSize = 0;
  mrv_CUtilOwnArray<char> m_readBuf;
  int m_readCnt = 0;
  int m_readPos = 0;
  bool m_end = false;
  mrv_CUtilOwnArray<char> m_writeBuf;
  int m_writeLen = 0;
  bool m_reporting = false;
  mrv_CSysLaunchHandleImp* m_handle = nullptr;
};

// Launches that nobody controls afterwards.
class MRV_UTIL_API mrv_CUtilLaunchWork {
 public:
  // With wait, returns once the program has ended. The program shares the
  // caller's standard streams.
  static void LaunchCmdLine(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                            const mrv_CUtilStr& cmdLine, const mrv_CUtilStr& workingDir, bool wait);
  // A document with the desktop's application for it; params and dir are
  // for openers that take them (xdg-open does not).
  static void LaunchOpen(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                         const mrv_CUtilStr& document, const mrv_CUtilStr& params,
                         const mrv_CUtilStr& dir);
  // A help page, a file or an address.
  static void Navigate(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                       const mrv_CUtilStr& target);
  // Without a window system both are false.
  static bool IsWindowExisting(const mrv_CUtilStr& title);
  static bool RaiseWindow(const mrv_CUtilStr& title);
};
