#include "util/pattern/util_wildcard.h"

#include <cstring>

#include "util/base/util_msgutil.h"
#include "util/base/util_strutil.h"
#include "util/base/util_unicodestr.h"

namespace {

// Info 0 the context info, info 1 the whole pattern, info 2 the number of
// characters before the error position, info 3 the pattern before it.
constexpr char c_codeSyntax[] = "util/pattern/util_wildcard.syntax";
constexpr char c_templSyntax[] =
    "Syntax error in wildcard expression \"[1]\" at character position [2] after \"[3]\".";

int ParseAt(const mrv_CUtilStr& text, int& pos) { return mrv_CUtilUnicodeStr::Parse(text, pos); }

int PeekAt(const mrv_CUtilStr& text, int pos) { return mrv_CUtilUnicodeStr::Parse(text, pos); }

// Groups nest no deeper: each level is a few frames of recursion, and a
// pattern from outside must not be able to use up the stack.
constexpr int c_maxGroupDepth = 200;

bool IsOperator(int ch) { return ch == '!' || ch == '&' || ch == '(' || ch == ')' || ch == '|'; }

// The characters at chars up to len or the first NUL.
mrv_CUtilStr BoundedStr(const char* chars, int len) {
  if (chars == nullptr) return mrv_CUtilStr();
  if (len < 0) return mrv_CUtilStr(chars);
  const void* nul = std::memchr(chars, 0, static_cast<size_t>(len));
  if (nul) len = static_cast<int>(static_cast<const char*>(nul) - chars);
  return len > 0 ? mrv_CUtilStr(mrv_CUtilStrEntry::AllocCopy(len, chars)) : mrv_CUtilStr();
}

// One character of a class: a member, the closing "]" (also after "\"), or
// the end of the pattern; at is where it starts.
struct ClassChar {
  enum Kind { c_member, c_close, c_end } kind;
  int ch;
  int at;
};

ClassChar ReadClassChar(const mrv_CUtilStr& pattern, int& pos) {
  int at = pos;
  int ch = ParseAt(pattern, pos);
  if (ch == '\\') {
    at = pos;
    ch = ParseAt(pattern, pos);
  }
  if (ch == 0) return {ClassChar::c_end, 0, at};
  if (ch == ']') return {ClassChar::c_close, 0, at};
  return {ClassChar::c_member, ch, at};
}

// Walks a class from just after its "[" to just after its "]". The result
// is whether ch is in the class, or -1 for a syntax error at errPos (the
// walk then stops behind the faulty range or at the end).
int WalkClass(const mrv_CUtilStr& pattern, int& pos, int ch, int& errPos) {
  const bool negated = PeekAt(pattern, pos) == '^';
  if (negated) ParseAt(pattern, pos);
  bool found = false;
  for (;;) {
    const ClassChar first = ReadClassChar(pattern, pos);
    if (first.kind == ClassChar::c_close) return found != negated ? 1 : 0;
    if (first.kind == ClassChar::c_end) {
      errPos = first.at;
      return -1;
    }
    int last = first.ch;
    if (PeekAt(pattern, pos) == '-') {
      ParseAt(pattern, pos);
      const ClassChar second = ReadClassChar(pattern, pos);
      if (second.kind != ClassChar::c_member) {
        errPos = second.at;
        return -1;
      }
      last = second.ch;
    }
    if (ch >= first.ch && ch <= last) found = true;
  }
}

// One element of a simple pattern.
struct Elem {
  enum Kind { c_end, c_star, c_any, c_class, c_literal, c_error } kind;
  int ch;   // c_literal: the character
  int pos;  // c_class: just after the "["; c_error: the error position
};

// Reads the element at pos; at an operator or the end of the pattern pos
// stays and the result is c_end.
Elem ReadElem(const mrv_CUtilStr& pattern, int& pos) {
  const int at = pos;
  const int ch = ParseAt(pattern, pos);
  if (ch == 0 || IsOperator(ch)) {
    pos = at;
    return {Elem::c_end, 0, at};
  }
  switch (ch) {
    case '*':
      return {Elem::c_star, 0, at};
    case '?':
      return {Elem::c_any, 0, at};
    case ']':
      return {Elem::c_error, 0, at};
    case '\\': {
      const int escaped = ParseAt(pattern, pos);
      return escaped == 0 ? Elem{Elem::c_error, 0, pos} : Elem{Elem::c_literal, escaped, at};
    }
    case '[': {
      const int start = pos;
      int errPos = 0;
      if (WalkClass(pattern, pos, 0, errPos) < 0) return {Elem::c_error, 0, errPos};
      return {Elem::c_class, 0, start};
    }
    default:
      return {Elem::c_literal, ch, at};
  }
}

class Evaluator {
 public:
  Evaluator(mrv_CUtilMsgHandler* handler, const char* info, const mrv_CUtilStr& pattern,
            const mrv_CUtilStr& text)
      : m_handler(handler), m_info(info), m_pattern(pattern), m_text(text) {}

