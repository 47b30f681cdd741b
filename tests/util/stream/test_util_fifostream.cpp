/*
 * Exercises a byte queue kept in a ring that grows on demand, where bytes leave in the order they
 * came. Most tests first fix the ring size with SetReserved, then write and read chosen amounts so
 * that the indices land on or cross the end of the ring. Content is checked through runs of
 * consecutive values, so a lost, repeated or misplaced byte shows. The later tests cover misuse,
 * memory handling, a random comparison with a deque, and two threads that share one queue under an
 * outside lock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "support/alloc_counter.h"
#include "support/byte_seq.h"
#include "support/capture_eval.h"
#include "util/stream/util_fifostream.h"
#include "util/stream/util_givenstream.h"
#include "util/stream/util_memstream.h"

namespace {

// Takes exactly n bytes, not whatever is held: Read throws when fewer are there, which fails the
// calling test.
Bytes ReadAll(mrv_CUtilFifoStream& fifo, int n) {
  Bytes b(n);
  fifo.Read(n, b.data());
  return b;
}

TEST(FifoStream, GrowsFrom6To12AndKeepsOrder) {
  AllocCounter counter;
  {
    mrv_CUtilFifoStream fifo(nullptr, "", "fifo");
    EXPECT_TRUE(fifo.IsEnd());
    EXPECT_TRUE(fifo.IsValid());
    EXPECT_EQ(fifo.GetName(), "fifo");
    fifo.Write(5, Seq(5).data());
    // One slot of the ring stays unused, so 5 bytes need a ring of 6 and GetReserved gives the
    // ring size less one.
    EXPECT_EQ(counter.LastSize(), 6u);
    EXPECT_EQ(fifo.GetReserved(), 5);
    EXPECT_EQ(fifo.GetAvail(), 5);
    fifo.Write(3, Seq(3, 6).data());
    // Holding 8 bytes takes 9 slots, more than the 6 there are; the ring doubles to 12, which
    // leaves room for 11.
    EXPECT_EQ(counter.LastSize(), 12u);
    EXPECT_EQ(fifo.GetReserved(), 11);
    EXPECT_EQ(fifo.GetRest(), 8);
    EXPECT_FALSE(fifo.IsEnd());
    EXPECT_EQ(ReadAll(fifo, 8), Seq(8));
    EXPECT_TRUE(fifo.IsEnd());
    EXPECT_EQ(fifo.GetAvail(), 0);
  }
  // The inner block has destroyed the queue by now, so a block still live would be a leak.
  EXPECT_EQ(counter.Live(), 0);
}

// A ring of 8: writes and reads that cross the end of the ring, a read
// that ends exactly at the end, and growth while the held bytes wrap.
TEST(FifoStream, OrderKeptAcrossTheWrap) {
  AllocCounter counter;
  mrv_CUtilFifoStream fifo(nullptr, "", "fifo");
  // Room for 7 bytes means a ring of 8, with slots 0 to 7. The slot numbers in the steps below
  // follow from that.
  fifo.SetReserved(7);
  const int allocs = counter.Allocs();
  // Fills slots 0 to 4; after the read of 4 only the value 5 is held, in slot 4, and writing goes
  // on at slot 5.
  fifo.Write(5, Seq(5).data());
  EXPECT_EQ(ReadAll(fifo, 4), Seq(4));
  fifo.Write(6, Seq(6, 6).data());  // 3 up to the end, 3 from the start
  EXPECT_EQ(fifo.GetAvail(), 7);
  EXPECT_EQ(ReadAll(fifo, 4), Seq(4, 5));  // up to the end of the ring
  EXPECT_EQ(ReadAll(fifo, 3), Seq(3, 9));  // from the start
  EXPECT_TRUE(fifo.IsEnd());

  // Both indices stand at slot 3 here, since emptying the queue by reading does not move them back
  // to the start. These 4 bytes go to slots 3 to 6.
  fifo.Write(4, Seq(4, 12).data());
  EXPECT_EQ(ReadAll(fifo, 2), Seq(2, 12));
  fifo.Write(3, Seq(3, 16).data());  // 1 up to the end, 2 from the start
  EXPECT_EQ(counter.Allocs(), allocs);
  EXPECT_EQ(fifo.GetReserved(), 7);

  // Held bytes wrap; growing moves them to the start in reading order.
  fifo.Write(3, Seq(3, 19).data());
  EXPECT_EQ(fifo.GetReserved(), 15);
  EXPECT_EQ(counter.Allocs(), allocs + 1);
  // The 5 bytes held before the growth, 14 to 18, come out ahead of the 3 new ones, 19 to 21.
  EXPECT_EQ(ReadAll(fifo, 8), Seq(8, 14));
  EXPECT_TRUE(fifo.IsEnd());
}

TEST(FifoStream, PartialFormsStopAtTheFillAndAtTheDestination) {
  mrv_CUtilFifoStream fifo(nullptr, "", "fifo");
  fifo.SetReserved(7);
  fifo.Write(6, Seq(6).data());
  EXPECT_EQ(ReadAll(fifo, 5), Seq(5));
  // Only 6 is held, in slot 5. The values 7 and 8 go to slots 6 and 7, and 9 to 11 to slots 0 to
  // 2, so the piece up to the end of the ring is 6, 7, 8.
  EXPECT_EQ(fifo.WritePartial(5, Seq(5, 7).data()), 5);  // wraps

  // A destination that takes less than the first piece.
  unsigned char two[2];
  mrv_CUtilGivenStream small(nullptr, "", "small", 2, two);
  // Only what the destination took may leave the queue: 6 and 7 go, while 8 to 11 stay for the
  // next call.
  EXPECT_EQ(fifo.CopyPartialTo(6, &small), 2);
  EXPECT_EQ(Bytes(two, two + 2), (Bytes{6, 7}));
  EXPECT_EQ(fifo.GetAvail(), 4);

  // One that takes the first piece and part of the second.
  unsigned char three[3];
  mrv_CUtilGivenStream mid(nullptr, "", "mid", 3, three);
  // The first piece is now the single byte 8 in slot 7; 9 and 10 come from the start of the ring,
  // and 11 stays behind.
  EXPECT_EQ(fifo.CopyPartialTo(4, &mid), 3);
  EXPECT_EQ(Bytes(three, three + 3), (Bytes{8, 9, 10}));

  Bytes got(5, 0);
  EXPECT_EQ(fifo.ReadPartial(5, got.data()), 1);
  EXPECT_EQ(got[0], 11);
  EXPECT_EQ(fifo.ReadPartial(5, got.data()), 0);
  EXPECT_EQ(fifo.ReadPartial(-1, got.data()), 0);
  EXPECT_EQ(fifo.WritePartial(0, got.data()), 0);
  // Null streams and counts of zero or less do nothing. The full forms do not throw either,
  // although the queue is empty and CopyTo asks for 3 bytes.
  EXPECT_EQ(fifo.CopyPartialTo(3, nullptr), 0);
  EXPECT_EQ(fifo.CopyPartialFrom(3, nullptr), 0);
  fifo.CopyTo(3, nullptr);
  fifo.CopyFrom(3, nullptr);
  fifo.Read(0, got.data());
  fifo.Write(-2, got.data());
  EXPECT_TRUE(fifo.IsEnd());
}

// A source that ends exactly at the end of the ring leaves the write index
// at the start and the read index behind it; once the read index reaches
// the end of the ring, the ring is empty although the indices differ.
TEST(FifoStream, EmptyWhenReadReachesTheEndAndWriteStandsAtTheStart) {
  mrv_CUtilFifoStream fifo(nullptr, "", "fifo");
  fifo.SetReserved(7);
  fifo.Write(5, Seq(5).data());
  EXPECT_EQ(ReadAll(fifo, 3), Seq(3));
  mrv_CUtilMemStream src(nullptr, "", "src");
  src.Write(3, Seq(3, 6).data());
  src.SetPos(0);
  // Two bytes are held, so 5 more would fit and the request for 4 is within the room. It is the
  // source that runs out after 3, which land in slots 5 to 7.
  EXPECT_EQ(fifo.CopyPartialFrom(4, &src), 3);  // fills to the end of the ring
  EXPECT_EQ(fifo.GetAvail(), 5);
  EXPECT_EQ(ReadAll(fifo, 5), Seq(5, 4));
  EXPECT_EQ(fifo.GetAvail(), 0);
  EXPECT_TRUE(fifo.IsEnd());
  unsigned char b;
  // If the empty state were judged by equal indices alone, this read would find bytes that are not
  // there.
  EXPECT_THROW(fifo.Read(1, &b), mrv_CUtilMsg);
  fifo.Write(4, Seq(4, 20).data());
  EXPECT_EQ(ReadAll(fifo, 4), Seq(4, 20));
  EXPECT_TRUE(fifo.IsEnd());
}

TEST(FifoStream, WriteIndexAtTheEndOfTheRing) {
  mrv_CUtilFifoStream fifo(nullptr, "", "fifo");
  fifo.SetReserved(7);
  fifo.Write(7, Seq(7).data());
  EXPECT_EQ(ReadAll(fifo, 4), Seq(4));
  fifo.Write(1, Seq(1, 8).data());  // write index now at the end of the ring
  mrv_CUtilMemStream src(nullptr, "", "src");
  src.Write(2, Seq(2, 9).data());
  src.SetPos(0);
  // The 2 bytes must go to slots 0 and 1, which the earlier read freed. With 4 held and 2 added,
  // the ring of 8 suffices and must not grow.
  EXPECT_EQ(fifo.CopyPartialFrom(2, &src), 2);
  EXPECT_EQ(fifo.GetReserved(), 7);
  EXPECT_EQ(ReadAll(fifo, 6), Seq(6, 5));
}

TEST(FifoStream, MisuseIsFatalEvenWithAHandler) {
  struct Case {
    const char* code;
    const char* text;
    void (*fail)(mrv_CUtilFifoStream&);
  };
  // Each entry pairs a misuse with the code and text it must report. Truncate is reported under
  // the code for SetSize.
  const Case cases[] = {
      {"util/stream/util_fifostream.get_pos", "ctx: Fifo stream \"fifo\": GetPos is not possible.",
       [](mrv_CUtilFifoStream& f) { f.GetPos(); }},
      {"util/stream/util_fifostream.set_pos", "ctx: Fifo stream \"fifo\": SetPos is not possible.",
       [](mrv_CUtilFifoStream& f) { f.SetPos(0); }},
      {"util/stream/util_fifostream.get_size",
       "ctx: Fifo stream \"fifo\": GetSize is not possible.",
       [](mrv_CUtilFifoStream& f) { f.GetSize(); }},
      {"util/stream/util_fifostream.set_size",
       "ctx: Fifo stream \"fifo\": SetSize is not possible.",
       [](mrv_CUtilFifoStream& f) { f.Truncate(); }},
      {"util/stream/util_fifostream.read_exceed_eof",
       "ctx: Fifo stream \"fifo\": Read exceeds end of stream",
       [](mrv_CUtilFifoStream& f) {
         unsigned char b;
         f.Read(1, &b);
       }},
      {"util/stream/util_fifostream.read_exceed_eof",
       "ctx: Fifo stream \"fifo\": Read exceeds end of stream",
       [](mrv_CUtilFifoStream& f) {
         f.Write(2, Seq(2).data());
         mrv_CUtilMemStream dest(nullptr, "", "dest");
         // Asking for one more than is held keeps this a misuse when the case runs again on the
         // same queue and its Write adds 2 further bytes.
         f.CopyTo(f.GetAvail() + 1, &dest);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScopedCapture capture;
    mrv_CUtilFifoStream fifo(capture.Handler(), "ctx", "fifo");
    // The clause for mrv_CUtilStreamError stands first, so that an error of that type fails the
    // test instead of being accepted as a plain mrv_CUtilMsg.
    try {
      c.fail(fifo);
      ADD_FAILURE() << "no throw";
    } catch (const mrv_CUtilStreamError&) {
      ADD_FAILURE() << "a stream error record";
    } catch (const mrv_CUtilMsg& e) {
      EXPECT_EQ(e.Code, c.code);
    }
    // Checked before the case is run again, as the handler is still attached then and could add a
    // further report.
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].mode, c_mrvMsgModeFatal);
    EXPECT_EQ(capture.Reports()[0].Code(), c.code);
    EXPECT_EQ(capture.Reports()[0].Text(), c.text);

    // Again, and without a handler: it throws every time.
    EXPECT_THROW(c.fail(fifo), mrv_CUtilMsg);
    mrv_CUtilFifoStream bare(nullptr, "ctx", "fifo");
    EXPECT_THROW(c.fail(bare), mrv_CUtilMsg);
  }
}

TEST(FifoStream, FailedReadLeavesTheBytes) {
  mrv_CUtilFifoStream fifo(nullptr, "", "fifo");
  fifo.Write(3, Seq(3).data());
  Bytes got(4, 0xEE);
  // The count is checked before anything is copied: the buffer keeps its 0xEE fill, and all 3
  // bytes can still be read.
  EXPECT_THROW(fifo.Read(4, got.data()), mrv_CUtilMsg);
  EXPECT_EQ(got, Bytes(4, 0xEE));
  EXPECT_EQ(ReadAll(fifo, 3), Seq(3));
}

TEST(FifoStream, ReservedClearAndReset) {
  AllocCounter counter;
  mrv_CUtilFifoStream fifo(nullptr, "", "fifo");
  // Taken after construction, so that allocations made while setting up the named queue do not
  // count as ring allocations.
  const int named = counter.Allocs();
  EXPECT_EQ(fifo.GetReserved(), -1);  // no ring
  fifo.SetReserved(100);
  EXPECT_EQ(fifo.GetReserved(), 100);
  EXPECT_EQ(counter.LastSize(), 101u);
  fifo.Write(60, Seq(60).data());
  EXPECT_EQ(counter.Allocs(), named + 1);

  // Never below what is held.
  fifo.SetReserved(10);
  // A request below the fill is raised to it: 60 bytes are held, so both 10 and -5 give 60.
  EXPECT_EQ(fifo.GetReserved(), 60);
  fifo.SetReserved(-5);
  EXPECT_EQ(fifo.GetReserved(), 60);
  EXPECT_EQ(ReadAll(fifo, 60), Seq(60));

  fifo.Write(4, Seq(4).data());
  const int frees = counter.Frees();
  // Clear drops the bytes but keeps the ring for reuse, while Reset further down also frees it and
  // brings GetReserved back to -1.
  fifo.Clear();
  EXPECT_TRUE(fifo.IsEnd());
  EXPECT_EQ(fifo.GetReserved(), 60);
  EXPECT_EQ(counter.Frees(), frees);
  fifo.Write(2, Seq(2, 50).data());
  EXPECT_EQ(ReadAll(fifo, 2), Seq(2, 50));

  fifo.Write(2, Seq(2).data());
  fifo.Reset();
  EXPECT_EQ(counter.Frees(), frees + 1);
  EXPECT_EQ(fifo.GetReserved(), -1);
  EXPECT_TRUE(fifo.IsEnd());
  fifo.Write(1, Seq(1, 70).data());
  EXPECT_EQ(fifo.GetReserved(), 1);
  EXPECT_EQ(ReadAll(fifo, 1), Seq(1, 70));
}

TEST(FifoStream, ImpossibleCapacityCallsTheBadAllocHook) {
  // The spare slot would make the ring INT_MAX + 1 bytes, which an int cannot hold.
  EXPECT_DEATH(
      {
        mrv_CUtilFifoStream fifo(nullptr, "", "fifo");
        fifo.SetReserved(INT_MAX);
      },
      "memory allocation failed");
  // Here the byte already held pushes the sum past INT_MAX. The process has to end before any
  // copying, as the source is a single byte.
  EXPECT_DEATH(
      {
        mrv_CUtilFifoStream fifo(nullptr, "", "fifo");
        const unsigned char b = 1;
        fifo.Write(1, &b);
        fifo.Write(INT_MAX, &b);
      },
      "memory allocation failed");
}

// Random writes and reads in every form against a deque, with rings small
// enough to wrap all the time and occasional reallocation while wrapped.
TEST(FifoStream, RandomisedAgainstDeque) {
  // The fixed seed makes a failing step repeatable.
  std::mt19937 rng(20240611);
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  mrv_CUtilFifoStream fifo(nullptr, "", "fifo");
  std::deque<unsigned char> model;
  unsigned char next = 0;
  Bytes buf;
  for (int step = 0; step < 20000; ++step) {
    const int avail = static_cast<int>(model.size());
    const int op = rnd(0, 9);
    if (op <= 3) {  // write, full or partial
      const int n = rnd(0, 40);
      buf.resize(n);
      // The values count up and wrap from 255 to 0, and the model gets the same bytes as the
      // queue.
      for (auto& b : buf) model.push_back(b = next++);
      if (op <= 1) {
        fifo.Write(n, buf.data());
      } else {
        ASSERT_EQ(fifo.WritePartial(n, buf.data()), n);
      }
    } else if (op == 4) {  // from a source with fewer bytes than asked for
      const int n = rnd(1, 30);
      const int have = rnd(0, n);
      mrv_CUtilMemStream src(nullptr, "", "src");
      for (int i = 0; i < have; ++i) {
        const unsigned char b = next++;
        src.Write(1, &b);
        model.push_back(b);
      }
      src.SetPos(0);
      ASSERT_EQ(fifo.CopyPartialFrom(n, &src), have);
    } else if (op <= 8) {  // read: full within the fill, partial beyond it
      const bool full = op <= 6;
      const int n = full ? rnd(0, avail) : rnd(0, avail + 20);
      buf.assign(n, 0);
      int want = std::min(n, avail);
      // Read returns no count, so the full form is taken to deliver n; the partial forms overwrite
      // this.
      int got = n;
      if (full) {
        fifo.Read(n, buf.data());
      } else if (op == 7) {
        got = fifo.ReadPartial(n, buf.data());
      } else {  // into a destination smaller than asked for
        // The destination holds half of the request. With n = 9 and 20 bytes held, 4 are moved and
        // the rest must stay queued.
        mrv_CUtilGivenStream dest(nullptr, "", "dest", n / 2, buf.data());
        got = fifo.CopyPartialTo(n, &dest);
        want = std::min(n / 2, avail);
      }
      ASSERT_EQ(got, want) << "step " << step;
      for (int i = 0; i < got; ++i) {
        ASSERT_EQ(buf[i], model.front()) << "step " << step;
        model.pop_front();
      }
    } else if (const int pick = rnd(0, 7); pick <= 1) {
      // The request may lie below the fill, so this also tests that shrinking keeps the held
      // bytes.
      fifo.SetReserved(rnd(0, avail + 10));
    } else if (pick == 2) {
      fifo.Clear();
      model.clear();
    }
    ASSERT_EQ(fifo.GetAvail(), static_cast<int>(model.size())) << "step " << step;
    ASSERT_EQ(fifo.IsEnd(), model.empty()) << "step " << step;
    // Without a ring GetReserved is -1, hence the lower bound of 0 for an empty queue.
    ASSERT_LE(fifo.GetAvail(), std::max(fifo.GetReserved(), 0));
  }
}

// One producer and one consumer, one lock held around every call.
TEST(FifoStream, ProducerAndConsumerUnderALock) {
  constexpr int c_total = 300000;
  mrv_CUtilFifoStream fifo(nullptr, "", "fifo");
  std::mutex lock;
  // The value depends on the position in the whole transfer. The shifted term keeps the pattern
  // from simply repeating every 256 bytes.
  auto byteAt = [](int i) { return static_cast<unsigned char>(i * 31 + (i >> 8)); };

  std::thread producer([&] {
    std::mt19937 rng(1);
    Bytes chunk;
    for (int sent = 0; sent < c_total;) {
      const int n = std::min(c_total - sent, std::uniform_int_distribution<int>(1, 700)(rng));
      chunk.resize(n);
      for (int i = 0; i < n; ++i) chunk[i] = byteAt(sent + i);
      {
        std::lock_guard<std::mutex> guard(lock);
        // Odd sizes use the full form and even ones the partial form. Both are counted as n bytes
        // sent, since the queue grows to take them all.
        if (n % 2) {
          fifo.Write(n, chunk.data());
        } else {
          fifo.WritePartial(n, chunk.data());
        }
      }
      sent += n;
    }
  });

  int received = 0;
  int mismatches = 0;
  Bytes chunk(500);
  // Ends only when all bytes have arrived. Finding the queue empty is normal, as the producer may
  // be behind, so the thread yields and tries again.
  while (received < c_total) {
    int got;
    {
      std::lock_guard<std::mutex> guard(lock);
      got = fifo.ReadPartial(static_cast<int>(chunk.size()), chunk.data());
    }
    if (got == 0) std::this_thread::yield();
    for (int i = 0; i < got; ++i) mismatches += chunk[i] != byteAt(received + i);
    received += got;
  }
  // Once the producer has ended, the queue can be examined without the lock.
  producer.join();
  EXPECT_EQ(received, c_total);
  EXPECT_EQ(mismatches, 0);
  EXPECT_TRUE(fifo.IsEnd());
}

}  // namespace
