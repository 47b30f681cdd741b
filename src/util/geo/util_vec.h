#pragma once

// The small value types of geometry: plain aggregates whose fields lie in
// the order given, with nothing hidden, so that they can be read and
// written as runs of floats (the snake access does). The arithmetic on
// them lives with the functions that need it (util_geo.h).

template <class T>
struct mrv_CUtilVec2 {
  T x, y;
};

template <class T>
struct mrv_CUtilVec3 {
  T x, y, z;
};

template <class T>
struct mrv_CUtilVec4 {
  T x, y, z, w;
};

// w is the scalar part.
template <class T>
struct mrv_CUtilQuat {
  T x, y, z, w;
};

// A move by Transl after a rotation by Rot.
template <class T>
struct mrv_CUtilTranslQuat {
  mrv_CUtilVec3<T> Transl;
  mrv_CUtilQuat<T> Rot;
};

// Row by row: the element of row i and column j at index 3i + j.
template <class T>
struct mrv_CUtilMat3x3 {
  T m[9];
};

// Row by row: the element of row i and column j at index 4i + j. Points
// are column vectors multiplied from the right; row 3 is the projective row.
template <class T>
struct mrv_CUtilMat4x4 {
  T m[16];
};
