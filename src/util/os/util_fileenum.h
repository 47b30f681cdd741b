#pragma once

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_str.h"
#include "util/cont/util_array.h"

// Lists the files and directories that match a pattern ("dir/*.txt"),
// optionally in all subdirectories too.
class MRV_UTIL_API mrv_CUtilFileEnum {
 public:
  mrv_CUtilFileEnum() = delete;

  static constexpr int c_flagRecursive = 1;
  static constexpr int c_flagFiles = 2;
  static constexpr int c_flagDirs = 4;

  // Appends to result (which is not cleared) each match as the pattern's
  // directory part followed by the name; directories end in "/". The files
  // of a directory come before the contents of its subdirectories, which
  // are visited in the order the system lists them. With a handler an OS
  // failure is reported as an error and the enumeration goes on; without
  // one it is thrown.
  static void FileEnum(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                       mrv_CUtilArray<mrv_CUtilStr>& result, const mrv_CUtilStr& pattern,
                       int flags);
};
