// Snake text beside the JSON DOMs of nlohmann::json and RapidJSON, on the
// same data. bench/install-peers.sh installs the peers (Debian packages,
// header-only).
//
// The data is the generated scene of bench_snk_scene.h: about 20 MB of snake
// text (UTF-8 after its byte order mark, default layout), and for the peers
// the same tree in the JSON form that header describes, as the compact text
// of nlohmann::json::dump. Before anything is timed, the text is read back
// and compared with the generated tree, and both peers' parses with their
// converted DOMs.
//
// Reading, per iteration: the text from a memory stream set to its start
// into a tree by mrv_CUtilSnkTextRead::ReadData, with position texts (Info,
// the default) and without (noInfo); the peers parse the JSON text from
// memory with nlohmann::json::parse and RapidJSON's Document::Parse. The
// result's teardown is untimed on every side. Throughput is per byte of each
// side's own input; the snake text is about 12% longer than the JSON text of
// the same tree, so the times compare the same work.
//
// Writing, per iteration: the tree into a new memory stream by
// mrv_CUtilSnkTextWrite::WriteData (byte order mark first); the peers write
// their DOM with dump() and with a RapidJSON Writer into a StringBuffer.
// Throughput is per byte of output.
//
// Memory: one load each, with every allocation counted: the global operator
// new and delete, the library's allocator hooks and RapidJSON's base
// allocator all go through one counter of malloc_usable_size bytes. The
// counters give the peak and the bytes still held after the load (the
// DOM), in MB and per MB (10^6 bytes) of the side's own input.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "bench_snk_scene.h"
#include "sys/sys_alloc.h"
#include "util/snake/util_snk_text.h"
#include "util/snake/util_snk_textlex.h"
#include "util/snake/util_snk_work.h"
#include "util/stream/util_memstream.h"

namespace {

// --- Counting every allocation ---------------------------------------------

struct CAllocCount {
  bool On = false;
  int64_t Cur = 0;
  int64_t Peak = 0;
  int64_t Cnt = 0;
};
CAllocCount g_count;

void CountAdd(void* block) {
  if (!g_count.On) return;
  g_count.Cur += static_cast<int64_t>(malloc_usable_size(block));
  ++g_count.Cnt;
  if (g_count.Cur > g_count.Peak) g_count.Peak = g_count.Cur;
}

void CountSub(void* block) {
  if (g_count.On) g_count.Cur -= static_cast<int64_t>(malloc_usable_size(block));
}

void* CountedMalloc(size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block) CountAdd(block);
  return block;
}

void CountedFree(void* block) {
  if (!block) return;
  CountSub(block);
  std::free(block);
}

void* CountedRealloc(void* block, size_t size) {
  if (block) CountSub(block);
  void* moved = std::realloc(block, size);
  if (moved) CountAdd(moved);
  return moved;
}

void* CountedNew(size_t size) {
  void* block = CountedMalloc(size);
  if (!block) throw std::bad_alloc();
  return block;
}

void* CountedSysAlloc(size_t size) {
  void* block = CountedMalloc(size);
  if (!block) mrv_SysBadAlloc();
  return block;
}

// The library's hooks default to malloc and free, so blocks taken before
// these are set free correctly through them.
[[maybe_unused]] const bool g_hooksSet = [] {
  mrv_SysMallocFunc = CountedSysAlloc;
  mrv_SysFreeFunc = CountedFree;
  mrv_SysNewFunc = CountedSysAlloc;
  mrv_SysDeleteFunc = CountedFree;
  mrv_SysNewArrayFunc = CountedSysAlloc;
  mrv_SysDeleteArrayFunc = CountedFree;
  return true;
}();

// RapidJSON's base allocator calls malloc itself; this one counts.
class CCountingAllocator {
 public:
  // Read by RapidJSON's templates.
  [[maybe_unused]] static const bool kNeedFree = true;
  void* Malloc(size_t size) { return size ? CountedMalloc(size) : nullptr; }
  void* Realloc(void* block, size_t, size_t size) {
    if (size == 0) {
      CountedFree(block);
      return nullptr;
    }
    return CountedRealloc(block, size);
  }
  static void Free(void* block) { CountedFree(block); }
};

