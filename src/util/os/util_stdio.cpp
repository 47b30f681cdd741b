/*
 * Shows messages to people on several outputs and decides when an error stops processing. Reported
 * messages, directly written ones and the class's own notes all go through WriteLine, which serves
 * console, debugger output, log and message box in that order and may then throw an abort.
 * SetParam replaces the settings, closes the old log, continues, rotates or creates the new one
 * and writes the basic facts through the same path. The redirection of the standard streams at the
 * end works independently of the evaluator.
 */
#include "util/os/util_stdio.h"

#include <utility>

#include "sys/sys_console.h"
#include "util/base/util_msgutil.h"
#include "util/base/util_strbuf.h"
#include "util/base/util_strlit.h"
#include "util/os/util_filesystem.h"
#include "util/os/util_time.h"
#include "util/stream/util_cachedfile.h"
#include "util/stream/util_file.h"
#include "util/stream/util_textstreampos.h"
#include "util/stream/util_unicodestream.h"
#include "util/versioncheck/util_versioncheck.h"

namespace {

constexpr char c_textErrorCnt[] = "[cnt] errors.";
constexpr char c_textLogHead[] =
    "############################# [timestamp] #############################";
constexpr char c_textClosing[] = "Closing log file \"[filename]\".";
constexpr char c_captionFatal[] = "Fatal error";
constexpr char c_captionError[] = "Error";
constexpr char c_textBoxLog[] =
    "\nError are also written into the log file '[logfile]'. This possibly includes previous "
    "errors which may have caused this error. ";

constexpr char c_textAbout[] = "About: [about]";
constexpr char c_textTimeStamp[] = "Time stamp: [timestamp]";
constexpr char c_textIdentific[] = "Engine identification: [identific]";
constexpr char c_textDesc[] = "Engine description: [desc]";
constexpr char c_textCompany[] = "Engine company: [company]";
constexpr char c_textOsInfo[] = "OS info: [info]";
constexpr char c_textCpuInfo[] = "CPU info: [info]";
constexpr char c_textAppPath[] = "Application path: [path]";
constexpr char c_textCurDir[] = "Current directory: [path]";
constexpr char c_textLogging[] = "Writing to log file \"[filename]\" using format \"[format]\".";
constexpr char c_textNoLogging[] = "Not writing into a log file.";

// A setting shown as one of two notes.
struct SwitchNote {
  // A pointer to member names the switch without a settings object; SwitchText applies it to the
  // one it is given.
  bool mrv_CUtilStdIoParam::*flag;
  const char* enabled;
  const char* disabled;
};

constexpr SwitchNote c_switchNotes[] = {
    {&mrv_CUtilStdIoParam::StdOut, "Stdout: Enabled.", "Stdout: Disabled."},
    {&mrv_CUtilStdIoParam::StdErr, "Stderr: Enabled.", "Stderr: Disabled."},
    {&mrv_CUtilStdIoParam::DebugOutput, "Logging to debug output: Enabled.",
     "Logging to debug output: Disabled."},
    {&mrv_CUtilStdIoParam::ErrorMsgBox, "Error messages boxes: Enabled.",
     "Error messages boxes: Disabled."},
    {&mrv_CUtilStdIoParam::FatalMsgBox, "Fatal error message boxes: Enabled.",
     "Fatal error message boxes: Disabled."},
    {&mrv_CUtilStdIoParam::InstantAbort, "Instant abort after error: Enabled.",
     "Instant abort after error: Disabled."},
    {&mrv_CUtilStdIoParam::OpportuneAbort, "Opportune abort after error: Enabled.",
     "Opportune abort after error: Disabled."},
};
// Kept out of the table because WriteBasic writes it after the note about the log file.
constexpr SwitchNote c_lineFlushNote = {&mrv_CUtilStdIoParam::LogLineFlush,
                                        "Log file line flush: Enabled.",
                                        "Log file Line flush: Disabled."};

// Open modes of the log: an existing file for reading and writing, where a
// missing one is no failure; else created (or opened) for both.
constexpr int c_modeOpenExisting = 0x4E;
constexpr int c_modeCreate = 0x0F;
constexpr int c_defaultCacheSize = -1;
constexpr int c_timeStampFracDigits = 3;

// Fills one key only. A further Replace on the result would also search the value just put in, so
// with two keys the order matters, as in WriteBasic.
mrv_CUtilStr Fill(const char* templ, const char* key, const mrv_CUtilStr& value) {
  mrv_CUtilStrBuf buf(templ);
  buf.Replace(key, value);
  return buf;
}

const char* SwitchText(const mrv_CUtilStdIoParam& param, const SwitchNote& note) {
  return param.*note.flag ? note.enabled : note.disabled;
}

mrv_CUtilStr TimeStamp() { return mrv_CUtilTimeUtil::GetTimeStampExtended(c_timeStampFracDigits); }

// A file name as the notes show it: the body of a double-quoted literal.
mrv_CUtilStr QuoteName(const mrv_CUtilStr& name) {
  return mrv_CUtilStrLit::ExpandStr(name, false, '"', '\'');
}

// The format of an existing log, from its byte order mark; one without a
// mark is in format 1.
int FormatOfLog(mrv_CUtilStream* log) {
  log->SetPos(0);
  int format = 0;
  mrv_CUtilUnicodeStream::ReadChar(log, format);
  return mrv_CUtilUnicodeStream::IsValidFormat(format) ? format : c_mrvUnicodeFormatAscii;
}

}  // namespace

