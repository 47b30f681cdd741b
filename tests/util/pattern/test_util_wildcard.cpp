/*
 * Checks wildcard matching through IsMatching, mostly with tables of pattern, text and expected
 * answer. Valid patterns run without a handler, so an unwanted syntax error surfaces as an
 * exception. A small recursive matcher serves as the reference for an exhaustive comparison over
 * short words. Faulty patterns run with a capturing handler instead, and the tests compare the
 * reports it collects by code, position and order. The closing tests cover the nesting limit,
 * explicit lengths and null pointers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/capture_eval.h"
#include "support/counted.h"
#include "util/pattern/util_wildcard.h"

namespace {

// The code expected both in captured reports and in the thrown message.
constexpr char c_codeSyntax[] = "util/pattern/util_wildcard.syntax";

struct MatchCase {
  const char* pattern;
  const char* text;
  bool expected;
};

// Matches without a handler, so any syntax error would throw.
void ExpectMatches(const std::vector<MatchCase>& cases) {
  for (const MatchCase& c : cases) {
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
    EXPECT_EQ(mrv_CUtilWildcard::IsMatching(nullptr, "ctx", c.pattern, c.text), c.expected)
        << "pattern " << c.pattern << " text " << c.text;
  }
}

// Several rows need a star to be extended after a false start. For "*ab" on "aab", an empty star
// fails at the second "a"; once it takes one "a", the rest "ab" fits.
TEST(UtilWildcardTest, SimplePatterns) {
  ExpectMatches({
      {"-*", "-v", true},
      {"-*", "-", true},
      {"-*", "v-", false},
      {"*", "", true},
      {"**", "", true},
      {"?", "", false},
      {"?", "a", true},
      {"?", "ab", false},
      {"", "", true},
      {"", "a", false},
      {"abc", "abc", true},
      {"abc", "abcd", false},
      {"A", "a", false},
      {"a*", "abc", true},
      {"*ab", "aab", true},
      {"*a*b", "aab", true},
      {"a*b*c", "axxbyyc", true},
      {"a*b*c", "acb", false},
      {"*x?", "axbxc", true},
      {"*.txt", "a.txt.bak", false},
  });
}

// Source literals double each backslash, so "[\\-]" is the pattern [\-]. A "-" is a plain member
// when it comes first or is escaped, and "^" negates only when it comes first and is not escaped.
// "[^]" excludes nothing and so takes any one character.
TEST(UtilWildcardTest, Classes) {
  ExpectMatches({
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[^a-c]x", "dx", true},
      {"[^a-c]x", "bx", false},
      {"[abc]", "c", true},
      {"[abc]", "ab", false},
      {"[a-ce]", "e", true},
      {"[a-ce]", "d", false},
      {"[-a]", "-", true},
      {"[\\-]", "-", true},
      {"[a\\-c]", "-", true},
      {"[a\\-c]", "b", false},
      {"[\\^a]", "^", true},
      {"[\\\\]", "\\", true},
      {"[\\]", "]", false},  // "]" closes even after "\": an empty class
      {"[^]", "z", true},
      {"[|&()!]", "|", true},  // operators inside a class are members
      {"[|&()!]", "(", true},
  });
}

// A backslash makes the next character literal, even one such as "a" that has no special meaning.
TEST(UtilWildcardTest, Escapes) {
  ExpectMatches({
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"\\?", "?", true},
      {"\\|", "|", true},
      {"a\\!b", "a!b", true},
      {"\\(x\\)", "(x)", true},
      {"\\a", "a", true},
  });
}

TEST(UtilWildcardTest, MultiByteCharacters) {
  ExpectMatches({
      {"?", "\xC3\xA9", true},  // é
      {"??", "\xC3\xA9", false},
      {"a?c",
       "a\xE2\x82\xAC"
       "c",
       true},                                     // €
      {"[\xC3\xA0-\xC3\xA4]", "\xC3\xA2", true},  // [à-ä] on â
      {"[\xC3\xA0-\xC3\xA4]", "a", false},
      {"[^\xC3\xA9]", "\xC3\xA8", true},
      {"\xC3\xA9*",
       "\xC3\xA9"
       "abc",
       true},
      {"*\xF0\x9F\x98\x80", "x\xF0\x9F\x98\x80", true},  // a four-byte character
  });
}

// Precedence shows in "a|b&c" on "a": read as a|(b&c) it is true, read as (a|b)&c it would be
// false. A missing operand is an empty pattern that matches only empty text, so "!" is true for
// "x" and false for "".
TEST(UtilWildcardTest, Expressions) {
  ExpectMatches({
      {"*.txt|*.log", "a.log", true},
      {"*.txt|*.log", "a.txt", true},
      {"*.txt|*.log", "a.dat", false},
      {"*.txt&!a*", "b.txt", true},
      {"*.txt&!a*", "a.txt", false},
      {"*.txt&!a*", "b.log", false},
      {"!a", "b", true},
      {"!!a", "a", true},
      {"!!a", "b", false},
      {"!!!a", "a", false},
      {"!a|b", "b", true},   // "!" binds tighter than "|"
      {"a|b&c", "a", true},  // "&" binds tighter than "|"
      {"(a|b)&c", "a", false},
      {"!(a|b)", "c", true},
      {"!(a|b)", "a", false},
      {"((a))", "a", true},
      {"a|", "", true},
      {"()", "", true},
      {"!", "x", true},
      {"!", "", false},
  });
}

// Every pattern over "a", "b", "*" and "?" up to four elements against every
// text over "a" and "b" up to five characters, compared with a plain
// recursive matcher: the single backtracking point must not lose a match.
bool ReferenceMatch(const char* p, const char* t) {
  // A used-up pattern matches only if the text is used up too.
  if (*p == 0) return *t == 0;
  // The star either takes nothing and is left behind, or takes one character and stays. The check
  // for the end of the text stops the second branch from running past the terminator.
  if (*p == '*') return ReferenceMatch(p + 1, t) || (*t != 0 && ReferenceMatch(p, t + 1));
  if (*t == 0) return false;
  // Compares bytes, which is enough because the words tested are plain ASCII.
  return (*p == '?' || *p == *t) && ReferenceMatch(p + 1, t + 1);
}

std::vector<std::string> AllWords(const std::string& alphabet, size_t maxLen) {
  std::vector<std::string> words{""};
  // The list grows while it is walked, so it is indexed: push_back may move the elements and would
  // invalidate an iterator. Words of full length are not extended, which ends the loop. "ab" with
  // 5 gives 1+2+4+8+16+32 = 63 words.
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i].size() == maxLen) continue;
    for (char c : alphabet) words.push_back(words[i] + c);
  }
  return words;
}

TEST(UtilWildcardTest, AgreesWithExhaustiveMatching) {
  const std::vector<std::string> texts = AllWords("ab", 5);
  for (const std::string& pattern : AllWords("ab*?", 4)) {
    for (const std::string& text : texts) {
      // Stops at the first difference, since one mistake could fail many of the 341 * 63 = 21483
      // pairs.
      ASSERT_EQ(mrv_CUtilWildcard::IsMatching(nullptr, "", pattern.c_str(), text.c_str()),
                ReferenceMatch(pattern.c_str(), text.c_str()))
          << "pattern " << pattern << " text " << text;
    }
  }
}

struct ErrorCase {
  const char* pattern;
  const char* text;
  bool expected;
  // Character position and the pattern before it, of each report in order.
  std::vector<std::pair<int, const char*>> errors;
};

TEST(UtilWildcardTest, SyntaxErrorsAtTheirPositions) {
  // The position is the number of characters before the fault: 1 for "a]", but 4 for "(a|b", where
  // the open group shows only at the end. In "[\\]]" the first "]" closes the class, so the second
  // one, at 3, is the stray.
  const std::vector<ErrorCase> cases = {
      {"a]", "a", false, {{1, "a"}}},
      {"a)", "a", false, {{1, "a"}}},
      {"a!b", "a", false, {{1, "a"}}},
      {"(a|b", "b", true, {{4, "(a|b"}}},
      {"(a", "x", false, {{2, "(a"}}},
      {"a\\", "a", false, {{2, "a\\"}}},
      {"[ab", "a", false, {{3, "[ab"}}},
      {"[ab\\", "a", false, {{4, "[ab\\"}}},
      {"[a-]x", "ax", false, {{3, "[a-"}}},
      {"x[a-", "xa", false, {{4, "x[a-"}}},
      {"[\\]]", "]", false, {{3, "[\\]"}}},
      {"\\[a]", "[a]", false, {{3, "\\[a"}}},  // the "]" has no class to close
      // The faulty simple pattern does not match, the rest still counts, and
      // terms are evaluated after the result is settled.
      {"a]b|c", "c", true, {{1, "a"}}},
      {"*|a]", "x", true, {{3, "*|a"}}},
      {"a]]|b]", "b", false, {{1, "a"}, {2, "a]"}, {5, "a]]|b"}}},
      {"!a]", "a", true, {{2, "!a"}}},
      // Positions count characters, not bytes.
      {"\xC3\xA9]", "\xC3\xA9", false, {{1, "\xC3\xA9"}}},
  };
  for (const ErrorCase& c : cases) {
    // A new capture for each row keeps the reports of one pattern out of the next.
    ScopedCapture capture;
    EXPECT_EQ(mrv_CUtilWildcard::IsMatching(capture.Handler(), "ctx", c.pattern, c.text),
              c.expected)
        << c.pattern;
    // Must be fatal, because the loop below indexes the reports by the expected count.
    ASSERT_EQ(capture.Reports().size(), c.errors.size()) << c.pattern;
    for (size_t i = 0; i < c.errors.size(); ++i) {
      const CaptureEval::Report& report = capture.Reports()[i];
      EXPECT_EQ(report.mode, c_mrvMsgModeError);
      EXPECT_EQ(report.Code(), c_codeSyntax);
      // Joins the position and the part before the fault, as "1|a" for "a]", so one comparison
      // covers both.
      EXPECT_EQ(S(mrv_CUtilMsg::CalcNakedTextFromTempl("[2]|[#3]", report.msg.Infos)),
                std::to_string(c.errors[i].first) + "|" + c.errors[i].second)
          << c.pattern;
    }
  }
}

TEST(UtilWildcardTest, SyntaxErrorMessageText) {
  ScopedCapture capture;
  EXPECT_FALSE(mrv_CUtilWildcard::IsMatching(capture.Handler(), mrv_CUtilStr("opts"),
                                             mrv_CUtilStr("x\"]"), mrv_CUtilStr("x")));
  ASSERT_EQ(capture.Reports().size(), 1u);
  // The quote in the pattern is shown with a backslash, but the position counts the pattern's own
  // characters: x and the quote make 2.
  EXPECT_EQ(capture.Reports()[0].Text(),
            "opts: Syntax error in wildcard expression \"x\\\"]\" at character position 2 after "
            "\"x\\\"\".");
}

TEST(UtilWildcardTest, WithoutHandlerTheFirstErrorIsThrown) {
  try {
    // The pattern has a second fault, the ")" at position 4, which is never reached.
    mrv_CUtilWildcard::IsMatching(nullptr, "ctx", "a]|b)", "a");
    // Reached only if nothing was thrown; without it the test would pass silently.
    FAIL() << "no exception";
  } catch (const mrv_CUtilMsg& msg) {
    EXPECT_EQ(S(msg.Code), c_codeSyntax);
    EXPECT_EQ(S(msg.CalcStdText()),
              "ctx: Syntax error in wildcard expression \"a]|b)\" at character position 1 after "
              "\"a\".");
  }
}

// Nesting is bounded: a group deeper than 200 is an error at its "(",
// reported once, instead of recursion without end.
TEST(UtilWildcardTest, GroupsTooDeepAreASyntaxErrorAtTheirStart) {
  // Builds balanced groups: a depth of 2 gives "((a))".
  const auto nested = [](int depth) {
    return std::string(static_cast<size_t>(depth), '(') + "a" +
           std::string(static_cast<size_t>(depth), ')');
  };
  ScopedCapture capture;
  // The limit itself is still allowed.
  EXPECT_TRUE(mrv_CUtilWildcard::IsMatching(capture.Handler(), "ctx", nested(200).c_str(), "a"));
  EXPECT_TRUE(capture.Reports().empty());
  for (const int depth : {201, 1000000}) {
    SCOPED_TRACE(depth);
    ScopedCapture deep;
    EXPECT_FALSE(mrv_CUtilWildcard::IsMatching(deep.Handler(), "ctx", nested(depth).c_str(), "a"));
    // The closing parentheses left over behind the refused group must not add reports of their
    // own.
    ASSERT_EQ(deep.Reports().size(), 1u);
    EXPECT_EQ(deep.Reports()[0].Code(), c_codeSyntax);
    // The 201st "(" has 200 characters before it, whatever the full depth is.
    EXPECT_EQ(deep.Reports()[0].Info(2), "200");
  }
  EXPECT_THROW(mrv_CUtilWildcard::IsMatching(nullptr, "ctx", nested(5000).c_str(), "a"),
               mrv_CUtilMsg);
}

TEST(UtilWildcardTest, LengthsNulAndNullPointers) {
  // The pattern is cut to "a*", the text to "ab".
  EXPECT_TRUE(mrv_CUtilWildcard::IsMatching(nullptr, "", "a*]", 2, "abc", 2));
  // With its full length the text has a third character that the pattern does not cover.
  EXPECT_FALSE(mrv_CUtilWildcard::IsMatching(nullptr, "", "ab", 2, "abc", 3));
  // A NUL ends a text within its length.
  EXPECT_TRUE(mrv_CUtilWildcard::IsMatching(nullptr, "", "ab\0]", 4, "ab\0c", 4));
  // A length of -1 means up to the terminating NUL.
  EXPECT_TRUE(mrv_CUtilWildcard::IsMatching(nullptr, "", "a?", -1, "ab", -1));
  EXPECT_TRUE(mrv_CUtilWildcard::IsMatching(nullptr, nullptr, nullptr, -1, nullptr, -1));
  // A null text acts as an empty one: "*" accepts it, while "?" below needs a character.
  EXPECT_TRUE(mrv_CUtilWildcard::IsMatching(nullptr, nullptr, "*", nullptr));
  EXPECT_FALSE(mrv_CUtilWildcard::IsMatching(nullptr, nullptr, "?", nullptr));
  EXPECT_TRUE(
      mrv_CUtilWildcard::IsMatching(nullptr, mrv_CUtilStr(), mrv_CUtilStr(), mrv_CUtilStr()));
}

}  // namespace
