/*
 * Puts a first-in first-out buffer between a caller and a child stream that delivers or takes
 * bytes slowly. The read side drains the buffer, polls the child for what is at hand, and makes a
 * waiting transfer only when the poll brings nothing. The write side mirrors this: bytes collect
 * in the buffer, a poll hands on what the child takes, and a full flush waits. A null buffer
 * selects direct transfers to the child. Validity is cached, so child calls are followed by a
 * refresh.
 */
#include "util/stream/util_streambuf.h"

#include <algorithm>

#include "util/stream/util_membytes.h"

// --- mrv_CUtilStreamBufBase ----------------------------------------------------

mrv_CUtilStreamBufBase::mrv_CUtilStreamBufBase(mrv_CUtilMsgHandler* handler,
                                               const mrv_CUtilStr& ctxInfo, mrv_CUtilStream* child,
                                               int bufSize, bool grow)
    : m_handler(handler), m_ctxInfo(ctxInfo), m_child(child), m_bufSize(bufSize), m_grow(grow) {
  if (bufSize > 0) {
    m_buf = mrv_UtilNewPtr<mrv_CUtilFifoStream>(handler, ctxInfo, GetNameOf(child));
    m_buf->SetReserved(bufSize);
  }
  Refresh();
}

mrv_CUtilStreamBufBase::~mrv_CUtilStreamBufBase() = default;

// --- mrv_CUtilStreamReadBuf ----------------------------------------------------

mrv_CUtilStreamReadBuf::mrv_CUtilStreamReadBuf(mrv_CUtilMsgHandler* handler,
                                               const mrv_CUtilStr& ctxInfo, mrv_CUtilStream* child,
                                               int bufSize, bool grow)
    : mrv_CUtilStreamBufBase(handler, ctxInfo, child, bufSize, grow) {}

mrv_CUtilStreamReadBuf::~mrv_CUtilStreamReadBuf() = default;

void mrv_CUtilStreamReadBuf::Close() {
  if (!m_child) return;
  m_child->Close();
  Refresh();
}

// Without a child nothing comes in: an endless supply of zeros would keep
// a reader that waits for the end polling forever.
void mrv_CUtilStreamReadBuf::PollRead() {
  if (!m_buf || !m_child) return;
  // When growing, each poll asks for a whole buffer size on top of what is held; otherwise only
  // for the free room: size 4096 with 1000 held asks for 3096.
  const int amount = m_grow ? m_bufSize : m_bufSize - m_buf->GetAvail();
  if (amount <= 0) return;
  m_buf->CopyPartialFrom(amount, m_child);
  Refresh();
}

void mrv_CUtilStreamReadBuf::Read(int size, unsigned char* data) {
  if (!m_child) return mrv_detail::ZeroBytes(data, size);
  if (!m_buf) {
    m_child->Read(size, data);
    return Refresh();
  }
  while (m_buf->GetAvail() < size) {
    const int avail = m_buf->GetAvail();
    m_buf->Read(avail, data);
    data += avail;
    size -= avail;
    PollRead();
    if (m_buf->GetAvail() == 0) {
      // Asks for no more than the caller still needs, since waiting for a full buffer could block
      // on bytes that never come. With size 10, buffer size 4 and nothing at hand, the waits are
      // for 4, 4 and 2.
      m_buf->CopyFrom(std::min(size, m_bufSize), m_child);
      Refresh();
    }
  }
  m_buf->Read(size, data);
}

int mrv_CUtilStreamReadBuf::ReadPartial(int size, unsigned char* data) {
  if (!m_child) return 0;
  if (!m_buf) {
    const int n = m_child->ReadPartial(size, data);
    Refresh();
    return n;
  }
  if (m_buf->GetAvail() == 0) PollRead();
  return m_buf->ReadPartial(size, data);
}

int64_t mrv_CUtilStreamReadBuf::GetRest() {
  return Buffered() + (m_child ? m_child->GetRest() : 0);
}

bool mrv_CUtilStreamReadBuf::IsEnd() {
  if (!m_buf) return !m_child || m_child->IsEnd();
  // Even this query may pull bytes into the buffer and change the validity.
  if (m_buf->GetAvail() == 0) PollRead();
  return m_buf->IsEnd();
}

// --- mrv_CUtilStreamWriteBuf ---------------------------------------------------

mrv_CUtilStreamWriteBuf::mrv_CUtilStreamWriteBuf(mrv_CUtilMsgHandler* handler,
                                                 const mrv_CUtilStr& ctxInfo,
                                                 mrv_CUtilStream* child, int bufSize, bool grow)
    : mrv_CUtilStreamBufBase(handler, ctxInfo, child, bufSize, grow) {}

mrv_CUtilStreamWriteBuf::~mrv_CUtilStreamWriteBuf() = default;

int mrv_CUtilStreamWriteBuf::GetFree() const {
  if (!m_buf) return 0;
  return m_grow ? m_bufSize : m_bufSize - m_buf->GetAvail();
}

void mrv_CUtilStreamWriteBuf::PollWrite() {
  if (!m_buf) return;
  if (!m_child) return m_buf->Clear();
  m_buf->CopyPartialTo(m_buf->GetAvail(), m_child);
  Refresh();
}

void mrv_CUtilStreamWriteBuf::FlushBuf() {
  if (!m_buf || !m_child) return;
  m_buf->CopyTo(m_buf->GetAvail(), m_child);
  Refresh();
}

void mrv_CUtilStreamWriteBuf::Flush() {
  if (!m_child) return;
  // Pending bytes must reach the child before its own flush, or that flush would miss them.
  FlushBuf();
  m_child->Flush();
  Refresh();
}

void mrv_CUtilStreamWriteBuf::Close() {
  if (!m_child) return;
  FlushBuf();
  m_child->Close();
  Refresh();
}

void mrv_CUtilStreamWriteBuf::Read(int size, unsigned char* data) {
  mrv_detail::ZeroBytes(data, size);
}

void mrv_CUtilStreamWriteBuf::Write(int size, const unsigned char* data) {
  if (!m_child) return;
  if (!m_buf) {
    m_child->Write(size, data);
    return Refresh();
  }
  while (GetFree() < size) {
    const int room = GetFree();
    m_buf->Write(room, data);
    data += room;
    size -= room;
    PollWrite();
    // Waits only if the poll freed no room. When growing, the free count stays at the buffer size,
    // so this never waits and unsent bytes pile up.
    if (GetFree() == 0) FlushBuf();
  }
  m_buf->Write(size, data);
}

int mrv_CUtilStreamWriteBuf::WritePartial(int size, const unsigned char* data) {
  if (!m_child) return 0;
  if (!m_buf) {
    const int n = m_child->WritePartial(size, data);
    Refresh();
    return n;
  }
  // A growing buffer never polls here; its bytes leave through the other calls.
  if (GetFree() == 0) PollWrite();
  return m_buf->WritePartial(std::min(size, GetFree()), data);
}
