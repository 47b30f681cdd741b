/*
 * Checks the evaluator mrv_CUtilStdIo, which spreads messages over console, debugger output, log
 * file and message boxes, and the stream redirection of mrv_CUtilRedirect. Tests that touch the
 * standard streams run in a forked child through RunChild, which returns the exit code and both
 * outputs; the rest work in the test process and read DebugCapture or the log file. SetParam
 * writes a block of basic facts first, so tests skip, discard or count these lines. FixedTime pins
 * the clock where stamps are compared, and must be in place before the evaluator writes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/counted.h"
#include "support/debug_capture.h"
#include "sys/sys_console.h"
#include "sys/sys_time.h"
#include "util/base/util_msgutil.h"
#include "util/os/util_filesystem.h"
#include "util/os/util_stdio.h"
#include "util/versioncheck/util_versioncheck.h"

namespace {

constexpr char c_stamp[] = "2006-05-17T13:45:12,123";
// The form that replaces a $ in the names of logs and backups.
constexpr char c_compactStamp[] = "20060517T134512";
constexpr char c_logHead[] =
    "############################# 2006-05-17T13:45:12,123 #############################";

// Serves 2006-05-17T13:45:12,123 through the platform hook while it lives.
class FixedTime {
 public:
  FixedTime() : m_saved(mrv_SysGetTimeStructFunc) {
    // The last field, 123456789, shows in stamps only as its first three digits, 123.
    mrv_SysGetTimeStructFunc = [](mrv_SysTimeStruct& out) {
      out = {2006, 5, 17, 13, 45, 12, 123456789};
    };
  }
  ~FixedTime() { mrv_SysGetTimeStructFunc = m_saved; }
  FixedTime(const FixedTime&) = delete;
  FixedTime& operator=(const FixedTime&) = delete;

 private:
  mrv_SysTimeStructHook m_saved;
};

class TempDir {
 public:
  TempDir() {
    char templ[] = "/tmp/mrv_stdio_XXXXXX";
    // mkdtemp fills in the X's of templ in place, which is why templ is a writable array and can
    // be used as the path afterwards.
    m_path = mkdtemp(templ) ? templ : "";
  }
  ~TempDir() {
    // With an error code the removal does not throw for file system errors, which in a destructor
    // would end the program.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Division binds tighter than addition, so "text" + dir / "name" + "text" joins the pieces as
  // intended without parentheses.
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

std::string ReadFile(const std::string& path) {
  // Binary, so that line ends and UTF-16 bytes arrive unchanged. A file that cannot be opened
  // reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

std::string AppendUtf8(std::string out, unsigned ch) {
  // Covers one to three bytes, enough for values up to 0xFFFF. For 0xE9 the second branch gives
  // 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | ch >> 6);
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | ch >> 12);
    out += static_cast<char>(0x80 | (ch >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
  return out;
}

// The log's bytes without their byte order mark, as UTF-8 (the tests write
// characters of the basic plane only). The mark must be the format's.
std::string DecodeLog(const std::string& bytes, int format) {
  static const std::string c_marks[] = {"", "", "", "\xEF\xBB\xBF", "\xFE\xFF", "\xFF\xFE"};
  // Formats other than 3 to 5 have no mark. The range check also protects the table from an index
  // such as 99.
  const std::string mark = format >= 3 && format <= 5 ? c_marks[format] : "";
  EXPECT_EQ(bytes.substr(0, mark.size()), mark) << "format " << format;
  const std::string body = bytes.substr(mark.size());
  if (format != 4 && format != 5) return body;
  std::string out;
  for (size_t i = 0; i + 1 < body.size(); i += 2) {
    // Format 4 has the high byte first, format 5 the low byte. For "€" the bytes are 20 AC or AC
    // 20, and both give 0x20AC.
    const auto hi = static_cast<unsigned char>(body[format == 4 ? i : i + 1]);
    const auto lo = static_cast<unsigned char>(body[format == 4 ? i + 1 : i]);
    out = AppendUtf8(std::move(out), hi << 8 | lo);
  }
  return out;
}

std::vector<std::string> SplitLines(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  size_t pos = 0;
  for (size_t next; (next = text.find(end, pos)) != std::string::npos; pos = next + end.size()) {
    lines.push_back(text.substr(pos, next - pos));
  }
  // Text after the last separator counts as a line, but a separator at the very end adds no empty
  // one: with "\n", both "a\nb" and "a\nb\n" give two lines.
  if (pos < text.size()) lines.push_back(text.substr(pos));
  return lines;
}

// Child exit codes: how the work ended.
constexpr int c_exitDone = 0;
constexpr int c_exitAbort = 3;
// A message thrown as an error and an abort have separate codes, so a test can tell which of them
// ended the work.
constexpr int c_exitMsg = 4;
constexpr int c_exitOther = 5;

struct ChildResult {
  // Stays -1 if the fork fails or a signal ends the child, such as that of its alarm.
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs work in a forked child with standard output and error going to files
// and standard input from /dev/null, unless terminal is given: then it is
// the child's standard input and error. The child never returns into the
// test framework; it leaves with _exit.
ChildResult RunChild(const TempDir& dir, const std::function<void()>& work, int terminal = -1) {
  const std::string outPath = dir / "child.out";
  const std::string errPath = dir / "child.err";
  std::fflush(nullptr);  // nothing buffered in the parent may be written twice
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(60);  // a child that hangs fails the test instead of stalling it
    const int in = terminal >= 0 ? terminal : open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err =
        terminal >= 0 ? terminal : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit and not a test assertion: the child is a copy of the test process and must not go on
    // in the framework.
    if (in < 0 || out < 0 || err < 0) _exit(c_exitOther);
    // From here on descriptors 0 to 2 lead to the chosen files or terminal, for the C streams as
    // well as for direct writes.
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    int code = c_exitDone;
    try {
      work();
    } catch (const mrv_CUtilMsgAbort&) {
      code = c_exitAbort;
    } catch (const mrv_CUtilMsg&) {
      code = c_exitMsg;
    } catch (...) {
      code = c_exitOther;
    }
    // _exit does not flush the C streams, so text still buffered would be missing from the files.
    std::fflush(nullptr);
    _exit(code);
  }
  ChildResult result;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  }
  result.out = ReadFile(outPath);
  // With a terminal this run writes no error file, and one from an earlier run in the same
  // directory must not be taken for its output.
  result.err = terminal >= 0 ? "" : ReadFile(errPath);
  return result;
}

// Only what a test switches on; the console stays quiet otherwise.
mrv_CUtilStdIoParam Quiet() { return mrv_CUtilStdIoParam(); }

mrv_CUtilStdIoParam WithLog(const std::string& path, int format) {
  mrv_CUtilStdIoParam param;
  param.LogFileName = path.c_str();
  param.LogFormat = format;
  return param;
}

// The layout of a message in log and debugger output: stamp, letter of the mode, text. The line
// end is left to the caller, since it is "\r\n" in the log and "\n" in the debugger output.
std::string Line(char letter, const std::string& text) {
  return std::string(c_stamp) + " " + letter + " " + text;
}

// ---- console ----

TEST(UtilStdIoTest, ConsoleRoutesNotesAndErrors) {
  struct Case {
    bool stdOut, stdErr;
    std::string outTail, err;
  };
  const Case cases[] = {
      {true, true, "the note\n", "the error\n"},
      {true, false, "the note\nthe error\n", ""},  // errors fall back to standard output
      {false, true, "", "the error\n"},            // notes never go to standard error
      {false, false, "", ""},
  };
  const TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stdout " << c.stdOut << ", stderr " << c.stdErr);
    // The evaluator lives inside the child, so its console output lands in the child's files and
    // not in that of the test run.
    const ChildResult result = RunChild(dir, [&] {
      mrv_CUtilStdIo stdio;
      mrv_CUtilStdIoParam param = Quiet();
      param.StdOut = c.stdOut;
      param.StdErr = c.stdErr;
      stdio.SetParam(param);
      stdio.WriteInfo("the note");
      stdio.WriteError("the error");
    });
    EXPECT_EQ(result.exitCode, c_exitDone);
    EXPECT_EQ(result.err, c.err);
    // The basic facts come first on standard output.
    ASSERT_GE(result.out.size(), c.outTail.size());
    // Only the tail is compared, because the facts before it depend on the machine.
    EXPECT_EQ(result.out.substr(result.out.size() - c.outTail.size()), c.outTail);
    // With standard output off even the basic facts must be missing, not just the note.
    if (!c.stdOut) {
      EXPECT_EQ(result.out, "");
    }
  }
}

TEST(UtilStdIoTest, NewEvaluatorWritesToConsoleAndAbortsAtOnce) {
  const TempDir dir;
  const ChildResult result = RunChild(dir, [] {
    const mrv_CUtilPtr<mrv_CUtilMsgHandler> handler(new mrv_CUtilMsgHandler);
    // No SetParam here: the evaluator works with its initial settings, and no basic facts precede
    // the first message, as the exact comparison of the output shows.
    mrv_CUtilStdIo stdio;
    handler->RegisterBack(&stdio);
    handler->Report(c_mrvMsgModeNote, mrv_CUtilMsg("test/code", "Hello.", {"ctx"}));
    try {
      handler->Report(c_mrvMsgModeError, mrv_CUtilMsg("test/code", "Bad.", {"ctx"}));
    } catch (const mrv_CUtilMsgAbort&) {
      mrv_SysStdOutWrite(handler->WantAbort() ? "abort wanted\n" : "no abort wanted\n");
      // Thrown on, so that RunChild turns the abort into its exit code.
      throw;
    }
  });
  EXPECT_EQ(result.exitCode, c_exitAbort);
  EXPECT_EQ(result.out, "ctx: Hello.\nabort wanted\n");
  EXPECT_EQ(result.err, "ctx: Bad.\n");
}

// ---- lines ----

class UtilStdIoLineTest : public testing::Test {
 protected:
  // Lines reach the debugger output only.
  void SetUp() override {
    mrv_CUtilStdIoParam param = Quiet();
    param.DebugOutput = true;
    stdio.SetParam(param);
    // Discards the basic facts that SetParam has just written, so a test sees only its own lines.
    DebugCapture::Take();
  }

  FixedTime time;
  DebugCapture debug;
  mrv_CUtilStdIo stdio;
};

TEST_F(UtilStdIoLineTest, LayoutModesAndCount) {
  // The handler is there to show that the evaluator's wish to abort is passed on through
  // WantAbort.
  const mrv_CUtilPtr<mrv_CUtilMsgHandler> handler(new mrv_CUtilMsgHandler);
  handler->RegisterBack(&stdio);
  stdio.WriteInfo("a note");
  stdio.WriteError("an error");
  handler->Report(c_mrvMsgModeFatalNoAbort, mrv_CUtilMsg("test/code", "Shown as fatal."));
  EXPECT_FALSE(handler->WantAbort());
  // The error and the fatal message without abort count, the note does not. The fatal error below
  // makes it 3, and throwing does not keep it from being counted or written.
  EXPECT_EQ(stdio.GetErrorCnt(), 2);
  EXPECT_THROW(stdio.WriteFatal("a fatal error"), mrv_CUtilMsgAbort);
  EXPECT_TRUE(handler->WantAbort());
  EXPECT_EQ(DebugCapture::Take(), Line('N', "a note") + "\n" + Line('E', "an error") + "\n" +
                                      Line('C', "Shown as fatal.") + "\n" +
                                      Line('F', "a fatal error") + "\n");

  // The count is itself written as a note and so does not raise the number.
  stdio.WriteErrorCnt();
  EXPECT_EQ(DebugCapture::Take(), Line('N', "3 errors.") + "\n");
  stdio.ResetErrorCnt();
  EXPECT_EQ(stdio.GetErrorCnt(), 0);
  EXPECT_TRUE(handler->IsEnabled(c_mrvMsgModeNote, "any/code"));
}

// Instant abort throws from the call that reports the error; opportune abort only makes
// MsgEvalWantAbort true, for the caller to ask at a suitable moment.
TEST_F(UtilStdIoLineTest, AbortSettings) {
  struct Case {
    bool instant, opportune;
    bool throws, wantAbort;
  };
  const Case cases[] = {
      {false, false, false, false},
      {true, false, true, true},  // the evaluator's own abort is remembered
      {false, true, false, true},
      {true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "instant " << c.instant << ", opportune " << c.opportune);
    // A new evaluator for each case, since a wish to abort once set is remembered and would spill
    // into the next.
    mrv_CUtilStdIo evaluator;
    mrv_CUtilStdIoParam param = Quiet();
    param.DebugOutput = true;
    param.InstantAbort = c.instant;
    param.OpportuneAbort = c.opportune;
    evaluator.SetParam(param);
    DebugCapture::Take();
    bool thrown = false;
    try {
      evaluator.WriteError("first");
    } catch (const mrv_CUtilMsgAbort& abort) {
      thrown = true;
      EXPECT_EQ(S(abort.Code), "util/base/util_msgutil.abort");
    }
    EXPECT_EQ(thrown, c.throws);
    EXPECT_EQ(DebugCapture::Take(), Line('E', "first") + "\n");  // written before the throw
    EXPECT_EQ(evaluator.MsgEvalWantAbort(), c.wantAbort);
    EXPECT_EQ(evaluator.GetErrorCnt(), 1);
    // Notes never abort.
    evaluator.WriteInfo("note");
    EXPECT_EQ(evaluator.MsgEvalWantAbort(), c.wantAbort);
  }
}

TEST_F(UtilStdIoLineTest, PosFormatRewritesTextPositions) {
  struct Case {
    const char* posFormat;
    const char* ctxInfo;
    std::string text;
  };
  const Case cases[] = {
      {"[path]([line],[col])", "dir/a.snk|3,4", "dir/a.snk(3,4): Bad [x]."},
      {"", "dir/a.snk|3,4", "dir/a.snk|3,4: Bad [x]."},
      {"[path]:[line.zerobased]", "b.snk|1,1", "b.snk:0: Bad [x]."},
      {"[path]([line])", "", "Bad [x]."},  // no context: nothing to rewrite
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.posFormat);
    mrv_CUtilStdIo evaluator;
    mrv_CUtilStdIoParam param = Quiet();
    param.DebugOutput = true;
    param.PosFormat = c.posFormat;
    evaluator.SetParam(param);
    DebugCapture::Take();
    // The argument "[x]" looks like a placeholder on purpose: it must come out unchanged whatever
    // the position format is.
    evaluator.MsgEvalReport(c_mrvMsgModeNote,
                            mrv_CUtilMsg("test/code", "Bad [#1].", {c.ctxInfo, "[x]"}));
    EXPECT_EQ(DebugCapture::Take(), Line('N', c.text) + "\n");
  }
}

// ---- log file ----

TEST(UtilStdIoLogTest, EveryFormat) {
  // logFormat is what is asked for and format what must be used: 0 and 99 are no known formats and
  // end up as 1.
  struct Case {
    int logFormat;
    int format;  // in use
    const char* line;
  };
  // "é", a backslash and "€": the ascii log escapes all three.
  const Case cases[] = {
      {1, 1, "caf\\xe9 a\\\\b \\u20ac"},       {3, 3, "caf\xC3\xA9 a\\b \xE2\x82\xAC"},
      {4, 4, "caf\xC3\xA9 a\\b \xE2\x82\xAC"}, {5, 5, "caf\xC3\xA9 a\\b \xE2\x82\xAC"},
      {0, 1, "caf\\xe9 a\\\\b \\u20ac"},       {99, 1, "caf\\xe9 a\\\\b \\u20ac"},
  };
  const FixedTime time;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logFormat);
    const TempDir dir;
    const std::string path = dir / (std::string("run_") + c_compactStamp + ".log");
    {
      // The inner block ends the evaluator before the file is read, since its destructor writes
      // the closing line.
      mrv_CUtilStdIo stdio;
      stdio.SetParam(WithLog(dir / "run_$.log", c.logFormat));
      EXPECT_EQ(S(stdio.GetLogFilePath()), path);
      stdio.WriteInfo("caf\xC3\xA9 a\\b \xE2\x82\xAC");
    }
    const std::vector<std::string> lines = SplitLines(DecodeLog(ReadFile(path), c.format), "\r\n");
    ASSERT_EQ(lines.size(), 22u);  // empty, head, 18 facts, the line, closing
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], c_logHead);
    EXPECT_EQ(lines[2], Line('N', "About: "));
    const char* formatStr[] = {"", "ascii", "", "utf8", "utf16be", "utf16le"};
    EXPECT_EQ(lines[18], Line('N', "Writing to log file \"" + path + "\" using format \"" +
                                       formatStr[c.format] + "\"."));
    EXPECT_EQ(lines[20], Line('N', c.line));
    EXPECT_EQ(lines[21], Line('N', "Closing log file \"" + path + "\"."));
  }
}

// Three sessions write to one file: the first SetParam, the second on the same evaluator, and that
// of a new evaluator which adds no message.
TEST(UtilStdIoLogTest, ReopeningAppendsAndFlushes) {
  const FixedTime time;
  const TempDir dir;
  const std::string path = dir / "app.log";
  mrv_CUtilStdIoParam param = WithLog(path, 5);
  param.LogLineFlush = true;
  {
    mrv_CUtilStdIo stdio;
    stdio.SetParam(param);
    stdio.WriteInfo("one");
    // Each line is on the disk at once.
    EXPECT_NE(DecodeLog(ReadFile(path), 5).find(Line('N', "one") + "\r\n"), std::string::npos);
    stdio.SetParam(param);  // closes and opens again
    stdio.WriteError("two");
  }
  {
    mrv_CUtilStdIo stdio;
    stdio.SetParam(param);
  }
  const std::string text = DecodeLog(ReadFile(path), 5);  // one mark, at the start only
  // DecodeLog has removed the mark at the start. Another one written at a reopening would have
  // become the character U+FEFF, which is these three bytes in UTF-8.
  EXPECT_EQ(text.find("\xEF\xBB\xBF"), std::string::npos);
  const std::vector<std::string> lines = SplitLines(text, "\r\n");
  const std::string closing = Line('N', "Closing log file \"" + path + "\".");
  std::vector<std::string> expected;
  // One round per session: "one" is a note, "two" an error, and the empty string stands for the
  // session without a message. This gives 3 * 21 + 2 = 65 lines.
  for (const char* extra : {"one", "two", ""}) {
    expected.push_back("");
    expected.push_back(c_logHead);
    for (int i = 0; i < 18; ++i) expected.push_back("fact");
    if (*extra) expected.push_back(Line(*extra == 't' ? 'E' : 'N', extra));
    expected.push_back(closing);
  }
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    // The facts differ between machines, so only their number matters here, through the positions
    // of the lines around them.
    if (expected[i] != "fact") {
      EXPECT_EQ(lines[i], expected[i]) << "line " << i;
    }
  }
}

// A log that exists goes on in the format it has, by its mark or, without
// one, in format 1, whatever format this run asks for; an empty file takes
// the run's.
TEST(UtilStdIoLogTest, AppendingKeepsTheLogsOwnFormat) {
  struct Case {
    std::string existing;
    int logFormat;
    int format;  // in use
  };
  // The first text is given with its length, because its zero bytes would end a C string: 2 bytes
  // of mark and 5 characters of 2 bytes make 12.
  const Case cases[] = {
      {std::string("\xFF\xFEo\0l\0d\0\r\0\n\0", 12), 3, 5},
      {"\xFE\xFF", 1, 4},
      {"old\r\n", 3, 1},
      {"", 4, 4},
  };
  const FixedTime time;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logFormat);
    const TempDir dir;
    const std::string path = dir / "app.log";
    std::ofstream(path, std::ios::binary) << c.existing;
    {
      mrv_CUtilStdIo stdio;
      stdio.SetParam(WithLog(path, c.logFormat));
      stdio.WriteInfo("caf\xC3\xA9");
    }
    const std::string text = DecodeLog(ReadFile(path), c.format);
    // Format 1 escapes the character, the others keep it, so the line itself also shows which
    // format was used.
    const char* line = c.format == 1 ? "caf\\xe9" : "caf\xC3\xA9";
    EXPECT_NE(text.find(Line('N', line) + "\r\n"), std::string::npos) << text;
  }
}

TEST(UtilStdIoLogTest, OversizedLogMovesToBackup) {
  struct Case {
    int size, maxSize;
    const char* backupName;
    bool moved;
  };
  const Case cases[] = {
      {2000, 1000, "old_$.log", true}, {1000, 1000, "old_$.log", true},  // from the limit on
      {999, 1000, "old_$.log", false}, {2000, 0, "old_$.log", false},    // no limit
      {2000, 1000, "", false},                                           // no backup name
  };
  const FixedTime time;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " / " << c.maxSize << " " << c.backupName);
    const TempDir dir;
    const std::string path = dir / "app.log";
    const std::string old(static_cast<size_t>(c.size), 'x');
    WriteFile(path, old);
    mrv_CUtilStdIoParam param = WithLog(path, 4);
    param.LogMaxSize = c.maxSize;
    // An empty name is left unset, which means no backup: the old log then grows on whatever its
    // size.
    if (*c.backupName) param.LogBackupName = (dir / c.backupName).c_str();
    {
      mrv_CUtilStdIo stdio;
      // Opening alone is enough; the size is checked against the limit when SetParam opens the
      // log, and no message is needed.
      stdio.SetParam(param);
    }
    const std::string backup = dir / (std::string("old_") + c_compactStamp + ".log");
    const std::string log = ReadFile(path);
    // Format 4 is asked for in all cases, but only a log started anew after the move can take it.
    if (c.moved) {
      EXPECT_EQ(ReadFile(backup), old);
      // A new log, begun with its byte order mark.
      EXPECT_EQ(SplitLines(DecodeLog(log, 4), "\r\n").at(1), c_logHead);
    } else {
      EXPECT_FALSE(Exists(backup));
      EXPECT_EQ(log.substr(0, old.size()), old);
      // Appended in the log's own format (it has no mark: format 1).
      EXPECT_EQ(log.substr(old.size(), 4), "\r\n##");
    }
  }
}

TEST(UtilStdIoLogTest, UnopenableLogThrowsTheFileError) {
  const TempDir dir;
  mrv_CUtilStdIo stdio;
  try {
    stdio.SetParam(WithLog(dir / "missing/app.log", 3));
    FAIL() << "no exception";
  } catch (const mrv_CUtilMsg& msg) {
    // rfind with position 0 can match only at the start, so this tests for a prefix and leaves the
    // rest of the code open.
    EXPECT_EQ(S(msg.Code).rfind("util/stream/util_file.os", 0), 0u) << S(msg.Code);
  }
  // A failed opening must leave no path behind, or the evaluator would name a log it does not
  // write; nor may it create the directory.
  EXPECT_EQ(S(stdio.GetLogFilePath()), "");
  EXPECT_FALSE(Exists(dir / "missing"));
}

// ---- basic facts ----

std::vector<std::string> BasicFacts(const mrv_CUtilStdIoParam& p, const std::string& logNote) {
  const auto onOff = [](bool on, const std::string& head) {
    return head + (on ? "Enabled." : "Disabled.");
  };
  // The expected facts, in the order they are written. Values that depend on the machine come from
  // the same library calls, so the list fits wherever the test runs. The two texts for the line
  // flush differ in one capital letter, and the comparison is exact.
  return {
      "About: " + S(p.About),
      std::string("Time stamp: ") + c_stamp,
      "Engine identification: " + S(mrv_CUtilGeneral::GeneralDefVal("ident_exe")),
      "Engine description: " + S(mrv_CUtilGeneral::GeneralDefVal("info_desc")),
      "Engine company: " + S(mrv_CUtilGeneral::GeneralDefVal("info_company")),
      "OS info: " + S(mrv_CUtilBasicInfo::GetOsInfo()),
      "CPU info: " + S(mrv_CUtilBasicInfo::GetCpuInfo()),
      "Application path: " + S(mrv_CUtilBasicInfo::GetAppPath()),
      "Current directory: " + S(mrv_CUtilFilesystem::GetCurDirSilent()),
      onOff(p.StdOut, "Stdout: "),
      onOff(p.StdErr, "Stderr: "),
      onOff(p.DebugOutput, "Logging to debug output: "),
      onOff(p.ErrorMsgBox, "Error messages boxes: "),
      onOff(p.FatalMsgBox, "Fatal error message boxes: "),
      onOff(p.InstantAbort, "Instant abort after error: "),
      onOff(p.OpportuneAbort, "Opportune abort after error: "),
      logNote,
      p.LogLineFlush ? "Log file line flush: Enabled." : "Log file Line flush: Disabled.",
  };
}

TEST(UtilStdIoTest, BasicFactsOnTheConsole) {
  // Set before the fork, so the child inherits the replaced hook along with the rest of the
  // memory.
  const FixedTime time;
  const TempDir dir;
  mrv_CUtilStdIoParam on;
  on.About = "My tool 1.0";
  on.StdOut = on.StdErr = on.StdOutFlush = on.StdErrFlush = on.DebugOutput = true;
  on.ErrorMsgBox = on.FatalMsgBox = on.InstantAbort = on.OpportuneAbort = true;
  on.LogLineFlush = true;
  // The quote in the name shows that paths are escaped in the messages: it is expected there as
  // \".
  on.LogFileName = (dir / "a\"b.log").c_str();
  on.LogFormat = 4;
  mrv_CUtilStdIoParam off;
  off.StdOut = true;

  std::vector<std::string> onFacts = BasicFacts(
      on, "Writing to log file \"" + dir / "a\\\"b.log" + "\" using format \"utf16be\".");
  // Closing the log is announced on the console as well. The other run has no log and so ends with
  // the facts.
  onFacts.push_back("Closing log file \"" + dir / "a\\\"b.log" + "\".");
  const std::vector<std::string> offFacts = BasicFacts(off, "Not writing into a log file.");

  for (const auto& [param, facts] : {std::pair(on, onFacts), std::pair(off, offFacts)}) {
    SCOPED_TRACE(S(param.About));
    // The name from the structured binding is captured through an initialiser, since capturing
    // such a binding directly is not allowed before C++20.
    const ChildResult result = RunChild(dir, [&param = param] {
      mrv_CUtilStdIo stdio;
      stdio.SetParam(param);
    });
    EXPECT_EQ(result.exitCode, c_exitDone);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(SplitLines(result.out, "\n"), facts);
  }
}

// ---- message boxes (no terminal: the box goes to standard error) ----

constexpr char c_boxLog[] =
    "\nError are also written into the log file '[log]'. This possibly includes previous "
    "errors which may have caused this error. \n";

TEST(UtilStdIoTest, MessageBoxes) {
  struct Case {
    int mode;
    bool errorBox, fatalBox, log;
    std::string box;
    int exitCode;
  };
  // A plain error brings up a box only under errorBox, a fatal error under either setting. The
  // fatal mode without abort is worded as an error and lets the child end normally, and a note
  // shows no box even with both settings on.
  const Case cases[] = {
      {c_mrvMsgModeError, true, false, false, "Error: bad\n", c_exitDone},
      {c_mrvMsgModeError, false, true, false, "", c_exitDone},
      {c_mrvMsgModeError, true, false, true, "Error: bad" + std::string(c_boxLog), c_exitDone},
      {c_mrvMsgModeFatal, false, true, false, "Fatal error: bad\n", c_exitAbort},
      {c_mrvMsgModeFatal, true, false, false, "Fatal error: bad\n", c_exitAbort},
      {c_mrvMsgModeFatalNoAbort, false, true, false, "Error: bad\n", c_exitDone},
      {c_mrvMsgModeNote, true, true, false, "", c_exitDone},
  };
  const TempDir dir;
  const std::string logPath = dir / "box.log";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", boxes " << c.errorBox << c.fatalBox
                                    << ", log " << c.log);
    const ChildResult result = RunChild(dir, [&] {
      mrv_CUtilStdIo stdio;
      // Naming a log is what adds the second sentence to the box.
      mrv_CUtilStdIoParam param = c.log ? WithLog(logPath, 3) : Quiet();
      param.ErrorMsgBox = c.errorBox;
      param.FatalMsgBox = c.fatalBox;
      stdio.SetParam(param);
      stdio.MsgEvalReport(c.mode, mrv_CUtilMsg("test/code", "bad"));
    });
    std::string box = c.box;
    // The path is known only at run time, so the table holds a placeholder for it.
    if (const size_t at = box.find("[log]"); at != std::string::npos) box.replace(at, 5, logPath);
    // Standard error carries nothing but the box here, since StdErr output is not switched on.
    EXPECT_EQ(result.err, box);
    EXPECT_EQ(result.exitCode, c.exitCode);
  }
}

TEST(UtilStdIoTest, NoMessageBoxAfterOwnAbort) {
  const TempDir dir;
  const ChildResult result = RunChild(dir, [] {
    mrv_CUtilStdIo stdio;
    mrv_CUtilStdIoParam param = Quiet();
    param.ErrorMsgBox = true;
    param.InstantAbort = true;
    stdio.SetParam(param);
    // The second error still throws, but after the first one has led to an abort no further box
    // may appear. So the output has two lines and standard error only one box.
    for (const char* text : {"first", "second"}) {
      try {
        stdio.WriteError(text);
      } catch (const mrv_CUtilMsgAbort&) {
        mrv_SysStdOutWrite("aborted\n");
      }
    }
  });
  EXPECT_EQ(result.exitCode, c_exitDone);
  EXPECT_EQ(result.out, "aborted\naborted\n");
  EXPECT_EQ(result.err, "Error: first\n");
}

// On a terminal the box asks; answering yes stops the caller.
TEST(UtilStdIoTest, UserChoosesAbortInBox) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    if (master >= 0) close(master);
    // A machine without pseudo terminals cannot show the question, so the test is skipped there
    // and not failed.
    GTEST_SKIP() << "no pseudo terminal";
  }
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  const TempDir dir;
  struct Case {
    const char* answer;
    int exitCode;
  };
  for (const Case& c : {Case{"y\n", c_exitAbort}, Case{"n\n", c_exitDone}}) {
    SCOPED_TRACE(c.answer);
    // Written before the child starts: the terminal keeps the answer until the box reads it. The
    // two bytes are the letter and the newline that completes the line.
    ASSERT_EQ(write(master, c.answer, 2), 2);
    const ChildResult result = RunChild(
        dir,
        [] {
          mrv_CUtilStdIo stdio;
          mrv_CUtilStdIoParam param = Quiet();
          param.ErrorMsgBox = true;
          stdio.SetParam(param);
          stdio.WriteError("bad");
        },
        slave);
    EXPECT_EQ(result.exitCode, c.exitCode);
    // Drain what the box showed and the terminal echoed.
    char buf[4096];
    // Without this flag the read would wait for more once all is taken, because the slave side is
    // still open here.
    fcntl(master, F_SETFL, O_NONBLOCK);
    while (read(master, buf, sizeof buf) > 0) {
    }
  }
  close(slave);
  close(master);
}

// ---- redirect ----

TEST(UtilRedirectTest, SendsStandardStreamsIntoFiles) {
  const TempDir dir;
  const std::string outPath = dir / "out.txt";
  const std::string errPath = dir / "err.txt";
  const std::string laterPath = dir / "later.txt";
  const ChildResult both = RunChild(dir, [&] {
    {
      const mrv_CUtilRedirect redirect(outPath.c_str(), errPath.c_str());
      mrv_SysStdOutWrite("to out\n");
      // Goes through the C stream and not the library's own call, so the redirection has to hold
      // for both, in the order written.
      std::printf("printf too\n");
      mrv_SysStdErrWrite("to err\n");
    }
    // Afterwards the streams write nowhere, and a new file does not take
    // their place.
    const int later = open(laterPath.c_str(), O_WRONLY | O_CREAT, 0600);
    mrv_SysStdOutWrite("after\n");
    // Flushed while the later file is open, so that text sent to a reused descriptor would show up
    // in that file.
    mrv_SysStdOutFlush();
    mrv_SysStdErrWrite("after\n");
    close(later);
  });
  EXPECT_EQ(both.exitCode, c_exitDone);
  EXPECT_EQ(ReadFile(outPath), "to out\nprintf too\n");
  EXPECT_EQ(ReadFile(errPath), "to err\n");
  EXPECT_EQ(ReadFile(laterPath), "");
  // The original streams stay empty too: text written after the redirection has ended does not
  // return to them.
  EXPECT_EQ(both.out, "");
  EXPECT_EQ(both.err, "");

  const ChildResult errOnly = RunChild(dir, [&] {
    // An empty name leaves that stream as it was.
    const mrv_CUtilRedirect redirect("", errPath.c_str());
    mrv_SysStdOutWrite("still here\n");
    mrv_SysStdErrWrite("into the file\n");
  });
  EXPECT_EQ(errOnly.out, "still here\n");
  // The file still held "to err" from the first child, so opening it for a redirection replaces
  // the old content.
  EXPECT_EQ(ReadFile(errPath), "into the file\n");
  EXPECT_EQ(errOnly.err, "");
}

}  // namespace