mrv_CUtilStdIo::mrv_CUtilStdIo() {
  // Makes the evaluator usable before any SetParam; the defaults of the settings alone would
  // switch every output off.
  m_param.StdOut = true;
  m_param.StdErr = true;
  m_param.StdOutFlush = true;
  m_param.StdErrFlush = true;
  m_param.DebugOutput = true;
  m_param.InstantAbort = true;
  m_param.OpportuneAbort = true;
  // Without a standard error, a box is the only way an error is seen.
  const bool boxes = !mrv_SysStdErrPresent();
  m_param.ErrorMsgBox = boxes;
  m_param.FatalMsgBox = boxes;
}

mrv_CUtilStdIo::~mrv_CUtilStdIo() {
  // A failing log must not take the process down on its way out.
  try {
    Flush();
  } catch (...) {
  }
  // A block of its own, so that the log is still closed when the flush has failed.
  try {
    CloseFile();
  } catch (...) {
  }
}

void mrv_CUtilStdIo::SetParam(const mrv_CUtilStdIoParam& param) {
  // Replaced before OpenFile, so the old log's closing note already follows the new switches: with
  // StdOut now off, it no longer appears on the console. If the new log cannot be created, these
  // settings stay in force without a log.
  m_param = param;
  OpenFile();
  // Comes after OpenFile so that the facts also land in the new log and name the format it really
  // uses.
  WriteBasic();
  Flush();
}

void mrv_CUtilStdIo::WriteInfo(const mrv_CUtilStr& text) { WriteLine(c_mrvMsgModeNote, text); }

void mrv_CUtilStdIo::WriteError(const mrv_CUtilStr& text) { WriteLine(c_mrvMsgModeError, text); }

void mrv_CUtilStdIo::WriteFatal(const mrv_CUtilStr& text) { WriteLine(c_mrvMsgModeFatal, text); }

void mrv_CUtilStdIo::WriteErrorCnt() {
  mrv_CUtilStrBuf cnt;
  cnt.AppendInt(m_errorCnt);
  WriteInfo(Fill(c_textErrorCnt, "[cnt]", cnt));
}

mrv_CUtilStr mrv_CUtilStdIo::GetLogFilePath() { return mrv_CUtilStream::GetNameOf(m_log); }

