#include <gtest/gtest.h>

#include <vector>

#include "support/capture_eval.h"
#include "util/stream/util_memstream.h"
#include "util/stream/util_substream.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr char c_codeReadExceedEof[] = "util/stream/util_substream.read_exceed_eof";
constexpr char c_codeWriteExceedEof[] = "util/stream/util_substream.write_exceed_eof";
constexpr char c_codeSetPosRange[] = "util/stream/util_substream.set_pos_range";
constexpr char c_codeSetSize[] = "util/stream/util_substream.set_size";

// The window [10, 15) of a memory child holding 0..19.
struct SubFixture {
  SubFixture() {
    for (unsigned char i = 0; i < 20; ++i) child->Write(1, &i);
  }
  Bytes ChildBytes() const {
    return Bytes(child->GetData(), child->GetData() + child->GetDataSize());
  }
  ScopedCapture capture;
  mrv_CUtilPtr<mrv_CUtilMemStream> child = new mrv_CUtilMemStream(nullptr, "", "child");
  mrv_CUtilSubStream sub{capture.Handler(), "ctx", "sub", child, 10, 5};
};

TEST(SubStream, ReadPastTheWindowReportsAndFillsZeros) {
  SubFixture f;
  Bytes got(8, 0xDD);
  f.sub.Read(8, got.data());
  EXPECT_EQ(got, (Bytes{10, 11, 12, 13, 14, 0, 0, 0}));
  EXPECT_EQ(f.sub.GetPos(), 5);
  EXPECT_TRUE(f.sub.IsEnd());
  EXPECT_EQ(f.child->GetPos(), 15);  // the child was not read past the window
  ASSERT_EQ(f.capture.Reports().size(), 1u);
  EXPECT_EQ(f.capture.Reports()[0].mode, c_mrvMsgModeError);
  EXPECT_EQ(f.capture.Reports()[0].Code(), c_codeReadExceedEof);
  EXPECT_EQ(f.capture.Reports()[0].Text(), "ctx: Sub-stream \"sub\": Read exceeds eof.");
}

TEST(SubStream, TransfersSeekTheChildToTheWindow) {
  SubFixture f;
  f.child->SetPos(0);  // another user moved the child
  f.sub.SetPos(2);
  unsigned char got[2];
  f.sub.Read(2, got);
  EXPECT_EQ(got[0], 12);
  EXPECT_EQ(got[1], 13);
  f.child->SetPos(0);
  f.sub.Write(1, Bytes{99}.data());
  EXPECT_EQ(f.ChildBytes()[14], 99);
  EXPECT_EQ(f.sub.GetRest(), 0);
  EXPECT_TRUE(f.capture.Reports().empty());
}

TEST(SubStream, WritePastTheWindowReportsAndDropsTheRest) {
  SubFixture f;
  f.sub.SetPos(3);
  f.sub.Write(3, Bytes{31, 32, 33}.data());
  Bytes want;
  for (unsigned char i = 0; i < 20; ++i) want.push_back(i);
  want[13] = 31;
  want[14] = 32;
  EXPECT_EQ(f.ChildBytes(), want);
  EXPECT_EQ(f.sub.GetPos(), 5);
  ASSERT_EQ(f.capture.Reports().size(), 1u);
  EXPECT_EQ(f.capture.Reports()[0].Code(), c_codeWriteExceedEof);
  EXPECT_EQ(f.capture.Reports()[0].Text(), "ctx: Sub-stream \"sub\": Write exceeds eof.");
}

TEST(SubStream, PartialTransfersAreCutToTheWindow) {
  SubFixture f;
  Bytes got(8);
  f.sub.SetPos(2);
  EXPECT_EQ(f.sub.ReadPartial(8, got.data()), 3);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 3), (Bytes{12, 13, 14}));
  EXPECT_EQ(f.sub.ReadPartial(8, got.data()), 0);
  f.sub.SetPos(3);
  EXPECT_EQ(f.sub.WritePartial(8, Bytes(8, 50).data()), 2);
  EXPECT_EQ(f.ChildBytes()[15], 15);
  EXPECT_EQ(f.sub.WritePartial(8, got.data()), 0);
  f.sub.SetPos(0);
  EXPECT_EQ(f.sub.ReadPartial(-1, got.data()), 0);
  EXPECT_EQ(f.sub.WritePartial(-1, got.data()), 0);
  EXPECT_EQ(f.sub.GetPos(), 0);
  EXPECT_TRUE(f.capture.Reports().empty());
}

