#include "util/os/util_fileenum.h"

#include "sys/sys_filesystem.h"
#include "util/base/util_msgutil.h"
#include "util/os/util_filesystem.h"

namespace {

// Message: info 0 the context info, info 1 the pattern, info 2 the error
// code, info 3 the system's text for it. The code gets the error code appended.
constexpr char c_codeOs[] = "util/os/util_fileenum.os";
constexpr char c_templOs[] = "Enumerating \"[1]\": OS error [2]: [#3]";

void ReportEnumError(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                     const mrv_CUtilStr& pattern, int code) {
  mrv_CUtilMsgHandler::ReportWith(handler, c_mrvMsgModeError,
                                  mrv_UtilMsgOfSysError(c_codeOs, c_templOs, info, pattern, code,
                                                        mrv_SysFileEnumAllocErrorText(code)));
}

// One pass of the system enumeration over pattern. The files and directories
// that listFlags ask for go to result; with subdirs given, the directory
// entries are listed too and their names go there. Returns the error code.
int EnumPass(const mrv_CUtilStr& pattern, int listFlags, mrv_CUtilArray<mrv_CUtilStr>& result,
             mrv_CUtilArray<mrv_CUtilStr>* subdirs) {
  const mrv_CUtilStr dir = mrv_CUtilFilesystem::GetDir(pattern);
  const bool files = (listFlags & mrv_CUtilFileEnum::c_flagFiles) != 0;
  const bool dirs = (listFlags & mrv_CUtilFileEnum::c_flagDirs) != 0;
  mrv_SysFileEnumHandle handle = nullptr;
  int code = mrv_SysFileEnumCreate(handle, pattern.GetChars(), files, dirs || subdirs != nullptr);
  while (code == 0 && mrv_SysFileEnumIsAvail(handle)) {
    const mrv_CUtilStr name = mrv_SysFileEnumGetName(handle);
    if (!mrv_SysFileEnumIsDir(handle)) {
      if (files) result.InsertBack(dir + name);
    } else {
      if (dirs) result.InsertBack(mrv_CUtilFilesystem::GetWithDelim(dir + name));
      if (subdirs) subdirs->InsertBack(name);
    }
    code = mrv_SysFileEnumNext(handle);
  }
  mrv_SysFileEnumDestroy(handle);
  return code;
}

}  // namespace

void mrv_CUtilFileEnum::FileEnum(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                 mrv_CUtilArray<mrv_CUtilStr>& result, const mrv_CUtilStr& pattern,
                                 int flags) {
  const mrv_CUtilStr dir = mrv_CUtilFilesystem::GetDir(pattern);
  const mrv_CUtilStr name = mrv_CUtilFilesystem::GetName(pattern);
  const bool descend = (flags & c_flagRecursive) != 0;
  // With "*" the main pass sees every subdirectory; another name needs a
  // second pass over all of them.
  const bool collectInMain = descend && name == "*";

  mrv_CUtilArray<mrv_CUtilStr> subdirs;
  int code = EnumPass(pattern, flags, result, collectInMain ? &subdirs : nullptr);
  if (code == 0 && descend && !collectInMain) code = EnumPass(dir + "*", 0, result, &subdirs);
  if (code != 0) ReportEnumError(handler, info, pattern, code);

  for (int i = 0; i < subdirs.GetCnt(); ++i) {
    const mrv_CUtilStr subdir = mrv_CUtilFilesystem::GetCombinedPath(dir, subdirs[i]);
    FileEnum(handler, info, result, mrv_CUtilFilesystem::GetCombinedPath(subdir, name), flags);
  }
}
