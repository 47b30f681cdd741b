#include "sys/sys_unicode.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

using U8 = unsigned char;
using U16 = unsigned short;

using mrv_SysUnicodeDetail::IsCont;
using mrv_SysUnicodeDetail::kLeads;
using mrv_SysUnicodeDetail::Lead;

int OrReplacement(int cp) { return cp < 0 ? 0xFFFD : cp; }

constexpr int (*Encode8)(int, U8*) = mrv_SysUnicodeEncode8u;

int Encode16(int cp, U16* units) {
  if (!mrv_SysUnicodeIsValidUnicodeChar(cp)) return 0;
  if (cp < 0x10000) {
    units[0] = static_cast<U16>(cp);
    return 1;
  }
  units[0] = static_cast<U16>(0xD7C0 + (cp >> 10));
  units[1] = static_cast<U16>(0xDC00 | (cp & 0x3FF));
  return 2;
}

// The unit encoders: state counts the units already given out.
template <class Unit, int (*kEncode)(int, Unit*)>
bool ExpandUnit(int& state, Unit& unit, int cp) {
  Unit units[4];
  const int len = kEncode(cp, units);
  if (state < 0 || state >= len) {
    state = 0;
    return false;
  }
  unit = units[state++];
  return true;
}

// True when the unit can start a character: what breaks a sequence there is
// not part of the broken sequence.
constexpr bool IsStartUnit(U8 unit) { return !IsCont(unit); }
constexpr bool IsStartUnit(U16 unit) { return (unit & 0xFC00) != 0xDC00; }

// One character through a unit decoder, reading no further than end (s <
// end). A source that ends inside a sequence gives -1. The unit decoder
// swallows the unit that breaks a sequence; here it is given back when it
// starts a character, so a conversion loses no valid character.
template <class Unit, bool (*kParse)(int&, int&, Unit)>
int DecodeUnits(const Unit*& s, const Unit* end) {
  const Unit* const first = s;
  int state = 0;
  int result = -1;
  while (s < end && kParse(state, result, *s++)) {
  }
  if (state != 0) return -1;
  if (result < 0 && s - first > 1 && IsStartUnit(s[-1])) --s;
  return result;
}

// Decodes the character at s, four bytes readable, and hands put its code
// point (-1 when ill-formed), its first byte and its length. Each length has
// its own branch with a constant advance: within a run of one script the
// branches predict well, and the next load need not wait for this one.
// Ill-formed input goes through the unit decoder, which fixes its extent.
template <class Put>
inline void Step8(const U8*& s, Put put) {
  const unsigned b0 = s[0];
  if (b0 < 0x80) {
    put(static_cast<int>(b0), s, 1);
    s += 1;
    return;
  }
  const unsigned b1 = s[1];
  if (b0 < 0xE0) {
    if (b0 >= 0xC2 && IsCont(b1)) {
      put(static_cast<int>((b0 & 0x1F) << 6 | (b1 & 0x3F)), s, 2);
      s += 2;
      return;
    }
  } else {
    const Lead& lead = kLeads[b0];
    const unsigned b2 = s[2];
    const bool ok = b1 - lead.lo <= lead.span && IsCont(b2);
    if (b0 < 0xF0) {
      if (ok) {
        put(static_cast<int>((b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F)), s, 3);
        s += 3;
        return;
      }
    } else if (const unsigned b3 = s[3]; ok && IsCont(b3)) {
      put(static_cast<int>((b0 & 0x07) << 18 | (b1 & 0x3F) << 12 | (b2 & 0x3F) << 6 | (b3 & 0x3F)),
          s, 4);
      s += 4;
      return;
    }
  }
  const U8* const at = s;
  const int cp = DecodeUnits<U8, mrv_SysUnicodeParse8u>(s, at + 4);
  put(cp, at, static_cast<int>(s - at));
}

// One character from a bounded UTF-8 source.
inline int DecodeNext8(const U8*& s, const U8* end) {
  if (end - s < 4) return DecodeUnits<U8, mrv_SysUnicodeParse8u>(s, end);
  int result = 0;
  Step8(s, [&](int cp, const U8*, int) { result = cp; });
  return result;
}

