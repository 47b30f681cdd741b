/*
 * Checks that two decoupling streams over one memory stream share its bytes and size while each
 * reads, writes and truncates at a position of its own. The fixture fills the child; the tests
 * then move both users independently and compare their positions, the bytes they get and the
 * child's content.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/byte_seq.h"
#include "util/stream/util_decouplestream.h"
#include "util/stream/util_memstream.h"

namespace {

// Two users of one memory child holding 1..10.
struct DecoupleFixture {
  // Members are initialised in declaration order before this body runs, so a and b wrap the child
  // while it is still empty.
  DecoupleFixture() {
    child->Write(10, Seq(10).data());
    child->SetPos(0);
  }
  static Bytes Read(mrv_CUtilStream& s, int n) {
    Bytes b(n);
    s.Read(n, b.data());
    return b;
  }
  mrv_CUtilPtr<mrv_CUtilMemStream> child = new mrv_CUtilMemStream(nullptr, "", "child");
  mrv_CUtilDecoupleStream a{child};
  mrv_CUtilDecoupleStream b{child};
};

TEST(DecoupleStream, UsersReadFromTheirOwnPositions) {
  DecoupleFixture f;
  EXPECT_EQ(f.a.GetName(), "child");
  EXPECT_EQ(f.Read(f.a, 2), Seq(2));
  EXPECT_EQ(f.Read(f.b, 3), Seq(3));
  EXPECT_EQ(f.Read(f.a, 2), Seq(2, 3));
  Bytes got(8);
  EXPECT_EQ(f.b.ReadPartial(8, got.data()), 7);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 7), Seq(7, 4));
  EXPECT_EQ(f.a.GetPos(), 4);
  EXPECT_EQ(f.a.GetRest(), 6);
  EXPECT_FALSE(f.a.IsEnd());
  EXPECT_EQ(f.b.GetPos(), 10);
  EXPECT_TRUE(f.b.IsEnd());
  EXPECT_EQ(f.a.GetSize(), 10);
}

TEST(DecoupleStream, WritesGoToTheOwnPositionAndSetPosLeavesTheChild) {
  DecoupleFixture f;
  f.a.SetPos(8);
  EXPECT_EQ(f.child->GetPos(), 0);
  // Starting at 8, this overwrites 9 and 10 and appends one byte, so the size grows from 10 to 11.
  f.a.Write(3, Bytes{21, 22, 23}.data());
  EXPECT_EQ(f.a.GetPos(), 11);
  f.b.SetPos(1);
  EXPECT_EQ(f.b.WritePartial(2, Bytes{31, 32}.data()), 2);
  EXPECT_EQ(f.b.GetPos(), 3);
  EXPECT_EQ(Bytes(f.child->GetData(), f.child->GetData() + f.child->GetDataSize()),
            (Bytes{1, 31, 32, 4, 5, 6, 7, 8, 21, 22, 23}));
}

TEST(DecoupleStream, TruncateCutsAtTheOwnPosition) {
  DecoupleFixture f;
  f.a.SetPos(3);
  f.b.SetPos(6);
  f.a.Truncate();
  EXPECT_EQ(f.child->GetSize(), 3);
  EXPECT_EQ(f.a.GetPos(), 3);
  EXPECT_TRUE(f.a.IsEnd());
  // The other user now stands beyond the end: at its end all the same.
  EXPECT_TRUE(f.b.IsEnd());
}

}  // namespace
