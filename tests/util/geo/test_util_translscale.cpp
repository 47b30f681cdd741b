#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <type_traits>

#include "util/geo/util_translscale.h"

// mrv_CUtilTranslScale2<float> against the same formulas in double on seeded
// random maps, plus the edge cases that matter.

namespace {

using TS = mrv_CUtilTranslScale2<float>;
using Vec2f = mrv_CUtilVec2<float>;

// Translation x, y, then scale x, y: nothing hidden.
static_assert(sizeof(TS) == 4 * sizeof(float));
static_assert(std::is_standard_layout_v<TS>);
static_assert(std::is_trivially_copyable_v<TS>);
static_assert(std::is_trivially_default_constructible_v<TS>);  // fields left unset
static_assert(offsetof(TS, Transl) == 0);
static_assert(offsetof(TS, Scale) == 2 * sizeof(float));
// The one-value constructors do not convert silently.
static_assert(!std::is_convertible_v<float, TS>);
static_assert(!std::is_convertible_v<Vec2f, TS>);

// A double rounded to float for certain, through memory. g++ 12.2 at -O2
// was seen to SLP-vectorise a double -> float -> double chain here and hand
// on the unrounded double, so that the reference saw other inputs than the
// code under test.
float Round(double v) {
  volatile float f = static_cast<float>(v);
  return f;
}

constexpr float kInf = std::numeric_limits<float>::infinity();

void ExpectFields(const TS& m, float tx, float ty, float sx, float sy, const std::string& what) {
  EXPECT_EQ(m.Transl.x, tx) << what;
  EXPECT_EQ(m.Transl.y, ty) << what;
  EXPECT_EQ(m.Scale.x, sx) << what;
  EXPECT_EQ(m.Scale.y, sy) << what;
}

TEST(TranslScale, Constructors) {
  ExpectFields(TS(Vec2f{1, 2}, Vec2f{3, 4}), 1, 2, 3, 4, "translation, scale");
  ExpectFields(TS(Vec2f{3, 4}), 0, 0, 3, 4, "scale");
  ExpectFields(TS(2.5f), 0, 0, 2.5f, 2.5f, "k");
  const TS a(Vec2f{1, 2}, Vec2f{3, 4});
  const TS b(a);
  ExpectFields(b, 1, 2, 3, 4, "copy");
  TS c(0.0f);
  c = a;
  ExpectFields(c, 1, 2, 3, 4, "assignment");
}

TEST(TranslScale, EqualityTakesAllFourFields) {
  const TS a(Vec2f{1, 2}, Vec2f{3, 4});
  EXPECT_TRUE(a == TS(Vec2f{1, 2}, Vec2f{3, 4}));
  EXPECT_FALSE(a != TS(Vec2f{1, 2}, Vec2f{3, 4}));
  const TS others[] = {TS(Vec2f{9, 2}, Vec2f{3, 4}), TS(Vec2f{1, 9}, Vec2f{3, 4}),
                       TS(Vec2f{1, 2}, Vec2f{9, 4}), TS(Vec2f{1, 2}, Vec2f{3, 9})};
  for (const TS& o : others) {
    EXPECT_FALSE(a == o);
    EXPECT_TRUE(a != o);
  }
  // Float equality: 0 equals -0.
  EXPECT_TRUE(TS(0.0f) == TS(-0.0f));
}

TEST(TranslScale, EdgeCases) {
  const TS m(Vec2f{1, 2}, Vec2f{2, 4});
  const Vec2f p = m.ApplyToPoint(Vec2f{1, 1});
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, 6);
  ExpectFields(m.GetInv(), -0.5f, -0.5f, 0.5f, 0.25f, "inverse");
  ExpectFields(m.Concat(m.GetInv()), 0, 0, 1, 1, "with its inverse");
  ExpectFields(m.GetInv().Concat(m), 0, 0, 1, 1, "inverse with it");
}

TEST(TranslScale, ApplyAndInvApply) {
  const TS m(Vec2f{1, 2}, Vec2f{2, 4});
  const Vec2f d = m.ApplyToDelta(Vec2f{1, 1});
  EXPECT_EQ(d.x, 2);
  EXPECT_EQ(d.y, 4);
  const Vec2f q = m.InvApplyToPoint(Vec2f{3, 6});
  EXPECT_EQ(q.x, 1);
  EXPECT_EQ(q.y, 1);
  const Vec2f e = m.InvApplyToDelta(Vec2f{2, 4});
  EXPECT_EQ(e.x, 1);
  EXPECT_EQ(e.y, 1);
}

