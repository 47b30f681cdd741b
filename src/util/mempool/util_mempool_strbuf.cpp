/*
 * Edits a growable text whose characters lie in a pool, which is passed to the calls that may
 * allocate. Insertions and deletions go through OpenGap, which clamps the range, makes room and
 * shifts the tail; the number appenders write straight behind the text and then take in the new
 * length. Reallocate moves the text to a new piece and leaves the old one as it is, so pointers
 * into the old piece stay readable but see no later edits. m_len leaves out the terminator, and so
 * does m_reserved, although the storage has a byte for it.
 */
#include "util/mempool/util_mempool_strbuf.h"

#include <algorithm>
#include <cstring>

#include "sys/sys_alloc.h"
#include "util/base/util_str.h"
#include "util/base/util_strdetail.h"
#include "util/base/util_strnum.h"
#include "util/mempool/util_mempool_str.h"

using namespace mrv_detail;

int mrv_CUtilMemPoolStrBuf::Compare(const char* text) const { return StrCompare(GetChars(), text); }

// pos moves past the text only on a match, so a caller can try several texts in turn at the same
// place.
bool mrv_CUtilMemPoolStrBuf::IsEqualAtAdvance(int& pos, const char* text) const {
  const int textLen = StrLenOf(text);
  if (!StrIsEqualAt(m_len, GetChars(), pos, text, textLen)) return false;
  pos += textLen;
  return true;
}

bool mrv_CUtilMemPoolStrBuf::IsEqualAt(int pos, const char* text) const {
  return StrIsEqualAt(m_len, GetChars(), pos, text, StrLenOf(text));
}

int mrv_CUtilMemPoolStrBuf::SearchChar(char ch, int start) const {
  return StrSearchChar(m_len, GetChars(), ch, start);
}

int mrv_CUtilMemPoolStrBuf::SearchCharRev(char ch, int end) const {
  return StrSearchCharRev(m_len, GetChars(), ch, end);
}

int mrv_CUtilMemPoolStrBuf::Search(const char* text, int start) const {
  return StrSearch(m_len, GetChars(), text ? text : "", StrLenOf(text), start);
}

int mrv_CUtilMemPoolStrBuf::ReplaceChar(char from, char to) {
  // Writing a zero would end the text before m_len, and a zero to look for could only be the
  // terminator.
  if (from == 0 || to == 0) return 0;
  int count = 0;
  for (int pos = 0; pos < m_len; ++pos) {
    if (m_buf[pos] == from) {
      m_buf[pos] = to;
      ++count;
    }
  }
  return count;
}

void mrv_CUtilMemPoolStrBuf::SetReserved(mrv_CUtilMemPool* pool, int n) {
  // The text is never cut: asking for 10 with 20 characters held reserves 20. A smaller capacity
  // also takes a new piece from the pool.
  const int capacity = std::max(n, m_len);
  if (capacity != m_reserved) Reallocate(pool, capacity);
}

void mrv_CUtilMemPoolStrBuf::Reallocate(mrv_CUtilMemPool* pool, int capacity) {
  if (capacity > mrv_CUtilStrEntry::c_maxLen) mrv_SysBadAlloc();
  char* buf = reinterpret_cast<char*>(pool->Alloc(capacity + 1, 4));
  // Before the first allocation m_buf is null and m_len is 0, so there is nothing to copy.
  if (m_len) std::memcpy(buf, m_buf, m_len);
  buf[m_len] = 0;
  m_buf = buf;
  m_reserved = capacity;
}

void mrv_CUtilMemPoolStrBuf::GrowSlow(mrv_CUtilMemPool* pool, int required) {
  // Doubled in 64 bits, since twice a large int would overflow. From 0 with 10 required this gives
  // 64; from 64 with 200 required it gives 200. When doubling passes the limit, the exact need is
  // tried, and Reallocate refuses it if that is too long as well.
  int64_t capacity = int64_t{m_reserved} * 2;
  if (capacity < 64) capacity = 64;
  if (capacity < required) capacity = required;
  if (capacity > mrv_CUtilStrEntry::c_maxLen) capacity = required;
  Reallocate(pool, static_cast<int>(capacity));
}

