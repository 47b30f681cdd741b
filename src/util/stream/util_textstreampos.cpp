/*
 * Keeps a path, line and column up to date while a text is read, and converts them to and from
 * text. ParseStd reverses FormatStd, and ReformatInfo joins ParseStd to Format to turn a standard
 * position into a caller's template. A 0 line or column means that the part is absent, and both
 * the formatting and the parsing depend on that.
 */
#include "util/stream/util_textstreampos.h"

#include "util/base/util_strutil.h"
#include "util/base/util_unicodestr.h"

namespace {

// Reduces a string comparison of any magnitude to the -1, 0 or 1 that Compare returns.
int Sign(int value) { return (value > 0) - (value < 0); }

// Compares instead of subtracting, since a difference of two ints can overflow.
int CompareInt(int a, int b) { return (a > b) - (a < b); }

}  // namespace

void mrv_CUtilTextStreamPos::Reset() {
  Path.Reset();
  Line = 0;
  Column = 0;
}

void mrv_CUtilTextStreamPos::Init(const mrv_CUtilStr& path) {
  Path = path;
  Line = 1;
  Column = 1;
}

void mrv_CUtilTextStreamPos::HandleUnicodeChar(int ch) {
  if (ch == '\n') {
    ++Line;
    Column = 1;
  } else if (ch == '\t' || (ch >= 32 && ch != 0xFEFF)) {
    ++Column;
  }
}

void mrv_CUtilTextStreamPos::FormatStd(mrv_CUtilStrBuf& buf) const {
  buf.Append(Path);
  // A column without a line still writes the line, as in "a|0,7", so that ParseStd finds the
  // column after the comma.
  if (Line == 0 && Column == 0) return;
  buf.AppendChar('|');
  buf.AppendInt(Line);
  if (Column == 0) return;
  buf.AppendChar(',');
  buf.AppendInt(Column);
}

mrv_CUtilStr mrv_CUtilTextStreamPos::FormatStd() const {
  mrv_CUtilStrBuf buf;
  FormatStd(buf);
  return mrv_CUtilStr(buf);
}

void mrv_CUtilTextStreamPos::Format(mrv_CUtilStrBuf& buf, const mrv_CUtilStr& templ) const {
  int pos = 0;
  while (pos < templ.GetLen()) {
    // Each placeholder is matched with its closing bracket, so "[path]" cannot match the start of
    // "[path.backslash]" and the order of the tests does not matter. A match must move pos past
    // the placeholder, as the loop has no other step for it. An unknown one such as "[x]" falls
    // through and is copied as ordinary characters.
    if (templ.GetCharAt(pos) == '[') {
      if (templ.IsEqualAtAdvance(pos, "[path]")) {
        buf.Append(Path);
        continue;
      }
      if (templ.IsEqualAtAdvance(pos, "[path.backslash]")) {
        for (const char* at = Path.GetChars(); *at; ++at) buf.AppendChar(*at == '/' ? '\\' : *at);
        continue;
      }
      if (templ.IsEqualAtAdvance(pos, "[line]")) {
        buf.AppendInt(Line);
        continue;
      }
      if (templ.IsEqualAtAdvance(pos, "[line.zerobased]")) {
        buf.AppendInt(Line - 1);
        continue;
      }
      if (templ.IsEqualAtAdvance(pos, "[col]")) {
        buf.AppendInt(Column);
        continue;
      }
      if (templ.IsEqualAtAdvance(pos, "[col.zerobased]")) {
        buf.AppendInt(Column - 1);
        continue;
      }
    }
    const int before = pos;
    const int ch = mrv_CUtilUnicodeStr::Parse(templ, pos);
    if (pos == before) break;  // never spin on a unit the decoder does not take
    mrv_CUtilUnicodeStr::Expand(buf, ch);
  }
}

// For "a/b.txt|3,7" the bar is at 7 and the comma at 9, so the line is the one character at 8 and
// the column is the text from 10. Without a bar the whole text is the path, even if it holds a
// comma. The numbers go into locals first, so a failed parse leaves pos untouched.
bool mrv_CUtilTextStreamPos::ParseStd(mrv_CUtilTextStreamPos& pos, const mrv_CUtilStr& text) {
  int line = 0;
  int column = 0;
  const int bar = text.SearchChar('|', 0);
  if (bar >= 0) {
    const int comma = text.SearchChar(',', bar + 1);
    const int lineEnd = comma >= 0 ? comma : text.GetLen();
    if (!mrv_CUtilStrUtil::ParseInt(line, text.GetSub(bar + 1, lineEnd - bar - 1))) return false;
    if (comma >= 0 && !mrv_CUtilStrUtil::ParseInt(column, text.GetTail(comma + 1))) return false;
  }
  pos.Path = bar >= 0 ? text.GetHead(bar) : text;
  pos.Line = line;
  pos.Column = column;
  return true;
}

mrv_CUtilStr mrv_CUtilTextStreamPos::ReformatInfo(const mrv_CUtilStr& info,
                                                  const mrv_CUtilStr& templ) {
  if (info.IsEmpty()) return mrv_CUtilStr();
  if (templ.IsEmpty()) return info;
  mrv_CUtilTextStreamPos pos;
  // Without line and column the info is a bare path, or a name such as a
  // program's: no place in a text to point at, so nothing to reformat.
  if (!ParseStd(pos, info) || (pos.Line == 0 && pos.Column == 0)) return info;
  mrv_CUtilStrBuf buf;
  pos.Format(buf, templ);
  return mrv_CUtilStr(buf);
}

int mrv_CUtilTextStreamPos::Compare(const mrv_CUtilTextStreamPos& other) const {
  if (const int byPath = Sign(Path.Compare(other.Path))) return byPath;
  if (const int byLine = CompareInt(Line, other.Line)) return byLine;
  return CompareInt(Column, other.Column);
}
