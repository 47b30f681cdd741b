#pragma once

#include "util/base/util_seq.h"
#include "util/base/util_strbuf.h"
#include "util/base/util_unicodestr.h"

// Adapters between texts and the character interfaces; internal to the
// library. Routines with a sink form and a buffer form implement the buffer
// form with BufSink, and their text forms with TextSource or StrPosSource.
namespace mrv_detail {

// Yields the characters of a NUL-terminated text, then 0 without moving on.
class TextSource final : public mrv_CUtilSeqGet<int> {
 public:
  explicit TextSource(const char*& cursor) : m_cursor(cursor) {}
  int SeqGet() override { return mrv_CUtilUnicodeStr::Parse(m_cursor); }

 private:
  const char*& m_cursor;
};

// Yields the characters of a string from a byte position, then 0 without
// moving on; the position follows.
class StrPosSource final : public mrv_CUtilSeqGet<int> {
 public:
  StrPosSource(const mrv_CUtilStr& text, int& pos) : m_text(text), m_pos(pos) {}
  int SeqGet() override { return mrv_CUtilUnicodeStr::Parse(m_text, m_pos); }

 private:
  const mrv_CUtilStr& m_text;
  int& m_pos;
};

// Appends each code point to a buffer, encoded.
class BufSink final : public mrv_CUtilSeqPut<int> {
 public:
  explicit BufSink(mrv_CUtilStrBuf& out) : m_out(out) {}
  void SeqPut(int ch) override { mrv_CUtilUnicodeStr::Expand(m_out, ch); }

 private:
  mrv_CUtilStrBuf& m_out;
};

}  // namespace mrv_detail
