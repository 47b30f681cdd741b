#pragma once

// The order of the library's sets, shared by the heap set and the pool set:
// plain < for int; for float, NaN sorts below every number and equals
// nothing. Each set adds the order of its text type. Internal to the library.
namespace mrv_detail {

template <class T>
struct SetOrder {
  static bool Less(const T& a, const T& b) { return a < b; }
  static bool Equal(const T& a, const T& b) { return a == b; }
};

template <>
struct SetOrder<float> {
  static bool IsNan(float x) { return x != x; }
  static bool Less(float a, float b) { return IsNan(a) ? !IsNan(b) : a < b; }
  static bool Equal(float a, float b) { return a == b; }
};

}  // namespace mrv_detail
