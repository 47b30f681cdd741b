#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/capture_eval.h"
#include "support/temp_dir.h"
#include "util/stream/util_destfile.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr char c_codeRead[] = "util/stream/util_destfile.read";

class DestFileTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ + "/dest";
    temp_ = path_ + ".$$$";
  }

  static void Write(mrv_CUtilStream& s, const std::string& text) {
    s.Write(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()));
  }
  // The names in the folder: what a destination file left behind.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir tmp_{"util_destfile"};
  std::string dir_ = tmp_.Dir();
  std::string path_;
  std::string temp_;
  ScopedCapture capture_;
};

// A distinct content of n bytes, so that a mix of old and new shows.
std::string Content(size_t n, char seed) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 13 + (i >> 8));
  return s;
}

TEST_F(DestFileTest, CloseReplacesTheDestinationOnlyThen) {
  PutFile(path_, "old");
  mrv_CUtilDestFile dest(capture_.Handler(), "ctx", "", path_.c_str(), false, -1);
  EXPECT_EQ(dest.GetName(), path_.c_str());
  EXPECT_TRUE(dest.IsValid());
  const std::string content = Content(20000, 'a');
  Write(dest, content);
  dest.Flush();
  EXPECT_EQ(dest.GetSize(), 20000);
  EXPECT_EQ(GetFile(path_), "old");
  EXPECT_EQ(GetFile(temp_), content);
  dest.Close();
  EXPECT_TRUE(dest.WasWritten());
  EXPECT_FALSE(dest.IsValid());
  EXPECT_EQ(GetFile(path_), content);
  EXPECT_EQ(Entries(), std::vector<std::string>({"dest"}));
  EXPECT_TRUE(capture_.Reports().empty());
}

TEST_F(DestFileTest, WrittenStreamCanBeReadBackBeforeClose) {
  mrv_CUtilDestFile dest(capture_.Handler(), "", "", path_.c_str(), false, 16);
  Write(dest, "hello world");
  dest.SetPos(6);
  EXPECT_EQ(dest.GetPos(), 6);
  EXPECT_EQ(dest.GetRest(), 5);
  unsigned char got[5];
  dest.Read(5, got);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got), 5), "world");
  EXPECT_TRUE(dest.IsEnd());
  dest.SetPos(0);
  EXPECT_EQ(dest.ReadPartial(5, got), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got), 5), "hello");
  dest.Truncate();
  EXPECT_EQ(dest.WritePartial(1, reinterpret_cast<const unsigned char*>("!")), 1);
  dest.Close();
  EXPECT_EQ(GetFile(path_), "hello!");
  EXPECT_TRUE(capture_.Reports().empty());
}

