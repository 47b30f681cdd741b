#include "sys/sys_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sys/sys_alloc.h"

mrv_SysFileWriteHook mrv_SysFileWriteFaultFunc = nullptr;

namespace {

// 0 or the errno value of the call that just failed.
int ResultOf(bool ok) { return ok ? 0 : errno; }

// The open(2) flags of a mode, or -1 for a mode without a direction or
// without a rule for the file's presence.
int OpenFlagsOf(int mode) {
  const bool read = (mode & c_mrvSysFileRead) != 0;
  const bool write = (mode & c_mrvSysFileWrite) != 0;
  if (!read && !write) return -1;
  if ((mode & (c_mrvSysFileCreate | c_mrvSysFileExisting)) == 0) return -1;
  int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
  if (mode & c_mrvSysFileCreate) flags |= O_CREAT;
  if (mode & c_mrvSysFileAppend) flags |= O_APPEND;
  if (mode & c_mrvSysFileEmpty) flags |= O_TRUNC;
  if (mode & c_mrvSysFileWriteThrough) flags |= O_DSYNC;
  return flags;
}

// The hints only steer the kernel's read-ahead; a refusal changes nothing.
void AdviseAccess(int fd, int mode) {
  if (mode & c_mrvSysFileRandom) {
    (void)posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  } else if (mode & c_mrvSysFileSequential) {
    (void)posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
}

int OpenFd(const char* path, int flags) {
  int fd;
  do {
    fd = open(path, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A read-only open(2) accepts a directory; a file stream over one would only
// fail later, on the first read.
int CheckNotDir(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? EISDIR : 0;
}

// strerror_r comes in two forms: the XSI one returns a status and fills the
// buffer, the GNU one returns the text (which may lie elsewhere).
[[maybe_unused]] const char* TextOf(int status, const char* buf) {
  return status == 0 ? buf : nullptr;
}
[[maybe_unused]] const char* TextOf(const char* text, const char*) { return text; }

}  // namespace

int mrv_SysFileOpen(mrv_SysFileHandle& handle, const char* path, int mode) {
  handle = c_mrvSysFileNone;
  const int flags = OpenFlagsOf(mode);
  if (flags < 0) return EINVAL;
  const int fd = OpenFd(path, flags);
  if (fd < 0) return errno;
  const int code = CheckNotDir(fd);
  if (code != 0) {
    close(fd);
    return code;
  }
  AdviseAccess(fd, mode);
  handle = fd;
  return 0;
}

// No retry on EINTR: Linux has released the descriptor by then, and a retry
// could close one that another thread has just been given.
int mrv_SysFileClose(mrv_SysFileHandle handle) { return ResultOf(close(handle) == 0); }

int mrv_SysFileRead(mrv_SysFileHandle handle, void* data, int size, int& done) {
  if (size < 0) return EINVAL;
  auto* bytes = static_cast<char*>(data);
  int got = 0;
  while (got < size) {
    const ssize_t n = read(handle, bytes + got, static_cast<size_t>(size - got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;  // end of file
    got += static_cast<int>(n);
  }
  done = got;
  return 0;
}

int mrv_SysFileWrite(mrv_SysFileHandle handle, const void* data, int size) {
  if (size < 0) return EINVAL;
  if (mrv_SysFileWriteFaultFunc != nullptr) {
    const int code = mrv_SysFileWriteFaultFunc(handle, size);
    if (code != 0) return code;
  }
  const auto* bytes = static_cast<const char*>(data);
  int put = 0;
  while (put < size) {
    const ssize_t n = write(handle, bytes + put, static_cast<size_t>(size - put));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // no progress: give up rather than spin
    put += static_cast<int>(n);
  }
  return 0;
}

int mrv_SysFileGetPos(mrv_SysFileHandle handle, int64_t& pos) {
  const off_t at = lseek(handle, 0, SEEK_CUR);
  if (at < 0) return errno;
  pos = at;
  return 0;
}

int mrv_SysFileSetPos(mrv_SysFileHandle handle, int64_t pos) {
  return ResultOf(lseek(handle, static_cast<off_t>(pos), SEEK_SET) >= 0);
}

int mrv_SysFileGetSize(mrv_SysFileHandle handle, int64_t& size) {
  struct stat st;
  if (fstat(handle, &st) != 0) return errno;
  size = st.st_size;
  return 0;
}

int mrv_SysFileGetRest(mrv_SysFileHandle handle, int64_t& rest) {
  int64_t pos = 0;
  int64_t size = 0;
  int code = mrv_SysFileGetPos(handle, pos);
  if (code == 0) code = mrv_SysFileGetSize(handle, size);
  if (code == 0) rest = size > pos ? size - pos : 0;
  return code;
}

int mrv_SysFileTruncate(mrv_SysFileHandle handle) {
  int64_t pos = 0;
  const int code = mrv_SysFileGetPos(handle, pos);
  if (code != 0) return code;
  return ResultOf(ftruncate(handle, static_cast<off_t>(pos)) == 0);
}

int mrv_SysFileFlush(mrv_SysFileHandle handle) { return ResultOf(fcntl(handle, F_GETFD) >= 0); }

int mrv_SysFileSync(mrv_SysFileHandle handle) { return ResultOf(fsync(handle) == 0); }

int mrv_SysFileIsEnd(mrv_SysFileHandle handle, bool& isEnd) {
  int64_t pos = 0;
  int64_t size = 0;
  int code = mrv_SysFileGetPos(handle, pos);
  if (code == 0) code = mrv_SysFileGetSize(handle, size);
  if (code == 0) isEnd = pos >= size;
  return code;
}

int mrv_SysFileGetErrorKind(int code) {
  switch (code) {
    case ENOENT:
    case ENOTDIR:
      return c_mrvSysFileErrorMissing;
    case EACCES:
    case EPERM:
    case EROFS:
      return c_mrvSysFileErrorAccess;
    default:
      return c_mrvSysFileErrorOther;
  }
}

char* mrv_SysFileAllocErrorText(int code) {
  char buf[256];
  const char* text = TextOf(strerror_r(code, buf, sizeof buf), buf);
  if (text == nullptr || text[0] == 0) {
    std::snprintf(buf, sizeof buf, "Unknown error %d", code);
    text = buf;
  }
  const size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(mrv_SysMallocFunc(size));
  std::memcpy(copy, text, size);
  return copy;
}
