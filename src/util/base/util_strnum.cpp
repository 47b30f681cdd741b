#include "util/base/util_strnum.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

// The conversions reproduce glibc's scanf("%i%c") / scanf("%lf%c") and
// printf in the "C" locale character for character, but without the C
// library: its conversions consult the process's locale (and are slow). The
// scanning and the field layout are done here; the digits come from quick
// exact paths for the common cases and from std::from_chars / to_chars
// (locale-free and correctly rounded) for the rest.
//
// Departures from glibc, both deliberate:
// - "%i" reads through a long and truncates to int, so an out-of-range value
//   silently wraps and still reports success. Here a decimal value outside
//   [INT_MIN, INT_MAX] fails. A hexadecimal or octal value without a '-' is
//   taken as a 32-bit pattern up to 0xFFFFFFFF (so "0xffffffff" reads back
//   -1, which is how -1 is printed in hexadecimal); larger values, and a
//   negated one below INT_MIN, fail.
// - glibc's strtod truncates some hexadecimal floats whose result is
//   subnormal (for example 0x332a52.1b79aa81p-1050); here every result is
//   correctly rounded.

namespace {

constexpr char c_digits[] = "0123456789abcdef";
constexpr char c_digitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// isspace of the "C" locale.
inline bool IsSpace(unsigned char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }
inline bool IsDigit(unsigned char ch) { return ch >= '0' && ch <= '9'; }
inline bool IsHexDigit(unsigned char ch) {
  return IsDigit(ch) || (static_cast<unsigned char>(ch | 0x20) >= 'a' &&
                         static_cast<unsigned char>(ch | 0x20) <= 'f');
}
inline unsigned char Lower(unsigned char ch) {
  return ch >= 'A' && ch <= 'Z' ? static_cast<unsigned char>(ch | 0x20) : ch;
}

// What scanf skips before a number: white space, then one sign.
const unsigned char* SkipBlanksAndSign(const char* text, bool& negative) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (IsSpace(*p)) ++p;
  negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  return p;
}

// True when text starts with the lower-case word, in any case.
bool StartsWithNoCase(const unsigned char* text, const char* word) {
  for (; *word != 0; ++text, ++word) {
    if (Lower(*text) != static_cast<unsigned char>(*word)) return false;
  }
  return true;
}

// The value of each hexadecimal digit character, 16 for the others: a look-up
// keeps the mix of digits and letters free of mispredicted branches.
constexpr auto c_hexValue = [] {
  std::array<unsigned char, 256> table{};
  for (int ch = 0; ch < 256; ++ch) {
    table[ch] = ch >= '0' && ch <= '9'   ? static_cast<unsigned char>(ch - '0')
                : ch >= 'a' && ch <= 'f' ? static_cast<unsigned char>(ch - 'a' + 10)
                : ch >= 'A' && ch <= 'F' ? static_cast<unsigned char>(ch - 'A' + 10)
                                         : 16;
  }
  return table;
}();

// Adds the digits at p to mantissa (which wraps on a long run; count then
// tells), counting the significant ones; returns the end of the digits.
template <bool t_hex>
const unsigned char* TakeDigits(const unsigned char* p, uint64_t& mantissa, int& count) {
  uint64_t m = mantissa;
  int n = count;
  for (;; ++p) {
    const unsigned digit = t_hex ? c_hexValue[*p] : *p - 48u;  // '0'
    if (digit >= (t_hex ? 16u : 10u)) break;
    m = t_hex ? (m << 4) | digit : m * 10 + digit;
    n += m != 0 ? 1 : 0;
  }
  mantissa = m;
  count = n;
  return p;
}

