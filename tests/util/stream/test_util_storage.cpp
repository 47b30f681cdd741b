#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "support/alloc_counter.h"
#include "support/byte_seq.h"
#include "support/capture_eval.h"
#include "util/stream/util_storage.h"

namespace {

constexpr char c_codeSetPosRange[] = "util/stream/util_storage.set_pos_range";

void WriteBytes(mrv_CUtilStream* s, const Bytes& b) {
  s->Write(static_cast<int>(b.size()), b.data());
}

// The whole stream from its start.
Bytes AllOf(mrv_CUtilStream* s) {
  Bytes b(static_cast<size_t>(s->GetSize()));
  s->SetPos(0);
  s->Read(static_cast<int>(b.size()), b.data());
  return b;
}

struct Stat {
  int allocated, inUse, used;
  bool operator==(const Stat&) const = default;
};

// The reported values of the last turn.
Stat Reported(mrv_CUtilStorageMgr* mgr) {
  Stat s{};
  mgr->GetStat(s.allocated, s.inUse, s.used);
  return s;
}

// The counters as they are now: a turn with no change in between reports
// the current values.
Stat Current(mrv_CUtilStorageMgr* mgr) {
  mgr->StatTurn();
  mgr->StatTurn();
  return Reported(mgr);
}

// A manager and one stream that reports to a capture.
struct StorageFixture {
  explicit StorageFixture(int blockSize) : mgr(new mrv_CUtilStdStorageMgr(blockSize)) {
    stream = mgr->CreateStream(capture.Handler(), "ctx", "store");
  }
  ScopedCapture capture;
  mrv_CUtilPtr<mrv_CUtilStorageMgr> mgr;
  mrv_CUtilPtr<mrv_CUtilStream> stream;
};

TEST(StorageStream, DefaultBlocksOf4096) {
  StorageFixture f(0);
  mrv_CUtilStream* s = f.stream;
  EXPECT_EQ(s->GetName(), "store");
  EXPECT_TRUE(s->IsValid());
  EXPECT_TRUE(s->IsEnd());
  EXPECT_EQ(s->GetSize(), 0);
  const Bytes data = Seq(4097);
  WriteBytes(s, data);
  EXPECT_EQ(s->GetSize(), 4097);
  EXPECT_EQ(s->GetPos(), 4097);
  EXPECT_TRUE(s->IsEnd());
  EXPECT_EQ(Current(f.mgr), (Stat{8192, 8192, 4097}));

  s->SetPos(4096);
  EXPECT_EQ(s->GetPos(), 4096);
  EXPECT_EQ(s->GetRest(), 1);
  unsigned char b = 0;
  s->Read(1, &b);
  EXPECT_EQ(b, data[4096]);

  s->SetPos(4098);
  ASSERT_EQ(f.capture.Reports().size(), 1u);
  EXPECT_EQ(f.capture.Reports()[0].Code(), c_codeSetPosRange);
  EXPECT_EQ(f.capture.Reports()[0].Text(),
            "ctx: Storage stream \"store\": SetPos is out of range.");
  EXPECT_EQ(f.capture.Reports()[0].mode, c_mrvMsgModeError);
  EXPECT_EQ(s->GetPos(), 4097);
  EXPECT_EQ(AllOf(s), data);
}

// Blocks of 4: 10 bytes are blocks of 4, 4 and 2; 8 bytes fill two blocks.
TEST(StorageStream, SetPosRange) {
  struct Case {
    int size;
    int64_t pos;
    bool ok;
  };
  const Case cases[] = {
      {10, 0, true},   {10, 3, true},   {10, 4, true},   {10, 9, true}, {10, 10, true},
      {10, 11, false}, {10, 12, false}, {10, -1, false}, {8, 8, true},  {8, 7, true},
      {8, 9, false},   {8, 12, false},  {0, 0, true},    {0, 1, false}, {0, 4, false},
      {4, 4, true},    {4, 5, false},   {4, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " pos " << c.pos);
    StorageFixture f(4);
    const Bytes data = Seq(c.size);
    WriteBytes(f.stream, data);
    f.stream->SetPos(1 % (c.size + 1));
    const int64_t before = f.stream->GetPos();
    f.stream->SetPos(c.pos);
    if (!c.ok) {
      ASSERT_EQ(f.capture.Reports().size(), 1u);
      EXPECT_EQ(f.capture.Reports()[0].Code(), c_codeSetPosRange);
      EXPECT_EQ(f.stream->GetPos(), before);
      continue;
    }
    EXPECT_TRUE(f.capture.Reports().empty());
    EXPECT_EQ(f.stream->GetPos(), c.pos);
    EXPECT_EQ(f.stream->GetRest(), c.size - c.pos);
    EXPECT_EQ(f.stream->IsEnd(), c.pos == c.size);
    // Reading and writing go on from there.
    Bytes rest(static_cast<size_t>(c.size - c.pos));
    EXPECT_EQ(f.stream->ReadPartial(100, rest.data()), c.size - c.pos);
    EXPECT_EQ(rest, Bytes(data.begin() + c.pos, data.end()));
    f.stream->SetPos(c.pos);
    WriteBytes(f.stream, {0xAA, 0xBB});
    Bytes expected(data.begin(), data.begin() + c.pos);
    expected.insert(expected.end(), {0xAA, 0xBB});
    if (c.pos + 2 < c.size) expected.insert(expected.end(), data.begin() + c.pos + 2, data.end());
    EXPECT_EQ(AllOf(f.stream), expected);
  }
}

TEST(StorageStream, TruncateAndResetReturnBlocks) {
  StorageFixture f(4);
  mrv_CUtilStream* s = f.stream;
  WriteBytes(s, Seq(14));  // blocks 4, 4, 4, 2
  s->SetPos(5);
  s->Truncate();
  EXPECT_EQ(s->GetSize(), 5);
  EXPECT_TRUE(s->IsEnd());
  EXPECT_EQ(AllOf(s), Seq(5));
  EXPECT_EQ(Current(f.mgr), (Stat{16, 8, 5}));

  // At a block's start the block stays, empty, and takes the next bytes.
  s->SetPos(4);
  s->Truncate();
  EXPECT_EQ(s->GetSize(), 4);
  EXPECT_EQ(Current(f.mgr), (Stat{16, 8, 4}));
  s->SetPos(4);
  WriteBytes(s, {9});
  EXPECT_EQ(AllOf(s), (Bytes{1, 2, 3, 4, 9}));
  EXPECT_EQ(Current(f.mgr), (Stat{16, 8, 5}));

  static_cast<mrv_CUtilStdStorageStream*>(f.stream.Get())->Reset();
  EXPECT_EQ(s->GetSize(), 0);
  EXPECT_EQ(s->GetPos(), 0);
  EXPECT_TRUE(s->IsEnd());
  EXPECT_EQ(Current(f.mgr), (Stat{16, 0, 0}));
  // The free blocks serve the next growth.
  WriteBytes(s, Seq(16));
  EXPECT_EQ(Current(f.mgr), (Stat{16, 16, 16}));
  f.mgr->Compactify();
  EXPECT_EQ(Current(f.mgr), (Stat{16, 16, 16}));
}

TEST(StorageStream, LastReleaseRecyclesStreamAndBlocks) {
  ScopedCapture capture;
  mrv_CUtilPtr<mrv_CUtilStorageMgr> mgr(new mrv_CUtilStdStorageMgr(64));
  mrv_CUtilStream* first = nullptr;
  const int handlerRefs = capture.Handler()->GetRefCnt();
  {
    mrv_CUtilPtr<mrv_CUtilStream> s = mgr->CreateStream(capture.Handler(), "ctx", "a");
    first = s;
    WriteBytes(s, Seq(100));
    EXPECT_EQ(capture.Handler()->GetRefCnt(), handlerRefs + 1);
    EXPECT_EQ(mgr->GetRefCnt(), 2);
  }
  // The object is kept, its blocks free, and it holds nothing any more.
  EXPECT_EQ(capture.Handler()->GetRefCnt(), handlerRefs);
  EXPECT_EQ(mgr->GetRefCnt(), 1);
  EXPECT_EQ(Current(mgr), (Stat{128, 0, 0}));

  const mrv_CUtilStr ctx2("ctx2"), nameB("b");
  AllocCounter counter;
  mrv_CUtilPtr<mrv_CUtilStream> again = mgr->CreateStream(nullptr, ctx2, nameB);
  EXPECT_EQ(again.Get(), first);
  EXPECT_EQ(again->GetName(), "b");
  EXPECT_EQ(again->GetSize(), 0);
  EXPECT_EQ(again->GetPos(), 0);
  WriteBytes(again, Seq(128));
  EXPECT_EQ(counter.Allocs(), 0);
  // A second stream while the first is in use is a new object.
  mrv_CUtilPtr<mrv_CUtilStream> other = mgr->CreateStream(nullptr, "", "c");
  EXPECT_NE(other.Get(), first);
}

TEST(StorageStream, ManagerLivesAsLongAsItsStreams) {
  AllocCounter counter;
  {
    mrv_CUtilPtr<mrv_CUtilStream> kept;
    {
      mrv_CUtilPtr<mrv_CUtilStorageMgr> mgr(new mrv_CUtilStdStorageMgr(16));
      mrv_CUtilPtr<mrv_CUtilStream> recycled = mgr->CreateStream(nullptr, "", "r");
      WriteBytes(recycled, Seq(40));
      recycled.Reset();
      kept = mgr->CreateStream(nullptr, "", "k");
      WriteBytes(kept, Seq(40));
      mrv_CUtilPtr<mrv_CUtilStream> spare = mgr->CreateStream(nullptr, "", "s");
    }
    // The manager is gone from its owner's view; the stream still works.
    kept->SetPos(0);
    Bytes b(40);
    kept->Read(40, b.data());
    EXPECT_EQ(b, Seq(40));
  }
  // The last release recycled the stream into a manager it then destroyed.
  EXPECT_EQ(counter.Live(), 0);
}

TEST(StorageMgr, StatTurnReportsHighestSinceLastTurn) {
  mrv_CUtilPtr<mrv_CUtilStorageMgr> mgr(new mrv_CUtilStdStorageMgr(10));
  EXPECT_EQ(Reported(mgr), (Stat{0, 0, 0}));
  mrv_CUtilPtr<mrv_CUtilStream> a = mgr->CreateStream(nullptr, "", "a");
  mrv_CUtilPtr<mrv_CUtilStream> b = mgr->CreateStream(nullptr, "", "b");
  WriteBytes(a, Seq(25));  // 3 blocks
  WriteBytes(b, Seq(5));   // 1 block
  a->SetPos(10);
  a->Truncate();  // 2 blocks, 10 bytes
  // Not yet turned: still the values of the (absent) previous turn.
  EXPECT_EQ(Reported(mgr), (Stat{0, 0, 0}));
  mgr->StatTurn();
  EXPECT_EQ(Reported(mgr), (Stat{40, 40, 30}));
  b.Reset();
  mgr->StatTurn();
  // The highs restarted from the counters at the turn.
  EXPECT_EQ(Reported(mgr), (Stat{40, 30, 15}));
  mgr->StatTurn();
  EXPECT_EQ(Reported(mgr), (Stat{40, 20, 10}));
  mgr->Compactify();
  mgr->StatTurn();
  EXPECT_EQ(Reported(mgr), (Stat{40, 20, 10}));
  mgr->StatTurn();
  EXPECT_EQ(Reported(mgr), (Stat{20, 20, 10}));
}

}  // namespace
