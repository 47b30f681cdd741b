/*
 * Checks the table of build values, the text replacement that looks up bracketed keys in it, and
 * the facts reported about the running process. Values fixed in the source are compared literally,
 * while those that vary by build are only required to be non-empty and to fit together in the
 * composed names.
 */
#include <gtest/gtest.h>

#include <string>

#include "sys/sys_env.h"
#include "util/versioncheck/util_versioncheck.h"

namespace {

// The std::string is built before the temporary that GetChars points into is destroyed.
std::string Val(const char* key) { return mrv_CUtilGeneral::GeneralDefVal(key).GetChars(); }

TEST(UtilGeneral, GeneralDefValAnswersExactKeys) {
  const struct {
    const char* key;
    const char* value;
  } cases[] = {
      {"tag", "t164x12u"},
      {"compatib", "c164x12u"},
      {"version", "v5x0x6"},
      {"date", "$LastChangedDate: 2006-10-21 08:19:42 +0200 (Sa, 21 Okt 2006) $"},
      {"module", "morvane"},
      {"interop_interf", "morvane_c164x12u"},
      {"dllsuffix", ".so"},
      {"VERSION", ""},
      {"version ", ""},
      {"", ""},
  };
  // An unknown key yields an empty string, and case and trailing blanks count, so "VERSION" and
  // "version " both miss.
  for (const auto& c : cases) EXPECT_EQ(Val(c.key), c.value) << c.key;
}

TEST(UtilGeneral, BuildValuesAreComposedFromTheTable) {
  for (const char* key : {"platform", "ambit", "config", "variant", "variantname", "info_desc",
                          "info_company", "info_copyright"})
    EXPECT_NE(Val(key), "") << key;
  // With platform "p", ambit "a" and config "c", conform is "fpac", and ident_exe below ends in
  // "_p_a_c_fpac".
  EXPECT_EQ(Val("conform"), "f" + Val("platform") + Val("ambit") + Val("config"));
  EXPECT_EQ(Val("interop_exe"), "morvane_c164x12u_" + Val("conform"));
  EXPECT_EQ(Val("ident_exe"), "morvane_v5x0x6_t164x12u_c164x12u_" + Val("variant") + "_" +
                                  Val("platform") + "_" + Val("ambit") + "_" + Val("config") + "_" +
                                  Val("conform"));
}

TEST(UtilGeneral, ReplaceGeneralDefsExpandsBracketedKeys) {
  const struct {
    const char* text;
    const char* result;
  } cases[] = {
      {"[module]_[compatib][dllsuffix]", "morvane_c164x12u.so"},
      {"a[unknown]b", "ab"},
      {"x[version", "xv5x0x6"},  // unclosed: the rest is the key
      {"x[", "x"},
      {"[]", ""},
      {"no keys ] here", "no keys ] here"},
      {"[[version]]", "]"},  // the key "[version" is unknown; not nested
      {"", ""},
  };
  // A key runs from "[" to the next "]" or the end of the text, and a "]" outside a key is copied
  // as it stands.
  for (const auto& c : cases)
    EXPECT_EQ(std::string(mrv_CUtilGeneral::ReplaceGeneralDefs(c.text).GetChars()), c.result)
        << c.text;
}

TEST(UtilGeneral, PlatformLayerAcceptsTheLibrarysIdentification) {
  // A mismatch would end the test program here.
  mrv_SysVersionCheckWith("util/versioncheck/util_versioncheck",
                          mrv_CUtilGeneral::GeneralDefVal("interop_exe").GetChars());
  // Reaching this line is the whole check.
  SUCCEED();
}

TEST(UtilBasicInfo, DescribesTheRunningProcess) {
  const std::string path = mrv_CUtilBasicInfo::GetAppPath().GetChars();
  const std::string dir = mrv_CUtilBasicInfo::GetAppDir().GetChars();
  EXPECT_EQ(path.substr(path.rfind('/') + 1), "morvane_tests");
  // This has to stop the test, since back() on an empty string is undefined.
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  // The directory keeps its final slash, so a file name can be appended directly.
  EXPECT_EQ(dir + "morvane_tests", path);
  EXPECT_NE(mrv_CUtilBasicInfo::GetOsInfo().GetLen(), 0);
  EXPECT_NE(mrv_CUtilBasicInfo::GetCpuInfo().GetLen(), 0);
}

}  // namespace
