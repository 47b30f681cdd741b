#pragma once

#include "util/geo/util_vec.h"

// A 2D map made of a per-axis scale followed by a translation:
// p -> p * Scale + Transl, all component-wise. Stored as translation x, y,
// then scale x, y, nothing hidden. No operation checks its input: a zero
// scale or a zero k gives whatever the floating-point division gives.
template <class T>
struct mrv_CUtilTranslScale2 {
  using Vec2 = mrv_CUtilVec2<T>;

  Vec2 Transl;
  Vec2 Scale;

  // Fields left unset.
  mrv_CUtilTranslScale2() = default;
  mrv_CUtilTranslScale2(const Vec2& transl, const Vec2& scale) : Transl(transl), Scale(scale) {}
  // Translation 0.
  explicit mrv_CUtilTranslScale2(const Vec2& scale) : Transl{T(0), T(0)}, Scale(scale) {}
  // Translation 0, scale (k, k).
  explicit mrv_CUtilTranslScale2(T k) : Transl{T(0), T(0)}, Scale{k, k} {}
  mrv_CUtilTranslScale2(const mrv_CUtilTranslScale2&) = default;
  mrv_CUtilTranslScale2& operator=(const mrv_CUtilTranslScale2&) = default;

  bool operator==(const mrv_CUtilTranslScale2& o) const {
    return Transl.x == o.Transl.x && Transl.y == o.Transl.y && Scale.x == o.Scale.x &&
           Scale.y == o.Scale.y;
  }
  bool operator!=(const mrv_CUtilTranslScale2& o) const { return !(*this == o); }

  // p * s + t.
  Vec2 ApplyToPoint(const Vec2& p) const {
    return Vec2{p.x * Scale.x + Transl.x, p.y * Scale.y + Transl.y};
  }
  // d * s.
  Vec2 ApplyToDelta(const Vec2& d) const { return Vec2{d.x * Scale.x, d.y * Scale.y}; }
  // (p - t) / s.
  Vec2 InvApplyToPoint(const Vec2& p) const {
    return Vec2{(p.x - Transl.x) / Scale.x, (p.y - Transl.y) / Scale.y};
  }
  // d / s.
  Vec2 InvApplyToDelta(const Vec2& d) const { return Vec2{d.x / Scale.x, d.y / Scale.y}; }

  // Field by field.
  mrv_CUtilTranslScale2 operator+(const mrv_CUtilTranslScale2& o) const {
    return mrv_CUtilTranslScale2(Vec2{Transl.x + o.Transl.x, Transl.y + o.Transl.y},
                                 Vec2{Scale.x + o.Scale.x, Scale.y + o.Scale.y});
  }
  mrv_CUtilTranslScale2 operator-(const mrv_CUtilTranslScale2& o) const {
    return mrv_CUtilTranslScale2(Vec2{Transl.x - o.Transl.x, Transl.y - o.Transl.y},
                                 Vec2{Scale.x - o.Scale.x, Scale.y - o.Scale.y});
  }
  // All four fields times k.
  mrv_CUtilTranslScale2 operator*(T k) const {
    return mrv_CUtilTranslScale2(Vec2{Transl.x * k, Transl.y * k}, Vec2{Scale.x * k, Scale.y * k});
  }
  // All four fields times 1 / k (not each divided by k).
  mrv_CUtilTranslScale2 operator/(T k) const { return *this * (T(1) / k); }

  // The inverse map: s' = 1 / s, t' = -t / s.
  mrv_CUtilTranslScale2 GetInv() const {
    return mrv_CUtilTranslScale2(Vec2{-Transl.x / Scale.x, -Transl.y / Scale.y},
                                 Vec2{T(1) / Scale.x, T(1) / Scale.y});
  }
  // This after o: t' = o.t * s + t, s' = s * o.s.
  mrv_CUtilTranslScale2 Concat(const mrv_CUtilTranslScale2& o) const {
    return mrv_CUtilTranslScale2(
        Vec2{o.Transl.x * Scale.x + Transl.x, o.Transl.y * Scale.y + Transl.y},
        Vec2{Scale.x * o.Scale.x, Scale.y * o.Scale.y});
  }
  // This after the inverse of o: s' = s / o.s, t' = t - s' * o.t.
  mrv_CUtilTranslScale2 ConcatInv(const mrv_CUtilTranslScale2& o) const {
    const Vec2 s{Scale.x / o.Scale.x, Scale.y / o.Scale.y};
    return mrv_CUtilTranslScale2(Vec2{Transl.x - s.x * o.Transl.x, Transl.y - s.y * o.Transl.y}, s);
  }
  // The inverse of this after o: s' = o.s / s, t' = (o.t - t) / s.
  mrv_CUtilTranslScale2 InvConcat(const mrv_CUtilTranslScale2& o) const {
    return mrv_CUtilTranslScale2(
        Vec2{(o.Transl.x - Transl.x) / Scale.x, (o.Transl.y - Transl.y) / Scale.y},
        Vec2{o.Scale.x / Scale.x, o.Scale.y / Scale.y});
  }
};
