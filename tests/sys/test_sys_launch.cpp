/*
 * Starts real child processes such as cat, sort and sh, talks to them through their standard input
 * and output, and checks that they are reaped and inherit nothing extra. Start puts the child into
 * child_, Write and Read move the data, and AwaitExitCode polls until it has ended; a child that
 * reads to the end of its input needs mrv_SysLaunchCloseInput before its end can be awaited. The
 * tests of the desktop opener replace the environment lookup by a hook, so no desktop is involved.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/proc_check.h"
#include "support/temp_dir.h"
#include "sys/sys_alloc.h"
#include "sys/sys_file.h"
#include "sys/sys_filewatch.h"
#include "sys/sys_launch.h"

namespace {

namespace fs = std::filesystem;

// 20000 pauses of 1 ms make about 20 seconds at the least.
constexpr int c_rounds = 20000;  // idle rounds of 1 ms: a bound that only a fault reaches

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// argv of the system calls from a list of texts.
class Argv {
 public:
  // The pointers lead into m_args, so they hold only while this object and its strings stay as
  // they are. The closing null marks the end of argv; an empty list gives just that null.
  Argv(std::initializer_list<std::string> args) : m_args(args) {
    for (const std::string& arg : m_args) m_ptrs.push_back(arg.c_str());
    m_ptrs.push_back(nullptr);
  }
  const char* const* Get() const { return m_ptrs.data(); }

 private:
  std::vector<std::string> m_args;
  std::vector<const char*> m_ptrs;
};

class SysLaunchTest : public testing::Test {
 protected:
  void TearDown() override {
    // Null when no child was started. A test that destroys its child itself has to clear or
    // replace child_, or it would be destroyed twice.
    mrv_SysLaunchDestroy(child_);
    // The hook is global, so a replacement must not reach the next test.
    mrv_SysLaunchGetEnvFunc = savedEnv_;
  }

  void Start(const Argv& argv, const std::string& dir = std::string()) {
    ASSERT_EQ(mrv_SysLaunchCreate(child_, argv.Get(), dir.c_str()), 0);
  }
  void Write(const std::string& text) {
    EXPECT_EQ(mrv_SysLaunchWriteWait(child_, static_cast<int>(text.size()), text.data()), 0);
  }
  // What the child writes until it has written want bytes or its output ended.
  std::string Read(size_t want = std::string::npos, int size = 4096) {
    std::string out;
    std::vector<char> buf(static_cast<size_t>(size));
    // Only rounds without data count against the bound, so a long output cannot use it up.
    for (int idle = 0; idle < c_rounds && out.size() < want;) {
      int count = 0;
      bool end = false;
      EXPECT_EQ(mrv_SysLaunchRead(child_, size, buf.data(), count, end), 0);
      EXPECT_LE(count, size);
      // Data is taken before end is looked at, since both may come from one call.
      out.append(buf.data(), static_cast<size_t>(count));
      if (end) break;
      // More may be there already, so the pause is only for an empty read.
      if (count > 0) continue;
      Pause();
      ++idle;
    }
    return out;
  }
  int AwaitExitCode() {
    bool running = true;
    for (int round = 0; round < c_rounds && running; ++round) {
      EXPECT_EQ(mrv_SysLaunchIsRunning(child_, running), 0);
      if (running) Pause();
    }
    // The code is left unchanged while the child runs, so -1 comes back if it did not end in time.
    int code = -1;
    EXPECT_EQ(mrv_SysLaunchGetExitCode(child_, code), 0);
    return code;
  }

  ProcessLeakCheck leaks_;  // first: it checks after everything else is gone
  ChildWatchdog watchdog_;
  TempDir tmp_{"sys_launch"};
  mrv_CSysLaunchHandleImp* child_ = nullptr;
  // Initialised before a test can replace the hook.
  mrv_SysLaunchGetEnvHook savedEnv_ = mrv_SysLaunchGetEnvFunc;
};

TEST_F(SysLaunchTest, CatEchoesAndEndsWithItsInput) {
  Start({"cat"});
  int code = 7;
  EXPECT_EQ(mrv_SysLaunchGetExitCode(child_, code), 0);
  EXPECT_EQ(code, 7);  // unchanged while it runs
  const std::string text = "grüße € 😀\n";
  Write(text);
  // cat is still running, so the read stops by byte count and not at the end of output. The text
  // has 17 bytes, and a read of 5 ends in the middle of "ß": the pieces are bytes, not characters.
  EXPECT_EQ(Read(text.size(), 5), text);  // small reads take it piece by piece
  EXPECT_EQ(mrv_SysLaunchCloseInput(child_), 0);
  EXPECT_EQ(Read(), "");
  int count = 1;
  bool end = false;
  char byte;
  EXPECT_EQ(mrv_SysLaunchRead(child_, 1, &byte, count, end), 0);
  EXPECT_TRUE(end);  // and it stays
  EXPECT_EQ(count, 0);
  EXPECT_EQ(AwaitExitCode(), 0);
  EXPECT_EQ(mrv_SysLaunchWriteWait(child_, 1, "x"), EPIPE);
}

TEST_F(SysLaunchTest, SortAnswersAtTheEndOfItsInput) {
  Start({"sort"});
  Write("pear\napple\nfig\n");
  // sort writes nothing before its input ends, so this has to come before the read.
  EXPECT_EQ(mrv_SysLaunchCloseInput(child_), 0);
  EXPECT_EQ(Read(), "apple\nfig\npear\n");
  EXPECT_EQ(AwaitExitCode(), 0);
}

TEST_F(SysLaunchTest, ExitCodes) {
  const struct {
    std::string script;
    int code;
  } cases[] = {{"exit 3", 3}, {"exit 0", 0}, {"kill -9 $$", 128 + 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // $$ is the shell's own process id, so the last script kills the child itself with signal 9,
    // reported as 128 + 9 = 137.
    Start({"sh", "-c", c.script});
    EXPECT_EQ(AwaitExitCode(), c.code);
    mrv_SysLaunchDestroy(child_);
    child_ = nullptr;
  }
}

TEST_F(SysLaunchTest, WhatCannotStartFailsTheLaunchWithoutAChild) {
  PutFile(tmp_.Path("data.txt"), "not a program");
  // A plain file without execute permission and a directory give EACCES. "true" exists, so its
  // ENOENT comes from the missing working directory. An empty program name and an empty argv are
  // refused with EINVAL.
  const struct {
    Argv argv;
    std::string dir;
    int code;
  } cases[] = {
      {{"no_such_program_mrv"}, "", ENOENT},
      {{tmp_.Path("missing")}, "", ENOENT},
      {{tmp_.Path("data.txt")}, "", EACCES},
      {{tmp_.Dir()}, "", EACCES},
      {{"true"}, tmp_.Path("missing"), ENOENT},
      {{""}, "", EINVAL},
      {{}, "", EINVAL},
  };
  // Its address serves only as a non-null value that a failed launch has to replace with null.
  static char sentinel;
  for (const auto& c : cases) {
    auto* child = reinterpret_cast<mrv_CSysLaunchHandleImp*>(&sentinel);
    EXPECT_EQ(mrv_SysLaunchCreate(child, c.argv.Get(), c.dir.c_str()), c.code);
    EXPECT_EQ(child, nullptr);
  }

  char* text = mrv_SysLaunchAllocErrorTextOfCode(ENOENT);
  EXPECT_STREQ(text, std::strerror(ENOENT));
  mrv_SysDeleteArrayFunc(text);
}

TEST_F(SysLaunchTest, RunsInTheWorkingDirectory) {
  PutFile(tmp_.Path("tool.sh"), "echo here");
  Start({"pwd"}, tmp_.Dir());
  // pwd prints the path with links resolved, hence the canonical form.
  EXPECT_EQ(Read(), fs::canonical(tmp_.Dir()).string() + "\n");
  mrv_SysLaunchDestroy(child_);
  // A relative program path is taken from there too.
  Start({"sh", "./tool.sh"}, tmp_.Dir());
  EXPECT_EQ(Read(), "here\n");
}

TEST_F(SysLaunchTest, ArgumentsReachTheChildUnchanged) {
  // Each text would mean something to a shell or get lost in one. printf repeats its format for
  // each argument, so even the empty one gives a line, "[]".
  const std::vector<std::string> args = {
      ";", "|",   "$(touch pwned)", "`touch pwned`", "'q'", "\"q\"", "a b", "*", "&&",
      "",  "\\n", "> pwned"};
  Start({"printf", "[%s]\n", args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7],
         args[8], args[9], args[10], args[11]},
        tmp_.Dir());
  std::string expected;
  for (const std::string& arg : args) expected += "[" + arg + "]\n";
  EXPECT_EQ(Read(), expected);
  // The child ran in tmp_, so an executed "touch pwned" would have left its file there.
  EXPECT_FALSE(fs::exists(tmp_.Path("pwned")));
}

// The child writes far more than a pipe holds and never reads: a write that
// waited for it without taking its output would block both for good.
TEST_F(SysLaunchTest, AChildThatNeverReadsBlocksNothing) {
  Start({"sh", "-c", "tr '\\0' x </dev/zero | head -c 300000"});
  const std::string input(300000, 'y');
  // The child ends without reading, and 300000 bytes do not fit into a pipe, so the write ends
  // with EPIPE. The output taken meanwhile is kept: the read below still gets all of it.
  EXPECT_EQ(mrv_SysLaunchWriteWait(child_, static_cast<int>(input.size()), input.data()), EPIPE);
  EXPECT_EQ(Read(), std::string(300000, 'x'));
  EXPECT_EQ(AwaitExitCode(), 0);
}

TEST_F(SysLaunchTest, DestroyNeitherWaitsNorLeavesAZombie) {
  // cat ends when its input closes, the second script ignores its pipes, and the third closes them
  // but lives on, so closed pipes do not mean that the child is gone.
  for (const char* script : {"cat", "sleep 0.2", "exec 0<&- 1>&-; sleep 0.2"}) {
    SCOPED_TRACE(script);
    Start({"sh", "-c", script});
    mrv_SysLaunchDestroy(child_);
    child_ = nullptr;
  }
  EXPECT_TRUE(AwaitNoChildren(leaks_.ChildrenAtStart()));
}

TEST_F(SysLaunchTest, AChildInheritsOnlyItsOwnPipes) {
  // Descriptors of every kind the platform layer opens.
  mrv_SysFileHandle file = c_mrvSysFileNone;
  ASSERT_EQ(mrv_SysFileOpen(file, tmp_.Path("f").c_str(), c_mrvSysFileCreate | c_mrvSysFileWrite),
            0);
  mrv_CSysFileWatchImp* watch = nullptr;
  ASSERT_EQ(mrv_SysFileWatchCreate(watch, tmp_.Dir().c_str()), 0);
  mrv_CSysLaunchHandleImp* other = nullptr;
  // This child stays alive while the next one starts, so its pipes are there to be inherited by
  // mistake.
  ASSERT_EQ(mrv_SysLaunchCreate(other, Argv{"cat"}.Get(), ""), 0);
  Start({"ls", "-l", "/proc/self/fd"});

  std::set<std::string> ours;
  for (const auto& [fd, target] : OpenFds()) {
    if (!leaks_.FdsAtStart().count(fd)) ours.insert(target);
  }
  EXPECT_GE(ours.size(), 6u);  // file, watch, two pipes of each child
  std::istringstream lines(Read());
  int listed = 0;
  for (std::string line; std::getline(lines, line);) {
    const size_t arrow = line.find(" -> ");
    if (arrow == std::string::npos) continue;
    // The number stands between the last space and the arrow: "... 5 -> pipe:[77]" gives
    // descriptor 5 and target "pipe:[77]".
    const size_t number = line.rfind(' ', arrow - 1) + 1;
    const int fd = std::stoi(line.substr(number, arrow - number));
    ++listed;
    // Descriptors 0 and 1 are the child's own pipes. Both ends of a pipe show the same target, so
    // these are rightly among ours and are left out.
    if (fd > 1) {
      EXPECT_EQ(ours.count(line.substr(arrow + 4)), 0u) << line;
    }
  }
  // Without this the test would pass if no line had been understood.
  EXPECT_GE(listed, 3);
  mrv_SysLaunchDestroy(other);
  mrv_SysFileWatchDestroy(watch);
  mrv_SysFileClose(file);
}

TEST_F(SysLaunchTest, CmdLineRunsWithoutAShellAndReportsWhatCannotStart) {
  // With wait, the result is there when the call returns.
  EXPECT_EQ(mrv_SysLaunchCmdLineAllocError(
                Argv{"sh", "-c", "printf %s \"$1\" > out", "sh", "a;b|c$(touch pwned)"}.Get(),
                tmp_.Dir().c_str(), true),
            nullptr);
  // In the script $0 is "sh" and $1 the text, which has to arrive as it is.
  EXPECT_EQ(GetFile(tmp_.Path("out")), "a;b|c$(touch pwned)");
  EXPECT_FALSE(fs::exists(tmp_.Path("pwned")));

  // Without, it is reaped when it ends.
  EXPECT_EQ(mrv_SysLaunchCmdLineAllocError(Argv{"sh", "-c", "exit 5"}.Get(), "", false), nullptr);
  EXPECT_TRUE(AwaitNoChildren(leaks_.ChildrenAtStart()));

  // A program that cannot start is reported whether or not the caller waits for it.
  for (const bool wait : {true, false}) {
    char* error = mrv_SysLaunchCmdLineAllocError(Argv{"no_such_program_mrv"}.Get(), "", wait);
    EXPECT_STREQ(error, std::strerror(ENOENT));
    mrv_SysFreeFunc(error);
  }
}

// Never opens anything: the environment the opener sees comes from the hook.
std::map<std::string, std::string>* g_env = nullptr;
// The returned pointer leads into the map and holds until the map changes.
const char* FakeEnv(const char* name) {
  const auto it = g_env->find(name);
  return it == g_env->end() ? nullptr : it->second.c_str();
}

TEST_F(SysLaunchTest, TheOpenerNeedsADesktopAndXdgOpen) {
  std::map<std::string, std::string> env;
  g_env = &env;
  mrv_SysLaunchGetEnvFunc = FakeEnv;
  // A variable that is set but empty counts as not set. The last case puts empty entries at both
  // ends of PATH.
  const struct {
    std::map<std::string, std::string> env;
    const char* error;
  } cases[] = {
      {{{"PATH", "/usr/bin:/bin"}},
       "No desktop session to open it with (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
      {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
       "No desktop session to open it with (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
      {{{"DISPLAY", ":0"}, {"PATH", tmp_.Dir()}}, "The desktop's opener xdg-open is not on PATH"},
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"PATH", ":" + tmp_.Dir() + ":"}},
       "The desktop's opener xdg-open is not on PATH"},
  };
  // Found by name but without execute permission, so it must not count as the opener.
  PutFile(tmp_.Path("xdg-open"), "not executable");
  for (const auto& c : cases) {
    // g_env points to env, so this assignment changes what the hook returns.
    env = c.env;
    char* error = mrv_SysLaunchOpenAllocError("doc.txt", "", "");
    EXPECT_STREQ(error, c.error);
    mrv_SysFreeFunc(error);
    error = mrv_SysLaunchNavigateAllocError("https://example.org/help");
    EXPECT_STREQ(error, c.error);
    mrv_SysDeleteArrayFunc(error);
  }
  g_env = nullptr;
}

TEST_F(SysLaunchTest, NoWindowSystem) {
  // With no window system there is no window to find or raise, so both answer false.
  EXPECT_FALSE(mrv_SysLaunchIsWindowExisting("Editor"));
  EXPECT_FALSE(mrv_SysLaunchRaiseWindow("Editor"));
}

}  // namespace