// from_chars leaves the value alone when the result is out of range; strtod
// (and so scanf) gives the infinity for an overflow and zero for an
// underflow. Only the side is needed, and the two sides lie hundreds of
// decades apart, so a rough order of magnitude decides: the position of the
// leading non-zero digit relative to the point plus the exponent.
bool IsOverflow(const char* p, const char* end, bool hex) {
  constexpr int64_t c_cap = int64_t{1} << 40;  // far beyond any range, far below overflow
  const char expChar = hex ? 'p' : 'e';
  int64_t order = 0;
  bool nonZero = false;
  bool afterPoint = false;
  for (; p < end; ++p) {
    const auto ch = static_cast<unsigned char>(*p);
    if (ch == '.') {
      afterPoint = true;
    } else if (Lower(ch) == expChar) {
      break;
    } else if (!nonZero && ch == '0') {
      if (afterPoint) order = std::max(order - 1, -c_cap);
    } else {
      nonZero = true;
      if (!afterPoint) order = std::min(order + 1, c_cap);
    }
  }
  int64_t exponent = 0;
  if (p < end) {
    ++p;
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    for (; p < end && IsDigit(static_cast<unsigned char>(*p)); ++p) {
      exponent = std::min(exponent * 10 + (*p - '0'), c_cap);
    }
    if (negative) exponent = -exponent;
  }
  return (hex ? order * 4 : order) + exponent > 0;
}

constexpr double c_pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A plain decimal of at most 15 digits ("-12.375"), the usual case, in one
// pass: the mantissa is then below 2^53, and the one division by an exact
// power of ten rounds correctly, as the general path would do it. False
// for anything else, which the general path takes from the start.
// The text ends at end, or at its NUL where end is null.
bool ParsePlainDecimal(const unsigned char* p, const unsigned char* end, bool negative,
                       double& value) {
  const unsigned char* const first = p;
  uint64_t mantissa = 0;
  for (; IsDigit(*p); ++p) mantissa = mantissa * 10 + (*p - 48u);  // '0'
  const auto intCount = p - first;
  int64_t fracCount = 0;
  if (*p == '.') {
    const unsigned char* const point = p++;
    for (; IsDigit(*p); ++p) mantissa = mantissa * 10 + (*p - 48u);
    fracCount = p - point - 1;
  }
  if ((end ? p != end : *p != 0) || intCount + fracCount == 0 || intCount + fracCount > 15) {
    return false;
  }
  const double result = mantissa == 0 ? 0.0 : static_cast<double>(mantissa) / c_pow10[fracCount];
  value = negative ? -result : result;
  return true;
}

// Lays out a converted number in its field as printf does: right-justified
// in blanks, in zeros after the sign when zeroFill, or left-justified in
// blanks for a negative width. body may lie at buf itself. Returns the
// length, or -1 (with an empty text) when it does not fit.
int PutField(int size, char* buf, const char* body, int len, int width, bool zeroFill) {
  const int64_t field = width < 0 ? -int64_t{width} : int64_t{width};
  const int64_t total = std::max<int64_t>(len, field);
  if (total >= size) {
    buf[0] = 0;
    return -1;
  }
  const auto pad = static_cast<size_t>(total - len);
  if (pad == 0) {
    std::memmove(buf, body, len);
  } else if (width < 0) {
    std::memmove(buf, body, len);
    std::memset(buf + len, ' ', pad);
  } else if (zeroFill) {
    const int sign = body[0] == '-' || body[0] == '+' ? 1 : 0;
    std::memmove(buf + sign + pad, body + sign, static_cast<size_t>(len - sign));
    if (sign != 0) buf[0] = body[0];
    std::memset(buf + sign, '0', pad);
  } else {
    std::memmove(buf + pad, body, len);
    std::memset(buf, ' ', pad);
  }
  buf[total] = 0;
  return static_cast<int>(total);
}

