#pragma once

#include <cstdint>
#include <string_view>

#include "util/base/util_config.h"
#include "util/base/util_str.h"

// Growable, NUL-terminated character buffer that builds strings. Owns its
// storage (capacity + 1 bytes from mrv_SysNewArrayFunc); never stores a NUL
// character. Positions and counts out of range are clamped. Text arguments
// may point into the buffer itself.
class MRV_UTIL_API mrv_CUtilStrBuf {
 public:
  // Without storage.
  mrv_CUtilStrBuf() = default;
  // As Assign.
  mrv_CUtilStrBuf(const char* text) { Assign(text); }
  mrv_CUtilStrBuf(const mrv_CUtilStr& text) { Assign(text); }
  mrv_CUtilStrBuf(const mrv_CUtilStrBuf&) = delete;
  mrv_CUtilStrBuf& operator=(const mrv_CUtilStrBuf&) = delete;
  ~mrv_CUtilStrBuf();

  int GetLen() const { return m_len; }
  // The capacity in characters, terminator not counted; 0 without storage.
  int GetReserved() const { return m_reserved; }
  bool IsEmpty() const { return m_len == 0; }
  // Never null ("" without storage). Valid until the buffer next changes.
  const char* GetChars() const { return m_buf ? m_buf : ""; }
  // The characters without the terminator, valid as GetChars is.
  std::string_view GetView() const { return {GetChars(), static_cast<size_t>(m_len)}; }
  // 0 outside 0 .. length - 1.
  char GetAt(int pos) const { return pos >= 0 && pos < m_len ? m_buf[pos] : 0; }
  char operator[](int pos) const { return GetAt(pos); }
  // 0 when empty.
  char GetLastChar() const { return GetAt(m_len - 1); }

  // Compare, the tests and the searches work as mrv_CUtilStr's: -1, 0 or +1
  // on unsigned bytes, null texts as "", search starts clamped, -1 for none.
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
  int Search(const mrv_CUtilStr& text, int start) const;

  // Copies, clamped as mrv_CUtilStr::GetSub; empty for a count of 0.
  mrv_CUtilStr GetSub(int pos, int count) const;
  mrv_CUtilStr GetHead(int count) const { return GetSub(0, count); }
  // From the position pos to the end.
  mrv_CUtilStr GetTail(int pos) const { return GetSub(pos, m_len - pos); }

  // Replaces the content (null counts as ""); the storage is kept, and an
  // empty text empties the buffer without releasing it.
  void Assign(const char* text);
  void Assign(const mrv_CUtilStr& text) { Assign(text.GetChars()); }
  mrv_CUtilStrBuf& operator=(const char* text) {
    Assign(text);
    return *this;
  }
  mrv_CUtilStrBuf& operator=(const mrv_CUtilStr& text) {
    Assign(text);
    return *this;
  }
  // Length 0; the storage is kept.
  void Clear() {
    m_len = 0;
    if (m_buf) m_buf[0] = 0;
  }
  // Length 0, and the storage is released.
  void Reset();
  // Capacity max(n, length); may shrink the storage down to the text.
  void SetReserved(int n);
  // At least n characters of capacity, by the growth rule.
  void SetMinReserved(int n) { Grow(n); }

  // Nothing for ch 0 or a pos outside 0 .. length - 1.
  void SetAt(int pos, char ch) {
    if (ch != 0 && pos >= 0 && pos < m_len) m_buf[pos] = ch;
  }
  // Nothing when empty.
  void DeleteLastChar() {
    if (m_len > 0) m_buf[--m_len] = 0;
  }
  // Replaces every from by to and returns how many; 0, and nothing changes,
  // when either is 0.
  int ReplaceChar(char from, char to);

  // Appends ignore a 0 character, a count of 0 or less and a null text.
  void AppendChar(char ch) {
    if (ch == 0) return;
    const int len = m_len;
    if (len >= m_reserved) GrowSlow(len + 1);
    char* buf = m_buf;  // locals: the character stores may alias the members
    buf[len] = ch;
    buf[len + 1] = 0;
    m_len = len + 1;
  }
  void AppendCharDup(char ch, int count);
  void Append(const char* text);
  void Append(const mrv_CUtilStr& text);
  // The first len characters of chars, up to a 0 among them.
  void Append(const char* chars, int len);

