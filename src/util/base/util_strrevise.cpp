/*
 * Filters text one decoded character at a time. The string forms end in the const char* loop,
 * which passes each code point to the sequence form of ReviseChar, where the decision is made.
 * Buffer outputs are wrapped in a BufSink to share that path.
 */
#include "util/base/util_strrevise.h"

#include "sys/sys_unicode.h"
#include "util/base/util_charutil.h"
#include "util/base/util_seqadapt.h"
#include "util/base/util_unicodestr.h"

void mrv_CUtilStrRevise::ReviseChar(mrv_CUtilSeqPut<int>& out, int ch, bool nonAscii) {
  if (mrv_SysUnicodeIsValidUnicodeChar(ch) && mrv_CUtilCharUtil::IsPrintable(ch) &&
      (nonAscii || mrv_SysUnicodeIsValidAsciiChar(ch))) {
    out.SeqPut(ch);
  }
}

void mrv_CUtilStrRevise::ReviseChar(mrv_CUtilStrBuf& out, int ch, bool nonAscii) {
  mrv_detail::BufSink sink(out);
  ReviseChar(sink, ch, nonAscii);
}

void mrv_CUtilStrRevise::ReviseStr(mrv_CUtilSeqPut<int>& out, const char* text, bool nonAscii) {
  // Null counts as empty text. Parse advances text itself by at least one byte per call, even on a
  // broken sequence, so the loop reaches the terminator.
  if (text == nullptr) return;
  while (*text != 0) ReviseChar(out, mrv_CUtilUnicodeStr::Parse(text), nonAscii);
}

void mrv_CUtilStrRevise::ReviseStr(mrv_CUtilStrBuf& out, const char* text, bool nonAscii) {
  mrv_detail::BufSink sink(out);
  ReviseStr(sink, text, nonAscii);
}

void mrv_CUtilStrRevise::ReviseStr(mrv_CUtilSeqPut<int>& out, const mrv_CUtilStr& text,
                                   bool nonAscii) {
  ReviseStr(out, text.GetChars(), nonAscii);
}

void mrv_CUtilStrRevise::ReviseStr(mrv_CUtilStrBuf& out, const mrv_CUtilStr& text, bool nonAscii) {
  ReviseStr(out, text.GetChars(), nonAscii);
}

mrv_CUtilStr mrv_CUtilStrRevise::ReviseStr(const mrv_CUtilStr& text, bool nonAscii) {
  mrv_CUtilStrBuf out;
  ReviseStr(out, text.GetChars(), nonAscii);
  return mrv_CUtilStr(out);
}
