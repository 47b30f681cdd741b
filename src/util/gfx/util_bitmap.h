#pragma once

#include <cstddef>

#include "util/base/util_config.h"
#include "util/base/util_ownarray.h"
#include "util/base/util_ptr.h"

// A counted image of 32-bit pixels 0xAABBGGRR (red in the low byte, alpha
// 255 opaque), row by row from the top, each row left to right. The pixel
// array comes from mrv_SysNewArrayFunc and may be missing: a bitmap whose
// array was taken over keeps its width and height, and the operations that
// clip leave it alone. The properties summarise the pixels (see CalcProp);
// the drawing operations leave them as they are.
class MRV_UTIL_API mrv_CUtilBitmap : public mrv_CUtilPtrBase {
 public:
  // Property bits, each set when it holds for every pixel; 0 means nothing
  // is known.
  static constexpr int c_propOpaque = 0x01;       // alpha 255
  static constexpr int c_propAlphaBinary = 0x02;  // alpha 0 or 255
  static constexpr int c_propNoColour = 0x04;     // red, green and blue 0
  // The low 24 bits of pixel ^ (pixel << 8) are 0: red 0, green equal to
  // red, blue equal to green. That asks the same as c_propNoColour, but the
  // bit is part of the format that users of the properties know.
  static constexpr int c_propShiftXorZero = 0x10;
  static constexpr int c_propZero = 0x20;  // the whole pixel 0

  // 0 x 0, no pixels.
  mrv_CUtilBitmap() = default;
  // Pixels with unspecified content.
  mrv_CUtilBitmap(int width, int height);
  mrv_CUtilBitmap(int width, int height, unsigned int colour);
  // Takes the array, which holds width x height pixels or is null.
  mrv_CUtilBitmap(int width, int height, unsigned int* pixels, int prop);
  // Takes the array out of pixels, which is left empty.
  mrv_CUtilBitmap(int width, int height, mrv_CUtilOwnArray<unsigned int>& pixels, int prop);
  // Take over other's array; other keeps its width and height.
  mrv_CUtilBitmap(mrv_CUtilBitmap& other);
  mrv_CUtilBitmap& operator=(mrv_CUtilBitmap& other);
  // A const bitmap cannot give its array away.
  mrv_CUtilBitmap(const mrv_CUtilBitmap&) = delete;
  mrv_CUtilBitmap& operator=(const mrv_CUtilBitmap&) = delete;
  ~mrv_CUtilBitmap() override;

  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  // Null when there is no array.
  unsigned int* GetPixels() const { return m_pixels.Get(); }
  int GetProp() const { return m_prop; }
  void SetProp(int prop) { m_prop = prop; }

  // New dimensions and a new array with unspecified content; properties 0.
  void Alloc(int width, int height);
  mrv_CUtilPtr<mrv_CUtilBitmap> CreateCopy() const;
  void CalcProp();

  void Clear(unsigned int colour);
  // Nothing when w or h is 0 or less; otherwise the rectangle lies inside.
  void ClearRectNoclip(int x, int y, int w, int h, unsigned int colour);
  // The part of the rectangle inside the bitmap.
  void ClearRect(int x, int y, int w, int h, unsigned int colour);
  // Copies w x h pixels from (srcX, srcY) of src to (destX, destY) of this
  // bitmap; src may be this bitmap, the rectangles may overlap. Nothing
  // when w or h is 0 or less; otherwise both rectangles lie inside.
  void BlitRectNoclip(const mrv_CUtilBitmap* src, int destX, int destY, int srcX, int srcY, int w,
                      int h);
  // The same for the part that lies inside both bitmaps; every pixel copied
  // lands where it would without clipping. Nothing for a null src.
  void BlitRect(const mrv_CUtilBitmap* src, int destX, int destY, int srcX, int srcY, int w, int h);
  // Fills this bitmap, at its own size, with the nearest source pixels
  // (16.16 fixed-point steps). A missing or empty source clears it to 0.
  void ScaleSample(const mrv_CUtilBitmap* src);

  // width x height, 0 when either is 0 or less.
  static size_t GetPixelCntOf(int width, int height);

 private:
  size_t GetPixelCnt() const { return GetPixelCntOf(m_width, m_height); }
  bool HasPixels() const { return m_pixels.Get() != nullptr && GetPixelCnt() != 0; }

  int m_width = 0;
  int m_height = 0;
  mrv_CUtilOwnArray<unsigned int> m_pixels;
  int m_prop = 0;
};
