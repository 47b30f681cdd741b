#pragma once

#include <cstring>
#include <string_view>

#include "util/base/util_config.h"

class mrv_CUtilStrBuf;
namespace mrv_detail {
class CArena;
}

// One heap block holding a counted, immutable text: an 8-byte header (count,
// length) followed by the characters and a NUL, in exactly length + 9 bytes
// from mrv_SysMallocFunc. The length is 1 .. 0x0FFFFFFE; the empty text never
// has an entry. An entry made in a document's arena (AllocIn) has the arena's
// address in the 8 bytes before it and c_arenaBit set in m_len.
struct MRV_UTIL_API mrv_CUtilStrEntry {
  int m_refCnt;
  int m_len;  // read it through GetLen

  static constexpr int c_maxLen = 0x0FFFFFFE;
  static constexpr int c_arenaBit = 0x40000000;

  int GetLen() const { return m_len & ~c_arenaBit; }
  bool IsInArena() const { return (m_len & c_arenaBit) != 0; }

  // Checks the length (an impossible one calls mrv_SysBadAllocFunc, which
  // does not return); the caller fills the characters and the terminator.
  static mrv_CUtilStrEntry* Alloc(int refCount, int len);
  // Returns the block whatever its count (an arena's entry to its arena).
  static void Free(mrv_CUtilStrEntry* entry);
  static char* GetChars(mrv_CUtilStrEntry* entry) { return reinterpret_cast<char*>(entry + 1); }
  static void RefAdd(mrv_CUtilStrEntry* entry) { ++entry->m_refCnt; }
  // Frees the entry when the count drops to 0 or below.
  static void RefRelease(mrv_CUtilStrEntry* entry) {
    if (--entry->m_refCnt <= 0) Free(entry);
  }
  // A new entry of count 1 holding a copy of len characters (len >= 1).
  static mrv_CUtilStrEntry* AllocCopy(int len, const char* chars);
  // Alloc in arena, which counts the entry as one of its objects.
  static mrv_CUtilStrEntry* AllocIn(mrv_detail::CArena* arena, int len);
};
static_assert(sizeof(mrv_CUtilStrEntry) == 8);

// The library's string: one pointer to a shared entry, null for the empty
// string. Copies share the entry; not synchronised (hand a string to another
// thread only after Detach).
class MRV_UTIL_API mrv_CUtilStr {
 public:
  mrv_CUtilStr() = default;
  // A copy of text; null or "" gives the empty string.
  mrv_CUtilStr(const char* text);
  // Adopts the entry (may be null) with the reference the caller counted.
  explicit mrv_CUtilStr(mrv_CUtilStrEntry* entry) : m_entry(entry) {}
  mrv_CUtilStr(const mrv_CUtilStr& other) : m_entry(other.m_entry) {
    if (m_entry) mrv_CUtilStrEntry::RefAdd(m_entry);
  }
  // Leaves other empty.
  mrv_CUtilStr(mrv_CUtilStr&& other) noexcept : m_entry(other.m_entry) { other.m_entry = nullptr; }
  // A copy of the buffer's text.
  mrv_CUtilStr(const mrv_CUtilStrBuf& buf);
  ~mrv_CUtilStr() {
    if (m_entry) mrv_CUtilStrEntry::RefRelease(m_entry);
  }

  // Counts the new entry before it releases the old one: self-assignment is
  // harmless.
  mrv_CUtilStr& operator=(const mrv_CUtilStr& other) {
    if (other.m_entry) mrv_CUtilStrEntry::RefAdd(other.m_entry);
    if (m_entry) mrv_CUtilStrEntry::RefRelease(m_entry);
    m_entry = other.m_entry;
    return *this;
  }
  mrv_CUtilStr& operator=(mrv_CUtilStr&& other) noexcept {
    if (this != &other) {
      if (m_entry) mrv_CUtilStrEntry::RefRelease(m_entry);
      m_entry = other.m_entry;
      other.m_entry = nullptr;
    }
    return *this;
  }
  // Copies text before it releases the old entry, so text may be this
  // string's own characters.
  mrv_CUtilStr& operator=(const char* text);
  // Releases the entry: the string becomes empty.
  void Reset() {
    if (m_entry) mrv_CUtilStrEntry::RefRelease(m_entry);
    m_entry = nullptr;
  }

  // 0 gives the empty string.
  static mrv_CUtilStr ByChar(char ch);

