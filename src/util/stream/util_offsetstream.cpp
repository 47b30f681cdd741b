/*
 * Forwards each transfer to the child stream and keeps no position of its own, so moving the child
 * directly moves this view as well. Only positions and sizes are translated by the offset. Without
 * a child, reads give zeros and writes are dropped.
 */
#include "util/stream/util_offsetstream.h"

#include "util/stream/util_membytes.h"

mrv_CUtilOffsetStream::mrv_CUtilOffsetStream(mrv_CUtilMsgHandler* handler,
                                             const mrv_CUtilStr& ctxInfo, mrv_CUtilStream* child,
                                             const mrv_CUtilStr& name, int64_t offset)
    : m_handler(handler), m_ctxInfo(ctxInfo), m_child(child), m_name(name), m_offset(offset) {}

mrv_CUtilOffsetStream::~mrv_CUtilOffsetStream() = default;

void mrv_CUtilOffsetStream::Close() {
  if (m_child) m_child->Close();
}

void mrv_CUtilOffsetStream::Read(int size, unsigned char* data) {
  if (m_child) return m_child->Read(size, data);
  mrv_detail::ZeroBytes(data, size);
}

void mrv_CUtilOffsetStream::Write(int size, const unsigned char* data) {
  if (m_child) m_child->Write(size, data);
}

int mrv_CUtilOffsetStream::ReadPartial(int size, unsigned char* data) {
  return m_child ? m_child->ReadPartial(size, data) : 0;
}

int mrv_CUtilOffsetStream::WritePartial(int size, const unsigned char* data) {
  return m_child ? m_child->WritePartial(size, data) : 0;
}

void mrv_CUtilOffsetStream::SetPos(int64_t pos) {
  // With an offset of 100, position 5 here is 105 in the child; GetPos takes the 100 off again.
  if (m_child) m_child->SetPos(pos + m_offset);
}

void mrv_CUtilOffsetStream::Truncate() {
  if (m_child) m_child->Truncate();
}

void mrv_CUtilOffsetStream::Flush() {
  if (m_child) m_child->Flush();
}
