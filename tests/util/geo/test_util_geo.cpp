#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "util/geo/util_geo.h"

// Every function of mrv_CUtilGeo<float> is checked against a reference in
// double precision written independently here: a generic 4x4 product, the
// rotation of a quaternion as the sandwich q v q* of Hamilton products, the
// inverse rotation as the sandwich with the inverse quaternion, the range of
// x/w as the exact minimum and maximum over the corners mapped one by one,
// and the box-against-segment test also as a clipping of the segment. The
// inputs are seeded random tables plus the edge cases that matter.
//
// Two kinds of random table:
// - real inputs, compared with a stated relative tolerance;
// - small whole numbers, for which every product and sum of the
//   formulas is exact in float as in double, so that the branches of the
//   order-dependent range algorithm must be taken identically and the four
//   numbers of a range must agree exactly.

namespace {

using Geo = mrv_CUtilGeo<float>;
using Vec2f = mrv_CUtilVec2<float>;
using Vec3f = mrv_CUtilVec3<float>;
using Vec4f = mrv_CUtilVec4<float>;
using Quatf = mrv_CUtilQuat<float>;
using TranslQuatf = mrv_CUtilTranslQuat<float>;
using Mat3f = mrv_CUtilMat3x3<float>;
using Mat4f = mrv_CUtilMat4x4<float>;

static_assert(std::is_same_v<Geo::Mat4x4, Mat4f>);
static_assert(std::is_same_v<Geo::TranslQuat, TranslQuatf>);

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A double rounded to float for certain, through memory. g++ 12.2 at -O2
// was seen to SLP-vectorise a double -> float -> double chain here and hand
// on the unrounded double, so that the reference saw other inputs than the
// code under test.
float Round(double v) {
  volatile float f = static_cast<float>(v);
  return f;
}

// Component i of a vector.
float At(const Vec2f& v, int i) { return i == 0 ? v.x : v.y; }
float At(const Vec3f& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
float At(const Vec4f& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }

// --- seeded inputs -----------------------------------------------------------

class Rng {
 public:
  explicit Rng(unsigned seed) : m_gen(seed) {}
  // Uniform in [lo, hi), rounded to float; the same on every platform.
  float Real(double lo, double hi) {
    const double u = static_cast<double>(m_gen() >> 8) * 0x1p-24;
    return Round(lo + (hi - lo) * u);
  }
  // A whole number in [lo, hi].
  float Int(int lo, int hi) {
    const unsigned n = static_cast<unsigned>(hi - lo + 1);
    return static_cast<float>(lo + static_cast<int>(static_cast<unsigned>(m_gen()) % n));
  }
  int Count(int lo, int hi) { return static_cast<int>(Int(lo, hi)); }
  Vec3f Vec3(double lo, double hi) { return Vec3f{Real(lo, hi), Real(lo, hi), Real(lo, hi)}; }
  Vec4f Vec4(double lo, double hi) {
    return Vec4f{Real(lo, hi), Real(lo, hi), Real(lo, hi), Real(lo, hi)};
  }
  Vec3f IntVec3(int lo, int hi) { return Vec3f{Int(lo, hi), Int(lo, hi), Int(lo, hi)}; }
  Vec4f IntVec4(int lo, int hi) {
    return Vec4f{Int(lo, hi), Int(lo, hi), Int(lo, hi), Int(lo, hi)};
  }
  Mat3f Mat3(double lo, double hi) {
    Mat3f r;
    for (float& v : r.m) v = Real(lo, hi);
    return r;
  }
  Mat4f Mat4(double lo, double hi) {
    Mat4f r;
    for (float& v : r.m) v = Real(lo, hi);
    return r;
  }
  Mat4f IntMat4(int lo, int hi) {
    Mat4f r;
    for (float& v : r.m) v = Int(lo, hi);
    return r;
  }
  // Not normalised, norm at least 0.3.
  Quatf Quat() {
    for (;;) {
      const Quatf q{Real(-1, 1), Real(-1, 1), Real(-1, 1), Real(-1, 1)};
      if (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w >= 0.09f) return q;
    }
  }
  // Normalised in double, then rounded to float.
  Quatf UnitQuat() {
    const Quatf q = Quat();
    const double n =
        std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    return Quatf{Round(q.x / n), Round(q.y / n), Round(q.z / n), Round(q.w / n)};
  }

 private:
  std::mt19937 m_gen;
};

// --- the double-precision reference ------------------------------------------

struct DMat4 {
  double m[16];
};
struct DMat3 {
  double m[9];
};
struct DQuat {
  double x, y, z, w;
};
struct DVec4 {
  double v[4];
};

DMat4 ToD(const Mat4f& a) {
  DMat4 r;
  for (int i = 0; i < 16; ++i) r.m[i] = a.m[i];
  return r;
}
DQuat ToD(const Quatf& q) { return DQuat{q.x, q.y, q.z, q.w}; }

DMat4 Identity4() {
  DMat4 r{};
  r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
  return r;
}

// The generic product a b.
DMat4 Mul(const DMat4& a, const DMat4& b) {
  DMat4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[4 * i + j] += a.m[4 * i + k] * b.m[4 * k + j];
  return r;
}

DVec4 Apply(const DMat4& a, const double p[4]) {
  DVec4 r{};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) r.v[i] += a.m[4 * i + k] * p[k];
  return r;
}

// [R t; 0 0 0 1] from a 3x3 and a translation.
DMat4 MapOf(const DMat3& R, const double t[3]) {
  DMat4 r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r.m[4 * i + j] = R.m[3 * i + j];
    r.m[4 * i + 3] = t[i];
  }
  r.m[15] = 1;
  return r;
}
DMat3 ToD(const Mat3f& R) {
  DMat3 r;
  for (int i = 0; i < 9; ++i) r.m[i] = R.m[i];
  return r;
}

DQuat Hamilton(const DQuat& a, const DQuat& b) {
  return DQuat{a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y),
               a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
               a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x),
               a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z)};
}
DQuat Conj(const DQuat& q) { return DQuat{-q.x, -q.y, -q.z, q.w}; }
DQuat InvD(const DQuat& q) {
  const double n2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  return DQuat{-q.x / n2, -q.y / n2, -q.z / n2, q.w / n2};
}

// The matrix of v -> q v q* (with the conjugate, not the inverse: for a
// quaternion of norm n it is n^2 times a rotation, as the formula).
DMat3 RotD(const DQuat& q) {
  DMat3 r;
  for (int j = 0; j < 3; ++j) {
    DQuat e{0, 0, 0, 0};
    (j == 0 ? e.x : j == 1 ? e.y : e.z) = 1;
    const DQuat c = Hamilton(Hamilton(q, e), Conj(q));
    r.m[j] = c.x;
    r.m[3 + j] = c.y;
    r.m[6 + j] = c.z;
  }
  return r;
}

// [rot(q) t; 0 0 0 1] and [R  -R t; 0 0 0 1] with R = rot(inverse(q)).
DMat4 TransfD(const TranslQuatf& tq) {
  const double t[3] = {tq.Transl.x, tq.Transl.y, tq.Transl.z};
  return MapOf(RotD(ToD(tq.Rot)), t);
}
DMat4 InvTransfD(const TranslQuatf& tq) {
  const DMat3 R = RotD(InvD(ToD(tq.Rot)));
  const double t0[3] = {tq.Transl.x, tq.Transl.y, tq.Transl.z};
  double t[3];
  for (int i = 0; i < 3; ++i)
    t[i] = -(R.m[3 * i] * t0[0] + R.m[3 * i + 1] * t0[1] + R.m[3 * i + 2] * t0[2]);
  return MapOf(R, t);
}

double MaxAbs(const DMat4& a) {
  double r = 0;
  for (double v : a.m) r = std::max(r, std::fabs(v));
  return r;
}

// Element by element: |got - ref| <= relTol * max(1, largest |ref| element).
void ExpectMatNear(const Mat4f& got, const DMat4& ref, double relTol, const std::string& what) {
  const double tol = relTol * std::max(1.0, MaxAbs(ref));
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(got.m[i], ref.m[i], tol) << what << ", element " << i;
  }
}
void ExpectMatEq(const Mat4f& got, const Mat4f& want, const std::string& what) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(got.m[i], want.m[i]) << what << ", element " << i;
}
void ExpectNoNaN(const Mat4f& got, const std::string& what) {
  for (int i = 0; i < 16; ++i) EXPECT_FALSE(std::isnan(got.m[i])) << what << ", element " << i;
}

Mat4f Identity4f() {
  Mat4f r{};
  r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
  return r;
}

// --- GetPoint4Inside3 --------------------------------------------------------

int InsideRef(const double p[4], const double e[3]) {
  int mask = 0;
  for (int i = 0; i < 3; ++i) {
    if (p[i] > -e[i] * p[3]) mask |= 1 << (2 * i);
    if (p[i] < e[i] * p[3]) mask |= 2 << (2 * i);
  }
  return mask;
}

