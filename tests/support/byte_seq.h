#pragma once

#include <vector>

using Bytes = std::vector<unsigned char>;

// n bytes counting up from from, wrapping past 255.
inline Bytes Seq(int n, int from = 1) {
  Bytes b(n);
  for (int i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(from + i);
  return b;
}