using CJsonDoc = rapidjson::GenericDocument<
    rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<CCountingAllocator>, CCountingAllocator>;

// --- The data -----------------------------------------------------------------

constexpr int c_meshCnt = 690;
constexpr int c_formatUtf8 = 3;
const unsigned char c_bom[] = {0xEF, 0xBB, 0xBF};

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "bench_snk_text: %s\n", what);
  std::abort();
}

mrv_CUtilPtr<mrv_CUtilMemStream> WriteSnk(mrv_CUtilSnkChunk* root) {
  mrv_CUtilPtr<mrv_CUtilMemStream> stream(new mrv_CUtilMemStream(nullptr, "", "scene.snk"));
  stream->Write(sizeof c_bom, c_bom);
  mrv_CUtilSnkTextWrite::WriteData(nullptr, "scene.snk", mrv_CUtilSnkTextWriteParam(), stream,
                                   false, c_formatUtf8, root);
  return stream;
}

mrv_CUtilPtr<mrv_CUtilSnkChunk> ReadSnk(mrv_CUtilMemStream* stream, bool noInfo) {
  stream->SetPos(0);
  int format = 0;
  mrv_CUtilPtr<mrv_CUtilSnkChunk> root;
  mrv_CUtilSnkTextRead::ReadData(nullptr, "scene.snk", stream, noInfo, format, root);
  return root;
}

void ParseRapidJson(CJsonDoc& doc, const std::string& json) {
  doc.Parse(json.c_str(), json.size());
  Require(!doc.HasParseError(), "RapidJSON cannot parse the JSON text");
}

struct CData {
  mrv_CUtilPtr<mrv_CUtilSnkChunk> Tree;
  mrv_CUtilPtr<mrv_CUtilMemStream> Text;
  nlohmann::json Nlohmann;
  CJsonDoc RapidJson;
  std::string Json;

  CData() : Tree(snk_scene::MakeScene(c_meshCnt)), Text(WriteSnk(Tree)) {
    Nlohmann = snk_scene::ToNlohmann(Tree);
    snk_scene::ToRapidJson(Tree.Get(), RapidJson);
    Json = Nlohmann.dump();
    Require(mrv_CUtilSnkWork::IsChunkEqual(Tree, ReadSnk(Text, true)),
            "the text read back differs from the generated tree");
    Require(nlohmann::json::parse(Json) == Nlohmann, "nlohmann's parse differs from its DOM");
    CJsonDoc parsed;
    ParseRapidJson(parsed, Json);
    Require(parsed == RapidJson, "RapidJSON's parse differs from its DOM");
    std::fprintf(stderr, "snake text %d bytes, JSON text %zu bytes\n", Text->GetDataSize(),
                 Json.size());
  }
  int64_t TextSize() const { return Text->GetDataSize(); }
  int64_t JsonSize() const { return static_cast<int64_t>(Json.size()); }
};

CData& Data() {
  static CData data;
  return data;
}

// --- Reading --------------------------------------------------------------------

void ReadSnkTimed(benchmark::State& state, bool noInfo) {
  CData& data = Data();
  for (auto _ : state) {
    mrv_CUtilPtr<mrv_CUtilSnkChunk> root = ReadSnk(data.Text, noInfo);
    state.PauseTiming();
    root.Reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * data.TextSize());
}

void BM_SnkTextRead(benchmark::State& state) { ReadSnkTimed(state, false); }
BENCHMARK(BM_SnkTextRead)->Unit(benchmark::kMillisecond);

void BM_SnkTextReadNoInfo(benchmark::State& state) { ReadSnkTimed(state, true); }
BENCHMARK(BM_SnkTextReadNoInfo)->Unit(benchmark::kMillisecond);

