/*
 * Runs FileEnum on a small directory tree in a temporary folder and checks which entries each
 * combination of flags gives, in which order, and how errors reach the caller. The fixture builds
 * the tree before each test and removes it afterwards; Enum calls FileEnum and strips the folder's
 * path, so the expected lists stay short. Without a handler an error is thrown as mrv_CUtilMsg;
 * with one it is reported and the entries found so far are still returned.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/capture_eval.h"
#include "support/counted.h"
#include "util/os/util_fileenum.h"

namespace {

// d/ holds a.txt b.dat c.txt s1/ s2/, s1/ holds deep/ x.txt y.dat, and
// s1/deep/ holds z.txt; s2/ is empty.
class UtilFileEnumTest : public testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char templ[] = "/tmp/util_fileenum_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = std::string(templ) + "/";
    // Parents stand before their children, since mkdir makes only one level.
    for (const char* sub : {"d", "d/s1", "d/s1/deep", "d/s2"}) {
      ASSERT_EQ(mkdir((dir_ + sub).c_str(), 0777), 0);
    }
    for (const char* file :
         {"d/a.txt", "d/b.dat", "d/c.txt", "d/s1/x.txt", "d/s1/y.dat", "d/s1/deep/z.txt"}) {
      std::ofstream(dir_ + file) << "x";
    }
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The enumeration's result with the folder's path taken off each entry.
  std::vector<std::string> Enum(const char* pattern, int flags,
                                mrv_CUtilMsgHandler* handler = nullptr) const {
    mrv_CUtilArray<mrv_CUtilStr> result;
    mrv_CUtilFileEnum::FileEnum(handler, "ctx", result, (dir_ + pattern).c_str(), flags);
    std::vector<std::string> names;
    for (int i = 0; i < result.GetCnt(); ++i) {
      const std::string path = S(result[i]);
      EXPECT_EQ(path.compare(0, dir_.size(), dir_), 0) << path;
      names.push_back(path.substr(dir_.size()));
    }
    return names;
  }

  std::string dir_;
};

using Names = std::vector<std::string>;

TEST_F(UtilFileEnumTest, FlagCombinations) {
  struct Case {
    const char* pattern;
    // A sum of 1 for going into subdirectories, 2 for listing files and 4 for listing directories.
    // 1 alone lists nothing.
    int flags;
    Names names;
  };
  const Case cases[] = {
      {"d/*.txt", 2, {"d/a.txt", "d/c.txt"}},
      {"d/*", 2, {"d/a.txt", "d/b.dat", "d/c.txt"}},
      {"d/*", 4, {"d/s1/", "d/s2/"}},
      {"d/*", 6, {"d/a.txt", "d/b.dat", "d/c.txt", "d/s1/", "d/s2/"}},
      {"d/*", 1, {}},
      // Files before the contents of subdirectories.
      {"d/*", 3, {"d/a.txt", "d/b.dat", "d/c.txt", "d/s1/x.txt", "d/s1/y.dat", "d/s1/deep/z.txt"}},
      {"d/*", 5, {"d/s1/", "d/s2/", "d/s1/deep/"}},
      {"d/*",
       7,
       {"d/a.txt", "d/b.dat", "d/c.txt", "d/s1/", "d/s2/", "d/s1/deep/", "d/s1/x.txt", "d/s1/y.dat",
        "d/s1/deep/z.txt"}},
      // Another name than "*": subdirectories come from a second pass.
      {"d/*.txt", 3, {"d/a.txt", "d/c.txt", "d/s1/x.txt", "d/s1/deep/z.txt"}},
      {"d/*.txt", 7, {"d/a.txt", "d/c.txt", "d/s1/x.txt", "d/s1/deep/z.txt"}},
      {"d/s?", 5, {"d/s1/", "d/s2/"}},
      {"d/none/*", 7, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + std::to_string(c.flags));
    // No handler is passed, so an error would throw here. The missing folder d/none therefore
    // counts as empty, not as an error.
    EXPECT_EQ(Enum(c.pattern, c.flags), c.names);
  }
}

TEST_F(UtilFileEnumTest, AppendsToTheResult) {
  mrv_CUtilArray<mrv_CUtilStr> result;
  result.InsertBack("keep");
  mrv_CUtilFileEnum::FileEnum(nullptr, "ctx", result, (dir_ + "d/a*").c_str(), 2);
  ASSERT_EQ(result.GetCnt(), 2);
  EXPECT_EQ(S(result[0]), "keep");
  EXPECT_EQ(S(result[1]), dir_ + "d/a.txt");
}

TEST_F(UtilFileEnumTest, ErrorsAreReportedOrThrown) {
  // A file used as a directory gives ENOTDIR, which is an error, unlike a missing folder.
  const std::string pattern = dir_ + "d/a.txt/*";
  try {
    Enum("d/a.txt/*", 2);
    FAIL() << "no throw";
  } catch (const mrv_CUtilMsg& msg) {
    EXPECT_EQ(S(msg.Code), "util/os/util_fileenum.os" + std::to_string(ENOTDIR));
    EXPECT_EQ(S(msg.CalcStdText()), "ctx: Enumerating \"" + pattern + "\": OS error " +
                                        std::to_string(ENOTDIR) + ": " + std::strerror(ENOTDIR));
  }
  ScopedCapture cap;
  EXPECT_EQ(Enum("d/a.txt/*", 2, cap.Handler()), Names{});
  ASSERT_EQ(cap.Reports().size(), 1u);
  EXPECT_EQ(cap.Reports()[0].mode, c_mrvMsgModeError);
  EXPECT_EQ(cap.Reports()[0].Code(), "util/os/util_fileenum.os" + std::to_string(ENOTDIR));
  // The second pass fails the same way.
  EXPECT_EQ(Enum("d/a.txt/*.txt", 3, cap.Handler()), Names{});
  // One report for each of the two calls: although the pattern "*.txt" with flag 1 needs two
  // passes, the second call adds only one.
  ASSERT_EQ(cap.Reports().size(), 2u);
  EXPECT_EQ(cap.Reports()[1].Code(), "util/os/util_fileenum.os" + std::to_string(ENOTDIR));
}

TEST_F(UtilFileEnumTest, UnreadableSubdirectoryIsReportedAndTheRestGoesOn) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  ASSERT_EQ(chmod((dir_ + "d/s1").c_str(), 0), 0);
  ScopedCapture cap;
  // s1 is still listed, because its name comes from reading d; only its contents are missing, and
  // s2 after it is not lost.
  const Names names = Enum("d/*", 7, cap.Handler());
  // Restored before the checks, as a failed ASSERT would leave the test early and TearDown could
  // not empty s1.
  chmod((dir_ + "d/s1").c_str(), 0777);
  EXPECT_EQ(names, (Names{"d/a.txt", "d/b.dat", "d/c.txt", "d/s1/", "d/s2/"}));
  ASSERT_EQ(cap.Reports().size(), 1u);
  EXPECT_EQ(cap.Reports()[0].Code(), "util/os/util_fileenum.os" + std::to_string(EACCES));
  EXPECT_EQ(cap.Reports()[0].Text(), "ctx: Enumerating \"" + dir_ + "d/s1/*\": OS error " +
                                         std::to_string(EACCES) + ": " + std::strerror(EACCES));
}

}  // namespace