// printf's "%g" (six significant digits) for the common magnitudes, far
// cheaper than to_chars with a precision. One exact power of ten scales the
// value into [1e5, 1e6); that single rounding is off by at most 2^-33, so
// it cannot carry the value across a rounding midpoint unless the value
// lies within 1e-9 of one. Those, and other magnitudes, return -1 and are
// left to to_chars. out needs 16 bytes (the digits go in fixed-size
// copies); it is not terminated. pointOrExp tells whether a '.' or an
// exponent was written, so that the caller need not scan for them.
int FormatGeneral6(double value, char* out, bool& pointOrExp) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  char* p = out;
  *p = '-';
  p += bits >> 63;
  if ((bits << 1) == 0) {  // a zero, of either sign
    *p++ = '0';
    pointOrExp = false;
    return static_cast<int>(p - out);
  }
  if (biased == 0 || biased == 0x7FF) return -1;  // subnormal, infinity, NaN
  const double magnitude = std::fabs(value);
  // floor(log10(2^e)) (exact for the exponents that pass scale below): the
  // decimal exponent of the value, or one below it, never above.
  int exp10 = ((biased - 1023) * 78913) >> 18;
  const auto scale = [&](double& x) {
    const int k = 5 - exp10;
    if (k < -22 || k > 22) return false;
    x = k >= 0 ? magnitude * c_pow10[k] : magnitude / c_pow10[-k];
    return true;
  };
  double x;
  if (!scale(x)) return -1;
  if (x >= 1e6) {
    ++exp10;
    if (!scale(x)) return -1;
  }
  const double whole = std::floor(x);
  const double fraction = x - whole;
  if (std::fabs(fraction - 0.5) < 1e-9) return -1;
  auto n = static_cast<uint32_t>(whole) + (fraction > 0.5 ? 1u : 0u);
  if (n >= 1000000) {  // rounded up to the next power of ten
    n /= 10;
    ++exp10;
  }
  // Six digits in three pairs, then the significant ones without the
  // trailing zeros.
  char digits[16];
  const uint32_t high = n / 10000;
  const uint32_t low = n % 10000;
  std::memcpy(digits, c_digitPairs + 2 * high, 2);
  std::memcpy(digits + 2, c_digitPairs + 2 * (low / 100), 2);
  std::memcpy(digits + 4, c_digitPairs + 2 * (low % 100), 2);
  std::memset(digits + 6, '0', 10);
  // The trailing zeros, counted without a branch on each digit: n is a
  // multiple of 10^k for every k up to their number.
  const int count =
      6 - (n % 10 == 0) - (n % 100 == 0) - (n % 1000 == 0) - (n % 10000 == 0) - (n % 100000 == 0);

  if (exp10 < -4 || exp10 >= 6) {
    *p++ = digits[0];
    if (count > 1) {
      *p++ = '.';
      std::memcpy(p, digits + 1, 8);
      p += count - 1;
    }
    *p++ = 'e';
    *p++ = exp10 < 0 ? '-' : '+';
    const int e = exp10 < 0 ? -exp10 : exp10;  // two digits here
    std::memcpy(p, c_digitPairs + 2 * e, 2);
    p += 2;
    pointOrExp = true;
  } else if (exp10 >= 0) {
    const int intCount = exp10 + 1;
    std::memcpy(p, digits, 8);
    p += intCount;
    pointOrExp = intCount < count;
    if (pointOrExp) {
      *p++ = '.';
      std::memcpy(p, digits + intCount, 8);
      p += count - intCount;
    }
  } else {
    std::memcpy(p, "0.000000", 8);
    p += 1 - exp10;  // "0." and -exp10 - 1 zeros
    std::memcpy(p, digits, 8);
    p += count;
    pointOrExp = true;
  }
  return static_cast<int>(p - out);
}

// printf's "%.*f" for precisions up to 9 and magnitudes below 2^63, far
// cheaper than to_chars. The integral part and the fraction split exactly;
// the fraction times 10^precision (below 2^30) is off by at most 2^-24, so
// only a value within 1e-6 of a rounding midpoint is left to to_chars (-1).
// out needs 32 bytes; it is not terminated.
int FormatFixed(double value, int precision, char* out) {
  const double magnitude = std::fabs(value);
  if (precision > 9 || !(magnitude < 0x1p63)) return -1;  // NaN too
  const double whole = std::floor(magnitude);
  const double scaled = (magnitude - whole) * c_pow10[precision];
  const double below = std::floor(scaled);
  const double fraction = scaled - below;
  if (std::fabs(fraction - 0.5) < 1e-6) return -1;
  auto integral = static_cast<uint64_t>(whole);
  auto decimals = static_cast<uint32_t>(below) + (fraction > 0.5 ? 1u : 0u);
  if (decimals >= c_pow10[precision]) {  // the fraction rounded up to 1
    decimals = 0;
    ++integral;
  }
  char digits[24];
  char* const end = digits + sizeof digits;
  char* p = end;
  do *--p = static_cast<char>('0' + integral % 10);
  while ((integral /= 10) != 0);
  char* o = out;
  if (std::signbit(value)) *o++ = '-';
  while (p < end) *o++ = *p++;
  if (precision > 0) {
    *o++ = '.';
    for (int i = precision - 1; i >= 0; --i, decimals /= 10) {
      o[i] = static_cast<char>('0' + decimals % 10);
    }
    o += precision;
  }
  return static_cast<int>(o - out);
}

}  // namespace

