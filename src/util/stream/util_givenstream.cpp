/*
 * Reads and writes within a fixed run of bytes owned by the caller. The inline methods in the
 * header take the single-byte case; other sizes, and calls at the end, come to the Blk methods
 * here. Overruns go through Fail, which reports only while the stream is valid. Losing validity
 * does not block access: later calls still move the bytes that fit.
 */
#include "util/stream/util_givenstream.h"

#include <algorithm>
#include <cstring>

#include "util/base/util_msgutil.h"
#include "util/stream/util_membytes.h"

using mrv_detail::CopyBytes;

namespace {

// Messages: info 0 the context info, info 1 the name. The range and size
// messages call the stream "Fixed".
constexpr char c_codeReadExceedEof[] = "util/stream/util_givenstream.read_exceed_eof";
constexpr char c_templReadExceedEof[] = "Given memory stream \"[1]\": Read exceeds end of file.";
constexpr char c_codeWriteExceedEof[] = "util/stream/util_givenstream.write_exceed_eof";
constexpr char c_templWriteExceedEof[] = "Given memory stream \"[1]\": Write exceeds end of file.";
constexpr char c_codeSetPosRange[] = "util/stream/util_givenstream.set_pos_range";
constexpr char c_templSetPosRange[] = "Fixed memory stream \"[1]\": SetPos out of range.";
constexpr char c_codeSetSize[] = "util/stream/util_givenstream.set_size";
constexpr char c_templSetSize[] = "Fixed memory stream \"[1]\": SetSize is not possible.";

}  // namespace

mrv_CUtilGivenStream::mrv_CUtilGivenStream(mrv_CUtilMsgHandler* handler,
                                           const mrv_CUtilStr& ctxInfo, const mrv_CUtilStr& name,
                                           int size, unsigned char* data)
    : m_handler(handler), m_ctxInfo(ctxInfo), m_name(name) {
  // Otherwise the defaults stay: no data, size 0, invalid, so that later failures are silent. Size
  // 0 with a buffer is valid.
  if (size >= 0 && data != nullptr) {
    m_data = data;
    m_size = size;
    m_valid = true;
  }
}

mrv_CUtilGivenStream::~mrv_CUtilGivenStream() = default;

void mrv_CUtilGivenStream::Fail(const char* code, const char* templ) {
  if (!m_valid) return;
  // Cleared before the report, so the stream is invalid even when the report throws.
  m_valid = false;
  mrv_UtilMsgReportOrThrow(m_handler, mrv_CUtilMsg(code, templ, {m_ctxInfo, m_name}));
}

void mrv_CUtilGivenStream::ReadBlk(int size, unsigned char* data) {
  if (size <= 0) return;
  const int rest = m_size - m_pos;
  if (rest >= size) {
    std::memcpy(data, m_data + m_pos, size);
    m_pos += size;
    return;
  }
  Fail(c_codeReadExceedEof, c_templReadExceedEof);
  // Reached when Fail returns: the buffer gets the bytes left, then zeros, and the position moves
  // to the end.
  mrv_detail::ReadShortAt(m_data, m_size, m_pos, size, data);
}

void mrv_CUtilGivenStream::WriteBlk(int size, const unsigned char* data) {
  if (size <= 0) return;
  const int room = m_size - m_pos;
  if (room >= size) {
    std::memcpy(m_data + m_pos, data, size);
    m_pos += size;
    return;
  }
  Fail(c_codeWriteExceedEof, c_templWriteExceedEof);
  // Keeps what fits: of 8 bytes with room for 3, the first 3 are stored and 5 dropped. CopyBytes
  // also covers a stream without a buffer, where room is 0.
  CopyBytes(m_data + m_pos, data, room);
  m_pos = m_size;
}

int mrv_CUtilGivenStream::ReadPartialBlk(int size, unsigned char* data) {
  return mrv_detail::ReadPartialAt(m_data, m_size, m_pos, size, data);
}

int mrv_CUtilGivenStream::WritePartial(int size, const unsigned char* data) {
  // Running out of room is no failure here; the count tells. A negative size gives 0 as well.
  const int n = std::min(size, m_size - m_pos);
  if (n <= 0) return 0;
  std::memcpy(m_data + m_pos, data, n);
  m_pos += n;
  return n;
}

void mrv_CUtilGivenStream::SetPos(int64_t pos) {
  // The end itself is a legal position. The test is made in 64 bits, before the cast could cut the
  // value; a position out of range leaves m_pos alone.
  if (pos >= 0 && pos <= m_size) {
    m_pos = static_cast<int>(pos);
    return;
  }
  Fail(c_codeSetPosRange, c_templSetPosRange);
}

void mrv_CUtilGivenStream::Truncate() { Fail(c_codeSetSize, c_templSetSize); }
