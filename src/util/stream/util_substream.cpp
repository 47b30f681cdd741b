/*
 * Maps a range of a child stream onto positions that start at 0. Each transfer is first cut to
 * what is left of the window, then the child is moved to start plus position, and only then are
 * bytes moved. The child's own position is therefore never relied on between calls. The checked
 * calls report an overrun and pass the remainder to the partial ones, which shorten silently.
 */
#include "util/stream/util_substream.h"

#include <algorithm>

#include "util/base/util_msgutil.h"
#include "util/stream/util_membytes.h"

namespace {

// Messages: info 0 the context info, info 1 the sub-stream's name.
constexpr char c_codeReadExceedEof[] = "util/stream/util_substream.read_exceed_eof";
constexpr char c_templReadExceedEof[] = "Sub-stream \"[1]\": Read exceeds eof.";
constexpr char c_codeWriteExceedEof[] = "util/stream/util_substream.write_exceed_eof";
constexpr char c_templWriteExceedEof[] = "Sub-stream \"[1]\": Write exceeds eof.";
constexpr char c_codeSetPosRange[] = "util/stream/util_substream.set_pos_range";
constexpr char c_templSetPosRange[] = "Sub-stream \"[1]\": SetPos out of range.";
constexpr char c_codeSetSize[] = "util/stream/util_substream.set_size";
constexpr char c_templSetSize[] = "Sub-stream \"[1]\": SetSize is not possible.";

}  // namespace

mrv_CUtilSubStream::mrv_CUtilSubStream(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                                       const mrv_CUtilStr& name, mrv_CUtilStream* child,
                                       int64_t start, int64_t size)
    : m_handler(handler),
      m_ctxInfo(ctxInfo),
      m_name(name.IsEmpty() ? GetNameOf(child) : name),
      m_child(child) {
  // Done in the body because m_ctxInfo is declared, and so initialised, before m_name.
  if (m_ctxInfo.IsEmpty()) m_ctxInfo = m_name;
  // Without a child the size stays 0, so Fit gives 0 and SeekChild never dereferences the null
  // pointer.
  if (!child) return;
  m_start = start;
  // A negative window would never reach its end.
  m_size = std::max<int64_t>(size, 0);
}

mrv_CUtilSubStream::~mrv_CUtilSubStream() = default;

void mrv_CUtilSubStream::Fail(const char* code, const char* templ) {
  mrv_UtilMsgReportOrThrow(m_handler, mrv_CUtilMsg(code, templ, {m_ctxInfo, m_name}));
}

void mrv_CUtilSubStream::Close() {
  if (m_child) m_child->Close();
}

void mrv_CUtilSubStream::Flush() {
  if (m_child) m_child->Flush();
}

int mrv_CUtilSubStream::Fit(int size) const {
  // Needs m_pos <= m_size, which SetPos and the cut transfers keep. With size 10 and position 7,
  // Fit(5) is 3; a negative size gives 0. The result never exceeds a positive size, so the cast
  // cannot overflow.
  return static_cast<int>(std::clamp<int64_t>(size, 0, m_size - m_pos));
}

// The position advances before the transfer, so n must already come from Fit, and the position
// stays advanced if the child's call throws.
void mrv_CUtilSubStream::SeekChild(int n) {
  m_child->SetPos(m_start + m_pos);
  m_pos += n;
}

int mrv_CUtilSubStream::ReadPartial(int size, unsigned char* data) {
  const int n = Fit(size);
  if (n == 0) return 0;
  SeekChild(n);
  m_child->Read(n, data);
  return n;
}

int mrv_CUtilSubStream::WritePartial(int size, const unsigned char* data) {
  const int n = Fit(size);
  if (n == 0) return 0;
  SeekChild(n);
  m_child->Write(n, data);
  return n;
}

void mrv_CUtilSubStream::Read(int size, unsigned char* data) {
  if (size <= 0) return;
  const int n = Fit(size);
  if (n < size) {
    Fail(c_codeReadExceedEof, c_templReadExceedEof);
    // Zeroes only the tail: with 3 of 5 bytes left, data[3] and data[4] become 0 and the child
    // fills the first three below.
    mrv_detail::ZeroBytes(data + n, size - n);
  }
  ReadPartial(n, data);
}

void mrv_CUtilSubStream::Write(int size, const unsigned char* data) {
  if (size <= 0) return;
  const int n = Fit(size);
  if (n < size) Fail(c_codeWriteExceedEof, c_templWriteExceedEof);
  WritePartial(n, data);
}

void mrv_CUtilSubStream::SetPos(int64_t pos) {
  // The end itself is a valid position. The child is not touched here, and a rejected position
  // leaves the old one in place.
  if (pos >= 0 && pos <= m_size) {
    m_pos = pos;
    return;
  }
  Fail(c_codeSetPosRange, c_templSetPosRange);
}

void mrv_CUtilSubStream::Truncate() { Fail(c_codeSetSize, c_templSetSize); }