TEST(Geo, Point4InsideEdgeCases) {
  const Vec3f one{1, 1, 1};
  EXPECT_EQ(Geo::GetPoint4Inside3(Vec4f{0, 0, 0, 1}, one), 63);
  EXPECT_EQ(Geo::GetPoint4Inside3(Vec4f{1, 0, 0, 1}, one), 61);  // x = w: bit 1 strict
  // Each bound alone, every comparison strict.
  EXPECT_EQ(Geo::GetPoint4Inside3(Vec4f{-1, 0, 0, 1}, one), 63 - 1);
  EXPECT_EQ(Geo::GetPoint4Inside3(Vec4f{0, -1, 0, 1}, one), 63 - 4);
  EXPECT_EQ(Geo::GetPoint4Inside3(Vec4f{0, 1, 0, 1}, one), 63 - 8);
  EXPECT_EQ(Geo::GetPoint4Inside3(Vec4f{0, 0, -1, 1}, one), 63 - 16);
  EXPECT_EQ(Geo::GetPoint4Inside3(Vec4f{0, 0, 1, 1}, one), 63 - 32);
  // The extents scale the bounds per axis.
  EXPECT_EQ(Geo::GetPoint4Inside3(Vec4f{1.5f, 0, 0, 1}, Vec3f{2, 1, 1}), 63);
  EXPECT_EQ(Geo::GetPoint4Inside3(Vec4f{0, 1.5f, 0, 1}, Vec3f{2, 1, 1}), 63 - 8);
  // w = 0 or below: no half-space holds the origin point.
  EXPECT_EQ(Geo::GetPoint4Inside3(Vec4f{0, 0, 0, 0}, one), 0);
  EXPECT_EQ(Geo::GetPoint4Inside3(Vec4f{0, 0, 0, -1}, one), 0);
  // Zero extents: only points off the plane hold a half-space.
  EXPECT_EQ(Geo::GetPoint4Inside3(Vec4f{1, -1, 0, 1}, Vec3f{0, 0, 0}), 1 | 8);
  // NaN compares false everywhere.
  EXPECT_EQ(Geo::GetPoint4Inside3(Vec4f{kNaN, 0, 0, 1}, one), 63 - 3);
}

TEST(Geo, Point4InsideMatchesTheReferenceOnAGridWithTies) {
  // Whole numbers: e w is exact in float, so the ties (x = +-e w) test the
  // strictness exactly.
  const float vals[] = {-2, -1, 0, 1, 2};
  const float exts[] = {0, 1, 2};
  int n = 0;
  for (float x : vals)
    for (float y : vals)
      for (float z : vals)
        for (float w : vals)
          for (float ex : exts)
            for (float ez : exts) {
              const Vec4f p{x, y, z, w};
              const Vec3f e{ex, 1, ez};
              const double pd[4] = {x, y, z, w};
              const double ed[3] = {ex, 1, ez};
              ASSERT_EQ(Geo::GetPoint4Inside3(p, e), InsideRef(pd, ed))
                  << x << " " << y << " " << z << " " << w << " e " << ex << " " << ez;
              ++n;
            }
  EXPECT_EQ(n, 625 * 9);
}

TEST(Geo, Point4InsideMatchesTheReferenceOnRandomPoints) {
  Rng rng(101);
  int inside = 0, skipped = 0;
  for (int n = 0; n < 5000; ++n) {
    const Vec4f p = rng.Vec4(-2, 2);
    const Vec3f e = rng.Vec3(0, 2);
    const double pd[4] = {p.x, p.y, p.z, p.w};
    const double ed[3] = {e.x, e.y, e.z};
    // The float product e w rounds; a point within 1e-6 of a bound may go
    // either way and is left out.
    bool nearBound = false;
    for (int i = 0; i < 3; ++i) {
      nearBound = nearBound || std::fabs(std::fabs(pd[i]) - std::fabs(ed[i] * pd[3])) < 1e-6;
    }
    if (nearBound) {
      ++skipped;
      continue;
    }
    const int ref = InsideRef(pd, ed);
    ASSERT_EQ(Geo::GetPoint4Inside3(p, e), ref) << n;
    if (ref == 63) ++inside;
  }
  EXPECT_LT(skipped, 10);
  EXPECT_GT(inside, 100);  // both outcomes are well represented
}

// --- IsMapPerhapsTouching3 ---------------------------------------------------

Mat4f TranslMap(float tx, float ty, float tz) {
  Mat4f m = Identity4f();
  m.m[3] = tx;
  m.m[7] = ty;
  m.m[11] = tz;
  return m;
}

// Brute force over the corners: the largest P . (p, 1) for each of the six
// planes e_i row3 +- row_i, as a smallest-of-the-largest value, and the
// magnitude of the numbers involved.
struct TouchRef {
  double worst;  // the smallest over the planes of the largest value over the cube
  double scale;
};
TouchRef TouchingRef(const Mat4f& M, const Vec3f& e) {
  const DMat4 m = ToD(M);
  const double ed[3] = {e.x, e.y, e.z};
  TouchRef r{std::numeric_limits<double>::infinity(), 1};
  for (int i = 0; i < 3; ++i) {
    for (double sign : {1.0, -1.0}) {
      double P[4];
      for (int j = 0; j < 4; ++j) {
        P[j] = ed[i] * m.m[12 + j] + sign * m.m[4 * i + j];
        r.scale = std::max(r.scale, std::fabs(P[j]));
      }
      double best = -std::numeric_limits<double>::infinity();
      for (int k = 0; k < 8; ++k) {
        const double p[4] = {k & 1 ? 1.0 : -1.0, k & 2 ? 1.0 : -1.0, k & 4 ? 1.0 : -1.0, 1};
        best = std::max(best, P[0] * p[0] + P[1] * p[1] + P[2] * p[2] + P[3]);
      }
      r.worst = std::min(r.worst, best);
    }
  }
  return r;
}

TEST(Geo, MapPerhapsTouchingEdgeCases) {
  const Vec3f one{1, 1, 1};
  EXPECT_TRUE(Geo::IsMapPerhapsTouching3(Identity4f(), one));
  // Shifted out of the box along each axis and side, each plane alone
  // decides; a cube that only touches a face (shift 2) is outside too.
  for (int axis = 0; axis < 3; ++axis) {
    for (float shift : {3.0f, -3.0f, 2.0f, -2.0f}) {
      float t[3] = {0, 0, 0};
      t[axis] = shift;
      EXPECT_FALSE(Geo::IsMapPerhapsTouching3(TranslMap(t[0], t[1], t[2]), one))
          << axis << " " << shift;
    }
    float t[3] = {0, 0, 0};
    t[axis] = 1.9f;
    EXPECT_TRUE(Geo::IsMapPerhapsTouching3(TranslMap(t[0], t[1], t[2]), one)) << axis;
    // Wider extents on that axis take the same cube in.
    float ext[3] = {1, 1, 1};
    ext[axis] = 4;
    t[axis] = 3;
    EXPECT_TRUE(
        Geo::IsMapPerhapsTouching3(TranslMap(t[0], t[1], t[2]), Vec3f{ext[0], ext[1], ext[2]}))
        << axis;
  }
  // Behind the eye (w = -1 everywhere): outside.
  Mat4f behind = Identity4f();
  behind.m[15] = -1;
  EXPECT_FALSE(Geo::IsMapPerhapsTouching3(behind, one));
  // Everything mapped to the zero point (a singular map): w = 0 is on no
  // side, so outside.
  const Mat4f zero{};
  EXPECT_FALSE(Geo::IsMapPerhapsTouching3(zero, one));
}

TEST(Geo, MapPerhapsTouchingIsConservative) {
  // The cube turned by 45 degrees about z and moved to (2.3, 2.3, 0): no
  // plane of the clip box separates it, so the answer is true, although no
  // point of it is inside: its points have |x - 2.3| + |y - 2.3| <= sqrt(2),
  // those of the box at least 2.6.
  const float c = Round(std::sqrt(0.5));
  Mat4f m = Identity4f();
  m.m[0] = c;
  m.m[1] = -c;
  m.m[4] = c;
  m.m[5] = c;
  m.m[3] = 2.3f;
  m.m[7] = 2.3f;
  EXPECT_TRUE(Geo::IsMapPerhapsTouching3(m, Vec3f{1, 1, 1}));
  const DMat4 md = ToD(m);
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j)
      for (int k = 0; k <= 10; ++k) {
        const double p[4] = {-1 + 0.2 * i, -1 + 0.2 * j, -1 + 0.2 * k, 1};
        const DVec4 q = Apply(md, p);
        const double ed[3] = {1, 1, 1};
        ASSERT_NE(InsideRef(q.v, ed), 63);
      }
}

TEST(Geo, MapPerhapsTouchingMatchesTheReferenceOnRandomMaps) {
  Rng rng(202);
  int trues = 0, falses = 0, skipped = 0;
  for (int n = 0; n < 4000; ++n) {
    Mat4f m = rng.Mat4(-1, 1);
    for (int i = 0; i < 3; ++i) m.m[4 * i + 3] = rng.Real(-4, 4);
    m.m[15] = rng.Real(-0.5, 2);
    const Vec3f e = rng.Vec3(0.2, 2);
    const TouchRef ref = TouchingRef(m, e);
    // The float plane carries a few roundings of numbers below the scale:
    // values within 1e-5 of the scale of 0 may go either way.
    if (std::fabs(ref.worst) < 1e-5 * ref.scale) {
      ++skipped;
      continue;
    }
    const bool want = ref.worst > 0;
    ASSERT_EQ(Geo::IsMapPerhapsTouching3(m, e), want) << n;
    (want ? trues : falses)++;
    if (!want) {
      // False is sure: no sampled point of the mapped cube is inside.
      const DMat4 md = ToD(m);
      const double ed[3] = {e.x, e.y, e.z};
      for (int s = 0; s < 20; ++s) {
        const double p[4] = {rng.Real(-1, 1), rng.Real(-1, 1), rng.Real(-1, 1), 1};
        ASSERT_NE(InsideRef(Apply(md, p).v, ed), 63) << n;
      }
    }
  }
  EXPECT_LT(skipped, 10);
  EXPECT_GT(trues, 400);
  EXPECT_GT(falses, 400);
}

// --- IsMapPerhapsPrec3 -------------------------------------------------------

