/*
 * Checks the editing buffer mrv_CUtilStrBuf, from storage growth through editing and searching to
 * number formatting. A typical case builds a small buffer, applies one edit and compares the text,
 * often from a table of inputs and expected results. Where memory matters, an AllocCounter is
 * created before the buffer so that its counts cover the buffer from the start. One contract runs
 * through the edits: positions and counts out of range are clamped or ignored, and no NUL enters
 * the text.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>

#include "support/alloc_counter.h"
#include "util/base/util_strbuf.h"

namespace {

TEST(StrBuf, NewBufferHoldsNoStorage) {
  AllocCounter counter;
  mrv_CUtilStrBuf buf;
  EXPECT_STREQ(buf.GetChars(), "");
  EXPECT_EQ(buf.GetLen(), 0);
  EXPECT_EQ(buf.GetReserved(), 0);
  EXPECT_EQ(buf.GetAt(0), 0);
  EXPECT_EQ(buf.GetLastChar(), 0);
  // Edits that leave an empty buffer empty must not trigger the first allocation, so the count is
  // still 0 after all three.
  buf.Append("");
  buf.Delete(0, 5);
  buf.Assign("");
  EXPECT_EQ(counter.Allocs(), 0);
  buf.AppendChar('a');
  EXPECT_EQ(buf.GetReserved(), 64);
  // 64 characters of room plus one byte for the terminating NUL make the 65 bytes requested.
  EXPECT_EQ(counter.LastSize(), 65u);
}

TEST(StrBuf, GrowthRuleAtLeastDoubles) {
  struct Case {
    int reserved;
    int required;
    int expected;
  };
  // Growth takes the largest of the required size, twice the present room and a floor of 64, and
  // nothing changes when the room already suffices. From 100 needing 101, doubling gives 200; from
  // 10 needing 500, the need wins over 20; from 10 needing 11, the floor wins over 20.
  const Case cases[] = {{0, 1, 64},     {0, 64, 64},  {0, 65, 65}, {100, 101, 200},
                        {10, 500, 500}, {10, 11, 64}, {64, 64, 64}};
  for (const Case& c : cases) {
    mrv_CUtilStrBuf buf;
    buf.SetReserved(c.reserved);
    buf.SetMinReserved(c.required);
    EXPECT_EQ(buf.GetReserved(), c.expected) << c.reserved << " needing " << c.required;
  }
}

TEST(StrBuf, SetReservedShrinksDownToTheText) {
  AllocCounter counter;
  mrv_CUtilStrBuf buf("abc");
  EXPECT_EQ(buf.GetReserved(), 64);
  buf.SetReserved(0);
  EXPECT_EQ(buf.GetReserved(), 3);
  EXPECT_EQ(buf, "abc");
  const int allocs = counter.Allocs();
  buf.SetReserved(3);
  EXPECT_EQ(counter.Allocs(), allocs);
  buf.Clear();
  EXPECT_EQ(buf.GetReserved(), 3);  // storage kept
  buf.SetReserved(0);               // no text left: no storage either
  EXPECT_EQ(buf.GetReserved(), 0);
  EXPECT_STREQ(buf.GetChars(), "");
  buf.Assign("xyz");
  buf.Reset();
  EXPECT_EQ(buf.GetReserved(), 0);
  EXPECT_EQ(buf.GetLen(), 0);
  // The buffer is still in scope here, so the zero shows that Reset itself freed the storage, not
  // the destructor.
  EXPECT_EQ(counter.Live(), 0);
}

// A stored NUL would cut the C string short while the length still counted what follows, so a NUL
// argument turns these edits into no-ops. The negative count given to InsertDup has the same
// effect.
TEST(StrBuf, NulCharactersAreNeverStored) {
  mrv_CUtilStrBuf buf("ab");
  buf.AppendChar(0);
  buf.SetAt(0, 0);
  buf.AppendCharDup(0, 5);
  buf.InsertDup(0, 'x', -1);
  buf.InsertChar(1, 0);
  EXPECT_EQ(buf.ReplaceChar('a', 0), 0);
  EXPECT_EQ(buf.ReplaceChar(0, 'a'), 0);
  EXPECT_EQ(buf, "ab");
  EXPECT_EQ(buf.GetLen(), 2);
}

TEST(StrBuf, SmallEdits) {
  mrv_CUtilStrBuf buf("abca");
  buf.SetAt(1, 'B');
  buf.SetAt(9, 'x');
  EXPECT_EQ(buf, "aBca");
  EXPECT_EQ(buf.ReplaceChar('a', 'z'), 2);
  EXPECT_EQ(buf, "zBcz");
  buf.DeleteLastChar();
  EXPECT_EQ(buf, "zBc");
  EXPECT_EQ(buf.GetLastChar(), 'c');
  buf.AppendCharDup('-', 3);
  buf.Append(mrv_CUtilStr("!"));
  buf.Append(static_cast<const char*>(nullptr));
  EXPECT_EQ(buf, "zBc---!");
  // a counted part, stopping at a 0 within it
  buf.Append("?#x", 2);
  buf.Append("y\0z", 3);
  buf.Append(nullptr, 3);
  buf.Append("w", -1);
  EXPECT_EQ(buf, "zBc---!?#y");
  EXPECT_EQ(buf.GetAt(-1), 0);
  EXPECT_EQ(buf.GetAt(buf.GetLen()), 0);
  mrv_CUtilStrBuf empty;
  empty.DeleteLastChar();
  EXPECT_EQ(empty.GetLen(), 0);
}

TEST(StrBuf, DeleteInsertClamps) {
  struct Case {
    int pos;
    int count;
    const char* text;
    const char* expected;
  };
  // The position is clamped first and the count is then applied unreduced: -3 with count 2 starts
  // at 0 and removes ab. A count running past the end removes just the rest, as 4 with 10 does. A
  // negative count removes nothing, so 3 with -2 is a plain insertion.
  const Case cases[] = {
      {4, 10, nullptr, "abcd"}, {-3, 2, "XY", "XYcdef"}, {99, 0, "!", "abcdef!"},
      {2, 0, "__", "ab__cdef"}, {1, 4, "", "af"},        {0, 6, "new", "new"},
      {3, -2, "Z", "abcZdef"},  {6, 3, "g", "abcdefg"},
  };
  for (const Case& c : cases) {
    mrv_CUtilStrBuf buf("abcdef");
    buf.DeleteInsert(c.pos, c.count, c.text);
    EXPECT_EQ(buf, c.expected) << c.pos << "," << c.count;
    EXPECT_EQ(buf.GetLen(), static_cast<int>(std::string(c.expected).size()));
  }
  mrv_CUtilStrBuf buf("abcdef");
  buf.DeleteRest(2);
  EXPECT_EQ(buf, "ab");
  buf.Insert(1, mrv_CUtilStr("--"));
  EXPECT_EQ(buf, "a--b");
  buf.Delete(-1, 2);
  EXPECT_EQ(buf, "-b");
  buf.DeleteInsert(1, 1, mrv_CUtilStr("BB"));
  EXPECT_EQ(buf, "-BB");
}

TEST(StrBuf, DeleteInsertDupClamps) {
  mrv_CUtilStrBuf buf("abcdef");
  buf.DeleteInsertDup(1, 2, '*', 4);
  EXPECT_EQ(buf, "a****def");
  buf.DeleteInsertDup(-1, 100, 'x', 2);
  EXPECT_EQ(buf, "xx");
  buf.InsertChar(99, 'y');
  buf.InsertDup(0, '<', 2);
  EXPECT_EQ(buf, "<<xxy");
  buf.DeleteInsertDup(0, 2, 0, 3);  // a NUL inserts nothing, the deletion stays
  EXPECT_EQ(buf, "xxy");
}

TEST(StrBuf, TextFromTheBufferItself) {
  mrv_CUtilStrBuf buf("abc");
  // The source pointer leads into the storage being edited, so the result must be as if the text
  // had been copied out beforehand, even when the edit shifts it or moves it to new storage.
  buf.Append(buf.GetChars());
  EXPECT_EQ(buf, "abcabc");
  buf.Insert(1, buf.GetChars() + 4);
  EXPECT_EQ(buf, "abcbcabc");
  buf.Assign(buf.GetChars() + 5);
  EXPECT_EQ(buf, "abc");
  // growing past the old storage while appending our own text
  for (int i = 0; i < 6; ++i) buf.Append(buf.GetChars());
  EXPECT_EQ(buf.GetLen(), 3 * 64);
  EXPECT_EQ(buf.GetSub(189, 3), "abc");
  buf.Assign("abc");
  // Each round appends everything but the first character, taking the length from n to 2n - 1: 3,
  // 5, 9, 17, 33, 65, 129.
  for (int i = 0; i < 6; ++i) buf.Append(buf.GetChars() + 1, buf.GetLen() - 1);
  EXPECT_EQ(buf.GetLen(), 3 + 2 * 63);
  EXPECT_EQ(buf.GetSub(buf.GetLen() - 4, 4), "bcbc");
  mrv_CUtilStrBuf rep("aXa");
  EXPECT_EQ(rep.Replace(rep.GetChars() + 1, rep.GetChars()), 1);  // "Xa" -> "aXa"
  EXPECT_EQ(rep, "aaXa");
}

TEST(StrBuf, Replace) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    int count;
    const char* expected;
  };
  const Case cases[] = {
      {"aaa", "a", "aa", 3, "aaaaaa"},  // inserted text is not searched again
      {"", "x", "y", 0, ""},
      {"abab", "ab", "", 2, ""},
      {"aaaa", "aa", "b", 2, "bb"},  // left to right, no overlap
      {"xyz", "q", "r", 0, "xyz"},
      {"abc", "", "-", 0, "abc"},  // an empty search text has no occurrences
      {"abc", nullptr, "-", 0, "abc"},
      {"a.b.c", ".", nullptr, 2, "abc"},
  };
  for (const Case& c : cases) {
    mrv_CUtilStrBuf buf(c.text);
    EXPECT_EQ(buf.Replace(c.from, c.to), c.count) << c.text;
    EXPECT_EQ(buf, c.expected) << c.text;
  }
  mrv_CUtilStrBuf buf("one two");
  EXPECT_EQ(buf.Replace(mrv_CUtilStr("one"), "1"), 1);
  EXPECT_EQ(buf.Replace("two", mrv_CUtilStr("2")), 1);
  EXPECT_EQ(buf.Replace(mrv_CUtilStr(" "), mrv_CUtilStr("+")), 1);
  EXPECT_EQ(buf, "1+2");
}

TEST(StrBuf, IsReplaceAdvance) {
  mrv_CUtilStrBuf buf("a<b>c");
  int pos = 1;
  // A match at the position is replaced and the position moves behind the inserted text, 1 + 4 =
  // 5, so a scanning loop does not process its own output again. Without a match, text and
  // position stay as they are.
  EXPECT_TRUE(buf.IsReplaceAdvance(pos, "<", "&lt;"));
  EXPECT_EQ(pos, 5);
  EXPECT_EQ(buf, "a&lt;b>c");
  EXPECT_FALSE(buf.IsReplaceAdvance(pos, ">", "&gt;"));
  EXPECT_EQ(pos, 5);
  pos = 6;
  EXPECT_TRUE(buf.IsReplaceAdvance(pos, mrv_CUtilStr(">"), mrv_CUtilStr("&gt;")));
  EXPECT_EQ(buf, "a&lt;b&gt;c");
  EXPECT_EQ(pos, 10);
  pos = 99;
  EXPECT_FALSE(buf.IsReplaceAdvance(pos, "", "x"));
  pos = 0;
  EXPECT_TRUE(buf.IsReplaceAdvance(pos, "", "^"));  // the empty text stands everywhere
  EXPECT_EQ(pos, 1);
  EXPECT_EQ(buf.GetAt(0), '^');
}

TEST(StrBuf, ReadingLikeTheString) {
  mrv_CUtilStrBuf buf("abcabc");
  EXPECT_EQ(buf.SearchChar('c', 3), 5);
  // -1 searches the whole text backwards. A bound of 0 leaves nothing to search, which is why the
  // next line misses the a at index 0.
  EXPECT_EQ(buf.SearchCharRev('a', -1), 3);
  EXPECT_EQ(buf.SearchCharRev('a', 0), -1);
  EXPECT_EQ(buf.Search("", 99), 6);
  EXPECT_EQ(buf.Search(mrv_CUtilStr("ca"), 0), 2);
  EXPECT_EQ(buf.Compare("abd"), -1);
  EXPECT_TRUE(buf > "abc");
  EXPECT_TRUE(buf == "abcabc");
  EXPECT_TRUE(buf != nullptr);
  int pos = 3;
  EXPECT_TRUE(buf.IsEqualAtAdvance(pos, "abc"));
  EXPECT_EQ(pos, 6);
  EXPECT_FALSE(buf.IsEqualAt(4, "bcd"));
  EXPECT_EQ(buf.GetSub(-2, 2), "ab");
  // The argument is the index where the tail starts, not its length.
  EXPECT_EQ(buf.GetTail(4), "bc");
  EXPECT_TRUE(buf.GetHead(0).IsEmpty());
  EXPECT_EQ(mrv_CUtilStr(buf), "abcabc");
}

// A view points into the buffer's own storage, which a later edit may move, so it has to be
// requested through GetView and does not arise by silent conversion.
static_assert(!std::is_convertible_v<const mrv_CUtilStrBuf&, std::string_view>);

// The view covers the text in use, never the free room.
TEST(StrBuf, ViewFollowsTheText) {
  mrv_CUtilStrBuf buf;
  ASSERT_NE(buf.GetView().data(), nullptr);
  EXPECT_TRUE(buf.GetView().empty());
  buf.Append("abcd");
  buf.Delete(0, 1);
  EXPECT_EQ(buf.GetView(), "bcd");
  EXPECT_EQ(buf.GetView().data(), buf.GetChars());
  buf.Clear();
  EXPECT_TRUE(buf.GetView().empty());
}

TEST(StrBuf, NumberAppends) {
  mrv_CUtilStrBuf buf("x=");
  buf.AppendInt(255, 4, 3);
  buf.AppendChar(' ');
  buf.AppendIntps(-7);
  buf.AppendChar(' ');
  buf.AppendInt64s(int64_t{1} << 40);  // only the low 32 bits are printed
  buf.AppendChar(' ');
  buf.AppendDouble(1.0);
  buf.AppendChar(' ');
  buf.AppendFloat(0.5f, 0, 0, 2);
  buf.AppendChar(' ');
  buf.AppendBool(true, 10, 1);
  buf.AppendChar(' ');
  buf.AppendAddr(0x12ab34);
  EXPECT_EQ(buf, "x=00ff -7 0 1.0 0.50 true 0x0012ab34");
  mrv_CUtilStrBuf ptr;
  ptr.AppendPtr(reinterpret_cast<const void*>(uintptr_t{0xbeef}));
  EXPECT_EQ(ptr, "0x000000000000beef");
}

TEST(StrBuf, NumberAppendThatDoesNotFitAppendsNothing) {
  mrv_CUtilStrBuf buf("n");
  buf.AppendInt(1, 1000, 0);  // far wider than the room the append reserves
  // An append that does not fit is dropped whole: neither a cut-off number nor a changed length
  // may remain.
  EXPECT_EQ(buf, "n");
  EXPECT_EQ(buf.GetLen(), 1);
}

}  // namespace
