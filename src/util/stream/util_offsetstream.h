#pragma once

#include <cstdint>

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/stream/util_stream.h"

// Shows a child under its own name with positions and the size shifted
// down by a fixed offset: the child's byte at the offset is position 0.
// Transfers are the child's. It reports nothing; the child does.
class MRV_UTIL_API mrv_CUtilOffsetStream : public mrv_CUtilStream {
 public:
  mrv_CUtilOffsetStream(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                        mrv_CUtilStream* child, const mrv_CUtilStr& name, int64_t offset);
  ~mrv_CUtilOffsetStream() override;

  mrv_CUtilStr GetName() override { return m_name; }
  bool IsValid() override { return m_child && m_child->IsValid(); }
  void Close() override;
  void Read(int size, unsigned char* data) override;
  void Write(int size, const unsigned char* data) override;
  int ReadPartial(int size, unsigned char* data) override;
  int WritePartial(int size, const unsigned char* data) override;
  int64_t GetPos() override { return m_child ? m_child->GetPos() - m_offset : 0; }
  void SetPos(int64_t pos) override;
  int64_t GetSize() override { return m_child ? m_child->GetSize() - m_offset : 0; }
  void Truncate() override;
  int64_t GetRest() override { return m_child ? m_child->GetRest() : 0; }
  bool IsEnd() override { return !m_child || m_child->IsEnd(); }
  void Flush() override;

 private:
  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
  mrv_CUtilStr m_ctxInfo;
  mrv_CUtilPtr<mrv_CUtilStream> m_child;
  mrv_CUtilStr m_name;
  int64_t m_offset;
};
