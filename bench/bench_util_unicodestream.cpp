// Character-by-character UTF-8 reading and writing over a memory stream,
// in bytes of UTF-8 per second, beside a plain decoder and encoder loop over
// a byte array (no stream, no per-byte calls) and beside the bare per-byte
// stream calls that every character goes through.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_mixed_text.h"
#include "util/base/util_ptr.h"
#include "util/stream/util_memstream.h"
#include "util/stream/util_unicodestream.h"

namespace {

// 16 MB of ASCII, Latin, Greek, Cyrillic, CJK and emoji text.
const std::string& MixedText() {
  static const std::string text = MakeMixedText(16u << 20);
  return text;
}

int64_t TextBytes() { return static_cast<int64_t>(MixedText().size()); }

mrv_CUtilPtr<mrv_CUtilMemStream> TextStream() {
  mrv_CUtilPtr<mrv_CUtilMemStream> stream(new mrv_CUtilMemStream(nullptr, "", "bench"));
  const std::string& text = MixedText();
  stream->Write(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()));
  return stream;
}

// The hand-written peer: well-formed input assumed, as in the stream runs.
int DecodeUtf8(const unsigned char*& s) {
  const unsigned b0 = *s++;
  if (b0 < 0x80) return static_cast<int>(b0);
  if (b0 < 0xE0) return static_cast<int>((b0 & 0x1F) << 6 | (*s++ & 0x3F));
  if (b0 < 0xF0) {
    const unsigned b1 = *s++ & 0x3F;
    return static_cast<int>((b0 & 0x0F) << 12 | b1 << 6 | (*s++ & 0x3F));
  }
  const unsigned b1 = *s++ & 0x3F;
  const unsigned b2 = *s++ & 0x3F;
  return static_cast<int>((b0 & 0x07) << 18 | b1 << 12 | b2 << 6 | (*s++ & 0x3F));
}

unsigned char* EncodeUtf8(unsigned char* d, int ch) {
  const auto c = static_cast<unsigned>(ch);
  if (c < 0x80) {
    *d++ = static_cast<unsigned char>(c);
  } else if (c < 0x800) {
    *d++ = static_cast<unsigned char>(0xC0 | c >> 6);
    *d++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *d++ = static_cast<unsigned char>(0xE0 | c >> 12);
    *d++ = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
    *d++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
  } else {
    *d++ = static_cast<unsigned char>(0xF0 | c >> 18);
    *d++ = static_cast<unsigned char>(0x80 | (c >> 12 & 0x3F));
    *d++ = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
    *d++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
  }
  return d;
}

const std::vector<int>& CodePoints() {
  static const std::vector<int> chars = [] {
    std::vector<int> out;
    const std::string& text = MixedText();
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = s + text.size();
    while (s < end) out.push_back(DecodeUtf8(s));
    return out;
  }();
  return chars;
}

void BM_UnicodeStreamReadChar(benchmark::State& state) {
  mrv_CUtilPtr<mrv_CUtilMemStream> stream = TextStream();
  for (auto _ : state) {
    stream->SetPos(0);
    int format = c_mrvUnicodeFormatUtf8;
    int64_t sum = 0;
    for (int ch; (ch = mrv_CUtilUnicodeStream::ReadChar(stream.Get(), format)) >= 0;) sum += ch;
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * TextBytes());
}
BENCHMARK(BM_UnicodeStreamReadChar)->Unit(benchmark::kMillisecond);

// What the per-byte stream calls alone cost (an end test and a one-byte
// read each, no decoding): the floor under ReadChar.
void BM_StreamByteCallsRead(benchmark::State& state) {
  mrv_CUtilPtr<mrv_CUtilMemStream> stream = TextStream();
  for (auto _ : state) {
    stream->SetPos(0);
    int64_t sum = 0;
    while (!stream->IsEnd()) sum += mrv_CUtilStreamBin::ReadInt8u(stream.Get());
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * TextBytes());
}
BENCHMARK(BM_StreamByteCallsRead)->Unit(benchmark::kMillisecond);

void BM_PeerDecodeUtf8Array(benchmark::State& state) {
  const std::string& text = MixedText();
  for (auto _ : state) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = s + text.size();
    int64_t sum = 0;
    while (s < end) sum += DecodeUtf8(s);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * TextBytes());
}
BENCHMARK(BM_PeerDecodeUtf8Array)->Unit(benchmark::kMillisecond);

// Writes over the data of the previous run, so the stream does not grow.
void BM_UnicodeStreamWriteChar(benchmark::State& state) {
  const std::vector<int>& chars = CodePoints();
  mrv_CUtilPtr<mrv_CUtilMemStream> stream = TextStream();
  for (auto _ : state) {
    stream->SetPos(0);
    for (const int ch : chars) mrv_CUtilUnicodeStream::WriteChar(stream.Get(), 3, ch);
    benchmark::DoNotOptimize(stream->GetData());
  }
  state.SetBytesProcessed(state.iterations() * TextBytes());
}
BENCHMARK(BM_UnicodeStreamWriteChar)->Unit(benchmark::kMillisecond);

// The floor under WriteChar: one one-byte write per byte.
void BM_StreamByteCallsWrite(benchmark::State& state) {
  const std::string& text = MixedText();
  mrv_CUtilPtr<mrv_CUtilMemStream> stream = TextStream();
  for (auto _ : state) {
    stream->SetPos(0);
    for (const char byte : text) {
      mrv_CUtilStreamBin::WriteInt8u(stream.Get(), static_cast<uint8_t>(byte));
    }
    benchmark::DoNotOptimize(stream->GetData());
  }
  state.SetBytesProcessed(state.iterations() * TextBytes());
}
BENCHMARK(BM_StreamByteCallsWrite)->Unit(benchmark::kMillisecond);

void BM_PeerEncodeUtf8Array(benchmark::State& state) {
  const std::vector<int>& chars = CodePoints();
  std::vector<unsigned char> out(MixedText().size());
  for (auto _ : state) {
    unsigned char* d = out.data();
    for (const int ch : chars) d = EncodeUtf8(d, ch);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * TextBytes());
}
BENCHMARK(BM_PeerEncodeUtf8Array)->Unit(benchmark::kMillisecond);

}  // namespace
