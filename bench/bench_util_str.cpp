// Pooled string and string buffer beside std::string.
#include <benchmark/benchmark.h>

#include <string>

#include "util/base/util_str.h"
#include "util/base/util_strbuf.h"

namespace {

// At 100 characters the text is longer than the inline buffers of the common standard libraries,
// so each std::string copied from it needs heap memory.
const std::string c_text100(100, 'x');

void BM_StrCopyDestroy(benchmark::State& state) {
  const mrv_CUtilStr text(c_text100.c_str());
  for (auto _ : state) {
    mrv_CUtilStr copy(text);
    // Hands the copy to the optimizer barrier; without it the compiler could drop a copy that
    // nothing reads.
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_StrCopyDestroy);

void BM_StdStringCopyDestroy(benchmark::State& state) {
  const std::string text(c_text100);
  for (auto _ : state) {
    std::string copy(text);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_StdStringCopyDestroy);

// Here b is copied from a, whereas the std::string peer builds both sides separately and has to
// compare two buffers of 100 equal characters.
void BM_StrEqualShared(benchmark::State& state) {
  const mrv_CUtilStr a(c_text100.c_str());
  const mrv_CUtilStr b(a);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    benchmark::DoNotOptimize(a == b);
  }
}
BENCHMARK(BM_StrEqualShared);

void BM_StdStringEqual(benchmark::State& state) {
  const std::string a(c_text100);
  const std::string b(c_text100);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    benchmark::DoNotOptimize(a == b);
  }
}
BENCHMARK(BM_StdStringEqual);

constexpr int c_appendCount = 1000000;

void BM_StrBufAppendChar(benchmark::State& state) {
  for (auto _ : state) {
    mrv_CUtilStrBuf buf;
    // The mask cycles through 'a' to 'p': i = 17 gives 17 & 15 = 1, so 'b'. The buffer starts
    // empty in each iteration, so its growth is timed too.
    for (int i = 0; i < c_appendCount; ++i) buf.AppendChar(static_cast<char>('a' + (i & 15)));
    benchmark::DoNotOptimize(buf.GetChars());
  }
  state.SetItemsProcessed(state.iterations() * c_appendCount);
}
BENCHMARK(BM_StrBufAppendChar);

void BM_StdStringPushBack(benchmark::State& state) {
  for (auto _ : state) {
    std::string buf;
    for (int i = 0; i < c_appendCount; ++i) buf.push_back(static_cast<char>('a' + (i & 15)));
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetItemsProcessed(state.iterations() * c_appendCount);
}
BENCHMARK(BM_StdStringPushBack);

}  // namespace