TEST(TranslScale, ArithmeticOfMaps) {
  const TS a(Vec2f{1, 2}, Vec2f{3, 4}), b(Vec2f{0.5f, -1}, Vec2f{2, 8});
  ExpectFields(a + b, 1.5f, 1, 5, 12, "+");
  ExpectFields(a - b, 0.5f, 3, 1, -4, "-");
  ExpectFields(a * 2, 2, 4, 6, 8, "* k");
  ExpectFields(a / 2, 0.5f, 1, 1.5f, 2, "/ k");
}

TEST(TranslScale, DivisionIsTimesTheReciprocal) {
  // operator/ (k) multiplies by 1/k, which rounds differently from dividing
  // by k for some values: find such a value for k = 3 and check the letter.
  const float k = 3;
  float x = 1;
  for (int i = 0; i < 1000 && x * (1 / k) == x / k; ++i) x += 1;
  ASSERT_NE(x * (1 / k), x / k);
  const TS m = TS(Vec2f{x, 1}, Vec2f{x, 2}) / k;
  ExpectFields(m, x * (1 / k), 1 * (1 / k), x * (1 / k), 2 * (1 / k), "times 1/k");
}

TEST(TranslScale, ConcatenationsMeanWhatTheySay) {
  const TS a(Vec2f{1, -2}, Vec2f{2, 0.5f}), b(Vec2f{3, 4}, Vec2f{4, -2});
  const Vec2f p{0.75f, -1.5f};
  // All numbers below are exact in float.
  // Concat: a after b.
  const Vec2f ab = a.Concat(b).ApplyToPoint(p), ab2 = a.ApplyToPoint(b.ApplyToPoint(p));
  EXPECT_EQ(ab.x, ab2.x);
  EXPECT_EQ(ab.y, ab2.y);
  // ConcatInv: a after the inverse of b.
  const Vec2f ai = a.ConcatInv(b).ApplyToPoint(p), ai2 = a.ApplyToPoint(b.InvApplyToPoint(p));
  EXPECT_EQ(ai.x, ai2.x);
  EXPECT_EQ(ai.y, ai2.y);
  // InvConcat: the inverse of a after b.
  const Vec2f ia = a.InvConcat(b).ApplyToPoint(p), ia2 = a.InvApplyToPoint(b.ApplyToPoint(p));
  EXPECT_EQ(ia.x, ia2.x);
  EXPECT_EQ(ia.y, ia2.y);
  // And the forms agree with the inverse map.
  EXPECT_TRUE(a.ConcatInv(b) == a.Concat(b.GetInv()));
  EXPECT_TRUE(a.InvConcat(b) == a.GetInv().Concat(b));
}

// The same formulas in double.
struct DTS {
  double tx, ty, sx, sy;
};
DTS ToD(const TS& m) { return DTS{m.Transl.x, m.Transl.y, m.Scale.x, m.Scale.y}; }

// |got - want| <= 1e-6 * max(1, |want|) per field: each field is one or two
// float operations on numbers of which the divisors are at least 0.25.
void ExpectNear(const TS& got, const DTS& want, const std::string& what) {
  const double g[4] = {got.Transl.x, got.Transl.y, got.Scale.x, got.Scale.y};
  const double w[4] = {want.tx, want.ty, want.sx, want.sy};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(g[i], w[i], 1e-6 * std::max(1.0, std::fabs(w[i]))) << what << ", field " << i;
  }
}
void ExpectNear(const Vec2f& got, double x, double y, const std::string& what) {
  EXPECT_NEAR(got.x, x, 1e-6 * std::max(1.0, std::fabs(x))) << what;
  EXPECT_NEAR(got.y, y, 1e-6 * std::max(1.0, std::fabs(y))) << what;
}