TEST(Geo, MapPerhapsPrecEdgeCases) {
  const Mat4f id = Identity4f();
  EXPECT_TRUE(Geo::IsMapPerhapsPrec3(id, Vec3f{1, 1, 1}));  // 1 >= 1 * 1
  EXPECT_FALSE(Geo::IsMapPerhapsPrec3(id, Vec3f{2, 2, 2}));
  EXPECT_TRUE(Geo::IsMapPerhapsPrec3(id, Vec3f{1, 2, 2}));  // x alone
  EXPECT_TRUE(Geo::IsMapPerhapsPrec3(id, Vec3f{2, 1, 2}));  // y alone
  EXPECT_TRUE(Geo::IsMapPerhapsPrec3(id, Vec3f{2, 2, 1}));  // z alone
  // The translation column does not count, the projective row does.
  Mat4f moved = TranslMap(100, 100, 100);
  EXPECT_FALSE(Geo::IsMapPerhapsPrec3(moved, Vec3f{2, 2, 2}));
  moved.m[12] = 0.25f;  // f = 1 - 0.25 = 0.75: 1 >= 0.75 * 1.25
  EXPECT_TRUE(Geo::IsMapPerhapsPrec3(moved, Vec3f{1.25f, 1.25f, 1.25f}));
  moved.m[15] = -1;  // |m33| is taken
  EXPECT_TRUE(Geo::IsMapPerhapsPrec3(moved, Vec3f{1.25f, 1.25f, 1.25f}));
  // f <= 0 (w may reach 0): always true, even for a zero linear part.
  Mat4f flat{};
  flat.m[15] = 0.5f;
  flat.m[14] = 1;
  EXPECT_TRUE(Geo::IsMapPerhapsPrec3(flat, Vec3f{5, 5, 5}));
  EXPECT_TRUE(Geo::IsMapPerhapsPrec3(Mat4f{}, Vec3f{5, 5, 5}));  // 0 >= 0
}

TEST(Geo, MapPerhapsPrecMatchesTheReferenceOnRandomMaps) {
  Rng rng(303);
  int trues = 0, falses = 0, skipped = 0;
  for (int n = 0; n < 4000; ++n) {
    const Mat4f m = rng.Mat4(-1, 1);
    Mat4f mm = m;
    mm.m[15] = rng.Real(-6, 6);
    const Vec3f e = rng.Vec3(0, 2);
    const DMat4 d = ToD(mm);
    const double f =
        std::fabs(d.m[15]) - std::fabs(d.m[12]) - std::fabs(d.m[13]) - std::fabs(d.m[14]);
    const double ed[3] = {e.x, e.y, e.z};
    bool want = false, nearTie = false;
    for (int i = 0; i < 3; ++i) {
      const double sum =
          std::fabs(d.m[4 * i]) + std::fabs(d.m[4 * i + 1]) + std::fabs(d.m[4 * i + 2]);
      // Sums and products below 20 rounded a few times: 1e-5 apart is safe.
      nearTie = nearTie || std::fabs(sum - f * ed[i]) < 1e-5;
      want = want || sum >= f * ed[i];
    }
    if (nearTie) {
      ++skipped;
      continue;
    }
    ASSERT_EQ(Geo::IsMapPerhapsPrec3(mm, e), want) << n;
    (want ? trues : falses)++;
  }
  EXPECT_LT(skipped, 10);
  EXPECT_GT(trues, 400);
  EXPECT_GT(falses, 400);
}

// --- ranges ------------------------------------------------------------------

// The range algorithm replayed in double (used on whole-number inputs,
// where every product is exact in both precisions).
struct DRange {
  double minN, minD, maxN, maxD;
  void Init(double x, double w) {
    minN = maxN = x;
    minD = maxD = w;
  }
  void Adjust(double x, double w) {
    if (x * minD < w * minN) {
      minN = x;
      minD = w;
      if (w * maxN <= x * maxD) minN = minD = maxN = maxD = 0;
    }
    if (w * maxN < x * maxD) {
      maxN = x;
      maxD = w;
      if (minD * x <= w * minN) minN = minD = maxN = maxD = 0;
    }
  }
  void Eval(double& min, double& max, double defMin, double defMax) const {
    min = minD > 0 && defMin * minD < minN ? minN / minD : defMin;
    max = maxD > 0 && maxN < defMax * maxD ? maxN / maxD : defMax;
  }
};

struct ScalRange {
  float minN, minD, maxN, maxD;
};

TEST(Geo, RangeScalEdgeCases) {
  ScalRange r;
  Geo::InitRangeScal(r.minN, r.minD, r.maxN, r.maxD, 1, 1);
  EXPECT_EQ(r.minN, 1);
  EXPECT_EQ(r.minD, 1);
  EXPECT_EQ(r.maxN, 1);
  EXPECT_EQ(r.maxD, 1);
  // (1, 1) adjusted with (1, -1): the minimum stays 1/1, (1, -1) becomes the
  // maximum, whose denominator is not positive: the maximum is defMax.
  Geo::AdjustRangeScal(r.minN, r.minD, r.maxN, r.maxD, 1, -1);
  EXPECT_EQ(r.minN, 1);
  EXPECT_EQ(r.minD, 1);
  EXPECT_EQ(r.maxN, 1);
  EXPECT_EQ(r.maxD, -1);
  float min = 0, max = 0;
  Geo::EvalRangeScal(min, max, -10, 10, r.minN, r.minD, r.maxN, r.maxD);
  EXPECT_EQ(min, 1);
  EXPECT_EQ(max, 10);
  // Then (-1, 1), a new minimum at -1 with a maximum on the other side of
  // w = 0: the range cannot be bounded, all four numbers are 0.
  Geo::AdjustRangeScal(r.minN, r.minD, r.maxN, r.maxD, -1, 1);
  EXPECT_EQ(r.minN, 0);
  EXPECT_EQ(r.minD, 0);
  EXPECT_EQ(r.maxN, 0);
  EXPECT_EQ(r.maxD, 0);
  Geo::EvalRangeScal(min, max, -10, 10, r.minN, r.minD, r.maxN, r.maxD);
  EXPECT_EQ(min, -10);
  EXPECT_EQ(max, 10);
  // A zero range stays zero: every comparison is between zeros.
  Geo::AdjustRangeScal(r.minN, r.minD, r.maxN, r.maxD, 3, 1);
  EXPECT_EQ(r.minN, 0);
  EXPECT_EQ(r.minD, 0);
  EXPECT_EQ(r.maxN, 0);
  EXPECT_EQ(r.maxD, 0);
}

TEST(Geo, RangeScalZeroingInTheSecondStep) {
  // Minimum -1/1 and maximum 1/1, then (1, -1): not a new minimum
  // (1 * 1 < -1 * -1 is false), a new maximum (-1 * 1 < 1 * 1), and then
  // minD x <= w minN (1 <= 1): all four at 0.
  ScalRange r;
  Geo::InitRangeScal(r.minN, r.minD, r.maxN, r.maxD, -1, 1);
  Geo::AdjustRangeScal(r.minN, r.minD, r.maxN, r.maxD, 1, 1);
  EXPECT_EQ(r.minN, -1);
  EXPECT_EQ(r.maxN, 1);
  Geo::AdjustRangeScal(r.minN, r.minD, r.maxN, r.maxD, 1, -1);
  EXPECT_EQ(r.minN, 0);
  EXPECT_EQ(r.minD, 0);
  EXPECT_EQ(r.maxN, 0);
  EXPECT_EQ(r.maxD, 0);
}

TEST(Geo, EvalRangeScalClampsAndFallsBackToTheDefaults) {
  float min = 0, max = 0;
  // Inside the defaults: the exact quotients.
  Geo::EvalRangeScal(min, max, -10, 10, 1, 4, 6, 4);
  EXPECT_EQ(min, 0.25f);
  EXPECT_EQ(max, 1.5f);
  // Beyond the defaults on both sides: clamped.
  Geo::EvalRangeScal(min, max, -1, 1, -8, 4, 8, 4);
  EXPECT_EQ(min, -1);
  EXPECT_EQ(max, 1);
  // On the defaults exactly (defMin minD == minN): the default, same value.
  Geo::EvalRangeScal(min, max, -1, 1, -4, 4, 4, 4);
  EXPECT_EQ(min, -1);
  EXPECT_EQ(max, 1);
  // Denominator 0 or below: the default, no division (no infinity).
  Geo::EvalRangeScal(min, max, -1, 1, 0.5f, 0, 0.5f, 0);
  EXPECT_EQ(min, -1);
  EXPECT_EQ(max, 1);
  Geo::EvalRangeScal(min, max, -1, 1, 0.5f, -1, 0.5f, -1);
  EXPECT_EQ(min, -1);
  EXPECT_EQ(max, 1);
  // A range wholly above defMax: the minimum is taken as it is (only
  // defMin bounds it), the maximum is defMax, so min > max: an empty
  // intersection with the defaults.
  Geo::EvalRangeScal(min, max, -1, 1, 5, 1, 6, 1);
  EXPECT_EQ(min, 5);
  EXPECT_EQ(max, 1);
}

TEST(Geo, EvalRangeScalOnTheDefaultKeepsTheDefaultItself) {
  // minN = defMin minD in float, while minN / minD rounds to another value
  // than defMin: the strict comparisons keep the defaults themselves.
  const float defMin = -0x1.d851ecp+0f, d = 0x1.472b02p-1f;
  const float n = defMin * d;
  ASSERT_NE(n / d, defMin);  // the premise of this case
  float min = 0, max = 0;
  Geo::EvalRangeScal(min, max, defMin, -defMin, n, d, -n, d);
  EXPECT_EQ(min, defMin);
  EXPECT_EQ(max, -defMin);
}

