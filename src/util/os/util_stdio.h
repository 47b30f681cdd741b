#pragma once

#include <cstdio>

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/stream/util_stream.h"

// Settings of the standard I/O evaluator. Everything off and empty by
// default.
struct MRV_UTIL_API mrv_CUtilStdIoParam {
  mrv_CUtilStdIoParam() = default;
  mrv_CUtilStdIoParam(const mrv_CUtilStdIoParam&) = default;
  mrv_CUtilStdIoParam& operator=(const mrv_CUtilStdIoParam&) = default;
  ~mrv_CUtilStdIoParam() = default;

  mrv_CUtilStr About;  // first line of the basic facts
  bool StdOut = false;
  bool StdErr = false;  // errors go to standard error, else to standard output
  bool StdOutFlush = false;
  bool StdErrFlush = false;
  bool DebugOutput = false;
  bool ErrorMsgBox = false;
  bool FatalMsgBox = false;
  bool InstantAbort = false;    // abort at once after an error
  bool OpportuneAbort = false;  // ask for an abort at the next opportunity
  // Template for context infos that are text positions; empty keeps them.
  mrv_CUtilStr PosFormat;
  int LogFormat = 0;  // a text stream format; an invalid one means ascii
  // Every "$" in the two paths becomes the compact time stamp. No log file
  // without a name, no rotation without a backup name.
  mrv_CUtilStr LogFileName;
  mrv_CUtilStr LogCtxInfo;
  int LogMaxSize = 0;  // an existing log this large is moved away; 0: never
  mrv_CUtilStr LogBackupName;
  bool LogLineFlush = false;
};

// The evaluator that presents messages to people: each report becomes one
// line on the console, optionally on the debugger output and in a log file,
// and for errors in a message box. It counts errors and throws
// mrv_CUtilMsgAbort when the settings (or the user, in a box) want
// processing to stop.
//
// Line: extended time stamp, mode letter and text, separated by blanks. The
// console gets the text alone. Errors go to standard error when it is on,
// everything else (and errors without it) to standard output.
class MRV_UTIL_API mrv_CUtilStdIo : public mrv_CUtilPtrBase, public mrv_CUtilMsgEval {
 public:
  // Console, debugger output and both aborts on; message boxes only when
  // there is no standard error to write to; no log.
  mrv_CUtilStdIo();
  mrv_CUtilStdIo(const mrv_CUtilStdIo&) = delete;
  mrv_CUtilStdIo& operator=(const mrv_CUtilStdIo&) = delete;
  // Flushes and closes the log; failures are swallowed.
  ~mrv_CUtilStdIo() override;

  // Takes the settings, reopens the log and writes the basic facts. A log
  // file that cannot be opened throws the file's error.
  void SetParam(const mrv_CUtilStdIoParam& param);

  void WriteInfo(const mrv_CUtilStr& text);
  void WriteError(const mrv_CUtilStr& text);
  void WriteFatal(const mrv_CUtilStr& text);
  // "[cnt] errors."
  void WriteErrorCnt();
  int GetErrorCnt() const { return m_errorCnt; }
  void ResetErrorCnt() { m_errorCnt = 0; }
  // "" without a log.
  mrv_CUtilStr GetLogFilePath();
  void Flush();

  void MsgEvalDone() override { Flush(); }
  void MsgEvalFlush() override { Flush(); }
  void MsgEvalUpdate() override {}
  void MsgEvalReport(int mode, const mrv_CUtilMsg& msg) override;
  bool MsgEvalIsEnabled(int, mrv_CUtilCoStr) const override { return true; }
  // Stays true once set.
  bool MsgEvalWantAbort() override { return m_abortWanted; }

 private:
  void WriteLine(int mode, const mrv_CUtilStr& text);
  void WriteConsole(int mode, const mrv_CUtilStr& text);
  void WriteLog(const mrv_CUtilStr& line);
  // Whether the user asked to abort.
  bool ShowMsgBox(int mode, const mrv_CUtilStr& text, bool aborts);
  void OpenFile();
  void CloseFile();
  void WriteBasic();

  mrv_CUtilStdIoParam m_param;
  int m_errorCnt = 0;
  mrv_CUtilPtr<mrv_CUtilStream> m_log;
  int m_logFormat = 1;
  bool m_abortWanted = false;
  bool m_boxesOff = false;  // set once this evaluator has thrown an abort
};

// Sends the process's standard output and error into files for its
// lifetime. An empty path leaves that stream alone. The destructor closes
// the files; the streams then write nowhere.
class MRV_UTIL_API mrv_CUtilRedirect {
 public:
  mrv_CUtilRedirect(const mrv_CUtilStr& stdoutPath, const mrv_CUtilStr& stderrPath);
  mrv_CUtilRedirect(const mrv_CUtilRedirect&) = delete;
  mrv_CUtilRedirect& operator=(const mrv_CUtilRedirect&) = delete;
  ~mrv_CUtilRedirect();

 private:
  std::FILE* m_stdout = nullptr;
  std::FILE* m_stderr = nullptr;
};
