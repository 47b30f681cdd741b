/*
 * Turns uncompressed true-colour TGA streams into bitmaps and back. Reading takes the header
 * first, refuses formats it cannot convert, skips the image id and compares the claimed size with
 * the stream and a fixed limit before it allocates. ConvertPixels then reorders the bytes and rows
 * into bitmap order. Writing goes the other way with a single format, building all the pixel bytes
 * in memory before they go out. Refusals pass through Raise, after which the reader returns null.
 */
#include "util/gfx/util_tga.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <initializer_list>

#include "util/base/util_msgutil.h"
#include "util/base/util_ownarray.h"

namespace {

// Infos: context info, stream name, image type.
constexpr char c_codeImageType[] = "util/gfx/util_tga.image_type";
// The bracketed numbers count the infos from 0, so [1] is the stream name and the context info
// does not appear in the text. The infos of each Raise call must keep the order listed above its
// code.
constexpr char c_templImageType[] =
    "Stream \"[1]\" has image type [2]. This is no uncompressed true-color TGA image.";
// Infos: context info, stream name, colour map type.
constexpr char c_codeColorMapType[] = "util/gfx/util_tga.color_map_type";
constexpr char c_templColorMapType[] =
    "Stream \"[1]\" has color map type [2]. TGA color maps are not supported.";
// Infos: context info, stream name, pixel depth, alpha bits.
constexpr char c_codeBitsPerPixel[] = "util/gfx/util_tga.bits_per_pixel";
constexpr char c_templBitsPerPixel[] =
    "Stream \"[1]\" has [2]/[3] bits per pixel/alpha. Only 24/0, 32/8 or 32/0 TGA formats are "
    "supported.";
// Infos: context info, stream name, width, height, bytes of pixel data,
// bytes the stream holds after the header and the image id.
constexpr char c_codeImageSize[] = "util/gfx/util_tga.image_size";
constexpr char c_templImageSize[] =
    "Stream \"[1]\" has a [2] x [3] image of [4] bytes, more than the [5] bytes it holds.";
// Infos: context info, stream name, width, height, most pixels allowed.
constexpr char c_codeImageLimit[] = "util/gfx/util_tga.image_limit";
constexpr char c_templImageLimit[] =
    "Stream \"[1]\" has a [2] x [3] image, more than the [4] pixels allowed.";

constexpr int c_imageTypeTrueColor = 2;

// All 64 bits: StrOfInt64s prints only the low 32, and a claimed data size
// reaches 2^34.
mrv_CUtilStr StrOf(int64_t value) {
  // The longest 64-bit value takes 20 characters. to_chars writes no terminator, so one byte is
  // held back for the 0 placed at the end it returns.
  char buf[24];
  *std::to_chars(buf, buf + sizeof buf - 1, value).ptr = 0;
  return buf;
}

// Reported unless silent; the caller then gives null.
void Raise(mrv_CUtilMsgHandler* handler, bool silent, const char* code, const char* templ,
           std::initializer_list<mrv_CUtilStr> infos) {
  // This may return after reporting, so each caller needs its own return of null after the call.
  if (!silent) mrv_UtilMsgReportOrThrow(handler, mrv_CUtilMsg(code, templ, infos));
}

// File pixels (blue, green, red and for 4 bytes alpha) into bitmap pixels,
// top row first, left to right.
void ConvertPixels(const unsigned char* file, int bytesPerPixel, int width, int height,
                   bool topFirst, bool rightToLeft, unsigned int* pixels) {
  for (int row = 0; row < height; ++row) {
    // The file pointer only moves forward; the destination row is what changes. In a bottom-first
    // image of height 3, file row 0 goes to bitmap row 2.
    const int destRow = topFirst ? row : height - 1 - row;
    unsigned int* dest = pixels + static_cast<size_t>(destRow) * static_cast<size_t>(width);
    ptrdiff_t step = 1;
    if (rightToLeft) {
      dest += width - 1;
      step = -1;
    }
    // The fourth byte becomes the alpha in 32/0 images as well as in 32/8 ones. It is made
    // unsigned before the shift because 255 << 24 does not fit an int.
    if (bytesPerPixel == 4) {
      for (int col = 0; col < width; ++col, file += 4, dest += step) {
        *dest =
            file[2] | (file[1] << 8) | (file[0] << 16) | (static_cast<unsigned int>(file[3]) << 24);
      }
    } else {
      // The file bytes 10 20 30 (hex) become 0xFF102030. Alpha is set to 255 here, which is what
      // lets Read mark 24-bit images as opaque.
      for (int col = 0; col < width; ++col, file += 3, dest += step) {
        *dest = file[2] | (file[1] << 8) | (file[0] << 16) | 0xFF000000u;
      }
    }
  }
}

}  // namespace

