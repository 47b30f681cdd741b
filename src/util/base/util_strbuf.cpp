/*
 * Builds and edits NUL-terminated text in one heap block described by a capacity, a length and a
 * pointer. Insertions, deletions and replacements go through OpenGap, which moves the tail and
 * sets the new length, while number appends let a converter write straight into the free space.
 * Both ask Grow for room first, and Reallocate exchanges the block. A text argument that may lie
 * in the block is copied out, or remembered as an offset, before the block changes. Between calls
 * the length stays within the capacity.
 */
#include "util/base/util_strbuf.h"

#include <algorithm>
#include <cstring>

#include "sys/sys_alloc.h"
#include "util/base/util_strdetail.h"
#include "util/base/util_strnum.h"

using namespace mrv_detail;

mrv_CUtilStrBuf::~mrv_CUtilStrBuf() {
  if (m_buf) mrv_SysDeleteArrayFunc(m_buf);
}

int mrv_CUtilStrBuf::Compare(const char* text) const { return StrCompare(GetChars(), text); }

// pos moves only on a match, so a caller can try several texts at the same place.
bool mrv_CUtilStrBuf::IsEqualAtAdvance(int& pos, const char* text) const {
  const int textLen = StrLenOf(text);
  if (!StrIsEqualAt(m_len, GetChars(), pos, text, textLen)) return false;
  pos += textLen;
  return true;
}

bool mrv_CUtilStrBuf::IsEqualAt(int pos, const char* text) const {
  return StrIsEqualAt(m_len, GetChars(), pos, text, StrLenOf(text));
}

int mrv_CUtilStrBuf::SearchChar(char ch, int start) const {
  return StrSearchChar(m_len, GetChars(), ch, start);
}

int mrv_CUtilStrBuf::SearchCharRev(char ch, int end) const {
  return StrSearchCharRev(m_len, GetChars(), ch, end);
}

int mrv_CUtilStrBuf::Search(const char* text, int start) const {
  return StrSearch(m_len, GetChars(), text ? text : "", StrLenOf(text), start);
}

int mrv_CUtilStrBuf::Search(const mrv_CUtilStr& text, int start) const {
  return StrSearch(m_len, GetChars(), text.GetChars(), text.GetLen(), start);
}

mrv_CUtilStr mrv_CUtilStrBuf::GetSub(int pos, int count) const {
  // pos is clamped first, so the space left for count cannot be negative. With length 5, pos 3 and
  // count 10 give the last 2 characters; pos -2 and count 3 give the first 3, as count is not
  // shortened along with pos.
  pos = StrClamp(pos, 0, m_len);
  count = StrClamp(count, 0, m_len - pos);
  return mrv_CUtilStr(count ? mrv_CUtilStrEntry::AllocCopy(count, m_buf + pos) : nullptr);
}

void mrv_CUtilStrBuf::Assign(const char* text) {
  mrv_CUtilStr keep;  // our own characters must survive the emptying
  text = KeepOutside(text, keep);
  Clear();
  const int len = StrLenOf(text);
  if (len == 0) return;
  // The length is already 0 here, so growing does not copy the old text.
  Grow(len);
  std::memcpy(m_buf, text, static_cast<size_t>(len) + 1);
  m_len = len;
}

void mrv_CUtilStrBuf::Reset() {
  if (m_buf) mrv_SysDeleteArrayFunc(m_buf);
  // Back to the state without storage: a later append allocates afresh and the destructor does not
  // free the block twice.
  m_buf = nullptr;
  m_reserved = 0;
  m_len = 0;
}

void mrv_CUtilStrBuf::SetReserved(int n) {
  // An empty buffer with n of 0 or less gets capacity 0, and Reallocate then gives up the storage.
  const int capacity = n > m_len ? n : m_len;
  if (capacity != m_reserved) Reallocate(capacity);
}

