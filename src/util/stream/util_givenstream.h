#pragma once

#include <cstdint>

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/stream/util_stream.h"

// A window over bytes that the caller owns and keeps alive; its size never
// changes. A stream given no buffer (or a negative size) is empty and
// invalid from the start. Reading or writing past the end, a bad SetPos and
// Truncate fail softly: the first failure is reported (or thrown as a plain
// mrv_CUtilMsg without a handler) and makes the stream invalid; later ones
// are silent. Either way the operation does its fallback.
class MRV_UTIL_API mrv_CUtilGivenStream : public mrv_CUtilStream {
 public:
  mrv_CUtilGivenStream(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                       const mrv_CUtilStr& name, int size, unsigned char* data);
  ~mrv_CUtilGivenStream() override;

  mrv_CUtilStr GetName() override { return m_name; }
  bool IsValid() override { return m_valid; }
  void Close() override {}
  // A single byte that is there costs one test; the rest goes out of line.
  // Final, so that callers holding a given stream get them inline. Each
  // stores the byte before the position, so that a caller's loop can keep
  // the position in a register.
  void Read(int size, unsigned char* data) final {
    const int pos = m_pos;
    if (size == 1 && pos < m_size) {
      *data = m_data[pos];
      m_pos = pos + 1;
      return;
    }
    ReadBlk(size, data);
  }
  void Write(int size, const unsigned char* data) final {
    const int pos = m_pos;
    if (size == 1 && pos < m_size) {
      m_data[pos] = *data;
      m_pos = pos + 1;
      return;
    }
    WriteBlk(size, data);
  }
  // One byte that is there costs one test: text streams read this way.
  int ReadPartial(int size, unsigned char* data) final {
    const int pos = m_pos;
    if (size == 1 && pos < m_size) {
      *data = m_data[pos];
      m_pos = pos + 1;
      return 1;
    }
    return ReadPartialBlk(size, data);
  }
  int WritePartial(int size, const unsigned char* data) override;
  int64_t GetPos() override { return m_pos; }
  void SetPos(int64_t pos) override;
  int64_t GetSize() override { return m_size; }
  // The size is fixed: always a failure.
  void Truncate() override;
  int64_t GetRest() override { return m_size - m_pos; }
  bool IsEnd() override { return m_pos >= m_size; }
  void Flush() override {}

 private:
  void ReadBlk(int size, unsigned char* data);
  int ReadPartialBlk(int size, unsigned char* data);
  void WriteBlk(int size, const unsigned char* data);
  void Fail(const char* code, const char* templ);

  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
  mrv_CUtilStr m_ctxInfo;
  mrv_CUtilStr m_name;
  unsigned char* m_data = nullptr;
  int m_size = 0;
  int m_pos = 0;
  bool m_valid = false;
};
