/*
 * Checks which calls a buffering stream passes on to the stream below it, and that the bytes and
 * positions stay right. The child records its calls in a list, and the tests compare that list
 * entry by entry, so an extra seek or a differently sized transfer fails even when the data is
 * correct. CacheFixture builds the child, attaches the cache and clears the list; a test then
 * works through the cache and looks at the child behind it. Access through Mem() is not recorded,
 * so a test can prepare or inspect the child without disturbing the counts.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/capture_eval.h"
#include "support/counting_stream.h"
#include "util/stream/util_streamcache.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Call = CountingStream::Call;
using Calls = std::vector<Call>;

constexpr auto c_read = CountingStream::ReadOp;
constexpr auto c_write = CountingStream::WriteOp;
constexpr auto c_setPos = CountingStream::SetPosOp;
constexpr auto c_truncate = CountingStream::TruncateOp;
constexpr auto c_flush = CountingStream::FlushOp;
constexpr auto c_close = CountingStream::CloseOp;

// Bytes that differ from their neighbours for a long way, so that a byte
// from the wrong place shows.
unsigned char ByteAt(int64_t i) { return static_cast<unsigned char>(i * 7 + (i >> 8)); }

// The second argument is the stream offset of the first byte, so Pattern(10, 10000) is what a
// correct read of 10 bytes at position 10000 returns.
Bytes Pattern(int n, int64_t from = 0) {
  Bytes b(n);
  for (int i = 0; i < n; ++i) b[i] = ByteAt(from + i);
  return b;
}

Bytes DataOf(const mrv_CUtilMemStream& s) {
  return Bytes(s.GetData(), s.GetData() + s.GetDataSize());
}

// The child calls that move data or positions: the cache asks IsValid
// after each of them.
Calls Moves(const CountingStream& child) {
  // Only IsValid is dropped. A size or name query would stay in the list and fail the comparison,
  // so a test using this also rules those out.
  Calls moves;
  for (const Call& call : child.calls) {
    if (call.op != CountingStream::IsValidOp) moves.push_back(call);
  }
  return moves;
}

// A cache over a child that holds childSize pattern bytes, at position 0,
// with the calls of Assign cleared.
struct CacheFixture {
  // The bytes go in through Mem(), which leaves that stream at its end. It is moved back to 0
  // before Assign because the cache takes over the child's position there; otherwise the first
  // window read would need a seek and the expected lists would change.
  explicit CacheFixture(int childSize, int cacheSize = 4096) {
    const Bytes bytes = Pattern(childSize);
    child->Mem().Write(childSize, bytes.data());
    child->Mem().SetPos(0);
    cache.Assign(child, cacheSize);
    child->ClearCalls();
  }
  unsigned char ReadByte() {
    unsigned char b = 0;
    cache.Read(1, &b);
    return b;
  }
  Bytes Read(int n) {
    Bytes b(n);
    cache.Read(n, b.data());
    return b;
  }
  void Write(const Bytes& b) { cache.Write(static_cast<int>(b.size()), b.data()); }

  // The order of these members matters: the child is built with the handler of the capture and the
  // cache refers to the child. Destruction runs in reverse, so the cache goes first and the
  // capture last.
  ScopedCapture capture;
  mrv_CUtilPtr<CountingStream> child{new CountingStream(capture.Handler())};
  mrv_CUtilStreamCache cache;
};

TEST(StreamCache, UnassignedHasNoChildAndNoWindow) {
  const mrv_CUtilStreamCache cache;
  EXPECT_EQ(cache.GetCacheSize(), 0);
  EXPECT_EQ(cache.GetChild(), nullptr);
}

TEST(StreamCache, AssignTakesNameValidSizeAndPosition) {
  CacheFixture f(100);
  f.child->Mem().SetPos(30);
  f.cache.Assign(f.child, 64);
  // Four queries and a total of four show that Assign asks for each of these once and moves no
  // data.
  EXPECT_EQ(f.child->Cnt(CountingStream::GetNameOp), 1);
  EXPECT_EQ(f.child->Cnt(CountingStream::IsValidOp), 1);
  EXPECT_EQ(f.child->Cnt(CountingStream::GetSizeOp), 1);
  EXPECT_EQ(f.child->Cnt(CountingStream::GetPosOp), 1);
  EXPECT_EQ(f.child->TotalCnt(), 4);
  EXPECT_EQ(f.cache.GetName(), "child");
  EXPECT_TRUE(f.cache.IsValid());
  EXPECT_EQ(f.cache.GetCacheSize(), 64);
  EXPECT_EQ(f.cache.GetChild(), f.child.Get());
  EXPECT_EQ(f.cache.GetSize(), 100);
  // The cache starts at 0 although the child stands at 30. The child's own position serves only to
  // decide whether a seek is needed before the next transfer.
  EXPECT_EQ(f.cache.GetPos(), 0);
  EXPECT_EQ(f.cache.GetRest(), 100);
  EXPECT_FALSE(f.cache.IsEnd());
  // The child stands at 30, so the window at 0 positions it first.
  f.child->ClearCalls();
  EXPECT_EQ(f.ReadByte(), ByteAt(0));
  EXPECT_EQ(Moves(*f.child), (Calls{{c_setPos, 0}, {c_read, 64}}));
}

TEST(StreamCache, OneByteWritesReachTheChildAsWholeWindows) {
  CacheFixture f(0);
  for (int i = 0; i < 4096; ++i) {
    const unsigned char b = ByteAt(i);
    f.cache.Write(1, &b);
  }
  // The total includes IsValid, so 4096 buffered bytes cause no child call whatever, while GetSize
  // already counts them.
  EXPECT_EQ(f.child->TotalCnt(), 0);
  EXPECT_EQ(f.cache.GetSize(), 4096);
  // Byte 4097 finds the window full. The window goes out first and this byte starts the next one,
  // so the size is 4096 in the child plus 1 still buffered. No seek appears because the child
  // already stands where the window begins.
  const unsigned char b = ByteAt(4096);
  f.cache.Write(1, &b);
  EXPECT_EQ(Moves(*f.child), (Calls{{c_write, 4096}}));
  EXPECT_EQ(DataOf(f.child->Mem()), Pattern(4096));
  EXPECT_EQ(f.cache.GetSize(), 4097);
  EXPECT_EQ(f.cache.GetPos(), 4097);
  f.child->ClearCalls();
  f.cache.Close();
  EXPECT_EQ(Moves(*f.child), (Calls{{c_write, 1}, {c_close, 0}}));
  EXPECT_EQ(DataOf(f.child->Mem()), Pattern(4097));
}

TEST(StreamCache, SmallReadsFillWholeWindowsCutToTheSize) {
  CacheFixture f(10000);
  Bytes all;
  // Pieces of 100 do not divide 4096, so some reads span two windows: the 41st covers 4000 to 4099
  // and takes 96 bytes from the first window and 4 from the second.
  for (int i = 0; i < 100; ++i) {
    const Bytes piece = f.Read(100);
    all.insert(all.end(), piece.begin(), piece.end());
  }
  EXPECT_EQ(all, Pattern(10000));
  // The last fill is 10000 - 8192 = 1808 bytes. Asking for a whole window there would run past the
  // child's end and be reported.
  EXPECT_EQ(Moves(*f.child), (Calls{{c_read, 4096}, {c_read, 4096}, {c_read, 1808}}));
  EXPECT_TRUE(f.cache.IsEnd());
  EXPECT_EQ(f.cache.GetRest(), 0);
  EXPECT_TRUE(f.capture.Reports().empty());
}

TEST(StreamCache, ReadsOfAWindowOrMoreGoDirect) {
  CacheFixture f(20000);
  EXPECT_EQ(f.Read(10000), Pattern(10000));
  EXPECT_EQ(Moves(*f.child), (Calls{{c_read, 10000}}));
  EXPECT_EQ(f.cache.GetPos(), 10000);

  // What the window holds comes from it, the rest straight from the child.
  f.child->ClearCalls();
  EXPECT_EQ(f.Read(10), Pattern(10, 10000));
  // The 10-byte read filled [10000, 14096), so 4086 bytes are left in the window. The other 9000 -
  // 4086 = 4914 are more than a window and bypass it, without a seek because the child stands at
  // 14096.
  EXPECT_EQ(f.Read(9000), Pattern(9000, 10010));
  EXPECT_EQ(Moves(*f.child), (Calls{{c_read, 4096}, {c_read, 4914}}));
  EXPECT_EQ(f.cache.GetPos(), 19010);
}

// A window of 4096 holding [8192, 12288) of a 16384-byte child, read from
// 8193 on; the cache goes to the target and reads a byte there.
TEST(StreamCache, SetPosMovesTheWindowByHalfWindows) {
  struct Case {
    const char* name;
    int64_t target;
    Calls calls;
  };
  // After the first byte the child stands at 12288. Target 13288 is 1000 past that, so the next
  // window is read in sequence and contains it; 15000 is 2712 past, so the child seeks there and
  // 16384 - 15000 = 1384 bytes remain. Going back 100 starts the window half its size earlier, at
  // 8192 - 2048 = 6144, while 1000 is too far back for that and starts its own window.
  const Case cases[] = {
      {"inside", 9000, {}},
      {"end of window", 12288, {{c_read, 4096}}},
      {"back a little: look-behind", 8092, {{c_setPos, 6144}, {c_read, 4096}}},
      {"back far", 1000, {{c_setPos, 1000}, {c_read, 4096}}},
      {"forward near: no gap", 13288, {{c_read, 4096}}},
      {"forward far", 15000, {{c_setPos, 15000}, {c_read, 1384}}},
      {"negative", -5, {{c_setPos, 0}, {c_read, 4096}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CacheFixture f(16384);
    f.cache.SetPos(8192);
    // A far move from an unfilled window only notes the target; the child is not touched until a
    // byte is wanted.
    EXPECT_EQ(f.child->TotalCnt(), 0);
    EXPECT_EQ(f.ReadByte(), ByteAt(8192));
    f.child->ClearCalls();
    f.cache.SetPos(c.target);
    // Negative targets end up at 0, both in GetPos and in the byte that is read.
    const int64_t target = std::max<int64_t>(c.target, 0);
    EXPECT_EQ(f.cache.GetPos(), target);
    EXPECT_EQ(f.ReadByte(), ByteAt(target));
    EXPECT_EQ(Moves(*f.child), c.calls);
  }
}

TEST(StreamCache, BackBy100FromWindowStartKeepsLookBehind) {
  CacheFixture f(16384);
  f.cache.SetPos(8192);
  // The window at 8192 was never filled, yet a step back from its start still gets the
  // look-behind. Here SetPos itself loads the window, as no read has happened before the calls are
  // compared.
  f.cache.SetPos(8092);
  EXPECT_EQ(Moves(*f.child), (Calls{{c_setPos, 6144}, {c_read, 4096}}));
  f.child->ClearCalls();
  // 1948 bytes into the window: all of [6144, 10240) is there.
  f.cache.SetPos(6144);
  // A request as large as the window is still served from memory when the window holds it
  // completely.
  EXPECT_EQ(f.Read(4096), Pattern(4096, 6144));
  EXPECT_EQ(f.child->TotalCnt(), 0);
}

TEST(StreamCache, WritesBeyondTheWindowGoDirect) {
  struct Case {
    int first, second;
    Calls calls;
  };
  // With 10 bytes buffered there is room for 4086, which leaves 5000 - 4086 = 914, less than a
  // window, to be buffered. With 100 buffered, 9000 - 3996 = 5004 would remain, so filling up the
  // window first would save nothing.
  const Case cases[] = {
      // The window fills up; the rest starts the next window.
      {10, 5000, {{c_write, 4096}, {c_write, 914}, {c_close, 0}}},
      // What goes beyond the room is a window or more: the window is written
      // as it is, then the whole write goes to the child in one call.
      {100, 9000, {{c_write, 100}, {c_write, 9000}, {c_close, 0}}},
      // Exactly a window stays in it until Close.
      {0, 4096, {{c_write, 4096}, {c_close, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    CacheFixture f(0);
    f.Write(Pattern(c.first));
    f.Write(Pattern(c.second, c.first));
    EXPECT_EQ(f.cache.GetSize(), c.first + c.second);
    f.cache.Close();
    EXPECT_EQ(Moves(*f.child), c.calls);
    EXPECT_EQ(DataOf(f.child->Mem()), Pattern(c.first + c.second));
  }
}

TEST(StreamCache, FlushWritesTheDirtyWindowOnce) {
  CacheFixture f(100);
  f.cache.SetPos(50);
  // The move to 50 is near enough to the empty window at 0 that SetPos loads the whole 100-byte
  // child right away.
  EXPECT_EQ(Moves(*f.child), (Calls{{c_read, 100}}));
  f.child->ClearCalls();
  f.Write({0xAA, 0xBB, 0xCC});
  EXPECT_EQ(f.cache.GetPos(), 53);
  EXPECT_EQ(f.child->TotalCnt(), 0);
  f.cache.Flush();
  // The window is written back as a whole, 100 bytes for 3 changed ones. The child stood at 100
  // after the fill, so it has to return to 0 first.
  EXPECT_EQ(Moves(*f.child), (Calls{{c_setPos, 0}, {c_write, 100}, {c_flush, 0}}));
  Bytes expected = Pattern(100);
  expected[50] = 0xAA;
  expected[51] = 0xBB;
  expected[52] = 0xCC;
  EXPECT_EQ(DataOf(f.child->Mem()), expected);
  f.child->ClearCalls();
  f.cache.Flush();
  f.cache.FlushCache();
  // With nothing dirty, neither call reaches the child, not even as a flush.
  EXPECT_EQ(f.child->TotalCnt(), 0);
}

TEST(StreamCache, TruncateCutsTheChildAndTheWindow) {
  CacheFixture f(100);
  f.cache.SetPos(10);
  f.cache.Truncate();
  EXPECT_EQ(f.cache.GetSize(), 10);
  EXPECT_TRUE(f.cache.IsEnd());
  EXPECT_EQ(f.child->Mem().GetSize(), 10);
  // The cut reaches the child at once. Loading the window had left the child at 100, and it
  // truncates at its own position, hence the seek to 10.
  EXPECT_EQ(Moves(*f.child), (Calls{{c_read, 100}, {c_setPos, 10}, {c_truncate, 0}}));
  f.child->ClearCalls();
  f.Write(Pattern(5, 10));
  f.cache.Close();
  // The window keeps its first 10 bytes across the cut, so the new 5 extend it to [0, 15) and go
  // out together with them.
  EXPECT_EQ(Moves(*f.child), (Calls{{c_setPos, 0}, {c_write, 15}, {c_close, 0}}));
  EXPECT_EQ(DataOf(f.child->Mem()), Pattern(15));
}

TEST(StreamCache, TruncateOfUnwrittenBytesStaysInTheWindow) {
  CacheFixture f(0);
  f.Write(Pattern(20));
  f.cache.SetPos(10);
  f.cache.Truncate();
  // The 20 bytes exist only in the window, so the cut shortens the buffer and the child hears
  // nothing of it.
  EXPECT_EQ(f.child->TotalCnt(), 0);
  EXPECT_EQ(f.cache.GetSize(), 10);
  f.cache.Close();
  EXPECT_EQ(DataOf(f.child->Mem()), Pattern(10));
}

TEST(StreamCache, DirtyWindowIsLostUnlessClosed) {
  ScopedCapture capture;
  mrv_CUtilPtr<CountingStream> child(new CountingStream(capture.Handler()));
  const Bytes bytes = Pattern(10);
  {
    mrv_CUtilStreamCache cache(child, 64);
    cache.Write(10, bytes.data());
  }
  EXPECT_EQ(child->Cnt(c_write), 0);
  {
    mrv_CUtilStreamCache cache(child, 64);
    cache.Write(10, bytes.data());
    // Assigning again drops the unwritten bytes just as destruction does, even when the child is
    // the same.
    cache.Assign(child, 64);
  }
  EXPECT_EQ(child->Cnt(c_write), 0);
  EXPECT_EQ(child->Mem().GetSize(), 0);
  EXPECT_EQ(child->GetRefCnt(), 1);

  mrv_CUtilStreamCache cache(child, 64);
  cache.Write(10, bytes.data());
  cache.Close();
  EXPECT_EQ(DataOf(child->Mem()), bytes);
  EXPECT_EQ(child->Cnt(c_close), 1);
  EXPECT_FALSE(cache.IsValid());
  EXPECT_EQ(cache.GetChild(), nullptr);
  EXPECT_EQ(cache.GetName(), "");
  EXPECT_EQ(cache.GetCacheSize(), 0);
  // Close releases the child while the cache object still exists, so only the reference held by
  // this test is left.
  EXPECT_EQ(child->GetRefCnt(), 1);
}

TEST(StreamCache, WithoutWindowEveryTransferGoesToTheChild) {
  CacheFixture f(10, 0);
  EXPECT_EQ(f.ReadByte(), ByteAt(0));
  f.Write({0xAA});
  f.cache.SetPos(5);
  EXPECT_EQ(f.Read(2), Pattern(2, 5));
  // The write needs no seek because the read left the child at 1, where the write belongs. Only
  // the jump from 2 to 5 produces one.
  EXPECT_EQ(Moves(*f.child), (Calls{{c_read, 1}, {c_write, 1}, {c_setPos, 5}, {c_read, 2}}));
  EXPECT_EQ(f.cache.GetPos(), 7);
}

// A child that throws halfway through a call may stand anywhere: the next
// call positions it again.
TEST(StreamCache, ChildThrowingLeavesItsPositionUnknown) {
  // Without a handler the child throws its errors instead of reporting them, which is what both
  // tests of failing children rely on.
  mrv_CUtilPtr<CountingStream> child(new CountingStream(nullptr));
  const Bytes bytes = Pattern(100);
  child->Mem().Write(100, bytes.data());
  child->Mem().SetPos(0);
  mrv_CUtilStreamCache cache(child, 16);
  cache.SetPos(90);
  Bytes b(20);
  // From 90 only 10 of the 20 requested bytes exist.
  EXPECT_THROW(cache.Read(20, b.data()), mrv_CUtilMemStreamError);
  cache.SetPos(0);
  cache.Read(4, b.data());
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), Pattern(4));
}

// A window the child failed to fill holds nothing: it was never read.
TEST(StreamCache, ChildThrowingWhileFillingLeavesNoWindowAndTheCacheInvalid) {
  mrv_CUtilPtr<CountingStream> child(new CountingStream(nullptr));
  const Bytes bytes = Pattern(10);
  child->Mem().Write(10, bytes.data());
  child->Mem().SetPos(0);
  mrv_CUtilStreamCache cache(child, 16);
  cache.SetPos(8);
  Bytes b(5);
  EXPECT_THROW(cache.Read(5, b.data()), mrv_CUtilMemStreamError);
  EXPECT_FALSE(cache.IsValid());
  // The failure has made the cache invalid, but a read inside the child's 10 bytes must still
  // deliver the real bytes 8 and 9 and not leftovers of the failed fill.
  cache.SetPos(8);
  Bytes c(2);
  cache.Read(2, c.data());
  EXPECT_EQ(c, Bytes(bytes.begin() + 8, bytes.end()));
}

}  // namespace
