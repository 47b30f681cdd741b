/*
 * Allocates, hands over, copies and draws on arrays of 32-bit pixels. Alloc, or a constructor that
 * is given an array, sets the size and the pixels that the other methods work on. ClearRect and
 * BlitRect cut their rectangle in 64 bits and pass the rest to the Noclip forms, which address the
 * array directly and rely on the rectangle lying inside. A bitmap can have a size but no array, so
 * the methods that touch pixels test for one first. Drawing does not update the property bits;
 * CalcProp must run again for that.
 */
#include "util/gfx/util_bitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "sys/sys_alloc.h"

namespace {

unsigned int* NewPixels(size_t cnt) {
  return static_cast<unsigned int*>(mrv_SysNewArrayFunc(cnt * sizeof(unsigned int)));
}

}  // namespace

mrv_CUtilBitmap::mrv_CUtilBitmap(int width, int height) { Alloc(width, height); }

mrv_CUtilBitmap::mrv_CUtilBitmap(int width, int height, unsigned int colour) {
  Alloc(width, height);
  Clear(colour);
}

mrv_CUtilBitmap::mrv_CUtilBitmap(int width, int height, unsigned int* pixels, int prop)
    : m_width(width), m_height(height), m_pixels(pixels), m_prop(prop) {}

mrv_CUtilBitmap::mrv_CUtilBitmap(int width, int height, mrv_CUtilOwnArray<unsigned int>& pixels,
                                 int prop)
    : m_width(width), m_height(height), m_pixels(pixels), m_prop(prop) {}

// The property bits stay with other as well as its size; only the array moves. The base is built
// afresh instead of being copied from other.
mrv_CUtilBitmap::mrv_CUtilBitmap(mrv_CUtilBitmap& other)
    : mrv_CUtilPtrBase(),
      m_width(other.m_width),
      m_height(other.m_height),
      m_pixels(other.m_pixels),
      m_prop(other.m_prop) {}

mrv_CUtilBitmap& mrv_CUtilBitmap::operator=(mrv_CUtilBitmap& other) {
  if (&other != this) {
    m_width = other.m_width;
    m_height = other.m_height;
    m_pixels = other.m_pixels;
    m_prop = other.m_prop;
  }
  return *this;
}

mrv_CUtilBitmap::~mrv_CUtilBitmap() = default;

size_t mrv_CUtilBitmap::GetPixelCntOf(int width, int height) {
  // Negative sizes must end here, since the casts below would turn them into huge counts. Both
  // factors are widened before multiplying because 65536 x 65536 overflows an int.
  if (width <= 0 || height <= 0) return 0;
  return static_cast<size_t>(width) * static_cast<size_t>(height);
}

void mrv_CUtilBitmap::Alloc(int width, int height) {
  // The old array goes first, so that the two never live at once.
  m_pixels.Reset();
  // The size is stored before allocating because GetPixelCnt reads it from the members. A size of
  // 0 or less is kept as given and asks for 0 bytes.
  m_width = width;
  m_height = height;
  m_prop = 0;
  m_pixels.Assign(NewPixels(GetPixelCnt()));
}

mrv_CUtilPtr<mrv_CUtilBitmap> mrv_CUtilBitmap::CreateCopy() const {
  unsigned int* pixels = nullptr;
  // A missing array stays missing in the copy, which still gets the size and the properties.
  // Otherwise the new array passes to the copy, which owns it from then on.
  if (m_pixels.Get() != nullptr) {
    const size_t cnt = GetPixelCnt();
    pixels = NewPixels(cnt);
    if (cnt != 0) std::memcpy(pixels, m_pixels.Get(), cnt * sizeof(unsigned int));
  }
  return mrv_UtilNewPtr<mrv_CUtilBitmap>(m_width, m_height, pixels, m_prop);
}

void mrv_CUtilBitmap::CalcProp() {
  // Without an array nothing is known; an empty array has every property.
  if (m_pixels.Get() == nullptr) {
    m_prop = 0;
    return;
  }
  const unsigned int* p = m_pixels.Get();
  const size_t cnt = GetPixelCnt();
  uint32_t all = 0xFFFFFFFFu;  // the bits set in every pixel
  uint32_t any = 0;            // the bits set in some pixel
  uint32_t shiftXor = 0;
  bool alphaBinary = true;
  for (size_t i = 0; i < cnt; ++i) {
    const uint32_t pixel = p[i];
    all &= pixel;
    any |= pixel;
    // Collected with OR, so a bit that one pixel sets stays set to the end.
    shiftXor |= pixel ^ (pixel << 8);
    const uint32_t alpha = pixel >> 24;
    alphaBinary = alphaBinary && (alpha == 0 || alpha == 0xFF);
  }
  // If every pixel is 0xFF000000, the result is 0x17: opaque, binary alpha, no colour and the
  // shift bit, but not zero. If every pixel is 0, it is 0x36, with the zero bit in place of
  // opaque.
  int prop = 0;
  if ((all >> 24) == 0xFF) prop |= c_propOpaque;
  if (alphaBinary) prop |= c_propAlphaBinary;
  if ((any & 0xFFFFFF) == 0) prop |= c_propNoColour;
  if ((shiftXor & 0xFFFFFF) == 0) prop |= c_propShiftXorZero;
  if (any == 0) prop |= c_propZero;
  m_prop = prop;
}

