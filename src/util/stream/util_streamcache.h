#pragma once

#include <cstdint>

#include "util/base/util_config.h"
#include "util/base/util_ownarray.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/stream/util_stream.h"

// One read/write window in front of a child stream. Reads and writes smaller
// than the window are buffer copies; the child is called only to fill or
// write back whole windows, and transfers at least as large as the window
// go straight to the child. The child's position is set only when it differs
// from where the child already stands. Seeking back a little keeps half a
// window of look-behind; seeking forward within half a window of the data
// extends it without a gap.
//
// The cache reports nothing itself: failures are the child's, and IsValid
// follows the child's after every child call. A dirty window is written by
// Flush, FlushCache and Close, never by the destructor or Assign.
class MRV_UTIL_API mrv_CUtilStreamCache : public mrv_CUtilStream {
 public:
  static constexpr int c_defaultCacheSize = 4096;

  // Unassigned: no child, no window, invalid.
  mrv_CUtilStreamCache() = default;
  mrv_CUtilStreamCache(mrv_CUtilStream* child, int cacheSize);
  ~mrv_CUtilStreamCache() override;

  // Drops everything (a dirty window is lost) and caches child with a window
  // of cacheSize bytes; 0 or less gives no window.
  void Assign(mrv_CUtilStream* child, int cacheSize);

  mrv_CUtilStr GetName() override { return m_name; }
  void SetName(const mrv_CUtilStr& name) { m_name = name; }
  int GetCacheSize() const { return m_cacheSize; }
  mrv_CUtilStream* GetChild() const { return m_child; }

  bool IsValid() override { return m_valid; }
  void Close() override;
  // A byte inside the window costs one test; the rest goes out of line.
  // Final, so that callers holding a cache get them inline.
  void Read(int size, unsigned char* data) final {
    const int pos = m_winPos;
    if (size == 1 && pos < m_fill) {
      *data = m_window[pos];
      m_winPos = pos + 1;
      return;
    }
    ReadBlk(size, data);
  }
  void Write(int size, const unsigned char* data) final {
    const int pos = m_winPos;
    if (size == 1 && pos < m_cacheSize) {
      m_window[pos] = *data;
      m_winPos = pos + 1;
      if (pos >= m_fill) m_fill = pos + 1;
      m_dirty = true;
      return;
    }
    WriteBlk(size, data);
  }
  // Up to the end as the cache knows it: reaching it is no failure.
  int ReadPartial(int size, unsigned char* data) override;
  int WritePartial(int size, const unsigned char* data) override;
  int64_t GetPos() override { return m_base + m_winPos; }
  void SetPos(int64_t pos) override;
  int64_t GetSize() override;
  void Truncate() override;
  int64_t GetRest() override { return GetSize() - GetPos(); }
  bool IsEnd() override;
  void Flush() override;

  // Writes a dirty window to the child.
  void FlushCache();

 private:
  void ReadBlk(int size, unsigned char* data);
  void WriteBlk(int size, const unsigned char* data);
  // Back to unassigned; a dirty window is lost.
  void Unassign();
  // Child calls at a child position: the child's SetPos only when it stands
  // elsewhere. Without a child, reads give zeros and writes do nothing.
  void ChildSeek(int64_t pos);
  void ChildRead(int64_t pos, int size, unsigned char* data);
  void ChildWrite(int64_t pos, int size, const unsigned char* data);
  // After a child call that moved size bytes from pos.
  void ChildDone(int64_t pos, int size);
  void WriteWindow();
  // Writes the window, then holds fill bytes from the child at base.
  void SetWindow(int64_t base, int fill);
  // A new window at about base that holds pos.
  void MoveWindow(int64_t base, int64_t pos);
  // Copies into the window at its position, which advances.
  void PutInWindow(int size, const unsigned char* data);

  mrv_CUtilStr m_name;
  mrv_CUtilPtr<mrv_CUtilStream> m_child;
  // The child's size as far as the cache knows it, and where the child's
  // own position stands (negative when unknown).
  int64_t m_knownSize = 0;
  int64_t m_childPos = 0;
  // The window holds m_fill bytes of the child from m_base on.
  mrv_CUtilOwnArray<unsigned char> m_window;
  int64_t m_base = 0;
  int m_cacheSize = 0;
  int m_winPos = 0;
  int m_fill = 0;
  bool m_valid = false;
  bool m_dirty = false;
};
