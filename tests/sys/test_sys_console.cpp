/*
 * Checks the console functions by swapping what lies behind standard output and standard error:
 * captured files, a closed descriptor, a pipe and pseudo-terminals. The tests that replace
 * descriptor 2 keep a duplicate and put it back before they check any answer. Message boxes that
 * need a terminal run in a forked child, with the parent playing the user at the other end. The
 * answer comes back as the child's exit status.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/debug_capture.h"
#include "sys/sys_console.h"

namespace {

TEST(SysConsole, WritesTextAsItIs) {
  const std::string big(300000, 'x');  // more than one pipe or stdio buffer
  const std::string text = "line\n\tno feed at the end " + big;
  testing::internal::CaptureStdout();
  mrv_SysStdOutWrite(text.c_str());
  // An empty text must add nothing to the output.
  mrv_SysStdOutWrite("");
  mrv_SysStdOutFlush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), text);
  testing::internal::CaptureStderr();
  mrv_SysStdErrWrite(text.c_str());
  mrv_SysStdErrFlush();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), text);
}

TEST(SysConsole, StdErrPresentFollowsDescriptor2) {
  EXPECT_TRUE(mrv_SysStdErrPresent());
  const int saved = dup(2);
  ASSERT_GE(saved, 0);
  close(2);
  // The answer is only stored here, so that the checks run once descriptor 2 is open again.
  const bool presentWhenClosed = mrv_SysStdErrPresent();
  dup2(saved, 2);
  close(saved);
  EXPECT_FALSE(presentWhenClosed);
  EXPECT_TRUE(mrv_SysStdErrPresent());
}

// Standard error on a pseudo-terminal, then on a pipe.
TEST(SysConsole, StdErrIsTerminalFollowsDescriptor2) {
  const int saved = dup(2);
  ASSERT_GE(saved, 0);
  // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test program.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  dup2(terminal, 2);
  const bool onTerminal = mrv_SysStdErrIsTerminal();
  dup2(pipeFds[1], 2);
  const bool onPipe = mrv_SysStdErrIsTerminal();
  dup2(saved, 2);
  for (const int fd : {saved, master, terminal, pipeFds[0], pipeFds[1]}) close(fd);
  EXPECT_TRUE(onTerminal);
  EXPECT_FALSE(onPipe);
}

// Captured, standard error is a file: no terminal to ask.
TEST(SysConsole, MsgBoxWithoutTerminalShowsTextAndAnswersTheDefault) {
  // With nobody to ask, the box that asks whether to abort must answer No, and the others OK.
  const struct {
    int style;
    int answer;
  } cases[] = {{c_mrvSysMsgBoxOk, c_mrvSysMsgBoxAnswerOk},
               {c_mrvSysMsgBoxAbortIgnore, c_mrvSysMsgBoxAnswerOk},
               {c_mrvSysMsgBoxAskAbort, c_mrvSysMsgBoxAnswerNo}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    testing::internal::CaptureStderr();
    const int answer = mrv_SysMsgBox("Error", "Disk full\nsecond line", c.style);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Disk full\nsecond line\n");
    EXPECT_EQ(answer, c.answer);
  }
  testing::internal::CaptureStderr();
  // Null title and text count as empty, which leaves just the separator and the line feed.
  EXPECT_EQ(mrv_SysMsgBox(nullptr, nullptr, c_mrvSysMsgBoxAskAbort), c_mrvSysMsgBoxAnswerNo);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), ": \n");
}

// Runs a message box in a child whose terminal is a pseudo-terminal; types
// input once the prompt (when wanted) has appeared. Gives the answer (the
// child's exit status) and what the terminal showed.
int MsgBoxOnTerminal(int style, const char* input, bool waitForPrompt, std::string& shown) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
  // Copied because ptsname returns a buffer that a later call may overwrite.
  const std::string slaveName = ptsname(master);
  const pid_t pid = fork();
  if (pid == 0) {
    // A new session has no controlling terminal, so the child can take the pseudo-terminal as its
    // own when it opens it.
    setsid();
    const int slave = open(slaveName.c_str(), O_RDWR);
    if (slave < 0) _exit(100);
    for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
    // _exit skips the exit handlers and stdio buffers copied from the test program. Only the low 8
    // bits of the answer reach the parent.
    _exit(mrv_SysMsgBox("Error", "Disk full", style));
  }
  // Without a prompt to wait for, the input is sent at once and counts as typed, so the loop below
  // only collects output.
  bool typed = !waitForPrompt;
  if (typed) (void)!write(master, input, std::strlen(input));
  char buf[256];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) break;  // guards against a hang only
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // the child has closed the terminal
    shown.append(buf, static_cast<size_t>(n));
    // Searches everything shown so far, since the prompt may arrive split over several reads. The
    // flag keeps the input from being sent twice.
    if (!typed && shown.find("Abort? [y/N] ") != std::string::npos) {
      (void)!write(master, input, std::strlen(input));
      typed = true;
    }
  }
  close(master);
  int status = 0;
  // Collects the child so that no zombie stays, and gets the status that carries the answer.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SysConsole, MsgBoxOnTerminalAsksWhetherToAbort) {
  // The byte 4 is Ctrl-D, which on an empty line makes the terminal report end of input.
  const struct {
    const char* input;
    int answer;
  } cases[] = {{"y\n", c_mrvSysMsgBoxAnswerYes},
               {"Yes\n", c_mrvSysMsgBoxAnswerYes},
               {"n\n", c_mrvSysMsgBoxAnswerNo},
               {"\n", c_mrvSysMsgBoxAnswerNo},
               {"\x04", c_mrvSysMsgBoxAnswerNo}};  // end of input
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    std::string shown;
    EXPECT_EQ(MsgBoxOnTerminal(c_mrvSysMsgBoxAskAbort, c.input, true, shown), c.answer);
    EXPECT_NE(shown.find("Error: Disk full"), std::string::npos) << shown;
  }
}

TEST(SysConsole, MsgBoxOnTerminalOnlyInformsWhenTheLineAbortsAnyway) {
  std::string shown;
  EXPECT_EQ(MsgBoxOnTerminal(c_mrvSysMsgBoxAbortIgnore, "", false, shown), c_mrvSysMsgBoxAnswerOk);
  EXPECT_NE(shown.find("Error: Disk full"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Abort?"), std::string::npos) << shown;
}

TEST(SysConsole, DebugOutputGoesToTheHookWhenSet) {
  mrv_SysDebugOutput("nowhere\n");  // the default hook: nothing happens
  const DebugCapture capture;
  mrv_SysDebugOutput("one\n");
  mrv_SysDebugOutput("two\n");
  EXPECT_EQ(DebugCapture::Take(), "one\ntwo\n");
  // A null hook is allowed and drops the text, so the capture stays empty.
  mrv_SysDebugOutputFunc = nullptr;
  mrv_SysDebugOutput("gone\n");
  EXPECT_EQ(DebugCapture::Take(), "");
}

}  // namespace
