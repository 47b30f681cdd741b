/*
 * Tests the path functions of mrv_CUtilFilesystem on plain strings and its file operations on a
 * real temporary folder. The string tests are tables of inputs and expected results that cover
 * both kinds of slash, drive letters and net paths. UtilFilesystemDirTest makes its folder the
 * current directory for each test, so that relative paths can be checked too, and goes back
 * afterwards. Failing operations are checked for their return value and for the reports collected
 * by ScopedCapture, or for the exception when no handler is given.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/capture_eval.h"
#include "support/counted.h"
#include "util/os/util_filesystem.h"

namespace {

using FS = mrv_CUtilFilesystem;

struct Pair {
  const char* in;
  const char* out;
};

TEST(UtilFilesystemTest, CharactersAndPrefixes) {
  EXPECT_TRUE(FS::IsEquivChar('/', '\\'));
  EXPECT_TRUE(FS::IsEquivChar('A', 'a'));
  EXPECT_FALSE(FS::IsEquivChar('a', 'b'));
  EXPECT_FALSE(FS::IsEquivChar('/', 'a'));
  EXPECT_TRUE(FS::IsEquivPath("C:\\A/b", "c:/a\\B"));
  // The paths are compared as they stand, so a delimiter at the end makes a difference.
  EXPECT_FALSE(FS::IsEquivPath("a", "a/"));
  EXPECT_FALSE(FS::IsEquivPath("ab", "ac"));
  EXPECT_EQ(FS::GetPathSeparator(), ';');

  struct Case {
    const char* path;
    // The flags are independent: "c:x" has a drive and is neither relative nor complete, and the
    // same goes for "/a/", which lacks a drive. Complete needs a drive and a delimiter after it.
    // In "1:/x" the digit is no drive letter, so the path is relative. For back, two leading dots
    // are enough, even in a name like "..x".
    bool back, drive, net, delimAtEnd, relative, complete;
  };
  const Case cases[] = {
      {"", false, false, false, false, true, false},
      {"..x", true, false, false, false, true, false},
      {"c:", false, true, false, false, false, false},
      {"c:x", false, true, false, false, false, false},
      {"C:/x", false, true, false, false, false, true},
      {"c:\\", false, true, false, true, false, true},
      {"1:/x", false, false, false, false, true, false},
      {"\\\\srv", false, false, true, false, false, false},
      {"/a/", false, false, false, true, false, false},
      {"a\\", false, false, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FS::StartsWithBack(c.path), c.back);
    EXPECT_EQ(FS::StartsWithDrive(c.path), c.drive);
    EXPECT_EQ(FS::StartsWithNet(c.path), c.net);
    EXPECT_EQ(FS::HasDelimAtEnd(c.path), c.delimAtEnd);
    EXPECT_EQ(FS::IsRelativePath(c.path), c.relative);
    EXPECT_EQ(FS::IsCompletePath(c.path), c.complete);
  }
}

TEST(UtilFilesystemTest, DelimitersAtTheEnd) {
  // A single delimiter is kept, because without it the root would become an empty path; "//"
  // shrinks to "/" for the same reason.
  const Pair without[] = {{"/", "/"}, {"a//", "a"}, {"a\\/", "a"}, {"//", "/"}, {"", ""}};
  for (const Pair& c : without) EXPECT_EQ(S(FS::GetWithoutDelim(c.in)), c.out) << c.in;
  // An empty path stays empty, as adding a delimiter would turn it into the root. A backslash at
  // the end already counts as a delimiter.
  const Pair with[] = {{"", ""}, {"a", "a/"}, {"a\\", "a\\"}, {"c:", "c:/"}};
  for (const Pair& c : with) EXPECT_EQ(S(FS::GetWithDelim(c.in)), c.out) << c.in;
}

TEST(UtilFilesystemTest, NameDirAndHead) {
  struct Case {
    const char* path;
    int nameIdx;
    const char *name, *dir;
  };
  // The index is where the name starts, so dir and name joined give the path again. A drive's
  // colon also ends the directory part: "c:x" splits into "c:" and "x".
  const Case names[] = {
      {"a/b/c.txt", 4, "c.txt", "a/b/"},
      {"c:x", 2, "x", "c:"},
      {"a\\b", 2, "b", "a\\"},
      {"x", 0, "x", ""},
      {"a/", 2, "", "a/"},
      {"", 0, "", ""},
  };
  for (const Case& c : names) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FS::GetNameIdx(c.path), c.nameIdx);
    EXPECT_EQ(S(FS::GetName(c.path)), c.name);
    EXPECT_EQ(S(FS::GetDir(c.path)), c.dir);
  }
  // The same struct with other meanings: nameIdx is the length of the head, name is the head with
  // its delimiter and dir is the rest.
  const Case heads[] = {{"a/b/c", 2, "a/", "b/c"}, {"abc", 3, "abc", ""}, {"\\x", 1, "\\", "x"}};
  for (const Case& c : heads) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FS::GetHeadIdx(c.path), c.nameIdx);
    EXPECT_EQ(S(FS::GetHead(c.path)), c.name);
    EXPECT_EQ(S(FS::GetWithoutHead(c.path)), c.dir);
  }
}

TEST(UtilFilesystemTest, ParentDir) {
  // Delimiters at the end are skipped before the last component is dropped, so "a/b/" and "a/b"
  // both give "a/". A drive without a root is not kept: "c:b" gives an empty path.
  const Pair cases[] = {{"a/b/", "a/"}, {"a/b", "a/"}, {"b", ""},           {"c:b", ""},
                        {"/a", "/"},    {"a//", ""},   {"a\\b\\\\", "a\\"}, {"", ""}};
  for (const Pair& c : cases) EXPECT_EQ(S(FS::GetParentDir(c.in)), c.out) << c.in;
}

TEST(UtilFilesystemTest, Suffixes) {
  struct Case {
    const char *path, *suffix, *without;
  };
  // The dot must stand in the last component.
  const Case cases[] = {{"dir.old/file", "", "dir.old/file"},
                        {"a.tar.gz", ".gz", "a.tar"},
                        {".profile", ".profile", ""},
                        {"a\\b.c", ".c", "a\\b"},
                        {"x.", ".", "x"},
                        {"", "", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // An empty expected suffix stands for a path without one. A lone dot at the end, as in "x.",
    // does count as a suffix.
    EXPECT_EQ(FS::HasSuffix(c.path), *c.suffix != 0);
    // The suffix starts where the path without it ends: 5 for "a.tar.gz". Without a suffix the
    // index is the length of the path.
    EXPECT_EQ(FS::GetSuffixIdx(c.path), static_cast<int>(std::strlen(c.without)));
    EXPECT_EQ(S(FS::GetSuffix(c.path)), c.suffix);
    EXPECT_EQ(S(FS::GetWithoutSuffix(c.path)), c.without);
  }
  // Only the last suffix is replaced, and a path without one gets the new one appended.
  EXPECT_EQ(S(FS::GetReplacedSuffix("a.tar.gz", ".bz2")), "a.tar.bz2");
  EXPECT_EQ(S(FS::GetReplacedSuffix("dir.old/file", ".txt")), "dir.old/file.txt");
  // The default is added only where there is no suffix yet, so "a.c" keeps its own.
  EXPECT_EQ(S(FS::GetDefaultSuffix("a.c", ".h")), "a.c");
  EXPECT_EQ(S(FS::GetDefaultSuffix("dir.old/a", ".h")), "dir.old/a.h");
}

TEST(UtilFilesystemTest, NormalizedPath) {
  // In "C:\\Dir\\\\sub\\..\\f.txt" the drive becomes lower case while Dir keeps its case, the
  // backslashes become slashes, the double one collapses, and ".." takes away sub, which leaves
  // "c:/Dir/f.txt". Two delimiters at the start are kept as the mark of a net path, and a third is
  // dropped.
  const Pair cases[] = {
      {"", ""},
      {".", "."},
      {"./", "./"},
      {"//", "//"},
      {"C:\\Dir\\\\sub\\..\\f.txt", "c:/Dir/f.txt"},
      {"a/./b", "a/b"},
      {"a/b/..", "a"},
      {"a/..", "."},
      {"/b/..", "/."},
      {"../../x", "../../x"},
      {"\\\\server\\share", "//server/share"},
      {"a/../", "./"},
      {"a//b\\\\c", "a/b/c"},
      {"///x", "//x"},
      {"a/.", "a"},
      {"/.", "/."},
      {"a/./", "a/"},
      {"./a", "a"},
      {"./..", ".."},
      {"a/../../x", "../x"},
      {"x/../..", ".."},
      {"/..", "/.."},
      {"c:a/..", "c:."},
      {"C:Dir", "c:Dir"},
      {"1:X", "1:X"},
      // A run of delimiters after "." or ".." collapses like any other, and
      // a relative path stays relative.
      {"a/..//b", "b"},
      {"a/.//b", "a/b"},
      {".//b", "b"},
      // Taking the last component back from a drive keeps its root.
      {"c:/a/..", "c:/."},
      {"c:\\.", "c:/."},
  };
  // A ".." with nothing before it to take away is kept, so "a/../../x" gives "../x" and "/.."
  // stays. A result that would be empty becomes ".", and a delimiter at the end survives: "a/../"
  // gives "./".
  for (const Pair& c : cases) EXPECT_EQ(S(FS::GetNormalizedPath(c.in)), c.out) << c.in;
}

TEST(UtilFilesystemTest, CombinedAndAlignedPath) {
  struct Case {
    const char *base, *path, *out;
  };
  // The path is joined to the base and normalized, unless it starts at a root, a drive or a net
  // name; then the base is ignored. Three steps up from "a\\b" use up both components and leave
  // "..". An empty path gives an empty result whatever the base.
  const Case cases[] = {
      {"a/b", "c", "a/b/c"},
      {"a/b/", "../c", "a/c"},
      {"a", "/x", "/x"},
      {"a", "C:\\x", "c:/x"},
      {"a", "", ""},
      {"", "x", "x"},
      {"a\\b", "..\\..\\..", ".."},
      {"a", "\\\\s\\x", "//s/x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(S(FS::GetCombinedPath(c.base, c.path)), c.out) << c.base << " " << c.path;
  }
  EXPECT_EQ(S(FS::GetAlignedPath("a", "b")), "a/b");
  EXPECT_EQ(S(FS::GetAlignedPath("a", "")), "");
}

TEST(UtilFilesystemTest, RelPath) {
  struct Case {
    const char *base, *path, *out;
  };
  // Whole components are compared without regard to case, and each one left over in the base
  // becomes "..". For "/a/b/c" and "/a/x/y" only a is shared, so b and c give "../../" before
  // "x/y". An empty result means that there is no relative path, for instance between two drives
  // or between a rooted and a relative path; equal paths give "." instead.
  const Case cases[] = {
      {"a/b", "a/b/c/d.txt", "c/d.txt"},
      {"a/b", "a/c", "../c"},
      {"a/b", "a/b", "."},
      {"a/b", "a", ".."},
      {"a/b", "a/bc", "../bc"},
      {"/a/b/c", "/a/x/y", "../../x/y"},
      {"C:\\A\\b", "c:/a/B/x", "x"},
      {"c:/a", "d:/a", ""},
      {"c:/a", "/a", ""},
      {"/a", "c:/a", ""},
      {"c:/a", "c:a", ""},
      {"a", "/x", ""},
      {"/a", "x", ""},
      {"//srv/share", "/srv/share/x", ""},
      {"a/b", "", ""},
      {"", "x/y", "x/y"},
      // The current directory as base has nothing to climb out of.
      {".", "x", "x"},
      {".", ".", "."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(S(FS::GetRelPath(c.base, c.path)), c.out) << c.base << " " << c.path;
  }
}

TEST(UtilFilesystemTest, IsInDir) {
  struct Case {
    const char *path, *dir;
    bool in;
  };
  // A directory counts as being in itself, but nothing is in an empty one. Steps up are resolved
  // first: "a/../../x" becomes "../x" and so lies outside ".". The match must end at a component,
  // so "a/bc" is not in "a/b".
  const Case cases[] = {
      {"a/b/c", "a/b/", true},      {"a/bc", "a/b", false},    {"x", ".", true},
      {"../x", ".", false},         {"a/../../x", ".", false}, {"./../x", "./", false},
      {"/x", ".", false},           {"a/b", "", false},        {"a/b", "a/b", true},
      {"a\\b\\..\\b", "a/b", true}, {"A/b", "a", false},       {"/x/y", "/", true},
      {"c:/x", "C:\\", true},
  };
  for (const Case& c : cases) EXPECT_EQ(FS::IsInDir(c.path, c.dir), c.in) << c.path << " " << c.dir;
}

// A temporary folder that is also the current directory while the test runs.
class UtilFilesystemDirTest : public testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/util_filesystem_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    // Read before the change, because TearDown has to return there.
    saved_ = FS::GetCurDirSilent();
    ASSERT_TRUE(FS::ChangeCurDirSilent(dir_.c_str()));
  }
  void TearDown() override {
    // The current directory belongs to the whole process; without going back first, later tests
    // would run in a folder that no longer exists.
    EXPECT_TRUE(FS::ChangeCurDirSilent(saved_));
    std::filesystem::remove_all(dir_);
  }

  mrv_CUtilStr Path(const std::string& name) const { return (dir_ + "/" + name).c_str(); }
  void Put(const std::string& name, const std::string& content) const {
    // The stream is a temporary that closes at the end of the statement, so the content is in the
    // file before the next call looks at it.
    std::ofstream(Path(name).GetChars(), std::ios::binary) << content;
  }
  bool Exists(const std::string& name) const {
    return std::filesystem::exists(Path(name).GetChars());
  }
  // The expected text of a failed operation. The wording after the number comes from strerror, so
  // the tests do not depend on the system's own phrasing.
  static std::string ErrText(const char* ctx, const std::string& path, int code) {
    return std::string(ctx) + ": File or directory \"" + path + "\": OS error " +
           std::to_string(code) + ": " + std::strerror(code);
  }

  std::string dir_;
  mrv_CUtilStr saved_;
};

TEST_F(UtilFilesystemDirTest, CompletePathUsesTheCurrentDirectory) {
  const std::string cur = dir_ + "/";
  EXPECT_EQ(S(FS::GetCurDirSilent()), cur);
  // A directory named like a drive must not be taken for the drive.
  ASSERT_EQ(mkdir(Path("c:").GetChars(), 0777), 0);
  EXPECT_EQ(S(FS::GetCompletePath("")), "");
  EXPECT_EQ(S(FS::GetCompletePath("x/../y")), cur + "y");
  EXPECT_EQ(S(FS::GetCompletePath("/x/./y")), "/x/y");
  EXPECT_EQ(S(FS::GetCompletePath("\\x")), "/x");
  EXPECT_EQ(S(FS::GetCompletePath("\\\\srv\\share")), "//srv/share");
  EXPECT_EQ(S(FS::GetCompletePath("C:\\a\\..\\b")), "c:/b");
  // No drives here: the current directory stands for each drive's.
  EXPECT_EQ(S(FS::GetCompletePath("c:x\\y")), cur + "x/y");
  // One step up from the current directory, without a delimiter at the end: everything in dir_
  // before its last slash.
  EXPECT_EQ(S(FS::GetCompletePath("c:..")), dir_.substr(0, dir_.rfind('/')));
  EXPECT_EQ(S(FS::GetCompletePath("C:")), cur);
  // Completing a path must leave the current directory as it was, also for the drive cases above.
  EXPECT_EQ(S(FS::GetCurDirSilent()), cur);
  EXPECT_EQ(S(FS::GetCompleteUniversalPath("x")), cur + "x");
}

TEST_F(UtilFilesystemDirTest, ExistenceAndCurrentDirectory) {
  Put("f.txt", "x");
  ASSERT_EQ(mkdir(Path("d").GetChars(), 0777), 0);
  ScopedCapture cap;
  EXPECT_TRUE(FS::IsFileExisting(cap.Handler(), "ctx", Path("f.txt")));
  EXPECT_FALSE(FS::IsFileExisting(cap.Handler(), "ctx", Path("d")));
  EXPECT_FALSE(FS::IsFileExisting(cap.Handler(), "ctx", Path("none")));
  EXPECT_TRUE(FS::IsDirExisting(cap.Handler(), "ctx", Path("d")));
  EXPECT_FALSE(FS::IsDirExisting(cap.Handler(), "ctx", Path("f.txt")));
  EXPECT_FALSE(FS::IsDirExisting(cap.Handler(), "ctx", Path("none")));

  EXPECT_TRUE(FS::ChangeCurDir(cap.Handler(), "ctx", "d"));
  EXPECT_EQ(S(FS::GetCurDir(cap.Handler(), "ctx")), S(Path("d/")));
  EXPECT_FALSE(FS::ChangeCurDir(cap.Handler(), "ctx", "none"));
  EXPECT_EQ(S(FS::GetCurDir(cap.Handler(), "ctx")), S(Path("d/")));
  // The change to a missing directory is the only report; a check that merely answers false
  // reports nothing.
  ASSERT_EQ(cap.Reports().size(), 1u);
  EXPECT_EQ(cap.Reports()[0].Code(), "util/os/util_filesystem.os" + std::to_string(ENOENT));
  EXPECT_EQ(cap.Reports()[0].mode, c_mrvMsgModeError);
  // The message names the path as it was passed, not completed to a full one.
  EXPECT_EQ(cap.Reports()[0].Text(), ErrText("ctx", "none", ENOENT));
}

TEST_F(UtilFilesystemDirTest, DelFileReportsOrThrows) {
  const mrv_CUtilStr missing = Path("missing.txt");
  try {
    FS::DelFile(nullptr, "ctx", missing);
    FAIL() << "no throw";
  } catch (const mrv_CUtilMsg& msg) {
    // The code ends in the system's error number, and ENOENT is 2.
    EXPECT_EQ(S(msg.Code), "util/os/util_filesystem.os2");
    EXPECT_EQ(S(msg.CalcStdText()), ErrText("ctx", S(missing), 2));
  }
  ScopedCapture cap;
  EXPECT_FALSE(FS::DelFile(cap.Handler(), "ctx", missing));
  ASSERT_EQ(cap.Reports().size(), 1u);
  EXPECT_EQ(cap.Reports()[0].Code(), "util/os/util_filesystem.os2");
  EXPECT_EQ(cap.Reports()[0].Text(), ErrText("ctx", S(missing), 2));

  Put("f.txt", "x");
  EXPECT_TRUE(FS::DelFile(cap.Handler(), "ctx", Path("f.txt")));
  EXPECT_FALSE(Exists("f.txt"));
  Put("g.txt", "x");
  EXPECT_TRUE(FS::DelFileSilent(Path("g.txt")));
  EXPECT_FALSE(FS::DelFileSilent(Path("g.txt")));
  // Still the one report from before: the failed silent deletion added none.
  EXPECT_EQ(cap.Reports().size(), 1u);
}

TEST_F(UtilFilesystemDirTest, CreateDirRec) {
  ScopedCapture cap;
  EXPECT_TRUE(FS::CreateDirRec(cap.Handler(), "ctx", (dir_ + "\\a/b\\\\c/").c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(Path("a/b/c").GetChars()));
  // A directory that is already there counts as success, and so does the empty path below.
  EXPECT_TRUE(FS::CreateDirRec(cap.Handler(), "ctx", Path("a/b")));
  EXPECT_TRUE(FS::CreateDirRec(cap.Handler(), "ctx", ""));
  // Relative to the current directory.
  EXPECT_TRUE(FS::CreateDirRec(cap.Handler(), "ctx", "r/s"));
  EXPECT_TRUE(std::filesystem::is_directory(Path("r/s").GetChars()));

  // Only the directory part is made; the file itself must not appear.
  EXPECT_TRUE(FS::CreateFileDirRec(cap.Handler(), "ctx", Path("x/y/file.txt")));
  EXPECT_TRUE(std::filesystem::is_directory(Path("x/y").GetChars()));
  EXPECT_FALSE(Exists("x/y/file.txt"));
  EXPECT_TRUE(cap.Reports().empty());

  // A file in the way: the first failing step is the only report.
  Put("f.txt", "x");
  // Creation stops at f.txt, where mkdir fails with EEXIST. The message therefore names f.txt and
  // not the full path asked for.
  EXPECT_FALSE(FS::CreateDirRec(cap.Handler(), "ctx", Path("f.txt/sub/deeper")));
  ASSERT_EQ(cap.Reports().size(), 1u);
  EXPECT_EQ(cap.Reports()[0].Code(), "util/os/util_filesystem.os" + std::to_string(EEXIST));
  EXPECT_EQ(cap.Reports()[0].Text(), ErrText("ctx", S(Path("f.txt")), EEXIST));
}

TEST_F(UtilFilesystemDirTest, CreateDirRecOfADriveEnds) {
  // "c:" is its own directory part; there is nothing further up to make.
  ScopedCapture cap;
  // A colon is an ordinary character in names on this platform, so this makes two directories side
  // by side, "c:" and "c:x". Going up until the path is empty would never end here, since the
  // directory part of "c:" is "c:" again.
  EXPECT_TRUE(FS::CreateDirRec(cap.Handler(), "ctx", "c:x"));
  EXPECT_TRUE(std::filesystem::is_directory(Path("c:").GetChars()));
  EXPECT_TRUE(std::filesystem::is_directory(Path("c:x").GetChars()));
  EXPECT_TRUE(cap.Reports().empty());
}

TEST_F(UtilFilesystemDirTest, MovFile) {
  ScopedCapture cap;
  Put("a.txt", "A");
  Put("b.txt", "B");
  // With false as the last argument an existing target is an error. The message names the source,
  // although it is the target that is in the way.
  EXPECT_FALSE(FS::MovFile(cap.Handler(), "ctx", Path("a.txt"), Path("b.txt"), false));
  ASSERT_EQ(cap.Reports().size(), 1u);
  EXPECT_EQ(cap.Reports()[0].Code(), "util/os/util_filesystem.os" + std::to_string(EEXIST));
  EXPECT_EQ(cap.Reports()[0].Text(), ErrText("ctx", S(Path("a.txt")), EEXIST));

  EXPECT_TRUE(FS::MovFile(cap.Handler(), "ctx", Path("a.txt"), Path("b.txt"), true));
  EXPECT_FALSE(Exists("a.txt"));
  std::ifstream in(Path("b.txt").GetChars());
  std::string content;
  in >> content;
  // The target holds the source's content, so it was really replaced and not just left in place.
  EXPECT_EQ(content, "A");
  EXPECT_TRUE(FS::MovFile(cap.Handler(), "ctx", Path("b.txt"), Path("c.txt"), false));
  EXPECT_TRUE(Exists("c.txt"));
  EXPECT_EQ(cap.Reports().size(), 1u);
}

TEST_F(UtilFilesystemDirTest, GetFileTime) {
  Put("f.txt", "x");
  // The access time and the modification time, set to the same value.
  const timespec times[2] = {{1234567890, 5}, {1234567890, 5}};
  ASSERT_EQ(utimensat(AT_FDCWD, Path("f.txt").GetChars(), times, 0), 0);
  ScopedCapture cap;
  int64_t time = -1;
  EXPECT_TRUE(FS::GetFileTime(cap.Handler(), "ctx", Path("f.txt"), time));
  // Nanoseconds since 1970: 1234567890 seconds times 1000000000, plus 5. The last digit would be
  // lost if the time were rounded to a coarser unit.
  EXPECT_EQ(time, INT64_C(1234567890000000005));

  // Set to a value other than 0, to show that a failed call writes the 0 itself.
  time = -1;
  EXPECT_FALSE(FS::GetFileTime(cap.Handler(), "ctx", Path("none"), time));
  EXPECT_EQ(time, 0);
  ASSERT_EQ(cap.Reports().size(), 1u);
  EXPECT_EQ(cap.Reports()[0].Code(), "util/os/util_filesystem.os2");
}

TEST(UtilFilesystemTest, HandleSysErrorBuildsTheMessage) {
  ScopedCapture cap;
  FS::HandleSysError(cap.Handler(), "ctx", "p\"q", EACCES);
  ASSERT_EQ(cap.Reports().size(), 1u);
  const mrv_CUtilMsg& msg = cap.Reports()[0].msg;
  // EACCES is 13 and becomes the end of the code.
  EXPECT_EQ(S(msg.Code), "util/os/util_filesystem.os13");
  // The template keeps its placeholders; the values are put in only when the text is built. The
  // quote inside the path then gets a backslash, so it cannot be taken for the closing one.
  EXPECT_EQ(S(msg.Templ), "File or directory \"[1]\": OS error [2]: [#3]");
  EXPECT_EQ(
      cap.Reports()[0].Text(),
      std::string("ctx: File or directory \"p\\\"q\": OS error 13: ") + std::strerror(EACCES));
}

}  // namespace
