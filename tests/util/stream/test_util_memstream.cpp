/*
 * Exercises mrv_CUtilMemStream: how its array grows and shrinks, how size and position move, and
 * how data is copied between it and other streams. Allocations are measured with AllocCounter,
 * usually against a count taken after construction, because the context and name strings allocate
 * too. An overrun is reported through the capture of MemFixture or, without a handler, thrown as
 * mrv_CUtilMemStreamError. It happens once per stream: afterwards the stream is invalid and
 * silent, though it still hands out the data it has. Seq(n, first) supplies n rising bytes,
 * starting at 1 by default.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "support/alloc_counter.h"
#include "support/byte_seq.h"
#include "support/capture_eval.h"
#include "util/stream/util_givenstream.h"
#include "util/stream/util_memstream.h"

namespace {

constexpr char c_codeCopyToExceedEof[] = "util/stream/util_memstream.copyto_exceed_eof";

// Takes the content from the array itself, so the position of the stream neither matters nor
// moves.
Bytes DataOf(const mrv_CUtilMemStream& s) {
  return Bytes(s.GetData(), s.GetData() + s.GetDataSize());
}

// A stream reporting to a capture, holding the bytes given.
struct MemFixture {
  explicit MemFixture(const Bytes& bytes = {}) {
    stream.Write(static_cast<int>(bytes.size()), bytes.data());
    // Writing leaves the position at the end, so it is set back for tests that read.
    stream.SetPos(0);
  }
  // Must stay ahead of stream, whose initializer takes the handler from it. It is also destroyed
  // after the stream.
  ScopedCapture capture;
  mrv_CUtilMemStream stream{capture.Handler(), "ctx", "mem"};
};

TEST(MemStream, NewStreamIsEmptyAndValid) {
  AllocCounter counter;
  mrv_CUtilMemStream s(nullptr, "ctx", "mem");
  const int named = counter.Allocs();  // the strings
  EXPECT_EQ(s.GetName(), "mem");
  EXPECT_TRUE(s.IsValid());
  EXPECT_TRUE(s.IsEnd());
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_EQ(s.GetAlloc(), 0);
  EXPECT_EQ(s.GetData(), nullptr);
  unsigned char b[4];
  EXPECT_EQ(s.ReadPartial(4, b), 0);
  // Neither the construction nor the read from an empty stream allocated an array.
  EXPECT_EQ(counter.Allocs(), named);
}

TEST(MemStream, AllocationStartsAt64AndDoubles) {
  AllocCounter counter;
  {
    mrv_CUtilMemStream s(nullptr, "", "mem");
    const int named = counter.Allocs();
    const Bytes bytes = Seq(200);
    s.Write(1, bytes.data());
    EXPECT_EQ(s.GetAlloc(), 64);
    EXPECT_EQ(counter.LastSize(), 64u);
    // Bytes 2 to 64 fill the first array. The 65th forces the second allocation, doubling 64 to
    // 128, hence two allocations beyond the strings.
    for (int i = 1; i < 65; ++i) s.Write(1, &bytes[i]);
    EXPECT_EQ(s.GetAlloc(), 128);
    EXPECT_EQ(counter.Allocs(), named + 2);
    EXPECT_EQ(DataOf(s), Seq(65));

    mrv_CUtilMemStream big(nullptr, "", "big");
    big.Write(200, bytes.data());
    // A first write above 64 bytes gets exactly its size, not the next power of two.
    EXPECT_EQ(big.GetAlloc(), 200);
    EXPECT_EQ(DataOf(big), bytes);
  }
  EXPECT_EQ(counter.Live(), 0);
}

TEST(MemStream, AppendingByteByByteReallocatesLogarithmically) {
  AllocCounter counter;
  mrv_CUtilMemStream s(nullptr, "", "mem");
  const int named = counter.Allocs();
  for (int i = 0; i < 100000; ++i) {
    const unsigned char b = static_cast<unsigned char>(i * 7);
    s.Write(1, &b);
  }
  // 64, 128, ... 131072.
  EXPECT_EQ(counter.Allocs(), named + 12);
  // 65536 is too small for 100000 bytes, so the twelfth size, 64 times 2048, is the last.
  EXPECT_EQ(s.GetAlloc(), 131072);
  s.SetPos(0);
  for (int i = 0; i < 100000; ++i) {
    unsigned char b = 0;
    s.Read(1, &b);
    ASSERT_EQ(b, static_cast<unsigned char>(i * 7)) << i;
  }
  EXPECT_TRUE(s.IsEnd());
  EXPECT_TRUE(s.IsValid());
}

// Without a handler CopyTo throws the memory stream's record, once.
TEST(MemStream, CopyToPastTheEndThrowsMemStreamErrorWithoutHandler) {
  mrv_CUtilMemStream s(nullptr, "ctx", "mem");
  s.Write(4, Seq(4).data());
  s.SetPos(0);
  mrv_CUtilMemStream dest(nullptr, "", "dest");
  try {
    s.CopyTo(5, &dest);
    ADD_FAILURE() << "no throw";
  } catch (const mrv_CUtilMemStreamError& e) {
    EXPECT_EQ(e.Code, c_codeCopyToExceedEof);
    EXPECT_EQ(mrv_CUtilMsg::GetInfoCntOf(e.Infos.GetChars()), 2);
  }
  EXPECT_FALSE(s.IsValid());
  // The same overrun again, but the stream is already invalid, so nothing is thrown.
  EXPECT_NO_THROW(s.CopyTo(5, &dest));
  // Callers may catch every stream failure by the common base.
  mrv_CUtilMemStream other(nullptr, "", "mem");
  // The stream is empty, so position 1 lies past its end.
  EXPECT_THROW(other.SetPos(1), mrv_CUtilStreamError);
}

TEST(MemStream, SetDataSizeKeepsTheDataAndLowersThePosition) {
  mrv_CUtilMemStream s(nullptr, "", "mem");
  s.Write(3, Seq(3).data());

  s.SetDataSize(8);  // within the allocation: data kept, position stays
  EXPECT_EQ(s.GetAlloc(), 64);
  EXPECT_EQ(s.GetPos(), 3);
  // The rest is measured to the new end: 8 - 3 = 5.
  EXPECT_EQ(s.GetRest(), 5);
  s.SetDataSize(2);  // position follows the end down
  EXPECT_EQ(s.GetPos(), 2);
  s.SetDataSize(-4);  // no data before the start
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_EQ(s.GetPos(), 0);
  s.Write(1, Seq(1, 9).data());
  EXPECT_EQ(DataOf(s), Bytes{9});
}

TEST(MemStream, SetAllocAndFlushAlwaysReallocate) {
  AllocCounter counter;
  mrv_CUtilMemStream s(nullptr, "", "mem");
  s.Write(64, Seq(64).data());
  // One byte beyond 64 doubles the array and leaves 63 spare bytes for Flush to trim.
  s.Write(1, Seq(1, 65).data());
  EXPECT_EQ(s.GetAlloc(), 128);
  const int before = counter.Allocs();
  s.Flush();
  EXPECT_EQ(s.GetAlloc(), 65);
  EXPECT_EQ(counter.LastSize(), 65u);
  s.SetAlloc(65);  // same size, new array
  s.SetAlloc(10);  // never below the data
  // Three allocations: one by Flush and one by each SetAlloc, although the size stays at 65.
  EXPECT_EQ(counter.Allocs(), before + 3);
  EXPECT_EQ(s.GetAlloc(), 65);
  EXPECT_EQ(DataOf(s), Seq(65));
  EXPECT_EQ(s.GetPos(), 65);
  s.SetAlloc(1000);
  EXPECT_EQ(s.GetAlloc(), 1000);
  EXPECT_EQ(DataOf(s), Seq(65));

  // Growing from an allocation above 64 doubles it.
  s.Flush();
  s.Write(1, Seq(1).data());
  // Doubling starts from the trimmed size: 65 is full, so the next byte leads to 130.
  EXPECT_EQ(s.GetAlloc(), 130);
  // Empty: nothing left allocated.
  s.SetDataSize(0);
  s.Flush();
  EXPECT_EQ(s.GetAlloc(), 0);
  EXPECT_EQ(s.GetData(), nullptr);
}

TEST(MemStream, CopyToAndFrom) {
  MemFixture f(Seq(10));
  mrv_CUtilMemStream dest(nullptr, "", "dest");
  f.stream.SetPos(2);
  f.stream.CopyTo(5, &dest);
  EXPECT_EQ(f.stream.GetPos(), 7);
  EXPECT_EQ(DataOf(dest), Seq(5, 3));
  // A zero count and a null target both leave the position alone.
  f.stream.CopyTo(0, &dest);
  f.stream.CopyTo(3, nullptr);
  EXPECT_EQ(f.stream.GetPos(), 7);

  // Into a smaller given stream: it takes what fits.
  unsigned char buf[2] = {};
  mrv_CUtilGivenStream small(nullptr, "", "small", 2, buf);
  // Bytes 8, 9 and 10 are left, but the target holds two. The source advances only by what was
  // taken, from 7 to 9, so byte 10 is still there for the next copy.
  EXPECT_EQ(f.stream.CopyPartialTo(3, &small), 2);
  EXPECT_EQ(f.stream.GetPos(), 9);
  EXPECT_EQ(buf[0], 8);
  EXPECT_EQ(buf[1], 9);
  EXPECT_EQ(f.stream.CopyPartialTo(5, &dest), 1);  // cut to the rest
  EXPECT_EQ(f.stream.CopyPartialTo(5, &dest), 0);
  EXPECT_EQ(f.stream.CopyPartialTo(5, nullptr), 0);

  // CopyFrom overwrites and extends at the position.
  dest.SetPos(0);
  f.stream.SetPos(8);
  // The first four bytes of dest are 3, 4, 5 and 6. Written at position 8, they replace 9 and 10
  // and add two more, so the size goes from 10 to 12.
  f.stream.CopyFrom(4, &dest);
  EXPECT_EQ(f.stream.GetPos(), 12);
  EXPECT_EQ(DataOf(f.stream), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 3, 4, 5, 6}));
  f.stream.CopyFrom(4, nullptr);
  f.stream.CopyFrom(-1, &dest);
  EXPECT_EQ(f.stream.GetSize(), 12);
  EXPECT_TRUE(f.capture.Reports().empty());
}

TEST(MemStream, CopyToPastTheEndCopiesTheRestAndReportsOnce) {
  MemFixture f(Seq(4));
  mrv_CUtilMemStream dest(nullptr, "", "dest");
  f.stream.SetPos(1);
  f.stream.CopyTo(10, &dest);
  // Ten bytes were asked for, and the three that exist, 2, 3 and 4, were still delivered.
  EXPECT_EQ(DataOf(dest), Seq(3, 2));
  EXPECT_EQ(f.stream.GetPos(), 4);
  EXPECT_FALSE(f.stream.IsValid());
  ASSERT_EQ(f.capture.Reports().size(), 1u);
  EXPECT_EQ(f.capture.Reports()[0].mode, c_mrvMsgModeError);
  EXPECT_EQ(f.capture.Reports()[0].Code(), c_codeCopyToExceedEof);
  EXPECT_EQ(f.capture.Reports()[0].Text(),
            "ctx: Dynamic memory stream \"mem\": CopyTo exceeds end of file.");
  // The stream is invalid by now, yet it can be positioned and gives its last byte. Only the
  // report is not repeated.
  f.stream.SetPos(3);
  f.stream.CopyTo(10, &dest);
  EXPECT_EQ(DataOf(dest), (Bytes{2, 3, 4, 4}));
  EXPECT_EQ(f.capture.Reports().size(), 1u);
}

TEST(MemStream, CopyPartialFromKeepsTheFullExtension) {
  mrv_CUtilMemStream src(nullptr, "", "src");
  src.Write(3, Seq(3, 0x10).data());
  src.SetPos(0);
  mrv_CUtilMemStream s(nullptr, "", "mem");
  s.Write(2, Seq(2).data());
  EXPECT_EQ(s.CopyPartialFrom(5, &src), 3);
  // The position moves by the three bytes received, 2 + 3, while the size covers all five
  // requested.
  EXPECT_EQ(s.GetPos(), 5);
  EXPECT_EQ(s.GetSize(), 7);  // position + 5, two bytes undelivered
  // Stops at 5 because the last two bytes were never delivered.
  EXPECT_EQ(Bytes(s.GetData(), s.GetData() + 5), (Bytes{1, 2, 0x10, 0x11, 0x12}));
  EXPECT_EQ(s.CopyPartialFrom(0, &src), 0);
  EXPECT_EQ(s.CopyPartialFrom(4, nullptr), 0);
  EXPECT_EQ(s.GetSize(), 7);
}

TEST(MemStream, BinaryHelpersOverMemory) {
  MemFixture f(Bytes{1, 2, 3, 4, 5, 6});
  // Uses four of the six bytes, leaving 5 and 6 for the next call, which runs short and causes the
  // single report.
  EXPECT_EQ(mrv_CUtilStreamBin::ReadInt32uBigEndian(&f.stream), 0x01020304u);
  // Past the end: the value decodes from the zero fill.
  EXPECT_EQ(mrv_CUtilStreamBin::ReadInt32uBigEndian(&f.stream), 0x05060000u);
  EXPECT_EQ(f.capture.Reports().size(), 1u);

  mrv_CUtilMemStream w(nullptr, "", "w");
  // Writer and reader are checked only against each other, so this does not pin down the byte
  // order.
  for (uint32_t v : {0u, 1u, 0xDEADBEEFu}) mrv_CUtilStreamBin::WriteInt32uLitEndian(&w, v);
  w.SetPos(0);
  for (uint32_t v : {0u, 1u, 0xDEADBEEFu})
    EXPECT_EQ(mrv_CUtilStreamBin::ReadInt32uLitEndian(&w), v);
}

// Data beyond the int range stops before anything is allocated or copied.
TEST(MemStream, ImpossibleSizeCallsTheBadAllocHook) {
  const auto grow = [](void (*op)(mrv_CUtilMemStream&, const unsigned char*)) {
    mrv_CUtilMemStream s(nullptr, "", "mem");
    const unsigned char b = 1;
    // With one byte already stored, adding INT_MAX more exceeds the int range.
    s.Write(1, &b);
    op(s, &b);
  };
  EXPECT_DEATH(grow([](mrv_CUtilMemStream& s, const unsigned char* b) { s.Write(INT_MAX, b); }),
               "memory allocation failed");
  EXPECT_DEATH(grow([](mrv_CUtilMemStream& s, const unsigned char*) {
                 // The source is empty, so the size asked for must be refused before the source is
                 // read.
                 mrv_CUtilMemStream src(nullptr, "", "src");
                 s.CopyFrom(INT_MAX, &src);
               }),
               "memory allocation failed");
}

TEST(MemStream, HeldByCountedPointerFreesEverything) {
  AllocCounter counter;
  {
    // The pointer is to the base type, so the last release must reach the destructor of the memory
    // stream to free its array.
    mrv_CUtilPtr<mrv_CUtilStream> s(new mrv_CUtilMemStream(nullptr, "", "mem"));
    s->Write(300, Seq(300).data());
  }
  EXPECT_EQ(counter.Live(), 0);
}

}  // namespace
