// Snake text beside the JSON DOMs of nlohmann::json and RapidJSON, on the
// same data. bench/install-peers.sh installs the peers (Debian packages,
// header-only).
//
// The data are the two scenes of bench_snk_scene.h, each benchmark run on
// both (/mesh: about 20 MB of text, mostly long float lists, 20,000 fields;
// /objects: 60,000 small objects, about 707,000 fields), each built at
// first use: the snake text (UTF-8 after its byte order mark, default
// layout), and for the peers the same tree in the JSON form that header
// describes, as the compact text of nlohmann::json::dump. Before anything
// is timed, the text is read back and compared with the generated tree, and
// both peers' parses with their converted DOMs.
//
// Loading, per iteration, times the load and the destruction of its result,
// on every side, since a user pays both: the text from a memory stream set
// to its start into a tree by mrv_CUtilSnkTextRead::ReadData, with position
// texts (Info, the default) and without (noInfo), then the tree dropped; the
// peers parse the JSON text from memory with nlohmann::json::parse and with
// RapidJSON's Document::Parse, then destroy the json value and the
// Document. Throughput is per byte of each side's own input (the snake text
// and the JSON text of a tree differ in length), so compare times; items
// are the tree's chunks and fields.
//
// Writing, per iteration: the tree into a new memory stream by
// mrv_CUtilSnkTextWrite::WriteData (byte order mark first); the peers write
// their DOM with dump() and with a RapidJSON Writer into a StringBuffer.
// Throughput is per byte of output; dropping the output is untimed.
//
// Memory (the *Memory benchmarks): one load each under the counter of
// bench_alloc_count.h, which sees every allocation of ours and the peers'.
// The timed runs do not count: the counter is switched on only inside these
// benchmarks, and outside them costs a flag test per allocation. The
// counters (bench_load.h) give the peak and the bytes still held after the
// load (the DOM), in MB, per byte of the side's own input and per node of
// the tree.
#include <benchmark/benchmark.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "bench_load.h"
#include "bench_snk_scene.h"
#include "util/snake/util_snk_text.h"
#include "util/snake/util_snk_textlex.h"
#include "util/snake/util_snk_work.h"
#include "util/stream/util_memstream.h"

namespace {

using snk_scene::EScene;

std::unique_ptr<rapidjson::Document> ParseRapidJson(const std::string& json) {
  auto doc = std::make_unique<rapidjson::Document>();
  doc->Parse(json.c_str(), json.size());
  Require(!doc->HasParseError(), "RapidJSON cannot parse the JSON text");
  return doc;
}

struct CData {
  mrv_CUtilPtr<mrv_CUtilSnkChunk> Tree;
  mrv_CUtilPtr<mrv_CUtilMemStream> Text;
  nlohmann::json Nlohmann;
  rapidjson::Document RapidJson;
  std::string Json;
  CNodeCnt Nodes;

