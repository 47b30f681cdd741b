/*
 * Runs real programs through mrv_CUtilLaunchCtrl and mrv_CUtilLaunchWork and checks their input,
 * output, exit codes and error reports. Text goes to a child character by character through
 * WriteText and comes back through ReadText, which polls because ReadChar may have nothing to give
 * yet. A child such as cat or sort ends only after CloseInput, so tests call that before they read
 * to the end or await the exit code. Failures arrive as captured reports, or as exceptions where
 * the handler is null.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>

#include "support/capture_eval.h"
#include "support/counted.h"
#include "support/proc_check.h"
#include "support/temp_dir.h"
#include "sys/sys_unicode.h"
#include "util/base/util_strlit.h"
#include "util/os/util_launch.h"

namespace {

namespace fs = std::filesystem;

constexpr int c_rounds = 20000;  // idle rounds of 1 ms: a bound that only a fault reaches
constexpr char c_missingText[] = "No such file or directory";
constexpr char c_noDesktop[] =
    "No desktop session to open it with (neither DISPLAY nor WAYLAND_DISPLAY is set)";

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// Gives the child the chance to receive what it must not. Only used before
// checking that something has not happened, which holds however long it takes.
void SleepBriefly() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

// A command line of the arguments, each quoted with literal escapes.
mrv_CUtilStr CmdLine(std::initializer_list<std::string> args) {
  // A blank follows each argument, so further arguments can be appended to the result directly.
  std::string line;
  for (const std::string& arg : args) {
    line += S(mrv_CUtilStrLit::QuoteQuot(mrv_CUtilStr(arg.c_str()), true)) + " ";
  }
  return line.c_str();
}

void AppendUtf8(std::string& out, int ch) {
  unsigned char units[4];
  const int n = mrv_SysUnicodeEncode8u(ch, units);
  // A result of 0 or less means that ch cannot be encoded. The visible marker makes a malformed
  // character show up in a text comparison instead of vanishing.
  out += n > 0 ? std::string(reinterpret_cast<char*>(units), static_cast<size_t>(n)) : "<bad>";
}

void WriteText(mrv_CUtilLaunchCtrl& child, const std::string& text) {
  // state and ch carry a partly read character from one byte to the next. The parser returns 0
  // once a character is complete, so the three bytes of "€" lead to one WriteChar.
  int state = 0;
  int ch = 0;
  for (const char unit : text) {
    if (!mrv_SysUnicodeParseChar(state, ch, unit)) child.WriteChar(ch);
  }
}

// The characters the child writes (UTF-8 again) until it has written
// chars of them or its output has ended.
std::string ReadText(mrv_CUtilLaunchCtrl& child, size_t chars = std::string::npos) {
  std::string out;
  size_t got = 0;
  // ReadChar has three outcomes: a character, the end, or ch 0 without end, which means nothing
  // has arrived yet. Only the last one counts as idle, so long output is not cut short, while a
  // silent child is given up after 20000 pauses of at least 1 ms, some 20 seconds.
  for (int idle = 0; idle < c_rounds && got < chars;) {
    int ch = 0;
    bool end = false;
    child.ReadChar(ch, end);
    if (ch != 0) {
      AppendUtf8(out, ch);
      ++got;
    } else if (end) {
      break;
    } else {
      Pause();
      ++idle;
    }
  }
  return out;
}

int AwaitExitCode(mrv_CUtilLaunchCtrl& child) {
  // If the bound is reached, the child still runs and the code returned is -1, so the caller's
  // comparison fails instead of the test hanging.
  for (int round = 0; round < c_rounds && child.IsRunning(); ++round) Pause();
  return child.GetExitCode();
}

class UtilLaunchTest : public testing::Test {
 protected:
  // The hook is global, so a test that replaces it would otherwise change the environment lookup
  // of later tests.
  void TearDown() override { mrv_SysLaunchGetEnvFunc = savedEnv_; }

  const std::vector<CaptureEval::Report>& Reports() const { return capture_.Reports(); }

  ProcessLeakCheck leaks_;  // first: it checks after everything else is gone
  ChildWatchdog watchdog_;
  TempDir tmp_{"util_launch"};
  ScopedCapture capture_;
  // Read when the fixture is constructed, before a test body can replace the hook.
  mrv_SysLaunchGetEnvHook savedEnv_ = mrv_SysLaunchGetEnvFunc;
};

// Small buffers cut the characters between reads and between writes.
TEST_F(UtilLaunchTest, CatEchoesUtf8ThroughSmallBuffers) {
  std::string text;
  // A line has characters of 1, 2, 3 and 4 bytes and is 35 bytes long. That is no multiple of 8 or
  // 11, so the characters sit at shifting offsets from line to line.
  for (int i = 0; i < 40; ++i) text += "aaaaaaa€bbbbbb😀grüße 中文\n";
  for (const int bufSize : {3, 8, 11}) {
    SCOPED_TRACE(bufSize);
    mrv_CUtilLaunchCtrl child(capture_.Handler(), "ctx", "cat", "", bufSize);
    EXPECT_TRUE(child.IsRunning());
    EXPECT_EQ(child.GetExitCode(), -1);
    WriteText(child, text);
    // cat ends only when its input does. No Flush comes before this, so closing must also send
    // what is still buffered.
    child.CloseInput();
    EXPECT_EQ(ReadText(child), text);
    EXPECT_EQ(AwaitExitCode(child), 0);
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(UtilLaunchTest, ACharacterCutBetweenTwoWritesOfTheChildArrivesWhole) {
  // The octal bytes 342 202 254 are the UTF-8 form of "€". The sleep separates the first byte from
  // the other two, so the reader has to keep an unfinished character between reads.
  mrv_CUtilLaunchCtrl child(capture_.Handler(), "ctx",
                            CmdLine({"sh", "-c", "printf '\\342'; sleep 0.1; printf '\\202\\254'"}),
                            "", 0);
  EXPECT_EQ(ReadText(child), "€");
  // A character the end of the output cuts is malformed.
  mrv_CUtilLaunchCtrl cut(capture_.Handler(), "ctx", CmdLine({"printf", "a\\342\\202"}), "", 0);
  EXPECT_EQ(ReadText(cut), "a<bad>");
  EXPECT_TRUE(Reports().empty());
}

TEST_F(UtilLaunchTest, SortAnswersAtTheEndOfItsInputAndThenStaysAtTheEnd) {
  mrv_CUtilLaunchCtrl child(capture_.Handler(), "ctx", "sort", "", 8);
  WriteText(child, "pear\napple\nfig\n");
  child.CloseInput();
  EXPECT_EQ(ReadText(child), "apple\nfig\npear\n");
  // Asked twice, because the end must be a lasting state. ch starts at 1 and end at false, so both
  // values checked must have been set by the call.
  for (int i = 0; i < 2; ++i) {
    int ch = 1;
    bool end = false;
    child.ReadChar(ch, end);
    EXPECT_EQ(ch, 0);
    EXPECT_TRUE(end);
    EXPECT_FALSE(child.IsAvail());
  }
  EXPECT_EQ(AwaitExitCode(child), 0);
  EXPECT_FALSE(child.IsRunning());
  EXPECT_TRUE(Reports().empty());
}

TEST_F(UtilLaunchTest, ExitCodes) {
  // The third case ends by signal 9, which is given as 128 + 9 = 137, the convention of shells.
  // Its $$ is expanded by the started sh, which thus kills itself.
  const struct {
    const char* cmdLine;
    int code;
  } cases[] = {{"sh -c \"exit 3\"", 3}, {"true", 0}, {"sh -c \"kill -9 $$\"", 137}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmdLine);
    mrv_CUtilLaunchCtrl child(capture_.Handler(), "ctx", c.cmdLine, "", 0);
    EXPECT_EQ(AwaitExitCode(child), c.code);
    EXPECT_EQ(S(child.GetCmdLine()), c.cmdLine);
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(UtilLaunchTest, WritesWaitForFlushWhileThereIsRoom) {
  // A size of 0 is 4096: 4089 characters leave the 8 bytes of room.
  mrv_CUtilLaunchCtrl child(capture_.Handler(), "ctx", "cat", "", 0);
  // 4096 - 4089 leaves 7 bytes, fewer than the 8 of room. Nothing is sent yet, though: the next
  // WriteChar finds too little room, sends the 4089 characters and then stores its own, so 'y'
  // waits for Flush.
  const std::string first(4089, 'x');
  WriteText(child, first);
  SleepBriefly();
  EXPECT_FALSE(child.IsAvail());
  child.WriteChar('y');
  EXPECT_EQ(ReadText(child, first.size()), first);
  child.Flush();
  EXPECT_EQ(ReadText(child, 1), "y");

  // A size of 3 is 8: the room for a second character is gone after one.
  mrv_CUtilLaunchCtrl small(capture_.Handler(), "ctx", "cat", "", 3);
  // The character takes 4 of the 8 bytes. Writing 'z' then sends it first, and 'z' itself stays
  // behind until Flush.
  small.WriteChar(0x1F600);
  small.WriteChar('z');
  EXPECT_EQ(ReadText(small, 1), "😀");
  small.Flush();
  EXPECT_EQ(ReadText(small, 1), "z");
  EXPECT_TRUE(Reports().empty());
}

TEST_F(UtilLaunchTest, WhatCannotStartIsOneErrorAndHasNoExitCode) {
  // The cases fail for different reasons: an unknown program, a missing working directory, and a
  // command line of blanks that names no program at all.
  const struct {
    std::string cmdLine, dir, text;
  } cases[] = {
      {"no_such_program_mrv arg", "", c_missingText},
      {"true", tmp_.Path("missing"), c_missingText},
      {"  ", "", "Invalid argument"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmdLine);
    capture_.eval.reports.clear();
    mrv_CUtilLaunchCtrl child(capture_.Handler(), "ctx", c.cmdLine.c_str(), c.dir.c_str(), 0);
    EXPECT_FALSE(child.IsRunning());
    EXPECT_EQ(child.GetExitCode(), -1);
    EXPECT_FALSE(child.IsAvail());
    // Both start at the opposite of what is expected. A process that did not start gives no
    // character, but it does not signal an end either, so ReadText would wait here until its
    // bound.
    int ch = 1;
    bool end = true;
    child.ReadChar(ch, end);
    EXPECT_EQ(ch, 0);
    EXPECT_FALSE(end);
    // Writing and closing after the failed start must add no second report, which the count below
    // verifies.
    for (int i = 0; i < 20; ++i) child.WriteChar('x');
    child.CloseInput();
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].mode, c_mrvMsgModeError);
    EXPECT_EQ(Reports()[0].Code(), "util/os/util_launch.error");
    EXPECT_EQ(Reports()[0].Text(),
              "ctx: Error during execution of \"" + c.cmdLine + "\": " + c.text);
    EXPECT_EQ(S(child.GetWorkingDir()), c.dir);
  }
  EXPECT_THROW(mrv_CUtilLaunchCtrl(nullptr, "ctx", "no_such_program_mrv", "", 0), mrv_CUtilMsg);
}

// The child writes far more than a pipe holds and never reads; the writes
// fail once it has ended, and only the first failure is reported.
TEST_F(UtilLaunchTest, AChildThatNeverReadsBlocksNothing) {
  // Both directions carry 300000 bytes. If writing merely waited for the child to read, the child
  // would in turn wait for its output to be taken and neither would go on; so output has to be
  // collected during the writes.
  mrv_CUtilLaunchCtrl child(capture_.Handler(), "ctx",
                            CmdLine({"sh", "-c", "tr '\\0' x </dev/zero | head -c 300000"}), "", 0);
  WriteText(child, std::string(300000, 'y'));
  child.Flush();
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].Code(), "util/os/util_launch.error");
  EXPECT_EQ(Reports()[0].Info(2), "Broken pipe");
  // What was collected before the broken pipe is still there to read in full.
  const std::string out = ReadText(child);
  EXPECT_EQ(out.size(), 300000u);
  EXPECT_EQ(out.find_first_not_of('x'), std::string::npos);
  EXPECT_EQ(AwaitExitCode(child), 0);
  EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(UtilLaunchTest, CommandLinesNeverReachAShell) {
  const char* const args[] = {
      ";", "|", "$(touch pwned)", "`touch pwned`", "'q'", "\"q\"", "a b", "*", "&&", "", "> pwned"};
  // printf repeats its format for each further argument, so every argument shows up in brackets on
  // its own line, the empty one as "[]".
  std::string line = S(CmdLine({"printf", "[%s]\n"}));
  std::string expected;
  for (const char* arg : args) {
    line += S(CmdLine({arg}));
    expected += std::string("[") + arg + "]\n";
  }
  // Unquoted, blanks still separate, and nothing else is special.
  line += " ;|$(touch pwned)";
  // The blank inside the parentheses splits the unquoted text into two arguments, ";|$(touch" and
  // "pwned)".
  expected += "[;|$(touch]\n[pwned)]\n";
  // Run in the temporary directory, so that a touch carried out by mistake would leave its file
  // where the check below looks.
  mrv_CUtilLaunchCtrl child(capture_.Handler(), "ctx", line.c_str(), tmp_.Dir().c_str(), 0);
  EXPECT_EQ(ReadText(child), expected);
  EXPECT_EQ(AwaitExitCode(child), 0);
  EXPECT_FALSE(fs::exists(tmp_.Path("pwned")));
  EXPECT_TRUE(Reports().empty());
}

TEST_F(UtilLaunchTest, ATakenOverControlKeepsNothingAndDoesNothing) {
  mrv_CUtilLaunchCtrl source(capture_.Handler(), "ctx", "cat", tmp_.Dir().c_str(), 8);
  // Not flushed: the character has to move to the taker along with the process.
  source.WriteChar('a');
  mrv_CUtilLaunchCtrl taker(source);
  EXPECT_EQ(S(taker.GetCmdLine()), "cat");
  EXPECT_EQ(S(taker.GetWorkingDir()), tmp_.Dir());
  EXPECT_EQ(taker.GetMsgHandler(), capture_.Handler());

  // The source: no process, no buffers; nothing it is asked does anything.
  EXPECT_FALSE(source.IsRunning());
  EXPECT_EQ(source.GetExitCode(), -1);
  // Twenty characters are more than the buffer of 8 bytes holds, so a source that still used one
  // would have to send.
  for (int i = 0; i < 20; ++i) source.WriteChar('x');
  source.Flush();
  source.CloseInput();
  int ch = 1;
  bool end = true;
  source.ReadChar(ch, end);
  EXPECT_EQ(ch, 0);
  EXPECT_FALSE(source.IsAvail());

  // The taker goes on with the process and the buffered character.
  taker.WriteChar('b');
  taker.Flush();
  EXPECT_EQ(ReadText(taker, 2), "ab");

  // Assignment ends the target's own process first.
  mrv_CUtilLaunchCtrl target(capture_.Handler(), "ctx", "sort", "", 8);
  target = taker;
  EXPECT_FALSE(taker.IsRunning());
  target.WriteChar('c');
  target.CloseInput();
  // The answer has no newline. sort would have added one, so this comes from the cat taken over
  // and not from the target's first process.
  EXPECT_EQ(ReadText(target), "c");
  EXPECT_EQ(AwaitExitCode(target), 0);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(UtilLaunchTest, RunsInTheWorkingDirectory) {
  mrv_CUtilLaunchCtrl child(capture_.Handler(), "ctx", "pwd", tmp_.Dir().c_str(), 0);
  // Symbolic links are resolved for the comparison, since pwd may print the path without them.
  EXPECT_EQ(ReadText(child), fs::canonical(tmp_.Dir()).string() + "\n");
  EXPECT_TRUE(Reports().empty());
}

TEST_F(UtilLaunchTest, LaunchCmdLine) {
  using W = mrv_CUtilLaunchWork;
  // With wait the program has ended on return.
  W::LaunchCmdLine(capture_.Handler(), "ctx",
                   CmdLine({"sh", "-c", "printf %s \"$1\" > out", "sh", "a;b|c$(touch pwned)"}),
                   tmp_.Dir().c_str(), true);
  // sh takes the argument after the script as $0 and the next as $1, so the special characters
  // reach printf as plain data. The file name out is relative and lands in the working directory.
  EXPECT_EQ(GetFile(tmp_.Path("out")), "a;b|c$(touch pwned)");
  EXPECT_FALSE(fs::exists(tmp_.Path("pwned")));
  // Without, it is reaped once it ends.
  W::LaunchCmdLine(capture_.Handler(), "ctx", "sh -c \"exit 4\"", "", false);
  EXPECT_TRUE(AwaitNoChildren(leaks_.ChildrenAtStart()));
  EXPECT_TRUE(Reports().empty());

  W::LaunchCmdLine(capture_.Handler(), "ctx", "no_such_program_mrv", "", false);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].Code(), "util/os/util_launch.launch_fail");
  EXPECT_EQ(
      Reports()[0].Text(),
      std::string("ctx: Cannot launch \"no_such_program_mrv\": Error \"") + c_missingText + "\".");
  EXPECT_THROW(W::LaunchCmdLine(nullptr, "ctx", "no_such_program_mrv", "", true), mrv_CUtilMsg);
}

// Stands in for the environment lookup and reports each variable as unset, so the outcome does not
// depend on the machine running the test.
const char* NoEnv(const char*) { return nullptr; }

TEST_F(UtilLaunchTest, OpenAndNavigateWithoutADesktop) {
  using W = mrv_CUtilLaunchWork;
  mrv_SysLaunchGetEnvFunc = NoEnv;
  W::LaunchOpen(capture_.Handler(), "ctx", "doc.txt", "", "");
  W::Navigate(capture_.Handler(), "ctx", "https://example.org/help");
  ASSERT_EQ(Reports().size(), 2u);
  EXPECT_EQ(Reports()[0].Code(), "util/os/util_launch.launch_shell_fail");
  EXPECT_EQ(Reports()[0].Text(),
            std::string("ctx: Cannot open \"doc.txt\": Error \"") + c_noDesktop + "\".");
  // Navigate reports the same cause under a message code of its own, as a failure to show help.
  EXPECT_EQ(Reports()[1].Code(), "gui/app/gui_app_res.help_show");
  EXPECT_EQ(Reports()[1].Text(),
            std::string("ctx: Cannot show help \"https://example.org/help\": ") + c_noDesktop);
  EXPECT_THROW(W::LaunchOpen(nullptr, "ctx", "doc.txt", "", ""), mrv_CUtilMsg);
  EXPECT_THROW(W::Navigate(nullptr, "ctx", "help"), mrv_CUtilMsg);

  // Without a desktop there are no windows to find, which is an answer of false and not an error.
  EXPECT_FALSE(W::IsWindowExisting("Editor"));
  EXPECT_FALSE(W::RaiseWindow("Editor"));
}

}  // namespace