void mrv_CUtilTgaHeader::Read(mrv_CUtilStream* stream) {
  using Bin = mrv_CUtilStreamBin;
  // Field by field, because the struct can have padding in front of its 16-bit fields and so need
  // not match the stream layout. Six single bytes and six 16-bit fields make the 18 of GetSize.
  IdLength = Bin::ReadInt8u(stream);
  ColorMapType = Bin::ReadInt8u(stream);
  ImageType = Bin::ReadInt8u(stream);
  ColorMapFirst = Bin::ReadInt16uLitEndian(stream);
  ColorMapLength = Bin::ReadInt16uLitEndian(stream);
  ColorMapEntrySize = Bin::ReadInt8u(stream);
  OriginX = Bin::ReadInt16uLitEndian(stream);
  OriginY = Bin::ReadInt16uLitEndian(stream);
  Width = Bin::ReadInt16uLitEndian(stream);
  Height = Bin::ReadInt16uLitEndian(stream);
  PixelDepth = Bin::ReadInt8u(stream);
  ImageDesc = Bin::ReadInt8u(stream);
}

void mrv_CUtilTgaHeader::Write(mrv_CUtilStream* stream) const {
  using Bin = mrv_CUtilStreamBin;
  // The order and widths must stay the same as in Read.
  Bin::WriteInt8u(stream, IdLength);
  Bin::WriteInt8u(stream, ColorMapType);
  Bin::WriteInt8u(stream, ImageType);
  Bin::WriteInt16uLitEndian(stream, ColorMapFirst);
  Bin::WriteInt16uLitEndian(stream, ColorMapLength);
  Bin::WriteInt8u(stream, ColorMapEntrySize);
  Bin::WriteInt16uLitEndian(stream, OriginX);
  Bin::WriteInt16uLitEndian(stream, OriginY);
  Bin::WriteInt16uLitEndian(stream, Width);
  Bin::WriteInt16uLitEndian(stream, Height);
  Bin::WriteInt8u(stream, PixelDepth);
  Bin::WriteInt8u(stream, ImageDesc);
}

mrv_CUtilPtr<mrv_CUtilBitmap> mrv_CUtilTgaWork::Read(mrv_CUtilMsgHandler* handler,
                                                     const mrv_CUtilStr& ctxInfo,
                                                     mrv_CUtilStream* stream, bool silent) {
  if (stream == nullptr) return nullptr;
  // Asked before anything is read, so the number still includes the header and the image id; both
  // are subtracted below.
  const int64_t rest = stream->GetRest();
  if (silent && rest < mrv_CUtilTgaHeader::GetSize()) return nullptr;
  mrv_CUtilTgaHeader header;
  header.Read(stream);
  const mrv_CUtilStr name = mrv_CUtilStream::GetNameOf(stream);
  if (header.ImageType != c_imageTypeTrueColor) {
    Raise(handler, silent, c_codeImageType, c_templImageType,
          {ctxInfo, name, StrOf(header.ImageType)});
    return nullptr;
  }
  if (header.ColorMapType != 0) {
    Raise(handler, silent, c_codeColorMapType, c_templColorMapType,
          {ctxInfo, name, StrOf(header.ColorMapType)});
    return nullptr;
  }
  // With no colour map, the pixel data follows directly after the image id. An id length of 0 is
  // normal.
  mrv_CUtilStreamWork::Ignore(header.IdLength, stream);
  const int depth = header.PixelDepth;
  // A descriptor of 0x28 gives 8 alpha bits, the rest being row and column order. That passes with
  // a depth of 32 and is refused with 24.
  const int alphaBits = header.ImageDesc & mrv_CUtilTgaHeader::c_descAlphaMask;
  if (!(depth == 24 && alphaBits == 0) && !(depth == 32 && (alphaBits == 0 || alphaBits == 8))) {
    Raise(handler, silent, c_codeBitsPerPixel, c_templBitsPerPixel,
          {ctxInfo, name, StrOf(depth), StrOf(alphaBits)});
    return nullptr;
  }

  // A damaged header may claim up to 4G pixels: check before allocating.
  const int width = header.Width;
  const int height = header.Height;
  const int bytesPerPixel = depth / 8;
  // Widened before multiplying: 65535 x 65535 does not fit an int.
  const int64_t pixelCnt = int64_t{width} * height;
  const int64_t dataSize = pixelCnt * bytesPerPixel;
  if (rest > 0) {
    // A 100 x 100 image with 24 bits needs 30000 bytes, so without an id rest must be at least
    // 30018. Extra bytes after the pixels are accepted. The lower bound of 0 keeps a stream
    // shorter than its header from showing a negative size in the message.
    const int64_t held =
        std::max<int64_t>(rest - mrv_CUtilTgaHeader::GetSize() - header.IdLength, 0);
    if (dataSize > held) {
      Raise(handler, silent, c_codeImageSize, c_templImageSize,
            {ctxInfo, name, StrOf(width), StrOf(height), StrOf(dataSize), StrOf(held)});
      return nullptr;
    }
  }
  // This applies even when the stream does not know its size, and then it is the only bound on the
  // allocations below.
  if (pixelCnt > c_maxPixels) {
    Raise(handler, silent, c_codeImageLimit, c_templImageLimit,
          {ctxInfo, name, StrOf(width), StrOf(height), StrOf(c_maxPixels)});
    return nullptr;
  }

  // At most 4 x 2^28 bytes: fits the int of Read.
  mrv_CUtilOwnArray<unsigned char> data;
  data.Alloc(static_cast<int>(dataSize));
  stream->Read(static_cast<int>(dataSize), data);
  mrv_CUtilOwnArray<unsigned int> pixels;
  pixels.Alloc(static_cast<int>(pixelCnt));
  ConvertPixels(data, bytesPerPixel, width, height,
                (header.ImageDesc & mrv_CUtilTgaHeader::c_descTopFirst) != 0,
                (header.ImageDesc & mrv_CUtilTgaHeader::c_descRightToLeft) != 0, pixels);
  // The file bytes are no longer needed, so they are freed before the bitmap object is made.
  data.Reset();
  // The bitmap takes over the pixel array. For 32-bit images the alpha values have not been
  // examined, so the properties are 0, meaning unknown, until CalcProp is called.
  return mrv_UtilNewPtr<mrv_CUtilBitmap>(width, height, pixels,
                                         bytesPerPixel == 3 ? mrv_CUtilBitmap::c_propOpaque : 0);
}

