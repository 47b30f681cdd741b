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

namespace mrv_detail {

// The view a reader of whole documents takes of a stream whose bytes arrive
// over time: a partial read waits for the bytes asked for, as Read does, and
// the stream ends only where it fails. Everything else goes to the target.
// Internal to the readers.
class MRV_UTIL_API CStreamWaiting final : public mrv_CUtilStreamDeleg {
 public:
  explicit CStreamWaiting(mrv_CUtilStream* target) : m_target(target) {}
  mrv_CUtilStream* DelegGetTarget() override { return m_target; }
  int ReadPartial(int size, unsigned char* data) override;
  bool IsEnd() override;

 private:
  mrv_CUtilPtr<mrv_CUtilStream> m_target;
};

// What a reader reads stream through: a waiting view of it where its bytes
// arrive over time, else stream itself.
MRV_UTIL_API mrv_CUtilPtr<mrv_CUtilStream> ReaderViewOf(mrv_CUtilStream* stream);

}  // namespace mrv_detail
