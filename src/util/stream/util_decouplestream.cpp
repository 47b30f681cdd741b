/*
 * Keeps a private position and sets the child to it before each transfer or cut, because other
 * users may have moved the child in between. Without a child, reads give zeros or a count of 0 and
 * the position stays where it is.
 */
#include "util/stream/util_decouplestream.h"

#include "util/stream/util_membytes.h"

mrv_CUtilDecoupleStream::mrv_CUtilDecoupleStream(mrv_CUtilStream* child) : m_child(child) {}

mrv_CUtilDecoupleStream::~mrv_CUtilDecoupleStream() = default;

void mrv_CUtilDecoupleStream::Close() {
  if (m_child) m_child->Close();
}

void mrv_CUtilDecoupleStream::Flush() {
  if (m_child) m_child->Flush();
}

void mrv_CUtilDecoupleStream::SetPos(int64_t pos) {
  if (m_child) m_pos = pos;
}

// A size of 0 or less transfers nothing, so it must not move the position.

void mrv_CUtilDecoupleStream::Read(int size, unsigned char* data) {
  if (!m_child) return mrv_detail::ZeroBytes(data, size);
  if (size <= 0) return;
  m_child->SetPos(m_pos);
  m_child->Read(size, data);
  // Read returns no count, so the position moves by the whole size. The partial forms move by what
  // was transferred: from 100, a request for 50 that yields 20 ends at 120.
  m_pos += size;
}

void mrv_CUtilDecoupleStream::Write(int size, const unsigned char* data) {
  if (!m_child || size <= 0) return;
  m_child->SetPos(m_pos);
  m_child->Write(size, data);
  m_pos += size;
}

int mrv_CUtilDecoupleStream::ReadPartial(int size, unsigned char* data) {
  if (!m_child) return 0;
  m_child->SetPos(m_pos);
  const int n = m_child->ReadPartial(size, data);
  m_pos += n;
  return n;
}

int mrv_CUtilDecoupleStream::WritePartial(int size, const unsigned char* data) {
  if (!m_child) return 0;
  m_child->SetPos(m_pos);
  const int n = m_child->WritePartial(size, data);
  m_pos += n;
  return n;
}

void mrv_CUtilDecoupleStream::Truncate() {
  if (!m_child) return;
  m_child->SetPos(m_pos);
  m_child->Truncate();
}
