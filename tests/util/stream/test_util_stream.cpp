/*
 * Tests stream helpers against an in-memory stream: forwarding by a delegating stream, binary
 * encoding of integers and floats, block-wise copying, filling, skipping and comparing, and the
 * error records thrown as exceptions. The in-memory stream uses one position for both reading and
 * writing and logs the size of its transfers, so a test can check how a helper split the work as
 * well as which bytes arrived. Writing leaves that position behind the new bytes, so reading them
 * back needs a SetPos(0) first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "util/stream/util_stream.h"

namespace {

// A plain byte-vector stream that logs the sizes of its calls.
class VecStream : public mrv_CUtilStream {
 public:
  explicit VecStream(std::vector<unsigned char> bytes = {}) : data(std::move(bytes)) {}

  mrv_CUtilStr GetName() override { return "vec"; }
  bool IsValid() override { return valid; }
  void Close() override {}
  void Read(int size, unsigned char* out) override {
    reads.push_back(size);
    // Past the end the caller gets zeros and pos stays at data.size(), so IsEnd and GetRest still
    // hold after a long read. The log above has the size asked for, not the bytes that existed.
    for (int i = 0; i < size; ++i) out[i] = pos < data.size() ? data[pos++] : 0;
  }
  void Write(int size, const unsigned char* in) override {
    writes.push_back(size);
    for (int i = 0; i < size; ++i, ++pos) {
      // Overwrites up to the end, then appends: 3 bytes written at 5 of a 6-byte stream replace
      // one and add two. Appending matches pos only while pos is at most data.size(), so tests
      // must not move beyond the end.
      if (pos < data.size()) {
        data[pos] = in[i];
      } else {
        data.push_back(in[i]);
      }
    }
  }
  int ReadPartial(int size, unsigned char* out) override {
    const int n = std::min<int>(size, static_cast<int>(data.size() - pos));
    // Logs what was delivered, unlike Read, so a call at the end shows up as 0.
    partialReads.push_back(n);
    std::memcpy(out, data.data() + pos, n);
    pos += n;
    return n;
  }
  int WritePartial(int size, const unsigned char* in) override {
    Write(size, in);
    return size;
  }
  int64_t GetPos() override { return static_cast<int64_t>(pos); }
  void SetPos(int64_t p) override { pos = static_cast<size_t>(p); }
  int64_t GetSize() override { return static_cast<int64_t>(data.size()); }
  void Truncate() override { data.resize(pos); }
  int64_t GetRest() override { return GetSize() - GetPos(); }
  bool IsEnd() override { return pos >= data.size(); }
  void Flush() override {}

  std::vector<unsigned char> data;
  size_t pos = 0;
  // Set directly by tests. Read and Write ignore it, so a helper that leaves an invalid stream
  // alone must have asked IsValid itself.
  bool valid = true;
  std::vector<int> reads, writes, partialReads;
};

std::vector<unsigned char> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Stream, NameOfNullIsEmpty) {
  EXPECT_TRUE(mrv_CUtilStream::GetNameOf(nullptr).IsEmpty());
  VecStream vec;
  EXPECT_EQ(mrv_CUtilStream::GetNameOf(&vec), "vec");
}

TEST(Stream, DelegationForwardsEverything) {
  struct Forward : mrv_CUtilStreamDeleg {
    mrv_CUtilStream* target = nullptr;
    // The only override: the other calls made below run the base class's forwarding to this
    // target.
    mrv_CUtilStream* DelegGetTarget() override { return target; }
  } deleg;
  VecStream vec(Bytes("abcdef"));
  deleg.target = &vec;
  EXPECT_EQ(deleg.GetName(), "vec");
  EXPECT_TRUE(deleg.IsValid());
  unsigned char buf[3];
  // Reading 2 and then 3 of the 6 bytes puts the shared position at 5, leaving 1.
  deleg.Read(2, buf);
  EXPECT_EQ(deleg.ReadPartial(3, buf), 3);
  EXPECT_EQ(deleg.GetPos(), 5);
  EXPECT_EQ(deleg.GetRest(), 1);
  // X replaces index 2 and Y index 3, so the position is 4 and Truncate drops "ef", leaving
  // "abXY".
  deleg.SetPos(2);
  deleg.Write(1, reinterpret_cast<const unsigned char*>("X"));
  EXPECT_EQ(deleg.WritePartial(1, reinterpret_cast<const unsigned char*>("Y")), 1);
  deleg.Truncate();
  EXPECT_EQ(deleg.GetSize(), 4);
  EXPECT_TRUE(deleg.IsEnd());
  EXPECT_EQ(vec.data, Bytes("abXY"));
}

TEST(StreamBin, EveryWidthAndOrderRoundTrips) {
  VecStream s;
  using B = mrv_CUtilStreamBin;
  B::WriteInt8u(&s, 0xAB);
  // Negative values in the signed cases show that the sign survives each width.
  B::WriteInt8s(&s, -2);
  B::WriteInt16uBigEndian(&s, 0x0102);
  B::WriteInt16sBigEndian(&s, -3);
  B::WriteInt16uLitEndian(&s, 0x0102);
  B::WriteInt16sLitEndian(&s, -4);
  B::WriteInt32uBigEndian(&s, 0x01020304);
  B::WriteInt32sBigEndian(&s, -5);
  B::WriteFloat32BigEndian(&s, 1.5f);
  B::WriteInt32uLitEndian(&s, 0x01020304);
  B::WriteInt32sLitEndian(&s, -6);
  B::WriteFloat32LitEndian(&s, -2.25f);
  B::WriteInt64uBigEndian(&s, 0x0102030405060708ull);
  B::WriteInt64sBigEndian(&s, -7);
  B::WriteFloat64BigEndian(&s, 3.125);
  B::WriteInt64uLitEndian(&s, 0x0102030405060708ull);
  B::WriteInt64sLitEndian(&s, -8);
  B::WriteFloat64LitEndian(&s, -0.5);
  // one Write per value, of the value's width
  EXPECT_EQ(s.writes, (std::vector<int>{1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 4, 8, 8, 8, 8, 8, 8}));
  // Offsets 2 and 6 hold the same value in the two byte orders. A round trip alone would also pass
  // if writer and reader both had the order swapped.
  EXPECT_EQ(std::vector<unsigned char>(s.data.begin() + 2, s.data.begin() + 4),
            (std::vector<unsigned char>{1, 2}));
  EXPECT_EQ(std::vector<unsigned char>(s.data.begin() + 6, s.data.begin() + 8),
            (std::vector<unsigned char>{2, 1}));

  // The bytes carry no type marks, so the reads must follow the exact order of the writes.
  s.SetPos(0);
  EXPECT_EQ(B::ReadInt8u(&s), 0xAB);
  EXPECT_EQ(B::ReadInt8s(&s), -2);
  EXPECT_EQ(B::ReadInt16uBigEndian(&s), 0x0102);
  EXPECT_EQ(B::ReadInt16sBigEndian(&s), -3);
  EXPECT_EQ(B::ReadInt16uLitEndian(&s), 0x0102);
  EXPECT_EQ(B::ReadInt16sLitEndian(&s), -4);
  EXPECT_EQ(B::ReadInt32uBigEndian(&s), 0x01020304u);
  EXPECT_EQ(B::ReadInt32sBigEndian(&s), -5);
  EXPECT_EQ(B::ReadFloat32BigEndian(&s), 1.5f);
  EXPECT_EQ(B::ReadInt32uLitEndian(&s), 0x01020304u);
  EXPECT_EQ(B::ReadInt32sLitEndian(&s), -6);
  EXPECT_EQ(B::ReadFloat32LitEndian(&s), -2.25f);
  EXPECT_EQ(B::ReadInt64uBigEndian(&s), 0x0102030405060708ull);
  EXPECT_EQ(B::ReadInt64sBigEndian(&s), -7);
  EXPECT_EQ(B::ReadFloat64BigEndian(&s), 3.125);
  EXPECT_EQ(B::ReadInt64uLitEndian(&s), 0x0102030405060708ull);
  EXPECT_EQ(B::ReadInt64sLitEndian(&s), -8);
  EXPECT_EQ(B::ReadFloat64LitEndian(&s), -0.5);
  EXPECT_EQ(B::ReadInt32uBigEndian(&s), 0u);  // past the end: from the zeros Read gives
}

TEST(StreamBin, KnownBytes) {
  // The last four bytes, read in little-endian order, are 0x3F800000, which is 1.0 as an IEEE 754
  // float.
  VecStream s({0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x80, 0x3F});
  EXPECT_EQ(mrv_CUtilStreamBin::ReadInt32uBigEndian(&s), 0x01020304u);
  EXPECT_EQ(mrv_CUtilStreamBin::ReadFloat32LitEndian(&s), 1.0f);
  s.SetPos(0);
  EXPECT_EQ(mrv_CUtilStreamBin::ReadInt32uLitEndian(&s), 0x04030201u);
}

TEST(StreamWork, BlockPatterns) {
  struct Case {
    int64_t size;
    std::vector<int> blocks;
  };
  // Sizes around the 4096-byte block: an exact multiple must not end in an empty transfer, and
  // 8193 leaves a last block of 1.
  const Case cases[] = {{4096, {4096}}, {4097, {4096, 1}}, {1, {1}}, {8193, {4096, 4096, 1}}};
  for (const Case& c : cases) {
    VecStream src(std::vector<unsigned char>(static_cast<size_t>(c.size), 7));
    VecStream dest;
    mrv_CUtilStreamWork::Copy(&dest, c.size, &src);
    EXPECT_EQ(src.reads, c.blocks) << c.size;
    EXPECT_EQ(dest.writes, c.blocks) << c.size;
    EXPECT_EQ(dest.data, src.data);
    VecStream ignored(src.data);
    mrv_CUtilStreamWork::Ignore(c.size, &ignored);
    EXPECT_EQ(ignored.reads, c.blocks);
    VecStream filled;
    mrv_CUtilStreamWork::Fill(c.size, &filled, 9);
    EXPECT_EQ(filled.writes, c.blocks);
    EXPECT_EQ(filled.data, std::vector<unsigned char>(static_cast<size_t>(c.size), 9));
  }
  VecStream s;
  // Zero or negative sizes and a null destination must return before touching the stream; the null
  // destination must not even consume source bytes.
  mrv_CUtilStreamWork::Copy(&s, 0, &s);
  mrv_CUtilStreamWork::Copy(nullptr, 5, &s);
  mrv_CUtilStreamWork::Fill(-1, &s, 1);
  mrv_CUtilStreamWork::Ignore(-1, &s);
  EXPECT_TRUE(s.reads.empty() && s.writes.empty());
}

TEST(StreamWork, CopyCompleteAndIgnorePartial) {
  VecStream src(Bytes("hello"));
  // Starting in the middle shows that CopyComplete takes the whole source, not just the rest from
  // the current position.
  src.pos = 3;
  VecStream dest;
  mrv_CUtilStreamWork::CopyComplete(&dest, &src);
  EXPECT_EQ(dest.data, Bytes("hello"));
  src.valid = false;
  VecStream none;
  mrv_CUtilStreamWork::CopyComplete(&none, &src);
  EXPECT_TRUE(none.data.empty());

  VecStream big(std::vector<unsigned char>(8192, 1));
  EXPECT_EQ(mrv_CUtilStreamWork::IgnorePartial(&big), 8192);
  // At an exact multiple of the block size, the end is only noticed by a third call that returns
  // 0.
  EXPECT_EQ(big.partialReads, (std::vector<int>{4096, 4096, 0}));
  EXPECT_EQ(mrv_CUtilStreamWork::IgnorePartial(nullptr), 0);
  big.valid = false;
  EXPECT_EQ(mrv_CUtilStreamWork::IgnorePartial(&big), 0);
}

TEST(StreamWork, Comparisons) {
  struct Case {
    std::string a, b;
    int order;
  };
  // Content decides before length: "abd" is greater than the longer "abcd" at index 2, while a
  // pure prefix is smaller. "\x80" against "a" needs unsigned bytes, 128 over 97; as signed chars
  // the order would flip.
  const Case cases[] = {
      {"abc", "abcd", -1}, {"abd", "abcd", 1}, {"", "", 0}, {"abc", "abc", 0}, {"\x80", "a", 1}};
  for (const Case& c : cases) {
    VecStream a(Bytes(c.a)), b(Bytes(c.b));
    EXPECT_EQ(mrv_CUtilStreamWork::CompareStreams(&a, &b), c.order) << c.a << " " << c.b;
    EXPECT_EQ(a.pos, 0u);
    EXPECT_EQ(mrv_CUtilStreamWork::IsEqual(&a, &b), c.order == 0);
    EXPECT_EQ(a.pos, 0u);
    EXPECT_EQ(b.pos, 0u);
  }
  VecStream x(Bytes("x"));
  EXPECT_EQ(mrv_CUtilStreamWork::CompareStreams(nullptr, nullptr), 0);
  EXPECT_EQ(mrv_CUtilStreamWork::CompareStreams(nullptr, &x), -1);
  EXPECT_EQ(mrv_CUtilStreamWork::CompareStreams(&x, nullptr), 1);
  EXPECT_TRUE(mrv_CUtilStreamWork::IsEqual(nullptr, nullptr));
  EXPECT_FALSE(mrv_CUtilStreamWork::IsEqual(&x, nullptr));
  VecStream y(Bytes("y"));
  y.valid = false;
  // With an invalid stream CompareStreams returns 0 although IsEqual is false, so a 0 from it does
  // not prove equal content.
  EXPECT_EQ(mrv_CUtilStreamWork::CompareStreams(&x, &y), 0);
  EXPECT_FALSE(mrv_CUtilStreamWork::IsEqual(&x, &y));
  VecStream longA(std::vector<unsigned char>(5000, 3)), longB(std::vector<unsigned char>(5000, 3));
  // The only difference is the last byte, beyond the first 4096, so a comparison that stopped
  // after one such block would miss it.
  longB.data[4999] = 4;
  EXPECT_EQ(mrv_CUtilStreamWork::CompareBlk(&longA, &longB, 5000), -1);
  EXPECT_EQ(mrv_CUtilStreamWork::CompareBlk(&longA, &longB, 0), 0);
}

TEST(StreamError, RecordsCatchByKind) {
  const mrv_CUtilMsg msg("util/stream/x.y", "T", {"ctx"});
  try {
    // Caught through a base type by reference, which keeps the code of the record that was thrown.
    throw mrv_CUtilStdStorageError(msg);
  } catch (const mrv_CUtilStorageError& e) {
    EXPECT_EQ(e.Code, "util/stream/x.y");
  }
  EXPECT_THROW(throw mrv_CUtilMemStreamError(msg), mrv_CUtilStreamError);
  EXPECT_THROW(throw mrv_CUtilStreamRenameError(), mrv_CUtilMsg);
  const mrv_CUtilMemStreamError built("c", "t", {"i"});
  // Infos joins the context entries into one string, with "$" after the entry: {"i"} becomes "i$".
  EXPECT_EQ(built.Infos, "i$");
}

TEST(InitBool, FalseUntilSet) {
  mrv_CUtilInitBool flag;
  EXPECT_FALSE(flag);
  // The result of the assignment must bind to a non-const bool&, which a temporary bool could not
  // do.
  bool& stored = (flag = true);
  EXPECT_TRUE(stored);
  mrv_CUtilInitBool copy(flag);
  EXPECT_TRUE(copy);
  mrv_CUtilInitBool other(false);
  copy = other;
  EXPECT_FALSE(copy);
}

}  // namespace
