/*
 * Exercises the file system calls and the file enumeration on real files in a fresh directory
 * under /tmp. The first fixture makes that directory before a test and removes the whole tree
 * after it; tests fill it through Put, mkdir and symlink and pass paths below it to the calls. The
 * second fixture adds a fixed set of names, so a change to that set changes the expected lists of
 * the enumeration tests. Results are compared with 0 or an errno value, and allocated texts go
 * back through mrv_SysFreeFunc.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sys/sys_alloc.h"
#include "sys/sys_filesystem.h"

namespace {

class SysFilesystemTest : public testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/sys_filesystem_XXXXXX";
    // mkdtemp writes the final name over the X's, so templ has to be a writable array and is
    // copied only afterwards.
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  // remove_all deletes symbolic links themselves and does not follow them, so links made by a test
  // are harmless here.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The temporary stream is closed at the end of the statement, so the content is in the file
  // before the next call looks at it. The parent directory has to exist.
  void Put(const std::string& name, const std::string& content) const {
    std::ofstream(Path(name), std::ios::binary) << content;
  }
  // A missing file gives an empty string just like an empty one, so tests check for absence with
  // exists.
  std::string Get(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  std::string dir_;
};

// The current directory is process-wide: restored whatever the test does.
class CurDirGuard {
 public:
  CurDirGuard() : saved_(std::filesystem::current_path()) {}
  // A guard local to a test runs before TearDown, so the temporary directory is no longer the
  // current one when it is removed.
  ~CurDirGuard() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

// Copies the text so that the allocated buffer can be freed here and callers have nothing to
// release.
std::string CurDir() {
  char* text = nullptr;
  EXPECT_EQ(mrv_SysFilesystemAllocCurDir(text), 0);
  std::string copy = text;
  mrv_SysFreeFunc(text);
  return copy;
}

TEST_F(SysFilesystemTest, ExistenceOfFilesAndDirs) {
  Put("file", "x");
  ASSERT_EQ(mkdir(Path("dir").c_str(), 0777), 0);
  ASSERT_EQ(symlink("dir", Path("dirlink").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", Path("broken").c_str()), 0);
  struct Case {
    const char* name;
    bool isFile;
    bool isDir;
  };
  // Links count as what they point to, so a broken one is neither file nor directory. "file/below"
  // uses a file as a directory; that too is a plain "no" with result 0, not an error.
  const Case cases[] = {
      {"file", true, false},    {"dir", false, true},      {"dirlink", false, true},
      {"broken", false, false}, {"missing", false, false}, {"file/below", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from the opposite of the expected value shows a call that returns 0 without setting
    // its output.
    bool isFile = !c.isFile;
    bool isDir = !c.isDir;
    EXPECT_EQ(mrv_SysFilesystemIsFileExisting(Path(c.name).c_str(), isFile), 0);
    EXPECT_EQ(mrv_SysFilesystemIsDirExisting(Path(c.name).c_str(), isDir), 0);
    EXPECT_EQ(isFile, c.isFile);
    EXPECT_EQ(isDir, c.isDir);
  }
}

TEST_F(SysFilesystemTest, CreateDirAndDelFile) {
  EXPECT_EQ(mrv_SysFilesystemCreateDir(Path("d").c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_directory(Path("d")));
  EXPECT_EQ(mrv_SysFilesystemCreateDir(Path("d").c_str()), EEXIST);
  // Only the last part of the path is created: "x" does not exist, so "x/y" fails.
  EXPECT_EQ(mrv_SysFilesystemCreateDir(Path("x/y").c_str()), ENOENT);

  Put("f", "x");
  EXPECT_EQ(mrv_SysFilesystemDelFile(Path("f").c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("f")));
  EXPECT_EQ(mrv_SysFilesystemDelFile(Path("f").c_str()), ENOENT);
  EXPECT_NE(mrv_SysFilesystemDelFile(Path("d").c_str()), 0);  // no directories
}

TEST_F(SysFilesystemTest, MovFileReplacesOnlyWhenAsked) {
  Put("a", "A");
  Put("b", "B");
  // A refused move must leave both files as they were, which the contents "A" and "B" show.
  EXPECT_EQ(mrv_SysFilesystemMovFile(Path("a").c_str(), Path("b").c_str(), false), EEXIST);
  EXPECT_EQ(Get("a"), "A");
  EXPECT_EQ(Get("b"), "B");

  EXPECT_EQ(mrv_SysFilesystemMovFile(Path("a").c_str(), Path("b").c_str(), true), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("a")));
  EXPECT_EQ(Get("b"), "A");

  // Without permission to replace, a move to a free name still works.
  EXPECT_EQ(mrv_SysFilesystemMovFile(Path("b").c_str(), Path("c").c_str(), false), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("b")));
  EXPECT_EQ(Get("c"), "A");

  // "b" was moved away above, so the source is missing, and both modes have to report that.
  EXPECT_EQ(mrv_SysFilesystemMovFile(Path("b").c_str(), Path("d").c_str(), true), ENOENT);
  EXPECT_EQ(mrv_SysFilesystemMovFile(Path("b").c_str(), Path("d").c_str(), false), ENOENT);
}

TEST_F(SysFilesystemTest, CurDirEndsInASlashAndFollowsChangeCurDir) {
  CurDirGuard guard;
  EXPECT_EQ(mrv_SysFilesystemChangeCurDir(dir_.c_str()), 0);
  // The system reports the current directory with links resolved, and /tmp may itself be a link,
  // so dir_ cannot be compared directly.
  const std::string real = std::filesystem::canonical(dir_).string();
  EXPECT_EQ(CurDir(), real + "/");
  EXPECT_EQ(mrv_SysFilesystemChangeCurDir("/"), 0);
  // The root already ends in a slash and must not get a second one.
  EXPECT_EQ(CurDir(), "/");
  EXPECT_EQ(mrv_SysFilesystemChangeCurDir(Path("missing").c_str()), ENOENT);
  EXPECT_EQ(CurDir(), "/");
}

TEST_F(SysFilesystemTest, GetFileTimeGivesTheModificationTimeInNanoseconds) {
  Put("f", "x");
  // The first entry is the access time, the second the modification time. They differ widely, so
  // reading the wrong one shows. Expected is 1700000000 * 1000000000 + 123456789.
  const timespec times[2] = {{1000, 0}, {1700000000, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, Path("f").c_str(), times, 0), 0);
  int64_t time = -1;
  EXPECT_EQ(mrv_SysFilesystemGetFileTime(Path("f").c_str(), time), 0);
  EXPECT_EQ(time, 1700000000123456789);
  time = -1;
  EXPECT_EQ(mrv_SysFilesystemGetFileTime(Path("missing").c_str(), time), ENOENT);
  // A failure leaves the output untouched.
  EXPECT_EQ(time, -1);
}

TEST_F(SysFilesystemTest, TextsOfCodesAndNoUniversalPath) {
  char* text = mrv_SysFilesystemAllocErrorText(ENOENT);
  EXPECT_GT(std::string(text).size(), 0u);
  mrv_SysFreeFunc(text);
  text = mrv_SysFileEnumAllocErrorText(EACCES);
  EXPECT_GT(std::string(text).size(), 0u);
  mrv_SysFreeFunc(text);
  EXPECT_EQ(mrv_SysWin32ApiAllocUniversalPath("/tmp"), nullptr);
}

// --- enumeration -----------------------------------------------------------

class SysFileEnumTest : public SysFilesystemTest {
 protected:
  // The base has to run first, since it creates dir_. The names cover upper and lower case, a
  // two-byte UTF-8 character, a directory that looks like a text file, and links with and without
  // a target.
  void SetUp() override {
    SysFilesystemTest::SetUp();
    for (const char* name : {"a.txt", "ab.txt", "b.TXT", "c.dat", "Zeta", "\xC3\xA9.txt"}) {
      Put(name, "x");
    }
    ASSERT_EQ(mkdir(Path("sub").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(Path("sub.txt").c_str(), 0777), 0);
    ASSERT_EQ(symlink("sub", Path("ln_dir").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", Path("ln_broken.txt").c_str()), 0);
  }

  // The names delivered, directories with a trailing "/".
  static std::vector<std::string> Enum(const std::string& pattern, bool files, bool dirs) {
    // Create already stands on the first match, so the loop asks IsAvail before any Next. Name and
    // kind belong to the current entry and are read before Next moves on.
    mrv_SysFileEnumHandle handle = nullptr;
    EXPECT_EQ(mrv_SysFileEnumCreate(handle, pattern.c_str(), files, dirs), 0);
    std::vector<std::string> names;
    while (mrv_SysFileEnumIsAvail(handle)) {
      names.push_back(std::string(mrv_SysFileEnumGetName(handle)) +
                      (mrv_SysFileEnumIsDir(handle) ? "/" : ""));
      EXPECT_EQ(mrv_SysFileEnumNext(handle), 0);
    }
    mrv_SysFileEnumDestroy(handle);
    return names;
  }
};

using Names = std::vector<std::string>;

TEST_F(SysFileEnumTest, PatternsMatchTheNamePart) {
  struct Case {
    const char* pattern;
    Names names;
  };
  // The lists are in byte order: "Z" (0x5A) comes before "a" (0x61), and the name starting with
  // 0xC3 is last. A pattern has to cover the whole name, so "a.tx" does not find "a.txt", and
  // "**t?t" takes "txt" but not "dat" or "TXT".
  const Case cases[] = {
      {"*",
       {"Zeta", "a.txt", "ab.txt", "b.TXT", "c.dat", "ln_broken.txt", "ln_dir/", "sub/", "sub.txt/",
        "\xC3\xA9.txt"}},
      {"*.txt", {"a.txt", "ab.txt", "ln_broken.txt", "sub.txt/", "\xC3\xA9.txt"}},
      {"*.TXT", {"b.TXT"}},                  // case counts
      {"?.txt", {"a.txt", "\xC3\xA9.txt"}},  // "?" is one character, even of two bytes
      {"a?.txt", {"ab.txt"}},
      {"a*", {"a.txt", "ab.txt"}},
      {"*b*", {"ab.txt", "b.TXT", "ln_broken.txt", "sub/", "sub.txt/"}},
      {"*.*t", {"a.txt", "ab.txt", "c.dat", "ln_broken.txt", "sub.txt/", "\xC3\xA9.txt"}},
      {"**t?t", {"a.txt", "ab.txt", "ln_broken.txt", "sub.txt/", "\xC3\xA9.txt"}},
      {"a.txt", {"a.txt"}},
      {"a.tx", {}},
      {"???", {"sub/"}},
      {".*", {}},  // no "." or ".."
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(Enum(Path(c.pattern), true, true), c.names);
  }
}

TEST_F(SysFileEnumTest, SwitchesSelectKindsAndLinksCountAsTheirTarget) {
  // A link without a target is listed among the files, one to a directory among the directories.
  EXPECT_EQ(Enum(Path("*"), true, false),
            (Names{"Zeta", "a.txt", "ab.txt", "b.TXT", "c.dat", "ln_broken.txt", "\xC3\xA9.txt"}));
  EXPECT_EQ(Enum(Path("*"), false, true), (Names{"ln_dir/", "sub/", "sub.txt/"}));
  EXPECT_EQ(Enum(Path("*"), false, false), Names{});
}

TEST_F(SysFileEnumTest, DirectoryPartsAndMissingDirectories) {
  Put("sub/in.txt", "x");
  // A backslash separates directories in a pattern just as a slash does.
  EXPECT_EQ(Enum(dir_ + "\\sub\\*.txt", true, false), Names{"in.txt"});
  EXPECT_EQ(Enum(Path("ln_dir/*"), true, true), Names{"in.txt"});
  // Enum expects Create to return 0, so a missing directory is an empty listing and not an error.
  EXPECT_EQ(Enum(Path("missing/*"), true, true), Names{});
  {
    CurDirGuard guard;
    ASSERT_EQ(mrv_SysFilesystemChangeCurDir(dir_.c_str()), 0);
    // A pattern without a directory part searches the current directory.
    EXPECT_EQ(Enum("*.dat", true, true), Names{"c.dat"});
  }

  // Any non-null value will do: the failing call has to overwrite it with null.
  mrv_SysFileEnumHandle handle = reinterpret_cast<mrv_SysFileEnumHandle>(this);
  EXPECT_EQ(mrv_SysFileEnumCreate(handle, Path("a.txt/*").c_str(), true, true), ENOTDIR);
  EXPECT_EQ(handle, nullptr);
  mrv_SysFileEnumDestroy(nullptr);
}

TEST_F(SysFileEnumTest, UnreadableDirectoryFailsCreate) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  ASSERT_EQ(chmod(Path("sub").c_str(), 0), 0);
  mrv_SysFileEnumHandle handle = nullptr;
  EXPECT_EQ(mrv_SysFileEnumCreate(handle, Path("sub/*").c_str(), true, true), EACCES);
  EXPECT_EQ(handle, nullptr);
  // The permissions come back so that remove_all can read the directory in TearDown.
  ASSERT_EQ(chmod(Path("sub").c_str(), 0777), 0);
}

}  // namespace
