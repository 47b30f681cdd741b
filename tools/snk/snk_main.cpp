#include <cstring>
#include <initializer_list>

#include "snk_commands.h"
#include "snk_io.h"
#include "snk_options.h"
#include "sys/sys_console.h"
#include "util/base/util_msg.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_msgutil.h"
#include "util/base/util_strbuf.h"
#include "util/os/util_cmdline.h"
#include "util/os/util_stdio.h"
#include "util/snake/util_snk_work.h"
#include "util/stream/util_unicodestream.h"
#include "util/versioncheck/util_versioncheck.h"

namespace {

constexpr char c_codeNoCommand[] = "tools/snk/snk_main.no_command";
constexpr char c_templNoCommand[] = "No command given. Try \"snk -help\".";
constexpr char c_codeUnknownCommand[] = "tools/snk/snk_main.unknown_command";
constexpr char c_templUnknownCommand[] = "Unknown command \"[1]\". Try \"snk -help\".";
constexpr char c_codeMissingValue[] = "tools/snk/snk_main.missing_value";
constexpr char c_templMissingValue[] = "Option \"[1]\" needs a value after it.";
constexpr char c_codeArgCnt[] = "tools/snk/snk_main.arg_cnt";
constexpr char c_templArgCnt[] = "Command \"[1]\" takes [2], not [3] argument(s).";

constexpr char c_defaultPosFormat[] = "[path]:[line]:[col]";

constexpr char c_usage[] =
    "Usage: snk COMMAND ARGUMENTS [OPTIONS]\n"
    "Commands on snake files, binary or text in any encoding:\n"
    "  check FILE...     report every error with its position; status 1 when any\n"
    "  convert IN OUT    write IN to OUT, which changes only when all went well\n"
    "  cat FILE          print FILE as snake text on standard output\n"
    "  stat FILE         format, counts, depth and sizes of FILE\n"
    "  get FILE PATH     print the field at PATH, or the fields of the chunk at a\n"
    "                    PATH ending in \"[n]\" (the whole file for \"\"), as text\n"
    "  set FILE PATH VALUE...\n"
    "                    replace the values of the field at PATH, making what is\n"
    "                    missing, and write FILE back in its format; each VALUE\n"
    "                    is an integer, a float, a \"string\" or a bare word\n"
    "PATH: field names or indexes from 0, joined by \".\", each followed by the\n"
    "      index of its chunk \"[n]\" where that is not 0: \"camera.fov\",\n"
    "      \"node.3.tags\", \"shadow[1].map_size\"\n"
    "A FILE of \"-\" is standard input (set writes the result to standard output),\n"
    "an OUT of \"-\" standard output. Input in JSON (a FILE ending in \".json\", or\n"
    "starting with \"[\") is read as the tree it stands for.\n"
    "Options:\n"
    "  -format NAME      binary, ascii, utf8, utf16be, utf16le or json\n"
    "                    (convert: binary by default, json for an OUT ending\n"
    "                    in \".json\"; cat, get: utf8; set: the file's own)\n"
    "  -crlf             text lines end in CR LF instead of LF\n"
    "  -compare          convert, set: leave an output that would not change\n"
    "                    untouched\n"
    "  -log FILE         append every message to a log file (\"$\": time stamp)\n"
    "  -posformat TEMPL  positions as TEMPL (default \"[path]:[line]:[col]\";\n"
    "                    \"[path]|[line],[col]\" is the library's own form)\n"
    "  -quiet            no notes on the console\n"
    "  -noinfo           accepted as before; it changes nothing\n"
    "  -help (-h, --help), -version (--version)\n"
    "Exit status: 0 all well, 1 errors in a file or a PATH that finds nothing,\n"
    "2 wrong usage, a malformed PATH or VALUE.\n";

// The commands: name, positional arguments (a maximum below 0: no limit),
// the format written by default, whether notes may go to the console
// (not where standard output carries the result), and the work.
struct SnkCommand {
  const char* name;
  int minArgs;
  int maxArgs;
  const char* argText;
  int defaultFormat;
  bool consoleNotes;
  int (*run)(const SnkContext& ctx);
};

constexpr SnkCommand c_commands[] = {
    {"check", 1, -1, "one or more files", c_mrvSnkFormatBinary, true, SnkCheck},
    {"convert", 2, 2, "an input and an output file", c_mrvSnkFormatBinary, true, SnkConvert},
    {"cat", 1, 1, "one file", c_mrvUnicodeFormatUtf8, false, SnkCat},
    {"stat", 1, 1, "one file", c_mrvSnkFormatBinary, false, SnkStat},
    {"get", 2, 2, "a file and an access path", c_mrvUnicodeFormatUtf8, false, SnkGet},
    // Its format default is the file's own, taken when there is no -format.
    {"set", 2, -1, "a file, an access path and values", c_mrvSnkFormatBinary, true, SnkSet},
};

const SnkCommand* FindCommand(const mrv_CUtilStr& name) {
  for (const SnkCommand& command : c_commands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

void ReportError(mrv_CUtilMsgHandler* handler, const mrv_CUtilMsg& msg) {
  mrv_CUtilMsgHandler::ReportWith(handler, c_mrvMsgModeError, msg);
}

// Takes every one of the spellings off the line; true when any was there.
bool ExtractAnyTag(mrv_CUtilCmdLine& cmdLine, std::initializer_list<const char*> names) {
  bool any = false;
  for (const char* name : names) any = cmdLine.ExtractOptTag(name) || any;
  return any;
}

void ExtractOptions(mrv_CUtilCmdLine& cmdLine, SnkOptions& opt) {
  // The habits of other programs are understood too.
  opt.Help = ExtractAnyTag(cmdLine, {"-help", "--help", "-h"});
  opt.Version = ExtractAnyTag(cmdLine, {"-version", "--version"});
  opt.Quiet = cmdLine.ExtractOptTag("-quiet");
  // Scripts may still pass it; each command knows whether its trees need
  // positions.
  cmdLine.ExtractOptTag("-noinfo");
  opt.Compare = cmdLine.ExtractOptTag("-compare");
  opt.Crlf = cmdLine.ExtractOptTag("-crlf");
  for (const char* name : {"-log", "-posformat", "-format"}) {
    const int last = cmdLine.GetCurArgCnt() - 1;
    if (last >= 0 && cmdLine.GetCurArgStr(last) == name) opt.MissingValue = name;
  }
  cmdLine.ExtractOptStr(opt.LogFile, "-log");
  cmdLine.ExtractOptStr(opt.PosFormat, "-posformat");
  cmdLine.ExtractOptStr(opt.FormatName, "-format");
  // Positions as compilers give them, which editors and terminals follow.
  if (opt.PosFormat.IsEmpty()) opt.PosFormat = c_defaultPosFormat;
  for (int i = 0; i < cmdLine.GetCurArgCnt(); ++i) opt.Args.InsertBack(cmdLine.GetCurArgStr(i));
}

// Errors go to standard error and everything to the log. The evaluator
// writes no notes on the console: the facts about the run it notes when it
// is set up belong in the log, and the command prints its own notes.
mrv_CUtilStdIoParam StdIoParamOf(const SnkOptions& opt) {
  mrv_CUtilStdIoParam param;
  param.About = "snk, the snake file tool";
  param.StdOut = false;
  param.StdErr = true;
  param.StdOutFlush = true;
  param.StdErrFlush = true;
  // Errors are counted and the work stops where it asks the evaluator.
  param.OpportuneAbort = true;
  param.PosFormat = opt.PosFormat;
  param.LogFormat = c_mrvUnicodeFormatUtf8;
  param.LogFileName = opt.LogFile;
  param.LogCtxInfo = c_snkInfo;
  return param;
}

// The package's version, which find_package asks for, then the library's
// identification of this build.
void PrintVersion() {
  mrv_CUtilStrBuf text("snk " MORVANE_UTIL_PACKAGE_VERSION " (");
  text.Append(mrv_CUtilGeneral::GeneralDefVal("version"));
  text.Append(", ");
  text.Append(mrv_CUtilGeneral::GeneralDefVal("ident_exe"));
  text.Append(")\n");
  mrv_SysStdOutWrite(text.GetChars());
}

// The command named first, with the right number of arguments; null
// after a report otherwise.
const SnkCommand* CheckCommand(mrv_CUtilMsgHandler* handler, const SnkOptions& opt) {
  if (opt.Args.GetCnt() == 0) {
    ReportError(handler, mrv_CUtilMsg(c_codeNoCommand, c_templNoCommand, {c_snkInfo}));
    return nullptr;
  }
  const SnkCommand* command = FindCommand(opt.Args.GetAt(0));
  if (command == nullptr) {
    ReportError(handler, mrv_CUtilMsg(c_codeUnknownCommand, c_templUnknownCommand,
                                      {c_snkInfo, opt.Args.GetAt(0)}));
    return nullptr;
  }
  const int cnt = opt.Args.GetCnt() - 1;
  if (cnt < command->minArgs || (command->maxArgs >= 0 && cnt > command->maxArgs)) {
    mrv_CUtilStrBuf given;
    given.AppendInt(cnt);
    ReportError(handler, mrv_CUtilMsg(c_codeArgCnt, c_templArgCnt,
                                      {c_snkInfo, command->name, command->argText, given}));
    return nullptr;
  }
  return command;
}

// Runs the command line; usage errors end it with mrv_CUtilMsgAbort before
// any file is touched.
int Run(mrv_CUtilMsgHandler* handler, mrv_CUtilStdIo* stdIo, int argc, char** argv,
        bool& usagePhase) {
  mrv_CUtilCmdLine cmdLine;
  cmdLine.AssignArgVecSysChar(handler, c_snkInfo, argc - 1, argv + 1);
  SnkOptions opt;
  ExtractOptions(cmdLine, opt);
  if (opt.Help || opt.Version) {
    mrv_SysStdOutWrite(opt.Help ? c_usage : "");
    if (opt.Version) PrintVersion();
    return c_snkExitOk;
  }
  stdIo->SetParam(StdIoParamOf(opt));
  if (!opt.MissingValue.IsEmpty()) {
    ReportError(handler, mrv_CUtilMsg(c_codeMissingValue, c_templMissingValue,
                                      {c_snkInfo, opt.MissingValue}));
  }
  // A lone "-" is standard input, and a negative number a value of set,
  // not an option.
  cmdLine.ErrorUnknownOpt("-?*&!-[0-9.]*");
  if (stdIo->GetErrorCnt() > 0) return c_snkExitUsage;
  const SnkCommand* command = CheckCommand(handler, opt);
  SnkContext ctx;
  ctx.Handler = handler;
  ctx.StdIo = stdIo;
  ctx.Opt = &opt;
  if (command) {
    ctx.ConsoleNotes = !opt.Quiet && command->consoleNotes;
    ctx.Format = opt.FormatName == "json"
                     ? c_snkFormatJson
                     : mrv_CUtilSnkWork::GetSnkFormatCodeCheck(handler, c_snkInfo, opt.FormatName,
                                                               command->defaultFormat);
  }
  if (stdIo->GetErrorCnt() > 0) return c_snkExitUsage;
  usagePhase = false;
  for (int i = 1; i < opt.Args.GetCnt(); ++i) ctx.Args.InsertBack(opt.Args.GetAt(i));
  return command->run(ctx);
}

}  // namespace

int main(int argc, char** argv) {
  const auto handler = mrv_UtilNewPtr<mrv_CUtilMsgHandler>();
  const auto stdIo = mrv_UtilNewPtr<mrv_CUtilStdIo>();
  stdIo->MsgEvalRegisterBackTo(handler);
  bool usagePhase = true;
  int status = c_snkExitOk;
  try {
    status = Run(handler, stdIo, argc, argv, usagePhase);
  } catch (const mrv_CUtilMsgAbort&) {
    status = usagePhase ? c_snkExitUsage : c_snkExitErrors;
  } catch (const mrv_CUtilMsg& msg) {
    // Thrown where no handler could take it (a log file that cannot be
    // opened); shown in the same form all the same.
    try {
      ReportError(handler, msg);
    } catch (const mrv_CUtilMsgAbort&) {
    }
    status = usagePhase ? c_snkExitUsage : c_snkExitErrors;
  }
  handler->Flush();
  return status;
}
