#pragma once

// Small vectors of a plain component type (the library uses int): the
// components in order, nothing hidden, no arithmetic.

template <class T>
struct mrv_CUtilSimpleVec2 {
  T x, y;

  // Components left unset.
  mrv_CUtilSimpleVec2() = default;
  // One value for all components.
  explicit mrv_CUtilSimpleVec2(T v) : x(v), y(v) {}
  mrv_CUtilSimpleVec2(T vx, T vy) : x(vx), y(vy) {}
  mrv_CUtilSimpleVec2(const mrv_CUtilSimpleVec2&) = default;
  mrv_CUtilSimpleVec2& operator=(const mrv_CUtilSimpleVec2&) = default;

  bool operator==(const mrv_CUtilSimpleVec2& o) const { return x == o.x && y == o.y; }
  bool operator!=(const mrv_CUtilSimpleVec2& o) const { return !(*this == o); }
};

template <class T>
struct mrv_CUtilSimpleVec3 {
  T x, y, z;

  // Components left unset.
  mrv_CUtilSimpleVec3() = default;
  // One value for all components.
  explicit mrv_CUtilSimpleVec3(T v) : x(v), y(v), z(v) {}
  mrv_CUtilSimpleVec3(T vx, T vy, T vz) : x(vx), y(vy), z(vz) {}
  mrv_CUtilSimpleVec3(const mrv_CUtilSimpleVec3&) = default;
  mrv_CUtilSimpleVec3& operator=(const mrv_CUtilSimpleVec3&) = default;

  bool operator==(const mrv_CUtilSimpleVec3& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const mrv_CUtilSimpleVec3& o) const { return !(*this == o); }
};

template <class T>
struct mrv_CUtilSimpleVec4 {
  T x, y, z, w;

  // Components left unset.
  mrv_CUtilSimpleVec4() = default;
  // One value for all components.
  explicit mrv_CUtilSimpleVec4(T v) : x(v), y(v), z(v), w(v) {}
  mrv_CUtilSimpleVec4(T vx, T vy, T vz, T vw) : x(vx), y(vy), z(vz), w(vw) {}
  mrv_CUtilSimpleVec4(const mrv_CUtilSimpleVec4&) = default;
  mrv_CUtilSimpleVec4& operator=(const mrv_CUtilSimpleVec4&) = default;

  bool operator==(const mrv_CUtilSimpleVec4& o) const {
    return x == o.x && y == o.y && z == o.z && w == o.w;
  }
  bool operator!=(const mrv_CUtilSimpleVec4& o) const { return !(*this == o); }
};
