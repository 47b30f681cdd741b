/*
 * Keeps a growing array of bytes with one position for both reading and writing. Writes go through
 * ExtendFor, which raises the data size when they pass its end, and SetDataSize, which enlarges
 * the array through SetAlloc when the allocation is too small. The order 0 <= m_pos <= m_dataSize
 * <= m_alloc is what the pointer arithmetic relies on. Reading past the end goes through Fail,
 * which reports once.
 */
#include "util/stream/util_memstream.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "sys/sys_alloc.h"
#include "util/base/util_msgutil.h"
#include "util/stream/util_membytes.h"

using mrv_detail::CopyBytes;

namespace {

// Messages: info 0 the context info, info 1 the name.
constexpr char c_codeReadExceedEof[] = "util/stream/util_memstream.read_exceed_eof";
constexpr char c_templReadExceedEof[] = "Dynamic memory stream \"[1]\": Read exceeds end of file.";
constexpr char c_codeSetPosRange[] = "util/stream/util_memstream.set_pos_range";
constexpr char c_templSetPosRange[] = "Dynamic memory stream \"[1]\": SetPos out of range.";
constexpr char c_codeCopyToExceedEof[] = "util/stream/util_memstream.copyto_exceed_eof";
constexpr char c_templCopyToExceedEof[] =
    "Dynamic memory stream \"[1]\": CopyTo exceeds end of file.";

constexpr int c_minGrowAlloc = 64;

// The widths of the typed values as single moves, not calls.
void CopyBlk(unsigned char* dest, const unsigned char* src, int n) {
  switch (n) {
    case 2:
      std::memcpy(dest, src, 2);
      return;
    case 4:
      std::memcpy(dest, src, 4);
      return;
    case 8:
      std::memcpy(dest, src, 8);
      return;
    default:
      std::memcpy(dest, src, n);
  }
}

}  // namespace

mrv_CUtilMemStream::mrv_CUtilMemStream(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                                       const mrv_CUtilStr& name)
    : m_handler(handler), m_ctxInfo(ctxInfo), m_name(name) {}

mrv_CUtilMemStream::~mrv_CUtilMemStream() = default;

void mrv_CUtilMemStream::Fail(const char* code, const char* templ) {
  if (!m_valid) return;
  // Cleared before the report, which may throw; the test above silences later failures.
  m_valid = false;
  mrv_UtilMsgReportOrThrow(m_handler, mrv_CUtilMemStreamError(code, templ, {m_ctxInfo, m_name}));
}

void mrv_CUtilMemStream::ReadBlk(int size, unsigned char* data) {
  if (size <= 0) return;
  const int rest = m_dataSize - m_pos;
  if (rest >= size) {
    CopyBlk(data, m_data + m_pos, size);
    m_pos += size;
    return;
  }
  Fail(c_codeReadExceedEof, c_templReadExceedEof);
  // Delivers the bytes left and fills up with zeros: a read of 8 with 3 left gives 3 bytes and 5
  // zeros.
  mrv_detail::ReadShortAt(m_data, m_dataSize, m_pos, size, data);
}

void mrv_CUtilMemStream::WriteBlk(int size, const unsigned char* data) {
  if (size <= 0) return;
  // Must come before m_data + m_pos is formed, since growing replaces the array.
  ExtendFor(size);
  CopyBlk(m_data + m_pos, data, size);
  m_pos += size;
}

int mrv_CUtilMemStream::ReadPartialBlk(int size, unsigned char* data) {
  return mrv_detail::ReadPartialAt(m_data, m_dataSize, m_pos, size, data);
}

// Takes all bytes or none, as the stream grows on demand; a short count does not occur.
int mrv_CUtilMemStream::WritePartial(int size, const unsigned char* data) {
  if (size <= 0) return 0;
  WriteBlk(size, data);
  return size;
}

void mrv_CUtilMemStream::SetPos(int64_t pos) {
  if (pos >= 0 && pos <= m_dataSize) {
    m_pos = static_cast<int>(pos);
    return;
  }
  Fail(c_codeSetPosRange, c_templSetPosRange);
}

void mrv_CUtilMemStream::SetAlloc(int alloc) {
  // Never cuts off data: a request below the data size, such as 0, trims the allocation to just
  // that size.
  const int newAlloc = std::max(alloc, m_dataSize);
  mrv_CUtilOwnArray<unsigned char> newData;
  if (newAlloc > 0) {
    newData.Alloc(newAlloc);
    CopyBytes(newData, m_data, m_dataSize);
  }
  // The old array is replaced only after its bytes are copied. With nothing to hold, newData stays
  // unallocated.
  m_data.Assign(newData.Take());
  m_alloc = newAlloc;
}

void mrv_CUtilMemStream::SetDataSize(int size) {
  // A negative size would put the position and the data before the array.
  size = std::max(size, 0);
  if (m_alloc < size) {
    // Doubling is capped at the largest int, which still holds size.
    const int64_t grown =
        std::max<int64_t>({2 * static_cast<int64_t>(m_alloc), c_minGrowAlloc, size});
    // Runs while m_dataSize is still the old size, because SetAlloc copies that many bytes from
    // the old array. From an allocation of 64, size 100 gives 128 and size 300 gives 300.
    SetAlloc(static_cast<int>(std::min<int64_t>(grown, INT_MAX)));
  }
  m_dataSize = size;
  // Shrinking pulls the position back to the new end but keeps the allocation. Bytes added by
  // growing are not set here.
  if (m_pos > size) m_pos = size;
}

void mrv_CUtilMemStream::ExtendFor(int size) {
  // Overwriting inside the data needs no growth. With position 90 and data size 100, 10 bytes fit
  // as they are, while 20 raise the size to 110.
  if (m_dataSize - m_pos >= size) return;
  // Data beyond the int range is an impossible size.
  if (size > INT_MAX - m_pos) mrv_SysBadAlloc();
  SetDataSize(m_pos + size);
}

void mrv_CUtilMemStream::CopyTo(int size, mrv_CUtilStream* dest) {
  if (size <= 0 || dest == nullptr) return;
  const int rest = m_dataSize - m_pos;
  if (rest < size) {
    Fail(c_codeCopyToExceedEof, c_templCopyToExceedEof);
    // Unlike a read, a short copy adds no zeros: dest gets only the bytes that are left.
    size = rest;
  }
  dest->Write(size, m_data + m_pos);
  m_pos += size;
}

int mrv_CUtilMemStream::CopyPartialTo(int size, mrv_CUtilStream* dest) {
  if (size <= 0 || dest == nullptr) return 0;
  // The position moves by what dest took, so the bytes it refused can be offered again.
  const int n = dest->WritePartial(std::min(size, m_dataSize - m_pos), m_data + m_pos);
  m_pos += n;
  return n;
}

void mrv_CUtilMemStream::CopyFrom(int size, mrv_CUtilStream* src) {
  if (size <= 0 || src == nullptr) return;
  ExtendFor(size);
  // src writes straight into the array, without a buffer between. The position moves only once
  // Read has returned.
  src->Read(size, m_data + m_pos);
  m_pos += size;
}

int mrv_CUtilMemStream::CopyPartialFrom(int size, mrv_CUtilStream* src) {
  if (size <= 0 || src == nullptr) return 0;
  ExtendFor(size);
  const int n = src->ReadPartial(size, m_data + m_pos);
  m_pos += n;
  return n;
}
