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
// that afterwards the child stands right after the last block); a
// mrv_CUtilStreamPassOn through its target.
//
// The stream that takes back what a reader reads ahead of stream in blocks
// of blockSize bytes; null when stream is to be read without reading ahead.
MRV_UTIL_API mrv_CUtilStream* mrv_UtilReadAheadGiveBackOf(mrv_CUtilStream* stream, int blockSize);

// A delegating stream that hands every byte and position on to its target
// unchanged, one that only watches the transfers (a progress display, a
// counter): readers reading ahead of it give back to the target.
class MRV_UTIL_API mrv_CUtilStreamPassOn : public mrv_CUtilStreamDeleg {};

// A stream whose bytes arrive over time, as a network connection's or a
// buffer's before one: its IsEnd says only that nothing is at hand yet, and
// its Read waits for what is still to come. Such streams derive from this
// mark as well, so that readers of whole documents wait for the rest of a
// document instead of taking a pause for its end.
class MRV_UTIL_API mrv_CUtilStreamArriving {
 protected:
  mrv_CUtilStreamArriving() = default;
  ~mrv_CUtilStreamArriving() = default;
};

// Whether stream is such a stream, or a look ahead (mrv_CUtilAheadStream) or
// pass-on stream over one.
MRV_UTIL_API bool mrv_UtilStreamIsArriving(mrv_CUtilStream* stream);