TEST_F(DestFileTest, EqualContentWithCompareFirstLeavesTheDestinationUntouched) {
  const std::string content = Content(10000, 'c');
  PutFile(path_, content);
  // An old time stamp, so that a rewrite would show.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  std::filesystem::last_write_time(path_, old);
  struct stat before;
  ASSERT_EQ(stat(path_.c_str(), &before), 0);

  mrv_CUtilDestFile dest(capture_.Handler(), "ctx", "", path_.c_str(), true, -1);
  Write(dest, content);
  dest.Close();
  EXPECT_FALSE(dest.WasWritten());
  struct stat after;
  ASSERT_EQ(stat(path_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(std::filesystem::last_write_time(path_), old);
  EXPECT_EQ(GetFile(path_), content);
  EXPECT_EQ(Entries(), std::vector<std::string>({"dest"}));
  EXPECT_TRUE(capture_.Reports().empty());
}

TEST_F(DestFileTest, CompareFirstReplacesWhatDiffersOrIsMissing) {
  const std::string content = Content(10000, 'd');
  const struct {
    const char* what;
    bool exists;
    std::string old;
  } cases[] = {
      {"one byte differs", true, content.substr(0, 9999) + "#"},
      {"longer", true, content + "+"},
      {"a prefix", true, content.substr(0, 5000)},
      {"missing", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path_);
    if (c.exists) PutFile(path_, c.old);
    mrv_CUtilDestFile dest(capture_.Handler(), "ctx", "", path_.c_str(), true, -1);
    Write(dest, content);
    dest.Close();
    EXPECT_TRUE(dest.WasWritten());
    EXPECT_EQ(GetFile(path_), content);
    EXPECT_EQ(Entries(), std::vector<std::string>({"dest"}));
  }
  // The failed opening of the missing destination is silent.
  EXPECT_TRUE(capture_.Reports().empty());
}

TEST_F(DestFileTest, DestroyOrAbortWithoutCloseLeaveTheDestination) {
  PutFile(path_, "old");
  {
    mrv_CUtilDestFile dest(capture_.Handler(), "", "", path_.c_str(), false, -1);
    Write(dest, Content(100000, 'e'));
    EXPECT_TRUE(std::filesystem::exists(temp_));
  }
  EXPECT_EQ(GetFile(path_), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>({"dest"}));

  mrv_CUtilDestFile dest(capture_.Handler(), "", "", path_.c_str(), false, -1);
  Write(dest, "new");
  dest.Abort();
  EXPECT_FALSE(dest.IsValid());
  dest.Close();
  EXPECT_FALSE(dest.WasWritten());
  EXPECT_EQ(GetFile(path_), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>({"dest"}));
  EXPECT_TRUE(capture_.Reports().empty());
}

TEST_F(DestFileTest, OpenAgainFinishesTheFormerDestination) {
  mrv_CUtilDestFile dest(capture_.Handler(), "", "", path_.c_str(), false, -1);
  Write(dest, "first");
  const std::string other = dir_ + "/other";
  dest.Open(capture_.Handler(), "", "", other.c_str(), false, -1);
  EXPECT_FALSE(dest.WasWritten());  // reset for the new destination
  Write(dest, "second");
  dest.Close();
  EXPECT_EQ(GetFile(path_), "first");
  EXPECT_EQ(GetFile(other), "second");
}

TEST_F(DestFileTest, EmptyPathMakesNoFileAndReadReports) {
  mrv_CUtilDestFile dest(capture_.Handler(), "ctx", "name", "", false, -1);
  EXPECT_TRUE(Entries().empty());
  EXPECT_FALSE(dest.IsValid());
  EXPECT_FALSE(dest.IsEnd());
  EXPECT_EQ(dest.GetSize(), 0);
  Write(dest, "lost");
  Bytes got(4, 0xEE);
  EXPECT_EQ(dest.ReadPartial(4, got.data()), 0);
  EXPECT_TRUE(capture_.Reports().empty());
  dest.Read(4, got.data());
  EXPECT_EQ(got, Bytes(4, 0));
  ASSERT_EQ(capture_.Reports().size(), 1u);
  EXPECT_EQ(capture_.Reports()[0].Code(), c_codeRead);
  // Info 1 is the path, empty here.
  EXPECT_EQ(capture_.Reports()[0].Text(),
            "ctx: Destination stream \"\": Cannot read from stream because stream is not open.");
  dest.Close();
  EXPECT_FALSE(dest.WasWritten());
  EXPECT_TRUE(Entries().empty());

  mrv_CUtilDestFile thrown;
  try {
    thrown.Read(4, got.data());
    FAIL() << "no throw";
  } catch (const mrv_CUtilMsg& msg) {
    EXPECT_EQ(msg.Code, c_codeRead);
  }
}

// Lets writes through until `limit` bytes have gone, then fails with ENOSPC.
struct DiskFull {
  explicit DiskFull(int64_t limit) {
    s_left = limit;
    mrv_SysFileWriteFaultFunc = [](mrv_SysFileHandle, int size) {
      if (size > s_left) return ENOSPC;
      s_left -= size;
      return 0;
    };
  }
  ~DiskFull() { mrv_SysFileWriteFaultFunc = nullptr; }
  static inline int64_t s_left = 0;
};

// The disk fills while the window is written back during writing, or only
// at the last flush in Close.
TEST_F(DestFileTest, FailedWriteLeavesTheDestinationAndNoTemporaryFile) {
  const std::string old = Content(50000, 'o');
  const struct {
    const char* what;
    size_t size;
    int64_t limit;
  } cases[] = {
      {"during writing", 1 << 20, 200000},
      {"at the final flush", 1000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedCapture capture;
    PutFile(path_, old);
    {
      const DiskFull full(c.limit);
      mrv_CUtilDestFile dest(capture.Handler(), "ctx", "", path_.c_str(), false, -1);
      Write(dest, Content(c.size, 'n'));
      dest.Close();
      EXPECT_FALSE(dest.WasWritten());
    }
    EXPECT_EQ(GetFile(path_), old);
    EXPECT_EQ(Entries(), std::vector<std::string>({"dest"}));
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].Code(), "util/stream/util_file.os28");
    // The temporary file is the one named.
    EXPECT_NE(capture.Reports()[0].Text().find("\"" + temp_ + "\""), std::string::npos);
  }
}

TEST_F(DestFileTest, FailedMoveLeavesNoTemporaryFile) {
  // A folder in the destination's place cannot be replaced by a file.
  std::filesystem::create_directory(path_);
  PutFile(path_ + "/inside", "x");
  mrv_CUtilDestFile dest(capture_.Handler(), "ctx", "", path_.c_str(), false, -1);
  Write(dest, "new");
  dest.Close();
  EXPECT_FALSE(dest.WasWritten());
  ASSERT_EQ(capture_.Reports().size(), 1u);
  EXPECT_EQ(capture_.Reports()[0].Code(), "util/os/util_filesystem.os" + std::to_string(EISDIR));
  EXPECT_EQ(Entries(), std::vector<std::string>({"dest"}));
  EXPECT_EQ(GetFile(path_ + "/inside"), "x");
}

int64_t SizeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// A writer killed in the middle of writing: the destination stays the old
// file, byte for byte.
TEST_F(DestFileTest, WriterKilledWhileWritingLeavesTheOldDestination) {
  const std::string old = Content(300000, 'k');
  PutFile(path_, old);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child only writes (up to 1 GB, far more than the parent waits
    // for) and then waits to be killed.
    try {
      mrv_CUtilDestFile dest(nullptr, "", "", path_.c_str(), false, -1);
      const std::string block = Content(65536, 'n');
      for (int i = 0; i < 16384; ++i) Write(dest, block);
    } catch (...) {
      _exit(2);
    }
    for (;;) pause();
  }
  // Until the temporary file has grown well beyond one window, or the child
  // has ended on its own; the deadline only keeps a broken child from
  // hanging the suite.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  bool ended = false;
  while (SizeOf(temp_) < (4 << 20) && std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!ended) {
    kill(pid, SIGKILL);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
  }
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_GE(SizeOf(temp_), 4 << 20);
  EXPECT_EQ(GetFile(path_), old);
}

}  // namespace
