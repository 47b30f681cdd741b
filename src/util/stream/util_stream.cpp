/*
 * Forwards the calls of delegating streams to their target, and copies, skips, fills and compares
 * streams through buffers on the stack. A delegating stream asks DelegGetTarget anew on each call;
 * without a target it looks invalid, empty and at its end. The helpers use only the streams'
 * virtual operations, in pieces of at most c_block bytes, and leave the reporting of failures to
 * the streams. The two public comparisons rewind both streams before and after comparing.
 */
#include "util/stream/util_stream.h"

#include <cstring>

// --- mrv_CUtilStream ------------------------------------------------------------

mrv_CUtilStream::~mrv_CUtilStream() = default;

mrv_CUtilStr mrv_CUtilStream::GetNameOf(mrv_CUtilStream* stream) {
  return stream ? stream->GetName() : mrv_CUtilStr();
}

mrv_CUtilStreamError::~mrv_CUtilStreamError() = default;
mrv_CUtilMemStreamError::~mrv_CUtilMemStreamError() = default;
mrv_CUtilStorageError::~mrv_CUtilStorageError() = default;
mrv_CUtilStdStorageError::~mrv_CUtilStdStorageError() = default;
mrv_CUtilDecoupleStreamError::~mrv_CUtilDecoupleStreamError() = default;
mrv_CUtilNullStreamError::~mrv_CUtilNullStreamError() = default;
mrv_CUtilOffsetStreamError::~mrv_CUtilOffsetStreamError() = default;
mrv_CUtilStreamCacheError::~mrv_CUtilStreamCacheError() = default;
mrv_CUtilStreamReadBufError::~mrv_CUtilStreamReadBufError() = default;
mrv_CUtilStreamRenameError::~mrv_CUtilStreamRenameError() = default;
mrv_CUtilStreamWriteBufError::~mrv_CUtilStreamWriteBufError() = default;

// --- mrv_CUtilStreamDeleg -----------------------------------------------------

mrv_CUtilStr mrv_CUtilStreamDeleg::GetName() {
  mrv_CUtilStream* target = DelegGetTarget();
  return target ? target->GetName() : mrv_CUtilStr();
}

bool mrv_CUtilStreamDeleg::IsValid() {
  mrv_CUtilStream* target = DelegGetTarget();
  return target && target->IsValid();
}

void mrv_CUtilStreamDeleg::Close() {
  if (mrv_CUtilStream* target = DelegGetTarget()) target->Close();
}

void mrv_CUtilStreamDeleg::Read(int size, unsigned char* data) {
  if (mrv_CUtilStream* target = DelegGetTarget()) return target->Read(size, data);
  // Without a target the buffer is still filled, so a caller that does not test IsValid sees zeros
  // instead of leftover bytes.
  if (size > 0) std::memset(data, 0, size);
}

void mrv_CUtilStreamDeleg::Write(int size, const unsigned char* data) {
  if (mrv_CUtilStream* target = DelegGetTarget()) target->Write(size, data);
}

int mrv_CUtilStreamDeleg::ReadPartial(int size, unsigned char* data) {
  mrv_CUtilStream* target = DelegGetTarget();
  return target ? target->ReadPartial(size, data) : 0;
}

int mrv_CUtilStreamDeleg::WritePartial(int size, const unsigned char* data) {
  mrv_CUtilStream* target = DelegGetTarget();
  return target ? target->WritePartial(size, data) : 0;
}

int64_t mrv_CUtilStreamDeleg::GetPos() {
  mrv_CUtilStream* target = DelegGetTarget();
  return target ? target->GetPos() : 0;
}

void mrv_CUtilStreamDeleg::SetPos(int64_t pos) {
  if (mrv_CUtilStream* target = DelegGetTarget()) target->SetPos(pos);
}

int64_t mrv_CUtilStreamDeleg::GetSize() {
  mrv_CUtilStream* target = DelegGetTarget();
  return target ? target->GetSize() : 0;
}

void mrv_CUtilStreamDeleg::Truncate() {
  if (mrv_CUtilStream* target = DelegGetTarget()) target->Truncate();
}

int64_t mrv_CUtilStreamDeleg::GetRest() {
  mrv_CUtilStream* target = DelegGetTarget();
  return target ? target->GetRest() : 0;
}

bool mrv_CUtilStreamDeleg::IsEnd() {
  mrv_CUtilStream* target = DelegGetTarget();
  // A missing target counts as the end, so loops that read until the end stop.
  return target == nullptr || target->IsEnd();
}

void mrv_CUtilStreamDeleg::Flush() {
  if (mrv_CUtilStream* target = DelegGetTarget()) target->Flush();
}

// --- mrv_CUtilStreamWork ------------------------------------------------------

