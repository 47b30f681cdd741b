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
// The tool's own code for its JSON form, beside the snake formats.
constexpr int c_snkFormatJson = 0x10000;

// The name of a format code: a snake format's, or "json".
mrv_CUtilStr SnkFormatName(int format);

// Loads path (standard input for "-") in whatever form it has: a path
// ending in ".json", or an input that starts like JSON, is read as JSON.
// Failures are reported through handler, with their positions; root is
// null when the file could not be opened. format is the format found. The
// tree keeps the positions of its nodes only with positions: only messages
// about the nodes themselves need them. With rest given, the input is not
// closed but handed over there, standing right after the document, so that
// the caller can look at what follows. With progress, a large input shows
// how far reading has come on a terminal.
mrv_CUtilPtr<mrv_CUtilSnkChunk> SnkLoad(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& path,
                                        int& format, mrv_CUtilPtr<mrv_CUtilStream>* rest = nullptr,
                                        bool positions = false, bool progress = false);

// Writes root to stream in format. Text ends its lines as a POSIX tool
// does, with LF (CR LF with crlf), and ends with a line break; it starts
// with its format's byte order mark, by which it is read back.
void SnkWrite(mrv_CUtilMsgHandler* handler, mrv_CUtilStream* stream, int format, bool crlf,
              mrv_CUtilSnkChunk* root);

// A stream onto standard output: bytes go out as they are, so that every
// format (the UTF-16 ones and binary included) can be written.
mrv_CUtilPtr<mrv_CUtilStream> SnkOpenStdOut(mrv_CUtilMsgHandler* handler);
