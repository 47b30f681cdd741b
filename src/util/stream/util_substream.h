#pragma once

#include <cstdint>

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/stream/util_stream.h"

// A fixed window [start, start + size) of the child, with a position of its
// own from 0 to size. Reading or writing past the window, a SetPos outside
// it and Truncate are reported (or thrown as a plain mrv_CUtilMsg without a
// handler); the transfer then keeps to the window: bytes read beyond it are
// 0, bytes written beyond it are dropped.
class MRV_UTIL_API mrv_CUtilSubStream : public mrv_CUtilStream {
 public:
  // An empty name becomes the child's, an empty context info the name.
  mrv_CUtilSubStream(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                     const mrv_CUtilStr& name, mrv_CUtilStream* child, int64_t start, int64_t size);
  ~mrv_CUtilSubStream() override;

  mrv_CUtilStr GetName() override { return m_name; }
  bool IsValid() override { return m_child && m_child->IsValid(); }
  void Close() override;
  void Read(int size, unsigned char* data) override;
  void Write(int size, const unsigned char* data) override;
  int ReadPartial(int size, unsigned char* data) override;
  int WritePartial(int size, const unsigned char* data) override;
  int64_t GetPos() override { return m_pos; }
  void SetPos(int64_t pos) override;
  int64_t GetSize() override { return m_size; }
  // The window never changes its size.
  void Truncate() override;
  int64_t GetRest() override { return m_size - m_pos; }
  bool IsEnd() override { return m_pos == m_size; }
  void Flush() override;

 private:
  // size cut to the window; 0 when nothing of it is left.
  int Fit(int size) const;
  // Moves the child to the position; the caller then transfers n bytes.
  void SeekChild(int n);
  void Fail(const char* code, const char* templ);

  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
  mrv_CUtilStr m_ctxInfo;
  mrv_CUtilStr m_name;
  mrv_CUtilPtr<mrv_CUtilStream> m_child;
  int64_t m_start = 0;
  int64_t m_size = 0;
  int64_t m_pos = 0;
};
