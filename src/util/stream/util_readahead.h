#pragma once

#include "util/base/util_config.h"
#include "util/stream/util_stream.h"

// Readers of whole documents (the snake readers) read their stream in
// blocks and, when done, give back what they read ahead, so that the stream
// stands right after what they took: a caller may read on after the
// document. Only streams of the kinds known to set positions exactly
// (memory, given, stream cache, cached file, file) can take bytes back, and
// an ahead stream over one of them through its child, as long as the bytes
// it holds pending fit in the first block (which then takes them all, so
// that afterwards the child stands right after the last block).
//
// The stream that takes back what a reader reads ahead of stream in blocks
// of blockSize bytes; null when stream is to be read without reading ahead.
MRV_UTIL_API mrv_CUtilStream* mrv_UtilReadAheadGiveBackOf(mrv_CUtilStream* stream, int blockSize);
