#pragma once

#include <cstdint>

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/stream/util_fifostream.h"
#include "util/stream/util_readahead.h"
#include "util/stream/util_stream.h"

// The set-up that the read and write buffers share: a first-in first-out
// buffer, named after the child and reserved for the buffer size, between
// the user and a slow child. No buffer for a size of 0 or less: then the
// child's own transfers are used. Neither has a position or a size. Valid
// follows the child's IsValid after every call to the child. Neither locks.
class MRV_UTIL_API mrv_CUtilStreamBufBase : public mrv_CUtilStream {
 public:
  ~mrv_CUtilStreamBufBase() override;

  mrv_CUtilStr GetName() override { return GetNameOf(m_child); }
  bool IsValid() override { return m_valid; }
  int64_t GetPos() override { return 0; }
  void SetPos(int64_t) override {}
  int64_t GetSize() override { return 0; }
  void Truncate() override {}

 protected:
  // With grow set the buffer may grow beyond its size.
  mrv_CUtilStreamBufBase(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                         mrv_CUtilStream* child, int bufSize, bool grow);

  int Buffered() const { return m_buf ? m_buf->GetAvail() : 0; }
  void Refresh() { m_valid = m_child && m_child->IsValid(); }

  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
  mrv_CUtilStr m_ctxInfo;
  mrv_CUtilPtr<mrv_CUtilStream> m_child;
  int m_bufSize;
  bool m_grow;
  mrv_CUtilPtr<mrv_CUtilFifoStream> m_buf;
  bool m_valid = false;
};

// Reads a slow child (a network connection) through a buffer that PollRead
// tops up with what the child has at once. Writing does nothing.
class MRV_UTIL_API mrv_CUtilStreamReadBuf : public mrv_CUtilStreamBufBase,
                                            public mrv_CUtilStreamArriving {
 public:
  mrv_CUtilStreamReadBuf(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                         mrv_CUtilStream* child, int bufSize, bool grow);
  ~mrv_CUtilStreamReadBuf() override;

  void Close() override;
  // Waits for the child when the buffer runs dry.
  void Read(int size, unsigned char* data) override;
  void Write(int, const unsigned char*) override {}
  int ReadPartial(int size, unsigned char* data) override;
  int WritePartial(int, const unsigned char*) override { return 0; }
  int64_t GetRest() override;
  // With a buffer: nothing buffered and nothing at hand in the child.
  bool IsEnd() override;
  void Flush() override {}

  // Tops up the buffer from the child without waiting.
  void PollRead();
  int GetAvail() const { return Buffered(); }
};

// Writes to a slow child through a buffer that PollWrite hands on as far as
// the child takes bytes at once. Destroying it drops pending bytes: Flush or
// Close first. Reading delivers zeros.
class MRV_UTIL_API mrv_CUtilStreamWriteBuf : public mrv_CUtilStreamBufBase {
 public:
  mrv_CUtilStreamWriteBuf(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                          mrv_CUtilStream* child, int bufSize, bool grow);
  ~mrv_CUtilStreamWriteBuf() override;

  // Both write the pending bytes first.
  void Close() override;
  void Flush() override;
  void Read(int size, unsigned char* data) override;
  // Waits for the child when the buffer is full.
  void Write(int size, const unsigned char* data) override;
  int ReadPartial(int, unsigned char*) override { return 0; }
  // Takes no more than the free room.
  int WritePartial(int size, const unsigned char* data) override;
  int64_t GetRest() override { return 0; }
  bool IsEnd() override { return true; }

  int GetPending() const { return Buffered(); }
  // With grow set always the buffer size.
  int GetFree() const;
  // Hands pending bytes to the child without waiting.
  void PollWrite();
  // Writes all pending bytes to the child, waiting.
  void FlushBuf();
};
