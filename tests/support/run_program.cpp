/*
 * Runs a program to its end with its three standard streams on pipes, and returns its output,
 * error text and status. A single poll loop feeds the input and drains both outputs together,
 * because handling them one after another could leave parent and child each waiting on a full
 * pipe. The child is reaped only after the loop.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>

extern char** environ;

namespace {

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& input) {
  int inPipe[2], outPipe[2], errPipe[2];
  EXPECT_EQ(pipe(inPipe), 0);
  EXPECT_EQ(pipe(outPipe), 0);
  EXPECT_EQ(pipe(errPipe), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  // The child keeps just the copies at 0, 1 and 2. If it still held the write end of its own input
  // pipe, it would never see the end of its input.
  for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
    posix_spawn_file_actions_addclose(&actions, fd);
  }
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of all, so all must be complete before this and stay unchanged
  // until the spawn.
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(spawned, 0);
  close(inPipe[0]);
  // While the parent held these write ends, reading the outputs would never reach the end and the
  // loop would not finish.
  close(outPipe[1]);
  close(errPipe[1]);

  RunResult result;
  size_t written = 0;
  int fds[3] = {inPipe[1], outPipe[0], errPipe[0]};
  if (input.empty()) CloseFd(fds[0]);
  std::string* sinks[3] = {nullptr, &result.out, &result.err};
  while (fds[1] >= 0 || fds[2] >= 0) {
    pollfd polls[3];
    // poll ignores an entry with a negative descriptor and sets its revents to 0, so closed
    // streams can stay in the array.
    for (int i = 0; i < 3; ++i) polls[i] = {fds[i], static_cast<short>(i ? POLLIN : POLLOUT), 0};
    if (poll(polls, 3, -1) < 0) break;
    if (fds[0] >= 0 && polls[0].revents) {
      const ssize_t n = write(fds[0], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      // A write may take only part of the input; the rest follows in later rounds. Closing tells
      // the child that the input has ended.
      if (n <= 0 || written == input.size()) CloseFd(fds[0]);
    }
    for (int i = 1; i < 3; ++i) {
      if (fds[i] < 0 || !polls[i].revents) continue;
      char buf[4096];
      const ssize_t n = read(fds[i], buf, sizeof buf);
      if (n <= 0) {
        CloseFd(fds[i]);
      } else {
        sinks[i]->append(buf, static_cast<size_t>(n));
      }
    }
  }
  // The input may still be open here if the child closed both outputs before taking all of it.
  CloseFd(fds[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  // A child ended by a signal has no exit status and is reported as -1.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return result;
}