  bool EvalAll() {
    const bool value = EvalOr();
    if (m_tooDeep) return false;
    if (m_pos >= m_pattern.GetLen()) return value;
    ReportAt(m_pos);
    return false;
  }

 private:
  bool EvalOr() {
    bool value = EvalAnd();
    while (Accept('|')) {
      const bool term = EvalAnd();
      value = value || term;
    }
    return value;
  }

  bool EvalAnd() {
    bool value = EvalNot();
    while (Accept('&')) {
      const bool term = EvalNot();
      value = value && term;
    }
    return value;
  }

  bool EvalNot() {
    bool inverted = false;
    while (Accept('!')) inverted = !inverted;
    return EvalPrimary() != inverted;
  }

  // A group too deep is an error at its "(", and the rest of the pattern
  // is not read: the groups around it report nothing more.
  bool EvalPrimary() {
    const int at = m_pos;
    if (!Accept('(')) return EvalSimple();
    if (m_depth == c_maxGroupDepth) {
      m_tooDeep = true;
      m_pos = m_pattern.GetLen();
      ReportAt(at);
      return false;
    }
    ++m_depth;
    const bool value = EvalOr();
    --m_depth;
    if (!Accept(')') && !m_tooDeep) ReportAt(m_pos);
    return value;
  }

  // Checks the whole simple pattern first, so that its errors are reported
  // once, then matches it.
  bool EvalSimple() {
    const int start = m_pos;
    bool valid = true;
    for (Elem elem = ReadElem(m_pattern, m_pos); elem.kind != Elem::c_end;
         elem = ReadElem(m_pattern, m_pos)) {
      if (elem.kind == Elem::c_error) {
        ReportAt(elem.pos);
        valid = false;
      }
    }
    return valid && MatchSimple(start, m_pos);
  }

  // The pattern from start to end (valid) against the whole text. A failing
  // element spoils the attempt; on failure the last star seen in a sound
  // stretch takes one more character and the walk restarts after it.
  bool MatchSimple(int start, int end) const {
    int t = 0;
    int from = start;
    int starPat = -1;
    int starText = 0;
    for (;;) {
      bool attempt = true;
      for (int p = from; p < end;) {
        const Elem elem = ReadElem(m_pattern, p);
        if (elem.kind == Elem::c_star) {
          if (attempt) {
            starPat = p;
            starText = t;
          }
        } else if (attempt) {
          attempt = TakeChar(elem, t);
        }
      }
      if (attempt && t >= m_text.GetLen()) return true;
      if (starPat < 0 || starText >= m_text.GetLen()) return false;
      ParseAt(m_text, starText);
      from = starPat;
      t = starText;
    }
  }

  // Whether the one-character element takes the text character at t, which
  // then advances.
  bool TakeChar(const Elem& elem, int& t) const {
    int next = t;
    const int ch = ParseAt(m_text, next);
    if (ch == 0) return false;
    bool taken = true;
    if (elem.kind == Elem::c_literal) taken = ch == elem.ch;
    if (elem.kind == Elem::c_class) {
      int pos = elem.pos;
      int errPos = 0;
      taken = WalkClass(m_pattern, pos, ch, errPos) > 0;
    }
    if (taken) t = next;
    return taken;
  }

  bool Accept(int op) {
    int next = m_pos;
    if (ParseAt(m_pattern, next) != op) return false;
    m_pos = next;
    return true;
  }

  void ReportAt(int pos) const {
    int chars = 0;
    for (int p = 0; p < pos; ++chars) ParseAt(m_pattern, p);
    mrv_UtilMsgReportOrThrow(m_handler,
                             mrv_CUtilMsg(c_codeSyntax, c_templSyntax,
                                          {m_info, m_pattern, mrv_CUtilStrUtil::StrOfInt(chars),
                                           m_pattern.GetHead(pos)}));
  }

  mrv_CUtilMsgHandler* const m_handler;
  const char* const m_info;
  const mrv_CUtilStr& m_pattern;
  const mrv_CUtilStr& m_text;
  int m_pos = 0;
  int m_depth = 0;
  bool m_tooDeep = false;
};

}  // namespace

bool mrv_CUtilWildcard::IsMatching(mrv_CUtilMsgHandler* handler, const char* info,
                                   const char* pattern, int patternLen, const char* text,
                                   int textLen) {
  const mrv_CUtilStr patternStr = BoundedStr(pattern, patternLen);
  const mrv_CUtilStr textStr = BoundedStr(text, textLen);
  return Evaluator(handler, info, patternStr, textStr).EvalAll();
}

bool mrv_CUtilWildcard::IsMatching(mrv_CUtilMsgHandler* handler, const char* info,
                                   const char* pattern, const char* text) {
  return IsMatching(handler, info, pattern, -1, text, -1);
}

bool mrv_CUtilWildcard::IsMatching(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                   const mrv_CUtilStr& pattern, const mrv_CUtilStr& text) {
  return Evaluator(handler, info.GetChars(), pattern, text).EvalAll();
}