bool mrv_CUtilMemPoolStrBuf::IsInside(const char* text) const {
  // Compared as integers, because ordering pointers into unrelated objects has no dependable
  // result. The upper bound is inclusive: the terminator's byte at m_reserved belongs to the
  // storage too.
  const auto at = reinterpret_cast<uintptr_t>(text);
  const auto begin = reinterpret_cast<uintptr_t>(m_buf);
  return m_buf && at >= begin && at <= begin + m_reserved;
}

const char* mrv_CUtilMemPoolStrBuf::KeepOutside(mrv_CUtilMemPool* pool, const char* text) const {
  return IsInside(text) ? mrv_CUtilMemPoolStr::Alloc(pool, text) : text;
}

void mrv_CUtilMemPoolStrBuf::Assign(mrv_CUtilMemPool* pool, const char* text) {
  text = KeepOutside(pool, text);  // our own characters must survive the emptying
  Clear();
  const int len = StrLenOf(text);
  if (len == 0) return;
  Grow(pool, len);
  // The extra byte brings the terminator along.
  std::memcpy(m_buf, text, static_cast<size_t>(len) + 1);
  m_len = len;
}

void mrv_CUtilMemPoolStrBuf::AppendCharDup(mrv_CUtilMemPool* pool, char ch, int count) {
  DeleteInsertDup(pool, m_len, 0, ch, count);
}

void mrv_CUtilMemPoolStrBuf::Append(mrv_CUtilMemPool* pool, const char* text) {
  DeleteInsert(pool, m_len, 0, text);
}

void mrv_CUtilMemPoolStrBuf::Append(mrv_CUtilMemPool* pool, const char* chars, int len) {
  if (chars == nullptr || len <= 0) return;
  // Growing abandons the old storage as it is, so our own characters stay
  // readable where they are; only the end of the text limits them.
  if (IsInside(chars)) len = static_cast<int>(std::min<int64_t>(len, m_buf + m_len - chars));
  // Subtracting from the limit cannot overflow, whereas m_len + len could.
  if (len > mrv_CUtilStrEntry::c_maxLen - m_len) mrv_SysBadAlloc();
  Grow(pool, m_len + len);
  char* const dest = m_buf + m_len;
  int n = 0;
  // Stops at a zero inside the given length, so that m_len stays the distance to the first
  // terminator.
  for (; n < len && chars[n] != 0; ++n) dest[n] = chars[n];
  m_len += n;
  m_buf[m_len] = 0;
}

template <class Conv>
void mrv_CUtilMemPoolStrBuf::AppendNumber(mrv_CUtilMemPool* pool, int room, Conv conv) {
  Grow(pool, m_len + room);
  // The converter is offered all the free capacity, without the terminator's byte, and reports
  // only success, so the length has to be measured afterwards.
  if (conv(m_reserved - m_len, m_buf + m_len)) {
    m_len += static_cast<int>(std::strlen(m_buf + m_len));
  } else {
    // Ends the text where it ended before, dropping whatever a failed conversion left behind it.
    m_buf[m_len] = 0;
  }
}

// Like AppendNumber, but for converters that return the length written, or a negative number on
// failure, which saves the strlen.
template <class Conv>
void mrv_CUtilMemPoolStrBuf::AppendFormatted(mrv_CUtilMemPool* pool, int room, Conv conv) {
  Grow(pool, m_len + room);
  const int len = conv(m_reserved - m_len, m_buf + m_len);
  if (len >= 0) {
    m_len += len;
  } else {
    m_buf[m_len] = 0;
  }
}

void mrv_CUtilMemPoolStrBuf::AppendInt(mrv_CUtilMemPool* pool, int value, int width, int flags) {
  AppendFormatted(pool, 128,
                  [&](int size, char* at) { return FormatInt(size, at, value, width, flags); });
}

void mrv_CUtilMemPoolStrBuf::AppendInt64s(mrv_CUtilMemPool* pool, int64_t value, int width,
                                          int flags) {
  AppendFormatted(pool, 128,
                  [&](int size, char* at) { return FormatInt(size, at, value, width, flags); });
}

void mrv_CUtilMemPoolStrBuf::AppendDouble(mrv_CUtilMemPool* pool, double value, int width,
                                          int flags, int precision) {
  AppendFormatted(pool, 64, [&](int size, char* at) {
    return FormatDouble(size, at, value, width, flags, precision);
  });
}

void mrv_CUtilMemPoolStrBuf::AppendFloat(mrv_CUtilMemPool* pool, float value, int width, int flags,
                                         int precision) {
  AppendFormatted(pool, 64, [&](int size, char* at) {
    return FormatDouble(size, at, value, width, flags, precision);
  });
}

