// Number conversions of mrv_CUtilStrNum beside the C library's printf and
// scanf, on the same varied inputs; each pair first checks that both give
// the same results on every input.

#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "util/base/util_strnum.h"

namespace {

using Num = mrv_CUtilStrNum;

// Each input list holds exactly this many entries, which the item counts given to
// SetItemsProcessed rely on.
constexpr int c_count = 4096;
// Has to hold the longest fixed text: DBL_MAX with six decimals takes 309 digits, a point and 6
// more, 317 characters with a minus sign, plus the terminating null.
constexpr int c_bufSize = 512;

// Values as a program meets them: coordinates, counts, prices, floats
// widened, now and then a very large or small one or a special.
const std::vector<double>& Doubles() {
  static const std::vector<double> values = [] {
    // A fixed seed gives both sides, and repeated runs of the same program, the same inputs. The
    // list is built on the first call, and later calls return the same one.
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> out;
    for (int i = 0; i < c_count; ++i) {
      const double sign = unit(rng) < 0.3 ? -1.0 : 1.0;
      const double pick = unit(rng);
      double value;
      // The limits are cumulative, so each branch gets the difference to the one before: 30%
      // fractions below 1000, 20% whole numbers, 15% with three decimals, and so on, down to 5%
      // specials. A pick of 0.6 lands in the third branch.
      if (pick < 0.30) {
        value = unit(rng) * 1000.0;
      } else if (pick < 0.50) {
        value = std::floor(unit(rng) * 1e6);
      } else if (pick < 0.65) {
        // Cuts to three decimals: a draw of 0.123456 gives floor(12345.6) / 1000 = 12.345.
        value = std::floor(unit(rng) * 100000.0) / 1000.0;
      } else if (pick < 0.80) {
        // Drawing the exponent instead of the value spreads the magnitudes evenly from 1e-12 to
        // 1e12; a draw of 0.75 gives 1e6.
        value = std::pow(10.0, unit(rng) * 24.0 - 12.0);
      } else if (pick < 0.90) {
        // Rounding to float and widening again gives doubles with long decimal forms: 0.1f widens
        // to about 0.10000000149.
        value = static_cast<float>(unit(rng) * 100.0);
      } else if (pick < 0.95) {
        value = std::pow(10.0, unit(rng) * 600.0 - 300.0);
      } else {
        const double specials[] = {0.0,
                                   std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN(),
                                   DBL_MAX,
                                   std::numeric_limits<double>::denorm_min(),
                                   0.5};
        value = specials[rng() % 6];
      }
      // The sign applies to the specials as well, so negative zero and negative infinity can
      // occur.
      out.push_back(sign * value);
    }
    return out;
  }();
  return values;
}

struct IntCase {
  int value;
  int width;
};

const std::vector<IntCase>& Ints() {
  static const std::vector<IntCase> values = [] {
    std::mt19937_64 rng(2);
    std::vector<IntCase> out;
    for (int i = 0; i < c_count; ++i) {
      // Picks the bit length first, so that short numbers come up as often as long ones. Length 5
      // masks with 31 and gives 0 to 31; length 0 gives 0. At most 31 bits are kept, so the value
      // fits an int and negating it cannot overflow.
      const int bitLen = static_cast<int>(rng() % 32);
      auto value = static_cast<int>(rng() & ((uint64_t{1} << bitLen) - 1));
      if (rng() % 4 == 0) value = -value;
      int width = 0;
      // About a third of the cases get a width from -12 to 12; the others keep 0, which means no
      // padding.
      if (rng() % 3 == 0) width = static_cast<int>(rng() % 25) - 12;
      out.push_back({value, width});
    }
    return out;
  }();
  return values;
}

// Texts of numbers in the forms they are written: round-trip digits, short
// forms, fixed decimals, some hexadecimal, some with blanks before.
const std::vector<std::string>& DoubleTexts() {
  static const std::vector<std::string> texts = [] {
    std::mt19937_64 rng(3);
    std::vector<std::string> out;
    char buf[c_bufSize];
    for (double value : Doubles()) {
      switch (rng() % 10) {
        case 0:
        case 1:
        case 2:
          // 17 significant digits are enough to bring back the exact double; the %g form below
          // keeps only six.
          std::snprintf(buf, sizeof buf, "%.17g", value);
          break;
        case 3:
        case 4:
        case 5:
          std::snprintf(buf, sizeof buf, "%g", value);
          break;
        case 6:
        case 7:
          // The remainder keeps the sign and stays below 1e9 in size, so huge values don't print
          // hundreds of digits. For an infinity it is a NaN.
          std::snprintf(buf, sizeof buf, "%.3f", std::fmod(value, 1e9));
          break;
        case 8:
          // Ten significant digits can round up: DBL_MAX becomes 1.797693135e+308, which lies
          // beyond the range of double.
          std::snprintf(buf, sizeof buf, "  %.9e", value);
          break;
        default:
          std::snprintf(buf, sizeof buf, "%a", value);
          break;
      }
      out.emplace_back(buf);
    }
    return out;
  }();
  return texts;
}

// Writes the values of Ints() without their widths: one tenth each as hexadecimal, octal, and
// decimal with a blank and an explicit sign, the rest as plain decimal. The prefixes 0x and 0 tell
// a parser the base, so 8 in octal is written 010. Negative values go through unsigned there, so
// -1 becomes 0xffffffff.
const std::vector<std::string>& IntTexts() {
  static const std::vector<std::string> texts = [] {
    std::mt19937_64 rng(4);
    std::vector<std::string> out;
    char buf[64];
    for (const IntCase& c : Ints()) {
      switch (rng() % 10) {
        case 0:
          std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(c.value));
          break;
        case 1:
          std::snprintf(buf, sizeof buf, "0%o", static_cast<unsigned>(c.value));
          break;
        case 2:
          std::snprintf(buf, sizeof buf, " %+d", c.value);
          break;
        default:
          std::snprintf(buf, sizeof buf, "%d", c.value);
          break;
      }
      out.emplace_back(buf);
    }
    return out;
  }();
  return texts;
}