void mrv_CUtilTgaWork::Write(mrv_CUtilMsgHandler*, const mrv_CUtilStr&, mrv_CUtilStream* stream,
                             const mrv_CUtilBitmap* bitmap) {
  if (stream == nullptr || bitmap == nullptr) return;
  mrv_CUtilTgaHeader header;
  header.ImageType = c_imageTypeTrueColor;
  header.Width = static_cast<uint16_t>(bitmap->GetWidth());
  header.Height = static_cast<uint16_t>(bitmap->GetHeight());
  header.PixelDepth = 32;
  // 0x28: 8 alpha bits, top row first, left to right. This matches the bitmap's own order, so the
  // loop below needs no reordering of rows.
  header.ImageDesc = 8 | mrv_CUtilTgaHeader::c_descTopFirst;
  header.Write(stream);

  const size_t cnt = mrv_CUtilBitmap::GetPixelCntOf(bitmap->GetWidth(), bitmap->GetHeight());
  const size_t size = cnt * 4;
  // Allocated directly because size is a size_t and may exceed an int. The owner on the next line
  // frees the array on every way out, including an exception from the stream.
  unsigned char* data = static_cast<unsigned char*>(mrv_SysNewArrayFunc(size));
  mrv_CUtilOwnArray<unsigned char> owner(data);
  const unsigned int* pixels = bitmap->GetPixels();
  // A bitmap whose array was taken over still has its width and height, so the full number of
  // pixels is written to match the header.
  if (pixels == nullptr) {
    std::memset(data, 0, size);
  } else {
    for (size_t i = 0; i < cnt; ++i) {
      const unsigned int pixel = pixels[i];
      // The reverse of ConvertPixels: 0xFF102030 is stored as the bytes 10 20 30 FF.
      data[4 * i] = static_cast<unsigned char>(pixel >> 16);
      data[4 * i + 1] = static_cast<unsigned char>(pixel >> 8);
      data[4 * i + 2] = static_cast<unsigned char>(pixel);
      data[4 * i + 3] = static_cast<unsigned char>(pixel >> 24);
    }
  }
  // One Write, unless the image is beyond what one int can count.
  constexpr size_t c_maxWrite = size_t{1} << 30;
  // A size of 1.5 x 2^30 bytes goes out as 2^30 and then 2^29. An empty image writes nothing after
  // the header.
  for (size_t done = 0; done < size;) {
    const size_t part = std::min(size - done, c_maxWrite);
    stream->Write(static_cast<int>(part), data + done);
    done += part;
  }
}