// Callers must pass at least m_len, since that many characters are copied unchecked. The old block
// is freed last because it is the source of the copy.
void mrv_CUtilStrBuf::Reallocate(int capacity) {
  if (capacity > mrv_CUtilStrEntry::c_maxLen) mrv_SysBadAlloc();
  char* old = m_buf;
  if (capacity == 0) {  // no characters: no storage either
    m_buf = nullptr;
  } else {
    m_buf = static_cast<char*>(mrv_SysNewArrayFunc(static_cast<size_t>(capacity) + 1));
    if (m_len) std::memcpy(m_buf, old, m_len);
    m_buf[m_len] = 0;
  }
  if (old) mrv_SysDeleteArrayFunc(old);
  m_reserved = capacity;
}

void mrv_CUtilStrBuf::GrowSlow(int required) {
  // Doubling in 64 bits cannot overflow. From capacity 0 a need of 5 gives 64, from 64 a need of
  // 65 gives 128, from 100 a need of 500 gives 500.
  int64_t capacity = int64_t{m_reserved} * 2;
  if (capacity < 64) capacity = 64;
  if (capacity < required) capacity = required;
  // Near the limit the doubled size would be refused although the text still fits, so the exact
  // need is taken.
  if (capacity > mrv_CUtilStrEntry::c_maxLen) capacity = required;
  Reallocate(static_cast<int>(capacity));
}

