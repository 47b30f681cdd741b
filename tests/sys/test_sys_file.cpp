/*
 * Checks the file functions on real files in a temporary folder made anew for each test. The
 * functions return 0 or an errno code and deliver results through reference parameters, so the
 * tests check both, and also what a failure leaves in the outputs. Content is prepared and checked
 * with PutFile and GetFile, which do not use the functions under test. A hook that makes writes
 * fail stands in for a faulty disk.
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

#include "support/temp_dir.h"
#include "sys/sys_alloc.h"
#include "sys/sys_file.h"

namespace {

class SysFileTest : public testing::Test {
 protected:
  std::string Path(const char* name) const { return dir_ + "/" + name; }
  // Uses EXPECT because the ASSERT macros need a function that returns void. After a failure the
  // handle should be c_mrvSysFileNone, which later calls reject with EBADF.
  mrv_SysFileHandle Open(const std::string& path, int mode) const {
    mrv_SysFileHandle handle = c_mrvSysFileNone;
    EXPECT_EQ(mrv_SysFileOpen(handle, path.c_str(), mode), 0);
    return handle;
  }

  TempDir tmp_{"sys_file"};
  // Must stay below tmp_, as members are initialised in the order of their declaration.
  std::string dir_ = tmp_.Dir();
};

// Copies the text before freeing it. The text must not be null, even for an unknown code.
std::string TextOf(int code) {
  char* text = mrv_SysFileAllocErrorText(code);
  std::string copy = text;
  mrv_SysFreeFunc(text);
  return copy;
}

// Each case opens a file holding "old" (or none), reads what it can, then
// writes "X" at position 0.
TEST_F(SysFileTest, OpenModesHaveTheirEffects) {
  struct Case {
    int mode;
    bool exists;
    int code;
    const char* read;  // what a read of 8 bytes delivers
    bool writes;
    const char* after;  // the content after closing, null: no file
  };
  const Case cases[] = {
      {0x27, true, 0, "", true, "X"},             // create or empty, read+write
      {0x27, false, 0, "", true, "X"},            //
      {0x4A, true, 0, "old", false, "old"},       // existing, read only
      {0x4A, false, ENOENT, "", false, nullptr},  //
      {0x4E, true, 0, "old", true, "Xld"},        // existing, read+write
      {0x4E, false, ENOENT, "", false, nullptr},  //
      {0x0F, true, 0, "old", true, "Xld"},        // read+write, created when missing
      {0x0F, false, 0, "", true, "X"},            //
      {0x1E, true, 0, "old", true, "oldX"},       // appending
      {0x4C, true, 0, "", true, "Xld"},           // write only: the read fails
      {0x19, true, EINVAL, "", false, "old"},     // neither read nor write
      {0x06, true, EINVAL, "", false, "old"},     // neither create nor existing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << c.mode << " exists " << c.exists);
    const std::string path = Path("f");
    // Removes what the case before left, so that a case without a file really starts without one.
    std::filesystem::remove(path);
    if (c.exists) PutFile(path, "old");
    // Neither a result nor c_mrvSysFileNone, so a failed open must be seen to reset it.
    mrv_SysFileHandle handle = 1234;
    ASSERT_EQ(mrv_SysFileOpen(handle, path.c_str(), c.mode), c.code);
    if (c.code != 0) {
      EXPECT_EQ(handle, c_mrvSysFileNone);
    } else {
      char buf[8] = {};
      int done = 0;
      const int readCode = mrv_SysFileRead(handle, buf, 8, done);
      // Uses the count and not the buffer's end; after a failed read it must still be 0.
      EXPECT_EQ(std::string(buf, static_cast<size_t>(done)), c.read);
      // A read succeeds exactly when the mode has the read bit, even if an empty file delivers
      // nothing.
      EXPECT_EQ(readCode == 0, (c.mode & c_mrvSysFileRead) != 0);
      // Back to the start, so the write turns "old" into "Xld". A file opened for appending still
      // writes at its end and gives "oldX".
      EXPECT_EQ(mrv_SysFileSetPos(handle, 0), 0);
      EXPECT_EQ(mrv_SysFileWrite(handle, "X", 1) == 0, c.writes);
      EXPECT_EQ(mrv_SysFileClose(handle), 0);
    }
    if (c.after == nullptr) {
      EXPECT_FALSE(std::filesystem::exists(path));
    } else {
      EXPECT_EQ(GetFile(path), c.after);
    }
  }
}

TEST_F(SysFileTest, FailuresHaveKindsAndTexts) {
  PutFile(Path("file"), "x");
  struct Case {
    std::string path;
    int mode;
    int code;
    int kind;
  };
  // A path that goes through a plain file gives ENOTDIR, which counts as missing just like ENOENT.
  const Case cases[] = {
      {Path("missing"), 0x4A, ENOENT, c_mrvSysFileErrorMissing},
      {Path("file/below"), 0x4A, ENOTDIR, c_mrvSysFileErrorMissing},
      {dir_, 0x4A, EISDIR, c_mrvSysFileErrorOther},  // a directory is no file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    mrv_SysFileHandle handle = c_mrvSysFileNone;
    ASSERT_EQ(mrv_SysFileOpen(handle, c.path.c_str(), c.mode), c.code);
    EXPECT_EQ(handle, c_mrvSysFileNone);
    EXPECT_EQ(mrv_SysFileGetErrorKind(c.code), c.kind);
    EXPECT_FALSE(TextOf(c.code).empty());
  }
  // These codes are passed in directly, as such failures are hard to cause in a test, above all
  // when it runs as root.
  EXPECT_EQ(mrv_SysFileGetErrorKind(EACCES), c_mrvSysFileErrorAccess);
  EXPECT_EQ(mrv_SysFileGetErrorKind(EPERM), c_mrvSysFileErrorAccess);
  EXPECT_EQ(mrv_SysFileGetErrorKind(EROFS), c_mrvSysFileErrorAccess);
  EXPECT_EQ(mrv_SysFileGetErrorKind(EIO), c_mrvSysFileErrorOther);
  EXPECT_NE(TextOf(ENOENT), TextOf(EACCES));
  EXPECT_FALSE(TextOf(987654).empty());  // unknown codes still have a text
}

// Six bytes read in blocks of 4 give 4, 2 and 0. The end shows only in the count, never as an
// error code.
TEST_F(SysFileTest, ReadAtTheEndDeliversWhatIsLeftWithSuccess) {
  PutFile(Path("f"), "abcdef");
  const mrv_SysFileHandle handle = Open(Path("f"), 0x4A);
  char buf[4];
  int done = -1;
  EXPECT_EQ(mrv_SysFileRead(handle, buf, 4, done), 0);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  EXPECT_EQ(mrv_SysFileRead(handle, buf, 4, done), 0);
  EXPECT_EQ(done, 2);
  EXPECT_EQ(std::string(buf, 2), "ef");
  EXPECT_EQ(mrv_SysFileRead(handle, buf, 4, done), 0);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(mrv_SysFileClose(handle), 0);
}

// Follows one file through its states: 10 bytes written, position 4 leaves a rest of 6, and
// truncating there makes the size 4 and the position the end.
TEST_F(SysFileTest, PositionsSizeRestTruncateAndEnd) {
  const mrv_SysFileHandle handle = Open(Path("f"), 0x27);
  ASSERT_EQ(mrv_SysFileWrite(handle, "0123456789", 10), 0);
  int64_t pos = -1, size = -1, rest = -1;
  bool isEnd = false;
  EXPECT_EQ(mrv_SysFileGetPos(handle, pos), 0);
  EXPECT_EQ(pos, 10);
  EXPECT_EQ(mrv_SysFileIsEnd(handle, isEnd), 0);
  EXPECT_TRUE(isEnd);

  EXPECT_EQ(mrv_SysFileSetPos(handle, 4), 0);
  EXPECT_EQ(mrv_SysFileGetRest(handle, rest), 0);
  EXPECT_EQ(rest, 6);
  EXPECT_EQ(mrv_SysFileIsEnd(handle, isEnd), 0);
  EXPECT_FALSE(isEnd);

  EXPECT_EQ(mrv_SysFileTruncate(handle), 0);
  EXPECT_EQ(mrv_SysFileGetSize(handle, size), 0);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(mrv_SysFileIsEnd(handle, isEnd), 0);
  EXPECT_TRUE(isEnd);

  EXPECT_EQ(mrv_SysFileSetPos(handle, 9), 0);  // past the end: no rest
  EXPECT_EQ(mrv_SysFileGetRest(handle, rest), 0);
  // Position 9 in a file of 4 bytes gives 0 and not -5.
  EXPECT_EQ(rest, 0);
  pos = -1;
  // A negative position is refused and the old one stays, which the next call confirms with 9.
  EXPECT_EQ(mrv_SysFileSetPos(handle, -1), EINVAL);
  EXPECT_EQ(mrv_SysFileGetPos(handle, pos), 0);
  EXPECT_EQ(pos, 9);

  EXPECT_EQ(mrv_SysFileFlush(handle), 0);
  EXPECT_EQ(mrv_SysFileSync(handle), 0);
  EXPECT_EQ(mrv_SysFileClose(handle), 0);
  // Moving past the end without writing has not made the file longer.
  EXPECT_EQ(GetFile(Path("f")), "0123");
}

TEST_F(SysFileTest, NoHandleFailsWithoutTouchingOutputs) {
  // A value that no call would set by chance, so that a write to the output shows.
  int64_t pos = 77;
  bool isEnd = false;
  EXPECT_EQ(mrv_SysFileGetPos(c_mrvSysFileNone, pos), EBADF);
  EXPECT_EQ(mrv_SysFileIsEnd(c_mrvSysFileNone, isEnd), EBADF);
  EXPECT_EQ(pos, 77);
  EXPECT_FALSE(isEnd);
  EXPECT_EQ(mrv_SysFileFlush(c_mrvSysFileNone), EBADF);
  EXPECT_EQ(mrv_SysFileClose(c_mrvSysFileNone), EBADF);
}

int g_hookSize = 0;

// What the hook returns becomes the result of the write. The size is noted to show that the hook
// was asked, and with what.
int FailWrite(mrv_SysFileHandle, int size) {
  g_hookSize = size;
  return EIO;
}

TEST_F(SysFileTest, WriteFaultHookFailsTheWriteAndWritesNothing) {
  const mrv_SysFileHandle handle = Open(Path("f"), 0x27);
  g_hookSize = 0;  // not what a run before this one left
  mrv_SysFileWriteFaultFunc = FailWrite;
  const int code = mrv_SysFileWrite(handle, "abc", 3);
  // Taken away before any check, so that the second write below and later tests reach the file.
  mrv_SysFileWriteFaultFunc = nullptr;
  EXPECT_EQ(code, EIO);
  EXPECT_EQ(g_hookSize, 3);
  int64_t size = -1;
  EXPECT_EQ(mrv_SysFileGetSize(handle, size), 0);
  // The size is still 0, so the hook is asked before anything is written.
  EXPECT_EQ(size, 0);
  EXPECT_EQ(mrv_SysFileWrite(handle, "abc", 3), 0);
  EXPECT_EQ(mrv_SysFileClose(handle), 0);
  EXPECT_EQ(GetFile(Path("f")), "abc");
}

TEST_F(SysFileTest, HandlesAreNotInherited) {
  const mrv_SysFileHandle handle = Open(Path("f"), 0x27);
  // FD_CLOEXEC makes the system close the descriptor when a child process runs another program.
  EXPECT_NE(fcntl(handle, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(mrv_SysFileClose(handle), 0);
}

}  // namespace
