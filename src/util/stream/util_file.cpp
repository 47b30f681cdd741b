/*
 * Turns stream calls into calls of the system's file layer, and failure codes into messages. Start
 * closes what was open and stores the names, then Open or OpenTemp fills m_handle and OpenResult
 * sorts the outcome. Later operations test m_handle first and hand the system's code to Check,
 * which closes the file before it reports. One failure therefore leaves a closed file, on which
 * further calls do no harm and make no further report.
 */
#include "util/stream/util_file.h"

#include <cstring>

#include "util/base/util_msgutil.h"

namespace {

// Infos: context info, path, error code, system error text.
constexpr char c_codeOs[] = "util/stream/util_file.os";
constexpr char c_templOs[] = "File \"[1]\": OS error [2]: [#3]";
// Infos: context info, path.
constexpr char c_codeReadEof[] = "util/stream/util_file.read_eof";
constexpr char c_templReadEof[] = "File \"[1]\": Reading exceeds end of file.";

// The library's mode bits as the system layer takes them: the low six pass,
// the two reporting bits stay here, and the three above them move down.
int SysModeOf(int mode) { return (mode & 0x3F) | ((mode & 0x700) >> 2); }

// Clears the part of a read buffer that was not filled: with done 4 and size 10, the last 6 bytes.
void ZeroFrom(unsigned char* data, int done, int size) {
  if (done < size) std::memset(data + done, 0, static_cast<size_t>(size - done));
}

}  // namespace

mrv_CUtilFile::mrv_CUtilFile(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                             const mrv_CUtilStr& name, const mrv_CUtilStr& path, int mode) {
  // If the report throws here, the destructor does not run; HandleSysError has closed the file by
  // then.
  Open(handler, ctxInfo, name, path, mode);
}

// Silent because a report may throw, which a destructor must not let out. A temporary file that
// was not committed is dropped here.
mrv_CUtilFile::~mrv_CUtilFile() { CloseSilent(); }

void mrv_CUtilFile::Start(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                          const mrv_CUtilStr& name, const mrv_CUtilStr& path, int mode) {
  // Comes before the fields change, so a failed close is reported to the old handler under the old
  // path.
  Close();
  m_handler = handler;
  // Uses name as it was passed, before the fallback to the path. With both empty, the context info
  // stays empty and only the name becomes the path.
  m_ctxInfo = ctxInfo.IsEmpty() ? name : ctxInfo;
  m_name = name.IsEmpty() ? path : name;
  m_path = path;
  m_mode = mode;
}

// Only the two silent bits in m_mode, which Start has stored, keep a failure from being reported.
// The mode of OpenTemp has neither, so its failures are reported whatever their kind. Without a
// handler the report throws and no result is returned.
int mrv_CUtilFile::OpenResult(int code) {
  if (code == 0) return c_openOk;
  int result = c_openFailed;
  switch (mrv_SysFileGetErrorKind(code)) {
    case c_mrvSysFileErrorMissing:
      if (m_mode & c_silentMissing) return c_openMissing;
      result = c_openMissing;
      break;
    case c_mrvSysFileErrorAccess:
      if (m_mode & c_silentAccess) return c_openAccess;
      result = c_openAccess;
      break;
  }
  HandleSysError(code);
  return result;
}

int mrv_CUtilFile::Open(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                        const mrv_CUtilStr& name, const mrv_CUtilStr& path, int mode) {
  Start(handler, ctxInfo, name, path, mode);
  return OpenResult(mrv_SysFileOpen(m_handle, m_path.GetChars(), SysModeOf(mode)));
}

int mrv_CUtilFile::OpenTemp(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                            const mrv_CUtilStr& name, const mrv_CUtilStr& path) {
  Start(handler, ctxInfo, name, path, c_modeTemp);
  return OpenResult(mrv_SysTempFileOpen(m_temp, m_handle, m_path.GetChars()));
}

bool mrv_CUtilFile::CommitTemp() {
  // Also the case after an earlier failure, which has cleared both handles and made its report
  // then.
  if (m_temp == nullptr || m_handle == c_mrvSysFileNone) return false;
  const int code = mrv_SysTempFileCommit(m_temp, m_handle);
  if (code != 0) {
    HandleSysError(code);
    return false;
  }
  Close();
  return true;
}

// Closing drops a temporary file that was not committed.
void mrv_CUtilFile::DropTemp() {
  // Runs on every close, so for a plain file m_temp is null here. Clearing it afterwards keeps a
  // second close from destroying the same object again.
  mrv_SysTempFileDestroy(m_temp);
  m_temp = nullptr;
}

