// The readable text of a message with a context and three infos, beside
// snprintf writing the same text.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "util/base/util_msg.h"

namespace {

void BM_MsgCalcStdText(benchmark::State& state) {
  const mrv_CUtilMsg msg(
      "util/stream/util_file.os2", "File \"[1]\": OS error [2]: [#3]",
      {"data/level.snk|12,4", "data/level.snk", "2", "No such file or directory"});
  for (auto _ : state) {
    const mrv_CUtilStr text = msg.CalcStdText();
    benchmark::DoNotOptimize(text.GetChars());
  }
}
BENCHMARK(BM_MsgCalcStdText);

void BM_SnprintfSameText(benchmark::State& state) {
  char buf[256];
  for (auto _ : state) {
    std::snprintf(buf, sizeof buf, "%s: File \"%s\": OS error %d: %s", "data/level.snk|12,4",
                  "data/level.snk", 2, "No such file or directory");
    benchmark::DoNotOptimize(buf);
  }
}
BENCHMARK(BM_SnprintfSameText);

}  // namespace
