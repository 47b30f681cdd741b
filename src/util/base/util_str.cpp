/*
 * Implements the counted string on top of immutable heap or arena entries. Constructors and
 * text-building operations obtain an entry of count 1 and hand that reference to a string object,
 * while an empty result is a null pointer. Comparing and searching go through shared routines that
 * take lengths and characters, so the overloads for plain and counted texts behave alike.
 * Releasing the last reference leads to Free, which picks the heap or the owning arena.
 */
#include "util/base/util_str.h"

#include "sys/sys_alloc.h"
#include "util/base/util_arena.h"
#include "util/base/util_strbuf.h"
#include "util/base/util_strdetail.h"

using namespace mrv_detail;

// --- shared text algorithms -------------------------------------------------

int mrv_detail::StrCompare(const char* a, const char* b) {
  // Unsigned bytes make 0x80 and above sort after ASCII, whatever the signedness of char.
  const auto* x = reinterpret_cast<const unsigned char*>(a ? a : "");
  const auto* y = reinterpret_cast<const unsigned char*>(b ? b : "");
  while (*x != 0 && *x == *y) ++x, ++y;
  // The terminator is the smallest byte, so a text sorts before its own extensions: "ab" against
  // "abc" compares 0 with 'c' and gives -1.
  return *x < *y ? -1 : (*x > *y ? 1 : 0);
}

bool mrv_detail::StrIsEqualAt(int len, const char* chars, int pos, const char* text, int textLen) {
  // Checking pos against len first keeps len - pos from going negative; an empty text then matches
  // at pos == len but not behind it.
  if (pos < 0 || pos > len || textLen > len - pos) return false;
  return textLen == 0 || std::memcmp(chars + pos, text, textLen) == 0;
}

int mrv_detail::StrSearchChar(int len, const char* chars, char ch, int start) {
  if (ch == 0) return -1;
  // The clamp keeps the length passed to memchr at 0 or more, for instance 0 for a start behind
  // the end.
  start = StrClamp(start, 0, len);
  const void* hit = std::memchr(chars + start, ch, len - start);
  return hit ? static_cast<int>(static_cast<const char*>(hit) - chars) : -1;
}

int mrv_detail::StrSearchCharRev(int len, const char* chars, char ch, int end) {
  if (ch == 0) return -1;
  // An end of 0 is within range and searches nothing, whereas -1 selects the whole text.
  if (end < 0 || end > len) end = len;
  for (int pos = end - 1; pos >= 0; --pos) {
    if (chars[pos] == ch) return pos;
  }
  return -1;
}

int mrv_detail::StrSearch(int len, const char* chars, const char* text, int textLen, int start) {
  start = StrClamp(start, 0, len);
  if (textLen == 0) return start;
  const char* hit = static_cast<const char*>(memmem(chars + start, len - start, text, textLen));
  return hit ? static_cast<int>(hit - chars) : -1;
}

// Up to eight bytes as one word, without a call: two loads that may overlap.
namespace {

uint64_t LoadShort(const char* chars, int len) {
  uint64_t low = 0;
  uint64_t high = 0;
  // For 4 to 8 bytes the two loads cover everything: with len 6 they read bytes 0-3 and 2-5.
  if (len >= 4) {
    uint32_t a = 0;
    uint32_t b = 0;
    std::memcpy(&a, chars, 4);
    std::memcpy(&b, chars + len - 4, 4);
    low = a;
    high = b;
  } else if (len > 0) {
    // For 1 to 3 bytes the indexes 0, len / 2 and len - 1 reach every byte: 0, 1, 2 for len 3, and
    // 0 three times for len 1.
    low = static_cast<unsigned char>(chars[0]) | static_cast<unsigned char>(chars[len / 2]) << 8;
    high = static_cast<unsigned char>(chars[len - 1]);
  }
  return low | high << 32;
}

}  // namespace

// Eight bytes at a time, mixed by multiplication, the last word overlapping
// the one before; the length goes in first.
uint64_t mrv_detail::StrHashOf(int len, const char* chars) {
  constexpr uint64_t c_mul = 0x9FB21C651E98DF25ull;
  uint64_t h = static_cast<uint64_t>(len) * 0x9E3779B97F4A7C15ull;
  const auto mix = [&h](uint64_t word) {
    h = (h ^ word) * c_mul;
    // Multiplication carries differences only upwards, so the high half is folded back into the
    // low half before the next word.
    h ^= h >> 32;
  };
  if (len <= 8) {
    mix(LoadShort(chars, len));
  } else {
    uint64_t word = 0;
    // The strict bound leaves 1 to 8 bytes for the final load. With len 20 the loop reads at 0 and
    // 8, and the last word covers bytes 12 to 19; with len 16 it reads at 0 only.
    for (int i = 0; i + 8 < len; i += 8) {
      std::memcpy(&word, chars + i, 8);
      mix(word);
    }
    std::memcpy(&word, chars + len - 8, 8);
    mix(word);
  }
  h *= c_mul;
  return h ^ (h >> 29);
}

