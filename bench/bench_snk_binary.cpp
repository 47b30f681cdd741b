// The binary snake form beside the snake text and MessagePack (msgpack-c),
// on the same data. bench/install-peers.sh installs the peers (Debian
// packages, header-only).
//
// The data are the two scenes of bench_snk_scene.h, each benchmark run on
// both (/mesh: mostly long float lists, 20,000 fields; /objects: 60,000
// small objects, about 707,000 fields), each built at first use: written
// once as binary, once as UTF-8 text after its byte order mark and once as
// MessagePack in the shape of that header's JSON form: a chunk an array of
// its fields, a field a map {"n", "i", "f", "s", "c"} with the kinds it has
// no value of left out, floats as 32-bit floats. Before anything is timed,
// the binary form is read back and compared with the generated tree, the
// MessagePack form is unpacked and converted back into a tree and compared
// too, and the lazy walk must meet every field; the sizes of the four forms
// (JSON as nlohmann's compact dump) are printed once per scene.
//
// Loading, per iteration, from a memory stream set to its start, times the
// load and the destruction of its result on every side, since a user pays
// both: the binary form by mrv_CUtilSnkBinaryRead::ReadData, the text by
// mrv_CUtilSnkTextRead::ReadData, each with position texts (Info) and
// without (noInfo), then the tree dropped; the peer unpacks the MessagePack
// bytes into an object_handle and destroys it. Throughput is per byte of
// each side's own input, so compare times, not MB/s; items are the tree's
// chunks and fields.
//
// Skipping: the lazy binary reader visits every field, entering every chunk,
// and reads no value.
//
// Saving, per iteration: the tree into a new memory stream in binary and as
// text, and the peer packs the same tree into a new sbuffer. Throughput is
// per byte of output; dropping the output is untimed.
//
// Memory (the *Memory benchmarks): one load each under the counter of
// bench_alloc_count.h, which also sees msgpack-c's zone (it calls malloc
// from header code). Only these benchmarks count; elsewhere the counter
// costs a flag test per allocation. The counters (bench_load.h) give the
// peak and the bytes the result keeps, in MB, per byte of the side's own
// input and per node of the tree.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <msgpack.hpp>
#include <string>
#include <utility>

#include "bench_load.h"
#include "bench_snk_scene.h"
#include "util/snake/util_snk_binary.h"
#include "util/snake/util_snk_binaryseq.h"
#include "util/snake/util_snk_text.h"
#include "util/snake/util_snk_textlex.h"
#include "util/snake/util_snk_work.h"
#include "util/stream/util_memstream.h"

