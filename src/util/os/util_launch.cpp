/*
 * Starts other programs, either as a child whose input and output are exchanged character by
 * character, or launched and then left alone. For a child, Receive fills the read buffer that
 * ReadChar decodes, and WriteChar collects bytes until Flush sends them; the result codes of the
 * system calls go through Check. A null m_handle means that there is no process, though bytes
 * already read can still be taken. The static launches get an error text from the platform layer,
 * null for success.
 */
#include "util/os/util_launch.h"

#include <cstring>

#include "sys/sys_unicode.h"
#include "util/base/util_msgutil.h"
#include "util/base/util_systext.h"
#include "util/cont/util_array.h"
#include "util/os/util_cmdline.h"

namespace {

// Info 0 is always the context info.
// Info 1 the command line, info 2 the system's text.
constexpr char c_codeError[] = "util/os/util_launch.error";
constexpr char c_templError[] = "Error during execution of \"[1]\": [#2]";
constexpr char c_codeLaunchFail[] = "util/os/util_launch.launch_fail";
constexpr char c_templLaunchFail[] = "Cannot launch \"[1]\": Error \"[2]\".";
// Info 1 the document or the help page, info 2 the system's text.
constexpr char c_codeOpenFail[] = "util/os/util_launch.launch_shell_fail";
constexpr char c_templOpenFail[] = "Cannot open \"[1]\": Error \"[2]\".";
constexpr char c_codeHelpShow[] = "gui/app/gui_app_res.help_show";
constexpr char c_templHelpShow[] = "Cannot show help \"[1]\": [#2]";

// The floor of 8 keeps both buffers workable: WriteChar wants 8 free bytes for a character, and
// Receive needs room behind the bytes of a cut one.
int BufSizeOf(int size) { return size < 1 ? 4096 : size < 8 ? 8 : size; }

// A text of the platform layer from mrv_SysNewArrayFunc, as a string.
mrv_CUtilStr TakeArrayText(char* text) {
  const mrv_CUtilOwnArray<char> owned(text);
  return mrv_CUtilStr(owned.Get());
}

// A command line split by the command line's own rules, as the argument
// vector of the system call (null-terminated); the texts live as long as it.
class ArgVec {
 public:
  explicit ArgVec(const mrv_CUtilStr& cmdLine) {
    mrv_CUtilCmdLine split;
    split.AssignLine(nullptr, mrv_CUtilStr(), cmdLine);
    for (int i = 0; i < split.GetCurArgCnt(); ++i) m_args.InsertBack(split.GetCurArgStr(i));
    // A second loop, because an array that still grows could move its strings and leave earlier
    // pointers dangling.
    for (int i = 0; i < m_args.GetCnt(); ++i) m_ptrs.InsertBack(m_args[i].GetChars());
    // "sort -r" gives "sort", "-r", null. The null also means that index 0 exists for an empty
    // command line, as Get needs.
    m_ptrs.InsertBack(nullptr);
  }
  const char* const* Get() const { return &m_ptrs.GetAtRaw(0); }

 private:
  mrv_CUtilArray<mrv_CUtilStr> m_args;
  mrv_CUtilArray<const char*> m_ptrs;
};

}  // namespace

mrv_CUtilLaunchCtrl::mrv_CUtilLaunchCtrl(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                         const mrv_CUtilStr& cmdLine,
                                         const mrv_CUtilStr& workingDir, int bufSize)
    : m_handler(handler),
      m_info(info),
      m_cmdLine(cmdLine),
      m_workingDir(workingDir),
      m_bufSize(BufSizeOf(bufSize)),
      m_reporting(true) {
  m_readBuf.Alloc(m_bufSize);
  m_writeBuf.Alloc(m_bufSize);
  const ArgVec args(cmdLine);
  Check(mrv_SysLaunchCreate(m_handle, args.Get(), workingDir.GetChars()));
}

// The source is not const because TakeOver empties it, as a move would; temporaries and const
// objects cannot be copied.
mrv_CUtilLaunchCtrl::mrv_CUtilLaunchCtrl(mrv_CUtilLaunchCtrl& other) : mrv_CUtilPtrBase(other) {
  TakeOver(other);
}

