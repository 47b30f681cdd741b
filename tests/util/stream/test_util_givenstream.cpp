#include <gtest/gtest.h>

#include <vector>

#include "support/capture_eval.h"
#include "util/stream/util_givenstream.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr char c_codeReadExceedEof[] = "util/stream/util_givenstream.read_exceed_eof";
constexpr char c_codeWriteExceedEof[] = "util/stream/util_givenstream.write_exceed_eof";
constexpr char c_codeSetPosRange[] = "util/stream/util_givenstream.set_pos_range";
constexpr char c_codeSetSize[] = "util/stream/util_givenstream.set_size";

// A 4-byte window at the start of an 8-byte buffer whose tail must never
// change, reporting to a capture.
struct GivenFixture {
  GivenFixture() : buf{1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE} {}
  Bytes Window() const { return Bytes(buf, buf + 4); }
  bool TailUntouched() const { return Bytes(buf + 4, buf + 8) == Bytes(4, 0xEE); }

  unsigned char buf[8];
  ScopedCapture capture;
  mrv_CUtilGivenStream stream{capture.Handler(), "ctx", "given", 4, buf};
};

TEST(GivenStream, CoversTheCallersBytes) {
  GivenFixture f;
  EXPECT_EQ(f.stream.GetName(), "given");
  EXPECT_TRUE(f.stream.IsValid());
  EXPECT_EQ(f.stream.GetSize(), 4);
  Bytes got(3);
  f.stream.Read(1, got.data());
  f.stream.Read(2, got.data() + 1);
  EXPECT_EQ(got, (Bytes{1, 2, 3}));
  EXPECT_EQ(f.stream.GetRest(), 1);

  f.stream.SetPos(1);
  const unsigned char x = 0xAA;
  f.stream.Write(1, &x);
  f.stream.Write(2, Bytes{0xB0, 0xB1}.data());
  EXPECT_TRUE(f.stream.IsEnd());
  EXPECT_EQ(f.Window(), (Bytes{1, 0xAA, 0xB0, 0xB1}));

  f.stream.SetPos(4);
  f.stream.SetPos(0);
  f.stream.Close();
  f.stream.Flush();
  f.stream.Write(0, &x);
  f.stream.Read(-1, got.data());
  EXPECT_EQ(f.stream.GetPos(), 0);
  EXPECT_EQ(f.stream.GetSize(), 4);
  EXPECT_TRUE(f.stream.IsValid());
  EXPECT_TRUE(f.capture.Reports().empty());
  EXPECT_TRUE(f.TailUntouched());
}

TEST(GivenStream, PartialTransfersStopAtTheSize) {
  GivenFixture f;
  Bytes got(6, 0);
  f.stream.SetPos(1);
  EXPECT_EQ(f.stream.ReadPartial(6, got.data()), 3);
  EXPECT_EQ(got, (Bytes{2, 3, 4, 0, 0, 0}));
  EXPECT_EQ(f.stream.ReadPartial(6, got.data()), 0);
  f.stream.SetPos(2);
  EXPECT_EQ(f.stream.WritePartial(6, Bytes{9, 9, 9, 9, 9, 9}.data()), 2);
  EXPECT_EQ(f.stream.WritePartial(6, got.data()), 0);
  EXPECT_EQ(f.stream.WritePartial(-1, got.data()), 0);
  EXPECT_EQ(f.stream.ReadPartial(0, got.data()), 0);
  EXPECT_EQ(f.Window(), (Bytes{1, 2, 9, 9}));
  EXPECT_TRUE(f.TailUntouched());
  EXPECT_TRUE(f.stream.IsValid());
  EXPECT_TRUE(f.capture.Reports().empty());
}

TEST(GivenStream, WritePastTheEndStoresWhatFitsAndReportsOnce) {
  GivenFixture f;
  f.stream.Write(6, Bytes{10, 11, 12, 13, 14, 15}.data());
  EXPECT_EQ(f.Window(), (Bytes{10, 11, 12, 13}));
  EXPECT_TRUE(f.TailUntouched());
  EXPECT_EQ(f.stream.GetPos(), 4);
  EXPECT_FALSE(f.stream.IsValid());
  ASSERT_EQ(f.capture.Reports().size(), 1u);
  EXPECT_EQ(f.capture.Reports()[0].mode, c_mrvMsgModeError);
  EXPECT_EQ(f.capture.Reports()[0].Code(), c_codeWriteExceedEof);
  EXPECT_EQ(f.capture.Reports()[0].Text(),
            "ctx: Given memory stream \"given\": Write exceeds end of file.");

  f.stream.SetPos(3);
  f.stream.Write(2, Bytes{20, 21}.data());
  const unsigned char x = 30;
  f.stream.Write(1, &x);  // at the end: dropped
  EXPECT_EQ(f.Window(), (Bytes{10, 11, 12, 20}));
  EXPECT_TRUE(f.TailUntouched());
  EXPECT_EQ(f.capture.Reports().size(), 1u);
}

