#include "util/stream/util_streamcache.h"

#include <algorithm>
#include <cstring>

#include "util/stream/util_membytes.h"

using mrv_detail::CopyBytes;

namespace {

// The child's position after a failed or interrupted child call: no
// position equals it, so the next call positions the child again.
constexpr int64_t c_unknownPos = -1;

}  // namespace

mrv_CUtilStreamCache::mrv_CUtilStreamCache(mrv_CUtilStream* child, int cacheSize)
    : mrv_CUtilStreamCache() {
  Assign(child, cacheSize);
}

mrv_CUtilStreamCache::~mrv_CUtilStreamCache() { Unassign(); }

void mrv_CUtilStreamCache::Unassign() {
  m_window.Reset();
  m_cacheSize = 0;
  m_base = 0;
  m_winPos = m_fill = 0;
  m_dirty = false;
  m_knownSize = m_childPos = 0;
  m_valid = false;
  m_name = mrv_CUtilStr();
  m_child.Reset();
}

void mrv_CUtilStreamCache::Assign(mrv_CUtilStream* child, int cacheSize) {
  // child may be the one held now, which Unassign lets go of.
  mrv_CUtilPtr<mrv_CUtilStream> held(child);
  Unassign();
  m_child = std::move(held);
  if (child != nullptr) {
    m_name = child->GetName();
    m_valid = child->IsValid();
  }
  if (m_valid) {
    m_knownSize = child->GetSize();
    m_childPos = child->GetPos();
  }
  if (cacheSize > 0) {
    m_window.Alloc(cacheSize);
    m_cacheSize = cacheSize;
  }
}

void mrv_CUtilStreamCache::ChildSeek(int64_t pos) {
  const int64_t childPos = m_childPos;
  // Should the child throw, where it stands is unknown.
  m_childPos = c_unknownPos;
  if (pos != childPos) m_child->SetPos(pos);
}

void mrv_CUtilStreamCache::ChildDone(int64_t pos, int size) {
  m_valid = m_child->IsValid();
  // A failed child may have moved by fewer bytes.
  m_childPos = m_valid ? pos + size : c_unknownPos;
}

void mrv_CUtilStreamCache::ChildRead(int64_t pos, int size, unsigned char* data) {
  if (m_child.IsEmpty()) {
    mrv_detail::ZeroBytes(data, size);
    return;
  }
  ChildSeek(pos);
  try {
    m_child->Read(size, data);
  } catch (...) {
    m_valid = false;  // as a child that reports instead leaves it
    throw;
  }
  ChildDone(pos, size);
}

void mrv_CUtilStreamCache::ChildWrite(int64_t pos, int size, const unsigned char* data) {
  if (m_child.IsEmpty()) return;
  ChildSeek(pos);
  try {
    m_child->Write(size, data);
  } catch (...) {
    m_valid = false;
    throw;
  }
  ChildDone(pos, size);
}

void mrv_CUtilStreamCache::WriteWindow() {
  if (!m_dirty || m_child.IsEmpty()) return;
  ChildWrite(m_base, m_fill, m_window);
  m_dirty = false;
  m_knownSize = std::max(m_knownSize, m_base + m_fill);
}

// The window holds the child's bytes only once the child has delivered
// them: a child that throws leaves an empty window and the cache invalid,
// never a window of bytes that were not read.
void mrv_CUtilStreamCache::SetWindow(int64_t base, int fill) {
  WriteWindow();
  m_winPos = 0;
  m_base = base;
  m_fill = 0;
  if (fill > 0) ChildRead(base, fill, m_window);
  m_fill = fill;
  m_knownSize = std::max(m_knownSize, base + fill);
}

void mrv_CUtilStreamCache::MoveWindow(int64_t base, int64_t pos) {
  base = std::max<int64_t>(base, 0);
  pos = std::max<int64_t>(pos, 0);
  if (pos < base || pos >= base + m_cacheSize) base = pos;
  const int offset = static_cast<int>(pos - base);
  int fill = 0;
  if (offset > 0) {
    // As much of a window as there is data (known or held), but up to pos.
    const int64_t end = std::max(m_knownSize, m_base + m_fill);
    fill = static_cast<int>(std::max<int64_t>(std::min<int64_t>(m_cacheSize, end - base), offset));
  }
  SetWindow(base, fill);
  m_winPos = offset;
}