// The block paths work on little-endian words; elsewhere only the character
// paths run.
constexpr bool kBlocks = std::endian::native == std::endian::little;
constexpr uint64_t kHigh8 = 0x8080808080808080u;
constexpr uint64_t kHigh16 = 0xFF80FF80FF80FF80u;

inline uint64_t Load64(const void* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// 8 bytes to 8 units and back (the low byte of each), in registers.
inline void Widen8(const U8* s, U16* d) {
  const uint64_t word = Load64(s);
  for (int half = 0; half < 2; ++half) {
    uint64_t x = word >> 32 * half & 0xFFFFFFFFu;
    x = (x | x << 16) & 0x0000FFFF0000FFFFu;
    x = (x | x << 8) & 0x00FF00FF00FF00FFu;
    std::memcpy(d + 4 * half, &x, sizeof x);
  }
}

inline void Narrow8(const U16* s, U8* d) {
  uint64_t bytes = 0;
  for (int half = 0; half < 2; ++half) {
    uint64_t x = Load64(s + 4 * half) & 0x00FF00FF00FF00FFu;
    x = (x | x >> 8) & 0x0000FFFF0000FFFFu;
    x = (x | x >> 16) & 0xFFFFFFFFu;
    bytes |= x << 32 * half;
  }
  std::memcpy(d, &bytes, sizeof bytes);
}

// Whether one of the 4 units of word is a surrogate (a zero lane after the xor).
inline bool HasSurrogate(uint64_t word) {
  const uint64_t x = (word & 0xF800F800F800F800u) ^ 0xD800D800D800D800u;
  return ((x - 0x0001000100010001u) & ~x & 0x8000800080008000u) != 0;
}

// UTF-8 from s until 16 bytes are passed: 8 ASCII bytes at a time where
// they come (to ascii), else one character (to put). Reads fewer than 24
// bytes.
template <class Ascii, class Put>
inline void Block8(const U8*& s, Ascii ascii, Put put) {
  for (const U8* const stop = s + 16; s < stop;) {
    if (*s < 0x80 && (Load64(s) & kHigh8) == 0) {
      ascii(s);
      s += 8;
    } else {
      Step8(s, put);
    }
  }
}

// The array conversions. A codec gives:
// - FastStep: converts a block at s, reading fewer than kFastIn source units
//   and writing only within [out, out + kFastOut) (when kWrite).
// - Next: one character from a bounded source, its units into an array of 4.
// - IsAscii: the unit stands for itself in the target.

// UTF-8 to UTF-8: well-formed sequences are copied, the rest replaced.
struct Utf8ToUtf8 {
  using Src = U8;
  using Dst = U8;
  static constexpr int kFastIn = 32;
  static constexpr int kFastOut = 64;  // at worst 15 lone bytes (45), then 8 ASCII

  static bool IsAscii(U8 unit) { return unit < 0x80; }

  template <bool kWrite>
  static void FastStep(const U8*& s, U8* d, int64_t& out) {
    Block8(
        s,
        [&](const U8* at) {
          if constexpr (kWrite) std::memcpy(d + out, at, 8);
          out += 8;
        },
        [&](int cp, const U8* at, int len) {
          if (cp < 0) {
            if constexpr (kWrite) std::memcpy(d + out, "\xEF\xBF\xBD", 3);
            out += 3;
          } else {
            if constexpr (kWrite) std::memcpy(d + out, at, static_cast<size_t>(len));
            out += len;
          }
        });
  }

  static int Next(const U8*& s, const U8* end, U8* units) {
    return Encode8(OrReplacement(DecodeNext8(s, end)), units);
  }
};

// UTF-8 to UTF-16.
struct Utf8To16 {
  using Src = U8;
  using Dst = U16;
  static constexpr int kFastIn = 32;
  static constexpr int kFastOut = 32;

  static bool IsAscii(U8 unit) { return unit < 0x80; }

  template <bool kWrite>
  static void FastStep(const U8*& s, U16* d, int64_t& out) {
    Block8(
        s,
        [&](const U8* at) {
          if constexpr (kWrite) Widen8(at, d + out);
          out += 8;
        },
        [&](int cp, const U8*, int len) {
          if (len == 4 && cp >= 0) {
            if constexpr (kWrite) {
              d[out] = static_cast<U16>(0xD7C0 + (cp >> 10));
              d[out + 1] = static_cast<U16>(0xDC00 | (cp & 0x3FF));
            }
            out += 2;
          } else {
            if constexpr (kWrite) d[out] = static_cast<U16>(OrReplacement(cp));
            out += 1;
          }
        });
  }

  static int Next(const U8*& s, const U8* end, U16* units) {
    return Encode16(OrReplacement(DecodeNext8(s, end)), units);
  }
};

// UTF-16 to UTF-8. A block is 8 units (9 when a pair straddles its end).
// Writes run up to 3 bytes past the ones counted: kFastIn leaves at least 23
// units after a block and every unit gives at least one byte, so the output
// still to come covers them.
struct Utf16To8 {
  using Src = U16;
  using Dst = U8;
  static constexpr int kFastIn = 32;
  static constexpr int kFastOut = 32;

  static bool IsAscii(U16 unit) { return unit < 0x80; }

  // A unit that is no surrogate, without branches: writes four bytes.
  template <bool kWrite>
  static int PutBmp(unsigned u, U8* d) {
    const int len = 1 + (u >= 0x80) + (u >= 0x800);
    if constexpr (kWrite) {
      const uint32_t two = 0x80C0 | u >> 6 | (u & 0x3F) << 8;
      const uint32_t three = 0x8080E0 | u >> 12 | (u >> 6 & 0x3F) << 8 | (u & 0x3F) << 16;
      const uint32_t word = len == 1 ? u : len == 2 ? two : three;
      std::memcpy(d, &word, sizeof word);
    }
    return len;
  }

  template <bool kWrite>
  static void FastStep(const U16*& s, U8* d, int64_t& out) {
    const uint64_t low = Load64(s), high = Load64(s + 4);
    if (((low | high) & kHigh16) == 0) {
      if constexpr (kWrite) Narrow8(s, d + out);
      s += 8;
      out += 8;
      return;
    }
    if (!HasSurrogate(low) && !HasSurrogate(high)) [[likely]] {
      for (int i = 0; i < 8; ++i) out += PutBmp<kWrite>(s[i], d + out);
      s += 8;
      return;
    }
    // Surrogates in the block: a pair, or one broken sequence as the unit
    // decoder bounds it.
    for (const U16* const stop = s + 8; s < stop;) {
      const unsigned u = s[0], v = s[1];
      if ((u & 0xF800) != 0xD800) {
        out += PutBmp<kWrite>(u, d + out);
        s += 1;
      } else if (u < 0xDC00 && (v & 0xFC00) == 0xDC00) {
        if constexpr (kWrite) {
          const unsigned cp = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
          const uint32_t word = 0x808080F0 | cp >> 18 | (cp >> 12 & 0x3F) << 8 |
                                (cp >> 6 & 0x3F) << 16 | (cp & 0x3F) << 24;
          std::memcpy(d + out, &word, sizeof word);
        }
        out += 4;
        s += 2;
      } else {
        DecodeUnits<U16, mrv_SysUnicodeParse16u>(s, s + 2);
        if constexpr (kWrite) std::memcpy(d + out, "\xEF\xBF\xBD", 3);
        out += 3;
      }
    }
  }

  static int Next(const U16*& s, const U16* end, U8* units) {
    return Encode8(OrReplacement(DecodeUnits<U16, mrv_SysUnicodeParse16u>(s, end)), units);
  }
};

template <class Codec>
int Convert(int cap, typename Codec::Dst* dst, int cnt, const typename Codec::Src* src) {
  using Dst = typename Codec::Dst;
  if (cnt <= 0 || src == nullptr) return 0;
  const int64_t room = dst != nullptr && cap > 0 ? cap : 0;
  const auto* s = src;
  const auto* const end = src + cnt;
  int64_t out = 0;
  Dst units[4];

  // While a whole block fits on both sides, no bound checks per unit.
  if constexpr (kBlocks) {
    while (end - s >= Codec::kFastIn && room - out >= Codec::kFastOut) {
      Codec::template FastStep<true>(s, dst, out);
    }
  }
  // Near the end of either buffer: one character at a time, cut at room.
  while (s < end && out < room) {
    if (Codec::IsAscii(*s)) {
      dst[out++] = static_cast<Dst>(*s++);
      continue;
    }
    const int len = Codec::Next(s, end, units);
    std::memcpy(dst + out, units,
                static_cast<size_t>(std::min<int64_t>(len, room - out)) * sizeof(Dst));
    out += len;
  }
  // Past room: measure only.
  if constexpr (kBlocks) {
    while (end - s >= Codec::kFastIn) Codec::template FastStep<false>(s, nullptr, out);
  }
  while (s < end) {
    if (Codec::IsAscii(*s)) {
      ++s;
      ++out;
      continue;
    }
    out += Codec::Next(s, end, units);
  }
  return out < INT_MAX ? static_cast<int>(out) : INT_MAX;
}

}  // namespace

