#pragma once

#include <cstdint>

#include "util/base/util_config.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/stream/util_stream.h"

// Gives one of several users of a child a position of its own: each
// transfer first moves the child to it. Positioning only moves the own
// position. It reports nothing; the child does.
class MRV_UTIL_API mrv_CUtilDecoupleStream : public mrv_CUtilStream {
 public:
  explicit mrv_CUtilDecoupleStream(mrv_CUtilStream* child);
  ~mrv_CUtilDecoupleStream() override;

  mrv_CUtilStr GetName() override { return GetNameOf(m_child); }
  bool IsValid() override { return m_child && m_child->IsValid(); }
  void Close() override;
  void Read(int size, unsigned char* data) override;
  void Write(int size, const unsigned char* data) override;
  int ReadPartial(int size, unsigned char* data) override;
  int WritePartial(int size, const unsigned char* data) override;
  int64_t GetPos() override { return m_pos; }
  void SetPos(int64_t pos) override;
  int64_t GetSize() override { return m_child ? m_child->GetSize() : 0; }
  // Cuts the child at the own position.
  void Truncate() override;
  int64_t GetRest() override { return m_child ? m_child->GetSize() - m_pos : 0; }
  // Also at the end when another user cut the child below the own position.
  bool IsEnd() override { return !m_child || m_pos >= m_child->GetSize(); }
  void Flush() override;

 private:
  mrv_CUtilPtr<mrv_CUtilStream> m_child;
  int64_t m_pos = 0;
};
