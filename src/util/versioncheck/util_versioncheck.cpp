/*
 * Looks up identification values, expands them in text, and checks the build's identification at
 * load time. One constant table serves both single lookups and text expansion, so an unknown key
 * gives the same empty result in either. Constructing a static object runs the check, so no caller
 * has to start it. The process facts are asked of the sys layer on every call; nothing is cached
 * here.
 */
#include "util/versioncheck/util_versioncheck.h"

#include "sys/sys_env.h"
#include "sys/sys_ident.h"
#include "util/base/util_strbuf.h"
#include "util/base/util_systext.h"

namespace {

struct GeneralDef {
  const char* key;
  const char* value;
};

constexpr GeneralDef c_generalDefs[] = {
    {"tag", MRV_IDENT_TAG},
    {"compatib", MRV_IDENT_COMPATIB},
    {"version", MRV_IDENT_VERSION},
    {"date", MRV_IDENT_DATE},
    {"platform", MRV_IDENT_PLATFORM},
    {"ambit", MRV_IDENT_AMBIT},
    {"config", MRV_IDENT_CONFIG},
    {"conform", MRV_IDENT_CONFORM},
    {"variant", MRV_IDENT_VARIANT},
    {"variantname", MRV_IDENT_VARIANTNAME},
    {"module", MRV_IDENT_MODULE},
    {"info_desc", MRV_IDENT_INFO_DESC},
    {"info_company", MRV_IDENT_INFO_COMPANY},
    {"info_copyright", MRV_IDENT_INFO_COPYRIGHT},
    {"interop_interf", MRV_IDENT_INTEROP_INTERF},
    {"interop_exe", MRV_IDENT_INTEROP_EXE},
    {"ident_exe", MRV_IDENT_IDENT_EXE},
    {"dllsuffix", MRV_IDENT_DLLSUFFIX},
};

// The check runs while the library is loaded, before anything can call it.
constexpr char c_checkSource[] = "util/versioncheck/util_versioncheck";

struct LoadTimeCheck {
  LoadTimeCheck() { mrv_SysVersionCheckWith(c_checkSource, MRV_IDENT_INTEROP_EXE); }
};
// The strings it passes are compile-time constants, so the check depends on no other static object
// being constructed first.
const LoadTimeCheck s_loadTimeCheck;

// Where mrv_CUtilFilesystem::GetDir cuts a path: after a "/", "\" or ":".
// The file-system class sits in the layer above this one, since the log
// header of the standard I/O evaluator shows the identification table.
bool IsDirEnd(char ch) { return ch == '/' || ch == '\\' || ch == ':'; }

}  // namespace

mrv_CUtilStr mrv_CUtilGeneral::GeneralDefVal(const mrv_CUtilStr& key) {
  for (const GeneralDef& def : c_generalDefs) {
    if (key == def.key) return mrv_CUtilStr(def.value);
  }
  return mrv_CUtilStr();
}

mrv_CUtilStr mrv_CUtilGeneral::ReplaceGeneralDefs(const mrv_CUtilStr& text) {
  mrv_CUtilStrBuf buf;
  const int len = text.GetLen();
  for (int pos = 0; pos < len; ++pos) {
    if (text[pos] != '[') {
      buf.AppendChar(text[pos]);
      continue;
    }
    // In "a[tag]b" the bracket is at 1 and end becomes 5, so the key is the 3 characters from 2;
    // pos moves to 5 and the loop goes on at "b". Text from the table is never scanned again.
    int end = text.SearchChar(']', pos + 1);
    if (end < 0) end = len;
    buf.Append(GeneralDefVal(text.GetSub(pos + 1, end - pos - 1)));
    pos = end;
  }
  return mrv_CUtilStr(buf);
}

mrv_CUtilStr mrv_CUtilBasicInfo::GetAppPath() { return mrv_UtilTakeSysText(mrv_SysAllocAppPath()); }

mrv_CUtilStr mrv_CUtilBasicInfo::GetAppDir() {
  const mrv_CUtilStr path = GetAppPath();
  // For "/opt/app/run" end goes from 12 down to 9, giving "/opt/app/". A path without a delimiter
  // runs down to 0 and gives an empty result.
  int end = path.GetLen();
  while (end > 0 && !IsDirEnd(path[end - 1])) --end;
  return path.GetHead(end);
}

mrv_CUtilStr mrv_CUtilBasicInfo::GetOsInfo() { return mrv_UtilTakeSysText(mrv_SysAllocOsInfo()); }

mrv_CUtilStr mrv_CUtilBasicInfo::GetCpuInfo() { return mrv_UtilTakeSysText(mrv_SysAllocCpuInfo()); }