bool mrv_CUtilStrNum::IsNumChar(int ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
         ch == '+' || ch == '-' || ch == '.';
}

void mrv_CUtilStrNum::ParseNumBuf(int bufSize, char* buf, int textLen, const char* text, int& pos) {
  if (bufSize < 1 || buf == nullptr) return;
  int len = 0;
  if (text != nullptr && pos >= 0) {
    while (len < bufSize - 1 && pos < textLen && IsNumChar(static_cast<unsigned char>(text[pos]))) {
      buf[len++] = text[pos++];
    }
  }
  buf[len] = 0;
}

bool mrv_CUtilStrNum::ParseInt(int& value, const char* text) {
  value = 0;
  if (text == nullptr) return false;
  bool negative;
  const unsigned char* p = SkipBlanksAndSign(text, negative);

  // scanf takes "0x" without digits as the number 0 (it has read the 'x').
  unsigned base = 10;
  bool digits = false;
  if (*p == '0') {
    ++p;
    digits = true;
    base = 8;
    if (Lower(*p) == 'x') {
      ++p;
      base = 16;
    }
  }

  // Saturates just above the largest accepted magnitude.
  constexpr uint64_t c_over = uint64_t{0xFFFFFFFF} + 1;
  uint64_t magnitude = 0;
  for (;; ++p) {
    unsigned digit;
    if (IsDigit(*p)) {
      digit = *p - '0';
    } else if (base == 16 && IsHexDigit(*p)) {
      digit = Lower(*p) - 'a' + 10u;
    } else {
      break;
    }
    if (digit >= base) break;
    magnitude = std::min(magnitude * base + digit, c_over);
    digits = true;
  }
  if (!digits || *p != 0) return false;

  const uint64_t limit = negative ? uint64_t{0x80000000} : (base == 10 ? 0x7FFFFFFF : 0xFFFFFFFF);
  if (magnitude > limit) return false;
  const auto bits = static_cast<uint32_t>(magnitude);
  value = static_cast<int>(negative ? 0u - bits : bits);
  return true;
}

bool mrv_CUtilStrNum::ParseInt64s(int64_t& value, const char* text) {
  int narrow;
  const bool ok = ParseInt(narrow, text);
  value = narrow;
  return ok;
}

