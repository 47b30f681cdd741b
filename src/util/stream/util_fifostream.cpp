/*
 * Keeps bytes in a ring and hands them back in the order they came. The four Copy methods move the
 * bytes straight between the ring and another stream; Read, Write and their partial forms wrap the
 * caller's buffer as a stream and go through them. Storing bytes calls GrowFor first, which may
 * replace the ring through Realloc and move both indices, so a pointer or index taken before that
 * call no longer holds.
 */
#include "util/stream/util_fifostream.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "sys/sys_alloc.h"
#include "util/base/util_msgutil.h"
#include "util/stream/util_givenstream.h"

namespace {

// Messages: info 0 the context info, info 1 the name. The last has no full
// stop.
constexpr char c_codeGetPos[] = "util/stream/util_fifostream.get_pos";
constexpr char c_templGetPos[] = "Fifo stream \"[1]\": GetPos is not possible.";
constexpr char c_codeSetPos[] = "util/stream/util_fifostream.set_pos";
constexpr char c_templSetPos[] = "Fifo stream \"[1]\": SetPos is not possible.";
constexpr char c_codeGetSize[] = "util/stream/util_fifostream.get_size";
constexpr char c_templGetSize[] = "Fifo stream \"[1]\": GetSize is not possible.";
constexpr char c_codeSetSize[] = "util/stream/util_fifostream.set_size";
constexpr char c_templSetSize[] = "Fifo stream \"[1]\": SetSize is not possible.";
constexpr char c_codeReadExceedEof[] = "util/stream/util_fifostream.read_exceed_eof";
constexpr char c_templReadExceedEof[] = "Fifo stream \"[1]\": Read exceeds end of stream";

}  // namespace

mrv_CUtilFifoStream::mrv_CUtilFifoStream(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                                         const mrv_CUtilStr& name)
    : m_handler(handler), m_ctxInfo(ctxInfo), m_name(name) {}

mrv_CUtilFifoStream::~mrv_CUtilFifoStream() = default;

// The raise must not return: this method is declared noreturn, and GetPos and GetSize rely on
// that, having no return statement.
void mrv_CUtilFifoStream::Fatal(const char* code, const char* templ) {
  mrv_UtilMsgFatalRaise(m_handler, mrv_CUtilMsg(code, templ, {m_ctxInfo, m_name}));
}

int64_t mrv_CUtilFifoStream::GetPos() { Fatal(c_codeGetPos, c_templGetPos); }
void mrv_CUtilFifoStream::SetPos(int64_t) { Fatal(c_codeSetPos, c_templSetPos); }
int64_t mrv_CUtilFifoStream::GetSize() { Fatal(c_codeGetSize, c_templGetSize); }
void mrv_CUtilFifoStream::Truncate() { Fatal(c_codeSetSize, c_templSetSize); }

// The caller's buffer travels as a given stream on the stack. That is safe:
// the Copy functions take it by raw pointer and keep nothing, so no
// mrv_CUtilPtr ever holds it and its count stays 0 until it goes out of
// scope. It only reads from a buffer it wraps for the Write forms, so the
// const_cast there never leads to a write.

void mrv_CUtilFifoStream::Read(int size, unsigned char* data) {
  // The window is exactly size bytes long, and its position carries on from one piece to the next,
  // so a wrapped read lands in one run. CopyTo checks the fill before it moves anything.
  mrv_CUtilGivenStream given(m_handler, m_ctxInfo, m_name, size, data);
  CopyTo(size, &given);
}

int mrv_CUtilFifoStream::ReadPartial(int size, unsigned char* data) {
  mrv_CUtilGivenStream given(m_handler, m_ctxInfo, m_name, size, data);
  return CopyPartialTo(size, &given);
}

void mrv_CUtilFifoStream::Write(int size, const unsigned char* data) {
  mrv_CUtilGivenStream given(m_handler, m_ctxInfo, m_name, size, const_cast<unsigned char*>(data));
  CopyFrom(size, &given);
}

int mrv_CUtilFifoStream::WritePartial(int size, const unsigned char* data) {
  mrv_CUtilGivenStream given(m_handler, m_ctxInfo, m_name, size, const_cast<unsigned char*>(data));
  return CopyPartialFrom(size, &given);
}

void mrv_CUtilFifoStream::SetReserved(int n) {
  // The extra byte is the one that stays empty: without it a full ring would have equal indices
  // and look empty. For INT_MAX the sum n + 1 would overflow.
  if (n >= INT_MAX) mrv_SysBadAlloc();
  Realloc(n + 1);
}

void mrv_CUtilFifoStream::Reset() {
  m_ring.Reset();
  m_cap = m_read = m_write = 0;
}

