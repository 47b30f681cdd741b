/*
 * Builds and splits integers with shifts on single bytes, so results do not depend on the
 * processor's own byte order and p needs no alignment. The 64-bit reads and the 32-bit and 64-bit
 * writes are composed from the next narrower function. Nothing checks p: the caller provides as
 * many bytes as the value is wide.
 */
#pragma once

#include <cstdint>

// Byte order helpers: decode a value from, or encode it into, the bytes at p
// in big-endian ("BigEndian") or little-endian ("LitEndian") order.

inline uint16_t mrv_SysReadInt16uBigEndian(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
inline uint16_t mrv_SysReadInt16uLitEndian(const unsigned char* p) {
  return static_cast<uint16_t>(p[1] << 8 | p[0]);
}
inline uint32_t mrv_SysReadInt32uBigEndian(const unsigned char* p) {
  // Widened before the shift, since a byte of 0x80 or more, promoted to int, would reach the sign
  // bit.
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
inline uint32_t mrv_SysReadInt32uLitEndian(const unsigned char* p) {
  return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}
inline uint64_t mrv_SysReadInt64uBigEndian(const unsigned char* p) {
  // The upper half must be 64 bits wide first; shifting a 32-bit value by 32 is undefined.
  return uint64_t{mrv_SysReadInt32uBigEndian(p)} << 32 | mrv_SysReadInt32uBigEndian(p + 4);
}
inline uint64_t mrv_SysReadInt64uLitEndian(const unsigned char* p) {
  return uint64_t{mrv_SysReadInt32uLitEndian(p + 4)} << 32 | mrv_SysReadInt32uLitEndian(p);
}

inline void mrv_SysWriteInt16uBigEndian(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}
inline void mrv_SysWriteInt16uLitEndian(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void mrv_SysWriteInt32uBigEndian(unsigned char* p, uint32_t v) {
  mrv_SysWriteInt16uBigEndian(p, static_cast<uint16_t>(v >> 16));
  mrv_SysWriteInt16uBigEndian(p + 2, static_cast<uint16_t>(v));
}
inline void mrv_SysWriteInt32uLitEndian(unsigned char* p, uint32_t v) {
  // The cast keeps the low half: 0x11223344 stores 0x3344 and then 0x1122, giving bytes 44 33 22
  // 11.
  mrv_SysWriteInt16uLitEndian(p, static_cast<uint16_t>(v));
  mrv_SysWriteInt16uLitEndian(p + 2, static_cast<uint16_t>(v >> 16));
}
inline void mrv_SysWriteInt64uBigEndian(unsigned char* p, uint64_t v) {
  mrv_SysWriteInt32uBigEndian(p, static_cast<uint32_t>(v >> 32));
  mrv_SysWriteInt32uBigEndian(p + 4, static_cast<uint32_t>(v));
}
inline void mrv_SysWriteInt64uLitEndian(unsigned char* p, uint64_t v) {
  mrv_SysWriteInt32uLitEndian(p, static_cast<uint32_t>(v));
  mrv_SysWriteInt32uLitEndian(p + 4, static_cast<uint32_t>(v >> 32));
}
