// Reads arbitrary bytes as a TGA image: with a handler (nothing may be
// thrown), without one (a mrv_CUtilMsg must be thrown exactly when the first
// read reported an error), silently (the reader reports nothing of its own),
// and through a stream that hides its size, where only the pixel limit
// stands between a header and its allocation. A returned bitmap must have
// the header's size and all its pixels; no array may be larger than the
// input justifies, or, without a known size, than the limit allows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/largest_array.h"
#include "sys/sys_alloc.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/gfx/util_bitmap.h"
#include "util/gfx/util_tga.h"
#include "util/stream/util_givenstream.h"

namespace {

// Below this, reading through the sizeless stream is cheap enough to do.
constexpr int64_t c_sizelessPixels = int64_t{1} << 20;
constexpr size_t c_smallArray = 4096;

void Check(bool condition) {
  if (!condition) std::abort();
}

// Knows whether an error came and whether the reader itself reported.
class Watch : public mrv_CUtilMsgEval {
 public:
  void MsgEvalDone() override {}
  void MsgEvalFlush() override {}
  void MsgEvalUpdate() override {}
  void MsgEvalReport(int mode, const mrv_CUtilMsg& msg) override {
    if (mode >= c_mrvMsgModeError) wasError = true;
    if (std::strncmp(msg.Code.GetChars(), "util/gfx/util_tga.", 18) == 0) byReader = true;
  }
  bool MsgEvalIsEnabled(int, mrv_CUtilCoStr) const override { return false; }
  bool MsgEvalWantAbort() override { return false; }

  bool wasError = false;
  bool byReader = false;
};

// A handler with a Watch for the scope.
struct Watched {
  Watched() : handler(new mrv_CUtilMsgHandler) { handler->RegisterBack(&watch); }
  ~Watched() { watch.MsgEvalUnregister(); }
  Watched(const Watched&) = delete;
  Watched& operator=(const Watched&) = delete;

  mrv_CUtilPtr<mrv_CUtilMsgHandler> handler;
  Watch watch;
};

// Forwards everything but the size, which it does not know, as a pipe.
class SizelessStream : public mrv_CUtilStreamDeleg {
 public:
  explicit SizelessStream(mrv_CUtilStream* target) : m_target(target) {}
  mrv_CUtilStream* DelegGetTarget() override { return m_target; }
  int64_t GetSize() override { return 0; }
  int64_t GetRest() override { return 0; }

 private:
  mrv_CUtilPtr<mrv_CUtilStream> m_target;
};

mrv_CUtilPtr<mrv_CUtilStream> StreamOf(mrv_CUtilMsgHandler* handler,
                                       std::vector<unsigned char>& bytes) {
  return new mrv_CUtilGivenStream(handler, "", "fuzz", static_cast<int>(bytes.size()),
                                  bytes.data());
}

int HeaderByte(const std::vector<unsigned char>& bytes, size_t pos) {
  return pos < bytes.size() ? bytes[pos] : 0;
}

// The header's width and height, as the stream's zeros complete it.
int64_t HeaderPixels(const std::vector<unsigned char>& bytes) {
  const int64_t width = HeaderByte(bytes, 12) | (HeaderByte(bytes, 13) << 8);
  const int64_t height = HeaderByte(bytes, 14) | (HeaderByte(bytes, 15) << 8);
  return width * height;
}

void CheckBitmap(const mrv_CUtilPtr<mrv_CUtilBitmap>& bitmap,
                 const std::vector<unsigned char>& bytes) {
  if (bitmap.IsEmpty()) return;
  Check(bitmap->GetWidth() == (HeaderByte(bytes, 12) | (HeaderByte(bytes, 13) << 8)));
  Check(bitmap->GetHeight() == (HeaderByte(bytes, 14) | (HeaderByte(bytes, 15) << 8)));
  Check(bitmap->GetPixels() != nullptr);
  Check(HeaderPixels(bytes) <= mrv_CUtilTgaWork::c_maxPixels);
  const bool opaque = HeaderByte(bytes, 16) == 24;
  Check(bitmap->GetProp() == (opaque ? mrv_CUtilBitmap::c_propOpaque : 0));
  if (opaque) {
    const unsigned int* pixels = bitmap->GetPixels();
    for (int64_t i = 0; i < HeaderPixels(bytes); ++i) Check((pixels[i] >> 24) == 0xFF);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1000000) return 0;
  std::vector<unsigned char> bytes(data, data + size);
  // Through a stream that knows its size, every array is bounded by the
  // input: the bitmap takes 4 bytes for each of at least 3 bytes read.
  // Below c_smallArray are the buffers that messages are built in.
  const size_t bound = std::max(size * 4 / 3, c_smallArray);

  bool image = false;
  bool wasError = false;
  {
    Watched w;
    LargestArray largest;
    const auto bitmap = mrv_CUtilTgaWork::Read(w.handler, "ctx", StreamOf(w.handler, bytes), false);
    CheckBitmap(bitmap, bytes);
    Check(LargestArray::Get() <= bound);
    image = !bitmap.IsEmpty();
    wasError = w.watch.wasError;
  }

  bool thrown = false;
  try {
    const auto bitmap = mrv_CUtilTgaWork::Read(nullptr, "ctx", StreamOf(nullptr, bytes), false);
    Check(image == !bitmap.IsEmpty());
    CheckBitmap(bitmap, bytes);
  } catch (const mrv_CUtilMsg&) {
    thrown = true;
  }
  Check(thrown == wasError);

  {
    Watched w;
    const auto bitmap = mrv_CUtilTgaWork::Read(w.handler, "ctx", StreamOf(w.handler, bytes), true);
    Check(!w.watch.byReader);
    CheckBitmap(bitmap, bytes);
    // Silence only cuts off inputs too short for a header.
    Check(!bitmap.IsEmpty() == (image && size >= 18));
  }

  const int64_t pixels = HeaderPixels(bytes);
  if (pixels <= c_sizelessPixels || pixels > mrv_CUtilTgaWork::c_maxPixels) {
    Watched w;
    LargestArray largest;
    const mrv_CUtilPtr<mrv_CUtilStream> stream(new SizelessStream(StreamOf(w.handler, bytes)));
    const auto bitmap = mrv_CUtilTgaWork::Read(w.handler, "ctx", stream, false);
    CheckBitmap(bitmap, bytes);
    Check(LargestArray::Get() <= std::max(static_cast<size_t>(pixels) * 4, c_smallArray));
    // Over the limit nothing is allocated for the pixels.
    if (pixels > mrv_CUtilTgaWork::c_maxPixels) {
      Check(bitmap.IsEmpty() && w.watch.byReader);
      Check(LargestArray::Get() <= c_smallArray);
    }
  }
  return 0;
}