  explicit CData(EScene scene) : Tree(snk_scene::MakeScene(scene)), Text(snk_scene::WriteText(Tree)) {
    Nlohmann = snk_scene::ToNlohmann(Tree);
    snk_scene::ToRapidJson(Tree.Get(), RapidJson);
    Json = Nlohmann.dump();
    Nodes = CountNodes(Tree);
    Require(mrv_CUtilSnkWork::IsChunkEqual(Tree, snk_scene::ReadText(Text, true)),
            "the text read back differs from the generated tree");
    Require(mrv_CUtilSnkWork::IsChunkEqual(Tree, snk_scene::ReadText(Text, false)),
            "the text read back with Info differs from the generated tree");
    Require(nlohmann::json::parse(Json) == Nlohmann, "nlohmann's parse differs from its DOM");
    Require(*ParseRapidJson(Json) == RapidJson, "RapidJSON's parse differs from its DOM");
    std::fprintf(stderr, "%s: %lld fields, %lld chunks; snake text %d bytes, JSON text %zu bytes\n",
                 snk_scene::SceneName(scene), static_cast<long long>(Nodes.Fields),
                 static_cast<long long>(Nodes.Chunks), Text->GetDataSize(), Json.size());
  }
  int64_t TextSize() const { return Text->GetDataSize(); }
  int64_t JsonSize() const { return static_cast<int64_t>(Json.size()); }
  int64_t NodeCnt() const { return Nodes.GetSum(); }
};

CData& Data(EScene scene) { return snk_scene::DataOf<CData>(scene); }

// --- Loading --------------------------------------------------------------------

void BM_SnkTextRead(benchmark::State& state, EScene scene) {
  CData& data = Data(scene);
  LoadTimed(state, data.TextSize(), data.NodeCnt(), [&] { return snk_scene::ReadText(data.Text, false); });
}
SNK_SCENE_BENCHMARK(BM_SnkTextRead);

void BM_SnkTextReadNoInfo(benchmark::State& state, EScene scene) {
  CData& data = Data(scene);
  LoadTimed(state, data.TextSize(), data.NodeCnt(), [&] { return snk_scene::ReadText(data.Text, true); });
}
SNK_SCENE_BENCHMARK(BM_SnkTextReadNoInfo);

void BM_NlohmannParse(benchmark::State& state, EScene scene) {
  CData& data = Data(scene);
  LoadTimed(state, data.JsonSize(), data.NodeCnt(),
            [&] { return nlohmann::json::parse(data.Json); });
}
SNK_SCENE_BENCHMARK(BM_NlohmannParse);

void BM_RapidJsonParse(benchmark::State& state, EScene scene) {
  CData& data = Data(scene);
  LoadTimed(state, data.JsonSize(), data.NodeCnt(), [&] { return ParseRapidJson(data.Json); });
}
SNK_SCENE_BENCHMARK(BM_RapidJsonParse);

// --- Writing --------------------------------------------------------------------

void BM_SnkTextWrite(benchmark::State& state, EScene scene) {
  CData& data = Data(scene);
  int64_t size = 0;
  for (auto _ : state) {
    mrv_CUtilPtr<mrv_CUtilMemStream> stream = snk_scene::WriteText(data.Tree);
    size = stream->GetDataSize();
    state.PauseTiming();
    stream.Reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * size);
}
SNK_SCENE_BENCHMARK(BM_SnkTextWrite);

void BM_NlohmannDump(benchmark::State& state, EScene scene) {
  CData& data = Data(scene);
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
SNK_SCENE_BENCHMARK(BM_NlohmannDump);

void BM_RapidJsonWrite(benchmark::State& state, EScene scene) {
  CData& data = Data(scene);
  int64_t size = 0;
  for (auto _ : state) {
    auto text = std::make_unique<rapidjson::StringBuffer>();
    rapidjson::Writer<rapidjson::StringBuffer> writer(*text);
    data.RapidJson.Accept(writer);
    size = static_cast<int64_t>(text->GetSize());
    state.PauseTiming();
    text.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * size);
}
SNK_SCENE_BENCHMARK(BM_RapidJsonWrite);

// --- Memory of a load -------------------------------------------------------------

void BM_SnkTextReadMemory(benchmark::State& state, EScene scene) {
  CData& data = Data(scene);
  CountLoad(state, data.TextSize(), data.NodeCnt(), [&] { return snk_scene::ReadText(data.Text, false); });
}
SNK_SCENE_MEMORY_BENCHMARK(BM_SnkTextReadMemory);

void BM_SnkTextReadNoInfoMemory(benchmark::State& state, EScene scene) {
  CData& data = Data(scene);
  CountLoad(state, data.TextSize(), data.NodeCnt(), [&] { return snk_scene::ReadText(data.Text, true); });
}
SNK_SCENE_MEMORY_BENCHMARK(BM_SnkTextReadNoInfoMemory);

void BM_NlohmannParseMemory(benchmark::State& state, EScene scene) {
  CData& data = Data(scene);
  CountLoad(state, data.JsonSize(), data.NodeCnt(),
            [&] { return nlohmann::json::parse(data.Json); });
}
SNK_SCENE_MEMORY_BENCHMARK(BM_NlohmannParseMemory);

void BM_RapidJsonParseMemory(benchmark::State& state, EScene scene) {
  CData& data = Data(scene);
  CountLoad(state, data.JsonSize(), data.NodeCnt(), [&] { return ParseRapidJson(data.Json); });
}
SNK_SCENE_MEMORY_BENCHMARK(BM_RapidJsonParseMemory);

}  // namespace
