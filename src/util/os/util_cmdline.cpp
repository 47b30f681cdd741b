/*
 * Turns an argument array, an argv or a single line into a list of arguments and lets the program
 * take its options out by name. The assigning methods meet in Assign, which stores the list twice:
 * one copy stays whole for ReportOrig, the other shrinks with each extraction. The typed option
 * readers get their text from ExtractOptStr and pass it to ParseValue. Since each extraction
 * changes what the later calls see, the order of the calls matters.
 */
#include "util/os/util_cmdline.h"

#include "util/base/util_msgutil.h"
#include "util/base/util_strbuf.h"
#include "util/base/util_strlit.h"
#include "util/base/util_strutil.h"
#include "util/base/util_unicodestr.h"
#include "util/pattern/util_wildcard.h"

namespace {

// Info 0 is always the command line's info.
// Notes of ReportOrig: info 1 the count; info 1 the index, info 2 the argument.
constexpr char c_codeReportCnt[] = "util/os/util_cmdline.report_cnt";
constexpr char c_templReportCnt[] = "Number of command line arguments is [1].";
constexpr char c_codeReportArg[] = "util/os/util_cmdline.report_arg";
constexpr char c_templReportArg[] = "Command line argument [1]: [#2]";
// Values that do not parse: info 1 the index or the option, info 2 the text.
// The float errors share the integer code.
constexpr char c_codeSyntax[] = "util/os/util_cmdline.syntax_int";
constexpr char c_templSyntaxIntArg[] =
    "Syntax error in integer value \"[2]\" of command line argument [1].";
constexpr char c_templSyntaxFloatArg[] =
    "Syntax error in float value \"[2]\" of command line argument [1].";
constexpr char c_templSyntaxIntOpt[] =
    "Syntax error in integer value \"[2]\" of command line option \"[1]\".";
constexpr char c_templSyntaxFloatOpt[] =
    "Syntax error in float value \"[2]\" of command line option \"[1]\".";
// Info 1 the tag or option.
constexpr char c_codeTwice[] = "util/os/util_cmdline.option_twice";
constexpr char c_templTagTwice[] = "Command line tag \"[1]\" found twice.";
constexpr char c_templOptTwice[] = "Command line option \"[1]\" found twice.";
// Info 1 the argument.
constexpr char c_codeUnknown[] = "util/os/util_cmdline.unknown_option";
constexpr char c_templUnknown[] = "Unknown option \"[1]\".";

// pos is a copy, so the caller's position stays in front of the character.
int PeekChar(const mrv_CUtilStr& line, int pos) { return mrv_CUtilUnicodeStr::Parse(line, pos); }

// From the opening quote on, up to and with the closing quote or to the end.
void ReadQuotedArg(mrv_CUtilStrBuf& arg, const mrv_CUtilStr& line, int& pos) {
  mrv_CUtilUnicodeStr::Parse(line, pos);
  for (;;) {
    // The test looks at the raw character before any escape is resolved. In \" it sees the
    // backslash, and ParseChar then takes both characters, so an escaped quote does not end the
    // argument.
    const int next = PeekChar(line, pos);
    if (next == 0 || next == '"') {
      mrv_CUtilUnicodeStr::Parse(line, pos);
      return;
    }
    // What is no valid literal character is dropped.
    const int ch = mrv_CUtilStrLit::ParseChar(line, pos);
    if (ch > 0) mrv_CUtilUnicodeStr::Expand(arg, ch);
  }
}

// Up to and with the first blank.
void ReadPlainArg(mrv_CUtilStrBuf& arg, const mrv_CUtilStr& line, int& pos) {
  // A quote has no meaning inside a plain argument: x"a b" splits into x"a and b". The blank that
  // ends the argument is consumed too.
  for (int ch = mrv_CUtilUnicodeStr::Parse(line, pos); ch > 32;
       ch = mrv_CUtilUnicodeStr::Parse(line, pos)) {
    mrv_CUtilUnicodeStr::Expand(arg, ch);
  }
}

// Skips blanks, then lets the first character choose the reader. A closing quote ends its argument
// even without a blank behind it, so "a b"c gives a b and c. A pair of quotes with nothing between
// them gives an empty argument, which blanks alone never do.
mrv_CUtilArray<mrv_CUtilStr> SplitLine(const mrv_CUtilStr& line) {
  mrv_CUtilArray<mrv_CUtilStr> args;
  int pos = 0;
  for (;;) {
    int ch = PeekChar(line, pos);
    for (; ch != 0 && ch <= 32; ch = PeekChar(line, pos)) mrv_CUtilUnicodeStr::Parse(line, pos);
    if (ch == 0) return args;
    mrv_CUtilStrBuf arg;
    if (ch == '"') {
      ReadQuotedArg(arg, line, pos);
    } else {
      ReadPlainArg(arg, line, pos);
    }
    args.InsertBack(mrv_CUtilStr(arg));
  }
}

mrv_CUtilStr StrOfSysChars(const char* text) { return mrv_CUtilStr(text); }

}  // namespace

