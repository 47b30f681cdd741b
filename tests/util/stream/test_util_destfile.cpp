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
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/capture_eval.h"
#include "support/temp_dir.h"
#include "sys/sys_tempfile.h"
#include "util/stream/util_destfile.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr char c_codeRead[] = "util/stream/util_destfile.read";

// A distinct content of n bytes, so that a mix of old and new shows.
std::string Content(size_t n, char seed) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 13 + (i >> 8));
  return s;
}

void Write(mrv_CUtilStream& s, const std::string& text) {
  s.Write(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()));
}

// Every test runs with the temporary file in both of its forms: unnamed
// where the file system has such files, named where it does not.
class DestFileTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    mrv_SysTempFileUnnamed = GetParam();
    path_ = dir_ + "/dest";
  }
  void TearDown() override { mrv_SysTempFileUnnamed = true; }

  // The names in a folder: what a destination file left behind.
  static std::vector<std::string> EntriesOf(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> Entries() const { return EntriesOf(dir_); }
  // While a write is on: the destination (if any) and, in the named form,
  // one temporary file of the writer's own beside it.
  void ExpectTempWhileWriting(const std::vector<std::string>& others) const {
    const std::vector<std::string> names = Entries();
    if (GetParam()) {
      EXPECT_EQ(names, others);
      return;
    }
    ASSERT_EQ(names.size(), others.size() + 1);
    const auto temp = std::find_if(names.begin(), names.end(), [](const std::string& name) {
      return name.starts_with("dest.$$$") && name.size() > 8;
    });
    EXPECT_NE(temp, names.end());
  }

  TempDir tmp_{"util_destfile"};
  std::string dir_ = tmp_.Dir();
  std::string path_;
  ScopedCapture capture_;
};

INSTANTIATE_TEST_SUITE_P(TempForms, DestFileTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                           return param.param ? "Unnamed" : "Named";
                         });

TEST_P(DestFileTest, CloseReplacesTheDestinationOnlyThen) {
  PutFile(path_, "old");
  mrv_CUtilDestFile dest(capture_.Handler(), "ctx", "", path_.c_str(), false, -1);
  EXPECT_EQ(dest.GetName(), path_.c_str());
  EXPECT_TRUE(dest.IsValid());
  const std::string content = Content(20000, 'a');
  Write(dest, content);
  dest.Flush();
  EXPECT_EQ(dest.GetSize(), 20000);
  EXPECT_EQ(GetFile(path_), "old");
  ExpectTempWhileWriting({"dest"});
  dest.Close();
  EXPECT_TRUE(dest.WasWritten());
  EXPECT_FALSE(dest.IsValid());
  EXPECT_EQ(GetFile(path_), content);
  EXPECT_EQ(Entries(), std::vector<std::string>({"dest"}));
  EXPECT_TRUE(capture_.Reports().empty());
}

// What the stream holds at Close, moves and truncation included, is the
// new destination.
TEST_P(DestFileTest, DestinationIsWhatTheStreamHeldAtClose) {
  mrv_CUtilDestFile dest(capture_.Handler(), "", "", path_.c_str(), false, 16);
  Write(dest, "hello world");
  dest.SetPos(5);
  dest.Truncate();
  EXPECT_EQ(dest.WritePartial(1, reinterpret_cast<const unsigned char*>("!")), 1);
  dest.SetPos(0);
  Write(dest, "j");
  dest.Close();
  EXPECT_EQ(GetFile(path_), "jello!");
  EXPECT_TRUE(capture_.Reports().empty());
}