TEST(Geo, RangeScalWithPositiveWIsTheExactRangeClamped) {
  Rng rng(404);
  for (int n = 0; n < 3000; ++n) {
    const int cnt = rng.Count(1, 10);
    ScalRange r{};
    double lo = 0, hi = 0;
    for (int k = 0; k < cnt; ++k) {
      const float x = rng.Real(-5, 5), w = rng.Real(0.1, 3);
      const double q = double(x) / double(w);
      if (k == 0) {
        Geo::InitRangeScal(r.minN, r.minD, r.maxN, r.maxD, x, w);
        lo = hi = q;
      } else {
        Geo::AdjustRangeScal(r.minN, r.minD, r.maxN, r.maxD, x, w);
        lo = std::min(lo, q);
        hi = std::max(hi, q);
      }
    }
    const bool wide = n % 2 == 0;
    const float defMin = wide ? -100.0f : rng.Real(-3, 0), defMax = wide ? 100.0f : rng.Real(0, 3);
    float min = 0, max = 0;
    Geo::EvalRangeScal(min, max, defMin, defMax, r.minN, r.minD, r.maxN, r.maxD);
    // One float division of the chosen point, chosen by float products:
    // within 1e-6 relative to max(1, |value|).
    const double wantMin = std::max<double>(defMin, lo), wantMax = std::min<double>(defMax, hi);
    ASSERT_NEAR(min, wantMin, 1e-6 * std::max(1.0, std::fabs(wantMin))) << n;
    ASSERT_NEAR(max, wantMax, 1e-6 * std::max(1.0, std::fabs(wantMax))) << n;
  }
}

TEST(Geo, RangeScalMatchesTheReplayOnWholeNumbersOfBothSigns) {
  Rng rng(505);
  int unbounded = 0, halfBounded = 0;
  for (int n = 0; n < 5000; ++n) {
    const int cnt = rng.Count(1, 8);
    ScalRange r{};
    DRange d{};
    for (int k = 0; k < cnt; ++k) {
      const float x = rng.Int(-6, 6), w = rng.Int(-6, 6);
      if (k == 0) {
        Geo::InitRangeScal(r.minN, r.minD, r.maxN, r.maxD, x, w);
        d.Init(x, w);
      } else {
        Geo::AdjustRangeScal(r.minN, r.minD, r.maxN, r.maxD, x, w);
        d.Adjust(x, w);
      }
    }
    // Exact: every product of numbers up to 6 is exact in float.
    ASSERT_EQ(r.minN, d.minN) << n;
    ASSERT_EQ(r.minD, d.minD) << n;
    ASSERT_EQ(r.maxN, d.maxN) << n;
    ASSERT_EQ(r.maxD, d.maxD) << n;
    float min = 0, max = 0;
    double dMin = 0, dMax = 0;
    Geo::EvalRangeScal(min, max, -2, 2, r.minN, r.minD, r.maxN, r.maxD);
    d.Eval(dMin, dMax, -2, 2);
    // A float division against a double one: 1e-6 relative.
    ASSERT_NEAR(min, dMin, 1e-6 * std::max(1.0, std::fabs(dMin))) << n;
    ASSERT_NEAR(max, dMax, 1e-6 * std::max(1.0, std::fabs(dMax))) << n;
    if (d.minN == 0 && d.minD == 0 && d.maxN == 0 && d.maxD == 0) ++unbounded;
    if ((d.minD > 0) != (d.maxD > 0)) ++halfBounded;
  }
  EXPECT_GT(unbounded, 100);
  EXPECT_GT(halfBounded, 100);
}

TEST(Geo, Range2And3TakeTheirComponentsAndW) {
  Vec2f minN, minD, maxN, maxD;
  Geo::InitRange2(minN, minD, maxN, maxD, Vec3f{1, 2, 3});
  EXPECT_EQ(minN.x, 1);
  EXPECT_EQ(minN.y, 2);
  EXPECT_EQ(maxN.x, 1);
  EXPECT_EQ(maxN.y, 2);
  EXPECT_EQ(minD.x, 3);
  EXPECT_EQ(minD.y, 3);
  EXPECT_EQ(maxD.x, 3);
  EXPECT_EQ(maxD.y, 3);
  Vec3f minN3, minD3, maxN3, maxD3;
  Geo::InitRange3(minN3, minD3, maxN3, maxD3, Vec4f{1, 2, 3, 4});
  EXPECT_EQ(minN3.z, 3);
  EXPECT_EQ(maxN3.y, 2);
  EXPECT_EQ(minD3.z, 4);
  EXPECT_EQ(maxD3.x, 4);

  // Per component exactly the scalar forms.
  Rng rng(606);
  for (int n = 0; n < 2000; ++n) {
    const int cnt = rng.Count(1, 6);
    Vec2f a[4]{};
    Vec3f b[4]{};
    ScalRange s[3]{};
    for (int k = 0; k < cnt; ++k) {
      const Vec4f p = rng.IntVec4(-5, 5);
      const float c[3] = {p.x, p.y, p.z};
      if (k == 0) {
        Geo::InitRange2(a[0], a[1], a[2], a[3], Vec3f{p.x, p.y, p.w});
        Geo::InitRange3(b[0], b[1], b[2], b[3], p);
        for (int i = 0; i < 3; ++i)
          Geo::InitRangeScal(s[i].minN, s[i].minD, s[i].maxN, s[i].maxD, c[i], p.w);
      } else {
        Geo::AdjustRange2(a[0], a[1], a[2], a[3], Vec3f{p.x, p.y, p.w});
        Geo::AdjustRange3(b[0], b[1], b[2], b[3], p);
        for (int i = 0; i < 3; ++i)
          Geo::AdjustRangeScal(s[i].minN, s[i].minD, s[i].maxN, s[i].maxD, c[i], p.w);
      }
    }
    for (int i = 0; i < 3; ++i) {
      const float got3[4] = {At(b[0], i), At(b[1], i), At(b[2], i), At(b[3], i)};
      const float want[4] = {s[i].minN, s[i].minD, s[i].maxN, s[i].maxD};
      for (int j = 0; j < 4; ++j) ASSERT_EQ(got3[j], want[j]) << n << " " << i << " " << j;
      if (i < 2) {
        const float got2[4] = {At(a[0], i), At(a[1], i), At(a[2], i), At(a[3], i)};
        for (int j = 0; j < 4; ++j) ASSERT_EQ(got2[j], want[j]) << n << " " << i << " " << j;
      }
    }
    const Vec3f defMin{-1, -2, -3}, defMax{1, 2, 3};
    Vec3f min3, max3;
    Geo::EvalRange3(min3, max3, defMin, defMax, b[0], b[1], b[2], b[3]);
    Vec2f min2, max2;
    Geo::EvalRange2(min2, max2, Vec2f{-1, -2}, Vec2f{1, 2}, a[0], a[1], a[2], a[3]);
    for (int i = 0; i < 3; ++i) {
      float mn = 0, mx = 0;
      Geo::EvalRangeScal(mn, mx, At(defMin, i), At(defMax, i), s[i].minN, s[i].minD, s[i].maxN,
                         s[i].maxD);
      ASSERT_EQ(At(min3, i), mn);
      ASSERT_EQ(At(max3, i), mx);
      if (i < 2) {
        ASSERT_EQ(At(min2, i), mn);
        ASSERT_EQ(At(max2, i), mx);
      }
    }
  }
}

TEST(Geo, EvalRange3MayWriteOverItsInputs) {
  // Out min aliasing defMin and minN: each component reads before it writes.
  Vec3f minN{1, 2, 3}, minD{2, 2, 2}, maxN{3, 4, 5}, maxD{2, 2, 2};
  Vec3f def{-10, -10, -10}, defMax{10, 10, 10};
  Geo::EvalRange3(minN, maxN, def, defMax, minN, minD, maxN, maxD);
  EXPECT_EQ(minN.x, 0.5f);
  EXPECT_EQ(minN.z, 1.5f);
  EXPECT_EQ(maxN.y, 2.0f);
  Geo::EvalRange3(def, defMax, def, defMax, Vec3f{1, 1, 1}, minD, Vec3f{3, 3, 3}, maxD);
  EXPECT_EQ(def.y, 0.5f);
  EXPECT_EQ(defMax.y, 1.5f);
}

// --- CalcRangeSpan3 and CalcRangeMap3 ----------------------------------------

// The 8 corners of a box mapped by M one by one, in the documented order (bit 0
// x, bit 1 y, bit 2 z: origin, +X, +Y, +X+Y, +Z, ...).
std::vector<DVec4> MappedCorners(const DMat4& m, const double lo[3], const double hi[3]) {
  std::vector<DVec4> r;
  for (int k = 0; k < 8; ++k) {
    const double p[4] = {k & 1 ? hi[0] : lo[0], k & 2 ? hi[1] : lo[1], k & 4 ? hi[2] : lo[2], 1};
    r.push_back(Apply(m, p));
  }
  return r;
}
std::vector<DVec4> SpanCorners(const Vec4f& o, const Vec4f& sx, const Vec4f& sy, const Vec4f& sz) {
  std::vector<DVec4> r;
  for (int k = 0; k < 8; ++k) {
    DVec4 c;
    for (int i = 0; i < 4; ++i) {
      c.v[i] = double(At(o, i)) + (k & 1 ? double(At(sx, i)) : 0) +
               (k & 2 ? double(At(sy, i)) : 0) + (k & 4 ? double(At(sz, i)) : 0);
    }
    r.push_back(c);
  }
  return r;
}

