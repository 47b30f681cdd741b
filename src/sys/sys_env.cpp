#include "sys/sys_env.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "sys/sys_alloc.h"
#include "sys/sys_console.h"
#include "sys/sys_ident.h"

namespace {

// The status with which a process stops on a version mismatch (EX_SOFTWARE).
constexpr int c_mismatchExitStatus = 70;

char* AllocCopy(const char* text) {
  const size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(mrv_SysMallocFunc(size));
  std::memcpy(copy, text, size);
  return copy;
}

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The value of a "key<tabs>: value" line of /proc/cpuinfo, without the line feed.
void CopyCpuInfoValue(const char* line, char* value, size_t size) {
  const char* colon = std::strchr(line, ':');
  const char* start = colon ? colon + 1 : line + std::strlen(line);
  while (*start == ' ') ++start;
  std::snprintf(value, size, "%.*s", static_cast<int>(std::strcspn(start, "\n")), start);
}

// The first model name and the number of processors; lines longer than the
// buffer arrive in pieces, and only the start of a line names its key.
int ReadCpuInfo(char* model, size_t size) {
  FILE* file = std::fopen("/proc/cpuinfo", "re");
  if (file == nullptr) return 0;
  int count = 0;
  bool atLineStart = true;
  char line[512];
  while (std::fgets(line, sizeof line, file)) {
    if (atLineStart && StartsWith(line, "processor")) ++count;
    if (atLineStart && model[0] == 0 && StartsWith(line, "model name"))
      CopyCpuInfoValue(line, model, size);
    atLineStart = std::strchr(line, '\n') != nullptr;
  }
  std::fclose(file);
  return count;
}

}  // namespace

char* mrv_SysAllocAppPath() {
  for (size_t size = 256; size <= 65536; size *= 2) {
    auto* buf = static_cast<char*>(mrv_SysMallocFunc(size));
    const ssize_t len = readlink("/proc/self/exe", buf, size);
    if (len >= 0 && static_cast<size_t>(len) < size) {
      buf[len] = 0;
      return buf;
    }
    mrv_SysFreeFunc(buf);
    if (len < 0) return nullptr;
  }
  return nullptr;
}

char* mrv_SysAllocOsInfo() {
  utsname name;
  if (uname(&name) != 0) return nullptr;
  char buf[sizeof name.sysname + sizeof name.release + sizeof name.version + sizeof name.machine];
  std::snprintf(buf, sizeof buf, "%s %s %s %s", name.sysname, name.release, name.version,
                name.machine);
  return AllocCopy(buf);
}

char* mrv_SysAllocCpuInfo() {
  char model[256] = "";
  const int count = ReadCpuInfo(model, sizeof model);
  utsname name;
  if (model[0] == 0 && uname(&name) == 0) std::snprintf(model, sizeof model, "%s", name.machine);
  if (model[0] == 0) return nullptr;
  if (count == 0) return AllocCopy(model);
  char buf[sizeof model + 32];
  std::snprintf(buf, sizeof buf, "%s, %d processor%s", model, count, count == 1 ? "" : "s");
  return AllocCopy(buf);
}

void mrv_SysVersionCheckWith(const char* source, const char* interop) {
  if (interop && std::strcmp(interop, MRV_IDENT_INTEROP_EXE) == 0) return;
  // Static initialisation of the module is under way: write straight to the
  // console and stop before any more of its code runs.
  mrv_SysStdErrWrite("morvane_sys: version mismatch: the module checked in \"");
  mrv_SysStdErrWrite(source ? source : "");
  mrv_SysStdErrWrite("\" is of build \"");
  mrv_SysStdErrWrite(interop ? interop : "");
  mrv_SysStdErrWrite("\", the platform layer is of build \"" MRV_IDENT_INTEROP_EXE
                     "\"; modules of different builds cannot be combined.\n");
  mrv_SysStdErrFlush();
  _exit(c_mismatchExitStatus);
}
