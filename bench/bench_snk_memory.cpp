// Memory of snake loads on hostile inputs: documents made of as many nodes
// as their bytes allow, where the size of a node in memory, not the reader's
// speed, decides whether a load fits. There is no peer; the figures are for
// the limits a tool or a server sets on its inputs.
//
// The inputs, made in memory, the same on every run:
// - text: 10 million lines "a 1" (a field named a with one integer, 4 bytes
//   with the line feed), 40 MB without byte order mark or header;
// - empty chunks: a binary stream whose root field holds 4 million empty
//   sub-chunks, each the single byte 00 (its field count), about 4 MB,
//   written by the library's sequential binary writer;
// - deep: a binary stream of chunks nested 999 deep, one field holding the
//   next, with 100,000 empty fields at the bottom, about 200 KB.
// Before anything is measured, each load must give back every node.
//
// Per input, with position texts (/info) and without (/noInfo):
// BM_...Memory loads once under the allocation counter of
// bench_alloc_count.h (counters of bench_load.h: peak and kept bytes in MB,
// per input byte and per node, nodes being chunks and fields); BM_... times
// the load from a memory stream set to its start plus dropping the tree,
// with the counter off.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_load.h"
#include "util/snake/util_snk.h"
#include "util/snake/util_snk_binary.h"
#include "util/snake/util_snk_binaryseq.h"
#include "util/snake/util_snk_textlex.h"
#include "util/stream/util_memstream.h"

namespace {

constexpr int c_smallFieldCnt = 10'000'000;
constexpr int c_emptyChunkCnt = 4'000'000;
constexpr int c_deepDepth = 999;
constexpr int c_deepFieldCnt = 100'000;

// An input and the nodes its load must give.
struct CInput {
  mrv_CUtilPtr<mrv_CUtilMemStream> Stream;
  bool Binary = false;
  CNodeCnt Nodes;

  int64_t Size() const { return Stream->GetDataSize(); }
  int64_t NodeCnt() const { return Nodes.GetSum(); }

  mrv_CUtilPtr<mrv_CUtilSnkChunk> Load(bool noInfo) const {
    Stream->SetPos(0);
    if (Binary) return mrv_CUtilSnkBinaryRead::ReadData(nullptr, "in", Stream, noInfo, false);
    int format = 0;
    mrv_CUtilPtr<mrv_CUtilSnkChunk> root;
    mrv_CUtilSnkTextRead::ReadData(nullptr, "in", Stream, noInfo, format, root);
    return root;
  }

  void Check(const char* name) const {
    for (const bool noInfo : {false, true}) {
      Require(CountNodes(Load(noInfo)) == Nodes, "a load did not give back every node");
    }
    std::fprintf(stderr, "%s: %lld bytes, %lld fields, %lld chunks, depth %d\n", name,
                 static_cast<long long>(Size()), static_cast<long long>(Nodes.Fields),
                 static_cast<long long>(Nodes.Chunks), Nodes.Depth);
  }
};

mrv_CUtilPtr<mrv_CUtilMemStream> NewStream() {
  return mrv_CUtilPtr<mrv_CUtilMemStream>(new mrv_CUtilMemStream(nullptr, "", "in"));
}

const CInput& SmallFields() {
  static const CInput input = [] {
    CInput made;
    std::string text;
    text.reserve(4 * static_cast<size_t>(c_smallFieldCnt));
    for (int i = 0; i < c_smallFieldCnt; ++i) text += "a 1\n";
    made.Stream = NewStream();
    made.Stream->Write(static_cast<int>(text.size()),
                       reinterpret_cast<const unsigned char*>(text.data()));
    made.Nodes = {c_smallFieldCnt, 1, 0};
    made.Check("text of small fields");
    return made;
  }();
  return input;
}

// A binary input made by write over the sequential writer.
template <class Write>
CInput MakeBinary(const char* name, CNodeCnt nodes, Write write) {
  CInput made;
  made.Stream = NewStream();
  made.Binary = true;
  mrv_CUtilPtr<mrv_CUtilSnkSeqWrite> writer =
      mrv_CUtilSnkBinaryWrite::CreateSeqWrite(nullptr, "in", made.Stream);
  write(writer.Get());
  writer->Finish();
  made.Nodes = nodes;
  made.Check(name);
  return made;
}

const CInput& EmptyChunks() {
  static const CInput input = MakeBinary("binary of empty chunks", {1, 1 + c_emptyChunkCnt, 1},
                                         [](mrv_CUtilSnkSeqWrite* write) {
                                           write->BeginFieldCo("a");
                                           for (int i = 0; i < c_emptyChunkCnt; ++i) {
                                             write->BeginChunk();
                                             write->EndChunk();
                                           }
                                           write->EndField();
                                         });
  return input;
}

const CInput& Deep() {
  static const CInput input =
      MakeBinary("binary nested deep", {c_deepDepth + c_deepFieldCnt, 1 + c_deepDepth, c_deepDepth},
                 [](mrv_CUtilSnkSeqWrite* write) {
                   for (int i = 0; i < c_deepDepth; ++i) {
                     write->BeginFieldCo("c");
                     write->BeginChunk();
                   }
                   for (int i = 0; i < c_deepFieldCnt; ++i) {
                     write->BeginFieldCo("a");
                     write->EndField();
                   }
                   for (int i = 0; i < c_deepDepth; ++i) {
                     write->EndChunk();
                     write->EndField();
                   }
                 });
  return input;
}

using CInputOf = const CInput& (*)();

void BM_Load(benchmark::State& state, CInputOf inputOf, bool noInfo) {
  const CInput& input = inputOf();
  LoadTimed(state, input.Size(), input.NodeCnt(), [&] { return input.Load(noInfo); });
}

void BM_LoadMemory(benchmark::State& state, CInputOf inputOf, bool noInfo) {
  const CInput& input = inputOf();
  CountLoad(state, input.Size(), input.NodeCnt(), [&] { return input.Load(noInfo); });
}

// Per input: BM_Load/<input>/info and /noInfo, then BM_LoadMemory/<input>/info
// and /noInfo.
[[maybe_unused]] const bool g_registered = [] {
  const struct {
    const char* Name;
    CInputOf InputOf;
  } inputs[] = {
      {"TextSmallFields", SmallFields}, {"BinaryEmptyChunks", EmptyChunks}, {"BinaryDeep", Deep}};
  for (const auto& input : inputs) {
    for (const bool noInfo : {false, true}) {
      const std::string name =
          std::string("BM_Load/") + input.Name + (noInfo ? "/noInfo" : "/info");
      benchmark::RegisterBenchmark(name.c_str(), BM_Load, input.InputOf, noInfo)
          ->Unit(benchmark::kMillisecond);
    }
    for (const bool noInfo : {false, true}) {
      const std::string name =
          std::string("BM_LoadMemory/") + input.Name + (noInfo ? "/noInfo" : "/info");
      benchmark::RegisterBenchmark(name.c_str(), BM_LoadMemory, input.InputOf, noInfo)
          ->Iterations(1);
    }
  }
  return true;
}();

}  // namespace