void mrv_CUtilCmdLine::Assign(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                              const mrv_CUtilArray<mrv_CUtilStr>& args) {
  m_handler = handler;
  m_info = info;
  m_origArgs = args;
  m_curArgs = args;
}

template <class Unit, class Conv>
void mrv_CUtilCmdLine::AssignArgVec(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                    int argc, const Unit* const* argv, Conv conv) {
  mrv_CUtilArray<mrv_CUtilStr> args;
  // A null argv or a count below 1 gives an empty list. No element is skipped, so with the argv of
  // main the program name is argument 0.
  for (int i = 0; argv != nullptr && i < argc; ++i) args.InsertBack(conv(argv[i]));
  Assign(handler, info, args);
}

void mrv_CUtilCmdLine::AssignArgArray(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                      const mrv_CUtilArray<mrv_CUtilStr>& args) {
  Assign(handler, info, args);
}

void mrv_CUtilCmdLine::AssignLine(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                  const mrv_CUtilStr& line) {
  Assign(handler, info, SplitLine(line));
}

void mrv_CUtilCmdLine::AssignArgVecSysChar(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                           int argc, const char* const* argv) {
  AssignArgVec(handler, info, argc, argv, StrOfSysChars);
}

void mrv_CUtilCmdLine::AssignArgVecInt8u(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                         int argc, const unsigned char* const* argv) {
  AssignArgVec(handler, info, argc, argv, mrv_CUtilUnicodeStr::StrOfUtf8Null);
}

void mrv_CUtilCmdLine::AssignArgVecInt16u(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                          int argc, const unsigned short* const* argv) {
  AssignArgVec(handler, info, argc, argv, mrv_CUtilUnicodeStr::StrOfUtf16Null);
}

void mrv_CUtilCmdLine::ReportOrig() const {
  // Notes are dropped without a handler, whereas errors are thrown then; the calls below also need
  // a handler to go through.
  if (m_handler.IsEmpty()) return;
  m_handler->Report(c_mrvMsgModeNote,
                    mrv_CUtilMsg(c_codeReportCnt, c_templReportCnt,
                                 {m_info, mrv_CUtilStrUtil::StrOfInt(m_origArgs.GetCnt())}));
  // These indexes count the assigned list. For prog -v 12 the 12 is noted as argument 2, but once
  // -v is extracted it is current argument 1, the index that GetCurArgInt takes and reports.
  for (int i = 0; i < m_origArgs.GetCnt(); ++i) {
    m_handler->Report(c_mrvMsgModeNote,
                      mrv_CUtilMsg(c_codeReportArg, c_templReportArg,
                                   {m_info, mrv_CUtilStrUtil::StrOfInt(i), m_origArgs[i]}));
  }
}

template <class T>
bool mrv_CUtilCmdLine::ParseValue(T& value, bool (*parse)(T&, const mrv_CUtilStr&),
                                  const char* templ, const mrv_CUtilStr& where,
                                  const mrv_CUtilStr& text) const {
  if (parse(value, text)) return true;
  // Clears whatever parse may have left in value. This stands before the report, which may throw,
  // so value is 0 in that case too.
  value = T();
  mrv_UtilMsgReportOrThrow(m_handler.Get(),
                           mrv_CUtilMsg(c_codeSyntax, templ, {m_info, where, text}));
  return false;
}

int mrv_CUtilCmdLine::GetCurArgInt(int idx) const {
  int value = 0;
  const mrv_CUtilStr text = GetCurArgStr(idx);
  // An index out of range also arrives here as an empty text, so neither case is an error. The
  // result of ParseValue can be ignored, as value is 0 after a failure.
  if (!text.IsEmpty()) {
    ParseValue(value, mrv_CUtilStrUtil::ParseInt, c_templSyntaxIntArg,
               mrv_CUtilStrUtil::StrOfInt(idx), text);
  }
  return value;
}

float mrv_CUtilCmdLine::GetCurArgFloat(int idx) const {
  float value = 0;
  const mrv_CUtilStr text = GetCurArgStr(idx);
  if (!text.IsEmpty()) {
    ParseValue(value, mrv_CUtilStrUtil::ParseFloat, c_templSyntaxFloatArg,
               mrv_CUtilStrUtil::StrOfInt(idx), text);
  }
  return value;
}