mrv_CUtilLaunchCtrl& mrv_CUtilLaunchCtrl::operator=(mrv_CUtilLaunchCtrl& other) {
  if (this == &other) return *this;
  Close();
  TakeOver(other);
  return *this;
}

mrv_CUtilLaunchCtrl::~mrv_CUtilLaunchCtrl() { Close(); }

// The counts go with the buffers they count.
void mrv_CUtilLaunchCtrl::TakeOver(mrv_CUtilLaunchCtrl& other) {
  m_handler = other.m_handler;
  m_info = other.m_info;
  m_cmdLine = other.m_cmdLine;
  m_workingDir = other.m_workingDir;
  m_bufSize = other.m_bufSize;
  m_readBuf = other.m_readBuf;
  m_readCnt = other.m_readCnt;
  m_readPos = other.m_readPos;
  m_end = other.m_end;
  m_writeBuf = other.m_writeBuf;
  m_writeLen = other.m_writeLen;
  m_reporting = other.m_reporting;
  m_handle = other.m_handle;
  // With the handle left in place, both destructors would destroy it. The zero counts keep reads
  // and Flush on the source away from buffers it no longer has.
  other.m_handle = nullptr;
  other.m_readCnt = other.m_readPos = other.m_writeLen = 0;
}

void mrv_CUtilLaunchCtrl::Check(int code) {
  if (code == 0 || !m_reporting) return;
  // Cleared before the report, which may throw: later failures of the same process then stay
  // silent in either case.
  m_reporting = false;
  const mrv_CUtilStr text = TakeArrayText(mrv_SysLaunchAllocErrorTextOfCode(code));
  mrv_UtilMsgReportOrThrow(m_handler.Get(),
                           mrv_CUtilMsg(c_codeError, c_templError, {m_info, m_cmdLine, text}));
}

bool mrv_CUtilLaunchCtrl::IsRunning() {
  bool running = false;
  if (m_handle != nullptr) Check(mrv_SysLaunchIsRunning(m_handle, running));
  return running;
}

int mrv_CUtilLaunchCtrl::GetExitCode() {
  int code = -1;
  if (m_handle != nullptr) Check(mrv_SysLaunchGetExitCode(m_handle, code));
  return code;
}

// Decodes the unread bytes without consuming them; the parser returns true while it needs more.
// Unread E2 82 gives false, E2 82 AC gives true. The loop stops at the first complete character.
bool mrv_CUtilLaunchCtrl::HasWholeChar() const {
  int state = 0;
  int ch = 0;
  for (int i = m_readPos; i < m_readCnt; ++i) {
    if (!mrv_SysUnicodeParseChar(state, ch, m_readBuf[i])) return true;
  }
  return false;
}

// A read may end inside a character: its first bytes move to the front and
// the next read goes after them, so that the character comes out whole.
void mrv_CUtilLaunchCtrl::Receive() {
  const int kept = m_readCnt - m_readPos;
  std::memmove(m_readBuf.Get(), m_readBuf.Get() + m_readPos, static_cast<size_t>(kept));
  m_readPos = 0;
  m_readCnt = kept;
  int count = 0;
  bool end = false;
  // There is room left: IsAvail calls this only with no whole character buffered, so kept is at
  // most a cut character. With 2 bytes kept in a buffer of 8, up to 6 are read, starting at offset
  // 2.
  Check(mrv_SysLaunchRead(m_handle, m_bufSize - kept, m_readBuf.Get() + kept, count, end));
  m_readCnt += count;
  m_end = end;
}

bool mrv_CUtilLaunchCtrl::IsAvail() {
  // One read at most per call. If it still does not complete a character, the answer is false and
  // the caller asks again.
  if (!HasWholeChar() && m_handle != nullptr && !m_end) Receive();
  // Once nothing more can come, a cut character is handed out as it is.
  const bool isFinal = m_end || m_handle == nullptr;
  return HasWholeChar() || (isFinal && m_readPos < m_readCnt);
}

