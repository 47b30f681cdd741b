#pragma once

#include <cstring>

// Byte moves shared by the streams that keep their bytes in memory; internal
// to the library. A window is the bytes [0, end) of an array with a position.
namespace mrv_detail {

// memcpy and memset must not see a null pointer, even for no bytes.
inline void CopyBytes(unsigned char* dest, const unsigned char* src, int n) {
  if (n > 0) std::memcpy(dest, src, n);
}

inline void ZeroBytes(unsigned char* dest, int n) {
  if (n > 0) std::memset(dest, 0, n);
}

// Up to n bytes from pos, which advances over them; returns their count.
inline int ReadPartialAt(const unsigned char* bytes, int end, int& pos, int n, unsigned char* out) {
  if (n > end - pos) n = end - pos;
  if (n <= 0) return 0;
  std::memcpy(out, bytes + pos, n);
  pos += n;
  return n;
}

// A read of n bytes that the window cannot fill: the bytes it has, then
// zeros; pos moves to the end.
inline void ReadShortAt(const unsigned char* bytes, int end, int& pos, int n, unsigned char* out) {
  const int rest = end - pos;
  CopyBytes(out, bytes + pos, rest);
  ZeroBytes(out + rest, n - rest);
  pos = end;
}

}  // namespace mrv_detail
