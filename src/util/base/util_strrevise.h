#pragma once

#include "util/base/util_config.h"
#include "util/base/util_seq.h"
#include "util/base/util_str.h"
#include "util/base/util_strbuf.h"

// Drops what must not appear in printed text: invalid characters, control
// characters, and (unless nonAscii) everything beyond ASCII.
class MRV_UTIL_API mrv_CUtilStrRevise {
 public:
  static void ReviseChar(mrv_CUtilSeqPut<int>& out, int ch, bool nonAscii);
  static void ReviseChar(mrv_CUtilStrBuf& out, int ch, bool nonAscii);
  static void ReviseStr(mrv_CUtilSeqPut<int>& out, const char* text, bool nonAscii);
  static void ReviseStr(mrv_CUtilStrBuf& out, const char* text, bool nonAscii);
  static void ReviseStr(mrv_CUtilSeqPut<int>& out, const mrv_CUtilStr& text, bool nonAscii);
  static void ReviseStr(mrv_CUtilStrBuf& out, const mrv_CUtilStr& text, bool nonAscii);
  static mrv_CUtilStr ReviseStr(const mrv_CUtilStr& text, bool nonAscii);
};