void mrv_CUtilFile::CloseSilent() {
  DropTemp();
  if (m_handle == c_mrvSysFileNone) return;
  (void)mrv_SysFileClose(m_handle);
  m_handle = c_mrvSysFileNone;
}

void mrv_CUtilFile::HandleSysError(int code) {
  // Closes first because the report may throw, and so that a handler looking at this stream finds
  // it closed already. The code was passed in, so closing cannot lose it.
  CloseSilent();
  mrv_UtilMsgReportOrThrow(m_handler, mrv_UtilMsgOfSysError(c_codeOs, c_templOs, m_ctxInfo, m_path,
                                                            code, mrv_SysFileAllocErrorText(code)));
}

void mrv_CUtilFile::HandleReadEof() {
  CloseSilent();
  mrv_UtilMsgReportOrThrow(m_handler,
                           mrv_CUtilMsg(c_codeReadEof, c_templReadEof, {m_ctxInfo, m_path}));
}

void mrv_CUtilFile::Check(int code) {
  if (code != 0) HandleSysError(code);
}

void mrv_CUtilFile::Close() {
  DropTemp();
  if (m_handle == c_mrvSysFileNone) return;
  const int code = mrv_SysFileClose(m_handle);
  // Cleared before Check: its failure path runs CloseSilent, which would otherwise close the same
  // handle twice.
  m_handle = c_mrvSysFileNone;
  Check(code);
}

void mrv_CUtilFile::Read(int size, unsigned char* data) {
  if (size <= 0) return;
  int done = 0;
  // A closed file counts as 0 bytes read without an error, so the whole buffer is zeroed and the
  // method returns without a report.
  const int code = m_handle == c_mrvSysFileNone ? 0 : mrv_SysFileRead(m_handle, data, size, done);
  // The bytes are zeroed before a report, which may throw.
  ZeroFrom(data, done, size);
  if (m_handle == c_mrvSysFileNone) return;
  if (code != 0) {
    // A system error goes before the end of file, so a read that failed halfway is not reported as
    // merely short.
    HandleSysError(code);
  } else if (done < size) {
    HandleReadEof();
  }
}

void mrv_CUtilFile::Write(int size, const unsigned char* data) {
  if (size <= 0 || m_handle == c_mrvSysFileNone) return;
  Check(mrv_SysFileWrite(m_handle, data, size));
}

int mrv_CUtilFile::ReadPartial(int size, unsigned char* data) {
  if (size <= 0 || m_handle == c_mrvSysFileNone) return 0;
  int done = 0;
  // A short count is a normal result here: no end of file report, and the rest of the buffer is
  // not zeroed.
  Check(mrv_SysFileRead(m_handle, data, size, done));
  return done;
}

int mrv_CUtilFile::WritePartial(int size, const unsigned char* data) {
  if (size <= 0 || m_handle == c_mrvSysFileNone) return 0;
  Check(mrv_SysFileWrite(m_handle, data, size));
  return size;
}

int64_t mrv_CUtilFile::GetPos() {
  int64_t pos = 0;
  if (m_handle != c_mrvSysFileNone) Check(mrv_SysFileGetPos(m_handle, pos));
  return pos;
}

void mrv_CUtilFile::SetPos(int64_t pos) {
  if (m_handle != c_mrvSysFileNone) Check(mrv_SysFileSetPos(m_handle, pos));
}

int64_t mrv_CUtilFile::GetSize() {
  int64_t size = 0;
  if (m_handle != c_mrvSysFileNone) Check(mrv_SysFileGetSize(m_handle, size));
  return size;
}

void mrv_CUtilFile::Truncate() {
  if (m_handle != c_mrvSysFileNone) Check(mrv_SysFileTruncate(m_handle));
}

int64_t mrv_CUtilFile::GetRest() {
  int64_t rest = 0;
  if (m_handle != c_mrvSysFileNone) Check(mrv_SysFileGetRest(m_handle, rest));
  return rest;
}

bool mrv_CUtilFile::IsEnd() {
  // A closed file is at its end, so a loop that reads until IsEnd also stops after a failure has
  // closed the file.
  bool isEnd = true;
  if (m_handle != c_mrvSysFileNone) Check(mrv_SysFileIsEnd(m_handle, isEnd));
  return isEnd;
}

void mrv_CUtilFile::Flush() {
  if (m_handle != c_mrvSysFileNone) Check(mrv_SysFileFlush(m_handle));
}

void mrv_CUtilFile::Sync() {
  if (m_handle != c_mrvSysFileNone) Check(mrv_SysFileSync(m_handle));
}
