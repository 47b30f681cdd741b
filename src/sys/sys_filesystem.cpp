#include "sys/sys_filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "sys/sys_alloc.h"
#include "sys/sys_file.h"
#include "sys/sys_string.h"

namespace {

int ResultOf(bool ok) { return ok ? 0 : errno; }

// Whether the path exists with a kind that isDir selects; a path that is
// missing (or runs through a file) is no error.
int IsExisting(const char* path, bool isDir, bool& flag) {
  struct stat st;
  if (stat(path, &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return errno;
    flag = false;
    return 0;
  }
  flag = S_ISDIR(st.st_mode) == isDir;
  return 0;
}

bool IsDelim(char ch) { return ch == '/' || ch == '\\'; }

// Without RENAME_NOREPLACE (older kernels, some file systems) a hard link
// gives the same guarantee: it fails when the destination exists.
int MoveNoReplace(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  if (link(from, to) != 0) return errno;
  if (unlink(from) != 0) {
    const int code = errno;
    unlink(to);  // back to a single name, the source
    return code;
  }
  return 0;
}

// Makes the directory entry of a finished move durable. The move itself has
// happened already, so a directory that cannot be synced fails nothing.
void SyncDirOf(const char* path) {
  const mrv_SysString dir = mrv_SysDirOf(path);
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fsync(fd);
  close(fd);
}

}  // namespace

int mrv_SysFilesystemIsFileExisting(const char* path, bool& flag) {
  return IsExisting(path, false, flag);
}

int mrv_SysFilesystemIsDirExisting(const char* path, bool& flag) {
  return IsExisting(path, true, flag);
}

int mrv_SysFilesystemCreateDir(const char* path) { return ResultOf(mkdir(path, 0777) == 0); }

int mrv_SysFilesystemDelFile(const char* path) { return ResultOf(unlink(path) == 0); }

int mrv_SysFilesystemMovFile(const char* from, const char* to, bool replace) {
  const int code = replace ? ResultOf(rename(from, to) == 0) : MoveNoReplace(from, to);
  if (code == 0) SyncDirOf(to);
  return code;
}

int mrv_SysFilesystemAllocCurDir(char*& text) {
  for (size_t size = 256;; size *= 2) {
    auto* buf = static_cast<char*>(mrv_SysMallocFunc(size));
    if (getcwd(buf, size - 1) != nullptr) {  // room for the "/"
      const size_t length = std::strlen(buf);
      if (length == 0 || buf[length - 1] != '/') std::memcpy(buf + length, "/", 2);
      text = buf;
      return 0;
    }
    const int code = errno;
    mrv_SysFreeFunc(buf);
    if (code != ERANGE) return code;
  }
}

int mrv_SysFilesystemChangeCurDir(const char* path) { return ResultOf(chdir(path) == 0); }

int mrv_SysFilesystemGetFileTime(const char* path, int64_t& time) {
  struct stat st;
  if (stat(path, &st) != 0) return errno;
  time = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return 0;
}

// The codes of this family are errno values, as those of the files.
char* mrv_SysFilesystemAllocErrorText(int code) { return mrv_SysFileAllocErrorText(code); }

char* mrv_SysWin32ApiAllocUniversalPath(const char*) { return nullptr; }

// --- enumeration -----------------------------------------------------------

namespace {

struct Entry {
  mrv_SysString name;
  bool isDir;
};

// A "?" takes one character: a UTF-8 lead byte with its continuation bytes.
const char* SkipChar(const char* s) {
  ++s;
  while ((static_cast<unsigned char>(*s) & 0xC0) == 0x80) ++s;
  return s;
}

// "*" matches any run of characters, "?" one character, anything else itself.
// On a mismatch the last "*" takes one more character; earlier stars never
// need to, since the last one can absorb whatever they would.
bool IsMatch(const char* pat, const char* name) {
  const char* starPat = nullptr;
  const char* starName = nullptr;
  while (*name != 0) {
    if (*pat == '*') {
      starPat = ++pat;
      starName = name;
    } else if (*pat == '?') {
      ++pat;
      name = SkipChar(name);
    } else if (*pat != 0 && *pat == *name) {
      ++pat;
      ++name;
    } else if (starPat != nullptr) {
      pat = starPat;
      name = starName = SkipChar(starName);
    } else {
      return false;
    }
  }
  while (*pat == '*') ++pat;
  return *pat == 0;
}

// A link counts as what it points to; one that points nowhere as a file.
bool IsDirEntry(DIR* dir, const dirent* ent) {
  if (ent->d_type == DT_DIR) return true;
  if (ent->d_type != DT_LNK && ent->d_type != DT_UNKNOWN) return false;
  struct stat st;
  return fstatat(dirfd(dir), ent->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

bool IsDotEntry(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

}  // namespace

struct mrv_SSysFileEnum {
  std::vector<Entry, mrv_SysAllocator<Entry>> entries;
  size_t next = 0;

  int Read(const char* pattern, bool files, bool dirs);
};

int mrv_SSysFileEnum::Read(const char* pattern, bool files, bool dirs) {
  const char* name = pattern + std::strlen(pattern);
  while (name != pattern && !IsDelim(name[-1])) --name;
  mrv_SysString path(pattern, name);
  std::replace(path.begin(), path.end(), '\\', '/');
  DIR* dir = opendir(path.empty() ? "." : path.c_str());
  if (dir == nullptr) return errno == ENOENT ? 0 : errno;
  int code = 0;
  for (;;) {
    errno = 0;
    const dirent* ent = readdir(dir);
    if (ent == nullptr) {
      code = errno;
      break;
    }
    if (IsDotEntry(ent->d_name) || !IsMatch(name, ent->d_name)) continue;
    const bool isDir = IsDirEntry(dir, ent);
    if (isDir ? dirs : files) entries.push_back({mrv_SysString(ent->d_name), isDir});
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;  // strcmp: unsigned bytes
  });
  return code;
}

int mrv_SysFileEnumCreate(mrv_SysFileEnumHandle& handle, const char* pattern, bool files,
                          bool dirs) {
  handle = nullptr;
  auto* e = new (mrv_SysNewFunc(sizeof(mrv_SSysFileEnum))) mrv_SSysFileEnum;
  const int code = e->Read(pattern, files, dirs);
  if (code != 0) {
    mrv_SysFileEnumDestroy(e);
    return code;
  }
  handle = e;
  return 0;
}

bool mrv_SysFileEnumIsAvail(mrv_SysFileEnumHandle handle) {
  return handle->next < handle->entries.size();
}

const char* mrv_SysFileEnumGetName(mrv_SysFileEnumHandle handle) {
  return mrv_SysFileEnumIsAvail(handle) ? handle->entries[handle->next].name.c_str() : "";
}

bool mrv_SysFileEnumIsDir(mrv_SysFileEnumHandle handle) {
  return mrv_SysFileEnumIsAvail(handle) && handle->entries[handle->next].isDir;
}

int mrv_SysFileEnumNext(mrv_SysFileEnumHandle handle) {
  if (mrv_SysFileEnumIsAvail(handle)) ++handle->next;
  return 0;
}

void mrv_SysFileEnumDestroy(mrv_SysFileEnumHandle handle) {
  if (handle == nullptr) return;
  handle->~mrv_SSysFileEnum();
  mrv_SysDeleteFunc(handle);
}

char* mrv_SysFileEnumAllocErrorText(int code) { return mrv_SysFileAllocErrorText(code); }
