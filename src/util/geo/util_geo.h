#pragma once

#include <cmath>

#include "util/geo/util_vec.h"

// The static geometry functions of the engine's visibility and projection
// work: homogeneous clip tests, conservative tests of a mapped cube against
// the clip box, ranges of projected coordinates, box-against-segment tests,
// and the building and chaining of 4x4 maps.
//
// Conventions (util_vec.h): points are column vectors multiplied from the
// right, p' = M * p; [R t; 0 0 0 1] moves by t after rotating by R; a map A
// concatenated with B applies B first (A * B); row 3 is the projective row.
// Quaternions are used without normalising them first.
//
// No function checks its input: a zero denominator gives whatever the
// floating-point division gives (the inverse of a zero quaternion is NaN).
template <class T>
class mrv_CUtilGeo {
 public:
  using Vec2 = mrv_CUtilVec2<T>;
  using Vec3 = mrv_CUtilVec3<T>;
  using Vec4 = mrv_CUtilVec4<T>;
  using Quat = mrv_CUtilQuat<T>;
  using TranslQuat = mrv_CUtilTranslQuat<T>;
  using Mat3x3 = mrv_CUtilMat3x3<T>;
  using Mat4x4 = mrv_CUtilMat4x4<T>;

  // --- quaternions ---------------------------------------------------------

  // Rotation matrix of q = (x, y, z, w), not normalised first (so it is
  // |q|^2 times a rotation; the zero quaternion gives the zero matrix).
  static Mat3x3 GetMatOfQuat3(const Quat& q) {
    const T x = q.x, y = q.y, z = q.z, w = q.w;
    Mat3x3 r;
    r.m[0] = w * w + x * x - y * y - z * z;
    r.m[1] = T(2) * (x * y - w * z);
    r.m[2] = T(2) * (x * z + w * y);
    r.m[3] = T(2) * (x * y + w * z);
    r.m[4] = w * w + y * y - x * x - z * z;
    r.m[5] = T(2) * (y * z - w * x);
    r.m[6] = T(2) * (x * z - w * y);
    r.m[7] = T(2) * (y * z + w * x);
    r.m[8] = w * w + z * z - x * x - y * y;
    return r;
  }

