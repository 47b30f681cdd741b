#include "sys/sys_tempfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <new>

#include "sys/sys_alloc.h"
#include "sys/sys_string.h"

bool mrv_SysTempFileUnnamed = true;

struct mrv_SSysTempFile {
  int dirFd = -1;          // the directory the destination's final target lies in
  mrv_SysString dirPath;   // its path, to notice that it moved away
  mrv_SysString name;      // the target's name in it
  mrv_SysString tempName;  // the temporary file's own name there, empty while it has none
};

namespace {

// Links are followed this often at most, as the kernel does.
constexpr int c_maxLinkHops = 40;

// Writers pick names of their own; the process id keeps processes apart,
// the serial the writers of one process, the clock runs that reuse an id.
mrv_SysString UniqueTempName(const mrv_SysString& name) {
  static std::atomic<uint64_t> s_serial{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const uint64_t serial = s_serial.fetch_add(1, std::memory_order_relaxed);
  char part[64];
  std::snprintf(part, sizeof part, ".$$$%x-%llx-%lx", static_cast<unsigned>(getpid()),
                static_cast<unsigned long long>(serial), static_cast<unsigned long>(now.tv_nsec));
  return name + part;
}

int ReadLink(const mrv_SysString& path, mrv_SysString& target) {
  for (size_t size = 256;; size *= 2) {
    target.resize(size);
    const ssize_t n = readlink(path.c_str(), target.data(), size);
    if (n < 0) return errno;
    if (static_cast<size_t>(n) < size) {
      target.resize(static_cast<size_t>(n));
      return 0;
    }
  }
}

// The path the destination finally stands for: a link, also one whose
// target is still missing, is followed to its target, so that the link
// stays and the target is what gets replaced.
int ResolveLinks(const char* destPath, mrv_SysString& path) {
  path = destPath;
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    if (hops == c_maxLinkHops) return ELOOP;
    mrv_SysString target;
    const int code = ReadLink(path, target);
    if (code != 0) return code;
    path = target.starts_with('/') ? target : mrv_SysDirOf(path) + "/" + target;
  }
}

// A directory that may not be read can still be written into; it is then
// only not synced.
int OpenDir(const mrv_SysString& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd < 0 ? -errno : fd;
}

bool IsUnnamedUnsupported(int code) {
  return code == EOPNOTSUPP || code == EISDIR || code == EINVAL;
}

int OpenNamed(mrv_SSysTempFile& temp, mode_t mode, int& fd) {
  for (;;) {
    const mrv_SysString name = UniqueTempName(temp.name);
    fd = openat(temp.dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      temp.tempName = name;
      return 0;
    }
    if (errno != EEXIST && errno != EINTR) return errno;
  }
}

int OpenFile(mrv_SSysTempFile& temp, int& fd) {
  // Never more open than the destination while it is written.
  struct stat st;
  const mode_t mode =
      fstatat(temp.dirFd, temp.name.c_str(), &st, 0) == 0 ? st.st_mode & 0777 : 0666;
  if (mrv_SysTempFileUnnamed) {
    fd = openat(temp.dirFd, ".", O_RDWR | O_TMPFILE | O_CLOEXEC, mode);
    if (fd >= 0) return 0;
    if (!IsUnnamedUnsupported(errno)) return errno;
  }
  return OpenNamed(temp, mode, fd);
}

// A directory moved or removed while the file was written would take the
// result somewhere the caller never named.
int CheckDirInPlace(const mrv_SSysTempFile& temp) {
  struct stat now;
  struct stat then;
  if (fstat(temp.dirFd, &then) != 0) return errno;
  if (stat(temp.dirPath.c_str(), &now) != 0) return errno;
  return now.st_dev == then.st_dev && now.st_ino == then.st_ino ? 0 : ENOENT;
}

// The owner first: changing it may clear set-id bits that the mode then
// sets again. An owner the process may not give keeps at least the group.
int TakeAttributesOfDest(const mrv_SSysTempFile& temp, int fd) {
  struct stat st;
  if (fstatat(temp.dirFd, temp.name.c_str(), &st, 0) != 0 || S_ISDIR(st.st_mode)) return 0;
  if (fchown(fd, st.st_uid, st.st_gid) != 0) (void)fchown(fd, static_cast<uid_t>(-1), st.st_gid);
  return fchmod(fd, st.st_mode & 07777) == 0 ? 0 : errno;
}

// Gives an unnamed file a name of its own beside the destination.
int LinkUnnamed(mrv_SSysTempFile& temp, int fd) {
  char procPath[64];
  std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
  for (;;) {
    const mrv_SysString name = UniqueTempName(temp.name);
    if (linkat(AT_FDCWD, procPath, temp.dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
        linkat(fd, "", temp.dirFd, name.c_str(), AT_EMPTY_PATH) == 0) {
      temp.tempName = name;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
}

}  // namespace

int mrv_SysTempFileOpen(mrv_SysTempFileHandle& temp, mrv_SysFileHandle& handle,
                        const char* destPath) {
  temp = nullptr;
  handle = c_mrvSysFileNone;
  mrv_SysString path;
  int code = ResolveLinks(destPath, path);
  if (code != 0) return code;
  const size_t slash = path.rfind('/');
  auto* made = new (mrv_SysNewFunc(sizeof(mrv_SSysTempFile))) mrv_SSysTempFile;
  made->dirPath = mrv_SysDirOf(path);
  made->name = slash == mrv_SysString::npos ? path : path.substr(slash + 1);
  if (made->name.empty()) {
    code = EISDIR;
  } else if ((made->dirFd = OpenDir(made->dirPath)) < 0) {
    code = -made->dirFd;
  } else {
    int fd = -1;
    code = OpenFile(*made, fd);
    handle = fd;
  }
  if (code != 0) {
    mrv_SysTempFileDestroy(made);
    handle = c_mrvSysFileNone;
    return code;
  }
  temp = made;
  return 0;
}

int mrv_SysTempFileCommit(mrv_SysTempFileHandle temp, mrv_SysFileHandle handle) {
  int code = CheckDirInPlace(*temp);
  if (code == 0) code = TakeAttributesOfDest(*temp, handle);
  if (code == 0 && fsync(handle) != 0) code = errno;
  const bool unnamed = temp->tempName.empty();
  if (code == 0 && unnamed) code = LinkUnnamed(*temp, handle);
  if (code != 0) return code;
  if (renameat(temp->dirFd, temp->tempName.c_str(), temp->dirFd, temp->name.c_str()) != 0) {
    code = errno;
    // The unnamed file goes back to having no name; a named one keeps its
    // own until it is dropped.
    if (unnamed) {
      (void)unlinkat(temp->dirFd, temp->tempName.c_str(), 0);
      temp->tempName.clear();
    }
    return code;
  }
  temp->tempName.clear();
  // The rename has happened: a directory that cannot be synced fails nothing.
  (void)fsync(temp->dirFd);
  return 0;
}

void mrv_SysTempFileDestroy(mrv_SysTempFileHandle temp) {
  if (temp == nullptr) return;
  if (!temp->tempName.empty()) (void)unlinkat(temp->dirFd, temp->tempName.c_str(), 0);
  if (temp->dirFd >= 0) close(temp->dirFd);
  temp->~mrv_SSysTempFile();
  mrv_SysDeleteFunc(temp);
}
