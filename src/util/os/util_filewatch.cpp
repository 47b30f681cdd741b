/*
 * Polls the platform's file watch and hands changed paths to the caller one per call. The direct
 * watch owns a single system handle and passes on reports as they come; the merging one drains it
 * on each query, keeps the paths in a set and takes one out. Callers open, then query until the
 * answer is empty. Since an error closes the watch and may also answer empty, IsOpen tells the two
 * cases apart.
 */
#include "util/os/util_filewatch.h"

#include "util/base/util_msgutil.h"
#include "util/base/util_ownarray.h"
#include "util/base/util_systext.h"
#include "util/os/util_filesystem.h"

namespace {

// Info 0 the context info, info 1 the directory, info 2 the system's text.
constexpr char c_codeCreateFail[] = "util/os/util_filewatch.filewatchcreate_fail";
constexpr char c_templCreateFail[] = "Cannot create filewatch for \"[1]\": Error \"[2]\". ";
constexpr char c_codeQueryFail[] = "util/os/util_filewatch.querypath_fail";
constexpr char c_templQueryFail[] =
    "Error during filewatch for \"[1]\": Error \"[2]\". Closing filewatch. ";

}  // namespace

// m_handle is not in the list and keeps its default null: with the handle copied, two destructors
// would destroy one system watch.
mrv_CUtilFileWatchDirect::mrv_CUtilFileWatchDirect(const mrv_CUtilFileWatchDirect& other)
    : mrv_CUtilPtrBase(other),
      m_handler(other.m_handler),
      m_info(other.m_info),
      m_dir(other.m_dir) {}

mrv_CUtilFileWatchDirect& mrv_CUtilFileWatchDirect::operator=(
    const mrv_CUtilFileWatchDirect& other) {
  // Without this test an assignment to itself would close the watch.
  if (this == &other) return *this;
  Close();
  m_handler = other.m_handler;
  m_info = other.m_info;
  m_dir = other.m_dir;
  return *this;
}

mrv_CUtilFileWatchDirect::~mrv_CUtilFileWatchDirect() { Close(); }

void mrv_CUtilFileWatchDirect::Open(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                    const mrv_CUtilStr& dir) {
  Close();
  m_handler = handler;
  m_info = info;
  m_dir = dir;
  const int code = mrv_SysFileWatchCreate(m_handle, dir.GetChars());
  if (code == 0) return;
  const mrv_CUtilStr text = mrv_UtilTakeSysText(mrv_SysFileWatchAllocErrorTextOfCode(code));
  mrv_UtilMsgReportOrThrow(
      m_handler.Get(), mrv_CUtilMsg(c_codeCreateFail, c_templCreateFail, {m_info, m_dir, text}));
}

mrv_CUtilStr mrv_CUtilFileWatchDirect::QueryPath() {
  if (m_handle == nullptr) return mrv_CUtilStr();
  char* path = nullptr;
  const int code = mrv_SysFileWatchAllocQueryPath(m_handle, path);
  const mrv_CUtilOwnArray<char> owned(path);  // the system watch's paths are arrays
  const mrv_CUtilStr rel(owned.Get());
  if (code == 0) return rel.IsEmpty() ? rel : mrv_CUtilFilesystem::GetCombinedPath(m_dir, rel);
  // Closed before reporting: a handler that throws leaves no dead watch open.
  Close();
  const mrv_CUtilStr text = mrv_UtilTakeSysText(mrv_SysFileWatchAllocErrorTextOfCode(code));
  mrv_UtilMsgReportOrThrow(m_handler.Get(),
                           mrv_CUtilMsg(c_codeQueryFail, c_templQueryFail, {m_info, m_dir, text}));
  return mrv_CUtilStr();
}

void mrv_CUtilFileWatchDirect::Close() {
  // Also reached with a null handle, for instance from Open on a new object.
  mrv_SysFileWatchDestroy(m_handle);
  m_handle = nullptr;
}

void mrv_CUtilFileWatchMerge::Open(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                   const mrv_CUtilStr& dir) {
  m_pending.Reset();
  m_watch.Open(handler, info, dir);
}

mrv_CUtilStr mrv_CUtilFileWatchMerge::QueryPath() {
  // Reports a, b, a leave the set {a, b}: this call gives a, the next b. A watch that fails midway
  // ends the loop too, and what was collected before stays to be handed out.
  for (mrv_CUtilStr path = m_watch.QueryPath(); !path.IsEmpty(); path = m_watch.QueryPath()) {
    m_pending.DefineAt(path);
  }
  const auto* first = m_pending.GetFirstNode();
  if (first == nullptr) return mrv_CUtilStr();
  const mrv_CUtilStr path = first->GetValue();
  m_pending.DeleteAt(path);
  return path;
}
