/*
 * Serves reads from a buffer of bytes already taken from the child, then from the child itself.
 * QueryAhead fills the buffer, the IsAheadEqual methods compare against it, and Read and
 * ReadPartial drain it through TakePending. The pending bytes are the m_pending bytes of m_buf
 * from m_start on. Looking ahead moves the child forward, so reading the child directly while
 * bytes are pending would deliver data out of order.
 */
#include "util/stream/util_aheadstream.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "util/base/util_msgutil.h"
#include "util/stream/util_membytes.h"
#include "util/stream/util_readahead.h"

using mrv_detail::CopyBytes;
using mrv_detail::ZeroBytes;

namespace {

// Messages: info 0 the context info, info 1 the child's name. All share the
// one code.
constexpr char c_codeCannotWrite[] = "util/stream/util_aheadstream.cannot_write";
constexpr char c_templWrite[] = "Ahead-stream \"[1]\": Write not possible.";
constexpr char c_templWritePartial[] = "Ahead-stream \"[1]\": WritePartial not possible.";
constexpr char c_templGetPos[] = "Ahead-stream \"[1]\": GetPos not possible.";
constexpr char c_templSetPos[] = "Ahead-stream \"[1]\": SetPos not possible.";
constexpr char c_templGetSize[] = "Ahead-stream \"[1]\": Cannot GetSize.";
constexpr char c_templTruncate[] = "Ahead-stream \"[1]\": Truncate not possible.";

}  // namespace

mrv_CUtilAheadStream::mrv_CUtilAheadStream(mrv_CUtilMsgHandler* handler,
                                           const mrv_CUtilStr& ctxInfo, mrv_CUtilStream* child)
    : m_handler(handler), m_ctxInfo(ctxInfo), m_child(child) {}

mrv_CUtilAheadStream::~mrv_CUtilAheadStream() = default;

// Returns when a handler takes the report, so callers with a result still have to give one back.
void mrv_CUtilAheadStream::Fail(const char* templ) {
  mrv_UtilMsgReportOrThrow(m_handler,
                           mrv_CUtilMsg(c_codeCannotWrite, templ, {m_ctxInfo, GetName()}));
}

void mrv_CUtilAheadStream::Close() {
  if (m_child) m_child->Close();
}

// cap must not be below m_pending, since all pending bytes are copied. Both callers keep to this:
// QueryAhead asks for more than m_cap, Compactify for exactly m_pending.
void mrv_CUtilAheadStream::Realloc(int cap) {
  mrv_CUtilOwnArray<unsigned char> buf;
  if (cap > 0) {
    buf.Alloc(cap);
    CopyBytes(buf, m_buf + m_start, m_pending);
  }
  m_buf.Assign(buf.Take());
  m_cap = cap;
  m_start = 0;
}

void mrv_CUtilAheadStream::QueryAhead(int& count, const unsigned char*& data, int n) {
  if (!m_child) return;
  if (m_cap < n) {
    // Doubling keeps a series of growing looks from copying each time, and 64 bits keep it from
    // overflowing. From a capacity of 16, n = 20 gives 32 and n = 50 gives 50.
    Realloc(static_cast<int>(std::max<int64_t>(std::min<int64_t>(2 * int64_t{m_cap}, INT_MAX), n)));
  } else if (m_start > 0) {
    // The capacity is enough only when counted from the start of the buffer: with m_cap 8, m_start
    // 6 and 2 bytes pending, n = 5 would run past the end. Source and target can overlap, hence
    // memmove.
    std::memmove(m_buf, m_buf + m_start, static_cast<size_t>(m_pending));
    m_start = 0;
  }
  // A child whose bytes arrive over time ends only where it fails; each
  // byte is waited for.
  const bool waits = mrv_UtilStreamIsArriving(m_child);
  while (m_pending < n && (waits ? m_child->IsValid() : !m_child->IsEnd())) {
    m_child->Read(1, m_buf + m_pending);
    // The read that made the child fail delivered no byte to count.
    if (waits && !m_child->IsValid()) break;
    ++m_pending;
  }
  count = m_pending;
  data = m_buf;
}