void BM_NlohmannParse(benchmark::State& state) {
  CData& data = Data();
  for (auto _ : state) {
    nlohmann::json doc = nlohmann::json::parse(data.Json);
    state.PauseTiming();
    { nlohmann::json gone = std::move(doc); }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * data.JsonSize());
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

void BM_RapidJsonParse(benchmark::State& state) {
  CData& data = Data();
  for (auto _ : state) {
    std::optional<CJsonDoc> doc(std::in_place);
    ParseRapidJson(*doc, data.Json);
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * data.JsonSize());
}
BENCHMARK(BM_RapidJsonParse)->Unit(benchmark::kMillisecond);

// --- Writing --------------------------------------------------------------------

void BM_SnkTextWrite(benchmark::State& state) {
  CData& data = Data();
  int64_t size = 0;
  for (auto _ : state) {
    mrv_CUtilPtr<mrv_CUtilMemStream> stream = WriteSnk(data.Tree);
    size = stream->GetDataSize();
    state.PauseTiming();
    stream.Reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_SnkTextWrite)->Unit(benchmark::kMillisecond);

void BM_NlohmannDump(benchmark::State& state) {
  CData& data = Data();
  int64_t size = 0;
  for (auto _ : state) {
    std::string text = data.Nlohmann.dump();
    size = static_cast<int64_t>(text.size());
    state.PauseTiming();
    { std::string gone = std::move(text); }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond);

void BM_RapidJsonWrite(benchmark::State& state) {
  CData& data = Data();
  int64_t size = 0;
  for (auto _ : state) {
    std::optional<rapidjson::StringBuffer> text(std::in_place);
    rapidjson::Writer<rapidjson::StringBuffer> writer(*text);
    data.RapidJson.Accept(writer);
    size = static_cast<int64_t>(text->GetSize());
    state.PauseTiming();
    text.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_RapidJsonWrite)->Unit(benchmark::kMillisecond);

// --- Memory of a load -------------------------------------------------------------

// Counts the allocations of load(), which returns what it loaded; the
// result is freed after the count.
template <class Load>
void CountLoad(benchmark::State& state, int64_t inputSize, Load load) {
  for (auto _ : state) {
    g_count = CAllocCount{true, 0, 0, 0};
    auto kept = load();
    g_count.On = false;
    const double inputMb = static_cast<double>(inputSize) / 1e6;
    state.counters["input_MB"] = inputMb;
    state.counters["peak_MB"] = static_cast<double>(g_count.Peak) / 1e6;
    state.counters["kept_MB"] = static_cast<double>(g_count.Cur) / 1e6;
    state.counters["peak_B_per_MB"] = static_cast<double>(g_count.Peak) / inputMb;
    state.counters["kept_B_per_MB"] = static_cast<double>(g_count.Cur) / inputMb;
    state.counters["allocs"] = static_cast<double>(g_count.Cnt);
    benchmark::DoNotOptimize(kept);
  }
}

void BM_SnkTextReadMemory(benchmark::State& state) {
  CData& data = Data();
  CountLoad(state, data.TextSize(), [&] { return ReadSnk(data.Text, false); });
}
BENCHMARK(BM_SnkTextReadMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SnkTextReadNoInfoMemory(benchmark::State& state) {
  CData& data = Data();
  CountLoad(state, data.TextSize(), [&] { return ReadSnk(data.Text, true); });
}
BENCHMARK(BM_SnkTextReadNoInfoMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_NlohmannParseMemory(benchmark::State& state) {
  CData& data = Data();
  CountLoad(state, data.JsonSize(), [&] { return nlohmann::json::parse(data.Json); });
}
BENCHMARK(BM_NlohmannParseMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RapidJsonParseMemory(benchmark::State& state) {
  CData& data = Data();
  CountLoad(state, data.JsonSize(), [&] {
    auto doc = std::make_unique<CJsonDoc>();
    ParseRapidJson(*doc, data.Json);
    return doc;
  });
}
BENCHMARK(BM_RapidJsonParseMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// Every allocation of the program, the peers' and the library's own
// containers among them, goes through the counter.
void* operator new(size_t size) { return CountedNew(size); }
void* operator new[](size_t size) { return CountedNew(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return CountedMalloc(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return CountedMalloc(size); }
void operator delete(void* block) noexcept { CountedFree(block); }
void operator delete[](void* block) noexcept { CountedFree(block); }
void operator delete(void* block, size_t) noexcept { CountedFree(block); }
void operator delete[](void* block, size_t) noexcept { CountedFree(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { CountedFree(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { CountedFree(block); }
