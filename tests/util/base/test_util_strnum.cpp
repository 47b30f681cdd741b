/*
 * Checks a number parser and formatter in three ways. Tables of hand-picked texts and values pin
 * down the edge cases, then seeded random input goes both to the class under test and to the C
 * library's sscanf and printf and the answers are compared, and a last test sees that the
 * process's locale stays as it was. The differential tests rest on LC_NUMERIC being "C", so they
 * check it first and the locale test puts it back. Formatting tests write into buffers with guard
 * bytes, so an overrun shows as well as a wrong text.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "util/base/util_strnum.h"

namespace {

using Num = mrv_CUtilStrNum;

constexpr double c_inf = std::numeric_limits<double>::infinity();
// Parsed doubles are compared bit by bit, so c_nan and -c_nan count as two different expected
// results.
const double c_nan = std::numeric_limits<double>::quiet_NaN();

// Comparing bits tells -0.0 from 0.0 and lets a NaN equal itself; comparing with == does neither.
// The memcpy reads the representation without breaking the aliasing rules.
uint64_t BitsOf(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Turns random 64-bit patterns into doubles for the generators, which reaches subnormals,
// infinities and NaNs as well as ordinary numbers.
double DoubleOf(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Makes a test text readable in a failure message: a tab comes out as \x09 and the byte 0xa0 as
// \xa0. The loop variable is unsigned, so a byte above 0x7f is not sign-extended into a longer hex
// number.
std::string Printable(const std::string& text) {
  std::string out;
  for (unsigned char ch : text) {
    if (ch >= 32 && ch < 127) {
      out += static_cast<char>(ch);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", ch);
      out += hex;
    }
  }
  return "\"" + out + "\"";
}

// The C library's conversions are only the truth in the "C" locale.
void ExpectCLocale() { ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C"); }

// --- parsing ---------------------------------------------------------------

TEST(StrNumParse, IntCases) {
  // For a rejected text, value is what the output must hold afterwards: a failure stores 0 and
  // does not leave the old content.
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  const Case cases[] = {
      {"42", true, 42},
      {" 42", true, 42},
      {"\t\n\v\f\r-7", true, -7},
      {"+7", true, 7},
      {"42 ", false, 0},
      {"1 2", false, 0},
      {"0x1f", true, 31},
      {"0X1F", true, 31},
      {"010", true, 8},
      {"-010", true, -8},
      {"08", false, 0},
      {"0", true, 0},
      {"0x", true, 0},  // scanf reads the 'x' and converts the "0"
      {"-0x", true, 0},
      {"0xg", false, 0},
      {"x1", false, 0},
      {"", false, 0},
      {" ", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {"+-1", false, 0},
      {"- 1", false, 0},
      {"1,5", false, 0},
      {"1.0", false, 0},
      {"\xa0"
       "5",
       false, 0},  // not a blank in the "C" locale
      {"0x000000000000000000000000ff", true, 255},
      // The 32-bit range: decimal is signed; hexadecimal and octal are bit patterns.
      {"2147483647", true, INT_MAX},
      {"-2147483648", true, INT_MIN},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"4294967295", false, 0},
      {"99999999999999999999", false, 0},
      {"0xffffffff", true, -1},
      {"+0xFFFFFFFF", true, -1},
      {"037777777777", true, -1},
      {"0x80000000", true, INT_MIN},
      {"-0x80000000", true, INT_MIN},
      {"-020000000000", true, INT_MIN},
      {"0x100000000", false, 0},
      {"040000000000", false, 0},
      {"-0x80000001", false, 0},
      {"-0xffffffff", false, 0},
      {"0xffffffffffffffffffff", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Printable(c.text));
    // No row expects 12345, so a parser that returns without writing its output fails the
    // comparison below.
    int value = 12345;
    EXPECT_EQ(Num::ParseInt(value, c.text), c.ok);
    EXPECT_EQ(value, c.value);
    // The same rows go through the 64-bit form, whose accepted range and results are those of the
    // 32-bit one.
    int64_t wide = 12345;
    EXPECT_EQ(Num::ParseInt64s(wide, c.text), c.ok);
    EXPECT_EQ(wide, c.value);
  }
  // A null text is an ordinary failure: false is returned and the output becomes 0.
  int value = 5;
  EXPECT_FALSE(Num::ParseInt(value, nullptr));
  EXPECT_EQ(value, 0);
}

// 3000000000 would fit an int64_t easily, yet it is rejected because it lies above INT_MAX,
// 2147483647. The wider output type does not widen the range.
TEST(StrNumParse, Int64sKeepsThe32BitRange) {
  int64_t value = 1;
  EXPECT_FALSE(Num::ParseInt64s(value, "3000000000"));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(Num::ParseInt64s(value, "0xffffffff"));
  EXPECT_EQ(value, -1);  // widened with its sign, not 4294967295
  value = 1;
  EXPECT_FALSE(Num::ParseInt64s(value, nullptr));
  EXPECT_EQ(value, 0);
}

TEST(StrNumParse, DoubleCases) {
  const double denormMin = std::numeric_limits<double>::denorm_min();
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  // The digits alone stand for about 1.1e399, beyond a double, and 1e-400 alone would be zero.
  // Only digits and exponent taken together give the right value. The string is a named variable
  // because the table keeps its c_str() pointer.
  const std::string manyDigits = std::string(400, '1') + "e-400";  // about 0.111
  // The range rows sit tightly around the rounding limits. Half of the smallest subnormal is
  // 2^-1075, about 2.47032822920623272e-324, so a text ending in 327e-324 falls to 0 and one
  // ending in 328e-324 rises to the subnormal. 0x1p-1075 is exactly that half and goes to the even
  // neighbour, 0. "0.0001e312" has an exponent above the limit but a value of 1e308, so the
  // exponent alone may not decide an overflow.
  const Case cases[] = {
      {"1.5e3", true, 1500},
      {"1,5", false, 0},
      {"  \t-0", true, -0.0},
      {"+.5", true, 0.5},
      {"1.", true, 1},
      {"1E-2", true, 0.01},
      {"0.1", true, 0.1},
      {"1e22", true, 1e22},  // the largest power of ten a double holds exactly
      {"1e23", true, 1e23},
      {"9007199254740993", true, 9007199254740992.0},  // 2^53 + 1: a tie, to even
      {"0.000000000000000000000000000001", true, 1e-30},
      // scanf takes a dangling exponent into the field; strtod then converts what is in front.
      {"1e", true, 1},
      {"1e+", true, 1},
      {"0e", true, 0},
      {".", false, 0},
      {"e5", false, 0},
      {".e5", false, 0},
      {"1e5.", false, 0},
      {"1..", false, 0},
      {"1e+-5", false, 0},
      {"1.5 ", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"- 1", false, 0},
      // Hexadecimal.
      {"0x1.8p3", true, 12},
      {"0X1P-3", true, 0.125},
      {"0x1e", true, 30},
      {"0x1p", true, 1},
      {"-0x.8", true, -0.5},
      {"0x", false, 0},
      {"0x.", true, 0},
      {"-0x.", true, -0.0},
      {"0xp3", false, 0},
      {"0x.p1", false, 0},
      {"0x1p1f", false, 0},
      {"0xg", false, 0},
      // Words.
      {"inf", true, c_inf},
      {"-Infinity", true, -c_inf},
      {"+INFINITY", true, c_inf},
      {"infin", false, 0},
      {"infx", false, 0},
      {"in", false, 0},
      {"nan", true, c_nan},
      {"-NaN", true, -c_nan},
      {"na", false, 0},
      {"nan(1)", false, 0},
      // Out of range: overflow to infinity, underflow to zero, subnormals kept.
      {"1e400", true, c_inf},
      {"-1e400", true, -c_inf},
      {"1e-400", true, 0},
      {"-1e-400", true, -0.0},
      {"1.7976931348623158e308", true, DBL_MAX},
      {"1.7976931348623159e308", true, c_inf},
      {"4.9e-324", true, denormMin},
      {"2.4703282292062328e-324", true, denormMin},
      {"2.4703282292062327e-324", true, 0},
      {"100000e-329", true, 0},
      {"0.00000000001e320", true, c_inf},
      {"0.0001e312", true, 1e308},
      {"1e99999999999999999999", true, c_inf},
      {"1e-99999999999999999999", true, 0},
      {"0e99999999999999999999", true, 0},
      {"0x1p1024", true, c_inf},
      {"0x1.fffffffffffff8p1023", true, c_inf},
      {"0x1p-1075", true, 0},
      {"0x1.8p-1075", true, denormMin},
      {"-0x1p-1080", true, -0.0},
      // Rounded up (the dropped bits are 0x81 of 0x100); glibc's strtod truncates it.
      {"0x332a52.1b79aa81p-1050", true, 0x0.0332a521b79abp-1022},
      {manyDigits.c_str(), true, 0.11111111111111111111},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Printable(c.text));
    double value = 12345;
    EXPECT_EQ(Num::ParseDouble(value, c.text), c.ok);
    // The bit comparison also checks the sign of zeros and NaNs, for example that "-1e-400" gives
    // -0.0 and "-NaN" a NaN with its sign bit set.
    EXPECT_EQ(BitsOf(value), BitsOf(c.value)) << value << " vs " << c.value;
  }
  double value = 5;
  EXPECT_FALSE(Num::ParseDouble(value, nullptr));
  // After a null text the output is positive zero.
  EXPECT_EQ(BitsOf(value), BitsOf(0.0));
}

// The float form gives the double result converted to float, not the text rounded directly.
// 1.00000005960464477550 lies just above 1 + 2^-24, so one direct rounding would go up to the next
// float after 1; through the double it becomes a tie and ends at 1.0f.
TEST(StrNumParse, FloatNarrowsTheDouble) {
  struct Case {
    const char* text;
    bool ok;
    float value;
  };
  const Case cases[] = {
      {"0.1", true, 0.1f},
      {"1e39", true, std::numeric_limits<float>::infinity()},
      {"-1e-50", true, -0.0f},
      {"0x1p-149", true, std::numeric_limits<float>::denorm_min()},
      // Twice rounded: the double is 1 + 2^-24 exactly, a tie for float that goes to even.
      {"1.00000005960464477550", true, 1.0f},
      {"1.5x", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    float value = 7;
    EXPECT_EQ(Num::ParseFloat(value, c.text), c.ok);
    // The comparison of values below takes -0.0f and 0.0f as equal, so the sign needs its own
    // check. The table has no NaN, which would fail that comparison.
    EXPECT_EQ(std::signbit(value), std::signbit(c.value));
    EXPECT_EQ(value, c.value);
  }
}

// The arguments are the buffer size, the buffer, the text length, the text and the position. The
// run of number characters from the position on is copied and terminated, and the position moves
// on by the count of characters copied.
TEST(StrNumParse, NumBuf) {
  char buf[8];
  int pos = 0;
  // A buffer of one byte has room for the terminator alone, so nothing is copied and the position
  // stays.
  Num::ParseNumBuf(1, buf, 6, "123456", pos);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(pos, 0);

  Num::ParseNumBuf(4, buf, 6, "abcdef", pos);  // bufSize - 1 characters at most
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(pos, 3);

  // Starting at 1 skips the bracket. The seven characters of "-1.5e+3" and their terminator fill
  // the eight bytes exactly, and the position ends on the closing bracket at index 8.
  pos = 1;
  Num::ParseNumBuf(sizeof buf, buf, 9, "(-1.5e+3)", pos);  // stops at a non-number character
  EXPECT_STREQ(buf, "-1.5e+3");
  EXPECT_EQ(pos, 8);

  pos = 0;
  Num::ParseNumBuf(sizeof buf, buf, 2, "1234", pos);  // and at textLen
  EXPECT_STREQ(buf, "12");
  EXPECT_EQ(pos, 2);

  // The position is already at textLen, so the result is empty even though "34" follows in memory.
  pos = 2;
  Num::ParseNumBuf(sizeof buf, buf, 2, "1234", pos);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(pos, 2);

  // Where plain char is signed these two bytes are negative values; they must end the run just as
  // any other character that is no part of a number.
  pos = 0;
  Num::ParseNumBuf(sizeof buf, buf, 3, "a\xc3\xa9", pos);  // bytes above ASCII are not letters
  EXPECT_STREQ(buf, "a");
  EXPECT_EQ(pos, 1);
}

// The positioned forms cut out a run as ParseNumBuf does and then convert it. They do not step
// over separators, so the test does that itself with ++pos between the calls.
TEST(StrNumParse, PositionedFormsAdvanceOverTheNumber) {
  const char text[] = "12 -3.5e2,0x1fz;0x1f 9";
  const int len = static_cast<int>(std::strlen(text));
  int pos = 0;
  int ivalue = 0;
  double dvalue = 0;
  EXPECT_TRUE(Num::ParseInt(ivalue, len, text, pos));
  EXPECT_EQ(ivalue, 12);
  EXPECT_EQ(pos, 2);
  EXPECT_FALSE(Num::ParseInt(ivalue, len, text, pos));  // a blank is no number character
  EXPECT_EQ(pos, 2);
  ++pos;
  EXPECT_TRUE(Num::ParseDouble(dvalue, len, text, pos));
  EXPECT_EQ(dvalue, -350);
  EXPECT_EQ(pos, 9);
  ++pos;
  // Starting from 5 shows that the failing call stores 0. The position still moves from 10 to 15,
  // past the rejected run, so a caller that goes on after a failure continues at the ';'.
  ivalue = 5;
  EXPECT_FALSE(Num::ParseInt(ivalue, len, text, pos));  // "0x1fz": cut whole, then rejected
  EXPECT_EQ(ivalue, 0);
  EXPECT_EQ(pos, 15);
  ++pos;
  int64_t wide = 0;
  EXPECT_TRUE(Num::ParseInt64s(wide, len, text, pos));
  EXPECT_EQ(wide, 31);
  EXPECT_EQ(pos, 20);
  ++pos;
  float fvalue = 0;
  EXPECT_TRUE(Num::ParseFloat(fvalue, len, text, pos));
  EXPECT_EQ(fvalue, 9.0f);
  EXPECT_EQ(pos, len);
  // At the end of the text there is no run to convert: the call fails and the position stays at
  // len.
  EXPECT_FALSE(Num::ParseFloat(fvalue, len, text, pos));
  EXPECT_EQ(pos, len);

  // Only 127 characters are seen; the position stops after them.
  const std::string run(200, '1');
  pos = 0;
  EXPECT_TRUE(Num::ParseDouble(dvalue, static_cast<int>(run.size()), run.c_str(), pos));
  EXPECT_EQ(pos, 127);
  double expected = 0;
  // The reference is the plain form given exactly the first 127 digits, about 1.1e126. Had all 200
  // digits been read, the value would be near 1.1e199.
  ASSERT_TRUE(Num::ParseDouble(expected, run.substr(0, 127).c_str()));
  EXPECT_EQ(dvalue, expected);
  pos = 0;
  // 127 digits are far out of range for an int, so the conversion fails, but the position advances
  // as it does on success.
  EXPECT_FALSE(Num::ParseInt(ivalue, static_cast<int>(run.size()), run.c_str(), pos));
  EXPECT_EQ(pos, 127);
}

TEST(StrNumParse, CharClasses) {
  // The range starts at -1, which is EOF on common platforms and also the byte 0xff held in a
  // signed char; it must not count as a number character.
  for (int ch = -1; ch < 256; ++ch) {
    const bool expected = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                          (ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == '.';
    EXPECT_EQ(Num::IsNumChar(ch), expected) << ch;
  }
  // 0x161 has the low byte of 'a', so this catches a classification that narrows its argument to a
  // char first.
  EXPECT_FALSE(Num::IsNumChar(0x100 + 'a'));

  // A text is float specific when a point, an 'e' or an 'f' in either case comes before any 'x'.
  // So "inf" counts through its 'f', "nan" has none of these, and in "0x1.8p3" the 'x' comes ahead
  // of the point. A blank does not end the search, as "1 ." shows.
  struct Case {
    const char* text;
    bool specific;
  };
  const Case cases[] = {{"1.5", true},  {"1e5", true}, {"1E5", true},      {"inf", true},
                        {"-INF", true}, {"12", false}, {"0x1.8p3", false}, {"nan", false},
                        {"x.", false},  {"", false},   {"1 .", true},      {nullptr, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(Num::IsFloatSpecific(c.text), c.specific) << (c.text ? c.text : "null");
  }
}

// --- formatting ------------------------------------------------------------

// A buffer with guard bytes behind size, to see that nothing is written there.
class Guarded {
 public:
  // All bytes are filled with 0x5a, and 16 of them lie behind the usable size. Even a size of 0
  // gives real storage, so Get() can be handed to a converter that must write nothing.
  explicit Guarded(int size) : m_size(size), m_bytes(static_cast<size_t>(size) + 16, '\x5a') {}
  char* Get() { return m_bytes.data(); }
  int Size() const { return m_size; }
  // The fill is not zero, so a terminator written one byte too far is noticed as well as a stray
  // character.
  bool GuardIntact() const {
    for (size_t i = static_cast<size_t>(m_size); i < m_bytes.size(); ++i) {
      if (m_bytes[i] != '\x5a') return false;
    }
    return true;
  }

 private:
  int m_size;
  std::vector<char> m_bytes;
};

TEST(StrNumFormat, IntCases) {
  // The flags are bits: 1 fills with zeros, 2 selects hexadecimal, 4 octal, and 8 matters to
  // doubles alone. A negative width means left-justified in a field of that magnitude. 255 with
  // width 4 and flags 3 is therefore "00ff".
  struct Case {
    int64_t value;
    int width;
    int flags;
    const char* text;
  };
  const Case cases[] = {
      {255, 4, 3, "00ff"},
      {255, 4, 0, " 255"},
      {-1, 0, 2, "ffffffff"},
      {-1, 0, 4, "37777777777"},
      {255, 0, 6, "ff"},  // hexadecimal wins over octal
      {8, 5, 5, "00010"},
      {-42, 6, 1, "-00042"},
      {-42, -6, 1, "-42   "},  // left-justified: no zeros
      {255, -5, 3, "ff   "},
      {42, 1, 0, "42"},
      {42, 0, 8, "42"},  // the float flag changes nothing here
      {0, 0, 0, "0"},
      {0, 3, 1, "000"},
      {INT_MIN, 0, 0, "-2147483648"},
      {INT_MIN, 0, 2, "80000000"},
      // Only the low 32 bits, as a signed int.
      {0x100000005LL, 0, 0, "5"},
      {0xFFFFFFFFLL, 0, 0, "-1"},
      {0x80000000LL, 0, 0, "-2147483648"},
      {INT64_MIN + 7, 0, 0, "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char buf[64];
    EXPECT_TRUE(Num::StrOfInt64s(sizeof buf, buf, c.value, c.width, c.flags));
    EXPECT_STREQ(buf, c.text);
    // Rows whose value fits an int are run through the int form too and must give the same text;
    // the others exist to show the cut to 32 bits and cannot be passed to it unchanged.
    if (c.value >= INT_MIN && c.value <= INT_MAX) {
      EXPECT_TRUE(Num::StrOfIntps(sizeof buf, buf, static_cast<int>(c.value), c.width, c.flags));
      EXPECT_STREQ(buf, c.text);
    }
  }
}

TEST(StrNumFormat, DoubleCases) {
  // A precision of -1 gives the text of "%g" with its six significant digits, and 0 or more gives
  // "%f" with that many decimals. Unless flag 8 is set, ".0" is then added to a text that does not
  // look like a float: 1.0 with precision 0 prints as "1" and becomes "1.0". 999999.5 is a tie at
  // six digits that rounds to 1000000 and so switches to "1e+06".
  struct Case {
    double value;
    int width;
    int flags;
    int precision;
    const char* text;
  };
  const Case cases[] = {
      {1.0, 0, 0, -1, "1.0"},
      {0.5, 0, 0, -1, "0.5"},
      {1.0, 0, 0, 2, "1.00"},
      {1.0, 0, 8, -1, "1"},
      {1.0, 0, 0, 0, "1.0"},
      {1.0, 0, 8, 0, "1"},
      {2.5, 0, 8, 0, "2"},  // half to even, as printf
      {100000.5, 0, 8, -1, "100000"},
      {100001.5, 0, 8, -1, "100002"},
      {999999.5, 0, 8, -1, "1e+06"},
      {100000.0, 0, 0, -1, "100000.0"},
      {1e6, 0, 0, -1, "1e+06"},
      {1e-5, 0, 0, -1, "1e-05"},
      {123456789.0, 0, 0, -1, "1.23457e+08"},
      {0.0001, 0, 0, -1, "0.0001"},
      {-0.0, 0, 0, -1, "-0.0"},
      {-0.0, 0, 0, 1, "-0.0"},
      {0.1, 0, 0, 20, "0.10000000000000000555"},
      {1.5, 6, 0, -1, "   1.5"},
      {-1.5, 9, 1, -1, "-000001.5"},
      {-1.5, -9, 1, 2, "-1.50    "},
      {1.0, 4, 0, -1, "   1.0"},  // the suffix follows the field
      {1.0, -4, 0, -1, "1   .0"},
      {c_inf, 0, 0, -1, "inf"},
      {-c_inf, 7, 1, -1, "   -inf"},  // no zeros before a word
      {c_inf, 0, 0, 3, "inf"},
      {c_nan, 0, 0, -1, "nan.0"},  // no character of a float in "nan"
      {-c_nan, 0, 8, -1, "-nan"},
      {0x1p-1074, 0, 0, -1, "4.94066e-324"},
      {DBL_MAX, 0, 0, -1, "1.79769e+308"},
      {1e22, 0, 0, 0, "10000000000000000000000.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char buf[64];
    EXPECT_TRUE(Num::StrOfDouble(sizeof buf, buf, c.value, c.width, c.flags, c.precision));
    EXPECT_STREQ(buf, c.text);
  }
  char buf[64];
  // The float nearest to 0.1 is about 0.10000000149. Six significant digits hide the difference,
  // while ten decimals show it as 0.1000000015.
  EXPECT_TRUE(Num::StrOfFloat(sizeof buf, buf, 0.1f, 0, 0, -1));
  EXPECT_STREQ(buf, "0.1");
  EXPECT_TRUE(Num::StrOfFloat(sizeof buf, buf, 0.1f, 0, 0, 10));  // widened exactly
  EXPECT_STREQ(buf, "0.1000000015");
}

TEST(StrNumFormat, OtherCases) {
  char buf[32];
  EXPECT_TRUE(Num::StrOfBool(sizeof buf, buf, true, 0, 0));
  EXPECT_STREQ(buf, "true");
  EXPECT_TRUE(Num::StrOfBool(sizeof buf, buf, false, 7, 1));  // printf pads "%0*s" with blanks
  EXPECT_STREQ(buf, "  false");
  EXPECT_TRUE(Num::StrOfBool(sizeof buf, buf, true, -6, 0));
  EXPECT_STREQ(buf, "true  ");

  EXPECT_TRUE(Num::StrOfAddr(sizeof buf, buf, 0x0012ab34));
  EXPECT_STREQ(buf, "0x0012ab34");
  // The address is printed as its 32-bit pattern in eight digits, so a negative int gives no minus
  // sign.
  EXPECT_TRUE(Num::StrOfAddr(sizeof buf, buf, -1));
  EXPECT_STREQ(buf, "0xffffffff");

  // Pointers take sixteen digits, and a null pointer is printed as zeros, not as a word.
  EXPECT_TRUE(Num::StrOfPtr(sizeof buf, buf, reinterpret_cast<const void*>(uintptr_t{0x12ab})));
  EXPECT_STREQ(buf, "0x00000000000012ab");
  EXPECT_TRUE(Num::StrOfPtr(sizeof buf, buf, nullptr));
  EXPECT_STREQ(buf, "0x0000000000000000");
}

// Each converter at the edge of fitting: length + 1 bytes are enough, one
// less gives false and an empty text, and nothing is written behind size.
TEST(StrNumFormat, Fitting) {
  struct Case {
    const char* name;
    // Lambdas without captures convert to a plain function pointer, which lets converters with
    // different arguments share one table.
    bool (*convert)(int size, char* buf);
    // The size counts the terminator: -42 with width 6 and zero fill is "-00042", six characters,
    // and so needs 7. The pointer row may print whatever address it gets, because the padding
    // makes the length 18 for all values.
    int needed;          // the smallest size that fits
    const char* failed;  // the text left by a failure
  };
  const Case cases[] = {
      {"int", [](int s, char* b) { return Num::StrOfIntps(s, b, -42, 6, 1); }, 7, ""},
      {"int64", [](int s, char* b) { return Num::StrOfInt64s(s, b, 1, -3, 0); }, 4, ""},
      {"double", [](int s, char* b) { return Num::StrOfDouble(s, b, 1.5, 0, 0, 3); }, 6, ""},
      // "1" fits in 2 bytes, the suffix needs 2 more.
      {"suffix", [](int s, char* b) { return Num::StrOfDouble(s, b, 1.0, 0, 0, -1); }, 4, ""},
      {"plain", [](int s, char* b) { return Num::StrOfDouble(s, b, 1.0, 0, 8, -1); }, 2, ""},
      {"float", [](int s, char* b) { return Num::StrOfFloat(s, b, 0.25f, 5, 0, -1); }, 6, ""},
      {"bool", [](int s, char* b) { return Num::StrOfBool(s, b, true, 0, 0); }, 5, ""},
      {"addr", [](int s, char* b) { return Num::StrOfAddr(s, b, 7); }, 11, "0x"},
      {"ptr", [](int s, char* b) { return Num::StrOfPtr(s, b, &s); }, 19, "0x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Guarded fits(c.needed);
    EXPECT_TRUE(c.convert(fits.Size(), fits.Get()));
    // The text must use the size up exactly. Otherwise needed would not be the smallest size, and
    // the check with one byte less would prove nothing.
    EXPECT_EQ(std::strlen(fits.Get()) + 1, static_cast<size_t>(c.needed));
    EXPECT_TRUE(fits.GuardIntact());

    // With size 3 the "suffix" row has room for "1" but not for "1.0". The result must be the
    // empty text, since a bare "1" would look like a finished number.
    Guarded tight(c.needed - 1);
    EXPECT_FALSE(c.convert(tight.Size(), tight.Get()));
    EXPECT_STREQ(tight.Get(), c.failed);
    EXPECT_TRUE(tight.GuardIntact());

    // Both sizes use a buffer of usable size 0, as a negative count cannot size the storage. All
    // 16 bytes are then guard bytes.
    for (int size : {0, -1}) {
      Guarded none(0);
      EXPECT_FALSE(c.convert(size, none.Get()));
      EXPECT_TRUE(none.GuardIntact());  // not even a terminator
    }
  }
  // Address forms with no room behind "0x" leave an empty text.
  for (int size : {1, 2}) {
    Guarded buf(size);
    EXPECT_FALSE(Num::StrOfAddr(buf.Size(), buf.Get(), 7));
    EXPECT_STREQ(buf.Get(), "");
    EXPECT_FALSE(Num::StrOfPtr(buf.Size(), buf.Get(), nullptr));
    EXPECT_STREQ(buf.Get(), "");
    EXPECT_TRUE(buf.GuardIntact());
  }
}

TEST(StrNumFormat, HugeWidthOrPrecisionDoesNotFit) {
  // INT_MIN has no positive counterpart in an int, and INT_MAX leaves no room to add the
  // terminator, so these widths strain the length arithmetic itself. 1 << 20 is a plain width that
  // is too large for 128 bytes.
  for (int width : {INT_MAX, INT_MIN, 1 << 20}) {
    Guarded buf(128);
    EXPECT_FALSE(Num::StrOfIntps(buf.Size(), buf.Get(), 5, width, 1));
    EXPECT_STREQ(buf.Get(), "");
    EXPECT_FALSE(Num::StrOfDouble(buf.Size(), buf.Get(), 5, width, 0, -1));
    EXPECT_STREQ(buf.Get(), "");
    EXPECT_FALSE(Num::StrOfBool(buf.Size(), buf.Get(), true, width, 0));
    EXPECT_STREQ(buf.Get(), "");
    EXPECT_TRUE(buf.GuardIntact());
  }
  // 1.0 with 200 decimals takes 202 characters, more than the 128 bytes hold; INT_MAX also strains
  // the sum of the lengths.
  for (int precision : {INT_MAX, 200}) {
    Guarded buf(128);
    EXPECT_FALSE(Num::StrOfDouble(buf.Size(), buf.Get(), 1.0, 0, 0, precision));
    EXPECT_STREQ(buf.Get(), "");
    EXPECT_TRUE(buf.GuardIntact());
  }
  Guarded buf(128);  // 309 digits before the point
  EXPECT_FALSE(Num::StrOfDouble(buf.Size(), buf.Get(), DBL_MAX, 0, 0, 0));
  EXPECT_TRUE(buf.GuardIntact());
}

// --- against the C library ---------------------------------------------------

class Gen {
 public:
  // A fixed seed makes a failure repeatable. The engine's numbers are set by the C++ standard, but
  // uniform_int_distribution is left to the library, so another standard library may draw other
  // texts from the same seed.
  explicit Gen(uint64_t seed) : m_rng(seed) {}
  uint64_t Bits() { return m_rng(); }
  // Both ends are included, so an index into an array of n elements needs n - 1 as its upper
  // bound.
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
  bool Chance(int percent) { return Int(0, 99) < percent; }
  // The set must not be empty: the upper bound would be -1, below the lower one, which the
  // distribution does not allow. The same holds for the list form below.
  char Pick(const char* set) { return set[Int(0, static_cast<int>(std::strlen(set)) - 1)]; }
  const char* Pick(const std::vector<const char*>& set) {
    return set[static_cast<size_t>(Int(0, static_cast<int>(set.size()) - 1))];
  }
  // A magnitude of a random bit length, so that small and large come alike.
  uint64_t Magnitude() {
    const int bitLen = Int(0, 64);
    // Shifting a 64-bit value by 64 is undefined, so a length of 0 is handled apart. With bitLen 8
    // the shift is 56 and leaves a value from 0 to 255.
    return bitLen == 0 ? 0 : Bits() >> (64 - bitLen);
  }
  // The length is drawn from 0 to maxLen, so callers must be ready for an empty string.
  std::string Junk(const char* alphabet, int maxLen) {
    std::string out;
    for (int n = Int(0, maxLen); n > 0; --n) out += Pick(alphabet);
    return out;
  }
  std::string Blanks() { return Chance(80) ? "" : Junk(" \t\n\v\f\r", 3); }
  std::string Sign() { return Chance(50) ? "" : Chance(50) ? "-" : "+"; }
  // Some of these tails do not spoil the number but extend it: "8" turns "12" into "128", yet
  // makes the octal "017" invalid. The C library decides which it is, not the generator.
  std::string Garbage() {
    return Chance(85) ? "" : Pick({" ", "x", "8", "9", "g", ".", "e5", "\n", ",5", "p1", "(", "0"});
  }
  // Letters are raised one by one, so mixed forms such as "0xAb" or "iNf" turn up; 32 is the
  // distance between the cases in ASCII.
  std::string UpperSome(std::string text) {
    if (Chance(30)) {
      for (char& ch : text) {
        if (Chance(50) && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
      }
    }
    return text;
  }

 private:
  std::mt19937_64 m_rng;
};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // A longer text would be cut off here. The longest one the tests ask for is -DBL_MAX with 60
  // decimals, 1 + 309 + 1 + 60 = 371 characters.
  char buf[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

// Builds blanks, sign, digits and tail in the order scanf reads them. Half of the numbers are
// decimal, and the rest are split between octal and hexadecimal.
std::string IntText(Gen& gen) {
  static const uint64_t edges[] = {0x7FFFFFFF,         0x80000000,        0x80000001,
                                   0xFFFFFFFF,         0x100000000,       0x7FFFFFFFFFFFFFFF,
                                   0x8000000000000000, 0xFFFFFFFFFFFFFFFF};
  if (gen.Chance(10)) return gen.Junk("0123456789abcdefxX+- \t.", 8);
  uint64_t magnitude = gen.Magnitude();
  // Moves to just below, onto or just above a 32-bit or 64-bit limit. The arithmetic is unsigned,
  // so adding the converted -1 subtracts one, and one past the largest value wraps to 0. The index
  // bound 7 must follow the size of edges.
  if (gen.Chance(15)) magnitude = edges[gen.Int(0, 7)] + static_cast<uint64_t>(gen.Int(-1, 1));
  std::string digits;
  switch (gen.Int(0, 3)) {
    case 0:
    case 1:
      digits = Format("%llu", static_cast<unsigned long long>(magnitude));
      break;
    case 2:
      digits = Format("0%llo", static_cast<unsigned long long>(magnitude));
      break;
    default:
      digits = gen.UpperSome(Format("0x%llx", static_cast<unsigned long long>(magnitude)));
      // Zeros put in behind "0x" lengthen the text but not the value, so a range check that counts
      // digits would be found out.
      if (gen.Chance(10)) digits.insert(2, "000000000000");
      if (gen.Chance(5)) digits = gen.Pick({"0x", "0X"});
      break;
  }
  // Two leading zeros change the meaning: "42" becomes the octal "0042", which is 34, and "0x1f"
  // becomes "000x1f", where the 'x' no longer belongs to a prefix.
  if (gen.Chance(5)) digits.insert(0, "00");
  // Thirty nines are too many even for 64 bits.
  if (gen.Chance(2)) digits = std::string(30, '9');
  return gen.Blanks() + gen.Sign() + digits + gen.Garbage();
}

TEST(StrNumDifferential, ParseIntAgainstScanf) {
  ExpectCLocale();
  Gen gen(20240611);
  int accepted = 0, outOfRange = 0;
  for (int i = 0; i < 40000; ++i) {
    const std::string text = IntText(gen);
    SCOPED_TRACE(Printable(text));
    int theirs = 0;
    char tail;
    // The %c is there for the return value: 1 means a number with nothing behind it, while any
    // further character, even a blank, makes it 2. That is the rule of a whole-text parse.
    const bool theirOk = std::sscanf(text.c_str(), "%i%c", &theirs, &tail) == 1;
    int ours = 77;
    const bool ourOk = Num::ParseInt(ours, text.c_str());

    bool expectOk = theirOk;
    if (theirOk) {
      // glibc reads through a long and truncates; we reject what does not fit 32 bits.
      long long wide = 0;
      // The library sets errno on a range error but does not clear it on success, so an old ERANGE
      // would be taken for a new one.
      errno = 0;
      ASSERT_EQ(std::sscanf(text.c_str(), "%lli", &wide), 1);
      // This finds the first character that is not a blank. It exists because scanf has just
      // converted a number from this text.
      size_t at = text.find_first_not_of(" \t\n\v\f\r");
      const bool negative = text[at] == '-';
      if (text[at] == '-' || text[at] == '+') ++at;
      const bool decimal = text[at] != '0';
      // Decimal texts must fit a signed int, so "4294967295" is out. Octal and hexadecimal may use
      // all 32 bits, so "0xffffffff" is in, but with a minus sign they may not go below INT_MIN,
      // so "-0x80000001" is out.
      const bool inRange =
          errno != ERANGE && (decimal ? wide >= INT_MIN && wide <= INT_MAX
                                      : (negative ? wide >= INT_MIN : wide <= 0xFFFFFFFFLL));
      expectOk = inRange;
      outOfRange += inRange ? 0 : 1;
    }
    ASSERT_EQ(ourOk, expectOk);
    // For an accepted bit pattern theirs already holds the low 32 bits as an int, so "0xffffffff"
    // is compared as -1.
    ASSERT_EQ(ours, expectOk ? theirs : 0);
    accepted += ourOk ? 1 : 0;
  }
  // The generator must reach both sides of every decision.
  EXPECT_GT(accepted, 10000);
  EXPECT_GT(outOfRange, 1000);
}

std::string DoubleText(Gen& gen) {
  // Complete words stand next to ones cut short or run on, since a word is accepted whole or not
  // at all.
  static const std::vector<const char*> words = {
      "inf", "infinity", "nan", "infin", "infinit", "infinityy", "na", "in", "nan(1)", "nanq", "i"};
  std::string body;
  // The values 8 and 9 both go to the default branch, which so gets a fifth of the numbers drawn.
  switch (gen.Int(0, 9)) {
    case 0: {  // any bit pattern: subnormals, huge, tiny, NaNs
      const double value = DoubleOf(gen.Bits());
      switch (gen.Int(0, 3)) {
        case 0:
          body = Format("%.17g", value);
          break;
        case 1:
          body = Format("%a", value);
          break;
        case 2:
          body = Format("%.*e", gen.Int(0, 25), value);
          break;
        default:
          body = Format("%.*g", gen.Int(1, 25), value);
          break;
      }
      break;
    }
    case 1: {  // near the ends of the range
      // The ranges surround the largest double, about 1.8e308, and the smallest subnormal, about
      // 4.9e-324, so both sides of overflow and underflow are met.
      const int exponent = gen.Chance(50) ? gen.Int(300, 330) : gen.Int(-345, -300);
      body = Format("%d.%de%d", gen.Int(0, 99), gen.Int(0, 99999), exponent);
      break;
    }
    case 2: {  // long digit runs, a point anywhere, exponents in and out of range
      std::string digits = gen.Junk("0123456789", 40);
      if (gen.Chance(60))
        digits.insert(static_cast<size_t>(gen.Int(0, static_cast<int>(digits.size()))), ".");
      body = digits;
      if (gen.Chance(60))
        body += Format("%c%s%d", gen.Pick("eE"), gen.Sign().c_str(), gen.Int(0, 400));
      // This exponent does not fit a 64-bit integer. If the body already has an exponent, the
      // result is a malformed text, which is also of use.
      if (gen.Chance(3)) body += "e99999999999999999999";
      break;
    }
    case 3: {  // hexadecimal, at most 16 digits (so that a long double holds it exactly)
      body = gen.Pick({"0x", "0X"}) + gen.UpperSome(gen.Junk("0123456789abcdef", 10));
      if (gen.Chance(50)) body += "." + gen.UpperSome(gen.Junk("0123456789abcdef", 6));
      if (gen.Chance(30)) {
        body += Format("p%d", gen.Int(-1120, -1020));  // subnormal results
      } else if (gen.Chance(60)) {
        body += Format("%c%s%d", gen.Pick("pP"), gen.Sign().c_str(), gen.Int(0, 1100));
      }
      // Leaves an exponent without digits, or, behind a complete exponent, a second 'p' that makes
      // the text invalid.
      if (gen.Chance(10)) body += gen.Pick({"p", "p+", "p-"});
      break;
    }
    case 4:
      body = gen.UpperSome(gen.Pick(words));
      break;
    case 5:
      body = gen.Junk("0123456789.eEpPxX+-abcdfinty \t", 8);
      break;
    case 6:
      body = Format("%d%s", gen.Int(-1000, 1000), gen.Pick({"", ".", "e", "e+", "e-", ".5"}));
      break;
    case 7:
      body = gen.Pick({"0", "-0", "0.0", "0e0", "0x0p0", ".0", "0.", "0x.", "0x", "."});
      break;
    default:
      body = Format("%.*f", gen.Int(0, 12),
                    std::ldexp(static_cast<double>(gen.Int(-99999, 99999)), gen.Int(-40, 40)));
      break;
  }
  // The body may be empty; body[0] is then the terminating zero, which std::string permits. A body
  // that begins with its own sign gets no second one, as that would turn a good number into a
  // rejected text.
  return gen.Blanks() + (body[0] == '-' || body[0] == '+' ? "" : gen.Sign()) + body + gen.Garbage();
}

// The text must contain something other than blanks, because compare throws when its start is past
// the end. The caller meets this by asking only after scanf has accepted the text.
bool IsHexText(const std::string& text) {
  size_t at = text.find_first_not_of(" \t\n\v\f\r");
  if (at != std::string::npos && (text[at] == '-' || text[at] == '+')) ++at;
  return text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0;
}

TEST(StrNumDifferential, ParseDoubleAgainstScanf) {
  ExpectCLocale();
  Gen gen(777);
  int accepted = 0;
  int misrounded = 0;
  for (int i = 0; i < 60000; ++i) {
    const std::string text = DoubleText(gen);
    SCOPED_TRACE(Printable(text));
    double theirs = 0;
    char tail;
    const bool theirOk = std::sscanf(text.c_str(), "%lf%c", &theirs, &tail) == 1;
    double ours = 77;
    ASSERT_EQ(Num::ParseDouble(ours, text.c_str()), theirOk);
    double expected = theirOk ? theirs : 0.0;
    if (theirOk && IsHexText(text)) {
      // glibc's strtod misrounds some hexadecimal subnormals. The truth is
      // the exact value (a long double holds 16 digits) rounded once.
      expected = static_cast<double>(std::strtold(text.c_str(), nullptr));
      // The long double result may differ from scanf's in the subnormal range alone. A difference
      // anywhere else stops the test, as it would mean the reference itself is wrong.
      if (BitsOf(expected) != BitsOf(theirs)) {
        ASSERT_LT(std::fabs(expected), DBL_MIN) << theirs;
        ++misrounded;
      }
    }
    ASSERT_EQ(BitsOf(ours), BitsOf(expected)) << ours << " vs " << expected;
    accepted += theirOk ? 1 : 0;
  }
  EXPECT_GT(accepted, 30000);
  // The exception must stay rare. A higher count would suggest that it hides something other than
  // the known misrounding.
  EXPECT_LT(misrounded, 10);
}

// printf's text plus our suffix rule: ".0" unless the text has a point, an
// exponent or an infinity ahead of any 'x'.
std::string ExpectedDouble(double value, int width, int flags, int precision) {
  const bool zero = (flags & Num::c_flagZeroFill) != 0;
  // A negative width passed for '*' counts as the '-' flag with the positive width, and '-'
  // overrides '0', so left-justified fields need no case of their own.
  std::string text = precision < 0 ? Format(zero ? "%0*lg" : "%*lg", width, value)
                                   : Format(zero ? "%0*.*lf" : "%*.*lf", width, precision, value);
  const size_t mark = text.find_first_of(".eEfFx");
  // The suffix goes behind the padded field, so 1.0 with width -4 becomes "1   " and then "1
  // .0". "nan" contains none of the marks and ends up as "nan.0".
  if ((flags & Num::c_flagNoPointZero) == 0 && (mark == std::string::npos || text[mark] == 'x')) {
    text += ".0";
  }
  return text;
}

std::string ExpectedInt(int value, int width, int flags) {
  const bool zero = (flags & Num::c_flagZeroFill) != 0;
  // Hexadecimal is tested first, so with both bits set it wins over octal.
  if ((flags & Num::c_flagHex) != 0) return Format(zero ? "%0*x" : "%*x", width, value);
  if ((flags & Num::c_flagOctal) != 0) return Format(zero ? "%0*o" : "%*o", width, value);
  return Format(zero ? "%0*i" : "%*i", width, value);
}

// A size that fits most of the time, and sometimes just or just not.
int SizeFor(Gen& gen, const std::string& expected) {
  const int len = static_cast<int>(expected.size());
  // 400 bytes hold the longest text the callers make. In the other cases the size is len - 1, len
  // or len + 1, and because of the terminator just the last one fits.
  return gen.Chance(70) ? 400 : gen.Int(std::max(0, len - 1), len + 1);
}

void CheckFormatted(bool ok, const Guarded& buf, const char* got, const std::string& expected) {
  const bool fits = static_cast<int>(expected.size()) + 1 <= buf.Size();
  ASSERT_EQ(ok, fits) << "size " << buf.Size();
  // With size 0 not even a terminator is written, so reading got as a string would run into the
  // guard bytes. A one-digit number can bring this size about.
  if (buf.Size() > 0) {
    ASSERT_EQ(std::string(got), fits ? expected : "");
  }
  ASSERT_TRUE(buf.GuardIntact());
}

TEST(StrNumDifferential, StrOfDoubleAgainstPrintf) {
  ExpectCLocale();
  Gen gen(4242);
  // The list mixes the special values with ones that change their length when rounded: 9.9999995
  // prints as "10" at six digits. The index bound 13 below is written by hand and must follow any
  // change here.
  const double specials[] = {0.0,     -0.0,      c_inf, -c_inf, c_nan, -c_nan,    DBL_MAX,
                             DBL_MIN, 0x1p-1074, 1e15,  1e16,   0.5,   9.9999995, 999999.5};
  const double divisors[] = {1.0, 8.0, 1000.0};
  for (int i = 0; i < 40000; ++i) {
    double value;
    switch (gen.Int(0, 5)) {
      case 5: {  // at and next to a midpoint of six significant digits or some decimals
        // Six digits followed by .5 lie midway between two six-digit results. The second form does
        // the same for fixed decimals: 1234567.5 / 1000 is 1234.5675, midway at three decimals.
        // Scaling may round, so some values are only close to the midpoint.
        value = gen.Chance(50) ? (gen.Int(100000, 999999) + 0.5) * std::pow(10.0, gen.Int(-25, 25))
                               : (gen.Int(0, 1 << 30) + 0.5) / std::pow(10.0, gen.Int(0, 9));
        const int step = gen.Int(-1, 1);
        // Moves to the neighbouring double above or below. A step of 0 is left out because 0 times
        // infinity is NaN.
        if (step != 0) value = std::nextafter(value, step * c_inf);
        break;
      }
      case 0:
        value = DoubleOf(gen.Bits());
        break;
      case 1:
        value = specials[gen.Int(0, 13)];
        break;
      case 2:
        value = gen.Int(-100000, 100000) / divisors[gen.Int(0, 2)];
        break;
      case 3:
        value = std::pow(10.0, gen.Int(-30, 30)) * (gen.Chance(50) ? 1 : -1.5);
        break;
      default:
        // Dropping 11 bits leaves 53, which a double holds exactly. The largest exponent keeps the
        // value below 2^1023, so it stays finite, and the smallest ones lead into the subnormals.
        value = std::ldexp(static_cast<double>(gen.Bits() >> 11), gen.Int(-1100, 970));
        break;
    }
    const int width = gen.Chance(30) ? 0 : gen.Int(-25, 25);
    // The hexadecimal and octal bits are passed as well. The expected text ignores them, so they
    // must have no effect on a double.
    const int flags = gen.Int(0, 15);
    const int precision = gen.Chance(40) ? -1 : gen.Chance(95) ? gen.Int(0, 20) : gen.Int(21, 60);
    const std::string expected = ExpectedDouble(value, width, flags, precision);
    SCOPED_TRACE(expected);
    Guarded buf(SizeFor(gen, expected));
    const bool ok = Num::StrOfDouble(buf.Size(), buf.Get(), value, width, flags, precision);
    CheckFormatted(ok, buf, buf.Get(), expected);
  }
}

TEST(StrNumDifferential, StrOfIntAgainstPrintf) {
  ExpectCLocale();
  Gen gen(99);
  for (int i = 0; i < 30000; ++i) {
    auto value = static_cast<int64_t>(gen.Magnitude());
    if (gen.Chance(50)) value = -value;
    const int width = gen.Chance(30) ? 0 : gen.Int(-20, 20);
    const int flags = gen.Int(0, 15);
    // The cast keeps the low 32 bits, which is what the 64-bit form has to print.
    const std::string expected = ExpectedInt(static_cast<int>(value), width, flags);
    SCOPED_TRACE(expected);
    Guarded buf(SizeFor(gen, expected));
    const bool ok = Num::StrOfInt64s(buf.Size(), buf.Get(), value, width, flags);
    CheckFormatted(ok, buf, buf.Get(), expected);
    if (value >= INT_MIN && value <= INT_MAX) {
      // The second buffer has the same size, so both forms must agree on whether the text fits as
      // well as on the text.
      Guarded narrow(buf.Size());
      const bool narrowOk =
          Num::StrOfIntps(narrow.Size(), narrow.Get(), static_cast<int>(value), width, flags);
      CheckFormatted(narrowOk, narrow, narrow.Get(), expected);
    }
  }
}

TEST(StrNumDifferential, StrOfBoolAndAddrAgainstPrintf) {
  ExpectCLocale();
  Gen gen(5);
  for (int i = 0; i < 2000; ++i) {
    const bool value = gen.Chance(50);
    const int width = gen.Int(-12, 12);
    const int flags = gen.Int(0, 15);
    // glibc takes the '0' flag on "%s" (and ignores it); the compiler warns of it.
    const char* format = (flags & Num::c_flagZeroFill) != 0 ? "%0*s" : "%*s";
    const std::string expected = Format(format, width, value ? "true" : "false");
    Guarded buf(SizeFor(gen, expected));
    CheckFormatted(Num::StrOfBool(buf.Size(), buf.Get(), value, width, flags), buf, buf.Get(),
                   expected);

    // Going through uint32_t gives ints of either sign, so addresses with the top bit set are
    // covered too.
    const auto addr = static_cast<int>(static_cast<uint32_t>(gen.Bits()));
    char got[16];
    ASSERT_TRUE(Num::StrOfAddr(sizeof got, got, addr));
    ASSERT_EQ(std::string(got), Format("0x%0*x", 8, addr));
  }
}

// --- the process's locale -----------------------------------------------------

TEST(StrNumLocale, LeftAlone) {
  // "C.utf8" formats numbers like "C" but has a different name, so a converter that switched to
  // "C" and did not switch back would show below. The system must provide this locale, or the test
  // stops here with the locale unchanged.
  ASSERT_NE(std::setlocale(LC_NUMERIC, "C.utf8"), nullptr);
  // Copied into a string because a later setlocale call may overwrite the text its result points
  // to.
  const std::string all = std::setlocale(LC_ALL, nullptr);
  // The destructor runs however the test is left, so tests that run later in the same process find
  // the "C" locale they require.
  struct Restore {
    ~Restore() { std::setlocale(LC_NUMERIC, "C"); }
  } restore;
  char buf[64];
  int ivalue;
  double dvalue;
  float fvalue;
  int64_t wide;
  int pos = 0;
  // The calls go through plain, subnormal, overflowing, padded and positioned conversions. Only
  // success is checked, as the texts and values are covered elsewhere and the locale is what
  // counts here.
  EXPECT_TRUE(Num::ParseInt(ivalue, "0x1f"));
  EXPECT_TRUE(Num::ParseInt64s(wide, "-5"));
  EXPECT_TRUE(Num::ParseDouble(dvalue, "1.5e3"));
  EXPECT_TRUE(Num::ParseDouble(dvalue, "0x1p-1080"));
  EXPECT_TRUE(Num::ParseDouble(dvalue, "1e999"));
  EXPECT_TRUE(Num::ParseFloat(fvalue, 3, "2.5", pos));
  EXPECT_TRUE(Num::StrOfIntps(sizeof buf, buf, -42, 8, 1));
  EXPECT_TRUE(Num::StrOfDouble(sizeof buf, buf, 3.25, 10, 1, -1));
  EXPECT_TRUE(Num::StrOfDouble(sizeof buf, buf, 3.25, -10, 0, 4));
  EXPECT_TRUE(Num::StrOfFloat(sizeof buf, buf, 0.5f, 0, 0, -1));
  EXPECT_TRUE(Num::StrOfBool(sizeof buf, buf, true, 0, 0));
  EXPECT_TRUE(Num::StrOfAddr(sizeof buf, buf, 1));
  EXPECT_TRUE(Num::StrOfPtr(sizeof buf, buf, buf));
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C.utf8");
  // Compares all categories, so a change to one other than LC_NUMERIC is noticed too.
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), all);
}

}  // namespace
