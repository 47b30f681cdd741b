/*
 * Checks a file stream that collects written bytes in a memory window before they go to disk. The
 * tests write through the stream and then read the file separately to see what has arrived. Sync
 * and Close bring the window's content to the file. Validity follows the underlying file, so a
 * failed write or a direct close of that file ends it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/capture_eval.h"
#include "support/temp_dir.h"
#include "util/stream/util_cachedfile.h"

namespace {

class CachedFileTest : public testing::Test {
 protected:
  void SetUp() override { path_ = dir_ + "/f"; }

  // The directory must be declared before dir_, which is initialized from it.
  TempDir tmp_{"util_cachedfile"};
  std::string dir_ = tmp_.Dir();
  std::string path_;
  ScopedCapture capture_;
};

TEST_F(CachedFileTest, CacheSizeNegativeIsTheDefault) {
  // A negative size selects the default, whereas 0 is kept as a size of its own.
  const struct {
    int given;
    int used;
  } cases[] = {{-1, 4096}, {-100, 4096}, {0, 0}, {100, 100}};
  for (const auto& c : cases) {
    mrv_CUtilCachedFile file(capture_.Handler(), "", "", path_.c_str(), 0x27, c.given);
    EXPECT_EQ(file.GetCacheSize(), c.used) << c.given;
    EXPECT_TRUE(file.IsValid());
  }
  EXPECT_EQ(mrv_CUtilStreamCache::c_defaultCacheSize, 4096);
}

TEST_F(CachedFileTest, OpenGivesTheFilesResultAndName) {
  mrv_CUtilCachedFile file;
  EXPECT_FALSE(file.IsValid());
  // The failed open shows in the result 2 and in IsValid, with no report. The name is set all the
  // same, and an empty name argument falls back to the path.
  EXPECT_EQ(file.Open(capture_.Handler(), "ctx", "", path_.c_str(), 0x4A, -1), 2);
  EXPECT_FALSE(file.IsValid());
  EXPECT_TRUE(capture_.Reports().empty());
  EXPECT_EQ(file.GetName(), path_.c_str());
  EXPECT_EQ(file.Open(capture_.Handler(), "ctx", "name", path_.c_str(), 0x27, -1), 0);
  EXPECT_TRUE(file.IsValid());
  EXPECT_EQ(file.GetName(), "name");
}

TEST_F(CachedFileTest, BytesWrittenOneByOneReachTheFile) {
  // Ten times the window of 1000 bytes, so the window has to be written out repeatedly along the
  // way.
  constexpr int c_size = 10000;
  {
    mrv_CUtilCachedFile file(capture_.Handler(), "", "", path_.c_str(), 0x27, 1000);
    for (int i = 0; i < c_size; ++i) {
      // The values repeat after 256 bytes, which does not divide 1000, so a window written to the
      // wrong place would show.
      const auto b = static_cast<unsigned char>(i * 7);
      file.Write(1, &b);
    }
    // Asked before Close, so the size must include bytes still held in the window.
    EXPECT_EQ(file.GetSize(), c_size);
    file.Close();
    EXPECT_FALSE(file.IsValid());
  }
  const std::string content = GetFile(path_);
  ASSERT_EQ(content.size(), static_cast<size_t>(c_size));
  for (int i = 0; i < c_size; ++i) {
    ASSERT_EQ(static_cast<unsigned char>(content[i]), static_cast<unsigned char>(i * 7)) << i;
  }
  EXPECT_TRUE(capture_.Reports().empty());
}

TEST_F(CachedFileTest, SyncWritesTheWindowToTheFile) {
  mrv_CUtilCachedFile file(capture_.Handler(), "", "", path_.c_str(), 0x27, -1);
  file.Write(5, reinterpret_cast<const unsigned char*>("hello"));
  EXPECT_EQ(GetFile(path_), "");  // still in the window
  file.Sync();
  EXPECT_EQ(GetFile(path_), "hello");
  EXPECT_TRUE(file.IsValid());
  EXPECT_TRUE(capture_.Reports().empty());
}

int NoSpace(mrv_SysFileHandle, int) { return ENOSPC; }

TEST_F(CachedFileTest, FailedWriteOfTheWindowMakesItInvalid) {
  mrv_CUtilCachedFile file(capture_.Handler(), "ctx", "", path_.c_str(), 0x27, -1);
  file.Write(5, reinterpret_cast<const unsigned char*>("hello"));
  // The hook is global. It is set after Write, so that Sync meets the failure, and cleared before
  // the checks, because a failed ASSERT leaves the test at once.
  mrv_SysFileWriteFaultFunc = NoSpace;
  file.Sync();
  mrv_SysFileWriteFaultFunc = nullptr;
  EXPECT_FALSE(file.IsValid());
  ASSERT_EQ(capture_.Reports().size(), 1u);
  // The code ends in the system's error number, and ENOSPC is 28 on Linux.
  EXPECT_EQ(capture_.Reports()[0].Code(), "util/stream/util_file.os28");
}

// The file can close outside the cache's calls (a failing Sync does): the
// cached file is invalid from then on.
TEST_F(CachedFileTest, ValidFollowsTheFileAtOnce) {
  mrv_CUtilCachedFile file(capture_.Handler(), "", "", path_.c_str(), 0x27, -1);
  ASSERT_TRUE(file.IsValid());
  // Closes the file past the cache, so a validity flag kept by the cache itself would still say
  // true.
  file.GetChild()->Close();
  EXPECT_FALSE(file.IsValid());
}

}  // namespace
