#pragma once

#include "util/base/util_config.h"
#include "util/base/util_str.h"
#include "util/base/util_strbuf.h"

// A position in a text: path, line and column, both counted from 1 (0: none).
// The standard form is the path, then "|" and the line unless line and
// column are both 0, then "," and the column unless it is 0: a/b.txt|3,7.
class MRV_UTIL_API mrv_CUtilTextStreamPos {
 public:
  mrv_CUtilTextStreamPos() = default;
  explicit mrv_CUtilTextStreamPos(const mrv_CUtilStr& path, int line = 0, int column = 0)
      : Path(path), Line(line), Column(column) {}
  mrv_CUtilTextStreamPos(const mrv_CUtilTextStreamPos&) = default;
  mrv_CUtilTextStreamPos& operator=(const mrv_CUtilTextStreamPos&) = default;

  void Reset();
  // The first character of a text: line 1, column 1.
  void Init(const mrv_CUtilStr& path);
  // Moves past a character that was read: a line feed starts the next line,
  // tab and characters from 32 (but U+FEFF) take a column, the others none.
  void HandleUnicodeChar(int ch);

  // Append to buf.
  void FormatStd(mrv_CUtilStrBuf& buf) const;
  mrv_CUtilStr FormatStd() const;
  // The template with "[path]", "[path.backslash]", "[line]",
  // "[line.zerobased]", "[col]" and "[col.zerobased]" replaced.
  void Format(mrv_CUtilStrBuf& buf, const mrv_CUtilStr& templ) const;

  // The standard form back; false, with pos unchanged, when a number does
  // not parse. Missing parts are 0.
  static bool ParseStd(mrv_CUtilTextStreamPos& pos, const mrv_CUtilStr& text);
  // info in the template when it is a position in standard form; otherwise
  // (or for an empty template) info itself.
  static mrv_CUtilStr ReformatInfo(const mrv_CUtilStr& info, const mrv_CUtilStr& templ);

  // By path, line, column: -1, 0 or 1.
  int Compare(const mrv_CUtilTextStreamPos& other) const;
  bool operator==(const mrv_CUtilTextStreamPos& other) const { return Compare(other) == 0; }
  bool operator!=(const mrv_CUtilTextStreamPos& other) const { return Compare(other) != 0; }
  bool operator<(const mrv_CUtilTextStreamPos& other) const { return Compare(other) < 0; }
  bool operator<=(const mrv_CUtilTextStreamPos& other) const { return Compare(other) <= 0; }
  bool operator>(const mrv_CUtilTextStreamPos& other) const { return Compare(other) > 0; }
  bool operator>=(const mrv_CUtilTextStreamPos& other) const { return Compare(other) >= 0; }

  mrv_CUtilStr Path;
  int Line = 0;
  int Column = 0;
};
