// Storage stream beside the memory stream.
//
// Per iteration: 64 MB written to an empty stream in pieces of 100 bytes,
// then read back from the start in the same pieces, each read feeding a
// running hash. The storage stream comes from a manager that lives across
// iterations, as a program keeps one: after the first iteration its blocks
// are recycled. The memory stream grows by doubling and copies its data on
// each growth. A second storage case creates its manager in every
// iteration, so every block is allocated fresh, as the memory stream's
// data is. All are held by counted pointers, as callers hold streams.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "util/stream/util_memstream.h"
#include "util/stream/util_storage.h"

namespace {

constexpr int c_byteCnt = 64 * 1024 * 1024;
constexpr int c_pieceSize = 100;
constexpr int c_pieceCnt = c_byteCnt / c_pieceSize;

std::vector<unsigned char> Piece() {
  std::vector<unsigned char> piece(c_pieceSize);
  for (int i = 0; i < c_pieceSize; ++i) piece[i] = static_cast<unsigned char>(i * 7 + 3);
  return piece;
}

// Writes and reads back through the stream's own type, so that inline
// paths go inline.
template <class S>
uint32_t WriteRead(S* stream, const unsigned char* piece) {
  for (int i = 0; i < c_pieceCnt; ++i) stream->Write(c_pieceSize, piece);
  stream->SetPos(0);
  unsigned char buf[c_pieceSize];
  uint32_t hash = 0;
  for (int i = 0; i < c_pieceCnt; ++i) {
    stream->Read(c_pieceSize, buf);
    hash = hash * 31 + buf[i % c_pieceSize];
  }
  return hash;
}

mrv_CUtilStdStorageStream* AsStorage(const mrv_CUtilPtr<mrv_CUtilStream>& stream) {
  return static_cast<mrv_CUtilStdStorageStream*>(stream.Get());
}

void BM_StorageStreamWriteRead100(benchmark::State& state) {
  const std::vector<unsigned char> piece = Piece();
  mrv_CUtilPtr<mrv_CUtilStorageMgr> mgr(new mrv_CUtilStdStorageMgr(0));
  for (auto _ : state) {
    mrv_CUtilPtr<mrv_CUtilStream> stream = mgr->CreateStream(nullptr, "", "bench");
    benchmark::DoNotOptimize(WriteRead(AsStorage(stream), piece.data()));
  }
  state.SetBytesProcessed(state.iterations() * 2 * int64_t{c_byteCnt});
}
BENCHMARK(BM_StorageStreamWriteRead100)->Unit(benchmark::kMillisecond);

void BM_StorageStreamFreshMgrWriteRead100(benchmark::State& state) {
  const std::vector<unsigned char> piece = Piece();
  for (auto _ : state) {
    mrv_CUtilPtr<mrv_CUtilStorageMgr> mgr(new mrv_CUtilStdStorageMgr(0));
    mrv_CUtilPtr<mrv_CUtilStream> stream = mgr->CreateStream(nullptr, "", "bench");
    benchmark::DoNotOptimize(WriteRead(AsStorage(stream), piece.data()));
  }
  state.SetBytesProcessed(state.iterations() * 2 * int64_t{c_byteCnt});
}
BENCHMARK(BM_StorageStreamFreshMgrWriteRead100)->Unit(benchmark::kMillisecond);

void BM_MemStreamWriteRead100(benchmark::State& state) {
  const std::vector<unsigned char> piece = Piece();
  for (auto _ : state) {
    mrv_CUtilPtr<mrv_CUtilMemStream> stream(new mrv_CUtilMemStream(nullptr, "", "bench"));
    benchmark::DoNotOptimize(WriteRead(stream.Get(), piece.data()));
  }
  state.SetBytesProcessed(state.iterations() * 2 * int64_t{c_byteCnt});
}
BENCHMARK(BM_MemStreamWriteRead100)->Unit(benchmark::kMillisecond);

}  // namespace