// With all w > 0: the exact minimum and maximum of the quotients, clamped.
void ExactRange(const std::vector<DVec4>& corners, const Vec3f& defMin, const Vec3f& defMax,
                double min[3], double max[3]) {
  for (int i = 0; i < 3; ++i) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const DVec4& c : corners) {
      EXPECT_GT(c.v[3], 0);
      lo = std::min(lo, c.v[i] / c.v[3]);
      hi = std::max(hi, c.v[i] / c.v[3]);
    }
    min[i] = std::max<double>(At(defMin, i), lo);
    max[i] = std::min<double>(At(defMax, i), hi);
  }
}
// The algorithm replayed in double over the corners in order.
void ReplayRange(const std::vector<DVec4>& corners, const Vec3f& defMin, const Vec3f& defMax,
                 double min[3], double max[3]) {
  for (int i = 0; i < 3; ++i) {
    DRange r{};
    r.Init(corners[0].v[i], corners[0].v[3]);
    for (std::size_t k = 1; k < corners.size(); ++k) r.Adjust(corners[k].v[i], corners[k].v[3]);
    r.Eval(min[i], max[i], At(defMin, i), At(defMax, i));
  }
}

// |got - want| <= relTol * max(1, |want|) per component.
void ExpectRangeNear(const Vec3f& min, const Vec3f& max, const double wantMin[3],
                     const double wantMax[3], double relTol, const std::string& what) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(At(min, i), wantMin[i], relTol * std::max(1.0, std::fabs(wantMin[i])))
        << what << ", min " << i;
    EXPECT_NEAR(At(max, i), wantMax[i], relTol * std::max(1.0, std::fabs(wantMax[i])))
        << what << ", max " << i;
  }
}

void RandomDefaults(Rng& rng, int n, Vec3f& defMin, Vec3f& defMax) {
  if (n % 2 == 0) {
    defMin = Vec3f{-100, -100, -100};
    defMax = Vec3f{100, 100, 100};
  } else {
    defMin = rng.Vec3(-2, 0);
    defMax = rng.Vec3(0, 2);
  }
}

TEST(Geo, RangeSpanWithPositiveWIsTheExactRange) {
  Rng rng(707);
  for (int n = 0; n < 2000; ++n) {
    Vec4f o = rng.Vec4(-3, 3), sx = rng.Vec4(-2, 2), sy = rng.Vec4(-2, 2), sz = rng.Vec4(-2, 2);
    o.w = rng.Real(2, 3);
    sx.w = rng.Real(-0.3, 0.3);
    sy.w = rng.Real(-0.3, 0.3);
    sz.w = rng.Real(-0.3, 0.3);  // every corner has w >= 1.1
    Vec3f defMin, defMax;
    RandomDefaults(rng, n, defMin, defMax);
    Vec3f min, max;
    Geo::CalcRangeSpan3(min, max, defMin, defMax, o, sx, sy, sz);
    double wantMin[3], wantMax[3];
    ExactRange(SpanCorners(o, sx, sy, sz), defMin, defMax, wantMin, wantMax);
    // Corners with up to three float roundings of numbers below 10, w >= 1.1,
    // quotients below 10: within 1e-5 relative to max(1, |value|).
    ExpectRangeNear(min, max, wantMin, wantMax, 1e-5, "span " + std::to_string(n));
    if (HasFailure()) return;
  }
}

TEST(Geo, RangeSpanMatchesTheReplayOnWholeNumbersOfBothSigns) {
  Rng rng(808);
  for (int n = 0; n < 3000; ++n) {
    const Vec4f o = rng.IntVec4(-3, 3), sx = rng.IntVec4(-3, 3), sy = rng.IntVec4(-3, 3),
                sz = rng.IntVec4(-3, 3);
    const Vec3f defMin{-2, -1, -3}, defMax{2, 1, 3};
    Vec3f min, max;
    Geo::CalcRangeSpan3(min, max, defMin, defMax, o, sx, sy, sz);
    double wantMin[3], wantMax[3];
    ReplayRange(SpanCorners(o, sx, sy, sz), defMin, defMax, wantMin, wantMax);
    // Exact corners and branches; the last float division against a double
    // one: 1e-6 relative.
    ExpectRangeNear(min, max, wantMin, wantMax, 1e-6, "span " + std::to_string(n));
    if (HasFailure()) return;
  }
}

TEST(Geo, RangeSpanStartingBehindTheEyeGivesTheDefaults) {
  // The corners are (-1, 0, 0, -1) and (1, 0, 0, 1), four times each. The
  // first is minimum and maximum at once; the second, the same projective
  // point with w > 0, is neither a new minimum (1 * -1 < 1 * -1 is false)
  // nor a new maximum (1 * -1 < 1 * -1): the range keeps denominators
  // -1, which are not positive, so it evaluates to the defaults.
  const Vec4f o{-1, 0, 0, -1}, sx{2, 0, 0, 2}, zero{0, 0, 0, 0};
  Vec3f min, max;
  Geo::CalcRangeSpan3(min, max, Vec3f{-5, -5, -5}, Vec3f{5, 5, 5}, o, sx, zero, zero);
  EXPECT_EQ(min.x, -5);
  EXPECT_EQ(max.x, 5);
  // y and z: 0 / w with w of both signs, the same.
  EXPECT_EQ(min.y, -5);
  EXPECT_EQ(max.z, 5);
}

struct MapCase {
  Mat4f m;
  Vec3f lo, hi;
};

// Rows 0 to 2 in [-2, 2], row 3 small but m33 in [2, 3], so that w >= 1.1
// on the box lo in [-1.5, 0], hi in [0, 1.5].
MapCase RandomPositiveMap(Rng& rng) {
  MapCase c;
  c.m = rng.Mat4(-2, 2);
  for (int j = 0; j < 3; ++j) c.m.m[12 + j] = rng.Real(-0.2, 0.2);
  c.m.m[15] = rng.Real(2, 3);
  c.lo = rng.Vec3(-1.5, 0);
  c.hi = rng.Vec3(0, 1.5);
  return c;
}

TEST(Geo, RangeMapWithPositiveWIsTheExactRangeOfTheMappedBox) {
  Rng rng(909);
  for (int n = 0; n < 2000; ++n) {
    const MapCase c = RandomPositiveMap(rng);
    Vec3f defMin, defMax;
    RandomDefaults(rng, n, defMin, defMax);
    const DMat4 md = ToD(c.m);
    const std::string what = "map " + std::to_string(n);

    Vec3f min, max;
    double wantMin[3], wantMax[3];
    const double lo[3] = {c.lo.x, c.lo.y, c.lo.z}, hi[3] = {c.hi.x, c.hi.y, c.hi.z};
    Geo::CalcRangeMap3(min, max, defMin, defMax, c.lo, c.hi, c.m);
    ExactRange(MappedCorners(md, lo, hi), defMin, defMax, wantMin, wantMax);
    // Origin, spans and corners: about ten float roundings of numbers below
    // 16, w >= 1.1, quotients below 15: within 1e-5 relative to
    // max(1, |value|) (observed below 2e-6).
    ExpectRangeNear(min, max, wantMin, wantMax, 1e-5, what);

    const double zero[3] = {0, 0, 0}, one[3] = {1, 1, 1}, minusOne[3] = {-1, -1, -1};
    Geo::CalcRangeMapZeroOne3(min, max, defMin, defMax, c.m);
    ExactRange(MappedCorners(md, zero, one), defMin, defMax, wantMin, wantMax);
    ExpectRangeNear(min, max, wantMin, wantMax, 1e-5, what + " [0, 1]");

    Geo::CalcRangeMapMinusPlusOne3(min, max, defMin, defMax, c.m);
    ExactRange(MappedCorners(md, minusOne, one), defMin, defMax, wantMin, wantMax);
    ExpectRangeNear(min, max, wantMin, wantMax, 1e-5, what + " [-1, 1]");
    if (HasFailure()) return;
  }
}

TEST(Geo, RangeMapMatchesTheReplayOnWholeNumbersOfBothSigns) {
  Rng rng(1010);
  for (int n = 0; n < 3000; ++n) {
    const Mat4f m = rng.IntMat4(-2, 2);
    const Vec3f lo = rng.IntVec3(-2, 0), hi = rng.IntVec3(0, 2);
    const Vec3f defMin{-2, -1, -3}, defMax{2, 1, 3};
    const DMat4 md = ToD(m);
    const std::string what = "map " + std::to_string(n);
    const double lod[3] = {lo.x, lo.y, lo.z}, hid[3] = {hi.x, hi.y, hi.z};
    const double zero[3] = {0, 0, 0}, one[3] = {1, 1, 1}, minusOne[3] = {-1, -1, -1};

    Vec3f min, max;
    double wantMin[3], wantMax[3];
    // Exact corners and branches; a float division against a double one:
    // 1e-6 relative.
    Geo::CalcRangeMap3(min, max, defMin, defMax, lo, hi, m);
    ReplayRange(MappedCorners(md, lod, hid), defMin, defMax, wantMin, wantMax);
    ExpectRangeNear(min, max, wantMin, wantMax, 1e-6, what);
    Geo::CalcRangeMapZeroOne3(min, max, defMin, defMax, m);
    ReplayRange(MappedCorners(md, zero, one), defMin, defMax, wantMin, wantMax);
    ExpectRangeNear(min, max, wantMin, wantMax, 1e-6, what + " [0, 1]");
    Geo::CalcRangeMapMinusPlusOne3(min, max, defMin, defMax, m);
    ReplayRange(MappedCorners(md, minusOne, one), defMin, defMax, wantMin, wantMax);
    ExpectRangeNear(min, max, wantMin, wantMax, 1e-6, what + " [-1, 1]");
    if (HasFailure()) return;
  }
}