namespace {

using snk_scene::EScene;

// --- Our forms --------------------------------------------------------------

mrv_CUtilPtr<mrv_CUtilMemStream> WriteBinary(mrv_CUtilSnkChunk* root) {
  mrv_CUtilPtr<mrv_CUtilMemStream> stream(new mrv_CUtilMemStream(nullptr, "", "scene.bin"));
  mrv_CUtilSnkBinaryWrite::WriteData(nullptr, "scene.bin", stream, false, root);
  return stream;
}

mrv_CUtilPtr<mrv_CUtilSnkChunk> ReadBinary(mrv_CUtilMemStream* stream, bool noInfo) {
  stream->SetPos(0);
  return mrv_CUtilSnkBinaryRead::ReadData(nullptr, "scene.bin", stream, noInfo, false);
}

// Visits every field below the current chunk of read without reading a
// value; returns the number of fields.
int64_t SkipChunk(mrv_CUtilSnkSeqRead* read) {
  int64_t cnt = 0;
  for (int n = read->GetRemainField(); n > 0; --n) {
    read->BeginField();
    ++cnt;
    for (int k = read->GetRemainChunk(); k > 0; --k) {
      read->BeginChunk();
      cnt += SkipChunk(read);
      read->EndChunk();
    }
    read->EndField();
  }
  return cnt;
}

int64_t SkipBinary(mrv_CUtilMemStream* stream) {
  stream->SetPos(0);
  mrv_CUtilPtr<mrv_CUtilSnkSeqRead> read =
      mrv_CUtilSnkBinaryRead::CreateSeqRead(nullptr, "scene.bin", stream, true, false);
  const int64_t cnt = SkipChunk(read);
  read->Finish();
  return cnt;
}

// --- MessagePack --------------------------------------------------------------

template <class Stream>
void PackStr(msgpack::packer<Stream>& pack, const char* text, size_t len) {
  pack.pack_str(static_cast<uint32_t>(len));
  pack.pack_str_body(text, static_cast<uint32_t>(len));
}

template <class Stream>
void PackKey(msgpack::packer<Stream>& pack, const char* key) {
  PackStr(pack, key, 1);
}

template <class Stream>
void PackStr(msgpack::packer<Stream>& pack, const mrv_CUtilStr& text) {
  PackStr(pack, text.GetChars(), static_cast<size_t>(text.GetLen()));
}

template <class Stream>
void PackChunk(msgpack::packer<Stream>& pack, const mrv_CUtilSnkChunk* chunk) {
  if (!chunk) {
    pack.pack_array(0);
    return;
  }
  int fieldCnt = 0;
  for (int i = 0; i < chunk->FieldArray.GetCnt(); ++i)
    fieldCnt += chunk->FieldArray.FetchAtRaw(i) != nullptr;
  pack.pack_array(static_cast<uint32_t>(fieldCnt));
  for (int i = 0; i < chunk->FieldArray.GetCnt(); ++i) {
    const mrv_CUtilSnkField* field = chunk->FieldArray.FetchAtRaw(i);
    if (!field) continue;
    const int ints = field->IntArray.GetCnt();
    const int floats = field->FloatArray.GetCnt();
    const int strs = field->StrArray.GetCnt();
    const int chunks = field->ChunkArray.GetCnt();
    pack.pack_map(1u + (ints > 0) + (floats > 0) + (strs > 0) + (chunks > 0));
    PackKey(pack, "n");
    PackStr(pack, field->Name);
    if (ints > 0) {
      PackKey(pack, "i");
      pack.pack_array(static_cast<uint32_t>(ints));
      for (int k = 0; k < ints; ++k) pack.pack_int(field->IntArray.GetAtRaw(k));
    }
    if (floats > 0) {
      PackKey(pack, "f");
      pack.pack_array(static_cast<uint32_t>(floats));
      for (int k = 0; k < floats; ++k) pack.pack_float(field->FloatArray.GetAtRaw(k));
    }
    if (strs > 0) {
      PackKey(pack, "s");
      pack.pack_array(static_cast<uint32_t>(strs));
      for (int k = 0; k < strs; ++k) PackStr(pack, field->StrArray.GetAtRaw(k));
    }
    if (chunks > 0) {
      PackKey(pack, "c");
      pack.pack_array(static_cast<uint32_t>(chunks));
      for (int k = 0; k < chunks; ++k) PackChunk(pack, field->ChunkArray.FetchAtRaw(k));
    }
  }
}

msgpack::sbuffer PackMsgpack(const mrv_CUtilSnkChunk* root) {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> pack(buffer);
  PackChunk(pack, root);
  return buffer;
}

mrv_CUtilStr StrOfMsgpack(const msgpack::object& value) {
  Require(value.type == msgpack::type::STR, "a MessagePack name or string is not a string");
  return mrv_CUtilStr(std::string(value.via.str.ptr, value.via.str.size).c_str());
}

const msgpack::object_array& ArrayOfMsgpack(const msgpack::object& value) {
  Require(value.type == msgpack::type::ARRAY, "a MessagePack chunk or list is not an array");
  return value.via.array;
}

// The tree that a packed chunk holds, for the check of the round trip.
mrv_CUtilPtr<mrv_CUtilSnkChunk> ChunkOfMsgpack(const msgpack::object& value) {
  mrv_CUtilPtr<mrv_CUtilSnkChunk> chunk(new mrv_CUtilSnkChunk);
  const msgpack::object_array& fields = ArrayOfMsgpack(value);
  for (uint32_t i = 0; i < fields.size; ++i) {
    Require(fields.ptr[i].type == msgpack::type::MAP, "a MessagePack field is not a map");
    mrv_CUtilPtr<mrv_CUtilSnkField> field(new mrv_CUtilSnkField);
    const msgpack::object_map& map = fields.ptr[i].via.map;
    for (uint32_t m = 0; m < map.size; ++m) {
      const std::string key = map.ptr[m].key.as<std::string>();
      const msgpack::object& item = map.ptr[m].val;
      if (key == "n") {
        field->Name = StrOfMsgpack(item);
        continue;
      }
      const msgpack::object_array& list = ArrayOfMsgpack(item);
      for (uint32_t k = 0; k < list.size; ++k) {
        if (key == "i") field->IntArray.InsertBack(list.ptr[k].as<int>());
        if (key == "f") field->FloatArray.InsertBack(list.ptr[k].as<float>());
        if (key == "s") field->StrArray.InsertBack(StrOfMsgpack(list.ptr[k]));
        if (key == "c") field->ChunkArray.InsertBack(ChunkOfMsgpack(list.ptr[k]));
      }
    }
    chunk->FieldArray.InsertBack(field);
  }
  return chunk;
}

// --- The data -----------------------------------------------------------------

struct CData {
  mrv_CUtilPtr<mrv_CUtilSnkChunk> Tree;
  mrv_CUtilPtr<mrv_CUtilMemStream> Binary;
  mrv_CUtilPtr<mrv_CUtilMemStream> Text;
  msgpack::sbuffer Msgpack;
  CNodeCnt Nodes;

