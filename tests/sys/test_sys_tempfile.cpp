/*
 * Runs every case twice against real files in a temporary directory, with a global flag choosing
 * unnamed or named temporary files. A temporary file is opened for a destination path, written
 * through the handle it returns, committed or not, and then the handle is closed and the temporary
 * object destroyed. The sorted directory listing and the destination's content show what each step
 * left behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "sys/sys_file.h"
#include "sys/sys_tempfile.h"

namespace {

// Both forms of the temporary file: unnamed, and named as where the file
// system has no unnamed files.
class SysTempFileTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { mrv_SysTempFileUnnamed = GetParam(); }
  // The flag outlives the fixture, so it goes back to true for tests that run later in the same
  // process.
  void TearDown() override { mrv_SysTempFileUnnamed = true; }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      names.push_back(e.path().filename().string());
    }
    // Directory iteration has no fixed order; sorting puts "dest" before any longer name that
    // starts with it, so names[1] is the temporary one.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Declared first because members are initialised in declaration order and both paths below are
  // built from it.
  TempDir tmp_{"sys_tempfile"};
  std::string dir_ = tmp_.Dir();
  std::string dest_ = dir_ + "/dest";
};

INSTANTIATE_TEST_SUITE_P(Forms, SysTempFileTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                           return param.param ? "Unnamed" : "Named";
                         });

TEST_P(SysTempFileTest, CommitPutsTheFileInPlaceAndDropLeavesNothing) {
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit);
    PutFile(dest_, "old");
    mrv_SysTempFileHandle temp = nullptr;
    mrv_SysFileHandle handle = c_mrvSysFileNone;
    ASSERT_EQ(mrv_SysTempFileOpen(temp, handle, dest_.c_str()), 0);
    // The named form has one name of its own beside the destination.
    const std::vector<std::string> names = Entries();
    if (GetParam()) {
      EXPECT_EQ(names, std::vector<std::string>({"dest"}));
    } else {
      ASSERT_EQ(names.size(), 2u);
      EXPECT_TRUE(names[1].starts_with("dest.$$$")) << names[1];
    }
    EXPECT_EQ(mrv_SysFileWrite(handle, "new", 3), 0);
    if (commit) {
      EXPECT_EQ(mrv_SysTempFileCommit(temp, handle), 0);
    }
    EXPECT_EQ(mrv_SysFileClose(handle), 0);
    mrv_SysTempFileDestroy(temp);
    EXPECT_EQ(GetFile(dest_), commit ? "new" : "old");
    EXPECT_EQ(Entries(), std::vector<std::string>({"dest"}));
  }
}

TEST_P(SysTempFileTest, FailedCommitLeavesTheDestinationAndCanBeDropped) {
  // A directory stands at the destination, so the commit has to fail; the file inside it shows
  // that it was not replaced.
  std::filesystem::create_directory(dest_);
  PutFile(dest_ + "/inside", "x");
  mrv_SysTempFileHandle temp = nullptr;
  mrv_SysFileHandle handle = c_mrvSysFileNone;
  ASSERT_EQ(mrv_SysTempFileOpen(temp, handle, dest_.c_str()), 0);
  EXPECT_EQ(mrv_SysTempFileCommit(temp, handle), EISDIR);
  mrv_SysFileClose(handle);
  mrv_SysTempFileDestroy(temp);
  EXPECT_EQ(Entries(), std::vector<std::string>({"dest"}));
  EXPECT_EQ(GetFile(dest_ + "/inside"), "x");
}

TEST_P(SysTempFileTest, OpenFailsWhereNoFileCanBe) {
  const struct {
    std::string path;
    int code;
  } cases[] = {
      {dir_ + "/missing/dest", ENOENT},
      {dir_ + "/", EISDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    mrv_SysTempFileHandle temp = nullptr;
    // Starts from an arbitrary number, so the check below shows that a failed open sets the handle
    // itself.
    mrv_SysFileHandle handle = 7;
    EXPECT_EQ(mrv_SysTempFileOpen(temp, handle, c.path.c_str()), c.code);
    EXPECT_EQ(temp, nullptr);
    EXPECT_EQ(handle, c_mrvSysFileNone);
  }
  EXPECT_TRUE(Entries().empty());
}

}  // namespace