TEST_P(DestFileTest, EqualContentWithCompareFirstLeavesTheDestinationUntouched) {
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

TEST_P(DestFileTest, CompareFirstReplacesWhatDiffersOrIsMissing) {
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

TEST_P(DestFileTest, DestroyOrAbortWithoutCloseLeaveTheDestination) {
  PutFile(path_, "old");
  {
    mrv_CUtilDestFile dest(capture_.Handler(), "", "", path_.c_str(), false, -1);
    Write(dest, Content(100000, 'e'));
    ExpectTempWhileWriting({"dest"});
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

TEST_P(DestFileTest, OpenAgainFinishesTheFormerDestination) {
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

TEST_P(DestFileTest, EmptyPathMakesNoFileAndReadReports) {
  mrv_CUtilDestFile dest(capture_.Handler(), "ctx", "name", "", false, -1);
  EXPECT_TRUE(Entries().empty());
  Write(dest, "lost");
  Bytes got(4, 0xEE);
  dest.Read(4, got.data());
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
TEST_P(DestFileTest, FailedWriteLeavesTheDestinationAndNoTemporaryFile) {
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
    // The destination is the one named: the temporary file is no
    // business of the user's.
    EXPECT_EQ(capture.Reports()[0].Text(),
              "ctx: File \"" + path_ + "\": OS error 28: No space left on device");
  }
}

TEST_P(DestFileTest, FailedReplacementLeavesNoTemporaryFile) {
  // A folder in the destination's place cannot be replaced by a file.
  std::filesystem::create_directory(path_);
  PutFile(path_ + "/inside", "x");
  mrv_CUtilDestFile dest(capture_.Handler(), "ctx", "", path_.c_str(), false, -1);
  Write(dest, "new");
  dest.Close();
  EXPECT_FALSE(dest.WasWritten());
  ASSERT_EQ(capture_.Reports().size(), 1u);
  EXPECT_EQ(capture_.Reports()[0].Code(), "util/stream/util_file.os" + std::to_string(EISDIR));
  EXPECT_EQ(Entries(), std::vector<std::string>({"dest"}));
  EXPECT_EQ(GetFile(path_ + "/inside"), "x");
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_P(DestFileTest, NewFileKeepsTheOldPermissionBitsAndOwner) {
  const mode_t umaskNow = umask(0022);
  for (const mode_t mode : {0600, 0640, 0755, 0444}) {
    SCOPED_TRACE(mode);
    std::filesystem::remove(path_);
    PutFile(path_, "old");
    ASSERT_EQ(chmod(path_.c_str(), mode), 0);
    mrv_CUtilDestFile dest(capture_.Handler(), "", "", path_.c_str(), false, -1);
    Write(dest, "new");
    dest.Close();
    EXPECT_TRUE(dest.WasWritten());
    EXPECT_EQ(GetFile(path_), "new");
    EXPECT_EQ(ModeOf(path_), mode);
  }
  // A new destination is made as any new file, under the umask.
  std::filesystem::remove(path_);
  mrv_CUtilDestFile fresh(capture_.Handler(), "", "", path_.c_str(), false, -1);
  fresh.Close();
  EXPECT_EQ(ModeOf(path_), 0644u);
  umask(umaskNow);

  // Owner and group as far as the process may give them: all of them as root.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(path_.c_str(), 1234, 5678), 0);
    mrv_CUtilDestFile dest(capture_.Handler(), "", "", path_.c_str(), false, -1);
    dest.Close();
    struct stat st;
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
  }
  EXPECT_TRUE(capture_.Reports().empty());
}

// A link as destination stays that link; what it points to is replaced,
// with nothing left beside either.
TEST_P(DestFileTest, LinkStaysALinkAndItsTargetIsReplaced) {
  const std::string other = dir_ + "/sub";
  std::filesystem::create_directory(other);
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it holds
    std::string target;
    bool targetExists;
  } cases[] = {
      {"relative, same folder", {{"dest", "real"}}, "real", true},
      {"absolute, other folder", {{"dest", other + "/real"}}, "sub/real", true},
      {"relative, other folder", {{"dest", "sub/real"}}, "sub/real", true},
      {"a chain", {{"dest", "hop"}, {"hop", "sub/real"}}, "sub/real", true},
      {"target missing", {{"dest", "sub/real"}}, "sub/real", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : Entries()) {
      if (name != "sub") std::filesystem::remove(dir_ + "/" + name);
    }
    std::filesystem::remove(other + "/real");
    if (c.targetExists) PutFile(dir_ + "/" + c.target, "old");
    for (const auto& [link, to] : c.links) {
      ASSERT_EQ(symlink(to.c_str(), (dir_ + "/" + link).c_str()), 0);
    }
    const std::vector<std::string> before = Entries();
    mrv_CUtilDestFile dest(capture_.Handler(), "", "", path_.c_str(), false, -1);
    Write(dest, "new");
    dest.Close();
    EXPECT_TRUE(dest.WasWritten());
    for (const auto& [link, to] : c.links) {
      EXPECT_TRUE(std::filesystem::is_symlink(dir_ + "/" + link));
      EXPECT_EQ(std::filesystem::read_symlink(dir_ + "/" + link).string(), to);
    }
    EXPECT_EQ(GetFile(dir_ + "/" + c.target), "new");
    if (c.targetExists) {
      EXPECT_EQ(Entries(), before);
    }
    EXPECT_EQ(EntriesOf(other), c.target.starts_with("sub/") ? std::vector<std::string>({"real"})
                                                             : std::vector<std::string>());
  }
  EXPECT_TRUE(capture_.Reports().empty());
}

// What cannot be written is reported naming the destination; the old file
// stays as it was and nothing is left behind.
TEST_P(DestFileTest, UnwritablePlacesAreReportedByTheDestinationsName) {
  const struct {
    const char* what;
    std::string path;
    int code;
  } cases[] = {
      {"missing folder", dir_ + "/missing/dest", ENOENT},
      {"a link to itself", dir_ + "/loop", ELOOP},
  };
  ASSERT_EQ(symlink("loop", (dir_ + "/loop").c_str()), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedCapture capture;
    mrv_CUtilDestFile dest(capture.Handler(), "ctx", "", c.path.c_str(), false, -1);
    EXPECT_FALSE(dest.IsValid());
    Write(dest, "new");
    dest.Close();
    EXPECT_FALSE(dest.WasWritten());
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].Code(), "util/stream/util_file.os" + std::to_string(c.code));
    EXPECT_NE(capture.Reports()[0].Text().find("\"" + c.path + "\""), std::string::npos);
  }
  EXPECT_EQ(Entries(), std::vector<std::string>({"loop"}));
}

// What a write through a destination file reported, or "written".
std::string TryWrite(const std::string& path) {
  ScopedCapture capture;
  mrv_CUtilDestFile dest(capture.Handler(), "ctx", "", path.c_str(), false, -1);
  Write(dest, "new");
  dest.Close();
  if (dest.WasWritten()) return "written";
  return capture.Reports().empty() ? "nothing" : capture.Reports()[0].Text();
}

// The same as an unprivileged user: root may write anywhere.
std::string TryWriteAsNobody(const std::string& path) {
  if (geteuid() != 0) return TryWrite(path);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    std::string result = "no user";
    if (setgid(65534) == 0 && setuid(65534) == 0) result = TryWrite(path);
    const ssize_t put = write(pipeFds[1], result.data(), result.size());
    _exit(put == static_cast<ssize_t>(result.size()) ? 0 : 1);
  }
  close(pipeFds[1]);
  std::string result;
  char buf[256];
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) result.append(buf, n);
  close(pipeFds[0]);
  waitpid(pid, nullptr, 0);
  return result;
}