namespace {

constexpr int c_block = mrv_CUtilStreamWork::c_blockSize;

// Calls move with each block of a run of size bytes: full blocks while more
// than one block remains, then the rest in one last call.
template <class Move>
void ForBlocks(int64_t size, Move move) {
  // The loop stops at exactly c_block, so two full blocks give one call here and one below. The
  // last call gets 1 to c_block bytes for a positive size; callers rule out 0 and less beforehand.
  for (; size > c_block; size -= c_block) move(c_block);
  move(static_cast<int>(size));
}

}  // namespace

void mrv_CUtilStreamWork::Copy(mrv_CUtilStream* dest, int64_t size, mrv_CUtilStream* src) {
  if (dest == nullptr || src == nullptr || size <= 0) return;
  unsigned char buf[c_block];
  ForBlocks(size, [&](int n) {
    // Read returns no count, so dest is given n bytes even when src runs short, unless the failure
    // throws.
    src->Read(n, buf);
    dest->Write(n, buf);
  });
}

// Copies from the start of src to the current position of dest. The position of src is not
// restored.
void mrv_CUtilStreamWork::CopyComplete(mrv_CUtilStream* dest, mrv_CUtilStream* src) {
  if (dest == nullptr || src == nullptr) return;
  src->SetPos(0);
  const int64_t size = src->GetRest();
  // Tested after SetPos and GetRest, since a failed seek can make the stream invalid.
  if (src->IsValid()) Copy(dest, size, src);
}

// Skips by reading, so the stream need not support SetPos; going past the end has the effects of a
// failed Read.
void mrv_CUtilStreamWork::Ignore(int64_t size, mrv_CUtilStream* stream) {
  if (stream == nullptr || size <= 0) return;
  unsigned char buf[c_block];
  ForBlocks(size, [&](int n) { stream->Read(n, buf); });
}

int64_t mrv_CUtilStreamWork::IgnorePartial(mrv_CUtilStream* stream) {
  if (stream == nullptr || !stream->IsValid()) return 0;
  unsigned char buf[c_block];
  int64_t total = 0;
  // n starts at c_block only to enter the loop. A short read is taken as the end: two and a half
  // blocks take three reads, and exactly two blocks also take three, the last giving 0.
  for (int n = c_block; n == c_block && stream->IsValid();) {
    n = stream->ReadPartial(c_block, buf);
    total += n;
  }
  return total;
}

void mrv_CUtilStreamWork::Fill(int64_t size, mrv_CUtilStream* stream, unsigned char value) {
  if (stream == nullptr || size <= 0) return;
  unsigned char buf[c_block];
  std::memset(buf, value, sizeof buf);
  ForBlocks(size, [&](int n) { stream->Write(n, buf); });
}

// Compares from the current positions, with bytes ordered as unsigned values. It stops after the
// first differing block, not at the differing byte, so callers must set the positions again.
int mrv_CUtilStreamWork::CompareBlk(mrv_CUtilStream* a, mrv_CUtilStream* b, int64_t size) {
  unsigned char bufA[c_block];
  unsigned char bufB[c_block];
  while (size > 0) {
    const int n = size > c_block ? c_block : static_cast<int>(size);
    a->Read(n, bufA);
    b->Read(n, bufB);
    if (const int cmp = std::memcmp(bufA, bufB, n)) return cmp < 0 ? -1 : 1;
    size -= n;
  }
  return 0;
}

bool mrv_CUtilStreamWork::IsEqual(mrv_CUtilStream* a, mrv_CUtilStream* b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (!a->IsValid() || !b->IsValid()) return false;
  const int64_t size = a->GetSize();
  // Different sizes settle the answer without reading or moving either stream.
  if (size != b->GetSize()) return false;
  a->SetPos(0);
  b->SetPos(0);
  const int cmp = CompareBlk(a, b, size);
  a->SetPos(0);
  b->SetPos(0);
  // Validity is tested again because failed reads may have left equal filler bytes in both
  // buffers.
  return cmp == 0 && a->IsValid() && b->IsValid();
}

int mrv_CUtilStreamWork::CompareStreams(mrv_CUtilStream* a, mrv_CUtilStream* b) {
  // Null sorts before any stream and equals another null.
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  const int64_t sizeA = a->GetSize();
  const int64_t sizeB = b->GetSize();
  // An invalid stream gives 0, so 0 does not prove equality; IsEqual returns false in that case.
  if (!a->IsValid() || !b->IsValid()) return 0;
  a->SetPos(0);
  b->SetPos(0);
  // Only the common length is read, so the shorter stream is not read past its end.
  const int cmp = CompareBlk(a, b, sizeA < sizeB ? sizeA : sizeB);
  a->SetPos(0);
  b->SetPos(0);
  if (!a->IsValid() || !b->IsValid()) return 0;
  if (cmp != 0) return cmp;
  // With equal common bytes the shorter stream sorts first: "abc" against "abcd" gives -1.
  return sizeA < sizeB ? -1 : (sizeA > sizeB ? 1 : 0);
}
