/*
 * Checks the texts that describe program, system and processor against what the system itself
 * reports, and that a module built with another compatibility code stops its process. The texts
 * are allocated by the library and freed by the caller through mrv_SysFreeFunc. The mismatch needs
 * a process of its own, which is started with both output streams on pipes.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/alloc_counter.h"
#include "sys/sys_alloc.h"
#include "sys/sys_env.h"

namespace {

// Takes over an allocated text: copies it, then frees it. Null becomes an empty string.
std::string Take(char* text) {
  std::string str = text ? text : "";
  if (text) mrv_SysFreeFunc(text);
  return str;
}

TEST(SysEnv, TextsComeFromTheMallocHook) {
  // The counter sees one live block after each call and none after the free, so text and hook must
  // belong together.
  for (auto* alloc : {mrv_SysAllocAppPath, mrv_SysAllocOsInfo, mrv_SysAllocCpuInfo}) {
    AllocCounter counter;
    char* text = alloc();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(counter.Live(), 1);
    mrv_SysFreeFunc(text);
    EXPECT_EQ(counter.Live(), 0);
  }
}

TEST(SysEnv, AppPathNamesTheTestProgram) {
  const std::string path = Take(mrv_SysAllocAppPath());
  EXPECT_EQ(path.front(), '/');
  EXPECT_EQ(std::filesystem::path(path).filename(), "morvane_tests");
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

TEST(SysEnv, OsInfoIsTheSystemsNameReleaseVersionAndMachine) {
  utsname name;
  ASSERT_EQ(uname(&name), 0);
  EXPECT_EQ(Take(mrv_SysAllocOsInfo()), std::string(name.sysname) + " " + name.release + " " +
                                            name.version + " " + name.machine);
}

TEST(SysEnv, CpuInfoIsOneLineWithTheNumberOfProcessors) {
  int count = 0;
  std::ifstream file("/proc/cpuinfo");
  // rfind with position 0 matches only at the start of the line, and the comparison adds 1 for
  // each such line.
  for (std::string line; std::getline(file, line);) count += line.rfind("processor", 0) == 0;
  const std::string info = Take(mrv_SysAllocCpuInfo());
  EXPECT_FALSE(info.empty());
  EXPECT_EQ(info.find('\n'), std::string::npos) << info;
  // A single processor, or a count that could not be read, sets no rule for the text.
  if (count > 1) {
    EXPECT_NE(info.find(", " + std::to_string(count) + " processors"), std::string::npos) << info;
  }
}

struct ChildResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Reads until end of file, which comes only when every write end of the pipe is closed, then
// closes fd.
std::string ReadAll(int fd) {
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(fd);
  return text;
}

// Runs program without arguments and waits for it. The status stays -1 when it cannot be started
// or is ended by a signal.
ChildResult RunChild(const char* program) {
  int out[2];
  int err[2];
  ChildResult result;
  if (pipe(out) != 0 || pipe(err) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  char* argv[] = {const_cast<char*>(program), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write ends, or ReadAll would wait forever for the end of file.
  close(out[1]);
  close(err[1]);
  result.out = ReadAll(out[0]);  // both are short: no pipe fills up
  result.err = ReadAll(err[0]);
  int status = 0;
  if (rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  return result;
}

// The helper program announces a build of another compatibility code while
// it is loaded; its main would print "main ran".
TEST(SysEnv, VersionMismatchStopsTheProcessBeforeTheModuleRuns) {
  const ChildResult child = RunChild(MRV_TEST_VERSION_MISMATCH_PROGRAM);
  // Ruling out both 0 and -1 means that the child started and exited by itself with a failure
  // status.
  EXPECT_NE(child.status, 0);
  EXPECT_NE(child.status, -1);
  EXPECT_EQ(child.out, "");
  EXPECT_NE(child.err.find("version mismatch"), std::string::npos) << child.err;
  EXPECT_NE(child.err.find("\"programs/version_mismatch\""), std::string::npos) << child.err;
  EXPECT_NE(child.err.find("\"morvane_c000x00u_fother\""), std::string::npos) << child.err;
  EXPECT_NE(child.err.find("\"morvane_c164x12u_f"), std::string::npos) << child.err;
}

}  // namespace