  explicit CData(EScene scene)
      : Tree(snk_scene::MakeScene(scene)),
        Binary(WriteBinary(Tree)),
        Text(snk_scene::WriteText(Tree)),
        Msgpack(PackMsgpack(Tree)),
        Nodes(CountNodes(Tree)) {
    Require(mrv_CUtilSnkWork::IsChunkEqual(Tree, ReadBinary(Binary, true)),
            "the binary form read back differs from the generated tree");
    Require(mrv_CUtilSnkWork::IsChunkEqual(Tree, ReadBinary(Binary, false)),
            "the binary form read back with Info differs from the generated tree");
    Require(mrv_CUtilSnkWork::IsChunkEqual(Tree, snk_scene::ReadText(Text, true)),
            "the text read back differs from the generated tree");
    Require(SkipBinary(Binary) == Nodes.Fields, "the lazy walk missed fields");
    msgpack::object_handle unpacked = msgpack::unpack(Msgpack.data(), Msgpack.size());
    Require(mrv_CUtilSnkWork::IsChunkEqual(Tree, ChunkOfMsgpack(unpacked.get())),
            "the MessagePack round trip differs from the generated tree");
    const size_t jsonSize = snk_scene::ToNlohmann(Tree).dump().size();
    std::fprintf(stderr,
                 "%s: %lld fields, %lld chunks; binary %d bytes, snake text %d bytes, "
                 "JSON %zu bytes, MessagePack %zu bytes\n",
                 snk_scene::SceneName(scene), static_cast<long long>(Nodes.Fields),
                 static_cast<long long>(Nodes.Chunks), Binary->GetDataSize(), Text->GetDataSize(),
                 jsonSize, Msgpack.size());
  }
  int64_t BinarySize() const { return Binary->GetDataSize(); }
  int64_t TextSize() const { return Text->GetDataSize(); }
  int64_t MsgpackSize() const { return static_cast<int64_t>(Msgpack.size()); }
  int64_t NodeCnt() const { return Nodes.GetSum(); }
};

CData& Data(EScene scene) { return snk_scene::DataOf<CData>(scene); }

// --- Loading ----------------------------------------------------------------------

void BM_SnkBinaryRead(benchmark::State& state, EScene scene) {
  CData& data = Data(scene);
  LoadTimed(state, data.BinarySize(), data.NodeCnt(),
            [&] { return ReadBinary(data.Binary, false); });
}
SNK_SCENE_BENCHMARK(BM_SnkBinaryRead);

void BM_SnkBinaryReadNoInfo(benchmark::State& state, EScene scene) {
  CData& data = Data(scene);
  LoadTimed(state, data.BinarySize(), data.NodeCnt(),
            [&] { return ReadBinary(data.Binary, true); });
}
SNK_SCENE_BENCHMARK(BM_SnkBinaryReadNoInfo);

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

msgpack::object_handle UnpackMsgpack(const msgpack::sbuffer& buffer) {
  return msgpack::unpack(buffer.data(), buffer.size());
}

void BM_MsgpackUnpack(benchmark::State& state, EScene scene) {
  CData& data = Data(scene);
  LoadTimed(state, data.MsgpackSize(), data.NodeCnt(), [&] { return UnpackMsgpack(data.Msgpack); });
}
SNK_SCENE_BENCHMARK(BM_MsgpackUnpack);

// --- Skipping ---------------------------------------------------------------------

void BM_SnkBinarySkip(benchmark::State& state, EScene scene) {
  CData& data = Data(scene);
  for (auto _ : state) benchmark::DoNotOptimize(SkipBinary(data.Binary));
  state.SetBytesProcessed(state.iterations() * data.BinarySize());
  state.SetItemsProcessed(state.iterations() * data.NodeCnt());
}
SNK_SCENE_BENCHMARK(BM_SnkBinarySkip);

// --- Saving -----------------------------------------------------------------------

template <class Write>
void SaveTimed(benchmark::State& state, Write write) {
  int64_t size = 0;
  for (auto _ : state) {
    mrv_CUtilPtr<mrv_CUtilMemStream> stream = write();
    size = stream->GetDataSize();
    state.PauseTiming();
    stream.Reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * size);
}

void BM_SnkBinaryWrite(benchmark::State& state, EScene scene) {
  CData& data = Data(scene);
  SaveTimed(state, [&] { return WriteBinary(data.Tree); });
}
SNK_SCENE_BENCHMARK(BM_SnkBinaryWrite);

void BM_SnkTextWrite(benchmark::State& state, EScene scene) {
  CData& data = Data(scene);
  SaveTimed(state, [&] { return snk_scene::WriteText(data.Tree); });
}
SNK_SCENE_BENCHMARK(BM_SnkTextWrite);

void BM_MsgpackPack(benchmark::State& state, EScene scene) {
  CData& data = Data(scene);
  int64_t size = 0;
  for (auto _ : state) {
    msgpack::sbuffer buffer = PackMsgpack(data.Tree);
    size = static_cast<int64_t>(buffer.size());
    state.PauseTiming();
    { msgpack::sbuffer gone = std::move(buffer); }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * size);
}
SNK_SCENE_BENCHMARK(BM_MsgpackPack);

// --- Memory of a load -------------------------------------------------------------

void BM_SnkBinaryReadMemory(benchmark::State& state, EScene scene) {
  CData& data = Data(scene);
  CountLoad(state, data.BinarySize(), data.NodeCnt(),
            [&] { return ReadBinary(data.Binary, false); });
}
SNK_SCENE_MEMORY_BENCHMARK(BM_SnkBinaryReadMemory);

void BM_SnkBinaryReadNoInfoMemory(benchmark::State& state, EScene scene) {
  CData& data = Data(scene);
  CountLoad(state, data.BinarySize(), data.NodeCnt(),
            [&] { return ReadBinary(data.Binary, true); });
}
SNK_SCENE_MEMORY_BENCHMARK(BM_SnkBinaryReadNoInfoMemory);

void BM_MsgpackUnpackMemory(benchmark::State& state, EScene scene) {
  CData& data = Data(scene);
  CountLoad(state, data.MsgpackSize(), data.NodeCnt(), [&] { return UnpackMsgpack(data.Msgpack); });
}
SNK_SCENE_MEMORY_BENCHMARK(BM_MsgpackUnpackMemory);

}  // namespace