  // With s = 1 / (x^2 + y^2 + z^2 + w^2): (-x s, -y s, -z s, w s).
  static Quat GetInvQuat(const Quat& q) {
    const T s = T(1) / (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return Quat{-q.x * s, -q.y * s, -q.z * s, q.w * s};
  }

  // --- clip tests ----------------------------------------------------------

  // Bit mask of the six clip half-spaces that hold the homogeneous point p
  // for the clip box of half extents e; all comparisons strict, 63 = inside.
  static int GetPoint4Inside3(const Vec4& p, const Vec3& e) {
    int mask = 0;
    if (p.x > -e.x * p.w) mask |= 1;
    if (p.x < e.x * p.w) mask |= 2;
    if (p.y > -e.y * p.w) mask |= 4;
    if (p.y < e.y * p.w) mask |= 8;
    if (p.z > -e.z * p.w) mask |= 16;
    if (p.z < e.z * p.w) mask |= 32;
    return mask;
  }

  // False when the cube [-1, 1]^3 mapped by M lies certainly outside the clip
  // box of half extents e: for one of the planes e_i row3 + row_i,
  // e_i row3 - row_i (x, y, z), the largest value over the cube,
  // |P0| + |P1| + |P2| + P3, is <= 0. True does not prove an overlap.
  static bool IsMapPerhapsTouching3(const Mat4x4& M, const Vec3& e) {
    const T ext[3] = {e.x, e.y, e.z};
    const T* row3 = M.m + 12;
    for (int i = 0; i < 3; ++i) {
      const T* row = M.m + 4 * i;
      T plus[4], minus[4];
      for (int j = 0; j < 4; ++j) {
        plus[j] = ext[i] * row3[j] + row[j];
        minus[j] = ext[i] * row3[j] - row[j];
      }
      if (GetMaxOnCube(plus) <= T(0)) return false;
      if (GetMaxOnCube(minus) <= T(0)) return false;
    }
    return true;
  }

  // With f = |m33| - |m30| - |m31| - |m32|: true if for some axis i
  // |m_i0| + |m_i1| + |m_i2| >= f e_i.
  static bool IsMapPerhapsPrec3(const Mat4x4& M, const Vec3& e) {
    using std::fabs;
    const T f = fabs(M.m[15]) - fabs(M.m[12]) - fabs(M.m[13]) - fabs(M.m[14]);
    const T ext[3] = {e.x, e.y, e.z};
    for (int i = 0; i < 3; ++i) {
      const T* row = M.m + 4 * i;
      if (fabs(row[0]) + fabs(row[1]) + fabs(row[2]) >= f * ext[i]) return true;
    }
    return false;
  }

  // --- ranges of projected coordinates ---------------------------------------
  // A range of x/w values is held without dividing: minimum numerator and
  // denominator, maximum numerator and denominator. All four at 0 marks a
  // range that cannot be bounded (points on both sides of w = 0).

  static void InitRangeScal(T& minN, T& minD, T& maxN, T& maxD, T x, T w) {
    minN = x;
    maxN = x;
    minD = w;
    maxD = w;
  }

  static void AdjustRangeScal(T& minN, T& minD, T& maxN, T& maxD, T x, T w) {
    if (x * minD < w * minN) {
      minN = x;
      minD = w;
      if (w * maxN <= x * maxD) minN = minD = maxN = maxD = T(0);
    }
    if (w * maxN < x * maxD) {
      maxN = x;
      maxD = w;
      if (minD * x <= w * minN) minN = minD = maxN = maxD = T(0);
    }
  }

  // The range clamped to [defMin, defMax]: min = minN / minD when minD > 0 and
  // defMin minD < minN, else defMin; max = maxN / maxD when maxD > 0 and
  // maxN < defMax maxD, else defMax. A range that lies wholly beyond one
  // default gives min > max.
  static void EvalRangeScal(T& min, T& max, T defMin, T defMax, T minN, T minD, T maxN, T maxD) {
    min = defMin;
    if (minD > T(0) && defMin * minD < minN) min = minN / minD;
    max = defMax;
    if (maxD > T(0) && maxN < defMax * maxD) max = maxN / maxD;
  }

  // The point is (x, y, w = p.z).
  static void InitRange2(Vec2& minN, Vec2& minD, Vec2& maxN, Vec2& maxD, const Vec3& p) {
    InitRangeScal(minN.x, minD.x, maxN.x, maxD.x, p.x, p.z);
    InitRangeScal(minN.y, minD.y, maxN.y, maxD.y, p.y, p.z);
  }
  static void AdjustRange2(Vec2& minN, Vec2& minD, Vec2& maxN, Vec2& maxD, const Vec3& p) {
    AdjustRangeScal(minN.x, minD.x, maxN.x, maxD.x, p.x, p.z);
    AdjustRangeScal(minN.y, minD.y, maxN.y, maxD.y, p.y, p.z);
  }
  static void EvalRange2(Vec2& min, Vec2& max, const Vec2& defMin, const Vec2& defMax,
                         const Vec2& minN, const Vec2& minD, const Vec2& maxN, const Vec2& maxD) {
    EvalRangeScal(min.x, max.x, defMin.x, defMax.x, minN.x, minD.x, maxN.x, maxD.x);
    EvalRangeScal(min.y, max.y, defMin.y, defMax.y, minN.y, minD.y, maxN.y, maxD.y);
  }

  // The point is (x, y, z, w).
  static void InitRange3(Vec3& minN, Vec3& minD, Vec3& maxN, Vec3& maxD, const Vec4& p) {
    InitRangeScal(minN.x, minD.x, maxN.x, maxD.x, p.x, p.w);
    InitRangeScal(minN.y, minD.y, maxN.y, maxD.y, p.y, p.w);
    InitRangeScal(minN.z, minD.z, maxN.z, maxD.z, p.z, p.w);
  }
  static void AdjustRange3(Vec3& minN, Vec3& minD, Vec3& maxN, Vec3& maxD, const Vec4& p) {
    AdjustRangeScal(minN.x, minD.x, maxN.x, maxD.x, p.x, p.w);
    AdjustRangeScal(minN.y, minD.y, maxN.y, maxD.y, p.y, p.w);
    AdjustRangeScal(minN.z, minD.z, maxN.z, maxD.z, p.z, p.w);
  }
  static void EvalRange3(Vec3& min, Vec3& max, const Vec3& defMin, const Vec3& defMax,
                         const Vec3& minN, const Vec3& minD, const Vec3& maxN, const Vec3& maxD) {
    EvalRangeScal(min.x, max.x, defMin.x, defMax.x, minN.x, minD.x, maxN.x, maxD.x);
    EvalRangeScal(min.y, max.y, defMin.y, defMax.y, minN.y, minD.y, maxN.y, maxD.y);
    EvalRangeScal(min.z, max.z, defMin.z, defMax.z, minN.z, minD.z, maxN.z, maxD.z);
  }

  // Range of x/w, y/w, z/w over the 8 corners of the parallelepiped at
  // origin spanned by spanX, spanY, spanZ, taken in the order origin, +X, +Y,
  // +X+Y, +Z, +X+Z, +Y+Z, +X+Y+Z, evaluated with defMin and defMax.
  static void CalcRangeSpan3(Vec3& min, Vec3& max, const Vec3& defMin, const Vec3& defMax,
                             const Vec4& origin, const Vec4& spanX, const Vec4& spanY,
                             const Vec4& spanZ) {
    Vec3 minN, minD, maxN, maxD;
    InitRange3(minN, minD, maxN, maxD, origin);
    const Vec4 oX = Add(origin, spanX);
    const Vec4 oY = Add(origin, spanY);
    const Vec4 oXY = Add(oX, spanY);
    AdjustRange3(minN, minD, maxN, maxD, oX);
    AdjustRange3(minN, minD, maxN, maxD, oY);
    AdjustRange3(minN, minD, maxN, maxD, oXY);
    AdjustRange3(minN, minD, maxN, maxD, Add(origin, spanZ));
    AdjustRange3(minN, minD, maxN, maxD, Add(oX, spanZ));
    AdjustRange3(minN, minD, maxN, maxD, Add(oY, spanZ));
    AdjustRange3(minN, minD, maxN, maxD, Add(oXY, spanZ));
    EvalRange3(min, max, defMin, defMax, minN, minD, maxN, maxD);
  }

  // The same for the box [boxMin, boxMax] mapped by M: origin M (boxMin, 1),
  // span i (boxMax_i - boxMin_i) times column i of M.
  static void CalcRangeMap3(Vec3& min, Vec3& max, const Vec3& defMin, const Vec3& defMax,
                            const Vec3& boxMin, const Vec3& boxMax, const Mat4x4& M) {
    const Vec4 origin{GetRowPoint(M, 0, boxMin), GetRowPoint(M, 1, boxMin),
                      GetRowPoint(M, 2, boxMin), GetRowPoint(M, 3, boxMin)};
    CalcRangeSpan3(min, max, defMin, defMax, origin, Scale(GetColumn(M, 0), boxMax.x - boxMin.x),
                   Scale(GetColumn(M, 1), boxMax.y - boxMin.y),
                   Scale(GetColumn(M, 2), boxMax.z - boxMin.z));
  }

  // The box [0, 1]^3: origin column 3, spans columns 0, 1, 2.
  static void CalcRangeMapZeroOne3(Vec3& min, Vec3& max, const Vec3& defMin, const Vec3& defMax,
                                   const Mat4x4& M) {
    CalcRangeSpan3(min, max, defMin, defMax, GetColumn(M, 3), GetColumn(M, 0), GetColumn(M, 1),
                   GetColumn(M, 2));
  }

  // The box [-1, 1]^3: origin column 3 - column 0 - column 1 - column 2,
  // spans 2 times columns 0, 1, 2.
  static void CalcRangeMapMinusPlusOne3(Vec3& min, Vec3& max, const Vec3& defMin,
                                        const Vec3& defMax, const Mat4x4& M) {
    const Vec4 c0 = GetColumn(M, 0), c1 = GetColumn(M, 1), c2 = GetColumn(M, 2);
    const Vec4 origin = Sub(Sub(Sub(GetColumn(M, 3), c0), c1), c2);
    CalcRangeSpan3(min, max, defMin, defMax, origin, Scale(c0, T(2)), Scale(c1, T(2)),
                   Scale(c2, T(2)));
  }

  // --- maps ------------------------------------------------------------------

  // [R t; 0 0 0 1].
  static Mat4x4 GetMapOfTranslMat3(const Vec3& t, const Mat3x3& R) {
    const T tr[3] = {t.x, t.y, t.z};
    Mat4x4 r;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) r.m[4 * i + j] = R.m[3 * i + j];
      r.m[4 * i + 3] = tr[i];
    }
    r.m[12] = r.m[13] = r.m[14] = T(0);
    r.m[15] = T(1);
    return r;
  }

  // [rot(q) t; 0 0 0 1].
  static Mat4x4 GetMapOfTransf3(const TranslQuat& tq) {
    return GetMapOfTranslMat3(tq.Transl, GetMatOfQuat3(tq.Rot));
  }

  // With R = rot(inverse(q)): [R  -R t; 0 0 0 1], the inverse of
  // GetMapOfTransf3 (for any non-zero q).
  static Mat4x4 GetMapOfInvTransf3(const TranslQuat& tq) {
    const Mat3x3 R = GetMatOfQuat3(GetInvQuat(tq.Rot));
    return GetMapOfTranslMat3(GetNegMatVec(R, tq.Transl), R);
  }

  // M [R t; 0 0 0 1], M's projective row included.
  static Mat4x4 ConcatMapTranslMat3(const Mat4x4& M, const Vec3& t, const Mat3x3& R) {
    Mat4x4 r;
    for (int i = 0; i < 4; ++i) {
      const T* row = M.m + 4 * i;
      for (int j = 0; j < 3; ++j)
        r.m[4 * i + j] = row[0] * R.m[j] + row[1] * R.m[3 + j] + row[2] * R.m[6 + j];
      r.m[4 * i + 3] = row[0] * t.x + row[1] * t.y + row[2] * t.z + row[3];
    }
    return r;
  }

  // M [rot(q) t; 0 0 0 1].
  static Mat4x4 ConcatMapTransf3(const Mat4x4& M, const TranslQuat& tq) {
    return ConcatMapTranslMat3(M, tq.Transl, GetMatOfQuat3(tq.Rot));
  }

  // M [R  -R t; 0 0 0 1] with R = rot(inverse(q)).
  static Mat4x4 ConcatMapInvTransf3(const Mat4x4& M, const TranslQuat& tq) {
    const Mat3x3 R = GetMatOfQuat3(GetInvQuat(tq.Rot));
    return ConcatMapTranslMat3(M, GetNegMatVec(R, tq.Transl), R);
  }

  // Rows 0 to 2 become (row_i + row_3) / 2, row 3 stays: a map onto the clip
  // range [-w, w] becomes one onto [0, w] on all three axes.
  static Mat4x4 GetMapZeroOneOfMinusPlusOne3(const Mat4x4& M) {
    Mat4x4 r = M;
    for (int i = 0; i < 12; ++i) r.m[i] = (M.m[i] + M.m[12 + i % 4]) / T(2);
    return r;
  }

  // Rows 0 to 2 become 2 row_i - row_3, row 3 stays (the inverse change).
  static Mat4x4 GetMapMinusPlusOneOfZeroOne3(const Mat4x4& M) {
    Mat4x4 r = M;
    for (int i = 0; i < 12; ++i) r.m[i] = T(2) * M.m[i] - M.m[12 + i % 4];
    return r;
  }

  // --- boxes against segments ------------------------------------------------

  // Whether the segment from a to b touches the box centred at the origin
  // with half extents e: a separating-axis test with h = (b - a) / 2 and
  // m = (a + b) / 2. A separation value that is not finite gives false; one
  // of 0 separates on a face axis (grazing a face is no touch) but not on a
  // cross axis.
  static bool IsBoxTouchingLine3(const Vec3& e, const Vec3& a, const Vec3& b) {
    using std::fabs;
    const T h[3] = {(b.x - a.x) / T(2), (b.y - a.y) / T(2), (b.z - a.z) / T(2)};
    const T m[3] = {(a.x + b.x) / T(2), (a.y + b.y) / T(2), (a.z + b.z) / T(2)};
    const T ext[3] = {e.x, e.y, e.z};
    for (int i = 0; i < 3; ++i) {
      const T d = fabs(m[i]) - ext[i] - fabs(h[i]);
      if (!std::isfinite(d) || d >= T(0)) return false;
    }
    const T d[3] = {
        fabs(h[2] * m[1] - m[2] * h[1]) - fabs(h[1] * ext[2]) - fabs(h[2] * ext[1]),
        fabs(m[2] * h[0] - h[2] * m[0]) - fabs(h[2] * ext[0]) - fabs(h[0] * ext[2]),
        fabs(h[1] * m[0] - m[1] * h[0]) - fabs(h[0] * ext[1]) - fabs(h[1] * ext[0]),
    };
    for (int i = 0; i < 3; ++i) {
      if (!std::isfinite(d[i]) || d[i] > T(0)) return false;
    }
    return true;
  }

  // The same for the box centred at center and rotated by q: with
  // R = rot(inverse(q)), IsBoxTouchingLine3 (e, R (a - center), R (b - center)).
  static bool IsTransfBoxTouchingLine3(const Vec3& center, const Quat& q, const Vec3& e,
                                       const Vec3& a, const Vec3& b) {
    const Mat3x3 R = GetMatOfQuat3(GetInvQuat(q));
    return IsBoxTouchingLine3(e, GetMatVec(R, Sub(a, center)), GetMatVec(R, Sub(b, center)));
  }

 private:
  // The largest value of P . (p, 1) over the cube [-1, 1]^3.
  static T GetMaxOnCube(const T* P) {
    using std::fabs;
    return fabs(P[0]) + fabs(P[1]) + fabs(P[2]) + P[3];
  }
  // Row i of M times (p, 1).
  static T GetRowPoint(const Mat4x4& M, int i, const Vec3& p) {
    const T* row = M.m + 4 * i;
    return row[0] * p.x + row[1] * p.y + row[2] * p.z + row[3];
  }
  static Vec4 GetColumn(const Mat4x4& M, int j) {
    return Vec4{M.m[j], M.m[4 + j], M.m[8 + j], M.m[12 + j]};
  }
  static Vec4 Add(const Vec4& a, const Vec4& b) {
    return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
  }
  static Vec4 Sub(const Vec4& a, const Vec4& b) {
    return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
  }
  static Vec4 Scale(const Vec4& a, T k) { return Vec4{k * a.x, k * a.y, k * a.z, k * a.w}; }
  static Vec3 Sub(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
  static Vec3 GetMatVec(const Mat3x3& R, const Vec3& v) {
    return Vec3{R.m[0] * v.x + R.m[1] * v.y + R.m[2] * v.z,
                R.m[3] * v.x + R.m[4] * v.y + R.m[5] * v.z,
                R.m[6] * v.x + R.m[7] * v.y + R.m[8] * v.z};
  }
  // -(R v).
  static Vec3 GetNegMatVec(const Mat3x3& R, const Vec3& v) {
    const Vec3 r = GetMatVec(R, v);
    return Vec3{-r.x, -r.y, -r.z};
  }
};