TEST(SubStream, SetPosIsTakenFrom0ToTheSize) {
  struct Case {
    int64_t pos;
    bool taken;
  };
  for (const Case& c : {Case{0, true}, Case{5, true}, Case{-1, false}, Case{6, false}}) {
    SCOPED_TRACE(c.pos);
    SubFixture f;
    f.sub.SetPos(2);
    f.sub.SetPos(c.pos);
    EXPECT_EQ(f.sub.GetPos(), c.taken ? c.pos : 2);
    ASSERT_EQ(f.capture.Reports().size(), c.taken ? 0u : 1u);
    if (!c.taken) {
      EXPECT_EQ(f.capture.Reports()[0].Code(), c_codeSetPosRange);
      EXPECT_EQ(f.capture.Reports()[0].Text(), "ctx: Sub-stream \"sub\": SetPos out of range.");
    }
  }
}

TEST(SubStream, TruncateIsNotPossible) {
  SubFixture f;
  f.sub.SetPos(2);
  f.sub.Truncate();
  EXPECT_EQ(f.sub.GetSize(), 5);
  EXPECT_EQ(f.child->GetSize(), 20);
  ASSERT_EQ(f.capture.Reports().size(), 1u);
  EXPECT_EQ(f.capture.Reports()[0].Code(), c_codeSetSize);
  EXPECT_EQ(f.capture.Reports()[0].Text(), "ctx: Sub-stream \"sub\": SetSize is not possible.");
}

TEST(SubStream, FailuresThrowAPlainMessageWithoutHandler) {
  mrv_CUtilPtr<mrv_CUtilMemStream> child = new mrv_CUtilMemStream(nullptr, "", "child");
  child->Write(4, Bytes(4, 1).data());
  mrv_CUtilSubStream sub(nullptr, "ctx", "sub", child, 0, 4);
  unsigned char got[5] = {};
  try {
    sub.Read(5, got);
    ADD_FAILURE() << "no throw";
  } catch (const mrv_CUtilStreamError&) {
    ADD_FAILURE() << "a stream error record";
  } catch (const mrv_CUtilMsg& e) {
    EXPECT_EQ(e.Code, c_codeReadExceedEof);
  }
  EXPECT_THROW(sub.Write(5, got), mrv_CUtilMsg);
  EXPECT_THROW(sub.SetPos(5), mrv_CUtilMsg);
  EXPECT_THROW(sub.Truncate(), mrv_CUtilMsg);
  EXPECT_EQ(sub.GetPos(), 0);
}

TEST(SubStream, EmptyNameAndContextInfoAreFilledIn) {
  ScopedCapture capture;
  mrv_CUtilPtr<mrv_CUtilMemStream> child = new mrv_CUtilMemStream(nullptr, "", "child");
  mrv_CUtilSubStream sub(capture.Handler(), "", "", child, 0, 0);
  EXPECT_EQ(sub.GetName(), "child");
  sub.Truncate();
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].Text(), "child: Sub-stream \"child\": SetSize is not possible.");
}

TEST(SubStream, NoChildIsAnEmptyInvalidStream) {
  mrv_CUtilSubStream sub(nullptr, "ctx", "sub", nullptr, 10, 5);
  EXPECT_FALSE(sub.IsValid());
  EXPECT_EQ(sub.GetSize(), 0);
  EXPECT_EQ(sub.GetRest(), 0);
  EXPECT_TRUE(sub.IsEnd());
  unsigned char got[2];
  EXPECT_EQ(sub.ReadPartial(2, got), 0);
  EXPECT_EQ(sub.WritePartial(2, got), 0);
  sub.Flush();
  sub.Close();
}

TEST(SubStream, NegativeSizeIsAnEmptyWindow) {
  mrv_CUtilPtr<mrv_CUtilMemStream> child = new mrv_CUtilMemStream(nullptr, "", "child");
  mrv_CUtilSubStream sub(nullptr, "ctx", "sub", child, 0, -3);
  EXPECT_EQ(sub.GetSize(), 0);
  EXPECT_TRUE(sub.IsEnd());
}

}  // namespace