int mrv_CUtilStrBuf::ReplaceChar(char from, char to) {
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

void mrv_CUtilStrBuf::AppendCharDup(char ch, int count) { DeleteInsertDup(m_len, 0, ch, count); }

void mrv_CUtilStrBuf::Append(const char* text) { DeleteInsert(m_len, 0, text); }

void mrv_CUtilStrBuf::Append(const mrv_CUtilStr& text) { DeleteInsert(m_len, 0, text.GetChars()); }

// Parts are mostly short (tokens of a lexer): one loop finds the 0 and
// copies, without library calls.
void mrv_CUtilStrBuf::Append(const char* chars, int len) {
  if (chars == nullptr || len <= 0) return;
  // Our own characters end at the terminator and move with the storage.
  const int64_t own = IsInside(chars) ? chars - m_buf : -1;
  // The cut is needed because the first copied character overwrites the 0 at which the loop would
  // stop. With "abc", offset 1 and len 10, len becomes 2 and the result is "abcbc".
  if (own >= 0) len = static_cast<int>(std::min<int64_t>(len, m_len - own));
  // Subtracting from the limit avoids an overflow of m_len + len.
  if (len > mrv_CUtilStrEntry::c_maxLen - m_len) mrv_SysBadAlloc();
  Grow(m_len + len);
  if (own >= 0) chars = m_buf + own;
  char* const dest = m_buf + m_len;
  int n = 0;
  for (; n < len && chars[n] != 0; ++n) dest[n] = chars[n];
  m_len += n;
  m_buf[m_len] = 0;
}

// room is a minimum: conv is told all the free space. It reports only success, so the length is
// measured afterwards; on failure the terminator goes back to the old end, over whatever was
// written there.
template <class Conv>
void mrv_CUtilStrBuf::AppendNumber(int room, Conv conv) {
  Grow(m_len + room);
  if (conv(m_reserved - m_len, m_buf + m_len)) {
    m_len += static_cast<int>(std::strlen(m_buf + m_len));
  } else {
    m_buf[m_len] = 0;
  }
}

// The conversions that tell their length: numbers go into the text as they
// are written, without measuring them again.
template <class Conv>
void mrv_CUtilStrBuf::AppendFormatted(int room, Conv conv) {
  Grow(m_len + room);
  const int len = conv(m_reserved - m_len, m_buf + m_len);
  // A negative length reports failure; ending the text at the old length drops any partial output.
  if (len >= 0) {
    m_len += len;
  } else {
    m_buf[m_len] = 0;
  }
}

void mrv_CUtilStrBuf::AppendInt(int value, int width, int flags) {
  AppendFormatted(128, [&](int size, char* at) {
    return mrv_detail::FormatInt(size, at, value, width, flags);
  });
}

void mrv_CUtilStrBuf::AppendInt64s(int64_t value, int width, int flags) {
  AppendFormatted(128, [&](int size, char* at) {
    return mrv_detail::FormatInt(size, at, value, width, flags);
  });
}

void mrv_CUtilStrBuf::AppendDouble(double value, int width, int flags, int precision) {
  AppendFormatted(64, [&](int size, char* at) {
    return mrv_detail::FormatDouble(size, at, value, width, flags, precision);
  });
}

void mrv_CUtilStrBuf::AppendFloat(float value, int width, int flags, int precision) {
  AppendFormatted(64, [&](int size, char* at) {
    return mrv_detail::FormatDouble(size, at, value, width, flags, precision);
  });
}

void mrv_CUtilStrBuf::AppendBool(bool value, int, int) {
  AppendNumber(
      64, [&](int size, char* at) { return mrv_CUtilStrNum::StrOfBool(size, at, value, 0, 0); });
}

void mrv_CUtilStrBuf::AppendAddr(int value) {
  AppendNumber(128,
               [&](int size, char* at) { return mrv_CUtilStrNum::StrOfAddr(size, at, value); });
}

void mrv_CUtilStrBuf::AppendPtr(const void* ptr) {
  AppendNumber(128, [&](int size, char* at) { return mrv_CUtilStrNum::StrOfPtr(size, at, ptr); });
}

char* mrv_CUtilStrBuf::OpenGap(int& pos, int count, int n) {
  pos = StrClamp(pos, 0, m_len);
  count = StrClamp(count, 0, m_len - pos);
  if (n > mrv_CUtilStrEntry::c_maxLen - (m_len - count)) mrv_SysBadAlloc();
  const int newLen = m_len - count + n;
  Grow(newLen);
  if (m_buf == nullptr) return nullptr;  // nothing held and nothing to insert
  // The tail moves with its terminator, over ranges that may overlap. Replacing 2 characters at 1
  // of "abcdef" by 4 moves 4 bytes, "def" and the 0, from 3 to 5. The size comes from the old
  // m_len, which therefore changes afterwards.
  if (count != n) std::memmove(m_buf + pos + n, m_buf + pos + count, m_len - pos - count + 1);
  m_len = newLen;
  return m_buf + pos;
}

void mrv_CUtilStrBuf::DeleteInsert(int pos, int count, const char* text) {
  mrv_CUtilStr keep;  // our own characters must survive the move
  text = KeepOutside(text, keep);
  const int n = StrLenOf(text);
  char* gap = OpenGap(pos, count, n);
  if (n) std::memcpy(gap, text, n);
}

void mrv_CUtilStrBuf::DeleteInsertDup(int pos, int count, char ch, int dupCount) {
  if (dupCount < 0 || ch == 0) dupCount = 0;
  char* gap = OpenGap(pos, count, dupCount);
  if (dupCount) std::memset(gap, ch, dupCount);
}

int mrv_CUtilStrBuf::Replace(const char* from, const char* to) {
  const int fromLen = StrLenOf(from);
  if (fromLen == 0) return 0;
  mrv_CUtilStr fromKeep, toKeep;
  from = KeepOutside(from, fromKeep);
  to = KeepOutside(to, toKeep);
  const int toLen = StrLenOf(to);
  int count = 0;
  // Resuming behind the inserted text ends the loop even when to contains from: replacing "a" by
  // "aa" in "aaa" hits 0, 2 and 4. Removing "ab" from "aabb" leaves "ab", since that pair starts
  // before the resume point.
  for (int pos = Search(from, 0); pos >= 0; pos = Search(from, pos + toLen)) {
    DeleteInsert(pos, fromLen, to);
    ++count;
  }
  return count;
}

bool mrv_CUtilStrBuf::IsReplaceAdvance(int& pos, const char* from, const char* to) {
  int at = pos;
  if (!IsEqualAtAdvance(at, from)) return false;
  // Measured before the edit, as to may point into the buffer and read differently afterwards.
  const int toLen = StrLenOf(to);
  DeleteInsert(pos, StrLenOf(from), to);
  pos += toLen;
  return true;
}

// The result may point into keep, so keep must outlive its use. A null text is passed through.
const char* mrv_CUtilStrBuf::KeepOutside(const char* text, mrv_CUtilStr& keep) const {
  if (!IsInside(text)) return text;
  keep = text;
  return keep.GetChars();
}
