#pragma once

#include <cstdint>

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/gfx/util_bitmap.h"
#include "util/stream/util_stream.h"

// The 18-byte header of a TGA file; on the stream in this order, the 16-bit
// fields little-endian.
struct MRV_UTIL_API mrv_CUtilTgaHeader {
  // Image descriptor bits: the low four are the alpha bits per pixel.
  static constexpr int c_descAlphaMask = 0x0F;
  static constexpr int c_descRightToLeft = 0x10;
  static constexpr int c_descTopFirst = 0x20;

  static int GetSize() { return 18; }
  void Read(mrv_CUtilStream* stream);
  void Write(mrv_CUtilStream* stream) const;

  uint8_t IdLength = 0;
  uint8_t ColorMapType = 0;
  uint8_t ImageType = 0;
  uint16_t ColorMapFirst = 0;
  uint16_t ColorMapLength = 0;
  uint8_t ColorMapEntrySize = 0;
  uint16_t OriginX = 0;
  uint16_t OriginY = 0;
  uint16_t Width = 0;
  uint16_t Height = 0;
  uint8_t PixelDepth = 0;
  uint8_t ImageDesc = 0;
};

// Uncompressed true-colour TGA images (type 2) in and out of bitmaps.
class MRV_UTIL_API mrv_CUtilTgaWork {
 public:
  // The most pixels Read takes: 16384 x 16384, a bitmap of 1 GiB.
  static constexpr int64_t c_maxPixels = int64_t{1} << 28;

  // Reads 24/0, 32/0 and 32/8 bits per pixel/alpha in any row and column
  // order. Other images give null, reported (report-or-throw) unless silent.
  // So does a header whose pixels are more than c_maxPixels, or more than
  // the stream holds: the stream's GetRest, asked once before the header,
  // bounds the pixel data unless it answers 0 or less, which is taken as a
  // stream that does not know its size. With silent set, a stream with
  // fewer than 18 bytes left gives null at once. A stream that ends early
  // reports that itself; the image then has zero bytes where data was missing.
  static mrv_CUtilPtr<mrv_CUtilBitmap> Read(mrv_CUtilMsgHandler* handler,
                                            const mrv_CUtilStr& ctxInfo, mrv_CUtilStream* stream,
                                            bool silent);
  // Writes a 32/8 image, top row first. Nothing for a null stream or bitmap;
  // a bitmap without pixels is written as transparent black. The stream
  // reports its own failures, so handler and ctxInfo are not used.
  static void Write(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                    mrv_CUtilStream* stream, const mrv_CUtilBitmap* bitmap);
};
