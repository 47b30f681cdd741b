#pragma once

#include "util/base/util_str.h"
#include "util/cont/util_array.h"

// What the command line asked for. The options are taken out of the
// command line by name; the positional arguments stay in order, the
// command first.
struct SnkOptions {
  mrv_CUtilArray<mrv_CUtilStr> Args;
  mrv_CUtilStr FormatName;    // -format, "" for the command's default
  mrv_CUtilStr LogFile;       // -log
  mrv_CUtilStr PosFormat;     // -posformat
  bool Compare = false;       // -compare
  bool Crlf = false;          // -crlf: text lines end in CR LF
  bool Quiet = false;         // -quiet: no notes on the console
  mrv_CUtilStr MissingValue;  // a valued option given last, without its value
  bool Help = false;
  bool Version = false;
};

// Exit statuses of the tool.
constexpr int c_snkExitOk = 0;
constexpr int c_snkExitErrors = 1;  // a file had errors or could not be processed
constexpr int c_snkExitUsage = 2;