// The width and flags are ignored; the converter gets 0 for both.
void mrv_CUtilMemPoolStrBuf::AppendBool(mrv_CUtilMemPool* pool, bool value, int, int) {
  AppendNumber(pool, 64, [&](int size, char* at) {
    return mrv_CUtilStrNum::StrOfBool(size, at, value, 0, 0);
  });
}

void mrv_CUtilMemPoolStrBuf::AppendAddr(mrv_CUtilMemPool* pool, int value) {
  AppendNumber(pool, 128,
               [&](int size, char* at) { return mrv_CUtilStrNum::StrOfAddr(size, at, value); });
}

void mrv_CUtilMemPoolStrBuf::AppendPtr(mrv_CUtilMemPool* pool, const void* ptr) {
  AppendNumber(pool, 128,
               [&](int size, char* at) { return mrv_CUtilStrNum::StrOfPtr(size, at, ptr); });
}

// Replaces count characters at pos by n unset ones and returns where they start; the caller must
// fill them. With "hello", pos 1, count 2 and n 3, the new length is 6 and "lo" with its
// terminator moves from 3 to 4. pos is clamped in the caller's variable, and count to what follows
// it.
char* mrv_CUtilMemPoolStrBuf::OpenGap(mrv_CUtilMemPool* pool, int& pos, int count, int n) {
  pos = StrClamp(pos, 0, m_len);
  count = StrClamp(count, 0, m_len - pos);
  // Tested before newLen is formed, because that sum could overflow an int.
  if (n > mrv_CUtilStrEntry::c_maxLen - (m_len - count)) mrv_SysBadAlloc();
  const int newLen = m_len - count + n;
  Grow(pool, newLen);
  if (m_buf == nullptr) return nullptr;  // nothing held and nothing to insert
  // The + 1 moves the terminator with the tail. When as much goes as comes, the tail is already in
  // place.
  if (count != n) std::memmove(m_buf + pos + n, m_buf + pos + count, m_len - pos - count + 1);
  m_len = newLen;
  return m_buf + pos;
}

void mrv_CUtilMemPoolStrBuf::DeleteInsert(mrv_CUtilMemPool* pool, int pos, int count,
                                          const char* text) {
  text = KeepOutside(pool, text);  // our own characters must survive the move
  const int n = StrLenOf(text);
  char* gap = OpenGap(pool, pos, count, n);
  // With nothing to insert, the gap may be null.
  if (n) std::memcpy(gap, text, n);
}

void mrv_CUtilMemPoolStrBuf::DeleteInsertDup(mrv_CUtilMemPool* pool, int pos, int count, char ch,
                                             int dupCount) {
  // Only the insertion is dropped here; the count characters at pos are still deleted.
  if (dupCount < 0 || ch == 0) dupCount = 0;
  char* gap = OpenGap(pool, pos, count, dupCount);
  if (dupCount) std::memset(gap, ch, dupCount);
}

int mrv_CUtilMemPoolStrBuf::Replace(mrv_CUtilMemPool* pool, const char* from, const char* to) {
  const int fromLen = StrLenOf(from);
  if (fromLen == 0) return 0;
  // Both texts are secured once before the loop, since every replacement changes the buffer they
  // might lie in.
  from = KeepOutside(pool, from);
  to = KeepOutside(pool, to);
  const int toLen = StrLenOf(to);
  int count = 0;
  // The search resumes behind the inserted text, so replacing "a" by "aa" ends: "aXa" becomes
  // "aaXaa" with a count of 2.
  for (int pos = Search(from, 0); pos >= 0; pos = Search(from, pos + toLen)) {
    DeleteInsert(pool, pos, fromLen, to);
    ++count;
  }
  return count;
}

bool mrv_CUtilMemPoolStrBuf::IsReplaceAdvance(mrv_CUtilMemPool* pool, int& pos, const char* from,
                                              const char* to) {
  // Matching advances a copy, because the deletion still needs the start in pos.
  int at = pos;
  if (!IsEqualAtAdvance(at, from)) return false;
  // Measured before the edit, which may overwrite to if it points into this buffer.
  const int toLen = StrLenOf(to);
  DeleteInsert(pool, pos, StrLenOf(from), to);
  pos += toLen;
  return true;
}