TEST(Geo, RangeMapZeroOneIsTheMapOfTheUnitBox) {
  // Origin M (0, 0, 0, 1) = column 3 and spans 1 * column i, exactly.
  Rng rng(1111);
  for (int n = 0; n < 500; ++n) {
    const Mat4f m = rng.Mat4(-2, 2);
    Vec3f min1, max1, min2, max2;
    const Vec3f defMin{-3, -3, -3}, defMax{3, 3, 3};
    Geo::CalcRangeMap3(min1, max1, defMin, defMax, Vec3f{0, 0, 0}, Vec3f{1, 1, 1}, m);
    Geo::CalcRangeMapZeroOne3(min2, max2, defMin, defMax, m);
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(At(min1, i), At(min2, i)) << n;
      ASSERT_EQ(At(max1, i), At(max2, i)) << n;
    }
  }
}

TEST(Geo, RangeMapOfTheIdentityIsTheBoxClamped) {
  Vec3f min, max;
  Geo::CalcRangeMap3(min, max, Vec3f{-1, -1, -1}, Vec3f{1, 1, 1}, Vec3f{-0.5f, -2, 0},
                     Vec3f{0.5f, 0.25f, 3}, Identity4f());
  EXPECT_EQ(min.x, -0.5f);
  EXPECT_EQ(max.x, 0.5f);
  EXPECT_EQ(min.y, -1);
  EXPECT_EQ(max.y, 0.25f);
  EXPECT_EQ(min.z, 0);
  EXPECT_EQ(max.z, 1);
  // A singular map (everything to one point with w = 0): no bound, the
  // defaults, no NaN.
  Geo::CalcRangeMapMinusPlusOne3(min, max, Vec3f{-1, -1, -1}, Vec3f{1, 1, 1}, Mat4f{});
  EXPECT_EQ(min.x, -1);
  EXPECT_EQ(max.z, 1);
}

// --- building and chaining maps ----------------------------------------------

TEST(Geo, MapOfTranslMatPlacesTheElements) {
  const Mat3f R{{1, 2, 3, 4, 5, 6, 7, 8, 9}};
  const Mat4f m = Geo::GetMapOfTranslMat3(Vec3f{10, 11, 12}, R);
  const Mat4f want{{1, 2, 3, 10, 4, 5, 6, 11, 7, 8, 9, 12, 0, 0, 0, 1}};
  ExpectMatEq(m, want, "[R t; 0 0 0 1]");
  // Singular R: the same placement, nothing computed, no NaN.
  const Mat4f z = Geo::GetMapOfTranslMat3(Vec3f{0, 0, 0}, Mat3f{});
  const Mat4f wantZ{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}};
  ExpectMatEq(z, wantZ, "zero");
}

TEST(Geo, RotationOfAQuaternion) {
  // 90 degrees about z turns x into y.
  const float h = Round(std::sqrt(0.5));
  const Mat3f r = Geo::GetMatOfQuat3(Quatf{0, 0, h, h});
  const float want[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  // A unit quaternion rounded to float: within 1e-6.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(r.m[i], want[i], 1e-6) << i;
  // Not normalised: |q|^2 times the rotation; the identity quaternion
  // scaled by 2 gives 4 I exactly.
  const Mat3f four = Geo::GetMatOfQuat3(Quatf{0, 0, 0, 2});
  for (int i = 0; i < 9; ++i) EXPECT_EQ(four.m[i], i % 4 == 0 ? 4.0f : 0.0f) << i;
  // The zero quaternion: the zero matrix, no NaN.
  const Mat3f zero = Geo::GetMatOfQuat3(Quatf{0, 0, 0, 0});
  for (int i = 0; i < 9; ++i) EXPECT_EQ(zero.m[i], 0.0f) << i;
}

TEST(Geo, InverseQuaternion) {
  const Quatf inv = Geo::GetInvQuat(Quatf{1, 2, 2, 4});  // norm^2 25
  EXPECT_FLOAT_EQ(inv.x, -0.04f);
  EXPECT_FLOAT_EQ(inv.y, -0.08f);
  EXPECT_FLOAT_EQ(inv.z, -0.08f);
  EXPECT_FLOAT_EQ(inv.w, 0.16f);
  // Zero: s = 1/0 = infinity and 0 * infinity: NaN, as the division gives.
  const Quatf zero = Geo::GetInvQuat(Quatf{0, 0, 0, 0});
  EXPECT_TRUE(std::isnan(zero.x));
  EXPECT_TRUE(std::isnan(zero.y));
  EXPECT_TRUE(std::isnan(zero.z));
  EXPECT_TRUE(std::isnan(zero.w));
}

TEST(Geo, MapsOfTransformsMatchTheReference) {
  Rng rng(1212);
  for (int n = 0; n < 2000; ++n) {
    const TranslQuatf tq{rng.Vec3(-10, 10), n % 2 ? rng.Quat() : rng.UnitQuat()};
    const std::string what = "tq " + std::to_string(n);
    // Quaternion products of numbers up to 1 and translations up to 10
    // (times |q^-1|^2 <= 11 for the inverse): a few roundings, within 1e-5
    // relative to max(1, largest element).
    ExpectMatNear(Geo::GetMapOfTransf3(tq), TransfD(tq), 1e-5, what);
    ExpectMatNear(Geo::GetMapOfInvTransf3(tq), InvTransfD(tq), 1e-5, what + " inverse");
    const Mat3f R = rng.Mat3(-2, 2);
    const Vec3f t = rng.Vec3(-10, 10);
    const double td[3] = {t.x, t.y, t.z};
    ExpectMatNear(Geo::GetMapOfTranslMat3(t, R), MapOf(ToD(R), td), 0, what + " R t");
    if (HasFailure()) return;
  }
}

TEST(Geo, InverseTransformUndoesTheTransform) {
  Rng rng(1313);
  for (int n = 0; n < 2000; ++n) {
    // The documented case is a unit quaternion; since rot(q^-1) = rot(q)^-1 for
    // every non-zero q, any other one works as well.
    const TranslQuatf tq{rng.Vec3(-10, 10), n % 2 ? rng.Quat() : rng.UnitQuat()};
    const std::string what = "tq " + std::to_string(n);
    const DMat4 inv = ToD(Geo::GetMapOfInvTransf3(tq)), fwd = ToD(Geo::GetMapOfTransf3(tq));
    // Terms up to |t| |R| ~ 10 that cancel: within 1e-5 of 1 + |t| = 18.3.
    const double tol = 1e-5 * 18.3;
    const DMat4 a = Mul(inv, fwd), b = Mul(fwd, inv), id = Identity4();
    for (int i = 0; i < 16; ++i) {
      ASSERT_NEAR(a.m[i], id.m[i], tol) << what << " inv * fwd " << i;
      ASSERT_NEAR(b.m[i], id.m[i], tol) << what << " fwd * inv " << i;
    }
    // Through the concatenating forms.
    const Mat4f c = Geo::ConcatMapTransf3(Geo::GetMapOfInvTransf3(tq), tq);
    const Mat4f d = Geo::ConcatMapInvTransf3(Geo::GetMapOfTransf3(tq), tq);
    for (int i = 0; i < 16; ++i) {
      ASSERT_NEAR(c.m[i], id.m[i], tol) << what << " concat " << i;
      ASSERT_NEAR(d.m[i], id.m[i], tol) << what << " concat inverse " << i;
    }
  }
}

TEST(Geo, MapsOfTheZeroQuaternion) {
  const TranslQuatf tq{Vec3f{1, 2, 3}, Quatf{0, 0, 0, 0}};
  // The rotation of the zero quaternion is the zero matrix: no NaN.
  const Mat4f fwd = Geo::GetMapOfTransf3(tq);
  const Mat4f want{{0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 1}};
  ExpectMatEq(fwd, want, "forward");
  const Mat4f m{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
  const Mat4f c = Geo::ConcatMapTransf3(m, tq);
  ExpectNoNaN(c, "concat");
  ExpectMatNear(c, Mul(ToD(m), ToD(want)), 0, "concat");
  // Its inverse divides by zero: rows 0 to 2 are NaN, row 3 stays 0 0 0 1;
  // concatenated, every element is NaN (0 * NaN is NaN).
  const Mat4f inv = Geo::GetMapOfInvTransf3(tq);
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(std::isnan(inv.m[i])) << i;
  EXPECT_EQ(inv.m[12], 0);
  EXPECT_EQ(inv.m[13], 0);
  EXPECT_EQ(inv.m[14], 0);
  EXPECT_EQ(inv.m[15], 1);
  const Mat4f ci = Geo::ConcatMapInvTransf3(m, tq);
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isnan(ci.m[i])) << i;
}

TEST(Geo, ConcatenationsMatchTheGenericProduct) {
  Rng rng(1414);
  for (int n = 0; n < 2000; ++n) {
    // A full M, projective row included.
    const Mat4f m = rng.Mat4(-2, 2);
    const Mat3f R = rng.Mat3(-2, 2);
    const Vec3f t = rng.Vec3(-10, 10);
    const TranslQuatf tq{rng.Vec3(-10, 10), n % 2 ? rng.Quat() : rng.UnitQuat()};
    const double td[3] = {t.x, t.y, t.z};
    const std::string what = "concat " + std::to_string(n);
    // Sums of four products of numbers below 44: within 1e-5 relative to
    // max(1, largest element).
    ExpectMatNear(Geo::ConcatMapTranslMat3(m, t, R), Mul(ToD(m), MapOf(ToD(R), td)), 1e-5, what);
    ExpectMatNear(Geo::ConcatMapTransf3(m, tq), Mul(ToD(m), TransfD(tq)), 1e-5, what + " tq");
    ExpectMatNear(Geo::ConcatMapInvTransf3(m, tq), Mul(ToD(m), InvTransfD(tq)), 1e-5,
                  what + " inverse tq");
    if (HasFailure()) return;
  }
}

TEST(Geo, ConcatenationsOfIdentityAndSingularMaps) {
  Rng rng(1515);
  const Mat3f R = rng.Mat3(-2, 2);
  const Vec3f t = rng.Vec3(-10, 10);
  // The identity before: exactly [R t; 0 0 0 1].
  ExpectMatEq(Geo::ConcatMapTranslMat3(Identity4f(), t, R), Geo::GetMapOfTranslMat3(t, R),
              "identity");
  // The identity after: exactly M.
  const Mat4f m = rng.Mat4(-2, 2);
  const Mat3f I3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  ExpectMatEq(Geo::ConcatMapTranslMat3(m, Vec3f{0, 0, 0}, I3), m, "identity after");
  // Singular maps: zeros, no NaN.
  const Mat4f z = Geo::ConcatMapTranslMat3(Mat4f{}, t, R);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(z.m[i], 0) << i;
  const Mat4f s = Geo::ConcatMapTranslMat3(m, t, Mat3f{});
  ExpectNoNaN(s, "zero R");
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(s.m[4 * i + j], 0) << i << " " << j;
}

TEST(Geo, ClipRangeChanges) {
  Rng rng(1616);
  for (int n = 0; n < 2000; ++n) {
    const Mat4f m = rng.Mat4(-5, 5);
    const DMat4 d = ToD(m);
    DMat4 zeroOne = d, minusPlusOne = d;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) {
        zeroOne.m[4 * i + j] = (d.m[4 * i + j] + d.m[12 + j]) / 2;
        minusPlusOne.m[4 * i + j] = 2 * d.m[4 * i + j] - d.m[12 + j];
      }
    const std::string what = "change " + std::to_string(n);
    const Mat4f a = Geo::GetMapZeroOneOfMinusPlusOne3(m);
    const Mat4f b = Geo::GetMapMinusPlusOneOfZeroOne3(m);
    // One or two roundings of numbers below 15: 1e-6 relative.
    ExpectMatNear(a, zeroOne, 1e-6, what);
    ExpectMatNear(b, minusPlusOne, 1e-6, what);
    for (int j = 12; j < 16; ++j) {
      ASSERT_EQ(a.m[j], m.m[j]);  // row 3 stays
      ASSERT_EQ(b.m[j], m.m[j]);
    }
    // Back and forth gives the first matrix, up to float precision (1e-6
    // relative to the largest element).
    ExpectMatNear(Geo::GetMapMinusPlusOneOfZeroOne3(a), d, 1e-6, what + " there and back");
    ExpectMatNear(Geo::GetMapZeroOneOfMinusPlusOne3(b), d, 1e-6, what + " back and there");
    // Clip coordinates: x' = (x + w) / 2, so -w <= x <= w becomes 0 <= x' <= w.
    const double p[4] = {rng.Real(-1, 1), rng.Real(-1, 1), rng.Real(-1, 1), 1};
    const DVec4 q = Apply(d, p), q2 = Apply(ToD(a), p);
    for (int i = 0; i < 3; ++i) ASSERT_NEAR(q2.v[i], (q.v[i] + q.v[3]) / 2, 1e-5 * 60) << what;
    if (HasFailure()) return;
  }
  // Whole numbers: exact both ways.
  for (int n = 0; n < 500; ++n) {
    const Mat4f m = rng.IntMat4(-9, 9);
    ExpectMatEq(Geo::GetMapMinusPlusOneOfZeroOne3(Geo::GetMapZeroOneOfMinusPlusOne3(m)), m,
                "whole there and back");
    ExpectMatEq(Geo::GetMapZeroOneOfMinusPlusOne3(Geo::GetMapMinusPlusOneOfZeroOne3(m)), m,
                "whole back and there");
  }
}