void mrv_CUtilFifoStream::Realloc(int cap) {
  const int fill = GetAvail();
  // A cap that is too small, zero and negative ones included, becomes the least that works: with 5
  // bytes held, a cap of 3 becomes 6.
  if (cap <= fill) cap = fill + 1;
  mrv_CUtilOwnArray<unsigned char> ring;
  ring.Alloc(cap);
  if (fill > 0) {
    if (m_write >= m_read) {
      std::memcpy(ring, m_ring + m_read, fill);
    } else {
      // The held bytes wrap. With capacity 10, read index 8 and write index 1, first is 2 and the
      // 3 held bytes go to 0, 1 and 2.
      const int first = m_cap - m_read;
      if (first > 0) std::memcpy(ring, m_ring + m_read, first);
      if (m_write > 0) std::memcpy(ring + first, m_ring, m_write);
    }
  }
  // The old ring is given up only after its bytes are copied, and the indices change with it.
  m_ring.Assign(ring.Take());
  m_cap = cap;
  m_read = 0;
  m_write = fill;
}

void mrv_CUtilFifoStream::GrowFor(int size) {
  const int free = GetFree();
  if (free >= size) return;
  // This equals the fill plus size plus the empty byte. With capacity 16, 10 held and 8 to come,
  // free is 5 and needed 19, so the ring doubles to 32. A ring without allocation has free -1, so
  // 8 bytes need 9.
  const int64_t needed = static_cast<int64_t>(m_cap) + size - free;
  if (needed > INT_MAX) mrv_SysBadAlloc();
  // Doubling is capped at the largest int, which still holds what is needed.
  Realloc(static_cast<int>(std::clamp<int64_t>(2 * static_cast<int64_t>(m_cap), needed, INT_MAX)));
}

void mrv_CUtilFifoStream::CopyTo(int size, mrv_CUtilStream* dest) {
  if (size <= 0 || dest == nullptr) return;
  if (GetAvail() < size) Fatal(c_codeReadExceedEof, c_templReadExceedEof);
  const int first = m_cap - m_read;
  if (size <= first) {
    dest->Write(size, m_ring + m_read);
    m_read += size;
    return;
  }
  dest->Write(first, m_ring + m_read);
  dest->Write(size - first, m_ring);
  // Set only after dest has taken both pieces. The second began at the start of the ring, so its
  // length is the new index.
  m_read = size - first;
}

int mrv_CUtilFifoStream::CopyPartialTo(int size, mrv_CUtilStream* dest) {
  if (dest == nullptr) return 0;
  size = std::min(size, GetAvail());
  if (size <= 0) return 0;
  const int first = m_cap - m_read;
  if (size <= first) {
    const int n = dest->WritePartial(size, m_ring + m_read);
    m_read += n;
    return n;
  }
  const int n1 = dest->WritePartial(first, m_ring + m_read);
  // dest took only part of the first piece. Offering the second now would put bytes out of order.
  if (n1 < first) {
    m_read += n1;
    return n1;
  }
  const int n2 = dest->WritePartial(size - first, m_ring);
  m_read = n2;
  return n1 + n2;
}

void mrv_CUtilFifoStream::CopyFrom(int size, mrv_CUtilStream* src) {
  if (size <= 0 || src == nullptr) return;
  GrowFor(size);
  // Taken after GrowFor, which may have changed both m_cap and m_write.
  const int first = m_cap - m_write;
  if (size <= first) {
    src->Read(size, m_ring + m_write);
    m_write += size;
    return;
  }
  // The free count keeps the second piece clear of the held bytes. With capacity 10, read index 4
  // and write index 8, 5 bytes are free: 2 go to the end, 3 to the start, and the write index
  // stops at 3.
  src->Read(first, m_ring + m_write);
  src->Read(size - first, m_ring);
  m_write = size - first;
}

int mrv_CUtilFifoStream::CopyPartialFrom(int size, mrv_CUtilStream* src) {
  if (size <= 0 || src == nullptr) return 0;
  GrowFor(size);
  const int first = m_cap - m_write;
  if (size <= first) {
    const int n = src->ReadPartial(size, m_ring + m_write);
    m_write += n;
    return n;
  }
  int n1 = 0;
  if (first > 0) {
    n1 = src->ReadPartial(first, m_ring + m_write);
    // A short first piece ends the copy, since filling the start of the ring as well would leave a
    // gap among the held bytes.
    if (n1 < first) {
      m_write += n1;
      return n1;
    }
  }
  const int n2 = src->ReadPartial(size - first, m_ring);
  m_write = n2;
  return n1 + n2;
}
