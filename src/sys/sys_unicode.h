#pragma once

#include <array>

#include "sys/sys_config.h"

// UTF-8 and UTF-16 codecs, one code unit at a time, and whole-buffer
// conversions. The library's 8-bit text ("char") is UTF-8.
//
// Decoders: start with state 0 and feed one unit per call while the call
// returns true; when it returns false, result holds the code point and state
// is 0 again (a 0 unit from state 0 gives 0). A malformed sequence ends with
// result -1, which mrv_SysUnicodeIsValidUnicodeChar rejects: in UTF-8 an
// overlong form, an encoded surrogate, a value above U+10FFFF, a lead byte
// C0, C1 or F5..FF, a stray continuation byte; in UTF-16 a low surrogate
// alone; in both a sequence cut by a unit (0 included) that does not continue
// it. The sequence ends at the first unit that rules it out, and that unit is
// consumed with it; for UTF-8 overlong forms, surrogates and values above
// U+10FFFF this is the second byte. A well-formed sequence ends with its last
// unit, so a decoder never asks for more units than the sequence has.
//
// Encoders: start with state 0 and call while the call returns true; each
// true call yields one unit, and the call that returns false sets state to 0
// again. A code point that is not valid yields no unit; code point 0 yields
// one 0 unit.
//
// Array conversions take exactly cnt source units (0 units convert to 0) and
// return the number of target units the whole conversion needs. dst receives
// the first min(cap, need) of them and nothing past them; cap 0 with a
// null target measures only. Ill-formed input converts to U+FFFD per broken
// sequence, with the decoders' boundaries, except that a unit which breaks a
// sequence and can itself start a character is not swallowed but converted
// in its turn; a sequence that the end of the source cuts short is one
// U+FFFD too. The UTF-8 to UTF-8 forms copy well-formed input
// and replace the rest, so their output is always well-formed. No unit
// outside [src, src + cnt) is read.

// 0 .. U+10FFFF without the surrogates, inline for per-character callers;
// mrv_SysUnicodeIsValidUnicodeChar is this.
constexpr bool mrv_SysUnicodeIsValidUnicodeCharInline(int ch) {
  return ch >= 0 && ch <= 0x10FFFF && (ch < 0xD800 || ch > 0xDFFF);
}

// The UTF-8 units of a code point at once: writes them to units (room for
// 4) and returns their number, 0 for a code point that is not valid. These
// are the units mrv_SysUnicodeExpand8u gives one by one, which it takes
// from here.
inline int mrv_SysUnicodeEncode8u(int codepoint, unsigned char* units) {
  if (!mrv_SysUnicodeIsValidUnicodeCharInline(codepoint)) return 0;
  if (codepoint < 0x80) {
    units[0] = static_cast<unsigned char>(codepoint);
    return 1;
  }
  const int len = codepoint < 0x800 ? 2 : codepoint < 0x10000 ? 3 : 4;
  for (int i = len - 1; i > 0; --i, codepoint >>= 6) {
    units[i] = static_cast<unsigned char>(0x80 | (codepoint & 0x3F));
  }
  units[0] = static_cast<unsigned char>((0xFF00 >> len) | codepoint);
  return len;
}

