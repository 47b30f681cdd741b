#pragma once

#include <cstdint>
#include <cstring>

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ownarray.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/stream/util_stream.h"

// A growable stream that owns its bytes. Writing never fails: past the end
// it extends the data. Reading past the end, a bad SetPos and a CopyTo past
// the end fail softly: the first failure is reported (or thrown as
// mrv_CUtilMemStreamError without a handler) and makes the stream invalid;
// later ones are silent. Either way the operation does its fallback.
class MRV_UTIL_API mrv_CUtilMemStream : public mrv_CUtilStream {
 public:
  mrv_CUtilMemStream(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                     const mrv_CUtilStr& name);
  ~mrv_CUtilMemStream() override;

  mrv_CUtilStr GetName() override { return m_name; }
  bool IsValid() override { return m_valid; }
  void Close() override {}
  // A single byte that is there costs one test; the typed values of
  // mrv_CUtilStreamBin that are there a few more; the rest goes out of line.
  // Final, so that callers holding a memory stream get them inline. Each
  // stores the bytes before the counts, so that a caller's loop can keep
  // the counts in registers.
  void Read(int size, unsigned char* data) final {
    const int pos = m_pos;
    if (size == 1 && pos < m_dataSize) {
      *data = m_data[pos];
      m_pos = pos + 1;
      return;
    }
    if (size > 1 && size <= 8 && size <= m_dataSize - pos) {
      std::memcpy(data, m_data + pos, static_cast<size_t>(size));
      m_pos = pos + size;
      return;
    }
    ReadBlk(size, data);
  }
  void Write(int size, const unsigned char* data) final {
    const int pos = m_pos;
    if (size == 1 && pos < m_dataSize) {
      m_data[pos] = *data;
      m_pos = pos + 1;
      return;
    }
    // Appending a byte within the allocation (the position is at the end).
    if (size == 1 && m_dataSize < m_alloc) {
      m_data[pos] = *data;
      m_dataSize = pos + 1;
      m_pos = pos + 1;
      return;
    }
    // A few bytes (a typed value, a UTF-8 character) within the allocation.
    if (size > 1 && size <= 8 && size <= m_alloc - pos) {
      std::memcpy(m_data + pos, data, static_cast<size_t>(size));
      if (pos + size > m_dataSize) m_dataSize = pos + size;
      m_pos = pos + size;
      return;
    }
    WriteBlk(size, data);
  }
  // One byte that is there costs one test: text streams read this way.
  int ReadPartial(int size, unsigned char* data) final {
    const int pos = m_pos;
    if (size == 1 && pos < m_dataSize) {
      *data = m_data[pos];
      m_pos = pos + 1;
      return 1;
    }
    return ReadPartialBlk(size, data);
  }
  int WritePartial(int size, const unsigned char* data) override;
  int64_t GetPos() override { return m_pos; }
  void SetPos(int64_t pos) override;
  int64_t GetSize() override { return m_dataSize; }
  void Truncate() override { m_dataSize = m_pos; }
  int64_t GetRest() override { return m_dataSize - m_pos; }
  bool IsEnd() override { return m_pos >= m_dataSize; }
  // Shrinks the allocation to the data.
  void Flush() override { SetAlloc(m_dataSize); }

  int GetAlloc() const { return m_alloc; }
  int GetDataSize() const { return m_dataSize; }
  // Valid until the next operation that reallocates.
  unsigned char* GetData() { return m_data; }
  const unsigned char* GetData() const { return m_data; }

  // Reallocates to max(alloc, data size), always, even to the same size.
  void SetAlloc(int alloc);
  // Grows the allocation by at least doubling (from 64) when it is too
  // small; lowers the position to the new size. Gained bytes are undefined.
  void SetDataSize(int size);

  // Moves bytes from the position into dest (Write) or from src (Read) to
  // the position. CopyTo past the end fails like Read and copies the rest.
  void CopyTo(int size, mrv_CUtilStream* dest);
  int CopyPartialTo(int size, mrv_CUtilStream* dest);
  void CopyFrom(int size, mrv_CUtilStream* src);
  // The data grows to position + size even when src delivers fewer bytes.
  int CopyPartialFrom(int size, mrv_CUtilStream* src);

 private:
  // Out of line even in the out-of-line copy of Read, so that its one-byte
  // path saves no registers.
  [[gnu::noinline]] void ReadBlk(int size, unsigned char* data);
  int ReadPartialBlk(int size, unsigned char* data);
  void WriteBlk(int size, const unsigned char* data);
  // Makes room for size bytes at the position.
  void ExtendFor(int size);
  void Fail(const char* code, const char* templ);

  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
  mrv_CUtilStr m_ctxInfo;
  mrv_CUtilStr m_name;
  mrv_CUtilOwnArray<unsigned char> m_data;
  // The allocation sits between the data size and the position, so that
  // the compiler does not merge the two stores of an append into one wide
  // store, which later narrow loads of each cannot take quickly.
  int m_dataSize = 0;
  int m_alloc = 0;
  int m_pos = 0;
  bool m_valid = true;
};
