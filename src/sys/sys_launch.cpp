#include "sys/sys_launch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "sys/sys_alloc.h"
#include "sys/sys_file.h"
#include "sys/sys_string.h"

extern char** environ;

namespace {

const char* GetEnvDefault(const char* name) { return std::getenv(name); }

// The caller's own stream stays with the child.
constexpr int c_inherit = -1;

// childIn and childOut become the child's standard input and output, or
// c_inherit. posix_spawn (of glibc and musl) reports a program that cannot
// start, and a working directory that cannot be entered, as its result, and
// reaps the child that failed.
int Spawn(pid_t& pid, const char* const* argv, const char* workingDir, int childIn, int childOut) {
  if (argv == nullptr || argv[0] == nullptr || argv[0][0] == 0) return EINVAL;
  posix_spawn_file_actions_t actions;
  int code = posix_spawn_file_actions_init(&actions);
  if (code != 0) return code;
  if (workingDir != nullptr && workingDir[0] != 0) {
    code = posix_spawn_file_actions_addchdir_np(&actions, workingDir);
  }
  if (code == 0 && childIn != c_inherit) {
    code = posix_spawn_file_actions_adddup2(&actions, childIn, 0);
  }
  if (code == 0 && childOut != c_inherit) {
    code = posix_spawn_file_actions_adddup2(&actions, childOut, 1);
  }
  // exec does not change the arguments; the cast only meets the C interface.
  if (code == 0) {
    code = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
  }
  posix_spawn_file_actions_destroy(&actions);
  return code;
}

// 0 and the status, or the errno value (ECHILD: someone else reaped it).
int WaitFor(pid_t pid, int options, pid_t& got, int& status) {
  do {
    got = waitpid(pid, &status, options);
  } while (got < 0 && errno == EINTR);
  return got < 0 ? errno : 0;
}

// A detached thread waits for a child nobody else will wait for, so that it
// does not stay a zombie. Without a thread to spare it stays one until the
// program ends; that is all the harm.
void ReapLater(pid_t pid) {
  try {
    std::thread([pid] {
      pid_t got;
      int status;
      WaitFor(pid, 0, got, status);
    }).detach();
  } catch (const std::system_error&) {
  }
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

int SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return errno;
  return 0;
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// A write to a pipe whose reader is gone raises SIGPIPE, which would end the
// whole program. It is blocked for this thread during the write, and one the
// write raised is taken back (SIGPIPE goes to the writing thread), so the
// write just fails with EPIPE.
ssize_t WriteNoSigPipe(int fd, const char* data, size_t size) {
  sigset_t pipeSet;
  sigset_t old;
  sigset_t pending;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  sigpending(&pending);
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  const ssize_t n = write(fd, data, size);
  const int code = errno;
  if (n < 0 && code == EPIPE && !wasPending) {
    const timespec now = {0, 0};
    while (sigtimedwait(&pipeSet, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = code;
  return n;
}

char* AllocMallocText(const mrv_SysString& text) {
  auto* copy = static_cast<char*>(mrv_SysMallocFunc(text.size() + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

char* AllocArrayText(const mrv_SysString& text) {
  auto* copy = static_cast<char*>(mrv_SysNewArrayFunc(text.size() + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

mrv_SysString ErrorTextOf(int code) {
  char* text = mrv_SysFileAllocErrorText(code);
  mrv_SysString copy = text;
  mrv_SysFreeFunc(text);
  return copy;
}

}  // namespace

mrv_SysLaunchGetEnvHook mrv_SysLaunchGetEnvFunc = GetEnvDefault;

// --- controlled child ------------------------------------------------------

struct mrv_CSysLaunchHandleImp {
  ~mrv_CSysLaunchHandleImp();

  int Start(const char* const* argv, const char* workingDir);
  int Update();
  int GetExitCode(int& code);
  int Read(int size, char* data, int& count, bool& end);
  int WriteWait(int size, const char* data);
  void CloseInput() { CloseFd(in); }
  bool HasEnded() const { return ended; }

 private:
  int TakeOutput();

  pid_t pid = -1;
  int in = -1;   // our end of the child's standard input
  int out = -1;  // our end of its standard output
  bool ended = false;
  int exitCode = -1;
  bool outEnd = false;
  // Output taken while a write waited, handed out before the pipe's.
  mrv_SysString held;
  size_t heldPos = 0;
};

int mrv_CSysLaunchHandleImp::Start(const char* const* argv, const char* workingDir) {
  int inPipe[2];
  int outPipe[2];
  if (pipe2(inPipe, O_CLOEXEC) != 0) return errno;
  in = inPipe[1];
  if (pipe2(outPipe, O_CLOEXEC) != 0) {
    const int code = errno;
    close(inPipe[0]);
    return code;
  }
  out = outPipe[0];
  int code = Spawn(pid, argv, workingDir, inPipe[0], outPipe[1]);
  close(inPipe[0]);
  close(outPipe[1]);
  if (code != 0) {
    pid = -1;
    return code;
  }
  // Only our ends: the child's share their open file with the child.
  code = SetNonBlocking(in);
  return code != 0 ? code : SetNonBlocking(out);
}

mrv_CSysLaunchHandleImp::~mrv_CSysLaunchHandleImp() {
  CloseFd(in);
  CloseFd(out);
  if (pid <= 0) return;
  Update();
  if (!ended) ReapLater(pid);
}

int mrv_CSysLaunchHandleImp::Update() {
  if (ended) return 0;
  pid_t got = 0;
  int status = 0;
  const int code = WaitFor(pid, WNOHANG, got, status);
  if (code == ECHILD) {
    ended = true;  // reaped by someone else: gone, exit code unknown
    return 0;
  }
  if (code != 0 || got == 0) return code;
  ended = true;
  exitCode = ExitCodeOf(status);
  return 0;
}

int mrv_CSysLaunchHandleImp::GetExitCode(int& code) {
  const int result = Update();
  if (result == 0 && ended) code = exitCode;
  return result;
}

int mrv_CSysLaunchHandleImp::Read(int size, char* data, int& count, bool& end) {
  count = 0;
  end = false;
  if (size < 0) return EINVAL;
  if (heldPos < held.size()) {
    const size_t n = std::min(static_cast<size_t>(size), held.size() - heldPos);
    std::memcpy(data, held.data() + heldPos, n);
    count = static_cast<int>(n);
    heldPos += n;
    if (heldPos == held.size()) {
      held.clear();
      heldPos = 0;
    }
    return 0;
  }
  if (size == 0) return 0;
  if (outEnd) {
    end = true;
    return 0;
  }
  ssize_t n;
  do {
    n = read(out, data, static_cast<size_t>(size));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return errno == EAGAIN ? 0 : errno;
  count = static_cast<int>(n);
  end = outEnd = n == 0;
  return 0;
}

int mrv_CSysLaunchHandleImp::TakeOutput() {
  char buf[16384];
  ssize_t n;
  do {
    n = read(out, buf, sizeof buf);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return errno == EAGAIN ? 0 : errno;
  held.append(buf, static_cast<size_t>(n));
  outEnd = n == 0;
  return 0;
}

int mrv_CSysLaunchHandleImp::WriteWait(int size, const char* data) {
  if (size < 0) return EINVAL;
  if (in < 0 && size > 0) return EPIPE;
  for (int put = 0; put < size;) {
    pollfd fds[2] = {{in, POLLOUT, 0}, {outEnd ? -1 : out, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (fds[1].revents != 0) {
      const int code = TakeOutput();
      if (code != 0) return code;
    }
    if (fds[0].revents == 0) continue;
    const ssize_t n = WriteNoSigPipe(in, data + put, static_cast<size_t>(size - put));
    if (n >= 0) {
      put += static_cast<int>(n);
    } else if (errno != EAGAIN && errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

int mrv_SysLaunchCreate(mrv_CSysLaunchHandleImp*& handle, const char* const* argv,
                        const char* workingDir) {
  handle = nullptr;
  auto* launch = new (mrv_SysNewFunc(sizeof(mrv_CSysLaunchHandleImp))) mrv_CSysLaunchHandleImp;
  const int code = launch->Start(argv, workingDir);
  if (code != 0) {
    mrv_SysLaunchDestroy(launch);
    return code;
  }
  handle = launch;
  return 0;
}

int mrv_SysLaunchIsRunning(mrv_CSysLaunchHandleImp* handle, bool& running) {
  const int code = handle->Update();
  if (code == 0) running = !handle->HasEnded();
  return code;
}

int mrv_SysLaunchGetExitCode(mrv_CSysLaunchHandleImp* handle, int& code) {
  return handle->GetExitCode(code);
}

int mrv_SysLaunchRead(mrv_CSysLaunchHandleImp* handle, int size, char* data, int& count,
                      bool& end) {
  return handle->Read(size, data, count, end);
}

int mrv_SysLaunchWriteWait(mrv_CSysLaunchHandleImp* handle, int size, const char* data) {
  return handle->WriteWait(size, data);
}

int mrv_SysLaunchCloseInput(mrv_CSysLaunchHandleImp* handle) {
  handle->CloseInput();
  return 0;
}

void mrv_SysLaunchDestroy(mrv_CSysLaunchHandleImp* handle) {
  if (handle == nullptr) return;
  handle->~mrv_CSysLaunchHandleImp();
  mrv_SysDeleteFunc(handle);
}

char* mrv_SysLaunchAllocErrorTextOfCode(int code) { return AllocArrayText(ErrorTextOf(code)); }

// --- fire and forget -------------------------------------------------------

char* mrv_SysLaunchCmdLineAllocError(const char* const* argv, const char* workingDir, bool wait) {
  pid_t pid = -1;
  const int code = Spawn(pid, argv, workingDir, c_inherit, c_inherit);
  if (code != 0) return AllocMallocText(ErrorTextOf(code));
  if (wait) {
    pid_t got;
    int status;
    WaitFor(pid, 0, got, status);
  } else {
    ReapLater(pid);
  }
  return nullptr;
}

namespace {

bool IsSet(const char* name) {
  const char* value = mrv_SysLaunchGetEnvFunc(name);
  return value != nullptr && value[0] != 0;
}

bool IsExecutableFile(const mrv_SysString& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The first executable file of that name in a directory of PATH (an empty
// entry is the current directory, an unset PATH the system's default), or "".
mrv_SysString FindOnPath(const char* name) {
  const char* path = mrv_SysLaunchGetEnvFunc("PATH");
  if (path == nullptr) path = "/bin:/usr/bin";
  for (const char* entry = path;; ++entry) {
    const char* end = std::strchr(entry, ':');
    if (end == nullptr) end = entry + std::strlen(entry);
    mrv_SysString candidate = end == entry ? mrv_SysString(".") : mrv_SysString(entry, end);
    candidate += '/';
    candidate += name;
    if (IsExecutableFile(candidate)) return candidate;
    if (*end == 0) return mrv_SysString();
    entry = end;
  }
}

// "" when the opener took the target.
mrv_SysString OpenWithDesktop(const char* target) {
  if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
    return "No desktop session to open it with (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  }
  const mrv_SysString opener = FindOnPath("xdg-open");
  if (opener.empty()) return "The desktop's opener xdg-open is not on PATH";
  const char* const argv[] = {opener.c_str(), target, nullptr};
  pid_t pid = -1;
  const int code = Spawn(pid, argv, nullptr, c_inherit, c_inherit);
  if (code != 0) return ErrorTextOf(code);
  ReapLater(pid);
  return mrv_SysString();
}

}  // namespace

char* mrv_SysLaunchOpenAllocError(const char* document, const char*, const char*) {
  const mrv_SysString error = OpenWithDesktop(document);
  return error.empty() ? nullptr : AllocMallocText(error);
}

char* mrv_SysLaunchNavigateAllocError(const char* target) {
  const mrv_SysString error = OpenWithDesktop(target);
  return error.empty() ? nullptr : AllocArrayText(error);
}

bool mrv_SysLaunchIsWindowExisting(const char*) { return false; }

bool mrv_SysLaunchRaiseWindow(const char*) { return false; }