  // Numbers in the formats of mrv_CUtilStrNum, written straight into the
  // free space. A text that does not fit there (at least 127 characters
  // for the integer forms, AppendAddr and AppendPtr, 63 for the others) is
  // not appended at all.
  void AppendInt(int value, int width = 0, int flags = 0);
  void AppendIntps(int value, int width = 0, int flags = 0) { AppendInt(value, width, flags); }
  void AppendInt64s(int64_t value, int width = 0, int flags = 0);
  void AppendDouble(double value, int width = 0, int flags = 0, int precision = -1);
  void AppendFloat(float value, int width = 0, int flags = 0, int precision = -1);
  // Always exactly "true" or "false"; width and flags are not used.
  void AppendBool(bool value, int width = 0, int flags = 0);
  // "0x" and 8 lower-case hexadecimal digits.
  void AppendAddr(int value);
  // "0x" and one lower-case hexadecimal digit per nibble of a pointer.
  void AppendPtr(const void* ptr);

  // Replaces count characters at pos by text (null counts as ""): pos is
  // clamped into 0 .. length, count into 0 .. length - pos.
  void DeleteInsert(int pos, int count, const char* text);
  void DeleteInsert(int pos, int count, const mrv_CUtilStr& text) {
    DeleteInsert(pos, count, text.GetChars());
  }
  // The same with dupCount copies of ch; none for ch 0 or a negative count.
  void DeleteInsertDup(int pos, int count, char ch, int dupCount);
  void Delete(int pos, int count) { DeleteInsert(pos, count, nullptr); }
  void DeleteRest(int pos) { DeleteInsert(pos, m_len - pos, nullptr); }
  void Insert(int pos, const char* text) { DeleteInsert(pos, 0, text); }
  void Insert(int pos, const mrv_CUtilStr& text) { DeleteInsert(pos, 0, text); }
  void InsertChar(int pos, char ch) { DeleteInsertDup(pos, 0, ch, 1); }
  void InsertDup(int pos, char ch, int n) { DeleteInsertDup(pos, 0, ch, n); }

  // Replaces every occurrence of from, left to right without overlap, and
  // returns how many; the inserted text is not searched again. An empty
  // from has no occurrences: nothing changes and the result is 0.
  int Replace(const char* from, const char* to);
  int Replace(const mrv_CUtilStr& from, const char* to) { return Replace(from.GetChars(), to); }
  int Replace(const char* from, const mrv_CUtilStr& to) { return Replace(from, to.GetChars()); }
  int Replace(const mrv_CUtilStr& from, const mrv_CUtilStr& to) {
    return Replace(from.GetChars(), to.GetChars());
  }
  // Replaces from when it stands at pos (as IsEqualAtAdvance tests it), moves
  // pos behind to and returns true; otherwise false, and nothing changes.
  bool IsReplaceAdvance(int& pos, const char* from, const char* to);
  bool IsReplaceAdvance(int& pos, const mrv_CUtilStr& from, const char* to) {
    return IsReplaceAdvance(pos, from.GetChars(), to);
  }
  bool IsReplaceAdvance(int& pos, const char* from, const mrv_CUtilStr& to) {
    return IsReplaceAdvance(pos, from, to.GetChars());
  }
  bool IsReplaceAdvance(int& pos, const mrv_CUtilStr& from, const mrv_CUtilStr& to) {
    return IsReplaceAdvance(pos, from.GetChars(), to.GetChars());
  }

 private:
  // The growth rule: room for required characters, at least doubling.
  void Grow(int required) {
    if (m_reserved < required) GrowSlow(required);
  }
  void GrowSlow(int required);
  void Reallocate(int capacity);
  bool IsInside(const char* text) const {
    const auto at = reinterpret_cast<uintptr_t>(text);
    const auto begin = reinterpret_cast<uintptr_t>(m_buf);
    return m_buf && at >= begin && at <= begin + m_reserved;
  }
  // Replaces count characters at pos (both clamped, pos stored back) by a
  // gap of n characters and returns the gap, for the caller to fill; null
  // when the buffer holds no storage (then n is 0).
  char* OpenGap(int& pos, int count, int n);
  // text, or a copy of it in keep when it points into our storage.
  const char* KeepOutside(const char* text, mrv_CUtilStr& keep) const;
  // Writes a number with conv into at least room free characters.
  template <class Conv>
  void AppendNumber(int room, Conv conv);
  template <class Conv>
  void AppendFormatted(int room, Conv conv);

  int m_reserved = 0;
  int m_len = 0;
  char* m_buf = nullptr;
};
