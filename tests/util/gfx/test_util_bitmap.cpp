/*
 * Exercises a bitmap class that owns an array of 32-bit pixels: who holds and frees the array, how
 * its property flags are derived, how clears and blits are clipped, and which source pixels
 * scaling picks. Pictures go in as rows of characters through BitmapOf and come out through
 * RowsOf, so an expected result reads as a small drawing, while PixelsOf gives the raw values. The
 * ownership tests keep their bitmaps in an inner block and ask AllocCounter after it, once the
 * destructors have run. Copying moves the array, which several tests use to get a bitmap with a
 * size but no pixels.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <type_traits>
#include <vector>

#include "support/alloc_counter.h"
#include "sys/sys_alloc.h"
#include "util/gfx/util_bitmap.h"

namespace {

using Pixels = std::vector<unsigned int>;

// A const bitmap cannot hand its array over.
static_assert(!std::is_constructible_v<mrv_CUtilBitmap, const mrv_CUtilBitmap&>);
static_assert(!std::is_assignable_v<mrv_CUtilBitmap&, const mrv_CUtilBitmap&>);

// Gives an empty vector for a bitmap without an array, whatever its size, so a null pointer is
// never read.
Pixels PixelsOf(const mrv_CUtilBitmap& bitmap) {
  const unsigned int* p = bitmap.GetPixels();
  return p ? Pixels(p, p + mrv_CUtilBitmap::GetPixelCntOf(bitmap.GetWidth(), bitmap.GetHeight()))
           : Pixels();
}

// The bitmap or owner that receives this array frees it, so it comes from mrv_SysNewArrayFunc and
// not from a plain new[]. The caller must hand it on exactly once.
unsigned int* NewArray(const Pixels& pixels) {
  auto* array =
      static_cast<unsigned int*>(mrv_SysNewArrayFunc(pixels.size() * sizeof(unsigned int)));
  std::copy(pixels.begin(), pixels.end(), array);
  return array;
}

// Pictures as rows of characters: '.' is pixel 0, any other character c the
// pixel c, so that a rectangle of letters shows where each pixel came from.
mrv_CUtilBitmap BitmapOf(const std::vector<std::string>& rows) {
  // The width is taken from the first row alone, so rows must not be empty and all rows need the
  // same length.
  Pixels pixels;
  for (const std::string& row : rows) {
    for (char c : row) pixels.push_back(c == '.' ? 0u : static_cast<unsigned char>(c));
  }
  // The returned temporary is built directly in the caller's variable, so no hand-over of the
  // array takes place here.
  return mrv_CUtilBitmap(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()),
                         NewArray(pixels), 0);
}

// Reverses BitmapOf for pixels below 128 and shows larger ones as '?'. The bitmap must have its
// array unless its size is zero, since the loops index by width and height.
std::vector<std::string> RowsOf(const mrv_CUtilBitmap& bitmap) {
  std::vector<std::string> rows;
  const Pixels pixels = PixelsOf(bitmap);
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    std::string row;
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      const unsigned int p = pixels[static_cast<size_t>(y * bitmap.GetWidth() + x)];
      row += p == 0 ? '.' : p < 128 ? static_cast<char>(p) : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(Bitmap, ConstructorsTakeOrMakeTheirArray) {
  AllocCounter counter;
  {
    const mrv_CUtilBitmap empty;
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_EQ(empty.GetHeight(), 0);
    EXPECT_EQ(empty.GetPixels(), nullptr);
    EXPECT_EQ(empty.GetProp(), 0);
    // The default constructor allocates nothing, so an empty bitmap costs no array.
    EXPECT_EQ(counter.Allocs(), 0);

    const mrv_CUtilBitmap sized(3, 2);
    EXPECT_EQ(counter.LastSize(), 6 * sizeof(unsigned int));
    EXPECT_NE(sized.GetPixels(), nullptr);
    EXPECT_EQ(sized.GetProp(), 0);

    const mrv_CUtilBitmap filled(3, 2, 0x80112233u);
    EXPECT_EQ(PixelsOf(filled), Pixels(6, 0x80112233u));

    unsigned int* raw = NewArray({1, 2});
    const mrv_CUtilBitmap given(2, 1, raw, 0x21);
    // The same pointer comes back, which shows that the array was taken over and not copied.
    EXPECT_EQ(given.GetPixels(), raw);
    EXPECT_EQ(given.GetProp(), 0x21);

    mrv_CUtilOwnArray<unsigned int> owner(NewArray({3, 4}));
    unsigned int* owned = owner.Get();
    const mrv_CUtilBitmap fromOwner(1, 2, owner, 0x01);
    // The owner must be left empty, or both it and the bitmap would free the array.
    EXPECT_TRUE(owner.IsEmpty());
    EXPECT_EQ(fromOwner.GetPixels(), owned);
    EXPECT_EQ(fromOwner.GetHeight(), 2);
  }
  EXPECT_EQ(counter.Live(), 0);
}

TEST(Bitmap, CopyAndAssignmentTakeTheArrayOver) {
  AllocCounter counter;
  {
    mrv_CUtilBitmap a(2, 3, 7u);
    a.SetProp(0x01);
    unsigned int* const raw = a.GetPixels();
    // The copy constructor takes a non-const reference because it changes its source: a loses the
    // array but keeps its size of 2 x 3.
    mrv_CUtilBitmap b(a);
    EXPECT_EQ(b.GetPixels(), raw);
    EXPECT_EQ(b.GetWidth(), 2);
    EXPECT_EQ(b.GetHeight(), 3);
    EXPECT_EQ(b.GetProp(), 0x01);
    EXPECT_EQ(a.GetPixels(), nullptr);
    EXPECT_EQ(a.GetWidth(), 2);
    EXPECT_EQ(a.GetHeight(), 3);

    mrv_CUtilBitmap c(4, 4, 9u);
    // The two live arrays are the one that began in a and is now in b, and c's own 4 x 4 one. The
    // assignment must free the latter before the pointer to it is lost.
    EXPECT_EQ(counter.Live(), 2);
    c = b;  // c's own array goes
    EXPECT_EQ(counter.Live(), 1);
    EXPECT_EQ(c.GetPixels(), raw);
    EXPECT_EQ(c.GetWidth(), 2);
    EXPECT_EQ(b.GetPixels(), nullptr);
    // Self-assignment must leave the array in place. A plain hand-over would free it or set it to
    // null, as source and target are one object.
    mrv_CUtilBitmap& self = c;
    c = self;
    EXPECT_EQ(c.GetPixels(), raw);
  }
  EXPECT_EQ(counter.Live(), 0);
}

TEST(Bitmap, AllocReplacesTheArrayAndForgetsTheProperties) {
  AllocCounter counter;
  {
    // Four zero pixels give a non-zero property value, so the 0 expected after Alloc proves a
    // reset. The old flags described pixels that no longer exist.
    mrv_CUtilBitmap bitmap(2, 2, 0u);
    bitmap.CalcProp();
    ASSERT_NE(bitmap.GetProp(), 0);
    bitmap.Alloc(5, 3);
    EXPECT_EQ(counter.Live(), 1);
    EXPECT_EQ(counter.LastSize(), 15 * sizeof(unsigned int));
    EXPECT_EQ(bitmap.GetWidth(), 5);
    EXPECT_EQ(bitmap.GetHeight(), 3);
    EXPECT_EQ(bitmap.GetProp(), 0);
  }
  EXPECT_EQ(counter.Live(), 0);
}

TEST(Bitmap, CounterDeletesItAndItsArray) {
  AllocCounter counter;
  {
    mrv_CUtilPtr<mrv_CUtilBitmap> bitmap(new mrv_CUtilBitmap(4, 4, 1u));
    mrv_CUtilPtr<mrv_CUtilBitmap> copy = bitmap->CreateCopy();
    // Changing the original after the copy shows that the two have separate arrays: the copy keeps
    // its sixteen 1s.
    bitmap->Clear(2u);
    EXPECT_EQ(PixelsOf(*copy), Pixels(16, 1u));
  }
  EXPECT_EQ(counter.Live(), 0);
}

TEST(Bitmap, CreateCopyCopiesSizePropertiesAndPixels) {
  mrv_CUtilBitmap source(2, 1, NewArray({0x11, 0x22}), 0x03);
  const mrv_CUtilPtr<mrv_CUtilBitmap> copy = source.CreateCopy();
  EXPECT_NE(copy->GetPixels(), source.GetPixels());
  EXPECT_EQ(PixelsOf(*copy), (Pixels{0x11, 0x22}));
  EXPECT_EQ(copy->GetWidth(), 2);
  EXPECT_EQ(copy->GetProp(), 0x03);

  const mrv_CUtilBitmap taken(source);  // source keeps 2 x 1 without pixels
  const mrv_CUtilPtr<mrv_CUtilBitmap> none = source.CreateCopy();
  EXPECT_EQ(none->GetPixels(), nullptr);
  EXPECT_EQ(none->GetWidth(), 2);
  EXPECT_EQ(none->GetHeight(), 1);
}

// As the cases show, 0x01 needs alpha 255 in every pixel, 0x02 needs each alpha to be 0 or 255,
// 0x04 needs red, green and blue to be 0 everywhere, and 0x20 needs whole pixels of 0. In these
// cases 0x10 appears together with 0x04.
TEST(Bitmap, CalcPropSummarisesEveryPixel) {
  struct Case {
    Pixels pixels;
    int prop;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, 0x02 | 0x04 | 0x10 | 0x20},
      {{0xFF000000, 0xFF000000}, 0x01 | 0x02 | 0x04 | 0x10},
      {{0xFF000000, 0x00000000}, 0x02 | 0x04 | 0x10},
      {{0x80000000, 0xFF000000}, 0x04 | 0x10},
      {{0xFF102030, 0xFFFFFFFF}, 0x01 | 0x02},
      {{0x00000001}, 0x02},
      // A grey pixel is not what 0x10 asks for.
      {{0xFF404040}, 0x01 | 0x02},
      // The last pixel alone spoils each property.
      {{0xFF000000, 0xFF000000, 0x7F000100}, 0},
      {{0, 0, 0x00010000}, 0x02},
  };
  for (const Case& c : cases) {
    // The bitmap starts with 0x08, which no case expects back, so CalcProp must replace the old
    // value and not just add bits to it. In the case ending in 0x7F000100, alpha 0x7F rules out
    // 0x01 and 0x02, and the green byte of 1 rules out 0x04.
    mrv_CUtilBitmap bitmap(static_cast<int>(c.pixels.size()), 1, NewArray(c.pixels), 0x08);
    bitmap.CalcProp();
    EXPECT_EQ(bitmap.GetProp(), c.prop) << std::hex << c.pixels.back();
  }

  mrv_CUtilBitmap source(1, 1, 0u);
  mrv_CUtilBitmap taken(source);
  source.SetProp(0x20);
  source.CalcProp();  // no pixels: nothing is known
  EXPECT_EQ(source.GetProp(), 0);
}

TEST(Bitmap, ClearRectSetsThePartInside) {
  // On a 5 x 4 bitmap of '.', the rectangle cleared to '#'.
  struct Case {
    int x, y, w, h;
    std::vector<std::string> rows;
  };
  // A negative start cuts the size as well: x -2 with width 4 leaves columns 0 and 1. With x 1 and
  // width INT_MAX the sum x + w does not fit an int, so clipping must not depend on it. Rectangles
  // that only touch an edge, such as x -6 with width 6, change nothing.
  const Case cases[] = {
      {1, 1, 2, 2, {".....", ".##..", ".##..", "....."}},
      {-2, -1, 4, 3, {"##...", "##...", ".....", "....."}},
      {3, 2, 5, 5, {".....", ".....", "...##", "...##"}},
      {-10, -10, 100, 100, {"#####", "#####", "#####", "#####"}},
      {1, 3, INT_MAX, INT_MAX, {".....", ".....", ".....", ".####"}},
      {-6, 0, 6, 4, {".....", ".....", ".....", "....."}},
      {5, 0, 1, 4, {".....", ".....", ".....", "....."}},
      {0, 4, 5, 1, {".....", ".....", ".....", "....."}},
      {0, -1, 5, 1, {".....", ".....", ".....", "....."}},
      {1, 1, 0, 2, {".....", ".....", ".....", "....."}},
      {1, 1, 2, -1, {".....", ".....", ".....", "....."}},
  };
  for (const Case& c : cases) {
    mrv_CUtilBitmap bitmap(5, 4, 0u);
    bitmap.ClearRect(c.x, c.y, c.w, c.h, '#');
    EXPECT_EQ(RowsOf(bitmap), c.rows) << c.x << "," << c.y << " " << c.w << "x" << c.h;
  }

  mrv_CUtilBitmap line(20, 1, 0u);
  line.ClearRect(-5, 0, 10, 1, '#');
  EXPECT_EQ(RowsOf(line)[0], "#####...............");

  mrv_CUtilBitmap bitmap(5, 4, 0u);
  // The Noclip form relies on the caller for a rectangle inside the bitmap. This one just fits, as
  // 2 + 3 is the width 5 and 1 + 3 the height 4. A width of 0 is still allowed and writes nothing.
  bitmap.ClearRectNoclip(2, 1, 3, 3, '#');
  bitmap.ClearRectNoclip(0, 0, 0, 4, '!');
  EXPECT_EQ(RowsOf(bitmap), (std::vector<std::string>{".....", "..###", "..###", "..###"}));
  bitmap.Clear('x');
  EXPECT_EQ(PixelsOf(bitmap), Pixels(20, 'x'));

  // A bitmap whose array was taken keeps its size but has nothing to clear.
  mrv_CUtilBitmap taken(bitmap);
  bitmap.ClearRect(0, 0, 5, 4, '#');
  bitmap.Clear('#');
  EXPECT_EQ(bitmap.GetPixels(), nullptr);
}

TEST(Bitmap, BlitRectClipsBothRectanglesTogether) {
  const mrv_CUtilBitmap source = BitmapOf({"abcd", "efgh", "ijkl"});
  struct Case {
    int dx, dy, sx, sy, w, h;
    std::vector<std::string> rows;
  };
  // A cut on the left or top of one rectangle moves the start of the other by the same amount.
  // With destination -2,-1 and size 4 x 3, the source start moves to 2,1 and 2 x 2 pixels remain:
  // "gh" over "kl", written at 0,0.
  const Case cases[] = {
      {1, 1, 1, 0, 2, 2, {".....", ".bc..", ".fg..", "....."}},
      {0, 0, 0, 0, 4, 3, {"abcd.", "efgh.", "ijkl.", "....."}},
      // Source x -3: starts 3 columns further right, 3 columns narrower.
      {0, 0, -3, 0, 5, 1, {"...ab", ".....", ".....", "....."}},
      {0, 0, -1, -2, 3, 4, {".....", ".....", ".ab..", ".ef.."}},
      {-2, -1, 0, 0, 4, 3, {"gh...", "kl...", ".....", "....."}},
      {3, 2, 0, 0, 4, 3, {".....", ".....", "...ab", "...ef"}},
      {0, 0, 2, 1, 9, 9, {"gh...", "kl...", ".....", "....."}},
      {0, 0, 4, 0, 2, 2, {".....", ".....", ".....", "....."}},
      {5, 0, 0, 0, 2, 2, {".....", ".....", ".....", "....."}},
      {0, 0, 0, 0, 0, 3, {".....", ".....", ".....", "....."}},
      {1, 1, 0, 0, INT_MAX, INT_MAX, {".....", ".abcd", ".efgh", ".ijkl"}},
  };
  for (const Case& c : cases) {
    mrv_CUtilBitmap dest(5, 4, 0u);
    dest.BlitRect(&source, c.dx, c.dy, c.sx, c.sy, c.w, c.h);
    EXPECT_EQ(RowsOf(dest), c.rows)
        << c.dx << "," << c.dy << " from " << c.sx << "," << c.sy << " " << c.w << "x" << c.h;
  }

  mrv_CUtilBitmap dest(5, 4, 0u);
  dest.BlitRectNoclip(&source, 1, 2, 2, 1, 2, 2);
  // A negative height copies nothing even without clipping, and a null source is ignored, so only
  // the first blit leaves a trace.
  dest.BlitRectNoclip(&source, 0, 0, 0, 0, 4, -1);
  dest.BlitRect(nullptr, 0, 0, 0, 0, 4, 4);
  EXPECT_EQ(RowsOf(dest), (std::vector<std::string>{".....", ".....", ".gh..", ".kl.."}));
}

TEST(Bitmap, BlitWithinOneBitmapCopiesAsIfThroughABuffer) {
  struct Case {
    int dx, dy, sx, sy, w, h;
    std::vector<std::string> rows;
  };
  // The overlap decides the copy order. Moving down one row from the top would overwrite "efgh"
  // before it is read and repeat "abcd"; moving up has the same problem from the bottom. Within a
  // row, a forward copy one pixel to the right would turn "abcd" into "aaaa" and not "aabc".
  const Case cases[] = {
      {0, 1, 0, 0, 4, 3, {"abcd", "abcd", "efgh", "ijkl"}},
      {0, 0, 0, 1, 4, 3, {"efgh", "ijkl", "mnop", "mnop"}},
      {1, 0, 0, 0, 3, 4, {"aabc", "eefg", "iijk", "mmno"}},
      {0, 0, 1, 0, 3, 4, {"bcdd", "fghh", "jkll", "nopp"}},
      {1, 1, 0, 0, 3, 3, {"abcd", "eabc", "iefg", "mijk"}},
  };
  for (const Case& c : cases) {
    mrv_CUtilBitmap bitmap = BitmapOf({"abcd", "efgh", "ijkl", "mnop"});
    bitmap.BlitRect(&bitmap, c.dx, c.dy, c.sx, c.sy, c.w, c.h);
    EXPECT_EQ(RowsOf(bitmap), c.rows) << c.dx << "," << c.dy << " from " << c.sx << "," << c.sy;
  }
}

TEST(Bitmap, ScaleSampleRepeatsTheNearestPixels) {
  mrv_CUtilBitmap big(4, 4, 0u);
  const mrv_CUtilBitmap small = BitmapOf({"ab", "cd"});
  big.ScaleSample(&small);
  EXPECT_EQ(RowsOf(big), (std::vector<std::string>{"aabb", "aabb", "ccdd", "ccdd"}));

  const mrv_CUtilBitmap grid = BitmapOf({"abcde", "fghij", "klmno"});
  mrv_CUtilBitmap down(2, 2, 0u);
  down.ScaleSample(&grid);  // steps 2.5 and 1.5
  // The columns read are 0 and 2.5, cut down to 0 and 2; the rows are 0 and 1.5, cut down to 0 and
  // 1.
  EXPECT_EQ(RowsOf(down), (std::vector<std::string>{"ac", "fh"}));
}

TEST(Bitmap, ScaleSampleStepsIn16Dot16) {
  // The step is truncated to 16 fractional bits and then accumulated: from
  // 2 to 6 pixels it is 21845/65536, so the fourth pixel is still at 0.999,
  // where an exact j * 2 / 6 would already pick the second source pixel.
  struct Case {
    std::string source;
    int size;
    std::string scaled;
  };
  // For "abc" to 9 the step is also 21845. Three steps make 65535, still 'a', and six make 131070,
  // still 'b', hence four, three and two repeats.
  const Case cases[] = {
      {"ab", 6, "aaaabb"},   {"abc", 2, "ab"}, {"abc", 9, "aaaabbbcc"},
      {"abcdefg", 3, "ace"}, {"a", 3, "aaa"},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.source.size());
    const mrv_CUtilBitmap row = BitmapOf({c.source});
    mrv_CUtilBitmap across(c.size, 1, 0u);
    across.ScaleSample(&row);
    EXPECT_EQ(RowsOf(across)[0], c.scaled) << c.source << " to " << c.size;

    // The same string is scaled again as a column, since height must follow the same stepping as
    // width.
    std::vector<std::string> columnRows;
    for (char p : c.source) columnRows.push_back(std::string(1, p));
    const mrv_CUtilBitmap column = BitmapOf(columnRows);
    mrv_CUtilBitmap down(1, c.size, 0u);
    down.ScaleSample(&column);
    std::string scaled;
    for (const std::string& r : RowsOf(down)) scaled += r;
    EXPECT_EQ(scaled, c.scaled) << c.source << " down to " << c.size << " from " << n;
  }
}

TEST(Bitmap, ScaleSampleOfAWideSourceDoesNotOverflow) {
  // 40000 x 65536 is beyond 32 bits.
  Pixels pixels(40000);
  // Each pixel holds its own column number, so the result names the columns that were picked. The
  // fixed-point width is 2621440000, above INT_MAX, and the step is 10000 whole pixels.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned int>(i);
  const mrv_CUtilBitmap wide(40000, 1, NewArray(pixels), 0);
  mrv_CUtilBitmap scaled(4, 1, 0u);
  scaled.ScaleSample(&wide);
  EXPECT_EQ(PixelsOf(scaled), (Pixels{0, 10000, 20000, 30000}));
}

TEST(Bitmap, ScaleSampleOfNothingClearsAndIntoNothingDoesNothing) {
  mrv_CUtilBitmap dest(2, 2, 5u);
  dest.ScaleSample(nullptr);
  EXPECT_EQ(PixelsOf(dest), Pixels(4, 0u));

  const mrv_CUtilBitmap zeroWide(0, 3, 9u);
  // The destination is filled with 5 again before each call, so that zeros can only come from that
  // call and not from an earlier clear.
  dest.Clear(5u);
  dest.ScaleSample(&zeroWide);
  EXPECT_EQ(PixelsOf(dest), Pixels(4, 0u));

  mrv_CUtilBitmap source(2, 2, 9u);
  const mrv_CUtilBitmap taker(source);  // source: 2 x 2, no pixels
  dest.Clear(5u);
  dest.ScaleSample(&source);
  EXPECT_EQ(PixelsOf(dest), Pixels(4, 0u));

  // As a destination, a bitmap without pixels stays without them: scaling does not allocate an
  // array, even where the width and height are 2 x 2.
  source.ScaleSample(&taker);
  mrv_CUtilBitmap empty;
  empty.ScaleSample(&taker);
  EXPECT_EQ(source.GetPixels(), nullptr);
  EXPECT_EQ(empty.GetPixels(), nullptr);
}

}  // namespace
