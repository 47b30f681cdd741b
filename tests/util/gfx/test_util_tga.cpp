/*
 * Exercises reading and writing of uncompressed true-color TGA images. Files are built byte by
 * byte from a Head through HeadBytes and FileOf, wrapped in in-memory streams and passed to Read;
 * the result is compared with the one small image from Picture. Failures are checked in each way
 * Read can answer: a report to the handler, an exception when there is no handler, or a quiet null
 * when its last argument is true. The last group trades files with ImageMagick and stb_image, so
 * that reader and writer are not only checked against each other.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "support/capture_eval.h"
#include "support/counting_stream.h"
#include "support/largest_array.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "sys/sys_alloc.h"
#include "sys/sys_file.h"
#include "util/gfx/util_bitmap.h"
#include "util/gfx/util_tga.h"
#include "util/stream/util_file.h"
#include "util/stream/util_givenstream.h"
#include "util/stream/util_memstream.h"

// stb_image is a peer reader for what Write makes; without it that test
// fails and says what is missing.
#if __has_include(<stb/stb_image.h>)
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#include <stb/stb_image.h>
// The include above also compiles the stb_image functions into this source, so no other source
// linked into the same program may define them again.
#define MRV_TEST_HAVE_STB 1
#else
#define MRV_TEST_HAVE_STB 0
#endif

namespace {

using Bytes = std::vector<unsigned char>;
using Pixels = std::vector<unsigned int>;

// The message codes are spelled out here, so a change to a code on the reader's side makes a test
// fail.
constexpr char c_codeImageType[] = "util/gfx/util_tga.image_type";
constexpr char c_codeColorMapType[] = "util/gfx/util_tga.color_map_type";
constexpr char c_codeBitsPerPixel[] = "util/gfx/util_tga.bits_per_pixel";
constexpr char c_codeImageSize[] = "util/gfx/util_tga.image_size";
constexpr char c_codeImageLimit[] = "util/gfx/util_tga.image_limit";

// The header fields as a test sets them; the bytes are written out here by
// hand, not by the header under test.
struct Head {
  int idLength = 0;
  int colorMapType = 0;
  // Type 2 is uncompressed true-color, the one image type that Read accepts.
  int imageType = 2;
  int colorMapFirst = 0;
  int colorMapLength = 0;
  int colorMapEntrySize = 0;
  int originX = 0;
  int originY = 0;
  int width = 0;
  int height = 0;
  int depth = 32;
  // The low four bits give the number of alpha bits, here 8. Bit 0x20 means top row first and bit
  // 0x10 means right to left, so the default is top row first, left to right.
  int desc = 0x28;
};

// Writes the low byte first, as TGA stores its 16-bit fields. Bits above the lower sixteen are
// dropped.
void Put16(Bytes& out, int value) {
  out.push_back(static_cast<unsigned char>(value & 0xFF));
  out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

// The order and widths of these writes are the file format: eight single bytes in all and five
// 16-bit fields would not fit it, so keep the calls in this order, which gives 18 bytes.
Bytes HeadBytes(const Head& h) {
  Bytes out;
  out.push_back(static_cast<unsigned char>(h.idLength));
  out.push_back(static_cast<unsigned char>(h.colorMapType));
  out.push_back(static_cast<unsigned char>(h.imageType));
  Put16(out, h.colorMapFirst);
  Put16(out, h.colorMapLength);
  out.push_back(static_cast<unsigned char>(h.colorMapEntrySize));
  Put16(out, h.originX);
  Put16(out, h.originY);
  Put16(out, h.width);
  Put16(out, h.height);
  out.push_back(static_cast<unsigned char>(h.depth));
  out.push_back(static_cast<unsigned char>(h.desc));
  return out;
}

// A 5 x 3 picture, top row first, in which every channel of every pixel
// differs, alpha 0 and 255 included.
constexpr int c_picWidth = 5;
constexpr int c_picHeight = 3;

Pixels Picture() {
  Pixels pixels;
  for (unsigned int i = 0; i < c_picWidth * c_picHeight; ++i) {
    // With i up to 14, red ends at 225, green at 102 and blue at 92, so no channel leaves its
    // byte. Red is the lowest byte of a pixel: pixel 0 has red 1, green 200, blue 50 and alpha 0,
    // which makes 0x0032C801.
    const unsigned int r = 16 * i + 1, g = 200 - 7 * i, b = 3 * i + 50;
    // Pixel 1 gets 255 in place of 17, and the others 17 * i, up to 238.
    const unsigned int a = i == 0 ? 0 : i == 1 ? 255 : 17 * i;
    pixels.push_back(r | g << 8 | b << 16 | a << 24);
  }
  return pixels;
}

// What a 24-bit file of the same picture must read back as, since it stores no alpha. The argument
// is a copy, so the caller's pixels stay as they were.
Pixels Opaque(Pixels pixels) {
  for (unsigned int& p : pixels) p |= 0xFF000000u;
  return pixels;
}

// A whole file of the picture: the header, an image id of id bytes, and
// the pixels in the order that h.desc gives, blue, green, red (and alpha).
Bytes FileOf(Head h, const Pixels& picture = Picture(), const Bytes& id = {}) {
  // Width, height and id length are overwritten in this copy of the header, so callers cannot set
  // them to something that disagrees with the bytes that follow.
  h.width = c_picWidth;
  h.height = c_picHeight;
  h.idLength = static_cast<int>(id.size());
  Bytes out = HeadBytes(h);
  out.insert(out.end(), id.begin(), id.end());
  for (int row = 0; row < c_picHeight; ++row) {
    // Without bit 0x20 the bottom row is stored first: row 0 of the file is then y 2 of the
    // picture.
    const int y = (h.desc & 0x20) ? row : c_picHeight - 1 - row;
    for (int col = 0; col < c_picWidth; ++col) {
      const int x = (h.desc & 0x10) ? c_picWidth - 1 - col : col;
      const unsigned int p = picture[static_cast<size_t>(y * c_picWidth + x)];
      out.push_back(static_cast<unsigned char>(p >> 16));
      out.push_back(static_cast<unsigned char>(p >> 8));
      out.push_back(static_cast<unsigned char>(p));
      // Any depth other than 32 is written as three bytes per pixel, also for headers with a depth
      // of 8 or 16 that Read is meant to reject.
      if (h.depth == 32) out.push_back(static_cast<unsigned char>(p >> 24));
    }
  }
  return out;
}

Pixels PixelsOf(const mrv_CUtilPtr<mrv_CUtilBitmap>& bitmap) {
  if (bitmap.IsEmpty() || bitmap->GetPixels() == nullptr) return {};
  const unsigned int* p = bitmap->GetPixels();
  return Pixels(p, p + mrv_CUtilBitmap::GetPixelCntOf(bitmap->GetWidth(), bitmap->GetHeight()));
}

// The array is filled without a check, so width times height must be at least the number of pixels
// given.
mrv_CUtilPtr<mrv_CUtilBitmap> BitmapOf(const Pixels& pixels, int width, int height) {
  mrv_CUtilPtr<mrv_CUtilBitmap> bitmap(new mrv_CUtilBitmap(width, height));
  std::copy(pixels.begin(), pixels.end(), bitmap->GetPixels());
  return bitmap;
}

// A given stream over a copy of the bytes, reporting to handler.
struct Given {
  Given(mrv_CUtilMsgHandler* handler, Bytes data)
      : bytes(std::move(data)),
        stream(new mrv_CUtilGivenStream(handler, "ctx", "tga", static_cast<int>(bytes.size()),
                                        bytes.data())) {}
  // Declared before stream on purpose of order: members are initialized in this order, so the
  // stream gets the size and address of the data already moved in here, and the stream pointer is
  // released first at the end.
  Bytes bytes;
  mrv_CUtilPtr<mrv_CUtilStream> stream;
};

// Forwards all but its size, which it does not know, as a pipe.
class SizelessStream : public mrv_CUtilStreamDeleg {
 public:
  explicit SizelessStream(mrv_CUtilStream* target) : m_target(target) {}
  mrv_CUtilStream* DelegGetTarget() override { return m_target; }
  // A size and a rest of 0 stand for unknown, so Read cannot compare the image with what the
  // stream holds and must go by its pixel limit.
  int64_t GetSize() override { return 0; }
  int64_t GetRest() override { return 0; }

 private:
  // The stream behind this one reads from the bytes of a Given, so the tests declare the Given
  // first and let this wrapper go before it.
  mrv_CUtilPtr<mrv_CUtilStream> m_target;
};

TEST(TgaHeader, ReadsAndWritesTheTwelveFieldsLittleEndian) {
  EXPECT_EQ(mrv_CUtilTgaHeader::GetSize(), 18);
  // The bytes count from 1 to 18, so a swapped field or byte order shows at once: 0x04 followed by
  // 0x05 must become 0x0504.
  const Bytes bytes = {1,    2,    3,    0x04, 0x05, 0x06, 0x07, 8,  0x09,
                       0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 17, 18};
  Given in(nullptr, bytes);
  mrv_CUtilTgaHeader header;
  header.Read(in.stream);
  EXPECT_EQ(header.IdLength, 1);
  EXPECT_EQ(header.ColorMapType, 2);
  EXPECT_EQ(header.ImageType, 3);
  EXPECT_EQ(header.ColorMapFirst, 0x0504);
  EXPECT_EQ(header.ColorMapLength, 0x0706);
  EXPECT_EQ(header.ColorMapEntrySize, 8);
  EXPECT_EQ(header.OriginX, 0x0A09);
  EXPECT_EQ(header.OriginY, 0x0C0B);
  EXPECT_EQ(header.Width, 0x0E0D);
  EXPECT_EQ(header.Height, 0x100F);
  EXPECT_EQ(header.PixelDepth, 17);
  EXPECT_EQ(header.ImageDesc, 18);
  // Exactly 18 bytes are consumed, which leaves a real file at its image id or pixels.
  EXPECT_TRUE(in.stream->IsEnd());

  mrv_CUtilPtr<mrv_CUtilMemStream> out(new mrv_CUtilMemStream(nullptr, "", "out"));
  header.Write(out);
  EXPECT_EQ(Bytes(out->GetData(), out->GetData() + out->GetDataSize()), bytes);
}

TEST(TgaWork, WritesA32BitTopFirstImageInOneBlock) {
  const auto bitmap = BitmapOf({0x80112233u, 0xFF445566u}, 2, 1);
  mrv_CUtilPtr<mrv_CUtilMemStream> out(new mrv_CUtilMemStream(nullptr, "", "out"));
  mrv_CUtilTgaWork::Write(nullptr, "", out, bitmap);
  // After the 18 header bytes the pixel 0x80112233 appears as 11 22 33 80: blue, green, red,
  // alpha. In the bitmap red is the lowest byte, so red and blue change places on the way out and
  // again on the way in.
  const Bytes expected = {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                          0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x20, 0x28,
                          0x11, 0x22, 0x33, 0x80, 0x44, 0x55, 0x66, 0xFF};
  EXPECT_EQ(Bytes(out->GetData(), out->GetData() + out->GetDataSize()), expected);

  // Writing left the position at the end, so the stream must be rewound before it is read.
  out->SetPos(0);
  const auto back = mrv_CUtilTgaWork::Read(nullptr, "", out, false);
  ASSERT_FALSE(back.IsEmpty());
  EXPECT_EQ(PixelsOf(back), (Pixels{0x80112233u, 0xFF445566u}));
  // A 32-bit image gets no property flags from Read, even where its pixels would allow some.
  EXPECT_EQ(back->GetProp(), 0);

  // Nothing to write to or from; a bitmap without pixels is transparent black.
  mrv_CUtilPtr<mrv_CUtilMemStream> other(new mrv_CUtilMemStream(nullptr, "", "other"));
  mrv_CUtilTgaWork::Write(nullptr, "", other, nullptr);
  mrv_CUtilTgaWork::Write(nullptr, "", nullptr, bitmap);
  EXPECT_EQ(other->GetDataSize(), 0);
  // This moves the array out of the bitmap but leaves its size of 2 x 1. Write therefore still
  // makes a full header, followed by 2 * 4 zero bytes.
  mrv_CUtilBitmap taken(*bitmap);
  mrv_CUtilTgaWork::Write(nullptr, "", other, bitmap);
  EXPECT_EQ(Bytes(other->GetData() + 18, other->GetData() + other->GetDataSize()), Bytes(8, 0));
}

TEST(TgaWork, PixelsMoveInOneBlockEachWay) {
  using C = CountingStream;
  mrv_CUtilPtr<C> stream(new C);
  mrv_CUtilTgaWork::Write(nullptr, "", stream, BitmapOf(Picture(), c_picWidth, c_picHeight));
  // Twelve header fields, then the pixels at once.
  ASSERT_EQ(stream->Cnt(C::WriteOp), 13);
  // The 15 pixels of 4 bytes each go out in a single call of 60 bytes.
  EXPECT_EQ(stream->CallsOf(C::WriteOp).back(), (C::Call{C::WriteOp, 60}));

  Head head;
  head.depth = 24;
  head.desc = 0x20;
  const Bytes file = FileOf(head, Picture(), Bytes(3, 'i'));
  // The stream is used again for a hand-built file: emptied, filled, rewound, and its call list
  // cleared so that the writes above do not count.
  stream->Mem().SetDataSize(0);
  stream->Mem().Write(static_cast<int>(file.size()), file.data());
  stream->Mem().SetPos(0);
  stream->ClearCalls();
  EXPECT_FALSE(mrv_CUtilTgaWork::Read(nullptr, "", stream, false).IsEmpty());
  // The size is asked once, before the header; the id is skipped in one go.
  EXPECT_EQ(stream->calls.front(), (C::Call{C::GetRestOp, 0}));
  EXPECT_EQ(stream->Cnt(C::GetRestOp), 1);
  const std::vector<C::Call> reads = stream->CallsOf(C::ReadOp);
  // Twelve reads for the header fields, one for the 3 bytes of the id and one for the 45 bytes of
  // 15 pixels at 3 bytes each.
  ASSERT_EQ(reads.size(), 14u);
  EXPECT_EQ(reads[12], (C::Call{C::ReadOp, 3}));
  EXPECT_EQ(reads[13], (C::Call{C::ReadOp, 45}));
}

TEST(TgaWork, ReadsEveryFormInEveryRowAndColumnOrder) {
  struct Form {
    int depth, alphaBits;
  };
  for (const Form form : {Form{24, 0}, Form{32, 0}, Form{32, 8}}) {
    for (const int order : {0x00, 0x10, 0x20, 0x30}) {
      SCOPED_TRACE(testing::Message()
                   << form.depth << "/" << form.alphaBits << " order 0x" << std::hex << order);
      Head head;
      head.depth = form.depth;
      // FileOf stores the pixels in the order that these bits describe. Whatever the order, Read
      // must return the same picture, top row first and left to right.
      head.desc = order | form.alphaBits;
      ScopedCapture capture;
      Given in(capture.Handler(), FileOf(head));
      const auto bitmap = mrv_CUtilTgaWork::Read(capture.Handler(), "ctx", in.stream, false);
      ASSERT_FALSE(bitmap.IsEmpty());
      EXPECT_EQ(bitmap->GetWidth(), c_picWidth);
      EXPECT_EQ(bitmap->GetHeight(), c_picHeight);
      // 24-bit pixels are opaque; 32/0 keeps the fourth byte as alpha.
      EXPECT_EQ(PixelsOf(bitmap), form.depth == 24 ? Opaque(Picture()) : Picture());
      // The opaque flag is set for 24 bits because Read fills in alpha 255 itself. For 32 bits
      // nothing is claimed about the stored alpha.
      EXPECT_EQ(bitmap->GetProp(), form.depth == 24 ? mrv_CUtilBitmap::c_propOpaque : 0);
      EXPECT_TRUE(in.stream->IsEnd());
      EXPECT_TRUE(capture.Reports().empty());
    }
  }
}

TEST(TgaWork, SkipsTheImageIdAndIgnoresOriginAndColorMapFields) {
  Head head;
  // The color map type stays 0, so these fields describe no data. If Read skipped 300 entries of
  // 24 bits, it would pass over 900 bytes that the file does not have.
  head.colorMapFirst = 7;
  head.colorMapLength = 300;
  head.colorMapEntrySize = 24;
  head.originX = 40;
  head.originY = 50;
  head.depth = 24;
  head.desc = 0x00;
  Given in(nullptr, FileOf(head, Picture(), Bytes{'n', 'a', 'm', 'e'}));
  // The quiet form still returns the image when the file is good.
  const auto bitmap = mrv_CUtilTgaWork::Read(nullptr, "ctx", in.stream, true);
  EXPECT_EQ(PixelsOf(bitmap), Opaque(Picture()));
  EXPECT_TRUE(in.stream->IsEnd());
}

TEST(TgaWork, RejectsOtherImagesWithItsThreeMessages) {
  struct Case {
    Head head;
    const char* code;
    std::vector<std::string> infos;  // after the context info
    const char* text;
  };
  // Builds a header of 1 x 1, so the few bytes added after it below are enough for the pixel.
  auto head = [](int imageType, int colorMapType, int depth, int desc) {
    Head h;
    h.imageType = imageType;
    h.colorMapType = colorMapType;
    h.depth = depth;
    h.desc = desc;
    h.width = 1;
    h.height = 1;
    return h;
  };
  // The checks run in a fixed order: image type, color map type, then bits per pixel. The last
  // number in a bits message is the low four bits of the descriptor, so 0x24 is reported as 4 and
  // 0x20, which only sets the row order, as 0.
  const Case cases[] = {
      {head(10, 0, 32, 0x28),
       c_codeImageType,
       {"tga", "10"},
       "ctx: Stream \"tga\" has image type 10. This is no uncompressed true-color TGA image."},
      // The image type is asked first.
      {head(1, 1, 8, 0x00), c_codeImageType, {"tga", "1"}, nullptr},
      {head(0, 0, 0, 0x00), c_codeImageType, {"tga", "0"}, nullptr},
      {head(2, 1, 24, 0x00),
       c_codeColorMapType,
       {"tga", "1"},
       "ctx: Stream \"tga\" has color map type 1. TGA color maps are not supported."},
      {head(2, 0, 16, 0x01),
       c_codeBitsPerPixel,
       {"tga", "16", "1"},
       "ctx: Stream \"tga\" has 16/1 bits per pixel/alpha. Only 24/0, 32/8 or 32/0 TGA formats "
       "are supported."},
      {head(2, 0, 24, 0x28), c_codeBitsPerPixel, {"tga", "24", "8"}, nullptr},
      {head(2, 0, 32, 0x24), c_codeBitsPerPixel, {"tga", "32", "4"}, nullptr},
      {head(2, 0, 8, 0x20), c_codeBitsPerPixel, {"tga", "8", "0"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code + (" " + c.infos.back()));
    // The pixel bytes are there: only the form is wrong.
    Bytes file = HeadBytes(c.head);
    // Eight bytes are more than the 4 that one 32-bit pixel needs, so the size check cannot be
    // what rejects the file.
    file.resize(file.size() + 8, 0x55);
    {
      ScopedCapture capture;
      Given in(capture.Handler(), file);
      EXPECT_TRUE(mrv_CUtilTgaWork::Read(capture.Handler(), "ctx", in.stream, false).IsEmpty());
      ASSERT_EQ(capture.Reports().size(), 1u);
      const CaptureEval::Report& report = capture.Reports()[0];
      EXPECT_EQ(report.mode, c_mrvMsgModeError);
      EXPECT_EQ(report.Code(), c.code);
      EXPECT_EQ(report.Info(0), "ctx");
      // Info 0 is the context, so the expected values start at info 1. Cases without a text check
      // only the code and the infos.
      for (size_t i = 0; i < c.infos.size(); ++i) {
        EXPECT_EQ(report.Info(static_cast<int>(i + 1)), c.infos[i]);
      }
      if (c.text) {
        EXPECT_EQ(report.Text(), c.text);
      }
    }
    {
      Given in(nullptr, file);
      try {
        mrv_CUtilTgaWork::Read(nullptr, "ctx", in.stream, false);
        ADD_FAILURE() << "nothing thrown";
      } catch (const mrv_CUtilMsg& msg) {
        // The catch also takes derived types, so the exact type is compared here.
        EXPECT_EQ(typeid(msg), typeid(mrv_CUtilMsg));
        EXPECT_EQ(msg.Code, c.code);
      }
    }
    {
      ScopedCapture capture;
      Given in(capture.Handler(), file);
      // The quiet form returns null for the same bytes and must leave the handler without a
      // report.
      EXPECT_TRUE(mrv_CUtilTgaWork::Read(capture.Handler(), "ctx", in.stream, true).IsEmpty());
      EXPECT_TRUE(capture.Reports().empty());
    }
  }
}

TEST(TgaWork, AHeaderLargerThanTheStreamIsRejectedBeforeAllocating) {
  struct Case {
    Bytes file;
    std::vector<std::string> infos;  // after context info and name
  };
  // 40000 * 40000 pixels of 4 bytes make 6400000000, which does not fit 32 bits. The size must be
  // computed in 64 bits, or the wrapped value could pass the comparison with the 4 bytes present.
  Head huge;
  huge.width = 40000;
  huge.height = 40000;
  Bytes hugeFile = HeadBytes(huge);
  hugeFile.resize(hugeFile.size() + 4);
  Bytes shortByOne = FileOf(Head());
  shortByOne.pop_back();
  Head withId;
  withId.depth = 24;
  withId.desc = 0x20;
  // The id's bytes do not count as pixel data.
  Bytes idEatsPixels = FileOf(withId, Picture(), Bytes(3, 'i'));
  // Of the 45 pixel bytes 43 remain. With the 3 id bytes counted in there would be 46, and the
  // image would wrongly seem complete.
  idEatsPixels.resize(idEatsPixels.size() - 2);
  const Case cases[] = {
      {hugeFile, {"40000", "40000", "6400000000", "4"}},
      {shortByOne, {"5", "3", "60", "59"}},
      {idEatsPixels, {"5", "3", "45", "43"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.infos[0] + " x " + c.infos[1]);
    ScopedCapture capture;
    Given in(capture.Handler(), c.file);
    {
      LargestArray largest;
      EXPECT_TRUE(mrv_CUtilTgaWork::Read(capture.Handler(), "ctx", in.stream, false).IsEmpty());
      // The bound leaves room for small arrays, such as those of a message, but not for the pixels
      // of the huge image.
      EXPECT_LT(largest.Get(), 4096u);
    }
    ASSERT_EQ(capture.Reports().size(), 1u);
    const CaptureEval::Report& report = capture.Reports()[0];
    EXPECT_EQ(report.Code(), c_codeImageSize);
    for (size_t i = 0; i < c.infos.size(); ++i) {
      // Infos 0 and 1 are the context and the stream name, so the sizes begin at info 2.
      EXPECT_EQ(report.Info(static_cast<int>(i + 2)), c.infos[i]);
    }
    EXPECT_TRUE(in.stream->IsValid());  // nothing was read past the end

    in.stream->SetPos(0);
    EXPECT_TRUE(mrv_CUtilTgaWork::Read(capture.Handler(), "ctx", in.stream, true).IsEmpty());
    // The count is still 1 after the second, quiet read, so that read added no report.
    EXPECT_EQ(capture.Reports().size(), 1u);
  }
  ScopedCapture capture;
  Given in(capture.Handler(), shortByOne);
  mrv_CUtilTgaWork::Read(capture.Handler(), "ctx", in.stream, false);
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].Text(),
            "ctx: Stream \"tga\" has a 5 x 3 image of 60 bytes, more than the 59 bytes it holds.");
}

TEST(TgaWork, WithoutAKnownSizeOnlyThePixelLimitStandsBeforeAllocating) {
  // 65535 x 65535 is the largest size the header can hold. 16384 x 16385 is 268451840 pixels, one
  // row of 16384 above the limit, so it tests the edge itself.
  for (const auto& [width, height] : {std::pair{65535, 65535}, std::pair{16384, 16385}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    Head head;
    head.width = width;
    head.height = height;
    ScopedCapture capture;
    Given given(capture.Handler(), HeadBytes(head));
    // Only a header lies behind this stream, but its reported size of 0 keeps Read from noticing
    // that the pixels are missing.
    mrv_CUtilPtr<mrv_CUtilStream> in(new SizelessStream(given.stream));
    {
      LargestArray largest;
      EXPECT_TRUE(mrv_CUtilTgaWork::Read(capture.Handler(), "ctx", in, false).IsEmpty());
      EXPECT_LT(largest.Get(), 4096u);
    }
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].Code(), c_codeImageLimit);
    EXPECT_EQ(capture.Reports()[0].Info(4), "268435456");
    EXPECT_EQ(capture.Reports()[0].Text(), "ctx: Stream \"tga\" has a " + std::to_string(width) +
                                               " x " + std::to_string(height) +
                                               " image, more than the 268435456 pixels allowed.");
  }
  // The limit of 268435456 pixels fits a 32-bit int, though four bytes for each of them would not.
  EXPECT_EQ(mrv_CUtilTgaWork::c_maxPixels, 16384 * 16384);
}

TEST(TgaWork, AStreamThatEndsEarlyReportsAndTheImageKeepsZeros) {
  // Only where the size is not known: the stream's own failure, then zeros.
  Bytes file = FileOf(Head());
  // Eight bytes are the last two pixels of a 32-bit file stored top row first, so pixels 13 and 14
  // stay 0 while the 13 before them are read as usual.
  file.resize(file.size() - 8);
  ScopedCapture capture;
  Given given(capture.Handler(), file);
  mrv_CUtilPtr<mrv_CUtilStream> in(new SizelessStream(given.stream));
  const auto bitmap = mrv_CUtilTgaWork::Read(capture.Handler(), "ctx", in, false);
  Pixels expected = Picture();
  expected[13] = expected[14] = 0;
  EXPECT_EQ(PixelsOf(bitmap), expected);
  // The single report comes from the stream. Read adds none of its own and still returns the
  // bitmap.
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].Code(), "util/stream/util_givenstream.read_exceed_eof");
}

TEST(TgaWork, SilentReadNeedsAWholeHeaderAndANullStreamGivesNull) {
  EXPECT_TRUE(mrv_CUtilTgaWork::Read(nullptr, "ctx", nullptr, false).IsEmpty());
  EXPECT_TRUE(mrv_CUtilTgaWork::Read(nullptr, "ctx", nullptr, true).IsEmpty());

  Bytes file = FileOf(Head());
  // One byte less than a header. The quiet form must find this out without moving the position, so
  // the stream can still be read from its start.
  file.resize(17);
  ScopedCapture capture;
  Given in(capture.Handler(), file);
  EXPECT_TRUE(mrv_CUtilTgaWork::Read(capture.Handler(), "ctx", in.stream, true).IsEmpty());
  EXPECT_EQ(in.stream->GetPos(), 0);
  EXPECT_TRUE(capture.Reports().empty());

  // A whole header of an empty image is enough.
  Head empty;
  Given header(capture.Handler(), HeadBytes(empty));
  const auto bitmap = mrv_CUtilTgaWork::Read(capture.Handler(), "ctx", header.stream, true);
  // An image of 0 x 0 gives a bitmap and not null, so a caller can tell an empty image from a
  // rejected one.
  ASSERT_FALSE(bitmap.IsEmpty());
  EXPECT_EQ(bitmap->GetWidth(), 0);
  EXPECT_TRUE(capture.Reports().empty());
}

// Writes the fuzz target's seed corpus, from the same helpers:
//   MRV_TGA_SEED_DIR=fuzz/corpus/tga_read morvane_tests
//       --gtest_also_run_disabled_tests --gtest_filter='TgaWork.DISABLED_WriteFuzzSeeds'
TEST(TgaWork, DISABLED_WriteFuzzSeeds) {
  // The test needs a folder from the environment, and its DISABLED_ prefix keeps googletest from
  // running it unless asked to.
  const char* dir = std::getenv("MRV_TGA_SEED_DIR");
  ASSERT_NE(dir, nullptr) << "MRV_TGA_SEED_DIR names the folder";
  const auto put = [&](const std::string& name, const Bytes& bytes) {
    // The string is built from a range and not from a pointer, since the files contain zero bytes
    // that would end a C string.
    PutFile(std::string(dir) + "/" + name, std::string(bytes.begin(), bytes.end()));
  };
  for (const int depth : {24, 32}) {
    for (const int alphaBits : {0, 8}) {
      // 24 bits with 8 alpha bits is a form that Read rejects, so it is left out here and written
      // below among the bad seeds.
      if (depth == 24 && alphaBits == 8) continue;
      for (const int order : {0x00, 0x10, 0x20, 0x30}) {
        Head head;
        head.depth = depth;
        head.desc = order | alphaBits;
        // Depth 24 without alpha in order 0x10 is named valid_24_0_order1.
        put("valid_" + std::to_string(depth) + "_" + std::to_string(alphaBits) + "_order" +
                std::to_string(order >> 4),
            FileOf(head));
      }
    }
  }
  Head fields;
  fields.colorMapFirst = 7;
  fields.colorMapLength = 300;
  fields.originX = 40;
  put("valid_id_and_fields", FileOf(fields, Picture(), Bytes{'n', 'a', 'm', 'e'}));
  mrv_CUtilPtr<mrv_CUtilMemStream> out(new mrv_CUtilMemStream(nullptr, "", "out"));
  mrv_CUtilTgaWork::Write(nullptr, "", out, BitmapOf({0x80112233u, 0xFF445566u}, 2, 1));
  put("written_2x1", Bytes(out->GetData(), out->GetData() + out->GetDataSize()));
  put("empty_image", HeadBytes(Head()));

  struct Bad {
    const char* name;
    int imageType, colorMapType, depth, desc;
  };
  for (const Bad& b : {Bad{"rle", 10, 0, 32, 0x28}, Bad{"color_mapped", 1, 1, 8, 0x20},
                       Bad{"color_map_type", 2, 1, 24, 0x20}, Bad{"bits_16_1", 2, 0, 16, 0x21},
                       Bad{"bits_24_8", 2, 0, 24, 0x28}, Bad{"bits_32_4", 2, 0, 32, 0x24}}) {
    Head head;
    head.imageType = b.imageType;
    head.colorMapType = b.colorMapType;
    head.depth = b.depth;
    head.desc = b.desc;
    // Full pixel data follows even a bad header, so the header fields decide the rejection and not
    // a missing rest.
    put(std::string("bad_") + b.name, FileOf(head));
  }
  Bytes shortByOne = FileOf(Head());
  shortByOne.pop_back();
  put("short_by_one", shortByOne);
  Bytes header17 = FileOf(Head());
  header17.resize(17);
  put("short_header", header17);
  Head huge;
  huge.width = 40000;
  huge.height = 40000;
  // Just the 18 header bytes, with no pixels behind a claimed 40000 x 40000 image.
  put("huge_header", HeadBytes(huge));
}

// --- ImageMagick and stb_image as peers ------------------------------------

// The program's path through PATH, or "" when it is not there.
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t start = 0;
  // The comparison includes the length itself, so the loop also ends cleanly after the last entry.
  // For "/a:/b" start is 0, then 3, then 6, which is past the length 5. An unset or empty PATH
  // gives one round that finds nothing.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    // Empty entries are skipped, although a shell would take them as the current folder.
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

std::string RgbaOf(const Pixels& pixels) {
  std::string out;
  for (unsigned int p : pixels) {
    // The low byte goes first, so each pixel becomes red, green, blue, alpha, the order of
    // ImageMagick's raw rgba format.
    for (int shift : {0, 8, 16, 24}) out += static_cast<char>((p >> shift) & 0xFF);
  }
  return out;
}

Pixels PixelsOfRgba(const std::string& rgba) {
  Pixels pixels;
  // A group of fewer than four bytes at the end is dropped, so cut-off output shows up as too few
  // pixels.
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const auto byte = [&](size_t k) {
      // The step through unsigned char keeps bytes above 127 from being sign-extended where char
      // is signed, which would set the bits of the higher channels.
      return static_cast<unsigned int>(static_cast<unsigned char>(rgba[i + k]));
    };
    pixels.push_back(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24);
  }
  return pixels;
}

// The file and the TGA reader report to the same handler, so a failure to open shows in the same
// list as a rejected image.
mrv_CUtilPtr<mrv_CUtilBitmap> ReadFile(mrv_CUtilMsgHandler* handler, const std::string& path) {
  mrv_CUtilPtr<mrv_CUtilStream> file(
      new mrv_CUtilFile(handler, "ctx", "", path.c_str(), c_mrvSysFileRead | c_mrvSysFileExisting));
  return mrv_CUtilTgaWork::Read(handler, "ctx", file, false);
}

class TgaPeers : public testing::Test {
 protected:
  void SetUp() override {
    m_convert = FindOnPath("convert");
    // A fatal failure in SetUp keeps the test body from running, so a missing convert fails these
    // tests once and clearly instead of passing them over.
    ASSERT_FALSE(m_convert.empty())
        << "ImageMagick's convert is not on PATH (Debian package imagemagick, which "
           ".ci/install-deps installs)";
  }

  // Runs convert; the test fails when it does.
  std::string Convert(const std::vector<std::string>& args, const std::string& input = "") {
    const RunResult result = RunProgram(m_convert, args, input);
    // This check does not stop the test, so a failed run also returns whatever output there was,
    // and later comparisons may fail too.
    EXPECT_EQ(result.status, 0) << "convert failed: " << result.err;
    return result.out;
  }
  // The pixels as ImageMagick shows the image, its orientation applied.
  Pixels ConvertPixels(const std::string& path) {
    return PixelsOfRgba(Convert({path, "-auto-orient", "-depth", "8", "rgba:-"}));
  }
  // The picture as ImageMagick writes it: alpha off gives 24 bits, on 32.
  void MakeTga(const std::string& path, const std::vector<std::string>& options) {
    // Raw rgba input has no header, so its size and depth must be given before the "rgba:-" that
    // reads it from standard input.
    std::vector<std::string> args = {"-size", "5x3", "-depth", "8", "rgba:-"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(path);
    Convert(args, RgbaOf(Picture()));
  }

  std::string m_convert;
  TempDir m_dir{"test_util_tga_"};
};

TEST_F(TgaPeers, ReadsImageMagicksFilesLikeImageMagick) {
  struct Orient {
    const char* name;
    std::vector<std::string> undo;  // so that the shown image is the picture
    int bits;                       // in the image descriptor
  };
  // The -orient option only marks the image and leaves its pixels alone. They are therefore
  // flipped beforehand, so that turning the image as marked gives the picture back: a file marked
  // BottomLeft is flipped first and stored with neither order bit set.
  const Orient orients[] = {
      {"TopLeft", {}, 0x20},
      {"BottomLeft", {"-flip"}, 0x00},
      {"TopRight", {"-flop"}, 0x30},
      {"BottomRight", {"-rotate", "180"}, 0x10},
  };
  for (const bool alpha : {false, true}) {
    for (const Orient& o : orients) {
      SCOPED_TRACE(std::string(o.name) + (alpha ? " 32" : " 24"));
      const std::string path = m_dir.Path(std::string(o.name) + (alpha ? "32" : "24") + ".tga");
      // The undo steps come first because convert applies its options in the order given.
      std::vector<std::string> options = o.undo;
      for (const char* opt :
           {"-alpha", alpha ? "on" : "off", "-type", alpha ? "TrueColorAlpha" : "TrueColor",
            "-compress", "none", "-orient", o.name}) {
        options.push_back(opt);
      }
      MakeTga(path, options);
      const std::string file = GetFile(path);
      ASSERT_GE(file.size(), 18u);
      // Offsets 16 and 17 are the last two header bytes, depth and descriptor. They are checked to
      // make sure that convert really wrote the form this case is about.
      EXPECT_EQ(file[16], alpha ? 32 : 24);
      EXPECT_EQ(file[17], o.bits | (alpha ? 8 : 0));

      ScopedCapture capture;
      const auto bitmap = ReadFile(capture.Handler(), path);
      const Pixels expected = alpha ? Picture() : Opaque(Picture());
      // ImageMagick's own view is compared with the picture too, so a wrongly prepared input can
      // be told from a wrong result of Read.
      EXPECT_EQ(ConvertPixels(path), expected);
      EXPECT_EQ(PixelsOf(bitmap), expected);
      EXPECT_TRUE(capture.Reports().empty());
    }
  }
}

TEST_F(TgaPeers, ImagesWrittenHereReadBackInImageMagickAndStb) {
  const std::string path = m_dir.Path("written.tga");
  {
    // The inner block drops the file object before convert opens the same path.
    mrv_CUtilPtr<mrv_CUtilFile> file(new mrv_CUtilFile(
        nullptr, "", "", path.c_str(), c_mrvSysFileCreate | c_mrvSysFileWrite | c_mrvSysFileEmpty));
    mrv_CUtilTgaWork::Write(nullptr, "", file, BitmapOf(Picture(), c_picWidth, c_picHeight));
  }
  EXPECT_EQ(ConvertPixels(path), Picture());
  EXPECT_EQ(Convert({path, "-format", "%w %h %[channels]", "info:"}), "5 3 srgba");

#if MRV_TEST_HAVE_STB
  const std::string file = GetFile(path);
  int width = 0, height = 0, channels = 0;
  stbi_uc* rgba =
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(file.data()),
                            static_cast<int>(file.size()), &width, &height, &channels, 4);
  ASSERT_NE(rgba, nullptr) << stbi_failure_reason();
  EXPECT_EQ(width, c_picWidth);
  EXPECT_EQ(height, c_picHeight);
  // The final argument 4 asks stb_image for four channels in its output, while channels tells how
  // many the file itself has, so this checks the written depth.
  EXPECT_EQ(channels, 4);
  // The result has no length of its own; 4 * 5 * 3 is the 60 bytes that its width and height
  // imply.
  EXPECT_EQ(PixelsOfRgba(std::string(reinterpret_cast<char*>(rgba), 4 * 5 * 3)), Picture());
  stbi_image_free(rgba);
#else
  FAIL() << "stb/stb_image.h is missing (Debian package libstb-dev, which .ci/install-deps "
            "installs)";
#endif
}

TEST_F(TgaPeers, RejectsImageMagicksRunLengthImage) {
  const std::string path = m_dir.Path("rle.tga");
  // The pixels are in a form Read could otherwise take, and only the run-length compression
  // changes the image type, from 2 to 10.
  MakeTga(path, {"-alpha", "on", "-type", "TrueColorAlpha", "-compress", "RLE"});
  ScopedCapture capture;
  EXPECT_TRUE(ReadFile(capture.Handler(), path).IsEmpty());
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].Code(), c_codeImageType);
  EXPECT_EQ(capture.Reports()[0].Info(2), "10");
}

}  // namespace
