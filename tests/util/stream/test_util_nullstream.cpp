/*
 * Checks that mrv_CUtilNullStream accepts writes without keeping them and stays valid at size and
 * position 0. An exact Read hands out zeros, while ReadPartial delivers nothing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "util/stream/util_memstream.h"
#include "util/stream/util_nullstream.h"

namespace {

using Bytes = std::vector<unsigned char>;

TEST(NullStream, DiscardsWritesAndReadsZeros) {
  mrv_CUtilNullStream s("null");
  EXPECT_EQ(s.GetName(), "null");
  const Bytes data{1, 2, 3, 4, 5, 6, 7};
  s.Write(7, data.data());
  EXPECT_EQ(s.WritePartial(7, data.data()), 7);
  EXPECT_EQ(s.WritePartial(0, data.data()), 0);
  // A count taken below zero would move a caller's position backwards.
  EXPECT_EQ(s.WritePartial(-3, data.data()), 0);
  s.SetPos(100);
  s.Truncate();
  s.Flush();
  s.Close();
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_EQ(s.GetPos(), 0);
  EXPECT_EQ(s.GetRest(), 0);
  EXPECT_TRUE(s.IsValid());
  EXPECT_TRUE(s.IsEnd());

  Bytes got(5, 0xEE);
  s.Read(4, got.data());
  // The fifth byte keeps its 0xEE, so Read filled exactly the four asked for.
  EXPECT_EQ(got, (Bytes{0, 0, 0, 0, 0xEE}));
  s.Read(-1, got.data());
  EXPECT_EQ(s.ReadPartial(5, got.data()), 0);
  EXPECT_EQ(mrv_CUtilStreamBin::ReadInt64uBigEndian(&s), 0u);
}

TEST(NullStream, AsSinkAndSourceOfAMemoryStream) {
  mrv_CUtilNullStream null("null");
  mrv_CUtilMemStream mem(nullptr, "", "mem");
  mem.Write(5, Bytes{1, 2, 3, 4, 5}.data());
  mem.SetPos(1);
  EXPECT_EQ(mem.CopyPartialTo(10, &null), 4);
  EXPECT_TRUE(mem.IsEnd());
  mem.SetPos(1);
  // Zeros replace bytes 2 and 3, since CopyFrom wants the full count. CopyPartialFrom below gets 0
  // bytes instead.
  mem.CopyFrom(2, &null);
  EXPECT_EQ(Bytes(mem.GetData(), mem.GetData() + 5), (Bytes{1, 0, 0, 4, 5}));
  EXPECT_EQ(mem.CopyPartialFrom(2, &null), 0);
  EXPECT_TRUE(mem.IsValid());
}

}  // namespace
