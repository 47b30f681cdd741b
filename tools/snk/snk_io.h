#pragma once

#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/snake/util_snk.h"
#include "util/stream/util_stream.h"

// The context info of every message of the tool: the program loads and
// writes the files.
constexpr char c_snkInfo[] = "snk";
// The path that stands for standard input, and for standard output.
constexpr char c_snkStdPath[] = "-";

// Loads path (standard input for "-") in whatever form it has. Failures
// are reported through handler, with their positions; root is null when
// the file could not be opened. format is the snake format found. The tree
// keeps the positions of its nodes only with positions: only messages
// about the nodes themselves need them. With rest given, the input is not
// closed but handed over there, standing right after the document, so that
// the caller can look at what follows.
mrv_CUtilPtr<mrv_CUtilSnkChunk> SnkLoad(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& path,
                                        int& format, mrv_CUtilPtr<mrv_CUtilStream>* rest = nullptr,
                                        bool positions = false);

// A stream onto standard output: bytes go out as they are, so that every
// format (the UTF-16 ones and binary included) can be written.
mrv_CUtilPtr<mrv_CUtilStream> SnkOpenStdOut(mrv_CUtilMsgHandler* handler);