// state: 0 between characters; otherwise (bits << 3) | (units still expected
// << 1) | (the next unit is the second), where bits is the lead byte until the
// second unit comes and the value decoded so far after it.
bool mrv_SysUnicodeParse8u(int& state, int& result, unsigned char unit) {
  return mrv_SysUnicodeParse8uInline(state, result, unit);
}

bool mrv_SysUnicodeExpand8u(int& state, unsigned char& unit, int codepoint) {
  return ExpandUnit<U8, Encode8>(state, unit, codepoint);
}

// state: 0, or the high surrogate waiting for its low one.
bool mrv_SysUnicodeParse16u(int& state, int& result, unsigned short unit) {
  result = -1;
  if (state == 0) {
    if ((unit & 0xF800) != 0xD800) {
      result = unit;
    } else if (unit < 0xDC00) {
      state = unit;
      return true;
    }
    return false;
  }
  if ((unit & 0xFC00) == 0xDC00) result = 0x10000 + ((state - 0xD800) << 10) + (unit - 0xDC00);
  state = 0;
  return false;
}

bool mrv_SysUnicodeExpand16u(int& state, unsigned short& unit, int codepoint) {
  return ExpandUnit<U16, Encode16>(state, unit, codepoint);
}

bool mrv_SysUnicodeParseChar(int& state, int& result, char unit) {
  return mrv_SysUnicodeParse8u(state, result, static_cast<U8>(unit));
}