namespace mrv_SysUnicodeDetail {

// What a lead byte allows: the length of its sequence (0: it starts none),
// its value bits, and the range of the second byte. Overlong forms,
// surrogates and values past U+10FFFF all show in the second byte, so every
// decoder rejects them there and they agree on where a broken sequence ends.
struct Lead {
  unsigned char len;
  unsigned char bits;
  unsigned char span;  // the second byte lies in lo .. lo + span
  unsigned short lo;   // 0x100: no second byte fits
};

constexpr Lead LeadOf(int b) {
  constexpr Lead kNone = {0, 0, 0, 0x100};
  if (b < 0x80) return {1, 0x7F, 0, 0};
  if (b < 0xC2) return kNone;  // continuation, or C0/C1 (always overlong)
  if (b < 0xE0) return {2, 0x1F, 0x3F, 0x80};
  if (b == 0xE0) return {3, 0x0F, 0x1F, 0xA0};  // lower: overlong
  if (b == 0xED) return {3, 0x0F, 0x1F, 0x80};  // higher: surrogates
  if (b < 0xF0) return {3, 0x0F, 0x3F, 0x80};
  if (b == 0xF0) return {4, 0x07, 0x2F, 0x90};  // lower: overlong
  if (b < 0xF4) return {4, 0x07, 0x3F, 0x80};
  if (b == 0xF4) return {4, 0x07, 0x0F, 0x80};  // higher: past U+10FFFF
  return kNone;                                 // F5..FF: past U+10FFFF
}

inline constexpr std::array<Lead, 256> kLeads = [] {
  std::array<Lead, 256> leads{};
  for (int b = 0; b < 256; ++b) leads[b] = LeadOf(b);
  return leads;
}();

constexpr bool IsCont(unsigned unit) { return (unit & 0xC0) == 0x80; }

}  // namespace mrv_SysUnicodeDetail

// The UTF-8 unit decoder, inline for per-unit callers such as text streams;
// mrv_SysUnicodeParse8u is this. The state holds the bits so far, the units
// still needed and whether the next one is the second of its sequence.
inline bool mrv_SysUnicodeParse8uInline(int& state, int& result, unsigned char unit) {
  using mrv_SysUnicodeDetail::kLeads;
  result = -1;
  if (state == 0) {
    const mrv_SysUnicodeDetail::Lead& lead = kLeads[unit];
    if (lead.len == 1) result = unit;
    if (lead.len <= 1) return false;
    state = unit << 3 | (lead.len - 1) << 1 | 1;
    return true;
  }
  int bits = state >> 3;
  int need = state >> 1 & 3;
  bool ok;
  if (state & 1) {
    const mrv_SysUnicodeDetail::Lead& lead = kLeads[bits & 0xFF];
    ok = static_cast<unsigned>(unit - lead.lo) <= lead.span;
    bits &= lead.bits;
  } else {
    ok = mrv_SysUnicodeDetail::IsCont(unit);
  }
  bits = bits << 6 | (unit & 0x3F);
  if (!ok || --need <= 0) {
    state = 0;
    if (ok) result = bits;
    return false;
  }
  state = bits << 3 | need << 1;
  return true;
}

MRV_SYS_API bool mrv_SysUnicodeParse8u(int& state, int& result, unsigned char unit);
MRV_SYS_API bool mrv_SysUnicodeExpand8u(int& state, unsigned char& unit, int codepoint);
MRV_SYS_API bool mrv_SysUnicodeParse16u(int& state, int& result, unsigned short unit);
MRV_SYS_API bool mrv_SysUnicodeExpand16u(int& state, unsigned short& unit, int codepoint);

MRV_SYS_API bool mrv_SysUnicodeParseChar(int& state, int& result, char unit);
MRV_SYS_API bool mrv_SysUnicodeExpandChar(int& state, char& unit, int codepoint);
// True when the unit starts a character (it is not a continuation byte).
MRV_SYS_API bool mrv_SysUnicodeIsFirstChar(char unit);

// 0 .. U+10FFFF without the surrogates U+D800 .. U+DFFF.
MRV_SYS_API bool mrv_SysUnicodeIsValidUnicodeChar(int ch);
// 0 .. 127.
MRV_SYS_API bool mrv_SysUnicodeIsValidAsciiChar(int ch);

MRV_SYS_API int mrv_SysUnicodeArray8uOfChar(int cap, unsigned char* dst, int cnt, const char* src);
MRV_SYS_API int mrv_SysUnicodeArray16uOfChar(int cap, unsigned short* dst, int cnt,
                                             const char* src);
MRV_SYS_API int mrv_SysUnicodeArrayCharOf8u(int cap, char* dst, int cnt, const unsigned char* src);
MRV_SYS_API int mrv_SysUnicodeArrayCharOf16u(int cap, char* dst, int cnt,
                                             const unsigned short* src);
