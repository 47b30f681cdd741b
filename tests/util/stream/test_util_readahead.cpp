#include <gtest/gtest.h>

#include <cstring>

#include "support/capture_eval.h"
#include "util/snake/util_snk_textlex.h"
#include "util/stream/util_aheadstream.h"
#include "util/stream/util_memstream.h"
#include "util/stream/util_readahead.h"
#include "util/stream/util_streambuf.h"
#include "util/stream/util_streamrename.h"

namespace {

// Passes everything on and counts the bytes read.
class CountingPassOn : public mrv_CUtilStreamPassOn {
 public:
  explicit CountingPassOn(mrv_CUtilStream* target) : m_target(target) {}
  mrv_CUtilStream* DelegGetTarget() override { return m_target; }
  int ReadPartial(int size, unsigned char* data) override {
    const int done = m_target->ReadPartial(size, data);
    read += done;
    return done;
  }
  int64_t read = 0;

 private:
  mrv_CUtilPtr<mrv_CUtilStream> m_target;
};

mrv_CUtilPtr<mrv_CUtilMemStream> MemOf(const char* text) {
  mrv_CUtilPtr<mrv_CUtilMemStream> mem = new mrv_CUtilMemStream(nullptr, "", "mem");
  mem->Write(static_cast<int>(std::strlen(text)), reinterpret_cast<const unsigned char*>(text));
  mem->SetPos(0);
  return mem;
}

TEST(UtilReadAhead, GiveBackGoesToAStreamThatSetsPositionsExactly) {
  const mrv_CUtilPtr<mrv_CUtilMemStream> mem = MemOf("a 1");
  EXPECT_EQ(mrv_UtilReadAheadGiveBackOf(mem, 64), mem.Get());
  const mrv_CUtilPtr<CountingPassOn> passOn = new CountingPassOn(mem);
  EXPECT_EQ(mrv_UtilReadAheadGiveBackOf(passOn, 64), mem.Get());
  // A rename may be anything beneath: no reading ahead of it.
  const mrv_CUtilPtr<mrv_CUtilStreamRename> rename = new mrv_CUtilStreamRename;
  EXPECT_EQ(mrv_UtilReadAheadGiveBackOf(rename, 64), nullptr);
  EXPECT_EQ(mrv_UtilReadAheadGiveBackOf(nullptr, 64), nullptr);
}

// Read through a pass-on stream, a text leaves the stream beneath right
// after its "$", whatever the reader read ahead, and reads in blocks.
TEST(UtilReadAhead, ReadersGiveBackThroughAPassOnStream) {
  const mrv_CUtilPtr<mrv_CUtilMemStream> mem = MemOf("a 1 b 2 $rest");
  const mrv_CUtilPtr<CountingPassOn> passOn = new CountingPassOn(mem);
  ScopedCapture cap;
  int format = 0;
  mrv_CUtilPtr<mrv_CUtilSnkChunk> root;
  mrv_CUtilSnkTextRead::ReadData(cap.Handler(), "", passOn, true, format, root);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->FieldArray.GetCnt(), 2);
  EXPECT_EQ(mem->GetPos(), 9);
  EXPECT_EQ(passOn->read, 13);  // one block, not a call per character
}

TEST(UtilReadAhead, ArrivingStreamsAreTheOnesThatWait) {
  const mrv_CUtilPtr<mrv_CUtilMemStream> mem = MemOf("x");
  EXPECT_FALSE(mrv_UtilStreamIsArriving(mem));
  const mrv_CUtilPtr<mrv_CUtilStreamReadBuf> buf =
      new mrv_CUtilStreamReadBuf(nullptr, "", mem, 16, false);
  EXPECT_TRUE(mrv_UtilStreamIsArriving(buf));
  EXPECT_FALSE(mrv_UtilStreamIsArriving(nullptr));
}

}  // namespace
