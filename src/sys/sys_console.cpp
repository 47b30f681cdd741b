#include "sys/sys_console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// The console goes through stdio's stdout and stderr, so that a reopened
// stream (freopen) and the run-time's own output keep their order with ours.

mrv_SysDebugOutputHook mrv_SysDebugOutputFunc = nullptr;

namespace {

// Writes all of text, retrying after an interrupted or partial write.
void WriteAll(FILE* stream, const char* text) {
  if (text == nullptr) return;
  size_t left = std::strlen(text);
  while (left > 0) {
    const size_t done = std::fwrite(text, 1, left, stream);
    text += done;
    left -= done;
    if (done == 0) {
      if (!std::ferror(stream) || errno != EINTR) return;
      std::clearerr(stream);
    }
  }
}

void FlushAll(FILE* stream) {
  while (std::fflush(stream) != 0 && errno == EINTR) std::clearerr(stream);
}

bool IsYes(const char* answer) { return answer[0] == 'y' || answer[0] == 'Y'; }

// One line typed on standard input (at most size - 1 characters kept); false
// at the end of the input or on an error.
bool ReadLine(char* buf, size_t size) {
  size_t len = 0;
  for (;;) {
    char ch;
    const ssize_t n = read(0, &ch, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (ch == '\n') break;
    if (len + 1 < size) buf[len++] = ch;
  }
  buf[len] = 0;
  return len > 0;
}

void ShowBox(const char* caption, const char* text) {
  WriteAll(stderr, caption);
  WriteAll(stderr, ": ");
  WriteAll(stderr, text);
  const size_t len = text ? std::strlen(text) : 0;
  if (len == 0 || text[len - 1] != '\n') WriteAll(stderr, "\n");
  FlushAll(stderr);
}

}  // namespace

void mrv_SysStdOutWrite(const char* text) { WriteAll(stdout, text); }

void mrv_SysStdOutFlush() { FlushAll(stdout); }

void mrv_SysStdErrWrite(const char* text) { WriteAll(stderr, text); }

void mrv_SysStdErrFlush() { FlushAll(stderr); }

bool mrv_SysStdErrPresent() { return fcntl(2, F_GETFD) != -1; }

bool mrv_SysStdErrIsTerminal() { return isatty(2) == 1; }

int mrv_SysMsgBox(const char* caption, const char* text, int style) {
  ShowBox(caption, text);
  if (style != c_mrvSysMsgBoxAskAbort) return c_mrvSysMsgBoxAnswerOk;
  if (!isatty(0) || !isatty(2)) return c_mrvSysMsgBoxAnswerNo;
  WriteAll(stderr, "Abort? [y/N] ");
  FlushAll(stderr);
  char answer[16];
  return ReadLine(answer, sizeof answer) && IsYes(answer) ? c_mrvSysMsgBoxAnswerYes
                                                          : c_mrvSysMsgBoxAnswerNo;
}

void mrv_SysDebugOutput(const char* text) {
  if (mrv_SysDebugOutputFunc && text) mrv_SysDebugOutputFunc(text);
}