TEST_P(DestFileTest, FolderWithoutWritePermissionIsReported) {
  const std::string folder = dir_ + "/folder";
  std::filesystem::create_directory(folder);
  const std::string path = folder + "/dest";
  PutFile(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  EXPECT_EQ(TryWriteAsNobody(path), "ctx: File \"" + path + "\": OS error 13: Permission denied");
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(GetFile(path), "old");
  EXPECT_EQ(EntriesOf(folder), std::vector<std::string>({"dest"}));
}

// The folder is moved away while the file is written: the result would
// land where the caller never asked for it, so nothing is put anywhere.
TEST_P(DestFileTest, FolderMovedAwayDuringTheWriteFailsTheClose) {
  const std::string folder = dir_ + "/folder";
  const std::string moved = dir_ + "/moved";
  std::filesystem::create_directory(folder);
  const std::string path = folder + "/dest";
  PutFile(path, "old");
  mrv_CUtilDestFile dest(capture_.Handler(), "ctx", "", path.c_str(), false, -1);
  Write(dest, Content(200000, 'm'));
  std::filesystem::rename(folder, moved);
  dest.Close();
  EXPECT_FALSE(dest.WasWritten());
  ASSERT_EQ(capture_.Reports().size(), 1u);
  EXPECT_EQ(capture_.Reports()[0].Code(), "util/stream/util_file.os" + std::to_string(ENOENT));
  EXPECT_NE(capture_.Reports()[0].Text().find("\"" + path + "\""), std::string::npos);
  EXPECT_EQ(EntriesOf(moved), std::vector<std::string>({"dest"}));
  EXPECT_EQ(GetFile(moved + "/dest"), "old");
}

// Writes content through a destination file; whether it was put in place.
bool WriteWhole(const std::string& path, const std::string& content) {
  mrv_CUtilDestFile dest(nullptr, "", "", path.c_str(), false, 4096);
  for (size_t at = 0; at < content.size(); at += 1000) {
    Write(dest, content.substr(at, 1000));
  }
  dest.Close();
  return dest.WasWritten();
}

// Writers racing for one destination: each puts its whole file there, and
// the destination is always exactly one of them, never a mix.
TEST_P(DestFileTest, RacingWritersLeaveOneWholeResult) {
  constexpr int c_writers = 6;
  std::vector<std::string> candidates;
  for (int i = 0; i < c_writers; ++i)
    candidates.push_back(
        Content(150000 + 7000 * static_cast<size_t>(i), static_cast<char>('a' + i)));
  const auto isCandidate = [&](const std::string& got) {
    return std::find(candidates.begin(), candidates.end(), got) != candidates.end();
  };

  for (int round = 0; round < 15; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::thread> threads;
    std::vector<int> written(c_writers, 0);
    for (int i = 0; i < c_writers; ++i) {
      threads.emplace_back([&, i] { written[i] = WriteWhole(path_, candidates[i]); });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(std::count(written.begin(), written.end(), 1), c_writers);
    EXPECT_TRUE(isCandidate(GetFile(path_)));
    EXPECT_EQ(Entries(), std::vector<std::string>({"dest"}));
  }

  // The same with processes; no thread runs here while they fork.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    std::vector<pid_t> children;
    for (int i = 0; i < c_writers; ++i) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        bool ok = false;
        try {
          ok = WriteWhole(path_, candidates[i]);
        } catch (...) {
        }
        _exit(ok ? 0 : 1);
      }
      children.push_back(pid);
    }
    for (const pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_TRUE(isCandidate(GetFile(path_)));
    EXPECT_EQ(Entries(), std::vector<std::string>({"dest"}));
  }
}