  bool IsEmpty() const { return m_entry == nullptr; }
  int GetLen() const { return m_entry ? m_entry->GetLen() : 0; }
  // Never null ("" for the empty string). Valid while this string keeps its
  // entry: not past an assignment, a move from it, Detach, Reset or its end.
  const char* GetChars() const { return m_entry ? mrv_CUtilStrEntry::GetChars(m_entry) : ""; }
  // The characters without the terminator, valid as GetChars is.
  std::string_view GetView() const { return {GetChars(), static_cast<size_t>(GetLen())}; }
  // The entry itself (null when empty), for code that counts or shares it.
  mrv_CUtilStrEntry* GetEntry() const { return m_entry; }
  // 0 outside 0 .. length - 1.
  char GetCharAt(int pos) const {
    return pos >= 0 && pos < GetLen() ? mrv_CUtilStrEntry::GetChars(m_entry)[pos] : 0;
  }
  char operator[](int pos) const { return GetCharAt(pos); }
  // 0 when empty.
  char GetFirstChar() const { return GetCharAt(0); }
  char GetLastChar() const { return GetCharAt(GetLen() - 1); }

  // -1, 0 or +1, bytes compared as unsigned, no locale, no case folding; a
  // null text counts as "".
  int Compare(const mrv_CUtilStr& other) const;
  int Compare(const char* text) const;
  bool operator==(const mrv_CUtilStr& other) const {
    return m_entry == other.m_entry ||
           (GetLen() == other.GetLen() && std::memcmp(GetChars(), other.GetChars(), GetLen()) == 0);
  }
  bool operator!=(const mrv_CUtilStr& other) const { return !(*this == other); }
  bool operator<(const mrv_CUtilStr& other) const { return Compare(other) < 0; }
  bool operator<=(const mrv_CUtilStr& other) const { return Compare(other) <= 0; }
  bool operator>(const mrv_CUtilStr& other) const { return Compare(other) > 0; }
  bool operator>=(const mrv_CUtilStr& other) const { return Compare(other) >= 0; }
  bool operator==(const char* text) const { return Compare(text) == 0; }
  bool operator!=(const char* text) const { return Compare(text) != 0; }
  bool operator<(const char* text) const { return Compare(text) < 0; }
  bool operator<=(const char* text) const { return Compare(text) <= 0; }
  bool operator>(const char* text) const { return Compare(text) > 0; }
  bool operator>=(const char* text) const { return Compare(text) >= 0; }

  // Whether text stands at pos, for a pos in 0 .. length (an empty or null
  // text stands at each); if so, pos moves behind it, else it is unchanged.
  bool IsEqualAtAdvance(int& pos, const char* text) const;
  bool IsEqualAtAdvance(int& pos, const mrv_CUtilStr& text) const;
  // The same test without moving pos.
  bool IsEqualAt(int pos, const char* text) const;
  bool IsEqualAt(int pos, const mrv_CUtilStr& text) const;

  // Positions, or -1 when there is none; character 0 is never found.
  // SearchChar looks from start (clamped into 0 .. length) on; SearchCharRev
  // from end - 1 down, over the whole text for an end outside 0 .. length;
  // Search finds an empty (or null) text at the clamped start.
  int SearchChar(char ch, int start) const;
  int SearchCharRev(char ch, int end) const;
  int Search(const char* text, int start) const;
  int Search(const mrv_CUtilStr& text, int start) const;

  // pos is clamped into 0 .. length, count into 0 .. length - pos. The whole
  // text shares this string's entry; anything shorter is a copy.
  mrv_CUtilStr GetSub(int pos, int count) const;
  mrv_CUtilStr GetHead(int count) const { return GetSub(0, count); }
  // From the position pos to the end.
  mrv_CUtilStr GetTail(int pos) const { return GetSub(pos, GetLen() - pos); }
  // With an empty side, the other side's entry, shared.
  mrv_CUtilStr operator+(const mrv_CUtilStr& other) const;
  // A copy in an entry of its own; empty stays empty.
  mrv_CUtilStr GetDetached() const;
  // Gives this string an entry of its own where its entry is shared (or
  // lives in a document's arena), so that it may go to another thread.
  void Detach();

 private:
  mrv_CUtilStrEntry* m_entry = nullptr;
};

// Non-owning pointer to constant NUL-terminated text; null stands for "".
// The caller keeps the characters alive while it is used.
class mrv_CUtilCoStr {
 public:
  mrv_CUtilCoStr(const char* chars = nullptr) : m_chars(chars) {}
  mrv_CUtilCoStr(const mrv_CUtilStr& str) : m_chars(str.GetChars()) {}

  const char* GetChars() const { return m_chars ? m_chars : ""; }
  bool IsEmpty() const { return m_chars == nullptr || m_chars[0] == 0; }

 private:
  const char* m_chars;
};

// Non-owning (length, characters) pair; the characters need not be
// NUL-terminated at the length.
class mrv_CUtilRawStrRef {
 public:
  mrv_CUtilRawStrRef(int len, const char* chars) : m_len(len), m_chars(chars) {}

  int m_len;
  const char* m_chars;
};
