/*
 * Drives the read and write stream buffers over an in-memory child whose partial calls can be
 * throttled, and compares counts and bytes after each scenario. The input is a numbered byte
 * sequence, so a lost, repeated or reordered byte shows up as a mismatch. The child tallies bytes
 * moved by its waiting calls separately, which lets a test tell whether a buffer polled or
 * blocked. The fixtures keep their own pointer to the child, so tests can look at both ends of the
 * buffer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/byte_seq.h"
#include "support/capture_eval.h"
#include "util/stream/util_streambuf.h"

namespace {

// A slow child, as a network connection is: the partial forms move at most
// atOnce bytes per call; Read and Write wait, that is they always move all
// bytes (reads past the input give zeros). It counts what moved by waiting.
class SlowStream : public mrv_CUtilStream {
 public:
  SlowStream(Bytes input, int atOnceBytes) : in(std::move(input)), atOnce(atOnceBytes) {}

  mrv_CUtilStr GetName() override { return "slow"; }
  bool IsValid() override { return !closed; }
  void Close() override { closed = true; }
  // The zero fill comes before Take because Take may copy fewer bytes than asked. waitedRead grows
  // by the full size, so zeros past the input count as waited bytes too.
  void Read(int size, unsigned char* data) override {
    if (size <= 0) return;
    std::fill(data, data + size, 0);
    Take(size, data);
    waitedRead += size;
  }
  void Write(int size, const unsigned char* data) override {
    if (size <= 0) return;
    out.insert(out.end(), data, data + size);
    waitedWrite += size;
  }
  int ReadPartial(int size, unsigned char* data) override {
    return Take(std::min(size, atOnce), data);
  }
  // Leaves waitedWrite alone: bytes that are in out but not in waitedWrite went through this call.
  int WritePartial(int size, const unsigned char* data) override {
    const int n = std::max(0, std::min(size, atOnce));
    out.insert(out.end(), data, data + n);
    return n;
  }
  int64_t GetPos() override { return readPos; }
  void SetPos(int64_t pos) override { readPos = static_cast<int>(pos); }
  int64_t GetSize() override { return static_cast<int64_t>(in.size()); }
  void Truncate() override {}
  int64_t GetRest() override { return GetSize() - readPos; }
  bool IsEnd() override { return GetRest() == 0; }
  void Flush() override { ++flushes; }

  Bytes in;
  // With 0 here the partial forms move nothing, so a buffer can only make progress through the
  // waiting Read and Write.
  int atOnce;
  int readPos = 0;
  Bytes out;
  int waitedRead = 0;
  int waitedWrite = 0;
  int flushes = 0;
  bool closed = false;

 private:
  // Shared by both read forms. The clamp to GetRest keeps the copy inside the input, and a
  // negative size becomes 0 and moves nothing.
  int Take(int size, unsigned char* data) {
    const int n = std::max(0, std::min(size, static_cast<int>(GetRest())));
    std::copy(in.begin() + readPos, in.begin() + readPos + n, data);
    readPos += n;
    return n;
  }
};

// --- read buffer ----------------------------------------------------------------

struct ReadFixture {
  ReadFixture(int atOnce, int bufSize, bool grow, int inSize = 100)
      : child(new SlowStream(Seq(inSize), atOnce)),
        buf(capture.Handler(), "ctx", child, bufSize, grow) {}
  Bytes Read(int n) {
    Bytes b(n);
    buf.Read(n, b.data());
    return b;
  }
  // Declaration order matters: buf is built from capture and child, so both must come before it.
  // Destruction runs in reverse, so the buffer goes before the handler it was given.
  ScopedCapture capture;
  mrv_CUtilPtr<SlowStream> child;
  mrv_CUtilStreamReadBuf buf;
};

TEST(StreamReadBuf, PollReadTopsUpToTheBufferSize) {
  ReadFixture f(100, 16, false, 40);
  EXPECT_EQ(f.buf.GetName(), "slow");
  EXPECT_EQ(f.buf.GetAvail(), 0);
  f.buf.PollRead();
  EXPECT_EQ(f.buf.GetAvail(), 16);
  // The buffer already holds 16 bytes, so this poll must take nothing more from the child.
  f.buf.PollRead();
  EXPECT_EQ(f.child->readPos, 16);
  Bytes got(5);
  EXPECT_EQ(f.buf.ReadPartial(5, got.data()), 5);
  EXPECT_EQ(got, Seq(5));
  // The partial read left 11 bytes, so the poll fetches just 5 and the child moves from 16 to 21.
  f.buf.PollRead();
  EXPECT_EQ(f.buf.GetAvail(), 16);
  EXPECT_EQ(f.child->readPos, 21);
  // The rest counts both sides: 16 bytes buffered plus the 19 the child still has of its 40.
  EXPECT_EQ(f.buf.GetRest(), 35);

  // With grow, a poll adds up to another 16 bytes even when unread ones are waiting, so two polls
  // give 32.
  ReadFixture g(100, 16, true, 40);
  g.buf.PollRead();
  g.buf.PollRead();
  EXPECT_EQ(g.buf.GetAvail(), 32);
}

// Reads come out in order whatever the child gives at once. The buffer
// waits for the child only when nothing comes at once, and then takes no
// more than the read still wants.
TEST(StreamReadBuf, ReadDeliversInOrder) {
  struct Case {
    int atOnce, bufSize;
    bool grow;
    std::vector<int> reads;
  };
  const Case cases[] = {
      {0, 16, false, {40}},      {0, 16, false, {3, 3, 20}}, {5, 16, false, {12, 1, 30}},
      {100, 16, false, {40, 7}}, {3, 4, true, {10, 10}},     {0, 8, true, {20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.atOnce << " " << c.bufSize << " " << c.grow);
    ReadFixture f(c.atOnce, c.bufSize, c.grow);
    int total = 0;
    for (int n : c.reads) {
      EXPECT_EQ(f.Read(n), Seq(n, total + 1));
      total += n;
    }
    // What left the child was either delivered or is still buffered; nothing is lost between the
    // two.
    EXPECT_EQ(f.child->readPos, total + f.buf.GetAvail());
    // With atOnce 0, reads of 3, 3 and 20 must wait for exactly 26 bytes. Filling the 16-byte
    // buffer by waiting would raise this count and could block a caller for data it never asked
    // for.
    EXPECT_EQ(f.child->waitedRead, c.atOnce == 0 ? total : 0);
    EXPECT_TRUE(f.buf.IsValid());
  }
}

TEST(StreamReadBuf, PartialReadsAndTheEndPoll) {
  ReadFixture f(3, 16, false, 5);
  // The end check itself polls: nothing was buffered before it, and 3 bytes are there afterwards.
  EXPECT_FALSE(f.buf.IsEnd());
  EXPECT_EQ(f.buf.GetAvail(), 3);
  Bytes got(10);
  // Only the 3 buffered bytes come back, although the child has 2 more; the next call delivers
  // those, numbered 4 and 5.
  EXPECT_EQ(f.buf.ReadPartial(10, got.data()), 3);
  EXPECT_EQ(f.buf.ReadPartial(10, got.data()), 2);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 2), Seq(2, 4));
  EXPECT_EQ(f.buf.ReadPartial(10, got.data()), 0);
  EXPECT_TRUE(f.buf.IsEnd());
  EXPECT_EQ(f.child->waitedRead, 0);
}

// A buffer size of 0 passes calls straight through: Read uses the child's waiting form,
// ReadPartial its partial form. The rest of 3 is then the child's alone, 10 less the 4 and 3
// already read.
TEST(StreamReadBuf, WithoutBufferTheChildIsUsed) {
  ReadFixture f(3, 0, false, 10);
  EXPECT_EQ(f.Read(4), Seq(4));
  EXPECT_EQ(f.child->waitedRead, 4);
  Bytes got(10);
  EXPECT_EQ(f.buf.ReadPartial(10, got.data()), 3);
  EXPECT_EQ(f.buf.GetAvail(), 0);
  EXPECT_EQ(f.buf.GetRest(), 3);
  EXPECT_FALSE(f.buf.IsEnd());
}

TEST(StreamReadBuf, WritingAndPositionsDoNothing) {
  ReadFixture f(100, 16, false, 10);
  // The unsupported calls must neither reach the child nor raise a report. Size and position stay
  // 0 even though the child has 10 bytes.
  f.buf.Write(3, Seq(3).data());
  EXPECT_EQ(f.buf.WritePartial(3, Seq(3).data()), 0);
  f.buf.SetPos(4);
  f.buf.Truncate();
  f.buf.Flush();
  EXPECT_EQ(f.buf.GetPos(), 0);
  EXPECT_EQ(f.buf.GetSize(), 0);
  EXPECT_TRUE(f.child->out.empty());
  EXPECT_EQ(f.child->readPos, 0);
  EXPECT_EQ(f.child->flushes, 0);
  EXPECT_TRUE(f.capture.Reports().empty());
}

TEST(StreamReadBuf, ValidFollowsTheChild) {
  ReadFixture f(100, 16, false, 10);
  EXPECT_TRUE(f.buf.IsValid());
  f.buf.Close();
  EXPECT_TRUE(f.child->closed);
  EXPECT_FALSE(f.buf.IsValid());
}

// No child delivers nothing: a reader that waits for the end gets there.
TEST(StreamReadBuf, NoChildPollsNothing) {
  mrv_CUtilStreamReadBuf buf(nullptr, "ctx", nullptr, 16, false);
  buf.PollRead();
  EXPECT_EQ(buf.GetAvail(), 0);
  EXPECT_TRUE(buf.IsEnd());
}

// --- write buffer ---------------------------------------------------------------

struct WriteFixture {
  WriteFixture(int atOnce, int bufSize, bool grow)
      : child(new SlowStream({}, atOnce)), buf(capture.Handler(), "ctx", child, bufSize, grow) {}
  ScopedCapture capture;
  mrv_CUtilPtr<SlowStream> child;
  mrv_CUtilStreamWriteBuf buf;
};

TEST(StreamWriteBuf, FullBufferIsHandedOnWaiting) {
  WriteFixture f(0, 16, false);
  f.buf.Write(40, Seq(40).data());
  // Two full loads of 16 go out through the waiting Write, since this child takes nothing at once;
  // the last 8 of the 40 stay pending.
  EXPECT_EQ(f.child->waitedWrite, 32);
  EXPECT_EQ(f.child->out, Seq(32));
  EXPECT_EQ(f.buf.GetPending(), 8);
  EXPECT_EQ(f.buf.GetFree(), 8);
  f.buf.Flush();
  EXPECT_EQ(f.child->out, Seq(40));
  EXPECT_EQ(f.buf.GetPending(), 0);
  EXPECT_EQ(f.child->flushes, 1);
  EXPECT_TRUE(f.capture.Reports().empty());
}

// Whatever the child takes at once, the bytes reach it in order, and
// without grow the buffer never holds more than its size.
TEST(StreamWriteBuf, WritesArriveInOrder) {
  struct Case {
    int atOnce, bufSize;
    bool grow;
    std::vector<int> writes;
  };
  const Case cases[] = {
      {0, 16, false, {40}},  {3, 16, false, {10, 10, 10}}, {0, 4, false, {1, 1, 9}},
      {100, 8, false, {20}}, {2, 8, true, {20, 5}},        {0, 8, true, {30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.atOnce << " " << c.bufSize << " " << c.grow);
    WriteFixture f(c.atOnce, c.bufSize, c.grow);
    int total = 0;
    for (int n : c.writes) {
      f.buf.Write(n, Seq(n, total + 1).data());
      total += n;
      // Checked after each write, not just at the end, so bytes dropped or doubled midway are
      // caught before the final flush.
      EXPECT_EQ(static_cast<int>(f.child->out.size()) + f.buf.GetPending(), total);
      if (!c.grow) {
        EXPECT_LE(f.buf.GetPending(), c.bufSize);
      }
    }
    f.buf.Flush();
    EXPECT_EQ(f.child->out, Seq(total));
  }
}

// A partial write takes no more than the free room; a write after it still
// sees a room that is never below 0.
TEST(StreamWriteBuf, WritePartialTakesNoMoreThanTheFreeRoom) {
  WriteFixture f(4, 8, false);
  // The free room alone sets the limit here: the child could take 4 at once but is not offered
  // any.
  EXPECT_EQ(f.buf.WritePartial(20, Seq(20).data()), 8);
  EXPECT_EQ(f.buf.GetFree(), 0);
  EXPECT_TRUE(f.child->out.empty());
  // The buffer is full, so 4 bytes go to the child first, and the 4 freed places take bytes 9 to
  // 12. The caller must offer the other 8 again, hence the next write starts at 13.
  EXPECT_EQ(f.buf.WritePartial(12, Seq(12, 9).data()), 4);  // after handing on 4
  EXPECT_EQ(f.child->out, Seq(4));
  EXPECT_EQ(f.buf.GetPending(), 8);
  f.buf.Write(20, Seq(20, 13).data());
  f.buf.Flush();
  EXPECT_EQ(f.child->out, Seq(32));
}

TEST(StreamWriteBuf, FreeRoom) {
  WriteFixture grow(0, 8, true);
  grow.buf.Write(5, Seq(5).data());
  // With grow, pending bytes do not reduce the room: it stays 8 with 5 pending, and a partial
  // write still takes 8, giving 13.
  EXPECT_EQ(grow.buf.GetFree(), 8);
  EXPECT_EQ(grow.buf.WritePartial(20, Seq(20).data()), 8);
  EXPECT_EQ(grow.buf.GetPending(), 13);
  EXPECT_EQ(grow.buf.GetFree(), 8);

  WriteFixture fixed(0, 8, false);
  fixed.buf.Write(5, Seq(5).data());
  EXPECT_EQ(fixed.buf.GetFree(), 3);

  WriteFixture none(0, 0, false);
  EXPECT_EQ(none.buf.GetFree(), 0);
}

TEST(StreamWriteBuf, PollWriteHandsOnWhatTheChildTakes) {
  WriteFixture f(3, 16, false);
  f.buf.Write(10, Seq(10).data());
  EXPECT_TRUE(f.child->out.empty());
  f.buf.PollWrite();
  EXPECT_EQ(f.child->out, Seq(3));
  EXPECT_EQ(f.buf.GetPending(), 7);
  // FlushBuf empties the buffer by waiting for the remaining 7 bytes but does not flush the child;
  // Flush does both.
  f.buf.FlushBuf();
  EXPECT_EQ(f.child->out, Seq(10));
  EXPECT_EQ(f.child->waitedWrite, 7);
  EXPECT_EQ(f.child->flushes, 0);
}

TEST(StreamWriteBuf, CloseWritesPendingFirstAndDestroyingDropsThem) {
  WriteFixture f(0, 16, false);
  f.buf.Write(5, Seq(5).data());
  f.buf.Close();
  EXPECT_EQ(f.child->out, Seq(5));
  EXPECT_TRUE(f.child->closed);
  EXPECT_FALSE(f.buf.IsValid());

  // Destroying the buffer does not write what is pending, so an owner who needs those bytes must
  // call Flush or Close first. The pointer held here keeps the child alive for the check after the
  // inner scope.
  mrv_CUtilPtr<SlowStream> child = new SlowStream({}, 0);
  {
    mrv_CUtilStreamWriteBuf buf(nullptr, "ctx", child, 16, false);
    buf.Write(5, Seq(5).data());
  }
  EXPECT_TRUE(child->out.empty());
}

TEST(StreamWriteBuf, WithoutBufferTheChildIsUsed) {
  WriteFixture f(3, 0, false);
  f.buf.Write(5, Seq(5).data());
  EXPECT_EQ(f.child->waitedWrite, 5);
  // Passed straight to the child, which takes 3 of the 5, so the output ends at byte 8.
  EXPECT_EQ(f.buf.WritePartial(5, Seq(5, 6).data()), 3);
  EXPECT_EQ(f.child->out, Seq(8));
  EXPECT_EQ(f.buf.GetPending(), 0);
  f.buf.Flush();
  EXPECT_EQ(f.child->flushes, 1);
}

TEST(StreamWriteBuf, ReadingAndPositionsGiveNothing) {
  WriteFixture f(3, 16, false);
  // The 0xDD fill proves that Read overwrites the caller's bytes with zeros instead of leaving
  // them untouched.
  Bytes got(3, 0xDD);
  f.buf.Read(3, got.data());
  EXPECT_EQ(got, Bytes(3, 0));
  EXPECT_EQ(f.buf.ReadPartial(3, got.data()), 0);
  EXPECT_TRUE(f.buf.IsEnd());
  EXPECT_EQ(f.buf.GetRest(), 0);
  EXPECT_EQ(f.buf.GetPos(), 0);
  EXPECT_EQ(f.buf.GetSize(), 0);
  EXPECT_EQ(f.buf.GetName(), "slow");
}

TEST(StreamWriteBuf, NoChildKeepsNothingPending) {
  mrv_CUtilStreamWriteBuf buf(nullptr, "ctx", nullptr, 16, false);
  buf.Write(5, Seq(5).data());
  // Without a child the bytes are dropped at once, so pending data cannot pile up with nowhere to
  // go.
  EXPECT_EQ(buf.GetPending(), 0);
  buf.PollWrite();
  buf.FlushBuf();
  EXPECT_EQ(buf.GetPending(), 0);
}

}  // namespace