// --- mrv_CUtilStrEntry ------------------------------------------------------

mrv_CUtilStrEntry* mrv_CUtilStrEntry::Alloc(int refCount, int len) {
  // Length 0 is refused as well, because callers represent the empty text by a null entry.
  if (len < 1 || len > c_maxLen) mrv_SysBadAlloc();
  auto* entry = static_cast<mrv_CUtilStrEntry*>(mrv_SysMallocFunc(static_cast<size_t>(len) + 9));
  entry->m_refCnt = refCount;
  entry->m_len = len;
  return entry;
}

void mrv_CUtilStrEntry::Free(mrv_CUtilStrEntry* entry) {
  // Gives back the arena reference that AllocIn took; the arena's address lies directly before the
  // entry. Such a block must not reach mrv_SysFreeFunc, since it does not come from
  // mrv_SysMallocFunc.
  if (entry->IsInArena()) {
    (*(reinterpret_cast<mrv_detail::CArena**>(entry) - 1))->Release();
  } else {
    mrv_SysFreeFunc(entry);
  }
}

mrv_CUtilStrEntry* mrv_CUtilStrEntry::AllocCopy(int len, const char* chars) {
  // The count of 1 is the reference that the adopting string constructor takes over without
  // counting again.
  mrv_CUtilStrEntry* entry = Alloc(1, len);
  char* dst = GetChars(entry);
  std::memcpy(dst, chars, len);
  dst[len] = 0;
  return entry;
}

mrv_CUtilStrEntry* mrv_CUtilStrEntry::AllocIn(mrv_detail::CArena* arena, int len) {
  if (len < 1 || len > c_maxLen) mrv_SysBadAlloc();
  // Room for the arena pointer, the header, the characters and the NUL; a text of 3 takes 8 + 8 +
  // 3 + 1 = 20 bytes, aligned to 8.
  auto** head = static_cast<mrv_detail::CArena**>(
      arena->Take(sizeof(mrv_detail::CArena*) + sizeof(mrv_CUtilStrEntry) + len + 1, 8));
  *head = arena;
  auto* entry = reinterpret_cast<mrv_CUtilStrEntry*>(head + 1);
  entry->m_refCnt = 1;
  // c_maxLen lies below c_arenaBit, so the flag never collides with the length and GetLen can mask
  // it off.
  entry->m_len = len | c_arenaBit;
  // Pairs with the Release in Free; each arena entry accounts for one reference.
  arena->AddRef();
  return entry;
}

// --- mrv_CUtilStr -----------------------------------------------------------

namespace {

// Returns null for a null or empty text, which keeps the rule that an entry holds at least one
// character.
mrv_CUtilStrEntry* EntryOfText(const char* text) {
  const int len = StrLenOf(text);
  return len ? mrv_CUtilStrEntry::AllocCopy(len, text) : nullptr;
}

}  // namespace

mrv_CUtilStr::mrv_CUtilStr(const char* text) : m_entry(EntryOfText(text)) {}

mrv_CUtilStr::mrv_CUtilStr(const mrv_CUtilStrBuf& buf)
    : m_entry(buf.GetLen() < 1 ? nullptr
                               : mrv_CUtilStrEntry::AllocCopy(buf.GetLen(), buf.GetChars())) {}

mrv_CUtilStr& mrv_CUtilStr::operator=(const char* text) {
  mrv_CUtilStrEntry* entry = EntryOfText(text);  // before the release: text may be ours
  if (m_entry) mrv_CUtilStrEntry::RefRelease(m_entry);
  m_entry = entry;
  return *this;
}

mrv_CUtilStr mrv_CUtilStr::ByChar(char ch) {
  // AllocCopy adds the terminator itself, so a single char without one is enough as its source.
  return mrv_CUtilStr(ch ? mrv_CUtilStrEntry::AllocCopy(1, &ch) : nullptr);
}