bool mrv_CUtilAheadStream::IsAheadEqualToData(int n, const unsigned char* data) {
  if (n < 0) return false;
  int count = 0;
  const unsigned char* ahead = nullptr;
  if (mrv_UtilStreamIsArriving(m_child)) {
    // A byte at a time, so that a shorter text that differs early is not
    // waited on for bytes that may never come.
    for (int i = 0; i < n; ++i) {
      QueryAhead(count, ahead, i + 1);
      if (count <= i || ahead[i] != data[i]) return false;
    }
    return true;
  }
  // Without a child, count stays 0 and ahead null, so only n = 0 compares equal, and memcmp is not
  // reached.
  QueryAhead(count, ahead, n);
  // Bytes pending from an earlier, longer look count as well.
  return count >= n && (n == 0 || std::memcmp(ahead, data, n) == 0);
}

bool mrv_CUtilAheadStream::IsAheadEqualToChars(mrv_CUtilCoStr text) {
  const char* chars = text.GetChars();
  return IsAheadEqualToData(static_cast<int>(std::strlen(chars)),
                            reinterpret_cast<const unsigned char*>(chars));
}

bool mrv_CUtilAheadStream::IsAheadEqualToCharsNull(mrv_CUtilCoStr text) {
  const char* chars = text.GetChars();
  return IsAheadEqualToData(static_cast<int>(std::strlen(chars)) + 1,
                            reinterpret_cast<const unsigned char*>(chars));
}

void mrv_CUtilAheadStream::Compactify() { Realloc(m_pending); }

int mrv_CUtilAheadStream::TakePending(int size, unsigned char* data) {
  const int n = std::min(size, m_pending);
  CopyBytes(data, m_buf + m_start, n);
  m_start += n;
  m_pending -= n;
  // An emptied buffer starts over at 0, which spares the next QueryAhead the move.
  if (m_pending == 0) m_start = 0;
  return n;
}

void mrv_CUtilAheadStream::Read(int size, unsigned char* data) {
  if (!m_child) return ZeroBytes(data, size);
  if (size <= 0) return;
  const int taken = TakePending(size, data);
  // With 3 bytes pending and size 10, the child supplies 7 bytes behind those 3. When the pending
  // bytes cover the request the child is not touched, so one whose bytes arrive over time is not
  // waited on.
  if (size > taken) m_child->Read(size - taken, data + taken);
}

int mrv_CUtilAheadStream::ReadPartial(int size, unsigned char* data) {
  if (!m_child || size <= 0) return 0;
  const int taken = TakePending(size, data);
  if (size == taken) return taken;
  return taken + m_child->ReadPartial(size - taken, data + taken);
}

void mrv_CUtilAheadStream::Write(int, const unsigned char*) { Fail(c_templWrite); }

int mrv_CUtilAheadStream::WritePartial(int, const unsigned char*) {
  Fail(c_templWritePartial);
  return 0;
}

int64_t mrv_CUtilAheadStream::GetPos() {
  Fail(c_templGetPos);
  return 0;
}

void mrv_CUtilAheadStream::SetPos(int64_t) { Fail(c_templSetPos); }

int64_t mrv_CUtilAheadStream::GetSize() {
  Fail(c_templGetSize);
  return 0;
}

void mrv_CUtilAheadStream::Truncate() { Fail(c_templTruncate); }

// Pending bytes have already left the child's own rest: after looking at 4 of 100 bytes, 96 + 4
// are still to be read.
int64_t mrv_CUtilAheadStream::GetRest() { return m_child ? m_child->GetRest() + m_pending : 0; }

bool mrv_CUtilAheadStream::IsEnd() { return !m_child || (m_pending == 0 && m_child->IsEnd()); }