bool mrv_CUtilCmdLine::ExtractOptTag(const mrv_CUtilStr& name) {
  int found = 0;
  // Runs backwards, so a deletion shifts only elements that were already compared. The position of
  // a match is not considered: in -o -v the tag -v is removed even if it was meant as the value of
  // -o, so options with values should be extracted before tags.
  for (int i = m_curArgs.GetCnt() - 1; i >= 0; --i) {
    if (m_curArgs[i] != name) continue;
    m_curArgs.DeleteAt(i, 1);
    ++found;
  }
  // Reported after the loop, so all occurrences are gone even when the report throws.
  if (found > 1) {
    mrv_UtilMsgReportOrThrow(m_handler.Get(),
                             mrv_CUtilMsg(c_codeTwice, c_templTagTwice, {m_info, name}));
  }
  return found > 0;
}

bool mrv_CUtilCmdLine::ExtractOptStr(mrv_CUtilStr& value, const mrv_CUtilStr& name) {
  int found = 0;
  // Runs forwards, so the last occurrence sets value. After a deletion i stays, because the next
  // element has moved to it: -n 1 x -n 2 first gives 1 and leaves x -n 2, then gives 2 and leaves
  // x, with found at 2.
  for (int i = 0; i < m_curArgs.GetCnt();) {
    if (m_curArgs[i] != name) {
      ++i;
      continue;
    }
    // The next argument is taken whatever it looks like, even when it equals name: -n -n 5 gives
    // the value -n and leaves 5.
    value = m_curArgs.GetAtDefault(i + 1, mrv_CUtilStr());
    m_curArgs.DeleteAt(i, 2);
    ++found;
  }
  if (found > 1) {
    mrv_UtilMsgReportOrThrow(m_handler.Get(),
                             mrv_CUtilMsg(c_codeTwice, c_templOptTwice, {m_info, name}));
  }
  return found > 0;
}

// A missing option and one with an empty value both give "" here; the overload with the bool
// result tells them apart.
mrv_CUtilStr mrv_CUtilCmdLine::ExtractOptStr(const mrv_CUtilStr& name) {
  mrv_CUtilStr value;
  ExtractOptStr(value, name);
  return value;
}

bool mrv_CUtilCmdLine::ExtractOptInt(int& value, const mrv_CUtilStr& name) {
  mrv_CUtilStr text;
  // The local text keeps value untouched when the option is missing. An empty value does go to the
  // parser, unlike in GetCurArgInt.
  if (!ExtractOptStr(text, name)) return false;
  return ParseValue(value, mrv_CUtilStrUtil::ParseInt, c_templSyntaxIntOpt, name, text);
}

int mrv_CUtilCmdLine::ExtractOptInt(const mrv_CUtilStr& name) {
  int value = 0;
  ExtractOptInt(value, name);
  return value;
}

bool mrv_CUtilCmdLine::ExtractOptFloat(float& value, const mrv_CUtilStr& name) {
  mrv_CUtilStr text;
  if (!ExtractOptStr(text, name)) return false;
  return ParseValue(value, mrv_CUtilStrUtil::ParseFloat, c_templSyntaxFloatOpt, name, text);
}

float mrv_CUtilCmdLine::ExtractOptFloat(const mrv_CUtilStr& name) {
  float value = 0;
  ExtractOptFloat(value, name);
  return value;
}

bool mrv_CUtilCmdLine::ExtractOptBool(bool& value, const mrv_CUtilStr& name) {
  // number takes the 0 that ParseValue sets on a failure, so value keeps the caller's default. For
  // a parsed number, 0 gives false and 2 gives true.
  int number = 0;
  if (!ExtractOptInt(number, name)) return false;
  value = number != 0;
  return true;
}

bool mrv_CUtilCmdLine::ExtractOptBool(const mrv_CUtilStr& name) {
  bool value = false;
  ExtractOptBool(value, name);
  return value;
}

void mrv_CUtilCmdLine::ErrorUnknownOpt(const mrv_CUtilStr& pattern) const {
  // Known options still in the list would match as well, so they must be extracted first. With
  // "-*" a positional argument such as -5 is reported too. Without a handler the first match
  // throws, and later ones are not reached.
  for (int i = 0; i < m_curArgs.GetCnt(); ++i) {
    const mrv_CUtilStr& arg = m_curArgs[i];
    if (mrv_CUtilWildcard::IsMatching(m_handler.Get(), m_info, pattern, arg)) {
      mrv_UtilMsgReportOrThrow(m_handler.Get(),
                               mrv_CUtilMsg(c_codeUnknown, c_templUnknown, {m_info, arg}));
    }
  }
}
