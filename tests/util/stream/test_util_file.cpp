/*
 * Runs mrv_CUtilFile against real files in a temporary directory: opening with mode bits, writing,
 * positioning, truncating, and how OS errors surface. A typical test opens with the handler of a
 * capture, acts on the file, then compares the collected reports and the content read back through
 * GetFile. Expected messages are rebuilt from errno values by OsCode and OsText, so no system
 * wording is fixed here. Failures take one of two routes: with a handler they land in the capture,
 * with a null handler they are thrown as mrv_CUtilMsg.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/capture_eval.h"
#include "support/temp_dir.h"
#include "util/stream/util_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

class FileTest : public testing::Test {
 protected:
  std::string Path(const char* name) const { return dir_ + "/" + name; }

  // Members are initialized in declaration order, so tmp_ has to stay ahead of dir_, which is read
  // from it.
  TempDir tmp_{"util_file"};
  std::string dir_ = tmp_.Dir();
  ScopedCapture capture_;
};

std::string OsCode(int code) { return "util/stream/util_file.os" + std::to_string(code); }

std::string ErrorText(int code) {
  // The text comes allocated. It is copied before mrv_SysFreeFunc releases it, so callers have
  // nothing to free.
  char* text = mrv_SysFileAllocErrorText(code);
  std::string copy = text;
  mrv_SysFreeFunc(text);
  return copy;
}

std::string OsText(const std::string& ctx, const std::string& path, int code) {
  return ctx + ": File \"" + path + "\": OS error " + std::to_string(code) + ": " + ErrorText(code);
}

// The file descriptor flags of the open file at path, from /proc.
int FdFlagsOf(const std::string& path) {
  // Finds the descriptor by comparing link targets with path, so path must be spelled exactly as
  // the kernel reports it. The first match wins.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // The error_code form yields an empty path for a link that cannot be read, which matches
    // nothing, instead of throwing.
    if (std::filesystem::read_symlink(entry.path(), error) != path) continue;
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    std::string key;
    std::string value;
    while (info >> key >> value) {
      // The kernel prints the flags in octal, hence base 8.
      if (key == "flags:") return static_cast<int>(std::stol(value, nullptr, 8));
    }
  }
  // -1 has every bit set and would pass any flag test, so callers check for a value of at least 0
  // before masking.
  return -1;
}

// Each case opens a file holding "abc" (or none) and, when the open
// succeeds, writes "xy" at position 0.
TEST_F(FileTest, OpenModesUsedByTheLibraryHaveTheirEffects) {
  struct Case {
    int mode;
    bool exists;
    int result;
    int64_t sizeAtOpen;
    const char* after;  // the file's content afterwards; null: no file
  };
  // The rows show the modes apart: 0x27 creates and empties, 0x0F creates but keeps the content,
  // 0x4E writes only to a file that exists, 0x4A only reads. Where content is kept, "xy" over
  // "abc" leaves "xyc". A missing file gives result 2.
  const Case cases[] = {
      {0x27, true, 0, 0, "xy"},     {0x27, false, 0, 0, "xy"}, {0x4A, true, 0, 3, "abc"},
      {0x4A, false, 2, 0, nullptr}, {0x4E, true, 0, 3, "xyc"}, {0x4E, false, 2, 0, nullptr},
      {0x0F, true, 0, 3, "xyc"},    {0x0F, false, 0, 0, "xy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.exists ? " existing" : " missing"));
    const std::string path = Path("f");
    // All cases share one name, so the file left by the previous case must go first.
    std::filesystem::remove(path);
    if (c.exists) PutFile(path, "abc");
    mrv_CUtilFile file;
    EXPECT_EQ(file.Open(capture_.Handler(), "ctx", "", path.c_str(), c.mode), c.result);
    EXPECT_EQ(file.IsValid(), c.result == 0);
    EXPECT_EQ(file.GetSize(), c.sizeAtOpen);
    // A read-only file fails its write; that report is checked elsewhere.
    if (c.mode != 0x4A) file.Write(2, reinterpret_cast<const unsigned char*>("xy"));
    file.Close();
    // Holds for the failed opens too: 0x4A and 0x4E contain 0x40, which silences a missing file.
    EXPECT_TRUE(capture_.Reports().empty());
    if (c.after) {
      EXPECT_EQ(GetFile(path), c.after);
    } else {
      EXPECT_FALSE(std::filesystem::exists(path));
    }
  }
}

// The result is 2 for a missing file whether or not it is reported. Bit 0x40 decides about the
// report: 0x4A and 0xCA stay silent, 0x0A and 0x8A do not.
TEST_F(FileTest, FailedOpenIsReportedUnlessSilenced) {
  const std::string missing = Path("missing");
  mrv_CUtilFile file;
  EXPECT_EQ(file.Open(capture_.Handler(), "ctx", "name", missing.c_str(), 0x4A), 2);
  EXPECT_EQ(file.Open(capture_.Handler(), "ctx", "name", missing.c_str(), 0xCA), 2);
  EXPECT_TRUE(capture_.Reports().empty());

  // 0x80 silences a refused access only.
  for (const int mode : {0x0A, 0x8A}) {
    EXPECT_EQ(file.Open(capture_.Handler(), "ctx", "name", missing.c_str(), mode), 2);
    EXPECT_FALSE(file.IsValid());
  }
  ASSERT_EQ(capture_.Reports().size(), 2u);
  EXPECT_EQ(capture_.Reports()[0].mode, c_mrvMsgModeError);
  EXPECT_EQ(capture_.Reports()[0].Code(), OsCode(ENOENT));
  // The path, not the name, is shown.
  EXPECT_EQ(capture_.Reports()[0].Text(), OsText("ctx", missing, ENOENT));

  // A directory is no file: another kind of failure, never silenced.
  EXPECT_EQ(file.Open(capture_.Handler(), "ctx", "", dir_.c_str(), 0xCA), 1);
  ASSERT_EQ(capture_.Reports().size(), 3u);
  EXPECT_EQ(capture_.Reports()[2].Code(), OsCode(EISDIR));

  // With no handler the constructor itself throws, so there is no object to ask and the code is
  // read from the message.
  try {
    mrv_CUtilFile thrown(nullptr, "ctx", "", missing.c_str(), 0x0A);
    FAIL() << "no throw";
  } catch (const mrv_CUtilMsg& msg) {
    EXPECT_EQ(std::string(msg.Code.GetChars()), OsCode(ENOENT));
  }
}

TEST_F(FileTest, AccessDeniedIsKindTwo) {
  // Root passes the permission bits; a read-only sysctl refuses even root.
  std::string path = Path("locked");
  if (geteuid() == 0) {
    path = "/proc/sys/kernel/ostype";
  } else {
    PutFile(path, "x");
    std::filesystem::permissions(path, std::filesystem::perms::none);
  }
  // If the chosen path can be written after all, the refusal under test cannot be provoked.
  if (access(path.c_str(), W_OK) == 0) GTEST_SKIP() << "no file refuses writing here";
  mrv_CUtilFile file;
  // Both opens return 3. 0x8E contains 0x80 and stays silent; 0x4E has only 0x40, which does not
  // cover refused access, so it adds the single report.
  EXPECT_EQ(file.Open(capture_.Handler(), "ctx", "", path.c_str(), 0x8E), 3);
  EXPECT_TRUE(capture_.Reports().empty());
  EXPECT_EQ(file.Open(capture_.Handler(), "ctx", "", path.c_str(), 0x4E), 3);
  ASSERT_EQ(capture_.Reports().size(), 1u);
  EXPECT_EQ(capture_.Reports()[0].Code(), OsCode(EACCES));
}

TEST_F(FileTest, HighModeBitsReachTheSystemShifted) {
  const std::string path = Path("f");
  // 0x400 asks for write-through; the reporting bits and the two hints do not.
  mrv_CUtilFile through(capture_.Handler(), "", "", path.c_str(), 0x427);
  ASSERT_TRUE(through.IsValid());
  ASSERT_GE(FdFlagsOf(path), 0);
  EXPECT_NE(FdFlagsOf(path) & O_DSYNC, 0);
  // FdFlagsOf takes the first descriptor it finds for the path, so this one must be closed before
  // the same file is opened again.
  through.Close();
  // 0x3E7 is 0x27 plus 0x40, 0x80, 0x100 and 0x200, that is, the bits below 0x400 that must not
  // turn on O_DSYNC.
  mrv_CUtilFile plain(capture_.Handler(), "", "", path.c_str(), 0x3E7);
  ASSERT_TRUE(plain.IsValid());
  ASSERT_GE(FdFlagsOf(path), 0);
  EXPECT_EQ(FdFlagsOf(path) & O_DSYNC, 0);
  EXPECT_TRUE(capture_.Reports().empty());
}

TEST_F(FileTest, NamesDefaultToPathAndContextInfoToNameGiven) {
  const std::string path = Path("missing");
  // With an empty context the name leads the message, while the quoted file is still the path. In
  // the second open the empty name is replaced by the path.
  mrv_CUtilFile named(capture_.Handler(), "", "name", path.c_str(), 0x0A);
  EXPECT_EQ(named.GetName(), "name");
  mrv_CUtilFile unnamed(capture_.Handler(), "ctx", "", path.c_str(), 0x0A);
  EXPECT_EQ(unnamed.GetName(), path.c_str());
  EXPECT_EQ(unnamed.GetPath(), path.c_str());
  ASSERT_EQ(capture_.Reports().size(), 2u);
  EXPECT_EQ(capture_.Reports()[0].Text(), OsText("name", path, ENOENT));
  EXPECT_EQ(capture_.Reports()[1].Text(), OsText("ctx", path, ENOENT));
}

// Each operation is one system call: what the stream did is in the file.
TEST_F(FileTest, WhatIsWrittenIsInTheFile) {
  const std::string path = Path("f");
  mrv_CUtilFile file(capture_.Handler(), "ctx", "", path.c_str(), 0x27);
  const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  file.Write(10, data.data());
  EXPECT_EQ(file.WritePartial(2, data.data()), 2);
  // Read while the file is still open, so bytes held back in a buffer would be missed. The escapes
  // are octal: \10\11\12 are 8, 9 and 10, followed by the two bytes of WritePartial.
  EXPECT_EQ(GetFile(path), std::string("\1\2\3\4\5\6\7\10\11\12\1\2"));
  file.SetPos(7);
  // Cuts at the current position, so 12 bytes become 7.
  file.Truncate();
  EXPECT_EQ(GetFile(path), std::string("\1\2\3\4\5\6\7"));
  file.Flush();
  file.Sync();
  EXPECT_TRUE(file.IsValid());
  file.Close();
  EXPECT_TRUE(capture_.Reports().empty());
  EXPECT_EQ(GetFile(path), std::string("\1\2\3\4\5\6\7"));
}

TEST_F(FileTest, OpenAgainClosesTheFormerFile) {
  mrv_CUtilFile file(capture_.Handler(), "", "", Path("a").c_str(), 0x27);
  file.Write(1, reinterpret_cast<const unsigned char*>("a"));
  // No Close in between: the second open has to release "a" itself, and the next write must reach
  // "b" alone.
  EXPECT_EQ(file.Open(capture_.Handler(), "", "", Path("b").c_str(), 0x27), 0);
  file.Write(1, reinterpret_cast<const unsigned char*>("b"));
  EXPECT_EQ(file.GetPath(), Path("b").c_str());
  file.Close();
  EXPECT_EQ(GetFile(Path("a")), "a");
  EXPECT_EQ(GetFile(Path("b")), "b");
}

// Fails every write with ENOSPC.
int NoSpace(mrv_SysFileHandle, int) { return ENOSPC; }

// Keeps the fault hook set for one scope. The destructor resets it to null, not to a former hook,
// so faults must not be nested.
struct WriteFault {
  explicit WriteFault(mrv_SysFileWriteHook hook) { mrv_SysFileWriteFaultFunc = hook; }
  ~WriteFault() { mrv_SysFileWriteFaultFunc = nullptr; }
};

// Each case makes one operation fail; the file is closed by it, so nothing
// after it reports.
TEST_F(FileTest, AnyOsErrorIsReportedOnceAndClosesTheFile) {
  struct Case {
    const char* what;
    int mode;
    int code;
    void (*fail)(mrv_CUtilFile&);
  };
  const Case cases[] = {
      {"write to a read-only file", 0x4A, EBADF,
       [](mrv_CUtilFile& f) { f.Write(1, reinterpret_cast<const unsigned char*>("z")); }},
      {"write partial on a full disk", 0x4E, ENOSPC,
       [](mrv_CUtilFile& f) {
         const WriteFault fault(NoSpace);
         // The failing call still returns the full count of 3. The error shows only in the report
         // and in IsValid.
         EXPECT_EQ(f.WritePartial(3, reinterpret_cast<const unsigned char*>("xyz")), 3);
       }},
      {"negative position", 0x4E, EINVAL, [](mrv_CUtilFile& f) { f.SetPos(-1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A capture for each case, hiding the one of the fixture, so that the report count starts at
    // 0.
    ScopedCapture capture;
    const std::string path = Path("f");
    PutFile(path, "abc");
    mrv_CUtilFile file(capture.Handler(), "ctx", "", path.c_str(), c.mode);
    ASSERT_TRUE(file.IsValid());
    c.fail(file);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].Code(), OsCode(c.code));
    EXPECT_EQ(capture.Reports()[0].Text(), OsText("ctx", path, c.code));
    EXPECT_FALSE(file.IsValid());

    unsigned char b = 0xEE;
    // From here on the file is closed. Reads fill with zeros, as the 0xEE turning into 0 shows,
    // partial calls return 0, and even the invalid position -1 passes without a second report.
    file.Read(1, &b);
    EXPECT_EQ(b, 0);
    file.Write(1, &b);
    EXPECT_EQ(file.WritePartial(1, &b), 0);
    EXPECT_EQ(file.ReadPartial(1, &b), 0);
    file.SetPos(-1);
    EXPECT_EQ(file.GetPos(), 0);
    EXPECT_EQ(file.GetRest(), 0);
    EXPECT_TRUE(file.IsEnd());
    file.Truncate();
    file.Flush();
    file.Sync();
    file.Close();
    EXPECT_EQ(capture.Reports().size(), 1u);
    // None of the failing operations may have touched the content.
    EXPECT_EQ(GetFile(path), "abc");
  }
}

TEST_F(FileTest, OsErrorWithoutHandlerIsThrown) {
  const std::string path = Path("f");
  PutFile(path, "abc");
  mrv_CUtilFile file(nullptr, "ctx", "", path.c_str(), 0x4A);
  EXPECT_THROW(file.Write(1, reinterpret_cast<const unsigned char*>("z")), mrv_CUtilMsg);
  // The file is already closed when the exception reaches the caller.
  EXPECT_FALSE(file.IsValid());
}

TEST(File, UnopenedFileHasNoPathAndNoMode) {
  const mrv_CUtilFile file;
  EXPECT_TRUE(file.GetPath().IsEmpty());
  EXPECT_EQ(file.GetMode(), 0);
}

}  // namespace