int mrv_CUtilStr::Compare(const mrv_CUtilStr& other) const {
  // Covers shared entries and two empty strings without reading characters.
  if (m_entry == other.m_entry) return 0;
  return StrCompare(GetChars(), other.GetChars());
}

int mrv_CUtilStr::Compare(const char* text) const { return StrCompare(GetChars(), text); }

bool mrv_CUtilStr::IsEqualAtAdvance(int& pos, const char* text) const {
  // Measured once, for both the match and the advance.
  const int textLen = StrLenOf(text);
  if (!StrIsEqualAt(GetLen(), GetChars(), pos, text, textLen)) return false;
  pos += textLen;
  return true;
}

bool mrv_CUtilStr::IsEqualAtAdvance(int& pos, const mrv_CUtilStr& text) const {
  if (!StrIsEqualAt(GetLen(), GetChars(), pos, text.GetChars(), text.GetLen())) return false;
  pos += text.GetLen();
  return true;
}

bool mrv_CUtilStr::IsEqualAt(int pos, const char* text) const {
  return StrIsEqualAt(GetLen(), GetChars(), pos, text, StrLenOf(text));
}

bool mrv_CUtilStr::IsEqualAt(int pos, const mrv_CUtilStr& text) const {
  return StrIsEqualAt(GetLen(), GetChars(), pos, text.GetChars(), text.GetLen());
}

int mrv_CUtilStr::SearchChar(char ch, int start) const {
  return StrSearchChar(GetLen(), GetChars(), ch, start);
}

int mrv_CUtilStr::SearchCharRev(char ch, int end) const {
  return StrSearchCharRev(GetLen(), GetChars(), ch, end);
}

int mrv_CUtilStr::Search(const char* text, int start) const {
  return StrSearch(GetLen(), GetChars(), text ? text : "", StrLenOf(text), start);
}

int mrv_CUtilStr::Search(const mrv_CUtilStr& text, int start) const {
  return StrSearch(GetLen(), GetChars(), text.GetChars(), text.GetLen(), start);
}

mrv_CUtilStr mrv_CUtilStr::GetSub(int pos, int count) const {
  const int len = GetLen();
  if (len == 0) return mrv_CUtilStr();
  // pos comes first because the limit of count depends on it: for length 5, pos 3 and count 9
  // become pos 3 and count 2.
  pos = StrClamp(pos, 0, len);
  count = StrClamp(count, 0, len - pos);
  if (count == 0) return mrv_CUtilStr();
  // A count equal to the full length is only possible with pos 0, so sharing the entry returns the
  // right text.
  if (count == len) return *this;
  return mrv_CUtilStr(mrv_CUtilStrEntry::AllocCopy(count, GetChars() + pos));
}

mrv_CUtilStr mrv_CUtilStr::operator+(const mrv_CUtilStr& other) const {
  // After these two exits both entries exist and both lengths are at least 1.
  if (IsEmpty()) return other;
  if (other.IsEmpty()) return *this;
  const int len1 = GetLen();
  const int len2 = other.GetLen();
  if (len2 > mrv_CUtilStrEntry::c_maxLen - len1) mrv_SysBadAlloc();
  mrv_CUtilStrEntry* entry = mrv_CUtilStrEntry::Alloc(1, len1 + len2);
  char* dst = mrv_CUtilStrEntry::GetChars(entry);
  std::memcpy(dst, GetChars(), len1);
  std::memcpy(dst + len1, other.GetChars(), len2);
  // Alloc leaves the characters and the terminator unwritten, so the NUL must be set here.
  dst[len1 + len2] = 0;
  return mrv_CUtilStr(entry);
}

mrv_CUtilStr mrv_CUtilStr::GetDetached() const {
  // Copies even an unshared entry and leaves this string as it was, unlike Detach.
  return mrv_CUtilStr(m_entry ? mrv_CUtilStrEntry::AllocCopy(GetLen(), GetChars()) : nullptr);
}

// An entry in an arena is shared with the arena's other objects, whose
// count another thread must not touch.
void mrv_CUtilStr::Detach() {
  if (m_entry == nullptr || (m_entry->m_refCnt < 2 && !m_entry->IsInArena())) return;
  // Copied before the release, which may give up the last reference to the characters being read.
  mrv_CUtilStrEntry* copy = mrv_CUtilStrEntry::AllocCopy(GetLen(), GetChars());
  mrv_CUtilStrEntry::RefRelease(m_entry);
  m_entry = copy;
}
