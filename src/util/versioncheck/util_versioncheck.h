#pragma once

#include "util/base/util_config.h"
#include "util/base/util_str.h"

// The library's identification table: its version and the names its file
// names and compatibility identification are made of. Values that describe
// the build (platform, compiler, configuration) come from the build system.
class MRV_UTIL_API mrv_CUtilGeneral {
 public:
  mrv_CUtilGeneral() = delete;

  // The value of key; "" for an unknown key (keys are exact).
  static mrv_CUtilStr GeneralDefVal(const mrv_CUtilStr& key);
  // text with every "[key]" replaced by its value; not nested, not expanded
  // again; an unclosed "[" takes the rest of the text as its key.
  static mrv_CUtilStr ReplaceGeneralDefs(const mrv_CUtilStr& text);
};

// Facts about the running process.
class MRV_UTIL_API mrv_CUtilBasicInfo {
 public:
  mrv_CUtilBasicInfo() = delete;

  static mrv_CUtilStr GetAppPath();
  // Ends in a delimiter.
  static mrv_CUtilStr GetAppDir();
  static mrv_CUtilStr GetOsInfo();
  static mrv_CUtilStr GetCpuInfo();
};
