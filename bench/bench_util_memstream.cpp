// Memory stream beside plain byte arrays.
//
// Byte by byte, per iteration: 64 MB appended to an empty memory stream with
// Write of 1 byte, then read back from the start with Read of 1 byte; the
// peer appends the same bytes to an empty std::vector<unsigned char> with
// push_back and reads them back by index. Both go through the streams'
// interface the way callers do: a counted pointer to the stream. Each byte
// read feeds a running hash that depends on the previous value, so neither
// side's read loop can be folded into wide vector operations the other
// cannot use.
//
// Big-endian values, per iteration: 4 Mi 32-bit values decoded with
// mrv_CUtilStreamBin::ReadInt32uBigEndian from a memory stream set to its
// start; the peer assembles the same values from the same bytes in a byte
// array with shifts. Both feed the same running hash.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "util/stream/util_memstream.h"

namespace {

constexpr int c_byteCnt = 64 * 1024 * 1024;
constexpr int c_valueCnt = 4 * 1024 * 1024;

unsigned char ByteAt(int i) { return static_cast<unsigned char>(i * 7 + (i >> 9)); }

uint32_t Mix(uint32_t hash, uint32_t value) { return hash * 31 + value; }

void BM_MemStreamWriteReadByte(benchmark::State& state) {
  for (auto _ : state) {
    mrv_CUtilPtr<mrv_CUtilMemStream> stream(new mrv_CUtilMemStream(nullptr, "", "bench"));
    for (int i = 0; i < c_byteCnt; ++i) {
      const unsigned char b = ByteAt(i);
      stream->Write(1, &b);
    }
    stream->SetPos(0);
    uint32_t hash = 0;
    for (int i = 0; i < c_byteCnt; ++i) {
      unsigned char b;
      stream->Read(1, &b);
      hash = Mix(hash, b);
    }
    benchmark::DoNotOptimize(hash);
  }
  state.SetBytesProcessed(state.iterations() * c_byteCnt);
}
BENCHMARK(BM_MemStreamWriteReadByte)->Unit(benchmark::kMillisecond);

void BM_StdVectorPushBackIndexByte(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<unsigned char> bytes;
    for (int i = 0; i < c_byteCnt; ++i) bytes.push_back(ByteAt(i));
    benchmark::ClobberMemory();
    uint32_t hash = 0;
    for (int i = 0; i < c_byteCnt; ++i) hash = Mix(hash, bytes[i]);
    benchmark::DoNotOptimize(hash);
  }
  state.SetBytesProcessed(state.iterations() * c_byteCnt);
}
BENCHMARK(BM_StdVectorPushBackIndexByte)->Unit(benchmark::kMillisecond);

std::vector<unsigned char> ValueBytes() {
  std::vector<unsigned char> bytes(4 * static_cast<size_t>(c_valueCnt));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = ByteAt(static_cast<int>(i));
  return bytes;
}

void BM_MemStreamReadInt32uBigEndian(benchmark::State& state) {
  const std::vector<unsigned char> bytes = ValueBytes();
  mrv_CUtilPtr<mrv_CUtilMemStream> stream(new mrv_CUtilMemStream(nullptr, "", "bench"));
  stream->Write(static_cast<int>(bytes.size()), bytes.data());
  for (auto _ : state) {
    stream->SetPos(0);
    uint32_t hash = 0;
    for (int i = 0; i < c_valueCnt; ++i) {
      hash = Mix(hash, mrv_CUtilStreamBin::ReadInt32uBigEndian(stream));
    }
    benchmark::DoNotOptimize(hash);
  }
  state.SetItemsProcessed(state.iterations() * c_valueCnt);
}
BENCHMARK(BM_MemStreamReadInt32uBigEndian)->Unit(benchmark::kMillisecond);

void BM_ByteArrayAssembleInt32uBigEndian(benchmark::State& state) {
  const std::vector<unsigned char> bytes = ValueBytes();
  for (auto _ : state) {
    const unsigned char* p = bytes.data();
    uint32_t hash = 0;
    for (int i = 0; i < c_valueCnt; ++i, p += 4) {
      const uint32_t value = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                             static_cast<uint32_t>(p[2]) << 8 | p[3];
      hash = Mix(hash, value);
    }
    benchmark::DoNotOptimize(hash);
  }
  state.SetItemsProcessed(state.iterations() * c_valueCnt);
}
BENCHMARK(BM_ByteArrayAssembleInt32uBigEndian)->Unit(benchmark::kMillisecond);

}  // namespace