// --- boxes against segments --------------------------------------------------

// The separating-axis test in double, and how close its decision is
// to a tie.
struct SatRef {
  bool touching;
  double margin;  // the smallest |d| of the tests that were made
};
SatRef BoxLineRef(const double e[3], const double a[3], const double b[3]) {
  double h[3], m[3];
  for (int i = 0; i < 3; ++i) {
    h[i] = (b[i] - a[i]) / 2;
    m[i] = (a[i] + b[i]) / 2;
  }
  SatRef r{true, std::numeric_limits<double>::infinity()};
  for (int i = 0; i < 3; ++i) {
    const double d = std::fabs(m[i]) - e[i] - std::fabs(h[i]);
    r.margin = std::min(r.margin, std::fabs(d));
    if (d >= 0) {
      r.touching = false;
      return r;
    }
  }
  const double d[3] = {
      std::fabs(h[2] * m[1] - m[2] * h[1]) - std::fabs(h[1] * e[2]) - std::fabs(h[2] * e[1]),
      std::fabs(m[2] * h[0] - h[2] * m[0]) - std::fabs(h[2] * e[0]) - std::fabs(h[0] * e[2]),
      std::fabs(h[1] * m[0] - m[1] * h[0]) - std::fabs(h[0] * e[1]) - std::fabs(h[1] * e[0])};
  for (double di : d) {
    r.margin = std::min(r.margin, std::fabs(di));
    if (di > 0) {
      r.touching = false;
      return r;
    }
  }
  return r;
}

// The segment clipped against the open box: the parameter interval where it
// is strictly inside; and how far that is from empty.
SatRef BoxLineClip(const double e[3], const double a[3], const double b[3]) {
  double lo = 0, hi = 1;
  for (int i = 0; i < 3; ++i) {
    const double d = b[i] - a[i];
    double t0 = (-e[i] - a[i]) / d, t1 = (e[i] - a[i]) / d;
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
  }
  return SatRef{lo < hi, std::fabs(hi - lo)};
}

TEST(Geo, BoxTouchingLineEdgeCases) {
  const Vec3f one{1, 1, 1};
  EXPECT_TRUE(Geo::IsBoxTouchingLine3(one, Vec3f{-2, 0, 0}, Vec3f{2, 0, 0}));
  EXPECT_FALSE(Geo::IsBoxTouchingLine3(one, Vec3f{2, 2, 0}, Vec3f{2, -2, 0}));
  // Lying in the face plane x = 1: d = 0 on the face axis: no touch.
  EXPECT_FALSE(Geo::IsBoxTouchingLine3(one, Vec3f{1, -0.5f, -0.5f}, Vec3f{1, 0.5f, 0.5f}));
  EXPECT_FALSE(Geo::IsBoxTouchingLine3(one, Vec3f{1, -2, 0}, Vec3f{1, 2, 0}));
  // Just inside that plane: a touch.
  EXPECT_TRUE(Geo::IsBoxTouchingLine3(one, Vec3f{0.99f, -2, 0}, Vec3f{0.99f, 2, 0}));
  // Through the box edge x = y = 1 only: d = 0 on the cross axis z: a touch.
  EXPECT_TRUE(Geo::IsBoxTouchingLine3(one, Vec3f{2, 0, 0}, Vec3f{0, 2, 0}));
  // Passing the edge outside: separated by that cross axis alone.
  EXPECT_FALSE(Geo::IsBoxTouchingLine3(one, Vec3f{2.1f, 0, 0}, Vec3f{0, 2.1f, 0}));
  // Either direction of the segment, and wholly inside.
  EXPECT_TRUE(Geo::IsBoxTouchingLine3(one, Vec3f{2, 0, 0}, Vec3f{-2, 0, 0}));
  EXPECT_TRUE(Geo::IsBoxTouchingLine3(one, Vec3f{-0.5f, 0, 0}, Vec3f{0.5f, 0.5f, 0.5f}));
  // Ending short of the box.
  EXPECT_FALSE(Geo::IsBoxTouchingLine3(one, Vec3f{3, 0, 0}, Vec3f{1.5f, 0, 0}));
}

TEST(Geo, BoxTouchingLineDegenerateInputs) {
  const Vec3f one{1, 1, 1};
  // A segment of zero length: a point, inside strictly or not.
  EXPECT_TRUE(Geo::IsBoxTouchingLine3(one, Vec3f{0.5f, 0.5f, 0.5f}, Vec3f{0.5f, 0.5f, 0.5f}));
  EXPECT_FALSE(Geo::IsBoxTouchingLine3(one, Vec3f{1, 0, 0}, Vec3f{1, 0, 0}));
  EXPECT_FALSE(Geo::IsBoxTouchingLine3(one, Vec3f{2, 0, 0}, Vec3f{2, 0, 0}));
  // A box of zero extents: the open box is empty, d = 0 or above on every
  // face axis that the segment does not cross; no NaN involved.
  const Vec3f zero{0, 0, 0};
  EXPECT_FALSE(Geo::IsBoxTouchingLine3(zero, zero, zero));
  EXPECT_FALSE(Geo::IsBoxTouchingLine3(zero, Vec3f{-1, 0, 0}, Vec3f{1, 0, 0}));
  // Crossing all three planes through the centre: every d below 0 on the
  // face axes, 0 on the cross axes: a touch.
  EXPECT_TRUE(Geo::IsBoxTouchingLine3(zero, Vec3f{-1, -1, -1}, Vec3f{1, 1, 1}));
  // Not finite: false, whatever the geometry.
  EXPECT_FALSE(Geo::IsBoxTouchingLine3(Vec3f{kInf, 1, 1}, Vec3f{0, 0, 0}, Vec3f{0, 0, 0}));
  EXPECT_FALSE(Geo::IsBoxTouchingLine3(one, Vec3f{kNaN, 0, 0}, Vec3f{0, 0, 0}));
  EXPECT_FALSE(Geo::IsBoxTouchingLine3(Vec3f{1, kNaN, 1}, Vec3f{0, 0, 0}, Vec3f{0, 0, 0}));
  EXPECT_FALSE(Geo::IsBoxTouchingLine3(one, Vec3f{-kInf, 0, 0}, Vec3f{kInf, 0, 0}));
  // A segment through the box whose half length overflows float: h = inf,
  // d not finite: false.
  EXPECT_FALSE(Geo::IsBoxTouchingLine3(one, Vec3f{-3e38f, 0, 0}, Vec3f{3e38f, 0, 0}));
  // Finite inputs whose cross products overflow (2e30 * 1e30): d is NaN on
  // the first cross axis, so false, although the segment passes through the
  // centre.
  EXPECT_FALSE(Geo::IsBoxTouchingLine3(one, Vec3f{0, -1e30f, -1e30f}, Vec3f{0, 3e30f, 3e30f}));
  EXPECT_TRUE(Geo::IsBoxTouchingLine3(one, Vec3f{0, -1e10f, -1e10f}, Vec3f{0, 3e10f, 3e10f}));
  // Finite but large: fine.
  EXPECT_TRUE(Geo::IsBoxTouchingLine3(one, Vec3f{-1e38f, 0, 0}, Vec3f{1e38f, 0, 0}));
}

