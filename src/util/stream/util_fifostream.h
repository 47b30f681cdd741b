#pragma once

#include <cstdint>

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ownarray.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/stream/util_stream.h"

// A first-in first-out ring: what is written is read back in order. The
// ring grows (at least doubling) when a write needs more room; one byte
// always stays empty, so it holds at most capacity - 1 bytes. It has no
// position or size: GetPos, SetPos, GetSize and Truncate, and reading more
// than it holds, are fatal (reported as fatal, then thrown as a plain
// mrv_CUtilMsg even with a handler). Always valid.
//
// Not synchronised. A producer and a consumer on two threads must hold one
// lock around every call, since growth moves both indices.
class MRV_UTIL_API mrv_CUtilFifoStream : public mrv_CUtilStream {
 public:
  mrv_CUtilFifoStream(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                      const mrv_CUtilStr& name);
  ~mrv_CUtilFifoStream() override;

  mrv_CUtilStr GetName() override { return m_name; }
  bool IsValid() override { return true; }
  void Close() override {}
  void Read(int size, unsigned char* data) override;
  void Write(int size, const unsigned char* data) override;
  int ReadPartial(int size, unsigned char* data) override;
  int WritePartial(int size, const unsigned char* data) override;
  [[noreturn]] int64_t GetPos() override;
  [[noreturn]] void SetPos(int64_t pos) override;
  [[noreturn]] int64_t GetSize() override;
  [[noreturn]] void Truncate() override;
  int64_t GetRest() override { return GetAvail(); }
  // By the fill, not by equal indices: an emptied ring can leave them apart.
  bool IsEnd() override { return GetAvail() == 0; }
  void Flush() override {}

  // Bytes held.
  int GetAvail() const { return m_write >= m_read ? m_write - m_read : m_write - m_read + m_cap; }
  // The most the ring holds without growing.
  int GetReserved() const { return m_cap - 1; }
  // Reallocates to hold n bytes (never fewer than it holds).
  void SetReserved(int n);
  // Empties the ring and keeps the allocation.
  void Clear() { m_read = m_write = 0; }
  // Empties the ring and frees it.
  void Reset();

  // Moves held bytes to dest (Write / WritePartial) or bytes of src (Read /
  // ReadPartial) into the ring, in one piece or two where the ring wraps.
  void CopyTo(int size, mrv_CUtilStream* dest);
  int CopyPartialTo(int size, mrv_CUtilStream* dest);
  void CopyFrom(int size, mrv_CUtilStream* src);
  int CopyPartialFrom(int size, mrv_CUtilStream* src);

 private:
  int GetFree() const { return m_cap - 1 - GetAvail(); }
  // Grows so that size more bytes fit.
  void GrowFor(int size);
  // Moves the held bytes to the start of a new ring of cap bytes.
  void Realloc(int cap);
  [[noreturn]] void Fatal(const char* code, const char* templ);

  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
  mrv_CUtilStr m_ctxInfo;
  mrv_CUtilStr m_name;
  mrv_CUtilOwnArray<unsigned char> m_ring;
  int m_cap = 0;
  // Both run from 0 to the capacity, and reach it when a piece ends at the
  // end of the ring. Nothing is held when they are equal, nor when the read
  // index stands at the end and the write index at the start.
  int m_write = 0;
  int m_read = 0;
};
