/*
 * Checks a read-only stream that can look at coming bytes of a child stream before they are read.
 * Looking ahead moves bytes from the child into a buffer, where they stay pending until a read
 * takes them. Reads empty that buffer first and then go on to the child, so the child's position
 * runs ahead of the reader's. The tests follow this through the child's position, the pending
 * count and the allocations of the buffer. Operations that write, seek or ask for a position or
 * size are refused with one shared code.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/alloc_counter.h"
#include "support/byte_seq.h"
#include "support/capture_eval.h"
#include "util/stream/util_aheadstream.h"
#include "util/stream/util_memstream.h"

namespace {

constexpr char c_codeCannotWrite[] = "util/stream/util_aheadstream.cannot_write";

// An ahead stream over a memory child named "child" holding the bytes given.
struct AheadFixture {
  // Runs after the members below are built, so the child is filled while the ahead stream is
  // already attached. Without the rewind the stream would start at the child's end.
  explicit AheadFixture(const Bytes& bytes) {
    child->Write(static_cast<int>(bytes.size()), bytes.data());
    child->SetPos(0);
  }
  // A query for 0 bytes takes nothing from the child and still returns the whole pending count.
  // The start value -1 would show a count that was never set.
  int Pending() {
    int count = -1;
    const unsigned char* data = nullptr;
    ahead.QueryAhead(count, data, 0);
    return count;
  }
  Bytes Read(int n) {
    Bytes b(n);
    ahead.Read(n, b.data());
    return b;
  }
  // The order of these members matters: the ahead stream is built from the capture's handler and
  // the child, and is destroyed before them.
  ScopedCapture capture;
  mrv_CUtilPtr<mrv_CUtilMemStream> child = new mrv_CUtilMemStream(nullptr, "", "child");
  mrv_CUtilAheadStream ahead{capture.Handler(), "ctx", child};
};

TEST(AheadStream, MagicWithItsZeroIsMatchedThenReadFromTheBuffer) {
  const char magic[] = "morvane_snake_binary";
  // sizeof counts the terminating zero: 20 letters and the zero make 21 bytes, 24 with the three
  // appended.
  Bytes bytes(magic, magic + sizeof magic);  // with the zero byte
  bytes.insert(bytes.end(), {7, 8, 9});
  AheadFixture f(bytes);
  EXPECT_TRUE(f.ahead.IsAheadEqualToCharsNull(magic));
  EXPECT_EQ(f.child->GetPos(), 21);
  // Pending bytes count as unread: 21 in the buffer and 3 in the child.
  EXPECT_EQ(f.ahead.GetRest(), 24);
  // Differs in the last letter only. The failed match neither consumes the buffer nor takes more
  // from the child.
  EXPECT_FALSE(f.ahead.IsAheadEqualToCharsNull("morvane_snake_binarx"));
  EXPECT_EQ(f.child->GetPos(), 21);
  EXPECT_EQ(f.Read(21), Bytes(bytes.begin(), bytes.begin() + 21));
  EXPECT_EQ(f.child->GetPos(), 21);
  EXPECT_EQ(f.Read(3), (Bytes{7, 8, 9}));
  EXPECT_TRUE(f.ahead.IsEnd());
  EXPECT_TRUE(f.capture.Reports().empty());
}

TEST(AheadStream, QueryTakesExactlyTheBytesNeeded) {
  AheadFixture f(Seq(10));
  int count = 0;
  const unsigned char* data = nullptr;
  f.ahead.QueryAhead(count, data, 8);
  EXPECT_EQ(f.child->GetPos(), 8);
  ASSERT_EQ(count, 8);
  EXPECT_EQ(Bytes(data, data + 8), Seq(8));
  // Fewer than pending: all pending come back, nothing more is taken.
  f.ahead.QueryAhead(count, data, 2);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(f.child->GetPos(), 8);
  EXPECT_FALSE(f.ahead.IsEnd());
}

TEST(AheadStream, PartialReadsConsumePendingBytesFirst) {
  AheadFixture f(Seq(10));
  int count = 0;
  const unsigned char* data = nullptr;
  f.ahead.QueryAhead(count, data, 8);
  Bytes got(3);
  EXPECT_EQ(f.ahead.ReadPartial(3, got.data()), 3);
  EXPECT_EQ(got, Seq(3));
  // 8 pending less the 3 read. The next read of 3 leaves 2.
  EXPECT_EQ(f.Pending(), 5);
  EXPECT_EQ(f.ahead.ReadPartial(3, got.data()), 3);
  EXPECT_EQ(got, Seq(3, 4));
  // The two still pending, then what the child has.
  got.assign(6, 0xDD);
  // 2 bytes come from the buffer and 2 from the child, so 4 of the 6 asked for. The 0xDD filler
  // shows that the rest of the target is not written.
  EXPECT_EQ(f.ahead.ReadPartial(6, got.data()), 4);
  EXPECT_EQ(got, (Bytes{7, 8, 9, 10, 0xDD, 0xDD}));
  EXPECT_EQ(f.ahead.ReadPartial(6, got.data()), 0);
  EXPECT_TRUE(f.ahead.IsEnd());
}

// Reads of fewer, exactly as many and more bytes than are pending.
TEST(AheadStream, ReadSplitsBetweenBufferAndChild) {
  for (int n : {2, 4, 6}) {
    SCOPED_TRACE(n);
    AheadFixture f(Seq(10));
    // The comparison leaves 4 bytes pending. A read of 2 stays within the buffer, 4 empties it,
    // and 6 takes 2 more from the child.
    EXPECT_TRUE(f.ahead.IsAheadEqualToData(4, Seq(4).data()));
    EXPECT_EQ(f.Read(n), Seq(n));
    EXPECT_EQ(f.Pending(), n < 4 ? 4 - n : 0);
    EXPECT_EQ(f.ahead.GetRest(), 10 - n);
    // Shows that no byte is lost or repeated at the seam: after n bytes the next one has the value
    // n + 1.
    EXPECT_EQ(f.Read(2), Seq(2, n + 1));
  }
}

TEST(AheadStream, ShortChildLeavesWhatItHadPending) {
  AheadFixture f(Bytes{'a', 'b'});
  // Asks for 3 bytes where the child has 2. The answer is false, but the two bytes must stay
  // readable.
  EXPECT_FALSE(f.ahead.IsAheadEqualToChars("abc"));
  EXPECT_EQ(f.Pending(), 2);
  EXPECT_TRUE(f.child->IsValid());  // never read past its end
  EXPECT_FALSE(f.ahead.IsEnd());
  EXPECT_TRUE(f.ahead.IsAheadEqualToChars("ab"));
  EXPECT_EQ(f.Read(2), (Bytes{'a', 'b'}));
  EXPECT_TRUE(f.ahead.IsEnd());
}

// A shorter comparison after a longer look still sees the same bytes.
TEST(AheadStream, ComparisonAfterALongerLookCountsPendingBytes) {
  AheadFixture f(Bytes{'a', 'b', 'c', 'd', 'e'});
  int count = 0;
  const unsigned char* data = nullptr;
  f.ahead.QueryAhead(count, data, 5);
  EXPECT_TRUE(f.ahead.IsAheadEqualToChars("abc"));
  EXPECT_FALSE(f.ahead.IsAheadEqualToChars("abd"));
  // This form also compares the terminating zero, and the fourth byte here is 'd'.
  EXPECT_FALSE(f.ahead.IsAheadEqualToCharsNull("abc"));
  EXPECT_TRUE(f.ahead.IsAheadEqualToChars(""));
  EXPECT_EQ(f.Pending(), 5);
}

TEST(AheadStream, BufferGrowsByDoublingAndCompactifies) {
  // Declared outside the block so that it outlives the fixture and can see its last buffer freed.
  AllocCounter counter;
  {
    AheadFixture f(Seq(30));
    int count = 0;
    const unsigned char* data = nullptr;
    f.ahead.QueryAhead(count, data, 4);
    EXPECT_EQ(counter.LastSize(), 4u);
    // The new size is the larger of twice the old one and the need: for 5 bytes 8, then for 20
    // bytes 20, since 16 is too small.
    f.ahead.QueryAhead(count, data, 5);
    EXPECT_EQ(counter.LastSize(), 8u);
    f.ahead.QueryAhead(count, data, 20);
    EXPECT_EQ(counter.LastSize(), 20u);
    // After a partial read the pending bytes move to the front of the buffer.
    EXPECT_EQ(f.Read(3), Seq(3));
    // 17 bytes are pending after the read, so 2 more come from the child. The 19 fit into the 20
    // bytes once they stand at the front.
    f.ahead.QueryAhead(count, data, 19);
    const int allocs = counter.Allocs();
    EXPECT_EQ(Bytes(data, data + count), Seq(19, 4));
    // Shrinks the buffer to the 19 pending bytes with one new allocation. When nothing is pending,
    // the later call frees the buffer altogether.
    f.ahead.Compactify();
    EXPECT_EQ(counter.Allocs(), allocs + 1);
    EXPECT_EQ(counter.LastSize(), 19u);
    EXPECT_EQ(f.Read(19), Seq(19, 4));
    const int live = counter.Live();
    f.ahead.Compactify();
    EXPECT_EQ(counter.Live(), live - 1);
    // The stream still works without a buffer: 3 + 19 = 22 bytes are read, so the child goes on
    // with 23.
    EXPECT_EQ(f.Read(2), Seq(2, 23));
  }
  EXPECT_EQ(counter.Live(), 0);
}

struct NotPossible {
  const char* text;
  std::function<void(mrv_CUtilAheadStream&)> call;
};

const std::vector<NotPossible>& NotPossibleCases() {
  // Static, so the lambdas below can use it without capturing it, and it is still there when they
  // run later.
  static const Bytes one{1};
  static const std::vector<NotPossible> cases = {
      {"Write not possible.", [](mrv_CUtilAheadStream& s) { s.Write(1, one.data()); }},
      {"WritePartial not possible.",
       [](mrv_CUtilAheadStream& s) { EXPECT_EQ(s.WritePartial(1, one.data()), 0); }},
      {"GetPos not possible.", [](mrv_CUtilAheadStream& s) { EXPECT_EQ(s.GetPos(), 0); }},
      {"SetPos not possible.", [](mrv_CUtilAheadStream& s) { s.SetPos(0); }},
      {"Cannot GetSize.", [](mrv_CUtilAheadStream& s) { EXPECT_EQ(s.GetSize(), 0); }},
      {"Truncate not possible.", [](mrv_CUtilAheadStream& s) { s.Truncate(); }},
  };
  return cases;
}

TEST(AheadStream, NotPossibleOperationsReportOneCode) {
  for (const NotPossible& c : NotPossibleCases()) {
    SCOPED_TRACE(c.text);
    AheadFixture f(Seq(4));
    c.call(f.ahead);
    ASSERT_EQ(f.capture.Reports().size(), 1u);
    EXPECT_EQ(f.capture.Reports()[0].mode, c_mrvMsgModeError);
    EXPECT_EQ(f.capture.Reports()[0].Code(), c_codeCannotWrite);
    EXPECT_EQ(f.capture.Reports()[0].Text(), std::string("ctx: Ahead-stream \"child\": ") + c.text);
    // A refused operation must not reach the child, whose position and size stay as they were.
    EXPECT_EQ(f.child->GetPos(), 0);
    EXPECT_EQ(f.child->GetSize(), 4);
  }
}

TEST(AheadStream, NotPossibleOperationsThrowWithoutHandler) {
  for (const NotPossible& c : NotPossibleCases()) {
    SCOPED_TRACE(c.text);
    mrv_CUtilAheadStream s(nullptr, "ctx", new mrv_CUtilMemStream(nullptr, "", "child"));
    // The stream error type is caught first, so that an exception of that type counts as a failure
    // here. The plain message type is expected.
    try {
      c.call(s);
      ADD_FAILURE() << "no throw";
    } catch (const mrv_CUtilStreamError&) {
      ADD_FAILURE() << "a stream error record";
    } catch (const mrv_CUtilMsg& e) {
      EXPECT_EQ(e.Code, c_codeCannotWrite);
      EXPECT_EQ(e.CalcStdText(), (std::string("ctx: Ahead-stream \"child\": ") + c.text).c_str());
    }
  }
}

TEST(AheadStream, NoChildLooksAheadAtNothing) {
  mrv_CUtilAheadStream s(nullptr, "ctx", nullptr);
  EXPECT_EQ(s.GetChild(), nullptr);
  const unsigned char buf[1] = {};
  // Without a child the query leaves both outputs untouched, so callers must set them beforehand.
  // The odd start value 7 makes that visible.
  int count = 7;
  const unsigned char* data = buf;
  s.QueryAhead(count, data, 4);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(data, buf);
  EXPECT_FALSE(s.IsAheadEqualToChars("a"));
}

TEST(AheadStream, CloseClosesTheChild) {
  struct Closing : mrv_CUtilMemStream {
    using mrv_CUtilMemStream::mrv_CUtilMemStream;
    // Only counts the call and does not pass it on to the base class.
    void Close() override { ++closed; }
    int closed = 0;
  };
  // The test keeps its own pointer to the child, so that the counter can be read after the stream
  // is closed.
  mrv_CUtilPtr<Closing> child = new Closing(nullptr, "", "child");
  mrv_CUtilAheadStream s(nullptr, "", child);
  EXPECT_EQ(s.GetChild(), child.Get());
  EXPECT_EQ(s.GetName(), "child");
  EXPECT_TRUE(s.IsValid());
  s.Close();
  EXPECT_EQ(child->closed, 1);
}

}  // namespace