void mrv_CUtilBitmap::Clear(unsigned int colour) {
  if (m_pixels.Get() == nullptr) return;
  std::fill_n(m_pixels.Get(), GetPixelCnt(), colour);
}

void mrv_CUtilBitmap::ClearRectNoclip(int x, int y, int w, int h, unsigned int colour) {
  if (w <= 0 || h <= 0 || m_pixels.Get() == nullptr) return;
  unsigned int* row = m_pixels.Get() + static_cast<size_t>(y) * static_cast<size_t>(m_width) +
                      static_cast<size_t>(x);
  for (int i = 0; i < h; ++i, row += m_width) std::fill_n(row, w, colour);
}

void mrv_CUtilBitmap::ClearRect(int x, int y, int w, int h, unsigned int colour) {
  if (!HasPixels()) return;
  // In 64 bits, so that x + w cannot overflow.
  const int64_t x0 = std::max<int64_t>(x, 0);
  const int64_t y0 = std::max<int64_t>(y, 0);
  // With a width of 10, x = -3 and w = 5 give x0 = 0 and x1 = 2, so two columns are filled.
  const int64_t x1 = std::min<int64_t>(int64_t{x} + w, m_width);
  const int64_t y1 = std::min<int64_t>(int64_t{y} + h, m_height);
  if (x1 <= x0 || y1 <= y0) return;
  ClearRectNoclip(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                  static_cast<int>(y1 - y0), colour);
}

void mrv_CUtilBitmap::BlitRectNoclip(const mrv_CUtilBitmap* src, int destX, int destY, int srcX,
                                     int srcY, int w, int h) {
  if (w <= 0 || h <= 0 || src == nullptr || m_pixels.Get() == nullptr ||
      src->m_pixels.Get() == nullptr) {
    return;
  }
  const ptrdiff_t destStride = m_width;
  const ptrdiff_t srcStride = src->m_width;
  unsigned int* dest = m_pixels.Get() + destY * destStride + destX;
  const unsigned int* from = src->m_pixels.Get() + srcY * srcStride + srcX;
  const size_t rowBytes = static_cast<size_t>(w) * sizeof(unsigned int);
  // Within one bitmap a copy downwards must start at the bottom row, or it
  // would read rows it has already written; memmove handles each row.
  if (src == this && destY > srcY) {
    for (int i = h - 1; i >= 0; --i)
      std::memmove(dest + i * destStride, from + i * srcStride, rowBytes);
  } else {
    // Copying upwards, the rows still to be read lie below those written, so top to bottom is
    // right. With destY equal to srcY each row overlaps only itself and the order does not matter.
    for (int i = 0; i < h; ++i) std::memmove(dest + i * destStride, from + i * srcStride, rowBytes);
  }
}

void mrv_CUtilBitmap::BlitRect(const mrv_CUtilBitmap* src, int destX, int destY, int srcX, int srcY,
                               int w, int h) {
  if (src == nullptr || !HasPixels() || !src->HasPixels()) return;
  int64_t dx = destX, dy = destY, sx = srcX, sy = srcY, cw = w, ch = h;
  // Each cut at a left or top edge moves both corners by the same amount.
  if (sx < 0) {
    // With srcX = -2, destX = 0 and w = 5, the copy becomes source column 0 to destination column
    // 2, three pixels wide.
    dx -= sx;
    cw += sx;
    sx = 0;
  }
  if (sy < 0) {
    dy -= sy;
    ch += sy;
    sy = 0;
  }
  // This cut can only increase sx, so the source corner stays at 0 or more after the cuts above.
  if (dx < 0) {
    sx -= dx;
    cw += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy -= dy;
    ch += dy;
    dy = 0;
  }
  // The right and bottom edges only shorten the size. A corner beyond an edge makes it 0 or
  // negative; a positive size means both corners lie inside, so the casts to int lose nothing.
  cw = std::min({cw, int64_t{src->m_width} - sx, int64_t{m_width} - dx});
  ch = std::min({ch, int64_t{src->m_height} - sy, int64_t{m_height} - dy});
  if (cw <= 0 || ch <= 0) return;
  BlitRectNoclip(src, static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(sx),
                 static_cast<int>(sy), static_cast<int>(cw), static_cast<int>(ch));
}

void mrv_CUtilBitmap::ScaleSample(const mrv_CUtilBitmap* src) {
  // This test also keeps the divisions below from dividing by 0.
  if (!HasPixels()) return;
  if (src == nullptr || !src->HasPixels()) {
    Clear(0);
    return;
  }
  const int64_t sw = src->m_width, sh = src->m_height;
  // 64-bit steps: in 32 bits a source of 32768 or more pixels would overflow.
  const int64_t stepX = (sw << 16) / m_width;
  const int64_t stepY = (sh << 16) / m_height;
  const unsigned int* from = src->m_pixels.Get();
  unsigned int* dest = m_pixels.Get();
  int64_t posY = 0;
  for (int i = 0; i < m_height; ++i, posY += stepY) {
    // The upper bits of a position are the source index. Scaling 3 columns to 2 gives a step of
    // 98304, or 1.5, and takes columns 0 and 1; scaling 2 to 4 gives a step of 0.5 and takes 0, 0,
    // 1, 1.
    const unsigned int* row = from + std::min(posY >> 16, sh - 1) * sw;
    int64_t posX = 0;
    for (int j = 0; j < m_width; ++j, posX += stepX) *dest++ = row[std::min(posX >> 16, sw - 1)];
  }
}
