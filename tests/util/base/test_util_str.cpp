/*
 * Checks a string whose copies share one counted entry that holds the characters, along with the
 * light references and views that can point at such text. Sharing is seen by comparing entry
 * pointers and reference counts, and AllocCounter shows where no new block is made. Positions out
 * of range are mostly clamped or answered with 0 or -1 rather than forbidden.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>

#include "support/alloc_counter.h"
#include "util/base/util_str.h"
#include "util/base/util_strbuf.h"

namespace {

// An empty string can be without an entry, which counts as 0 references here.
int RefCnt(const mrv_CUtilStr& s) { return s.GetEntry() ? s.GetEntry()->m_refCnt : 0; }

TEST(Str, EmptyCostsNothingAndReadsAsEmptyText) {
  AllocCounter counter;
  const mrv_CUtilStr fromNull(static_cast<const char*>(nullptr));
  const mrv_CUtilStr fromEmpty("");
  const mrv_CUtilStr byDefault;
  // A zero character gives the empty string, not a text of length 1.
  const mrv_CUtilStr byZeroChar = mrv_CUtilStr::ByChar(0);
  mrv_CUtilStrBuf emptyBuf;
  const mrv_CUtilStr fromBuf(emptyBuf);
  for (const mrv_CUtilStr* s : {&fromNull, &fromEmpty, &byDefault, &byZeroChar, &fromBuf}) {
    EXPECT_TRUE(s->IsEmpty());
    EXPECT_EQ(s->GetLen(), 0);
    // GetChars must not return null even without an entry, because the next check reads through
    // it.
    ASSERT_NE(s->GetChars(), nullptr);
    EXPECT_STREQ(s->GetChars(), "");
    EXPECT_EQ(s->GetFirstChar(), 0);
    EXPECT_EQ(s->GetLastChar(), 0);
  }
  EXPECT_EQ(counter.Allocs(), 0);
}

TEST(Str, EntryIsOneBlockOfLengthPlusNine) {
  AllocCounter counter;
  {
    const mrv_CUtilStr s("abcdef");
    EXPECT_EQ(counter.Allocs(), 1);
    // "abcdef" takes 15 bytes in a single block; one of the nine extra bytes is the terminator
    // read below at index 6.
    EXPECT_EQ(counter.LastSize(), 6u + 9u);
    EXPECT_EQ(RefCnt(s), 1);
    EXPECT_EQ(s.GetChars()[6], 0);
  }
  EXPECT_EQ(counter.Live(), 0);
}

TEST(Str, ImpossibleLengthCallsTheBadAllocHook) {
  // EXPECT_DEATH runs the call in a child process, so the test run itself survives. Length 0 is
  // refused as well as one above c_maxLen.
  EXPECT_DEATH(mrv_CUtilStrEntry::Alloc(1, 0), "memory allocation failed");
  EXPECT_DEATH(mrv_CUtilStrEntry::Alloc(1, mrv_CUtilStrEntry::c_maxLen + 1),
               "memory allocation failed");
}

TEST(Str, CopiesShareOneEntryUntilTheLastGoes) {
  AllocCounter counter;
  {
    mrv_CUtilStr a("shared");
    mrv_CUtilStr b(a);
    mrv_CUtilStr c;
    c = b;
    EXPECT_EQ(a.GetEntry(), c.GetEntry());
    EXPECT_EQ(RefCnt(a), 3);
    const mrv_CUtilStr& self = c;
    c = self;  // self-assignment keeps the count
    EXPECT_EQ(RefCnt(a), 3);
    mrv_CUtilStr moved(std::move(b));
    EXPECT_TRUE(b.IsEmpty());
    // The move hands b's reference on, so the count stays at 3 for a, c and moved.
    EXPECT_EQ(RefCnt(a), 3);
    a.Reset();
    EXPECT_TRUE(a.IsEmpty());
    // Reset gives up a's reference only; c and moved still share the entry.
    EXPECT_EQ(RefCnt(c), 2);
    EXPECT_EQ(counter.Live(), 1);
  }
  EXPECT_EQ(counter.Allocs(), 1);
  EXPECT_EQ(counter.Live(), 0);
}

TEST(Str, AssignFromItsOwnCharacters) {
  mrv_CUtilStr s("abcdef");
  // The source lies in the string's own entry, so the characters must be copied before that entry
  // is released.
  s = s.GetChars();
  EXPECT_EQ(s, "abcdef");
  // The pointer may also lie in the middle: two characters on, "abcdef" leaves "cdef".
  s = s.GetChars() + 2;
  EXPECT_EQ(s, "cdef");
  s = static_cast<const char*>(nullptr);
  EXPECT_TRUE(s.IsEmpty());
}

TEST(Str, AdoptsAnEntryWithoutCountingAgain) {
  AllocCounter counter;
  {
    // AllocCopy returns an entry already counted once. The string takes that reference over;
    // adding another would leave the entry alive for good.
    mrv_CUtilStrEntry* entry = mrv_CUtilStrEntry::AllocCopy(2, "hi");
    const mrv_CUtilStr s(entry);
    EXPECT_EQ(RefCnt(s), 1);
    EXPECT_EQ(s, "hi");
  }
  EXPECT_EQ(counter.Live(), 0);
}

TEST(Str, CharAccessOutsideTheTextIsZero) {
  const mrv_CUtilStr s("abc");
  EXPECT_EQ(s.GetCharAt(-1), 0);
  // Index 3 holds the terminator and reads as 0, like any place outside the text.
  EXPECT_EQ(s.GetCharAt(3), 0);
  EXPECT_EQ(s[0], 'a');
  EXPECT_EQ(s.GetFirstChar(), 'a');
  EXPECT_EQ(s.GetLastChar(), 'c');
  EXPECT_EQ(mrv_CUtilStr::ByChar('x'), "x");
}

TEST(Str, CompareIsByUnsignedBytes) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // Results are exactly -1, 0 or 1. "\xE9" is 233 as an unsigned byte and so sorts after 'a' (97);
  // as a signed char it would be negative and sort before. Null compares as the empty text.
  const Case cases[] = {
      {"ab", "abc", -1}, {"abc", "ab", 1},  {"abc", "abc", 0}, {"\xE9", "a", 1}, {"a", "\xE9", -1},
      {"", nullptr, 0},  {"a", nullptr, 1}, {"b", "a", 1},     {"", "", 0},      {"abd", "abc", 1},
  };
  for (const Case& c : cases) {
    const mrv_CUtilStr a(c.a);
    EXPECT_EQ(a.Compare(c.b), c.expected) << c.a;
    EXPECT_EQ(a.Compare(mrv_CUtilStr(c.b)), c.expected) << c.a;
    // The operators below are given a string in some lines and a plain char pointer in others, to
    // cover both overloads.
    EXPECT_EQ(a == mrv_CUtilStr(c.b), c.expected == 0);
    EXPECT_EQ(a < c.b, c.expected < 0);
    EXPECT_EQ(a <= c.b, c.expected <= 0);
    EXPECT_EQ(a > mrv_CUtilStr(c.b), c.expected > 0);
    EXPECT_EQ(a >= mrv_CUtilStr(c.b), c.expected >= 0);
    EXPECT_EQ(a != c.b, c.expected != 0);
  }
}

TEST(Str, IsEqualAt) {
  const mrv_CUtilStr s("abcdef");
  int pos = 2;
  EXPECT_TRUE(s.IsEqualAtAdvance(pos, "cd"));
  EXPECT_EQ(pos, 4);
  // Only two characters are left from position 4, so three cannot match and the position stays.
  EXPECT_FALSE(s.IsEqualAtAdvance(pos, "efg"));  // runs past the end
  EXPECT_EQ(pos, 4);
  EXPECT_TRUE(s.IsEqualAtAdvance(pos, mrv_CUtilStr("ef")));
  EXPECT_EQ(pos, 6);
  EXPECT_TRUE(s.IsEqualAtAdvance(pos, ""));  // the empty text matches at the end
  EXPECT_EQ(pos, 6);
  EXPECT_TRUE(s.IsEqualAtAdvance(pos, nullptr));
  pos = 7;
  // Position 7 lies beyond the end at 6, so not even the empty text matches, and neither does it
  // at -1. The raw IsEqualAt accepts both.
  EXPECT_FALSE(s.IsEqualAtAdvance(pos, ""));
  EXPECT_EQ(pos, 7);
  EXPECT_FALSE(s.IsEqualAt(-1, ""));
  EXPECT_TRUE(s.IsEqualAt(0, "abcdef"));
  EXPECT_TRUE(s.IsEqualAt(1, mrv_CUtilStr("bc")));
  EXPECT_FALSE(s.IsEqualAt(1, mrv_CUtilStr("bd")));
  EXPECT_TRUE(mrv_CUtilStr().IsEqualAt(0, ""));
}

TEST(Str, Search) {
  const mrv_CUtilStr s("abcabc");
  EXPECT_EQ(s.SearchChar('c', 3), 5);
  EXPECT_EQ(s.SearchChar('c', 99), -1);
  EXPECT_EQ(s.SearchChar('a', -5), 0);
  // The terminator is not part of the text, so searching for 0 fails.
  EXPECT_EQ(s.SearchChar(0, 0), -1);
  // For the reverse search -1 means from the end.
  EXPECT_EQ(s.SearchCharRev('a', -1), 3);
  // The start itself is left out: there is an 'a' at 3, but the search begins before it and finds
  // the one at 0.
  EXPECT_EQ(s.SearchCharRev('a', 3), 0);
  EXPECT_EQ(s.SearchCharRev('a', 0), -1);
  EXPECT_EQ(s.SearchCharRev('c', 99), 5);
  EXPECT_EQ(s.SearchCharRev(0, -1), -1);
  // The empty text is found at the start position, which is clamped from 99 to the length 6.
  EXPECT_EQ(s.Search("", 99), 6);
  EXPECT_EQ(s.Search("ca", 0), 2);
  EXPECT_EQ(s.Search("bc", 2), 4);
  EXPECT_EQ(s.Search("abcd", 0), -1);
  EXPECT_EQ(s.Search(nullptr, 2), 2);
  EXPECT_EQ(s.Search(mrv_CUtilStr("abc"), 1), 3);
  EXPECT_EQ(mrv_CUtilStr().Search("", 5), 0);
  EXPECT_EQ(mrv_CUtilStr().SearchChar('a', 0), -1);
}

TEST(Str, SubStringsClampAndShareTheWholeText) {
  const mrv_CUtilStr s("abcdef");
  // A negative start moves to 0 without shortening the count, so three characters still come back.
  EXPECT_EQ(s.GetSub(-5, 3), "abc");
  EXPECT_EQ(s.GetSub(4, 100), "ef");
  EXPECT_TRUE(s.GetSub(6, 1).IsEmpty());
  EXPECT_TRUE(s.GetSub(2, -1).IsEmpty());
  EXPECT_EQ(s.GetTail(2), "cdef");
  EXPECT_EQ(s.GetTail(-1), "abcdef");
  EXPECT_TRUE(s.GetHead(0).IsEmpty());
  EXPECT_TRUE(mrv_CUtilStr().GetSub(0, 5).IsEmpty());

  // Created after s, so that only blocks made by the calls below are counted.
  AllocCounter counter;
  const mrv_CUtilStr head = s.GetHead(100);
  const mrv_CUtilStr tail = s.GetTail(0);
  const mrv_CUtilStr whole = s.GetSub(0, 6);
  EXPECT_EQ(counter.Allocs(), 0);
  EXPECT_EQ(head.GetEntry(), s.GetEntry());
  EXPECT_EQ(tail.GetEntry(), s.GetEntry());
  // s and its three whole-text results hold the same entry.
  EXPECT_EQ(RefCnt(s), 4);
}

TEST(Str, ConcatenationSharesAnEmptySide) {
  const mrv_CUtilStr xy("xy");
  const mrv_CUtilStr empty;
  AllocCounter counter;
  const mrv_CUtilStr left = empty + xy;
  const mrv_CUtilStr right = xy + empty;
  EXPECT_EQ(counter.Allocs(), 0);
  EXPECT_EQ(left.GetEntry(), xy.GetEntry());
  EXPECT_EQ(right.GetEntry(), xy.GetEntry());
  // xy, left and right share the entry, because joining with an empty side returns the other side
  // as it is.
  EXPECT_EQ(RefCnt(xy), 3);
  EXPECT_TRUE((empty + empty).IsEmpty());
  const mrv_CUtilStr both = xy + mrv_CUtilStr("z");
  EXPECT_EQ(both, "xyz");
  EXPECT_EQ(both.GetLen(), 3);
}

TEST(Str, DetachGivesAPrivateCopyOnlyWhenShared) {
  AllocCounter counter;
  mrv_CUtilStr a("text");
  mrv_CUtilStrEntry* own = a.GetEntry();
  a.Detach();
  EXPECT_EQ(a.GetEntry(), own);  // private already
  mrv_CUtilStr b(a);
  mrv_CUtilStr c(a);
  // b gets an entry of its own, and the old one falls from 3 references to the 2 of a and c.
  b.Detach();
  EXPECT_NE(b.GetEntry(), own);
  EXPECT_EQ(RefCnt(a), 2);
  EXPECT_EQ(RefCnt(b), 1);
  EXPECT_EQ(a, "text");
  EXPECT_EQ(b, "text");
  EXPECT_EQ(c, "text");
  // The copy comes back as a new string, while a keeps its entry.
  const mrv_CUtilStr d = a.GetDetached();
  EXPECT_NE(d.GetEntry(), a.GetEntry());
  EXPECT_EQ(RefCnt(d), 1);
  EXPECT_TRUE(mrv_CUtilStr().GetDetached().IsEmpty());
  mrv_CUtilStr empty;
  // With no entry there is nothing to copy, and the string stays empty.
  empty.Detach();
  EXPECT_TRUE(empty.IsEmpty());
}

// Only by asking: an implicit view would make overloads for both ambiguous.
static_assert(!std::is_convertible_v<mrv_CUtilStr, std::string_view>);

TEST(Str, ViewCoversExactlyTheCharacters) {
  const mrv_CUtilStr empty;
  ASSERT_NE(empty.GetView().data(), nullptr);
  EXPECT_TRUE(empty.GetView().empty());
  const mrv_CUtilStr text("abc");
  // The view points into the string's own characters, so the string must outlive it.
  EXPECT_EQ(text.GetView().data(), text.GetChars());
  EXPECT_EQ(text.GetView(), "abc");
  // The temporary tail lives until the end of the statement, long enough for the comparison.
  EXPECT_EQ(text.GetTail(1).GetView(), "bc");
}

TEST(Str, CoStrAndRawStrRef) {
  const mrv_CUtilCoStr none;
  EXPECT_STREQ(none.GetChars(), "");
  EXPECT_TRUE(none.IsEmpty());
  const mrv_CUtilStr s("code");
  const mrv_CUtilCoStr fromStr(s);
  // The reference borrows the characters of s instead of copying them, so s has to stay alive.
  EXPECT_EQ(fromStr.GetChars(), s.GetChars());
  EXPECT_FALSE(mrv_CUtilCoStr("x").IsEmpty());

  // The reference covers "abc" only; its text need not end in a terminator, which is why the check
  // below builds the string with m_len.
  mrv_CUtilRawStrRef ref(3, "abcdef");
  const mrv_CUtilRawStrRef other(2, "zz");
  ref = other;
  EXPECT_EQ(ref.m_len, 2);
  EXPECT_EQ(std::string(ref.m_chars, ref.m_len), "zz");
}

}  // namespace