TEST(TranslScale, MatchesTheReferenceOnRandomMaps) {
  std::mt19937 gen(31);
  auto real = [&gen](double lo, double hi) {
    return Round(lo + (hi - lo) * static_cast<double>(gen() >> 8) * 0x1p-24);
  };
  // Scales of either sign, at least 0.25 away from 0.
  auto scale = [&real]() {
    const float s = real(0.25, 4);
    return real(0, 1) < 0.5f ? -s : s;
  };
  for (int n = 0; n < 5000; ++n) {
    const TS a(Vec2f{real(-10, 10), real(-10, 10)}, Vec2f{scale(), scale()});
    const TS b(Vec2f{real(-10, 10), real(-10, 10)}, Vec2f{scale(), scale()});
    const float k = scale();
    const Vec2f p{real(-10, 10), real(-10, 10)};
    const DTS A = ToD(a), B = ToD(b);
    const double px = p.x, py = p.y;
    const std::string what = std::to_string(n);

    ExpectNear(a.ApplyToPoint(p), px * A.sx + A.tx, py * A.sy + A.ty, what + " ApplyToPoint");
    ExpectNear(a.ApplyToDelta(p), px * A.sx, py * A.sy, what + " ApplyToDelta");
    ExpectNear(a.InvApplyToPoint(p), (px - A.tx) / A.sx, (py - A.ty) / A.sy,
               what + " InvApplyToPoint");
    ExpectNear(a.InvApplyToDelta(p), px / A.sx, py / A.sy, what + " InvApplyToDelta");
    ExpectNear(a + b, DTS{A.tx + B.tx, A.ty + B.ty, A.sx + B.sx, A.sy + B.sy}, what + " +");
    ExpectNear(a - b, DTS{A.tx - B.tx, A.ty - B.ty, A.sx - B.sx, A.sy - B.sy}, what + " -");
    ExpectNear(a * k, DTS{A.tx * k, A.ty * k, A.sx * k, A.sy * k}, what + " *");
    ExpectNear(a / k, DTS{A.tx / k, A.ty / k, A.sx / k, A.sy / k}, what + " /");
    ExpectNear(a.GetInv(), DTS{-A.tx / A.sx, -A.ty / A.sy, 1 / A.sx, 1 / A.sy}, what + " GetInv");
    ExpectNear(a.Concat(b), DTS{B.tx * A.sx + A.tx, B.ty * A.sy + A.ty, A.sx * B.sx, A.sy * B.sy},
               what + " Concat");
    const double cx = A.sx / B.sx, cy = A.sy / B.sy;
    ExpectNear(a.ConcatInv(b), DTS{A.tx - cx * B.tx, A.ty - cy * B.ty, cx, cy},
               what + " ConcatInv");
    ExpectNear(a.InvConcat(b),
               DTS{(B.tx - A.tx) / A.sx, (B.ty - A.ty) / A.sy, B.sx / A.sx, B.sy / A.sy},
               what + " InvConcat");
    if (HasFailure()) return;
  }
}

TEST(TranslScale, ZeroScaleGivesWhatTheDivisionGives) {
  // No check of the input: division by a zero scale gives infinities, and
  // 0 / 0 gives NaN.
  const TS m(Vec2f{1, 0}, Vec2f{0, 0});
  const TS inv = m.GetInv();
  EXPECT_EQ(inv.Scale.x, kInf);
  EXPECT_EQ(inv.Scale.y, kInf);
  EXPECT_EQ(inv.Transl.x, -kInf);         // -1 / 0
  EXPECT_TRUE(std::isnan(inv.Transl.y));  // -0 / 0
  const Vec2f p = m.InvApplyToPoint(Vec2f{3, 0});
  EXPECT_EQ(p.x, kInf);          // 2 / 0
  EXPECT_TRUE(std::isnan(p.y));  // 0 / 0
  const Vec2f d = m.InvApplyToDelta(Vec2f{-1, 1});
  EXPECT_EQ(d.x, -kInf);
  EXPECT_EQ(d.y, kInf);
  // Applying a zero scale is finite: everything goes to the translation.
  const Vec2f q = m.ApplyToPoint(Vec2f{5, 6});
  EXPECT_EQ(q.x, 1);
  EXPECT_EQ(q.y, 0);
  // Divided by k = 0: times infinity, so 0 fields become NaN.
  const TS z = TS(Vec2f{1, 0}, Vec2f{-2, 0}) / 0.0f;
  EXPECT_EQ(z.Transl.x, kInf);
  EXPECT_TRUE(std::isnan(z.Transl.y));
  EXPECT_EQ(z.Scale.x, -kInf);
  EXPECT_TRUE(std::isnan(z.Scale.y));
  // Concatenating with a zero-scale map as the inverted one.
  const TS one(1.0f);
  const TS ci = one.ConcatInv(m);
  EXPECT_EQ(ci.Scale.x, kInf);
  EXPECT_EQ(ci.Transl.x, -kInf);         // 0 - inf * 1
  EXPECT_TRUE(std::isnan(ci.Transl.y));  // 0 - inf * 0
  const TS ic = m.InvConcat(one);
  EXPECT_EQ(ic.Scale.x, kInf);
  EXPECT_EQ(ic.Transl.x, -kInf);         // (0 - 1) / 0
  EXPECT_TRUE(std::isnan(ic.Transl.y));  // (0 - 0) / 0
}

}  // namespace
