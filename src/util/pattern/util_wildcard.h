#pragma once

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_str.h"

// Matches a text against a wildcard expression: simple patterns of "*",
// "?", classes ("[a-z]", "[^0-9]") and "\" escapes, combined with "!"
// (not), "&" (and), "|" (or, loosest) and parentheses. A simple pattern is
// the run of pattern characters up to the next "!", "&", "(", ")" or "|";
// it must match the whole text. Patterns and texts are UTF-8 and are
// compared code point by code point, case-sensitively.
//
// Each simple pattern is matched with one backtracking point, the last star
// seen, which is enough for patterns whose other elements all take exactly
// one character.
//
// Syntax errors carry the character position of the fault: the offending
// character, or where a missing ")", "]", range end or escaped character
// belongs. Every term is evaluated, so that all errors are found; with a
// handler each is reported and the faulty simple pattern does not match
// (text left over after the expression makes the result false), without one
// the first is thrown.
class MRV_UTIL_API mrv_CUtilWildcard {
 public:
  mrv_CUtilWildcard() = delete;

  // A text ends at its length or at its first NUL; a negative length means
  // up to the NUL, a null pointer is the empty text. info is the context
  // info of the error messages.
  static bool IsMatching(mrv_CUtilMsgHandler* handler, const char* info, const char* pattern,
                         int patternLen, const char* text, int textLen);
  static bool IsMatching(mrv_CUtilMsgHandler* handler, const char* info, const char* pattern,
                         const char* text);
  static bool IsMatching(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                         const mrv_CUtilStr& pattern, const mrv_CUtilStr& text);
};