bool mrv_CUtilStrNum::ParseDouble(double& value, const char* text) {
  value = 0;
  if (text == nullptr) return false;
  bool negative;
  const unsigned char* p = SkipBlanksAndSign(text, negative);
  if (ParsePlainDecimal(p, nullptr, negative, value)) return true;

  if (Lower(*p) == 'n') {
    if (!StartsWithNoCase(p, "nan") || p[3] != 0) return false;
    value = negative ? -std::numeric_limits<double>::quiet_NaN()
                     : std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  if (Lower(*p) == 'i') {
    if (!StartsWithNoCase(p, "inf")) return false;
    p += 3;
    if (*p != 0 && !(StartsWithNoCase(p, "inity") && p[5] == 0)) return false;
    value = negative ? -std::numeric_limits<double>::infinity()
                     : std::numeric_limits<double>::infinity();
    return true;
  }

  // The characters scanf takes into the field: [digits] [. [digits]] and,
  // after a digit, [e [sign] [digits]] ('p' for hexadecimal), so possibly
  // more than a number (an exponent without digits, "0x" and a point).
  // strtod then converts the longest number at the front, and so does
  // from_chars. Meanwhile the digits are gathered for the quick paths.
  const bool hex = p[0] == '0' && Lower(p[1]) == 'x';
  const char* digits = reinterpret_cast<const char*>(hex ? p + 2 : p);
  if (hex) p += 2;
  uint64_t mantissa = 0;
  int count = 0;         // significant digits in mantissa, up to past overflow
  int64_t exponent = 0;  // decimal resp. binary exponent of the mantissa's last digit
  const unsigned char* first = p;
  p = hex ? TakeDigits<true>(p, mantissa, count) : TakeDigits<false>(p, mantissa, count);
  bool anyDigit = p != first;
  if (*p == '.') {
    first = ++p;
    p = hex ? TakeDigits<true>(p, mantissa, count) : TakeDigits<false>(p, mantissa, count);
    anyDigit = anyDigit || p != first;
    exponent -= (p - first) * (hex ? 4 : 1);
  }
  if (anyDigit && Lower(*p) == (hex ? 'p' : 'e')) {
    ++p;
    const bool negativeExp = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int64_t written = 0;  // saturates far beyond any range
    for (; IsDigit(*p); ++p)
      written = std::min<int64_t>(written * 10 + (*p - '0'), int64_t{1} << 40);
    exponent += negativeExp ? -written : written;
  }
  if (*p != 0) return false;
  if (!anyDigit) {
    // Only "0x." gets here with a number in front: the "0".
    if (!hex || *digits != '.') return false;
    value = negative ? -0.0 : 0.0;
    return true;
  }

  // Quick paths: a mantissa below 2^53 is exact, and so is a power of ten up
  // to 1e22, so one multiplication or division rounds correctly; a binary
  // exponent is one exact scaling (ldexp rounds once into the subnormals).
  double result;
  constexpr uint64_t c_exact = uint64_t{1} << 53;
  const int maxCount = hex ? 14 : 16;
  if (count <= maxCount && mantissa <= c_exact) {
    const auto m = static_cast<double>(mantissa);
    if (hex) {
      value = std::ldexp(negative ? -m : m,
                         static_cast<int>(std::clamp<int64_t>(exponent, -100000, 100000)));
      return true;
    }
    if (mantissa == 0) {
      value = negative ? -0.0 : 0.0;
      return true;
    }
    if (exponent >= 0 && exponent <= 22) {
      result = m * c_pow10[exponent];
      value = negative ? -result : result;
      return true;
    }
    if (exponent < 0 && exponent >= -22) {
      result = m / c_pow10[-exponent];
      value = negative ? -result : result;
      return true;
    }
  }

  const char* end = reinterpret_cast<const char*>(p);
  const auto [ptr, ec] = std::from_chars(digits, end, result,
                                         hex ? std::chars_format::hex : std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    result = IsOverflow(digits, end, hex) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc{}) {
    return false;
  }
  value = negative ? -result : result;
  return true;
}

bool mrv_CUtilStrNum::ParseFloat(float& value, const char* text) {
  double wide;
  const bool ok = ParseDouble(wide, text);
  value = static_cast<float>(wide);
  return ok;
}

namespace {

// The number characters at pos, cut into a buffer, through parse.
template <class T>
bool ParseCut(bool (*parse)(T&, const char*), T& value, int textLen, const char* text, int& pos) {
  char buf[128];
  mrv_CUtilStrNum::ParseNumBuf(sizeof buf, buf, textLen, text, pos);
  return parse(value, buf);
}

}  // namespace

bool mrv_CUtilStrNum::ParseInt(int& value, int textLen, const char* text, int& pos) {
  return ParseCut(ParseInt, value, textLen, text, pos);
}

bool mrv_CUtilStrNum::ParseInt64s(int64_t& value, int textLen, const char* text, int& pos) {
  return ParseCut(ParseInt64s, value, textLen, text, pos);
}

bool mrv_CUtilStrNum::ParseDouble(double& value, int textLen, const char* text, int& pos) {
  return ParseCut(ParseDouble, value, textLen, text, pos);
}

bool mrv_CUtilStrNum::ParseFloat(float& value, int textLen, const char* text, int& pos) {
  return ParseCut(ParseFloat, value, textLen, text, pos);
}

bool mrv_CUtilStrNum::IsFloatSpecific(const char* text) {
  if (text == nullptr) return false;
  for (; *text != 0; ++text) {
    switch (*text) {
      case '.':
      case 'e':
      case 'E':
      case 'f':
      case 'F':
        return true;
      case 'x':
        return false;
      default:
        break;
    }
  }
  return false;
}

bool mrv_CUtilStrNum::StrOfIntps(int size, char* buf, int value, int width, int flags) {
  return mrv_detail::FormatInt(size, buf, value, width, flags) >= 0;
}

bool mrv_CUtilStrNum::StrOfInt64s(int size, char* buf, int64_t value, int width, int flags) {
  return mrv_detail::FormatInt(size, buf, value, width, flags) >= 0;
}

namespace {

// The decimal digits of a 32-bit magnitude, 1 to 10.
inline int DecimalCount(uint32_t n) {
  int count = 1;
  for (; n >= 10000; n /= 10000) count += 4;
  return count + (n >= 10) + (n >= 100) + (n >= 1000);
}

// Plain "%d" straight into out, which needs 12 bytes; returns the length.
int FormatDecimal(int32_t value, char* out) {
  char* p = out;
  *p = '-';
  p += value < 0 ? 1 : 0;
  uint32_t n = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  char* const end = p + DecimalCount(n);
  *end = 0;
  char* q = end;
  for (; n >= 100; n /= 100) {
    q -= 2;
    std::memcpy(q, c_digitPairs + 2 * (n % 100), 2);
  }
  if (n >= 10) {
    std::memcpy(q - 2, c_digitPairs + 2 * n, 2);
  } else {
    q[-1] = static_cast<char>('0' + n);
  }
  return static_cast<int>(end - out);
}

}  // namespace

int mrv_detail::FormatInt(int size, char* buf, int64_t value, int width, int flags) {
  if (size <= 0) return -1;
  // Only the low 32 bits take part, as a signed int (or its unsigned bits).
  auto bits = static_cast<uint32_t>(value);
  if (width == 0 && size >= 12 &&
      (flags & (mrv_CUtilStrNum::c_flagHex | mrv_CUtilStrNum::c_flagOctal)) == 0) {
    return FormatDecimal(static_cast<int32_t>(bits), buf);
  }
  char digits[16];
  char* const end = digits + sizeof digits;
  char* p = end;
  if ((flags & mrv_CUtilStrNum::c_flagHex) != 0) {
    do *--p = c_digits[bits & 15];
    while ((bits >>= 4) != 0);
  } else if ((flags & mrv_CUtilStrNum::c_flagOctal) != 0) {
    do *--p = c_digits[bits & 7];
    while ((bits >>= 3) != 0);
  } else {
    const bool negative = static_cast<int32_t>(bits) < 0;
    uint32_t magnitude = negative ? 0u - bits : bits;
    for (; magnitude >= 100; magnitude /= 100) {
      p -= 2;
      std::memcpy(p, c_digitPairs + 2 * (magnitude % 100), 2);
    }
    if (magnitude >= 10) {
      p -= 2;
      std::memcpy(p, c_digitPairs + 2 * magnitude, 2);
    } else {
      *--p = static_cast<char>('0' + magnitude);
    }
    if (negative) *--p = '-';
  }

  // As PutField, with short byte loops in place of library calls.
  const auto len = static_cast<int>(end - p);
  const int64_t field = width < 0 ? -int64_t{width} : int64_t{width};
  const int64_t total = std::max<int64_t>(len, field);
  if (total >= size) {
    buf[0] = 0;
    return -1;
  }
  const auto pad = static_cast<size_t>(total - len);
  char* out = buf;
  if (pad != 0 && width > 0) {
    const bool zeroFill = (flags & mrv_CUtilStrNum::c_flagZeroFill) != 0;
    if (zeroFill && *p == '-') *out++ = *p++;
    std::memset(out, zeroFill ? '0' : ' ', pad);
    out += pad;
  }
  while (p < end) *out++ = *p++;
  if (pad != 0 && width < 0) {
    std::memset(out, ' ', pad);
    out += pad;
  }
  *out = 0;
  return static_cast<int>(out - buf);
}

bool mrv_CUtilStrNum::StrOfDouble(int size, char* buf, double value, int width, int flags,
                                  int precision) {
  return mrv_detail::FormatDouble(size, buf, value, width, flags, precision) >= 0;
}

bool mrv_CUtilStrNum::StrOfFloat(int size, char* buf, float value, int width, int flags,
                                 int precision) {
  return mrv_detail::FormatDouble(size, buf, value, width, flags, precision) >= 0;
}

int mrv_detail::FormatDouble(int size, char* buf, double value, int width, int flags,
                             int precision) {
  if (size <= 0) return -1;
  const bool pointZero = (flags & mrv_CUtilStrNum::c_flagNoPointZero) == 0;
  if (precision < 0 && width == 0 && size >= 32) {
    // The common case: no field to lay out and room for the longest text,
    // so the digits go straight into buf.
    bool pointOrExp;
    int len = FormatGeneral6(value, buf, pointOrExp);
    if (len >= 0) {
      if (pointZero && !pointOrExp) {
        std::memcpy(buf + len, ".0", 2);
        len += 2;
      }
      buf[len] = 0;
      return len;
    }
  }
  char quick[32];
  const char* body = quick;
  bool pointOrExp = false;
  int len = precision < 0 ? FormatGeneral6(value, quick, pointOrExp)
                          : FormatFixed(value, precision, quick);
  if (len < 0) {
    // Into buf itself: the text may be long, and is only moved for the field.
    const auto [end, ec] =
        precision < 0
            ? std::to_chars(buf, buf + (size - 1), value, std::chars_format::general, 6)
            : std::to_chars(buf, buf + (size - 1), value, std::chars_format::fixed, precision);
    if (ec != std::errc{}) {
      buf[0] = 0;
      return -1;
    }
    body = buf;
    len = static_cast<int>(end - buf);
  }
  // printf fills infinities and NaNs with blanks even under the '0' flag.
  const bool zeroFill = (flags & mrv_CUtilStrNum::c_flagZeroFill) != 0 && std::isfinite(value);
  len = PutField(size, buf, body, len, width, zeroFill);
  if (len < 0) return -1;
  if (!pointZero || mrv_CUtilStrNum::IsFloatSpecific(buf)) return len;
  if (len + 2 >= size) {
    buf[0] = 0;
    return -1;
  }
  std::memcpy(buf + len, ".0", 3);
  return len + 2;
}

bool mrv_CUtilStrNum::StrOfBool(int size, char* buf, bool value, int width, int flags) {
  if (size <= 0) return false;
  (void)flags;  // printf pads "%0*s" with blanks all the same
  return (value ? PutField(size, buf, "true", 4, width, false)
                : PutField(size, buf, "false", 5, width, false)) >= 0;
}

namespace {

// "0x" and digitCount hexadecimal digits of bits.
bool StrOfHex(int size, char* buf, uint64_t bits, int digitCount) {
  if (size <= 0) return false;
  if (size <= 2) {
    buf[0] = 0;
    return false;
  }
  buf[0] = '0';
  buf[1] = 'x';
  if (size - 2 <= digitCount) {
    buf[2] = 0;
    return false;
  }
  for (int i = digitCount + 1; i >= 2; --i, bits >>= 4) buf[i] = c_digits[bits & 15];
  buf[digitCount + 2] = 0;
  return true;
}

}  // namespace

bool mrv_CUtilStrNum::StrOfAddr(int size, char* buf, int value) {
  return StrOfHex(size, buf, static_cast<uint32_t>(value), 8);
}

bool mrv_CUtilStrNum::StrOfPtr(int size, char* buf, const void* ptr) {
  return StrOfHex(size, buf, reinterpret_cast<uintptr_t>(ptr), 2 * sizeof(uintptr_t));
}

// --- Quick paths for texts with an end ----------------------------------------

namespace {

const unsigned char* TakeSign(const char* text, bool& negative) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  negative = *p == '-';
  return *p == '-' || *p == '+' ? p + 1 : p;
}

}  // namespace

bool mrv_detail::ParsePlainInt(const char* text, const char* end, int& value) {
  bool negative = false;
  const unsigned char* p = TakeSign(text, negative);
  const auto* const stop = reinterpret_cast<const unsigned char*>(end);
  const auto count = stop - p;
  // A leading zero makes an octal number, except for 0 itself.
  if (count < 1 || count > 9 || (*p == '0' && count > 1)) return false;
  int magnitude = 0;
  for (; p < stop; ++p) {
    if (!IsDigit(*p)) return false;
    magnitude = magnitude * 10 + (*p - '0');
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

bool mrv_detail::ParsePlainDouble(const char* text, const char* end, double& value) {
  bool negative = false;
  const unsigned char* p = TakeSign(text, negative);
  return p < reinterpret_cast<const unsigned char*>(end) &&
         ParsePlainDecimal(p, reinterpret_cast<const unsigned char*>(end), negative, value);
}
