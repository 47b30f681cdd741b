#pragma once

#include <cstdint>

#include "util/base/util_config.h"
#include "util/mempool/util_mempool.h"

// The pool twin of mrv_CUtilStrBuf: the same growable NUL-terminated
// buffer with the same rules (growth to the larger of 2 x capacity, 64 and
// the need; positions and counts clamped; never a NUL character inside),
// its storage in the pool passed to each call that may need room. Storage
// is never freed: a new capacity, smaller ones too, takes new pool memory
// and abandons the old. Text arguments may point into the buffer itself.
class MRV_UTIL_API mrv_CUtilMemPoolStrBuf {
 public:
  mrv_CUtilMemPoolStrBuf() = default;
  mrv_CUtilMemPoolStrBuf(mrv_CUtilMemPool* pool, const char* text) { Assign(pool, text); }
  mrv_CUtilMemPoolStrBuf(const mrv_CUtilMemPoolStrBuf&) = delete;
  mrv_CUtilMemPoolStrBuf& operator=(const mrv_CUtilMemPoolStrBuf&) = delete;
  ~mrv_CUtilMemPoolStrBuf() = default;

  int GetLen() const { return m_len; }
  int GetReserved() const { return m_reserved; }
  bool IsEmpty() const { return m_len == 0; }
  const char* GetChars() const { return m_buf ? m_buf : ""; }
  char GetAt(int pos) const { return pos >= 0 && pos < m_len ? m_buf[pos] : 0; }
  char operator[](int pos) const { return GetAt(pos); }
  char GetLastChar() const { return GetAt(m_len - 1); }

  int Compare(const char* text) const;
  bool operator==(const char* text) const { return Compare(text) == 0; }
  bool operator!=(const char* text) const { return Compare(text) != 0; }
  bool operator<(const char* text) const { return Compare(text) < 0; }
  bool operator<=(const char* text) const { return Compare(text) <= 0; }
  bool operator>(const char* text) const { return Compare(text) > 0; }
  bool operator>=(const char* text) const { return Compare(text) >= 0; }
  bool IsEqualAtAdvance(int& pos, const char* text) const;
  bool IsEqualAt(int pos, const char* text) const;

  int SearchChar(char ch, int start) const;
  int SearchCharRev(char ch, int end) const;
  int Search(const char* text, int start) const;

  void Clear() {
    m_len = 0;
    if (m_buf) m_buf[0] = 0;
  }
  void SetAt(int pos, char ch) {
    if (ch != 0 && pos >= 0 && pos < m_len) m_buf[pos] = ch;
  }
  void DeleteLastChar() {
    if (m_len > 0) m_buf[--m_len] = 0;
  }
  int ReplaceChar(char from, char to);

  // Capacity max(n, length), in new pool memory whenever it changes.
  void SetReserved(mrv_CUtilMemPool* pool, int n);
  // At least n characters of capacity, by the growth rule.
  void SetMinReserved(mrv_CUtilMemPool* pool, int n) { Grow(pool, n); }
  void Assign(mrv_CUtilMemPool* pool, const char* text);

  void AppendChar(mrv_CUtilMemPool* pool, char ch) {
    if (ch == 0) return;
    const int len = m_len;
    if (len >= m_reserved) GrowSlow(pool, len + 1);
    char* buf = m_buf;  // locals: the character stores may alias the members
    buf[len] = ch;
    buf[len + 1] = 0;
    m_len = len + 1;
  }
  void AppendCharDup(mrv_CUtilMemPool* pool, char ch, int count);
  void Append(mrv_CUtilMemPool* pool, const char* text);
  // The first len characters of chars, up to a 0 among them.
  void Append(mrv_CUtilMemPool* pool, const char* chars, int len);

  // Numbers in the formats of mrv_CUtilStrNum, written straight into the
  // free space.
  void AppendInt(mrv_CUtilMemPool* pool, int value, int width = 0, int flags = 0);
  void AppendIntps(mrv_CUtilMemPool* pool, int value, int width = 0, int flags = 0) {
    AppendInt(pool, value, width, flags);
  }
  void AppendInt64s(mrv_CUtilMemPool* pool, int64_t value, int width = 0, int flags = 0);
  void AppendDouble(mrv_CUtilMemPool* pool, double value, int width = 0, int flags = 0,
                    int precision = -1);
  void AppendFloat(mrv_CUtilMemPool* pool, float value, int width = 0, int flags = 0,
                   int precision = -1);
  // Always exactly "true" or "false"; width and flags are not used.
  void AppendBool(mrv_CUtilMemPool* pool, bool value, int width = 0, int flags = 0);
  void AppendAddr(mrv_CUtilMemPool* pool, int value);
  void AppendPtr(mrv_CUtilMemPool* pool, const void* ptr);

  void DeleteInsert(mrv_CUtilMemPool* pool, int pos, int count, const char* text);
  void DeleteInsertDup(mrv_CUtilMemPool* pool, int pos, int count, char ch, int dupCount);
  void Delete(mrv_CUtilMemPool* pool, int pos, int count) {
    DeleteInsert(pool, pos, count, nullptr);
  }
  void DeleteRest(mrv_CUtilMemPool* pool, int pos) {
    DeleteInsert(pool, pos, m_len - pos, nullptr);
  }
  void Insert(mrv_CUtilMemPool* pool, int pos, const char* text) {
    DeleteInsert(pool, pos, 0, text);
  }
  void InsertChar(mrv_CUtilMemPool* pool, int pos, char ch) {
    DeleteInsertDup(pool, pos, 0, ch, 1);
  }
  void InsertDup(mrv_CUtilMemPool* pool, int pos, char ch, int n) {
    DeleteInsertDup(pool, pos, 0, ch, n);
  }

  // Every occurrence of from, left to right without overlap; the inserted
  // text is not searched again. An empty from has no occurrences.
  int Replace(mrv_CUtilMemPool* pool, const char* from, const char* to);
  // Replaces from when it stands exactly at pos and moves pos behind to.
  bool IsReplaceAdvance(mrv_CUtilMemPool* pool, int& pos, const char* from, const char* to);

 private:
  void Grow(mrv_CUtilMemPool* pool, int required) {
    if (m_reserved < required) GrowSlow(pool, required);
  }
  void GrowSlow(mrv_CUtilMemPool* pool, int required);
  void Reallocate(mrv_CUtilMemPool* pool, int capacity);
  bool IsInside(const char* text) const;
  // text, or a copy of it in the pool when it points into the storage,
  // where the edit would move it.
  const char* KeepOutside(mrv_CUtilMemPool* pool, const char* text) const;
  char* OpenGap(mrv_CUtilMemPool* pool, int& pos, int count, int n);
  template <class Conv>
  void AppendNumber(mrv_CUtilMemPool* pool, int room, Conv conv);
  template <class Conv>
  void AppendFormatted(mrv_CUtilMemPool* pool, int room, Conv conv);

  int m_reserved = 0;
  int m_len = 0;
  char* m_buf = nullptr;
};
