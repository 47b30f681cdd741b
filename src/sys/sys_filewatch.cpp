#include "sys/sys_filewatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <new>

#include "sys/sys_alloc.h"
#include "sys/sys_file.h"
#include "sys/sys_string.h"

namespace {

constexpr uint32_t c_changeMask =
    IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO;
// Only the watched directory itself going away matters; a subdirectory's own
// departure is named by the watch of its parent.
constexpr uint32_t c_rootMask = c_changeMask | IN_ONLYDIR | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t c_subDirMask = c_changeMask | IN_ONLYDIR | IN_DONT_FOLLOW;
constexpr uint32_t c_rootGoneMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

template <class T>
using SysDeque = std::deque<T, mrv_SysAllocator<T>>;
using DirMap = std::map<int, mrv_SysString, std::less<int>,
                        mrv_SysAllocator<std::pair<const int, mrv_SysString>>>;

mrv_SysString Join(const mrv_SysString& dir, const char* name) {
  if (dir.empty()) return name;
  mrv_SysString path = dir;
  path += '/';
  path += name;
  return path;
}

bool IsBelow(const mrv_SysString& path, const mrv_SysString& dir) {
  return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
         path[dir.size()] == '/';
}

// A subdirectory that vanished, was replaced or cannot be read is no
// failure of the watch; it has nothing to watch.
bool IsSkippable(int code) {
  return code == ENOENT || code == ENOTDIR || code == EACCES || code == ELOOP;
}

// A link counts as a file: following it could leave the tree or loop.
bool IsDirEntry(int dirFd, const dirent* ent) {
  if (ent->d_type != DT_UNKNOWN) return ent->d_type == DT_DIR;
  struct stat st;
  return fstatat(dirFd, ent->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

bool IsDotEntry(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

char* AllocArrayText(const mrv_SysString& text) {
  auto* copy = static_cast<char*>(mrv_SysNewArrayFunc(text.size() + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

struct mrv_CSysFileWatchImp {
  ~mrv_CSysFileWatchImp() {
    if (fd >= 0) close(fd);
  }

  int Open(const char* dir);
  int Query(char*& path);

 private:
  mrv_SysString PathOf(const mrv_SysString& rel) const {
    return rel.empty() ? root : Join(root, rel.c_str());
  }
  int WatchDir(const mrv_SysString& rel);
  int WatchTree(const mrv_SysString& top, bool report);
  void UnwatchTree(const mrv_SysString& top);
  int Receive();
  void Handle(const inotify_event& ev);
  void Fail(int code) {
    if (error == 0) error = code;
  }

  int fd = -1;
  int rootWd = -1;
  mrv_SysString root;  // absolute, so that a change of the current directory does not matter
  DirMap dirs;         // watch descriptor -> its directory relative to root ("" the root)
  SysDeque<mrv_SysString> pending;
  int error = 0;  // once set the watch is over; pending paths still go out first
};

int mrv_CSysFileWatchImp::Open(const char* dir) {
  char* real = realpath(dir, nullptr);
  if (real == nullptr) return errno;
  root = real;
  std::free(real);  // realpath's own allocation
  fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return errno;
  return WatchTree(mrv_SysString(), false);
}

int mrv_CSysFileWatchImp::WatchDir(const mrv_SysString& rel) {
  const bool isRoot = rel.empty();
  const int wd = inotify_add_watch(fd, PathOf(rel).c_str(), isRoot ? c_rootMask : c_subDirMask);
  if (wd < 0) return errno;
  if (isRoot) rootWd = wd;
  dirs[wd] = rel;
  return 0;
}

// Watches top and every directory below it. With report, every entry found
// counts as changed: it may have been written before its directory was
// watched. Only the root must succeed; a subdirectory that cannot be watched
// fails the tree only when the reason is not its own (the watch limit).
int mrv_CSysFileWatchImp::WatchTree(const mrv_SysString& top, bool report) {
  SysDeque<mrv_SysString> todo{top};
  while (!todo.empty()) {
    const mrv_SysString rel = todo.front();
    todo.pop_front();
    int code = WatchDir(rel);
    const int dirFd =
        code != 0 ? -1 : open(PathOf(rel).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (code == 0 && dirFd < 0) code = errno;
    if (code != 0) {
      if (rel.empty() || !IsSkippable(code)) return code;
      continue;
    }
    DIR* entries = fdopendir(dirFd);  // owns dirFd from here
    for (const dirent* ent = readdir(entries); ent != nullptr; ent = readdir(entries)) {
      if (IsDotEntry(ent->d_name)) continue;
      const mrv_SysString child = Join(rel, ent->d_name);
      if (report) pending.push_back(child);
      if (IsDirEntry(dirFd, ent)) todo.push_back(child);
    }
    closedir(entries);
  }
  return 0;
}

// A directory moved away keeps its watches on the kernel's side; its events
// would come under the old names.
void mrv_CSysFileWatchImp::UnwatchTree(const mrv_SysString& top) {
  for (auto it = dirs.begin(); it != dirs.end();) {
    if (it->second == top || IsBelow(it->second, top)) {
      inotify_rm_watch(fd, it->first);
      it = dirs.erase(it);
    } else {
      ++it;
    }
  }
}

void mrv_CSysFileWatchImp::Handle(const inotify_event& ev) {
  if (ev.mask & IN_Q_OVERFLOW) return Fail(ENOBUFS);
  const auto it = dirs.find(ev.wd);
  if (it == dirs.end()) return;  // a watch already given up
  if (ev.wd == rootWd && (ev.mask & c_rootGoneMask)) return Fail(ENOENT);
  if (ev.mask & IN_IGNORED) {
    dirs.erase(it);
    return;
  }
  if (ev.len == 0 || ev.name[0] == 0) return;  // about a subdirectory itself
  const mrv_SysString rel = Join(it->second, ev.name);
  pending.push_back(rel);
  if ((ev.mask & IN_ISDIR) == 0) return;
  if (ev.mask & IN_MOVED_FROM) {
    UnwatchTree(rel);
  } else if (ev.mask & (IN_CREATE | IN_MOVED_TO)) {
    const int code = WatchTree(rel, true);
    if (code != 0) Fail(code);
  }
}

// Reads until there is a path to hand out, the watch failed or the kernel
// has nothing more.
int mrv_CSysFileWatchImp::Receive() {
  alignas(inotify_event) char buf[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
  while (pending.empty() && error == 0) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN ? 0 : errno;
    }
    for (ssize_t at = 0; at < n && error == 0;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
      Handle(*ev);
      at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
    }
  }
  return 0;
}

int mrv_CSysFileWatchImp::Query(char*& path) {
  path = nullptr;
  if (pending.empty() && error == 0) {
    const int code = Receive();
    if (code != 0) Fail(code);
  }
  if (pending.empty()) return error;
  path = AllocArrayText(pending.front());
  pending.pop_front();
  return 0;
}

int mrv_SysFileWatchCreate(mrv_CSysFileWatchImp*& handle, const char* dir) {
  handle = nullptr;
  auto* watch = new (mrv_SysNewFunc(sizeof(mrv_CSysFileWatchImp))) mrv_CSysFileWatchImp;
  const int code = watch->Open(dir);
  if (code != 0) {
    mrv_SysFileWatchDestroy(watch);
    return code;
  }
  handle = watch;
  return 0;
}

int mrv_SysFileWatchAllocQueryPath(mrv_CSysFileWatchImp* handle, char*& path) {
  return handle->Query(path);
}

void mrv_SysFileWatchDestroy(mrv_CSysFileWatchImp* handle) {
  if (handle == nullptr) return;
  handle->~mrv_CSysFileWatchImp();
  mrv_SysDeleteFunc(handle);
}

// The codes are errno values, as those of the files.
char* mrv_SysFileWatchAllocErrorTextOfCode(int code) { return mrv_SysFileAllocErrorText(code); }