// Writers killed at random moments of a large write: the destination is
// always the old file or the whole new one. In the unnamed form nothing at
// all is left behind; a named temporary file of a killed writer stays.
TEST_P(DestFileTest, WritersKilledAtRandomMomentsLeaveOldOrNew) {
  constexpr int c_blocks = 64;
  const std::string block = Content(65536, 'n');
  std::string whole;
  for (int i = 0; i < c_blocks; ++i) whole += block;
  const std::string old = Content(300000, 'k');
  std::mt19937 random(20261225);

  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE(trial);
    for (const std::string& name : Entries()) std::filesystem::remove(dir_ + "/" + name);
    PutFile(path_, old);
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // One byte on the pipe after every block, and one after the close.
      close(progress[0]);
      try {
        mrv_CUtilDestFile dest(nullptr, "", "", path_.c_str(), false, -1);
        for (int i = 0; i < c_blocks; ++i) {
          Write(dest, block);
          if (write(progress[1], "b", 1) != 1) _exit(3);
        }
        dest.Close();
        if (write(progress[1], "c", 1) != 1) _exit(3);
      } catch (...) {
        _exit(2);
      }
      for (;;) pause();
    }
    close(progress[1]);
    // Wait for a random number of signs of progress (all of them: after
    // the close), then kill.
    const int wait = std::uniform_int_distribution<int>(0, c_blocks + 1)(random);
    char sign;
    for (int got = 0; got < wait && read(progress[0], &sign, 1) == 1; ++got) {
    }
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(progress[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;

    const std::string got = GetFile(path_);
    EXPECT_TRUE(got == old || got == whole) << "size " << got.size();
    if (wait == c_blocks + 1) {
      EXPECT_EQ(got, whole);
    }
    if (GetParam()) {
      EXPECT_EQ(Entries(), std::vector<std::string>({"dest"}));
    }
  }
}
}  // namespace
