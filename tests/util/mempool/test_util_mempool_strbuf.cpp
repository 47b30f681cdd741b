/*
 * Runs the same editing scripts on the heap string buffer and on the pool string buffer and
 * demands equal text, length, capacity and answers, so the heap buffer serves as the reference and
 * few expected values are written down. Twin turns one generic lambda into a callable for each
 * buffer, and Note gathers what the reading calls answer. Two further tests pin what this
 * comparison cannot show: how much pool memory a change of capacity takes, and what happens when
 * growth fails outside a frame.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "util/base/util_strbuf.h"
#include "util/mempool/util_mempool_std.h"
#include "util/mempool/util_mempool_strbuf.h"

namespace {

class MemPoolStrBufTest : public ::testing::Test {
 protected:
  // The frame is opened once m_pool is initialised and closed before m_pool is released, so
  // whatever a test takes from the pool lies within it.
  MemPoolStrBufTest() { m_pool->BeginFrm(); }
  ~MemPoolStrBufTest() override { m_pool->EndFrm(); }

  int64_t Used() const {
    // The cast is unchecked: it holds as long as the creator below returns a mrv_CUtilMemPoolStd.
    return static_cast<mrv_CUtilMemPoolStd*>(m_pool.Get())->GetState().GetUsed();
  }

  mrv_CUtilPtr<mrv_CUtilMemPool> m_pool = mrv_CUtilMemPoolStdCreator::CreatePrimalMemPool();
};

// One script for both buffers: a generic lambda (buffer, results, pool
// arguments) passing p... first where the pool buffer takes the pool. It
// notes what the reading operations answer in the results.
struct TwinCase {
  const char* name;
  std::function<void(mrv_CUtilStrBuf&, std::string&)> heap;
  std::function<void(mrv_CUtilMemPoolStrBuf&, std::string&, mrv_CUtilMemPool*)> pool;
};

template <class F>
TwinCase Twin(const char* name, F f) {
  // f is instantiated twice: without a third argument the pack p is empty, with one it holds the
  // pool pointer.
  return {name, [f](auto& b, std::string& r) { f(b, r); },
          [f](auto& b, std::string& r, mrv_CUtilMemPool* p) { f(b, r, p); }};
}

// The semicolon keeps neighbours apart: 1 and 23 give 1;23; while 12 and 3 give 12;3;.
void Note(std::string& r, long long v) { r += std::to_string(v) + ";"; }

TEST_F(MemPoolStrBufTest, BehavesAsTheHeapBuffer) {
  const TwinCase cases[] = {
      Twin("append and reserve",
           [](auto& b, auto& r, auto... p) {
             Note(r, b.GetReserved());
             b.AppendChar(p..., 'a');
             b.AppendChar(p..., 0);
             Note(r, b.GetReserved());
             b.AppendCharDup(p..., 'x', 70);
             Note(r, b.GetReserved());
             b.Append(p..., "tail");
             b.Append(p..., nullptr);
             b.Append(p..., "abcdef", 3);
             // The count of 5 reaches past the 0 at index 2, which the two buffers must treat
             // alike.
             b.Append(p..., "ab\0cd", 5);
             b.SetMinReserved(p..., 1000);
             Note(r, b.GetReserved());
             // Asks for less than the text needs, as the 70 x alone exceed 10.
             b.SetReserved(p..., 10);
             Note(r, b.GetReserved());
           }),
      Twin("numbers",
           [](auto& b, auto& r, auto... p) {
             b.AppendInt(p..., -42, 6, 0);
             b.AppendIntps(p..., 7);
             b.AppendInt64s(p..., -1234567890123LL);
             b.AppendDouble(p..., 3.25);
             b.AppendDouble(p..., 1.0 / 3.0, 0, 0, 4);
             b.AppendFloat(p..., 0.1f);
             b.AppendBool(p..., true, 9, 9);
             b.AppendBool(p..., false);
             b.AppendAddr(p..., 0xBEEF);
             b.AppendPtr(p..., reinterpret_cast<const void*>(0x1234));
             Note(r, b.GetReserved());
           }),
      Twin("edits",
           [](auto& b, auto& r, auto... p) {
             b.Assign(p..., "hello world");
             b.DeleteInsert(p..., 6, 5, "there");
             b.Insert(p..., 0, ">> ");
             // Positions 99 here and -4 below lie outside the text, so both buffers must settle
             // them in the same way.
             b.InsertChar(p..., 99, '!');
             b.InsertDup(p..., -4, '-', 3);
             b.DeleteInsertDup(p..., 3, 2, '*', 4);
             b.Delete(p..., 1, 2);
             Note(r, b.GetLen());
             b.DeleteRest(p..., 12);
             b.SetAt(0, 'X');
             b.SetAt(0, 0);
             b.SetAt(99, 'Y');
             b.DeleteLastChar();
             Note(r, b.ReplaceChar('*', '+'));
           }),
      Twin("replace",
           [](auto& b, auto& r, auto... p) {
             b.Assign(p..., "a-b-c--d");
             // The replacement contains the searched dash, so searching inserted text again would
             // find it without end.
             Note(r, b.Replace(p..., "-", "+-"));
             Note(r, b.Replace(p..., "", "x"));
             Note(r, b.Replace(p..., "+-+-", nullptr));
             int pos = 0;
             Note(r, b.IsReplaceAdvance(p..., pos, "a", "AA"));
             Note(r, pos);
             Note(r, b.IsReplaceAdvance(p..., pos, "q", "Q"));
             Note(r, pos);
           }),
      Twin("own text as argument",
           [](auto& b, auto& r, auto... p) {
             b.Assign(p..., "abcdef");
             // The argument points into the buffer being changed, so it must survive shifting and
             // reallocation: def inserted at 2 should give abdefcdef.
             b.Insert(p..., 2, b.GetChars() + 3);
             b.Append(p..., b.GetChars());
             b.Append(p..., b.GetChars() + 4, 100);
             b.DeleteInsert(p..., 0, 3, b.GetChars() + 5);
             b.Assign(p..., b.GetChars() + 2);
             Note(r, b.Replace(p..., b.GetChars() + 10, b.GetChars()));
           }),
      Twin("reading",
           [](auto& b, auto& r, auto... p) {
             b.Assign(p..., "abcabc");
             Note(r, b.Compare("abd"));
             Note(r, b.Compare(nullptr));
             Note(r, b == "abcabc");
             Note(r, b != "abcabc");
             Note(r, b < "b");
             Note(r, b <= "abcabc");
             Note(r, b > "abcab");
             Note(r, b >= "b");
             Note(r, b.SearchChar('c', 3));
             Note(r, b.SearchCharRev('a', 3));
             Note(r, b.Search("ca", 0));
             Note(r, b.Search("", 2));
             Note(r, b.IsEqualAt(3, "abc"));
             Note(r, b.IsEqualAt(4, "bcd"));
             int pos = 1;
             Note(r, b.IsEqualAtAdvance(pos, "bc"));
             Note(r, pos);
             Note(r, b.GetAt(-1));
             Note(r, b[2]);
             Note(r, b.GetLastChar());
             b.Clear();
             Note(r, b.IsEmpty());
             Note(r, b.GetLastChar());
           }),
  };
  for (const TwinCase& c : cases) {
    SCOPED_TRACE(c.name);
    mrv_CUtilStrBuf heap;
    std::string heapNotes, poolNotes;
    c.heap(heap, heapNotes);
    mrv_CUtilMemPoolStrBuf ours;
    c.pool(ours, poolNotes, m_pool);
    EXPECT_STREQ(ours.GetChars(), heap.GetChars());
    EXPECT_EQ(ours.GetLen(), heap.GetLen());
    // The growth steps are compared too, so a new growth rule in one buffer has to be made in the
    // other.
    EXPECT_EQ(ours.GetReserved(), heap.GetReserved());
    EXPECT_EQ(poolNotes, heapNotes);
  }
}

TEST_F(MemPoolStrBufTest, EveryNewCapacityTakesNewPoolMemory) {
  mrv_CUtilMemPoolStrBuf buf(m_pool, "abc");
  EXPECT_EQ(buf.GetReserved(), 64);
  const char* old = buf.GetChars();
  const int64_t used = Used();
  buf.SetReserved(m_pool, 0);
  EXPECT_EQ(buf.GetReserved(), 3);
  EXPECT_NE(buf.GetChars(), old);
  // Three characters and the closing 0 make 4 bytes; the capacity itself leaves the 0 out.
  EXPECT_EQ(Used() - used, 4);
  EXPECT_STREQ(buf.GetChars(), "abc");
  EXPECT_STREQ(old, "abc");    // abandoned as it was
  buf.SetReserved(m_pool, 2);  // the same capacity: nothing taken
  EXPECT_EQ(Used() - used, 4);

  mrv_CUtilMemPoolStrBuf empty;
  EXPECT_STREQ(empty.GetChars(), "");
  empty.Clear();
  empty.Append(m_pool, "");
  EXPECT_EQ(empty.GetReserved(), 0);
}

TEST(MemPoolStrBufNoFrameTest, GrowthOutsideAFrameThrowsThePoolError) {
  mrv_CUtilPtr<mrv_CUtilMemPool> pool = mrv_CUtilMemPoolStdCreator::CreatePrimalMemPool();
  mrv_CUtilMemPoolStrBuf buf(pool, "abc");
  // No BeginFrm was called. The text has to be intact afterwards, so the buffer may change its
  // state only once the new memory is there.
  EXPECT_THROW(buf.AppendCharDup(pool, 'x', 5000), mrv_CUtilMemPoolError);
  EXPECT_STREQ(buf.GetChars(), "abc");
}

}  // namespace