TEST(Geo, BoxTouchingLineMatchesTheReferenceAndTheClipping) {
  Rng rng(1717);
  int trues = 0, falses = 0, skipped = 0, crossDecided = 0;
  for (int n = 0; n < 20000; ++n) {
    const Vec3f e = rng.Vec3(0.1, 2), a = rng.Vec3(-3, 3), b = rng.Vec3(-3, 3);
    const double ed[3] = {e.x, e.y, e.z}, ad[3] = {a.x, a.y, a.z}, bd[3] = {b.x, b.y, b.z};
    const SatRef sat = BoxLineRef(ed, ad, bd), clip = BoxLineClip(ed, ad, bd);
    // Numbers below 10 with a few float roundings: decisions closer than
    // 1e-5 to a tie are left out.
    if (sat.margin < 1e-5 || clip.margin < 1e-5) {
      ++skipped;
      continue;
    }
    // The formulas decide exactly as clipping the segment does.
    ASSERT_EQ(sat.touching, clip.touching) << n;
    ASSERT_EQ(Geo::IsBoxTouchingLine3(e, a, b), sat.touching) << n;
    (sat.touching ? trues : falses)++;
    // Cases where the face axes alone would have said "touching".
    bool faces = true;
    for (int i = 0; i < 3; ++i)
      faces = faces && std::fabs((ad[i] + bd[i]) / 2) - ed[i] - std::fabs((bd[i] - ad[i]) / 2) < 0;
    if (faces && !sat.touching) ++crossDecided;
  }
  EXPECT_LT(skipped, 40);
  EXPECT_GT(trues, 2000);
  EXPECT_GT(falses, 2000);
  EXPECT_GT(crossDecided, 200);  // the cross axes are exercised
}

TEST(Geo, TransfBoxTouchingLine) {
  const Vec3f one{1, 1, 1}, origin{0, 0, 0};
  const Quatf id{0, 0, 0, 1};
  // The identity rotation at the origin: exactly IsBoxTouchingLine3.
  Rng rng(1818);
  for (int n = 0; n < 2000; ++n) {
    const Vec3f e = rng.Vec3(0.1, 2), a = rng.Vec3(-3, 3), b = rng.Vec3(-3, 3);
    ASSERT_EQ(Geo::IsTransfBoxTouchingLine3(origin, id, e, a, b), Geo::IsBoxTouchingLine3(e, a, b))
        << n;
  }
  // Moved away.
  EXPECT_TRUE(
      Geo::IsTransfBoxTouchingLine3(Vec3f{10, 0, 0}, id, one, Vec3f{8, 0, 0}, Vec3f{12, 0, 0}));
  EXPECT_FALSE(Geo::IsBoxTouchingLine3(one, Vec3f{8, 0, 0}, Vec3f{12, 0, 0}));
  // A long thin box turned by +45 degrees about z lies along (1, 1, 0): the
  // segment through (0.6, 0.6) touches it, turned by -45 degrees it does not.
  const float s = Round(std::sin(std::numbers::pi / 8)), c = Round(std::cos(std::numbers::pi / 8));
  const Vec3f thin{1, 0.1f, 0.1f}, a{0.6f, 0.6f, -1}, b{0.6f, 0.6f, 1};
  EXPECT_TRUE(Geo::IsTransfBoxTouchingLine3(origin, Quatf{0, 0, s, c}, thin, a, b));
  EXPECT_FALSE(Geo::IsTransfBoxTouchingLine3(origin, Quatf{0, 0, -s, c}, thin, a, b));
  EXPECT_FALSE(Geo::IsTransfBoxTouchingLine3(origin, id, thin, a, b));
  // The zero quaternion: its inverse is NaN, so every d is NaN: false.
  EXPECT_FALSE(Geo::IsTransfBoxTouchingLine3(origin, Quatf{0, 0, 0, 0}, one, Vec3f{-2, 0, 0},
                                             Vec3f{2, 0, 0}));
  // A quaternion of norm 2: rot(inverse(q)) is I / 4, so the segment is
  // shrunk by 4 against the box (the box is in effect 4 times larger).
  const Quatf two{0, 0, 0, 2};
  EXPECT_TRUE(Geo::IsTransfBoxTouchingLine3(origin, two, one, Vec3f{3, 0, 0}, Vec3f{3, 0, 0.1f}));
  EXPECT_FALSE(Geo::IsTransfBoxTouchingLine3(origin, id, one, Vec3f{3, 0, 0}, Vec3f{3, 0, 0.1f}));
}

TEST(Geo, TransfBoxTouchingLineMatchesTheReference) {
  Rng rng(1919);
  int trues = 0, falses = 0, skipped = 0;
  for (int n = 0; n < 10000; ++n) {
    const Vec3f center = rng.Vec3(-2, 2), e = rng.Vec3(0.2, 2);
    const Quatf q = rng.UnitQuat();
    const Vec3f a = rng.Vec3(-4, 4), b = rng.Vec3(-4, 4);
    // In the box's frame by the inverse rotation, as a sandwich product.
    const DQuat qi = InvD(ToD(q));
    const DMat3 R = RotD(qi);
    double ad[3], bd[3];
    const double pa[3] = {double(a.x) - center.x, double(a.y) - center.y, double(a.z) - center.z};
    const double pb[3] = {double(b.x) - center.x, double(b.y) - center.y, double(b.z) - center.z};
    for (int i = 0; i < 3; ++i) {
      ad[i] = R.m[3 * i] * pa[0] + R.m[3 * i + 1] * pa[1] + R.m[3 * i + 2] * pa[2];
      bd[i] = R.m[3 * i] * pb[0] + R.m[3 * i + 1] * pb[1] + R.m[3 * i + 2] * pb[2];
    }
    const double ed[3] = {e.x, e.y, e.z};
    const SatRef sat = BoxLineRef(ed, ad, bd);
    // The rotation in float adds roundings of numbers below 10: ties closer
    // than 1e-4 are left out.
    if (sat.margin < 1e-4) {
      ++skipped;
      continue;
    }
    ASSERT_EQ(Geo::IsTransfBoxTouchingLine3(center, q, e, a, b), sat.touching) << n;
    (sat.touching ? trues : falses)++;
  }
  EXPECT_LT(skipped, 100);
  EXPECT_GT(trues, 1000);
  EXPECT_GT(falses, 1000);
}

TEST(Geo, TransfBoxTouchesEverySegmentThroughItsInside) {
  Rng rng(2020);
  for (int n = 0; n < 2000; ++n) {
    const Vec3f center = rng.Vec3(-2, 2), e = rng.Vec3(0.2, 2);
    const Quatf q = rng.UnitQuat();
    const DMat3 R = RotD(ToD(q));
    // A point inside the box (at most 0.9 of each extent), in world space,
    // and a segment through it; and the same segment moved far off.
    const double u[3] = {rng.Real(-0.9, 0.9) * e.x, rng.Real(-0.9, 0.9) * e.y,
                         rng.Real(-0.9, 0.9) * e.z};
    double p[3];
    for (int i = 0; i < 3; ++i)
      p[i] = At(center, i) + R.m[3 * i] * u[0] + R.m[3 * i + 1] * u[1] + R.m[3 * i + 2] * u[2];
    const Vec3f dir = rng.Vec3(-3, 3);
    const double k = rng.Real(0, 1);
    const Vec3f a{Round(p[0] - k * dir.x), Round(p[1] - k * dir.y), Round(p[2] - k * dir.z)};
    const Vec3f b{Round(p[0] + (1 - k) * dir.x), Round(p[1] + (1 - k) * dir.y),
                  Round(p[2] + (1 - k) * dir.z)};
    ASSERT_TRUE(Geo::IsTransfBoxTouchingLine3(center, q, e, a, b)) << n;
    // Beyond the box's bounding sphere (radius below 3.5) on the far side of
    // the plane x = center.x + 10: no touch.
    const Vec3f far{center.x + 10, 0, 0};
    ASSERT_FALSE(Geo::IsTransfBoxTouchingLine3(center, q, e,
                                               Vec3f{far.x + std::fabs(a.x), a.y, a.z},
                                               Vec3f{far.x + std::fabs(b.x), b.y, b.z}))
        << n;
  }
}

}  // namespace