void mrv_CUtilStdIo::Flush() {
  if (m_param.StdOut) mrv_SysStdOutFlush();
  if (m_param.StdErr) mrv_SysStdErrFlush();
  if (m_log) m_log->Flush();
}

void mrv_CUtilStdIo::MsgEvalReport(int mode, const mrv_CUtilMsg& msg) {
  // Only the context info at the front is rewritten by PosFormat; the rest is joined on unchanged.
  // Texts given to WriteInfo, WriteError and WriteFatal skip this step.
  const mrv_CUtilStr text = msg.CalcStdText();
  const mrv_CUtilStr ctxInfo = mrv_CUtilTextStreamPos::ReformatInfo(
      mrv_CUtilMsg::CalcPrimInfoOfText(text), m_param.PosFormat);
  WriteLine(mode, ctxInfo + mrv_CUtilMsg::CalcPrimInfoFollowOfText(text));
}

// Relies on the modes rising from note through error and fatal to the fatal one that does not
// abort. The throw comes last, so the message has gone to the outputs before processing stops. An
// error with InstantAbort off and OpportuneAbort on is counted and sets m_abortWanted, but throws
// only if the user asks for it in a box.
void mrv_CUtilStdIo::WriteLine(int mode, const mrv_CUtilStr& text) {
  bool aborts = mode >= c_mrvMsgModeFatal;
  if (mode >= c_mrvMsgModeError) {
    ++m_errorCnt;
    // Throws nothing: MsgEvalWantAbort passes the wish on to whoever asks. ResetErrorCnt clears
    // the count but not this flag.
    if (m_param.OpportuneAbort) m_abortWanted = true;
    if (m_param.InstantAbort) aborts = true;
  }

  mrv_CUtilStrBuf line(TimeStamp());
  line.AppendChar(' ');
  line.AppendChar(static_cast<char>(mrv_CUtilMsgHandler::GetModeLetter(mode)));
  line.AppendChar(' ');
  line.Append(text);

  WriteConsole(mode, text);
  if (m_param.DebugOutput) {
    // The newline is for the debugger output alone; WriteLog ends its line itself, so it is taken
    // off again.
    line.AppendChar('\n');
    mrv_SysDebugOutput(line.GetChars());
    line.DeleteLastChar();
  }
  if (m_log) {
    WriteLog(line);
    if (m_param.LogLineFlush) m_log->Flush();
  }
  // Done whatever the flush switches say, so that the message is out before a box waits for an
  // answer or the abort unwinds.
  if (mode >= c_mrvMsgModeFatal) Flush();

  // ErrorMsgBox alone covers fatal messages too, while FatalMsgBox alone gives plain errors no
  // box.
  const bool box = (mode >= c_mrvMsgModeFatal && m_param.FatalMsgBox) ||
                   (mode >= c_mrvMsgModeError && m_param.ErrorMsgBox);
  if (box && !m_boxesOff && ShowMsgBox(mode, text, aborts)) aborts = true;

  // The fourth mode is shown as fatal but never stops the caller.
  if (aborts && mode < c_mrvMsgModeFatalNoAbort) {
    // Both flags must be set before the throw. Errors reported while the abort unwinds then still
    // reach the other outputs but open no further boxes.
    m_boxesOff = true;
    m_abortWanted = true;
    mrv_CUtilMsgAbort::FatalErrorMsgAbort();
  }
}

void mrv_CUtilStdIo::WriteConsole(int mode, const mrv_CUtilStr& text) {
  mrv_CUtilStrBuf buf(text);
  buf.AppendChar('\n');
  if (m_param.StdErr && mode >= c_mrvMsgModeError) {
    mrv_SysStdErrWrite(buf.GetChars());
    if (m_param.StdErrFlush) mrv_SysStdErrFlush();
  } else if (m_param.StdOut) {
    mrv_SysStdOutWrite(buf.GetChars());
    if (m_param.StdOutFlush) mrv_SysStdOutFlush();
  }
}