TEST(GivenStream, ReadPastTheEndFillsZerosAndReportsOnce) {
  GivenFixture f;
  f.stream.SetPos(2);
  Bytes got(5, 0xDD);
  f.stream.Read(5, got.data());
  EXPECT_EQ(got, (Bytes{3, 4, 0, 0, 0}));
  EXPECT_EQ(f.stream.GetPos(), 4);
  EXPECT_FALSE(f.stream.IsValid());
  ASSERT_EQ(f.capture.Reports().size(), 1u);
  EXPECT_EQ(f.capture.Reports()[0].Code(), c_codeReadExceedEof);
  EXPECT_EQ(f.capture.Reports()[0].Text(),
            "ctx: Given memory stream \"given\": Read exceeds end of file.");
  got.assign(2, 0xDD);
  f.stream.Read(1, got.data());
  EXPECT_EQ(got, (Bytes{0, 0xDD}));
  EXPECT_EQ(f.capture.Reports().size(), 1u);
}

// The range and size messages name the stream "Fixed"; each failure is
// reported once and leaves the position alone.
TEST(GivenStream, SetPosRangeAndTruncate) {
  GivenFixture f;
  f.stream.SetPos(3);
  f.stream.SetPos(5);
  EXPECT_EQ(f.stream.GetPos(), 3);
  ASSERT_EQ(f.capture.Reports().size(), 1u);
  EXPECT_EQ(f.capture.Reports()[0].Code(), c_codeSetPosRange);
  EXPECT_EQ(f.capture.Reports()[0].Text(),
            "ctx: Fixed memory stream \"given\": SetPos out of range.");
  f.stream.SetPos(-1);
  f.stream.Truncate();
  EXPECT_EQ(f.capture.Reports().size(), 1u);

  GivenFixture g;
  g.stream.SetPos(2);
  g.stream.Truncate();
  EXPECT_EQ(g.stream.GetSize(), 4);
  EXPECT_EQ(g.stream.GetPos(), 2);
  EXPECT_FALSE(g.stream.IsValid());
  ASSERT_EQ(g.capture.Reports().size(), 1u);
  EXPECT_EQ(g.capture.Reports()[0].Code(), c_codeSetSize);
  EXPECT_EQ(g.capture.Reports()[0].Text(),
            "ctx: Fixed memory stream \"given\": SetSize is not possible.");
}

// Without a handler each failure throws a plain message, not a stream
// error record.
TEST(GivenStream, FailuresThrowPlainMsgWithoutHandler) {
  struct Case {
    const char* code;
    void (*fail)(mrv_CUtilGivenStream&);
  };
  const Case cases[] = {
      {c_codeReadExceedEof,
       [](mrv_CUtilGivenStream& s) {
         unsigned char b[5];
         s.Read(5, b);
       }},
      {c_codeWriteExceedEof,
       [](mrv_CUtilGivenStream& s) {
         const unsigned char b[5] = {};
         s.Write(5, b);
       }},
      {c_codeSetPosRange, [](mrv_CUtilGivenStream& s) { s.SetPos(-1); }},
      {c_codeSetSize, [](mrv_CUtilGivenStream& s) { s.Truncate(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    unsigned char buf[4] = {};
    mrv_CUtilGivenStream s(nullptr, "ctx", "given", 4, buf);
    try {
      c.fail(s);
      ADD_FAILURE() << "no throw";
    } catch (const mrv_CUtilStreamError&) {
      ADD_FAILURE() << "a stream error record";
    } catch (const mrv_CUtilMsg& e) {
      EXPECT_EQ(e.Code, c.code);
      EXPECT_EQ(mrv_CUtilMsg::GetInfoCntOf(e.Infos.GetChars()), 2);
    }
    EXPECT_FALSE(s.IsValid());
    EXPECT_NO_THROW(c.fail(s));
  }
}

TEST(GivenStream, NoBufferIsInvalidFromTheStartAndSilent) {
  unsigned char buf[4] = {7, 7, 7, 7};
  struct Case {
    int size;
    unsigned char* data;
  };
  for (const Case& c : {Case{4, nullptr}, Case{0, nullptr}, Case{-1, buf}}) {
    SCOPED_TRACE(c.size);
    ScopedCapture capture;
    mrv_CUtilGivenStream s(capture.Handler(), "", "given", c.size, c.data);
    EXPECT_FALSE(s.IsValid());
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_TRUE(s.IsEnd());
    const unsigned char x = 1;
    s.Write(1, &x);
    unsigned char got[2] = {9, 9};
    s.Read(2, got);
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[1], 0);
    EXPECT_EQ(s.ReadPartial(2, got), 0);
    EXPECT_EQ(s.WritePartial(2, got), 0);
    EXPECT_TRUE(capture.Reports().empty());
  }
  // An empty window over real bytes is fine.
  mrv_CUtilGivenStream empty(nullptr, "", "given", 0, buf);
  EXPECT_TRUE(empty.IsValid());
  EXPECT_TRUE(empty.IsEnd());
  EXPECT_EQ(buf[0], 7);
}

}  // namespace