// Compares representations, not values: 0.0 and -0.0 count as different, and a NaN matches a NaN
// with the same bits, which == would never accept.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// --- double to text -----------------------------------------------------------

// Flag 8 keeps printf's text as it is, so that the two are comparable.
bool OursDouble(char* buf, double value, int precision) {
  return Num::StrOfDouble(c_bufSize, buf, value, 0, Num::c_flagNoPointZero, precision);
}

// A negative precision selects %lg with its default six significant digits, any other the fixed
// form with that many decimals: 1234567 gives 1.23457e+06 for -1 and 1234567.000000 for 6.
// snprintf returns the length it needed, so n >= c_bufSize means the text was cut.
bool TheirsDouble(char* buf, double value, int precision) {
  const int n = precision < 0 ? std::snprintf(buf, c_bufSize, "%*lg", 0, value)
                              : std::snprintf(buf, c_bufSize, "%*.*lf", 0, precision, value);
  return n >= 0 && n < c_bufSize;
}

bool SameDoubleTexts(int precision) {
  char ours[c_bufSize];
  char theirs[c_bufSize];
  for (double value : Doubles()) {
    // The order matters: strcmp runs only after both conversions have succeeded and filled their
    // buffers.
    if (!OursDouble(ours, value, precision) || !TheirsDouble(theirs, value, precision) ||
        std::strcmp(ours, theirs) != 0) {
      return false;
    }
  }
  return true;
}