void mrv_CUtilLaunchCtrl::ReadChar(int& ch, bool& end) {
  ch = 0;
  if (IsAvail()) {
    // Past the data comes only the end of a cut character: 0 ends it as
    // malformed.
    int state = 0;
    while (mrv_SysUnicodeParseChar(state, ch, m_readPos < m_readCnt ? m_readBuf[m_readPos++] : 0)) {
    }
  }
  // Worked out after the character is taken, so the last one can arrive together with end: callers
  // must use ch before they stop on end.
  end = m_end && m_readPos >= m_readCnt;
}

void mrv_CUtilLaunchCtrl::WriteChar(int ch) {
  if (m_writeBuf.IsEmpty()) return;  // taken over
  // The loop below does not check for space, so 8 bytes must be free here. With a size of 4096, a
  // length of 4088 still takes a character, while 4089 is flushed first.
  if (m_bufSize < m_writeLen + 8) Flush();
  int state = 0;
  char unit = 0;
  while (mrv_SysUnicodeExpandChar(state, unit, ch)) m_writeBuf[m_writeLen++] = unit;
}

void mrv_CUtilLaunchCtrl::Flush() {
  // Reset before the write, whose error may throw; otherwise the next Flush would send the same
  // bytes again.
  const int length = m_writeLen;
  m_writeLen = 0;
  if (m_handle != nullptr) Check(mrv_SysLaunchWriteWait(m_handle, length, m_writeBuf.Get()));
}

void mrv_CUtilLaunchCtrl::CloseInput() {
  Flush();
  if (m_handle != nullptr) Check(mrv_SysLaunchCloseInput(m_handle));
}

void mrv_CUtilLaunchCtrl::Close() {
  // Nothing is flushed here: characters still in the write buffer are not sent, so call Flush or
  // CloseInput first if the child needs them.
  mrv_SysLaunchDestroy(m_handle);
  m_handle = nullptr;
  m_reporting = false;
}

void mrv_CUtilLaunchWork::LaunchCmdLine(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                        const mrv_CUtilStr& cmdLine, const mrv_CUtilStr& workingDir,
                                        bool wait) {
  const ArgVec args(cmdLine);
  char* error = mrv_SysLaunchCmdLineAllocError(args.Get(), workingDir.GetChars(), wait);
  if (error == nullptr) return;
  const mrv_CUtilStr text = mrv_UtilTakeSysText(error);
  mrv_UtilMsgReportOrThrow(
      handler, mrv_CUtilMsg(c_codeLaunchFail, c_templLaunchFail, {info, cmdLine, text}));
}

void mrv_CUtilLaunchWork::LaunchOpen(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                     const mrv_CUtilStr& document, const mrv_CUtilStr& params,
                                     const mrv_CUtilStr& dir) {
  char* error = mrv_SysLaunchOpenAllocError(document.GetChars(), params.GetChars(), dir.GetChars());
  if (error == nullptr) return;
  const mrv_CUtilStr text = mrv_UtilTakeSysText(error);
  mrv_UtilMsgReportOrThrow(handler,
                           mrv_CUtilMsg(c_codeOpenFail, c_templOpenFail, {info, document, text}));
}

void mrv_CUtilLaunchWork::Navigate(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                   const mrv_CUtilStr& target) {
  char* error = mrv_SysLaunchNavigateAllocError(target.GetChars());
  if (error == nullptr) return;
  // Not mrv_UtilTakeSysText as in the launches above: the way a text is released has to match the
  // way it was allocated.
  const mrv_CUtilStr text = TakeArrayText(error);
  mrv_UtilMsgReportOrThrow(handler,
                           mrv_CUtilMsg(c_codeHelpShow, c_templHelpShow, {info, target, text}));
}

bool mrv_CUtilLaunchWork::IsWindowExisting(const mrv_CUtilStr& title) {
  return mrv_SysLaunchIsWindowExisting(title.GetChars());
}

bool mrv_CUtilLaunchWork::RaiseWindow(const mrv_CUtilStr& title) {
  return mrv_SysLaunchRaiseWindow(title.GetChars());
}
