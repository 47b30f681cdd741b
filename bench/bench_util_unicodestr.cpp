// UTF-8 <-> UTF-16 conversion of a large mixed-script text, measured in
// bytes of UTF-8 per second, beside the standard library's codecvt.
#include <benchmark/benchmark.h>

#include <codecvt>
#include <locale>
#include <string>

#include "bench_mixed_text.h"
#include "util/base/util_unicodestr.h"

namespace {

// About 1 MB of ASCII, Latin, Greek, Cyrillic, CJK and emoji text.
const std::string& MixedText() {
  static const std::string text = MakeMixedText(1u << 20);
  return text;
}

void BM_Utf16OfStr(benchmark::State& state) {
  const std::string& text = MixedText();
  for (auto _ : state) {
    int cnt = 0;
    mrv_CUtilOwnArray<unsigned short> out;
    mrv_CUtilUnicodeStr::Utf16OfStr(cnt, out, text.c_str());
    benchmark::DoNotOptimize(out.Get());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Utf16OfStr);

void BM_StrOfUtf16Cnt(benchmark::State& state) {
  const std::string& text = MixedText();
  int cnt = 0;
  mrv_CUtilOwnArray<unsigned short> utf16;
  mrv_CUtilUnicodeStr::Utf16OfStr(cnt, utf16, text.c_str());
  for (auto _ : state) {
    const mrv_CUtilStr back = mrv_CUtilUnicodeStr::StrOfUtf16Cnt(cnt, utf16.Get());
    benchmark::DoNotOptimize(back.GetChars());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_StrOfUtf16Cnt);

// The peer: std::wstring_convert with codecvt_utf8_utf16 (deprecated, but it
// is what the standard library offers).
_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wdeprecated-declarations\"")

    void BM_StdCodecvtUtf8ToUtf16(benchmark::State& state) {
  const std::string& text = MixedText();
  std::wstring_convert<std::codecvt_utf8_utf16<char16_t>, char16_t> conv;
  for (auto _ : state) {
    std::u16string out = conv.from_bytes(text);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_StdCodecvtUtf8ToUtf16);

void BM_StdCodecvtUtf16ToUtf8(benchmark::State& state) {
  const std::string& text = MixedText();
  std::wstring_convert<std::codecvt_utf8_utf16<char16_t>, char16_t> conv;
  const std::u16string utf16 = conv.from_bytes(text);
  for (auto _ : state) {
    std::string out = conv.to_bytes(utf16);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_StdCodecvtUtf16ToUtf8);

_Pragma("GCC diagnostic pop")

}  // namespace