// The converter is a template argument, so both sides run through the same loop and the compiler
// knows the call target and may inline it.
template <bool (*Convert)(char*, double, int)>
void BM_StrOfDouble(benchmark::State& state) {
  const int precision = static_cast<int>(state.range(0));
  // Checked before the timed loop, so it costs no measured time; on a mismatch the benchmark
  // reports an error in place of a timing.
  if (!SameDoubleTexts(precision)) {
    state.SkipWithError("results differ");
    return;
  }
  char buf[c_bufSize];
  for (auto _ : state) {
    for (double value : Doubles()) {
      benchmark::DoNotOptimize(Convert(buf, value, precision));
      // Makes the compiler assume that buf is read here, so the characters written to it can't be
      // dropped as dead stores.
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * c_count);
}
// The arguments arrive as state.range(0): -1 for the general form, 6 for six fixed decimals.
BENCHMARK(BM_StrOfDouble<OursDouble>)->Name("StrOfDouble/ours")->Arg(-1)->Arg(6);
BENCHMARK(BM_StrOfDouble<TheirsDouble>)->Name("StrOfDouble/snprintf")->Arg(-1)->Arg(6);

// --- text to double -----------------------------------------------------------

bool OursParseDouble(double& value, const char* text) { return Num::ParseDouble(value, text); }

// The extra %c detects leftover text: "1.5" converts one item and passes, "1.5x" converts two and
// fails, and so does "1.5 " because %c does not skip blanks. Text without a number gives 0 or EOF.
bool TheirsParseDouble(double& value, const char* text) {
  char tail;
  return std::sscanf(text, "%lf%c", &value, &tail) == 1;
}

bool SameDoubles() {
  for (const std::string& text : DoubleTexts()) {
    double ours = 0;
    double theirs = 0;
    // Both parsers have to accept the text, and the results must agree to the bit.
    if (!OursParseDouble(ours, text.c_str()) || !TheirsParseDouble(theirs, text.c_str()) ||
        !SameBits(ours, theirs)) {
      return false;
    }
  }
  return true;
}

template <bool (*Parse)(double&, const char*)>
void BM_ParseDouble(benchmark::State& state) {
  if (!SameDoubles()) {
    state.SkipWithError("results differ");
    return;
  }
  for (auto _ : state) {
    for (const std::string& text : DoubleTexts()) {
      double value;
      benchmark::DoNotOptimize(Parse(value, text.c_str()));
      // The parsed number itself has to count as used, not just the success flag, or its
      // computation could be dropped.
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(state.iterations() * c_count);
}
BENCHMARK(BM_ParseDouble<OursParseDouble>)->Name("ParseDouble/ours");
BENCHMARK(BM_ParseDouble<TheirsParseDouble>)->Name("ParseDouble/sscanf");

// --- int to text ----------------------------------------------------------------

bool OursInt(char* buf, const IntCase& c) {
  return Num::StrOfIntps(c_bufSize, buf, c.value, c.width, 0);
}

// The width is passed through the *; a negative one means left alignment: 42 with width 5 gives
// three blanks before it, with -5 three blanks after it.
bool TheirsInt(char* buf, const IntCase& c) {
  const int n = std::snprintf(buf, c_bufSize, "%*i", c.width, c.value);
  return n >= 0 && n < c_bufSize;
}

bool SameIntTexts() {
  char ours[c_bufSize];
  char theirs[c_bufSize];
  for (const IntCase& c : Ints()) {
    // Compares whole texts, so the padding has to match as well as the digits.
    if (!OursInt(ours, c) || !TheirsInt(theirs, c) || std::strcmp(ours, theirs) != 0) return false;
  }
  return true;
}

template <bool (*Convert)(char*, const IntCase&)>
void BM_StrOfIntps(benchmark::State& state) {
  if (!SameIntTexts()) {
    state.SkipWithError("results differ");
    return;
  }
  char buf[c_bufSize];
  for (auto _ : state) {
    for (const IntCase& c : Ints()) {
      benchmark::DoNotOptimize(Convert(buf, c));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * c_count);
}
BENCHMARK(BM_StrOfIntps<OursInt>)->Name("StrOfIntps/ours");
BENCHMARK(BM_StrOfIntps<TheirsInt>)->Name("StrOfIntps/snprintf");

// --- text to int ----------------------------------------------------------------

bool OursParseInt(int& value, const char* text) { return Num::ParseInt(value, text); }

// %i takes the base from the prefix, as the forms in IntTexts() need: 0x1f reads as 31, 017 as 15,
// 17 as 17. With %d the hexadecimal texts would stop at the x. The tail works as in
// TheirsParseDouble.
bool TheirsParseInt(int& value, const char* text) {
  char tail;
  return std::sscanf(text, "%i%c", &value, &tail) == 1;
}

bool SameInts() {
  for (const std::string& text : IntTexts()) {
    int ours = 0;
    int theirs = 0;
    if (!OursParseInt(ours, text.c_str()) || !TheirsParseInt(theirs, text.c_str()) ||
        ours != theirs) {
      return false;
    }
  }
  return true;
}

template <bool (*Parse)(int&, const char*)>
void BM_ParseInt(benchmark::State& state) {
  // As with the other pairs, either side is timed only if both agree on the whole input list.
  if (!SameInts()) {
    state.SkipWithError("results differ");
    return;
  }
  for (auto _ : state) {
    for (const std::string& text : IntTexts()) {
      int value;
      benchmark::DoNotOptimize(Parse(value, text.c_str()));
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(state.iterations() * c_count);
}
BENCHMARK(BM_ParseInt<OursParseInt>)->Name("ParseInt/ours");
BENCHMARK(BM_ParseInt<TheirsParseInt>)->Name("ParseInt/sscanf");

}  // namespace
