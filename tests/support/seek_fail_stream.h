#pragma once

#include <cstdint>
#include <vector>

#include "util/base/util_ptr.h"
#include "util/stream/util_memstream.h"
#include "util/stream/util_stream.h"
#include "util/stream/util_streamcache.h"

// Bytes that can be read front to back but never positioned: every SetPos
// throws, as a stream without a handler does when it cannot seek.
class SeekFailStream : public mrv_CUtilStreamDeleg {
 public:
  explicit SeekFailStream(const std::vector<unsigned char>& bytes)
      : m_mem(new mrv_CUtilMemStream(nullptr, "", "unseekable")) {
    m_mem->Write(static_cast<int>(bytes.size()), bytes.data());
    m_mem->SetPos(0);
  }

  mrv_CUtilStream* DelegGetTarget() override { return m_mem; }
  void SetPos(int64_t) override {
    ++SetPosCnt;
    throw mrv_CUtilStreamError("test.seek_fail", "Cannot seek.");
  }

  int SetPosCnt = 0;

 private:
  mrv_CUtilPtr<mrv_CUtilMemStream> m_mem;
};

// The readers read a stream cache ahead in blocks and, when done, give back
// what they did not use. With a window of 16 bytes, an input of 16 bytes or
// more is read past the window in one block; giving back fewer than 8 of
// them makes the cache fill a window behind it, so that its child has to
// seek, and fails.
inline mrv_CUtilPtr<mrv_CUtilStreamCache> SeekFailCacheOf(mrv_CUtilPtr<SeekFailStream>& child,
                                                          const std::vector<unsigned char>& bytes) {
  child = new SeekFailStream(bytes);
  return new mrv_CUtilStreamCache(child, 16);
}