// Needs an open log: WriteLine tests m_log first, and OpenFile calls this only once it is set.
void mrv_CUtilStdIo::WriteLog(const mrv_CUtilStr& line) {
  // Ascii logs keep to ASCII: other characters and backslashes are escaped.
  const mrv_CUtilStr text =
      m_logFormat == c_mrvUnicodeFormatAscii ? mrv_CUtilStrLit::ExpandStr(line, false, 0, 0) : line;
  mrv_CUtilUnicodeStream::WriteStrNewLine(m_log, m_logFormat, text);
}

bool mrv_CUtilStdIo::ShowMsgBox(int mode, const mrv_CUtilStr& text, bool aborts) {
  // Appended rather than substituted, so that neither the text nor the log
  // name can hold a placeholder for the other.
  mrv_CUtilStrBuf body(text);
  if (m_log) body.Append(Fill(c_textBoxLog, "[logfile]", GetLogFilePath()));
  const char* caption = mode == c_mrvMsgModeFatal ? c_captionFatal : c_captionError;
  const int style = aborts ? c_mrvSysMsgBoxAbortIgnore : c_mrvSysMsgBoxAskAbort;
  return mrv_SysMsgBox(caption, body.GetChars(), style) == c_mrvSysMsgBoxAnswerYes;
}

void mrv_CUtilStdIo::OpenFile() {
  // Must come before m_logFormat changes, because the closing note is still written in the old
  // log's format. The new path may also name the same file.
  CloseFile();
  if (m_param.LogFileName.IsEmpty()) return;
  m_logFormat = mrv_CUtilUnicodeStream::IsValidFormat(m_param.LogFormat) ? m_param.LogFormat
                                                                         : c_mrvUnicodeFormatAscii;
  // Taken once, so that the log and its backup carry the same stamp even if the clock moves on in
  // between.
  const mrv_CUtilStr stamp = mrv_CUtilTimeUtil::GetTimeStampCompact(0);
  const mrv_CUtilStr path = Fill(m_param.LogFileName.GetChars(), "$", stamp);
  const mrv_CUtilStr backup = Fill(m_param.LogBackupName.GetChars(), "$", stamp);

  // Any result other than c_openOk leaves m_log empty, which leads to the creating branch at the
  // end.
  const auto existing = mrv_UtilNewPtr<mrv_CUtilCachedFile>();
  if (existing->Open(nullptr, m_param.LogCtxInfo, mrv_CUtilStr(), path, c_modeOpenExisting,
                     c_defaultCacheSize) == mrv_CUtilFile::c_openOk) {
    m_log = existing.Get();
  }
  // The size is checked only on opening, so a log can grow past the limit during a run. With a
  // limit of 1000, a log of 999 goes on and one of 1000 is moved away.
  if (m_log && m_param.LogMaxSize > 0 && !backup.IsEmpty() &&
      m_log->GetSize() >= m_param.LogMaxSize) {
    // Emptying m_log sends the code into the creating branch below. The explicit Close is needed
    // before the file is moved, since existing still holds the stream and would keep it open.
    const mrv_CUtilPtr<mrv_CUtilStream> old = std::move(m_log);
    old->Close();
    mrv_CUtilFilesystem::MovFile(nullptr, m_param.LogCtxInfo, path, backup, true);
  }
  if (m_log && m_log->GetSize() > 0) {
    // A log goes on in its own format, whatever this run would choose:
    // one file never mixes encodings.
    m_logFormat = FormatOfLog(m_log);
    // FormatOfLog has read from the start; without this step new lines would overwrite old ones.
    m_log->SetPos(m_log->GetSize());
  } else if (m_log) {
    // An existing but empty file has no format to keep and begins like a new one.
    mrv_CUtilUnicodeStream::WriteHead(m_log, m_logFormat);
  } else {
    m_log = mrv_UtilNewPtr<mrv_CUtilCachedFile>(nullptr, m_param.LogCtxInfo, mrv_CUtilStr(), path,
                                                c_modeCreate, c_defaultCacheSize);
    mrv_CUtilUnicodeStream::WriteHead(m_log, m_logFormat);
  }
  // Sets this run apart from the one before. Written directly, the heading stays out of the other
  // outputs and carries no mode letter.
  WriteLog(mrv_CUtilStr());
  WriteLog(Fill(c_textLogHead, "[timestamp]", TimeStamp()));
}

