#pragma once

#include "snk_options.h"
#include "util/base/util_msghandler.h"
#include "util/os/util_stdio.h"

// What every command works with. Args holds the command's own arguments
// (without the command name); Format is the -format option resolved
// against the command's default.
struct SnkContext {
  mrv_CUtilMsgHandler* Handler = nullptr;
  mrv_CUtilStdIo* StdIo = nullptr;
  const SnkOptions* Opt = nullptr;
  // The command's own notes also go to standard output (not for commands
  // whose result is standard output, nor with -quiet).
  bool ConsoleNotes = false;
  mrv_CUtilArray<mrv_CUtilStr> Args;
  int Format = 0;
};

// Each returns the exit status. Errors go through the handler; where the
// evaluator wants to stop, mrv_CUtilMsgAbort leaves the command.
int SnkCheck(const SnkContext& ctx);
int SnkConvert(const SnkContext& ctx);
int SnkCat(const SnkContext& ctx);
int SnkStat(const SnkContext& ctx);
// By access path: get prints a field or a chunk, set replaces a field's
// values and writes the file back. A malformed path or value gives the
// usage status, a path that finds nothing the error status.
int SnkGet(const SnkContext& ctx);
int SnkSet(const SnkContext& ctx);
