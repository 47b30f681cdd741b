#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/proc_check.h"
#include "support/temp_dir.h"
#include "sys/sys_alloc.h"
#include "sys/sys_filewatch.h"

namespace {

namespace fs = std::filesystem;

// The kernel queues a change before the call that made it returns, so every
// change is there to query at once: no waiting anywhere.
class SysFileWatchTest : public testing::Test {
 protected:
  void TearDown() override { mrv_SysFileWatchDestroy(watch_); }

  void Open(const std::string& dir) { ASSERT_EQ(mrv_SysFileWatchCreate(watch_, dir.c_str()), 0); }

  // Every path there is now; code is the result of the last query.
  std::vector<std::string> Drain(int& code) {
    std::vector<std::string> paths;
    for (int round = 0; round < 100000; ++round) {
      char* path = nullptr;
      code = mrv_SysFileWatchAllocQueryPath(watch_, path);
      if (path == nullptr) break;
      paths.emplace_back(path);
      mrv_SysDeleteArrayFunc(path);
    }
    return paths;
  }
  std::set<std::string> DrainSet() {
    int code = -1;
    const std::vector<std::string> paths = Drain(code);
    EXPECT_EQ(code, 0);
    return std::set<std::string>(paths.begin(), paths.end());
  }

  ProcessLeakCheck leaks_;  // first: it checks after everything else is gone
  TempDir tmp_{"sys_filewatch"};
  mrv_CSysFileWatchImp* watch_ = nullptr;
};

using Paths = std::set<std::string>;

TEST_F(SysFileWatchTest, ReportsChangesBelowTheDirRelativeToIt) {
  Open(tmp_.Dir());
  EXPECT_EQ(DrainSet(), Paths{});
  PutFile(tmp_.Path("a.txt"), "1");
  // Written before the watch of its directory can exist: found by the scan.
  fs::create_directories(tmp_.Path("sub/deep"));
  PutFile(tmp_.Path("sub/deep/b.txt"), "2");
  EXPECT_EQ(DrainSet(), (Paths{"a.txt", "sub", "sub/deep", "sub/deep/b.txt"}));

  // Now through the new watches.
  PutFile(tmp_.Path("sub/deep/c.txt"), "3");
  fs::remove(tmp_.Path("a.txt"));
  EXPECT_EQ(DrainSet(), (Paths{"a.txt", "sub/deep/c.txt"}));
}

TEST_F(SysFileWatchTest, ARenameGivesBothNames) {
  PutFile(tmp_.Path("old.txt"), "x");
  fs::create_directory(tmp_.Path("d"));
  Open(tmp_.Dir());
  fs::rename(tmp_.Path("old.txt"), tmp_.Path("new.txt"));
  fs::rename(tmp_.Path("d"), tmp_.Path("e"));
  EXPECT_EQ(DrainSet(), (Paths{"d", "e", "new.txt", "old.txt"}));

  // The moved directory's changes come under its new name only.
  PutFile(tmp_.Path("e/f.txt"), "y");
  EXPECT_EQ(DrainSet(), Paths{"e/f.txt"});

  // Moved out of the tree, it is no longer watched.
  fs::create_directory(tmp_.Path("out"));
  TempDir other("sys_filewatch_other");
  fs::rename(tmp_.Path("e"), other.Path("e"));
  EXPECT_EQ(DrainSet(), (Paths{"e", "out"}));
  PutFile(other.Path("e/g.txt"), "z");
  EXPECT_EQ(DrainSet(), Paths{});
}

TEST_F(SysFileWatchTest, LinksAreNotFollowed) {
  TempDir other("sys_filewatch_other");
  fs::create_directory_symlink(other.Dir(), tmp_.Path("link"));
  Open(tmp_.Dir());
  PutFile(other.Path("x.txt"), "x");
  EXPECT_EQ(DrainSet(), Paths{});
}

TEST_F(SysFileWatchTest, WhatCannotBeWatched) {
  PutFile(tmp_.Path("file.txt"), "x");
  const struct {
    std::string dir;
    int code;
  } cases[] = {
      {tmp_.Path("missing"), ENOENT},
      {tmp_.Path("file.txt"), ENOTDIR},
      {"", ENOENT},
  };
  static char sentinel;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    auto* watch = reinterpret_cast<mrv_CSysFileWatchImp*>(&sentinel);
    EXPECT_EQ(mrv_SysFileWatchCreate(watch, c.dir.c_str()), c.code);
    EXPECT_EQ(watch, nullptr);
  }
}

TEST_F(SysFileWatchTest, TheDirGoingAwayEndsTheWatchAfterItsPaths) {
  for (const bool deleted : {true, false}) {
    SCOPED_TRACE(deleted ? "deleted" : "moved away");
    const std::string dir = tmp_.Path("watched");
    fs::create_directory(dir);
    PutFile(dir + "/a.txt", "a");
    Open(dir);
    if (deleted) {
      fs::remove_all(dir);
    } else {
      fs::rename(dir, tmp_.Path("elsewhere"));
    }
    int code = 0;
    const std::vector<std::string> paths = Drain(code);
    EXPECT_EQ(code, ENOENT);
    EXPECT_EQ(paths, deleted ? std::vector<std::string>{"a.txt"} : std::vector<std::string>{});
    char* path = nullptr;
    EXPECT_EQ(mrv_SysFileWatchAllocQueryPath(watch_, path), ENOENT);  // and stays over
    EXPECT_EQ(path, nullptr);
    mrv_SysFileWatchDestroy(watch_);
    watch_ = nullptr;
    fs::remove_all(tmp_.Path("elsewhere"));
  }
}

TEST_F(SysFileWatchTest, AnOverflowOfTheKernelQueueEndsTheWatch) {
  int limit = 16384;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
  Open(tmp_.Dir());
  // Alternating names: the kernel folds a change only into the same one
  // queued just before it.
  const int a = open(tmp_.Path("a").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  const int b = open(tmp_.Path("b").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  for (int i = 0; i < limit; ++i) {
    ASSERT_EQ(write(a, "x", 1), 1);
    ASSERT_EQ(write(b, "x", 1), 1);
  }
  close(a);
  close(b);
  int code = 0;
  EXPECT_FALSE(Drain(code).empty());
  EXPECT_EQ(code, ENOBUFS);

  char* text = mrv_SysFileWatchAllocErrorTextOfCode(ENOBUFS);
  EXPECT_STREQ(text, std::strerror(ENOBUFS));
  mrv_SysFreeFunc(text);
}

TEST_F(SysFileWatchTest, ItsDescriptorIsClosedOnExec) {
  Open(tmp_.Dir());
  int found = 0;
  for (const auto& [fd, target] : OpenFds()) {
    if (leaks_.FdsAtStart().count(fd) || target.find("inotify") == std::string::npos) continue;
    ++found;
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  }
  EXPECT_EQ(found, 1);
}

}  // namespace