void mrv_CUtilStreamCache::PutInWindow(int size, const unsigned char* data) {
  if (size <= 0) return;
  std::memcpy(m_window + m_winPos, data, static_cast<size_t>(size));
  m_winPos += size;
  m_fill = std::max(m_fill, m_winPos);
  m_dirty = true;
}

void mrv_CUtilStreamCache::ReadBlk(int size, unsigned char* data) {
  if (size <= 0) return;
  const int held = m_fill - m_winPos;
  if (held >= size) {
    std::memcpy(data, m_window + m_winPos, static_cast<size_t>(size));
    m_winPos += size;
    return;
  }
  CopyBytes(data, m_window + m_winPos, held);
  m_winPos = m_fill;
  data += held;
  const int rest = size - held;
  const int64_t pos = m_base + m_winPos;
  if (rest >= m_cacheSize) {
    WriteWindow();
    ChildRead(pos, rest, data);
    SetWindow(pos + rest, 0);
    return;
  }
  const int64_t fill = std::min<int64_t>(m_cacheSize, m_knownSize - pos);
  SetWindow(pos, static_cast<int>(std::max<int64_t>(fill, rest)));
  std::memcpy(data, m_window, static_cast<size_t>(rest));
  m_winPos = rest;
}

void mrv_CUtilStreamCache::WriteBlk(int size, const unsigned char* data) {
  if (size <= 0) return;
  const int room = m_cacheSize - m_winPos;
  if (room >= size) {
    PutInWindow(size, data);
    return;
  }
  if (size - room >= m_cacheSize) {
    // Filling the room first would split a large write into two child
    // calls; the child gets the same bytes in one.
    WriteWindow();
    const int64_t at = m_base + m_winPos;
    ChildWrite(at, size, data);
    SetWindow(at + size, 0);
    return;
  }
  PutInWindow(room, data);
  SetWindow(m_base + m_winPos, 0);
  PutInWindow(size - room, data + room);
}

int mrv_CUtilStreamCache::ReadPartial(int size, unsigned char* data) {
  const int n = static_cast<int>(std::clamp<int64_t>(GetRest(), 0, std::max(size, 0)));
  Read(n, data);
  return n;
}

int mrv_CUtilStreamCache::WritePartial(int size, const unsigned char* data) {
  Write(size, data);
  return std::max(size, 0);
}

void mrv_CUtilStreamCache::SetPos(int64_t pos) {
  if (pos >= m_base && pos <= m_base + m_fill) {
    m_winPos = static_cast<int>(pos - m_base);
    return;
  }
  // Back: half a window of look-behind. Forward within half a window of
  // the data: the window extends it without a gap.
  const int half = m_cacheSize / 2;
  int64_t base;
  if (pos < m_base) {
    pos = std::max<int64_t>(pos, 0);
    base = std::max<int64_t>(m_base - half, 0);
    if (pos < base) base = pos;
  } else {
    base = pos < m_base + m_fill + half ? m_base + m_fill : pos;
  }
  MoveWindow(base, pos);
}

int64_t mrv_CUtilStreamCache::GetSize() { return std::max(m_knownSize, m_base + m_fill); }

void mrv_CUtilStreamCache::Truncate() {
  if (m_child.IsEmpty()) return;
  m_fill = m_winPos;
  const int64_t pos = m_base + m_winPos;
  if (pos >= m_knownSize) return;
  ChildSeek(pos);
  m_child->Truncate();
  ChildDone(pos, 0);
  m_knownSize = pos;
}

bool mrv_CUtilStreamCache::IsEnd() { return m_winPos == m_fill && m_base + m_fill >= m_knownSize; }

void mrv_CUtilStreamCache::FlushCache() { WriteWindow(); }

void mrv_CUtilStreamCache::Flush() {
  if (!m_dirty) return;
  FlushCache();
  if (m_child.IsEmpty()) return;
  m_child->Flush();
  m_valid = m_child->IsValid();
}

void mrv_CUtilStreamCache::Close() {
  WriteWindow();
  if (!m_child.IsEmpty()) m_child->Close();
  Unassign();
}