void mrv_CUtilStdIo::CloseFile() {
  if (!m_log) return;
  // Written while m_log is still set, so that the note becomes the last line of the log it speaks
  // of.
  WriteInfo(Fill(c_textClosing, "[filename]", QuoteName(m_log->GetName())));
  // Released even when closing fails.
  const mrv_CUtilPtr<mrv_CUtilStream> log = std::move(m_log);
  log->Close();
}

void mrv_CUtilStdIo::WriteBasic() {
  WriteInfo(Fill(c_textAbout, "[about]", m_param.About));
  WriteInfo(Fill(c_textTimeStamp, "[timestamp]", TimeStamp()));
  WriteInfo(Fill(c_textIdentific, "[identific]", mrv_CUtilGeneral::GeneralDefVal("ident_exe")));
  WriteInfo(Fill(c_textDesc, "[desc]", mrv_CUtilGeneral::GeneralDefVal("info_desc")));
  WriteInfo(Fill(c_textCompany, "[company]", mrv_CUtilGeneral::GeneralDefVal("info_company")));
  WriteInfo(Fill(c_textOsInfo, "[info]", mrv_CUtilBasicInfo::GetOsInfo()));
  WriteInfo(Fill(c_textCpuInfo, "[info]", mrv_CUtilBasicInfo::GetCpuInfo()));
  WriteInfo(Fill(c_textAppPath, "[path]", mrv_CUtilBasicInfo::GetAppPath()));
  WriteInfo(Fill(c_textCurDir, "[path]", mrv_CUtilFilesystem::GetCurDirSilent()));
  for (const SwitchNote& note : c_switchNotes) {
    WriteInfo(SwitchText(m_param, note));
  }
  if (m_log) {
    // The format first: its value never holds "[filename]".
    mrv_CUtilStrBuf text(c_textLogging);
    text.Replace("[format]", mrv_CUtilUnicodeStream::GetFormatStr(m_logFormat));
    text.Replace("[filename]", QuoteName(m_log->GetName()));
    WriteInfo(text);
  } else {
    WriteInfo(c_textNoLogging);
  }
  WriteInfo(SwitchText(m_param, c_lineFlushNote));
}

mrv_CUtilRedirect::mrv_CUtilRedirect(const mrv_CUtilStr& stdoutPath,
                                     const mrv_CUtilStr& stderrPath) {
  // On success freopen returns the stream itself, so the member marks what this object has
  // redirected. It stays null for an empty path or a failure, and the destructor then leaves the
  // stream alone. Mode "w" empties an existing file.
  if (!stdoutPath.IsEmpty()) m_stdout = std::freopen(stdoutPath.GetChars(), "w", stdout);
  if (!stderrPath.IsEmpty()) m_stderr = std::freopen(stderrPath.GetChars(), "w", stderr);
}

namespace {

// Closes the file behind a standard stream. The stream itself stays usable
// and writes nowhere: a closed standard stream would be undefined to use,
// and its descriptor could be handed to the next file opened.
void CloseRedirected(std::FILE* stream) {
  std::fflush(stream);
  (void)std::freopen("/dev/null", "w", stream);
}

}  // namespace

mrv_CUtilRedirect::~mrv_CUtilRedirect() {
  // The earlier target is not restored, so redirections of one stream do not nest: after an inner
  // one ends, output no longer reaches the outer one's file.
  if (m_stdout) CloseRedirected(m_stdout);
  if (m_stderr) CloseRedirected(m_stderr);
}