bool mrv_SysUnicodeExpandChar(int& state, char& unit, int codepoint) {
  U8 byte = 0;
  const bool more = mrv_SysUnicodeExpand8u(state, byte, codepoint);
  if (more) unit = static_cast<char>(byte);
  return more;
}

bool mrv_SysUnicodeIsFirstChar(char unit) { return !IsCont(static_cast<U8>(unit)); }

bool mrv_SysUnicodeIsValidUnicodeChar(int ch) { return mrv_SysUnicodeIsValidUnicodeCharInline(ch); }

bool mrv_SysUnicodeIsValidAsciiChar(int ch) { return ch >= 0 && ch <= 127; }

int mrv_SysUnicodeArray8uOfChar(int cap, unsigned char* dst, int cnt, const char* src) {
  return Convert<Utf8ToUtf8>(cap, dst, cnt, reinterpret_cast<const U8*>(src));
}

int mrv_SysUnicodeArray16uOfChar(int cap, unsigned short* dst, int cnt, const char* src) {
  return Convert<Utf8To16>(cap, dst, cnt, reinterpret_cast<const U8*>(src));
}

int mrv_SysUnicodeArrayCharOf8u(int cap, char* dst, int cnt, const unsigned char* src) {
  return Convert<Utf8ToUtf8>(cap, reinterpret_cast<U8*>(dst), cnt, src);
}

int mrv_SysUnicodeArrayCharOf16u(int cap, char* dst, int cnt, const unsigned short* src) {
  return Convert<Utf16To8>(cap, reinterpret_cast<U8*>(dst), cnt, src);
}
