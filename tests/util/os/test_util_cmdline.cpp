/*
 * Tests the command line class, which takes its arguments from one text line or from arrays and
 * then gives up options one by one. An extraction removes the option, and its value if it has one,
 * from the current arguments, so what is left is positional or unknown. The tests compare the
 * remaining arguments, the returned values and the captured reports with expected ones. Errors go
 * to the handler given on assignment; the last tests cover a null handler, where they are thrown,
 * and copies that share a handler.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "support/capture_eval.h"
#include "support/counted.h"
#include "util/os/util_cmdline.h"

namespace {

constexpr char c_codeSyntax[] = "util/os/util_cmdline.syntax_int";
constexpr char c_codeTwice[] = "util/os/util_cmdline.option_twice";
constexpr char c_codeUnknown[] = "util/os/util_cmdline.unknown_option";

using Strings = std::vector<std::string>;

mrv_CUtilArray<mrv_CUtilStr> ArrayOf(std::initializer_list<const char*> args) {
  mrv_CUtilArray<mrv_CUtilStr> array;
  for (const char* arg : args) array.InsertBack(arg);
  return array;
}

// Copies the arguments that are still current, so a comparison shows what extraction has taken
// out.
Strings CurArgs(const mrv_CUtilCmdLine& cmd) {
  Strings args;
  for (int i = 0; i < cmd.GetCurArgCnt(); ++i) args.push_back(S(cmd.GetCurArgStr(i)));
  return args;
}

Strings CodesOf(const ScopedCapture& capture) {
  Strings codes;
  for (const CaptureEval::Report& report : capture.Reports()) codes.push_back(report.Code());
  return codes;
}

// A command line on a capturing handler with the info "ctx".
class UtilCmdLineTest : public testing::Test {
 protected:
  // Replaces the arguments but does not empty the capture, so reports from an earlier Assign in
  // the same test still count.
  void Assign(std::initializer_list<const char*> args) {
    cmd.AssignArgArray(capture.Handler(), "ctx", ArrayOf(args));
  }

  ScopedCapture capture;
  mrv_CUtilCmdLine cmd;
};

TEST_F(UtilCmdLineTest, SplitsLines) {
  struct Case {
    const char* line;
    Strings args;
  };
  const std::vector<Case> cases = {
      {"one \"two three\" four", {"one", "two three", "four"}},
      {"", {}},
      {" \t\r\n  ", {}},
      {"  lead\ttab\nnew  ", {"lead", "tab", "new"}},
      {"a\x01"
       "b",
       {"a", "b"}},
      {"\"open quote runs", {"open quote runs"}},
      {"\"\"", {""}},
      {"a \"\" b", {"a", "", "b"}},
      {"a\"b\" c", {"a\"b\"", "c"}},  // a quote inside a word is ordinary
      {"\"x\"y z", {"x", "y", "z"}},  // the closing quote ends the argument
      {"\"say \\\"hi\\\"\"", {"say \"hi\""}},
      {"\"a\\\\b\" \"\\x41\\u00e9\"", {"a\\b", "A\xC3\xA9"}},
      {"\xC3\xA9\xE2\x82\xAC x", {"\xC3\xA9\xE2\x82\xAC", "x"}},
  };
  for (const Case& c : cases) {
    cmd.AssignLine(capture.Handler(), "ctx", c.line);
    EXPECT_EQ(CurArgs(cmd), c.args) << c.line;
  }
  EXPECT_TRUE(capture.Reports().empty());
}

TEST_F(UtilCmdLineTest, AssignsArgumentVectors) {
  const char* sys[] = {"prog", "\xFF-raw", "not taken"};
  // The count decides, not the array: of three entries two are taken, and 0 or -1 gives no
  // arguments.
  cmd.AssignArgVecSysChar(nullptr, "", 2, sys);
  EXPECT_EQ(CurArgs(cmd), (Strings{"prog", "\xFF-raw"}));  // bytes as they are
  cmd.AssignArgVecSysChar(nullptr, "", 0, sys);
  EXPECT_EQ(cmd.GetCurArgCnt(), 0);
  cmd.AssignArgVecSysChar(nullptr, "", -1, sys);
  EXPECT_EQ(cmd.GetCurArgCnt(), 0);

  const unsigned char utf8[] = {'a', 0xC3, 0xA9, 0};
  const unsigned char* utf8Argv[] = {utf8};
  cmd.AssignArgVecInt8u(nullptr, "", 1, utf8Argv);
  EXPECT_EQ(CurArgs(cmd), (Strings{"a\xC3\xA9"}));

  const unsigned short utf16[] = {'x', 0xD83D, 0xDE00, 0};  // x and U+1F600
  // An empty string in the vector stays an argument of its own, unlike blanks in a line.
  const unsigned short empty16[] = {0};
  const unsigned short* utf16Argv[] = {utf16, empty16};
  cmd.AssignArgVecInt16u(nullptr, "", 2, utf16Argv);
  EXPECT_EQ(CurArgs(cmd), (Strings{"x\xF0\x9F\x98\x80", ""}));
}

TEST_F(UtilCmdLineTest, AssignReplacesHandlerAndInfo) {
  Assign({"-v", "-v"});
  ScopedCapture other;
  cmd.AssignLine(other.Handler(), "other", "-q -q");
  // The doubled tag forces a report, whose receiver and prefix reveal which handler and info are
  // in use.
  EXPECT_TRUE(cmd.ExtractOptTag("-q"));
  EXPECT_TRUE(capture.Reports().empty());
  ASSERT_EQ(other.Reports().size(), 1u);
  EXPECT_EQ(other.Reports()[0].Text(), "other: Command line tag \"-q\" found twice.");
}

TEST_F(UtilCmdLineTest, ReportOrigListsAllAssignedArguments) {
  Assign({"-v", "file name", "-o"});
  // Takes -v out of the current arguments; the three expected entries below show that the assigned
  // ones are stored apart.
  EXPECT_TRUE(cmd.ExtractOptTag("-v"));
  cmd.ReportOrig();
  const Strings texts = {
      "ctx: Number of command line arguments is 3.",
      "ctx: Command line argument 0: -v",
      "ctx: Command line argument 1: file name",
      "ctx: Command line argument 2: -o",
  };
  ASSERT_EQ(capture.Reports().size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(capture.Reports()[i].mode, c_mrvMsgModeNote);
    EXPECT_EQ(capture.Reports()[i].Code(),
              i == 0 ? "util/os/util_cmdline.report_cnt" : "util/os/util_cmdline.report_arg");
    EXPECT_EQ(capture.Reports()[i].Text(), texts[i]);
  }

  mrv_CUtilCmdLine silent;
  silent.AssignLine(nullptr, "ctx", "a b");
  // Notes are dropped without a handler, while errors are thrown, as ErrorsAreThrown shows.
  EXPECT_NO_THROW(silent.ReportOrig());
}

TEST_F(UtilCmdLineTest, ExtractOptTag) {
  Assign({"-v", "a", "-q", "-v"});
  EXPECT_TRUE(cmd.ExtractOptTag("-q"));
  EXPECT_TRUE(capture.Reports().empty());
  EXPECT_FALSE(cmd.ExtractOptTag("-x"));
  // Both -v are removed although the second is an error, so the result is still true and a alone
  // remains.
  EXPECT_TRUE(cmd.ExtractOptTag("-v"));
  EXPECT_EQ(CurArgs(cmd), (Strings{"a"}));
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].mode, c_mrvMsgModeError);
  EXPECT_EQ(capture.Reports()[0].Code(), c_codeTwice);
  EXPECT_EQ(capture.Reports()[0].Text(), "ctx: Command line tag \"-v\" found twice.");
}

TEST_F(UtilCmdLineTest, ExtractOptStrTwiceKeepsTheLastValue) {
  Assign({"-o", "x", "y", "-o", "z"});
  mrv_CUtilStr value;
  // The first -o takes x and the second takes z, which overwrites it; y belongs to neither and
  // stays.
  EXPECT_TRUE(cmd.ExtractOptStr(value, "-o"));
  EXPECT_EQ(S(value), "z");
  EXPECT_EQ(CurArgs(cmd), (Strings{"y"}));
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].Code(), c_codeTwice);
  EXPECT_EQ(capture.Reports()[0].Text(), "ctx: Command line option \"-o\" found twice.");
}

TEST_F(UtilCmdLineTest, ExtractOptStrCases) {
  Assign({"a", "-o"});
  mrv_CUtilStr value = "old";
  EXPECT_TRUE(cmd.ExtractOptStr(value, "-o"));  // last: the value is empty
  EXPECT_EQ(S(value), "");
  EXPECT_EQ(CurArgs(cmd), (Strings{"a"}));

  value = "old";
  EXPECT_FALSE(cmd.ExtractOptStr(value, "-o"));
  EXPECT_EQ(S(value), "old");

  // The value is taken as it is, even when it looks like the option.
  Assign({"-o", "-o", "x"});
  EXPECT_EQ(S(cmd.ExtractOptStr("-o")), "-o");
  // The second -o went out as the value of the first, so it does not count as a repeated option.
  EXPECT_EQ(CurArgs(cmd), (Strings{"x"}));
  // This form returns an empty text for an absent option too; the form with a result parameter
  // tells the two cases apart.
  EXPECT_EQ(S(cmd.ExtractOptStr("-o")), "");
  EXPECT_TRUE(capture.Reports().empty());
}

TEST_F(UtilCmdLineTest, ExtractOptNumbers) {
  Assign({"-n", "0x10", "-f", "2.5", "-b", "0", "rest"});
  int number = 7;
  float real = 7;
  bool flag = true;
  EXPECT_TRUE(cmd.ExtractOptInt(number, "-n"));
  EXPECT_EQ(number, 16);
  EXPECT_TRUE(cmd.ExtractOptFloat(real, "-f"));
  EXPECT_EQ(real, 2.5f);
  // The value is parsed as an integer: 0 is false and 5 further down is true, while a word such as
  // yes is a syntax error.
  EXPECT_TRUE(cmd.ExtractOptBool(flag, "-b"));
  EXPECT_FALSE(flag);
  EXPECT_EQ(CurArgs(cmd), (Strings{"rest"}));

  // Absent options leave the values alone.
  number = 7;
  real = 7;
  flag = true;
  EXPECT_FALSE(cmd.ExtractOptInt(number, "-n"));
  EXPECT_FALSE(cmd.ExtractOptFloat(real, "-f"));
  EXPECT_FALSE(cmd.ExtractOptBool(flag, "-b"));
  EXPECT_EQ(number, 7);
  EXPECT_EQ(real, 7.0f);
  EXPECT_TRUE(flag);
  EXPECT_TRUE(capture.Reports().empty());

  Assign({"-n", "-3", "-f", "1e2", "-b", "5"});
  EXPECT_EQ(cmd.ExtractOptInt("-n"), -3);
  EXPECT_EQ(cmd.ExtractOptFloat("-f"), 100.0f);
  EXPECT_TRUE(cmd.ExtractOptBool("-b"));
  EXPECT_EQ(cmd.ExtractOptInt("-n"), 0);
  EXPECT_FALSE(cmd.ExtractOptBool("-b"));
  EXPECT_TRUE(capture.Reports().empty());
}

TEST_F(UtilCmdLineTest, ExtractOptWrongValues) {
  Assign({"-n", "12abc", "-f", "x1", "-b", "yes", "-m"});
  int number = 7;
  float real = 7;
  bool flag = true;
  // A value that cannot be parsed is removed with its option, and the call returns false as for an
  // absent option. The int and the float are set to 0, but the bool keeps its old value.
  EXPECT_FALSE(cmd.ExtractOptInt(number, "-n"));
  EXPECT_EQ(number, 0);
  EXPECT_FALSE(cmd.ExtractOptFloat(real, "-f"));
  EXPECT_EQ(real, 0.0f);
  EXPECT_FALSE(cmd.ExtractOptBool(flag, "-b"));
  EXPECT_TRUE(flag);
  // An empty option value is a syntax error, whereas an empty positional argument reads as 0
  // without a report.
  EXPECT_EQ(cmd.ExtractOptInt("-m"), 0);  // the empty value of a last option
  EXPECT_EQ(cmd.GetCurArgCnt(), 0);

  const Strings texts = {
      "ctx: Syntax error in integer value \"12abc\" of command line option \"-n\".",
      "ctx: Syntax error in float value \"x1\" of command line option \"-f\".",
      "ctx: Syntax error in integer value \"yes\" of command line option \"-b\".",
      "ctx: Syntax error in integer value \"\" of command line option \"-m\".",
  };
  ASSERT_EQ(capture.Reports().size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(capture.Reports()[i].mode, c_mrvMsgModeError);
    EXPECT_EQ(capture.Reports()[i].Code(), c_codeSyntax);
    EXPECT_EQ(capture.Reports()[i].Text(), texts[i]);
  }
}

TEST_F(UtilCmdLineTest, PositionalArguments) {
  struct Case {
    const char* arg;
    int expected;
    bool wrong;
  };
  // The prefix sets the base: 0x10 is 16 and 010 is octal 8. Trailing characters make the whole
  // value wrong, so 12abc gives 0 and not 12, and 99999999999 does not fit a 32-bit int.
  const std::vector<Case> cases = {
      {"42", 42, false}, {"0x10", 16, false}, {"-7", -7, false}, {"010", 8, false},
      {"", 0, false},    {"12abc", 0, true},  {"1.5", 0, true},  {"99999999999", 0, true},
  };
  for (const Case& c : cases) {
    ScopedCapture local;
    cmd.AssignArgArray(local.Handler(), "ctx", ArrayOf({c.arg}));
    EXPECT_EQ(cmd.GetCurArgInt(0), c.expected) << c.arg;
    EXPECT_EQ(cmd.GetCurArgBool(0), c.expected != 0) << c.arg;
    // GetCurArgBool parses again, so a wrong value is reported twice.
    EXPECT_EQ(CodesOf(local), c.wrong ? Strings(2, c_codeSyntax) : Strings()) << c.arg;
  }

  Assign({"12abc", "1.5", "1.5x"});
  // Positions outside 0 to 2 give 0 or an empty text without a report, unlike an argument with bad
  // syntax.
  EXPECT_EQ(cmd.GetCurArgInt(-1), 0);
  EXPECT_EQ(cmd.GetCurArgInt(3), 0);
  EXPECT_EQ(S(cmd.GetCurArgStr(-1)), "");
  EXPECT_EQ(S(cmd.GetCurArgStr(3)), "");
  EXPECT_EQ(cmd.GetCurArgFloat(1), 1.5f);
  EXPECT_TRUE(capture.Reports().empty());
  EXPECT_EQ(cmd.GetCurArgInt(0), 0);
  EXPECT_EQ(cmd.GetCurArgFloat(2), 0.0f);
  ASSERT_EQ(capture.Reports().size(), 2u);
  EXPECT_EQ(capture.Reports()[0].Text(),
            "ctx: Syntax error in integer value \"12abc\" of command line argument 0.");
  EXPECT_EQ(capture.Reports()[1].Code(), c_codeSyntax);
  EXPECT_EQ(capture.Reports()[1].Text(),
            "ctx: Syntax error in float value \"1.5x\" of command line argument 2.");
}

TEST_F(UtilCmdLineTest, ErrorUnknownOpt) {
  Assign({"-x", "file", "-y", "--", "x-"});
  // The pattern matches arguments that begin with a dash, so x- is passed over. Nothing is
  // removed, and whatever still matches is reported, so known options have to be extracted first.
  cmd.ErrorUnknownOpt("-*");
  EXPECT_EQ(cmd.GetCurArgCnt(), 5);
  ASSERT_EQ(capture.Reports().size(), 3u);
  EXPECT_EQ(capture.Reports()[0].Text(), "ctx: Unknown option \"-x\".");
  EXPECT_EQ(capture.Reports()[1].Text(), "ctx: Unknown option \"-y\".");
  EXPECT_EQ(capture.Reports()[2].Text(), "ctx: Unknown option \"--\".");
  EXPECT_EQ(CodesOf(capture), Strings(3, c_codeUnknown));
}

TEST_F(UtilCmdLineTest, ErrorUnknownOptWithFaultyPattern) {
  Assign({"-x", "y"});
  cmd.ErrorUnknownOpt("-*]");
  // The pattern's error is reported for every argument, with our info.
  EXPECT_EQ(CodesOf(capture), Strings(2, "util/pattern/util_wildcard.syntax"));
  EXPECT_EQ(capture.Reports()[0].Text(),
            "ctx: Syntax error in wildcard expression \"-*]\" at character position 2 after "
            "\"-*\".");
}

TEST(UtilCmdLineNoHandlerTest, ErrorsAreThrown) {
  struct Case {
    const char* line;
    void (*op)(mrv_CUtilCmdLine&);
    const char* code;
  };
  const std::vector<Case> cases = {
      {"abc", [](mrv_CUtilCmdLine& c) { c.GetCurArgInt(0); }, c_codeSyntax},
      {"abc", [](mrv_CUtilCmdLine& c) { c.GetCurArgFloat(0); }, c_codeSyntax},
      {"-n abc", [](mrv_CUtilCmdLine& c) { c.ExtractOptInt("-n"); }, c_codeSyntax},
      {"-v -v", [](mrv_CUtilCmdLine& c) { c.ExtractOptTag("-v"); }, c_codeTwice},
      {"-o a -o b", [](mrv_CUtilCmdLine& c) { c.ExtractOptStr("-o"); }, c_codeTwice},
      {"a -x -y", [](mrv_CUtilCmdLine& c) { c.ErrorUnknownOpt("-*"); }, c_codeUnknown},
  };
  for (const Case& c : cases) {
    mrv_CUtilCmdLine cmd;
    cmd.AssignLine(nullptr, "ctx", c.line);
    try {
      c.op(cmd);
      // Reached only if op returned, that is, if the error was not thrown.
      ADD_FAILURE() << "no exception for " << c.line;
    } catch (const mrv_CUtilMsg& msg) {
      EXPECT_EQ(S(msg.Code), c.code) << c.line;
      EXPECT_EQ(S(msg.CalcHead(msg.Infos)), "ctx: ") << c.line;
    }
  }
}

TEST(UtilCmdLineCopyTest, CopiesAreIndependentAndHoldTheHandler) {
  CaptureEval eval;
  mrv_CUtilCmdLine copy;
  {
    mrv_CUtilPtr<mrv_CUtilMsgHandler> handler = new mrv_CUtilMsgHandler;
    // The handler is given a plain pointer to eval, so eval is declared outside the block and
    // before copy, which keeps the handler longer.
    handler->RegisterBack(&eval);
    mrv_CUtilCmdLine cmd;
    cmd.AssignLine(handler, "ctx", "-v -v a");
    copy = cmd;
    EXPECT_TRUE(copy.ExtractOptTag("-v"));
    EXPECT_EQ(CurArgs(cmd), (Strings{"-v", "-v", "a"}));
  }
  // The copy's reference keeps the handler alive.
  EXPECT_TRUE(copy.ExtractOptStr("a").IsEmpty());
  copy.ReportOrig();
  // One report for the doubled -v, one for the count and three for the assigned arguments,
  // extracted or not.
  ASSERT_EQ(eval.reports.size(), 5u);
  EXPECT_EQ(eval.reports[0].Code(), c_codeTwice);
  EXPECT_EQ(eval.reports[1].Text(), "ctx: Number of command line arguments is 3.");
  eval.MsgEvalUnregister();
}

}  // namespace
