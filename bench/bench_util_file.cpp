// Cached file and file streams beside stdio and plain system calls.
//
// Byte by byte, per iteration: a 256 MB file in /tmp written through a
// mrv_CUtilCachedFile (default 4096-byte window) with Write of 1 byte,
// then read back from the start with Read of 1 byte; the peer writes the
// same bytes with fputc to a FILE* and reads them back with fgetc. Both
// hold their stream the way callers do (a counted pointer, a FILE*). Each
// byte read feeds a running hash, on both sides.
//
// Blocks, per iteration: the same file written and read back in blocks of
// 64 KB through a mrv_CUtilCachedFile (transfers larger than the window go
// straight to the file) beside write(2) and read(2) of the same blocks.
//
// Each iteration creates, fills, reads and removes its file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "util/stream/util_cachedfile.h"

namespace {

constexpr int64_t c_fileSize = 256 * 1024 * 1024;
constexpr int c_blockSize = 64 * 1024;

unsigned char ByteAt(int64_t i) { return static_cast<unsigned char>(i * 7 + (i >> 9)); }

uint32_t Mix(uint32_t hash, uint32_t value) { return hash * 31 + value; }

// A fresh folder in /tmp for one benchmark, removed with its file.
class BenchDir {
 public:
  BenchDir() {
    char templ[] = "/tmp/bench_util_file_XXXXXX";
    if (mkdtemp(templ) == nullptr) std::abort();
    m_dir = templ;
    m_path = m_dir + "/data";
  }
  ~BenchDir() {
    std::remove(m_path.c_str());
    rmdir(m_dir.c_str());
  }
  const char* Path() const { return m_path.c_str(); }

 private:
  std::string m_dir;
  std::string m_path;
};

std::vector<unsigned char> Block() {
  std::vector<unsigned char> block(c_blockSize);
  for (int i = 0; i < c_blockSize; ++i) block[i] = ByteAt(i);
  return block;
}

void BM_CachedFileWriteReadByte(benchmark::State& state) {
  const BenchDir dir;
  for (auto _ : state) {
    mrv_CUtilPtr<mrv_CUtilCachedFile> file(
        new mrv_CUtilCachedFile(nullptr, "", "bench", dir.Path(), 0x27, -1));
    for (int64_t i = 0; i < c_fileSize; ++i) {
      const unsigned char b = ByteAt(i);
      file->Write(1, &b);
    }
    file->SetPos(0);
    uint32_t hash = 0;
    for (int64_t i = 0; i < c_fileSize; ++i) {
      unsigned char b;
      file->Read(1, &b);
      hash = Mix(hash, b);
    }
    file->Close();
    benchmark::DoNotOptimize(hash);
    std::remove(dir.Path());
  }
  state.SetBytesProcessed(state.iterations() * c_fileSize * 2);
}
BENCHMARK(BM_CachedFileWriteReadByte)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StdioFputcFgetc(benchmark::State& state) {
  const BenchDir dir;
  for (auto _ : state) {
    FILE* file = std::fopen(dir.Path(), "w+b");
    if (file == nullptr) std::abort();
    for (int64_t i = 0; i < c_fileSize; ++i) std::fputc(ByteAt(i), file);
    std::fseek(file, 0, SEEK_SET);
    uint32_t hash = 0;
    for (int64_t i = 0; i < c_fileSize; ++i) {
      hash = Mix(hash, static_cast<uint32_t>(std::fgetc(file)));
    }
    std::fclose(file);
    benchmark::DoNotOptimize(hash);
    std::remove(dir.Path());
  }
  state.SetBytesProcessed(state.iterations() * c_fileSize * 2);
}
BENCHMARK(BM_StdioFputcFgetc)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CachedFileWriteRead64K(benchmark::State& state) {
  const BenchDir dir;
  const std::vector<unsigned char> block = Block();
  std::vector<unsigned char> in(c_blockSize);
  for (auto _ : state) {
    mrv_CUtilPtr<mrv_CUtilCachedFile> file(
        new mrv_CUtilCachedFile(nullptr, "", "bench", dir.Path(), 0x27, -1));
    for (int64_t done = 0; done < c_fileSize; done += c_blockSize) {
      file->Write(c_blockSize, block.data());
    }
    file->SetPos(0);
    uint32_t hash = 0;
    for (int64_t done = 0; done < c_fileSize; done += c_blockSize) {
      file->Read(c_blockSize, in.data());
      hash = Mix(hash, in[static_cast<size_t>(done / c_blockSize) % c_blockSize]);
    }
    file->Close();
    benchmark::DoNotOptimize(hash);
    std::remove(dir.Path());
  }
  state.SetBytesProcessed(state.iterations() * c_fileSize * 2);
}
BENCHMARK(BM_CachedFileWriteRead64K)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SysCallWriteRead64K(benchmark::State& state) {
  const BenchDir dir;
  const std::vector<unsigned char> block = Block();
  std::vector<unsigned char> in(c_blockSize);
  for (auto _ : state) {
    const int fd = open(dir.Path(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) std::abort();
    for (int64_t done = 0; done < c_fileSize; done += c_blockSize) {
      if (write(fd, block.data(), c_blockSize) != c_blockSize) std::abort();
    }
    lseek(fd, 0, SEEK_SET);
    uint32_t hash = 0;
    for (int64_t done = 0; done < c_fileSize; done += c_blockSize) {
      if (read(fd, in.data(), c_blockSize) != c_blockSize) std::abort();
      hash = Mix(hash, in[static_cast<size_t>(done / c_blockSize) % c_blockSize]);
    }
    close(fd);
    benchmark::DoNotOptimize(hash);
    std::remove(dir.Path());
  }
  state.SetBytesProcessed(state.iterations() * c_fileSize * 2);
}
BENCHMARK(BM_SysCallWriteRead64K)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
