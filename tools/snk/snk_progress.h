#pragma once

#include <cstdint>

#include "util/base/util_ptr.h"
#include "util/stream/util_stream.h"

// Inputs from this size on show how far reading has come.
constexpr int64_t c_snkProgressMinSize = int64_t{64} << 20;

// input itself, or, when standard error is a terminal and input is at least
// c_snkProgressMinSize long, a stream that passes everything on to it and
// keeps one line on standard error up to date: the bytes read of the total.
// The line is cleared when the stream closes or goes.
mrv_CUtilPtr<mrv_CUtilStream> SnkWithProgress(mrv_CUtilStream* input);
