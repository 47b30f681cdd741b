/*
 * Reads zero-terminated texts from memory streams with the heap reader and the pool reader and
 * expects the same text, detected format, stream position and validity. Each reading gets a fresh
 * stream over the same bytes, since reading moves the position and can make the stream invalid.
 * The fixture keeps the pool frame open during a test and captures the reports of the streams.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/capture_eval.h"
#include "util/mempool/util_mempool_std.h"
#include "util/mempool/util_mempool_unicodestream.h"
#include "util/stream/util_memstream.h"
#include "util/stream/util_unicodestream.h"

namespace {

using Bytes = std::vector<unsigned char>;
using US = mrv_CUtilUnicodeStream;
using PUS = mrv_CUtilMemPoolUnicodeStream;

class MemPoolUnicodeStreamTest : public ::testing::Test {
 protected:
  MemPoolUnicodeStreamTest() { m_pool->BeginFrm(); }
  ~MemPoolUnicodeStreamTest() override { m_pool->EndFrm(); }

  // Reading past the end is reported here and makes the stream invalid, on
  // both sides alike.
  mrv_CUtilPtr<mrv_CUtilMemStream> Stream(const Bytes& bytes) {
    mrv_CUtilPtr<mrv_CUtilMemStream> stream(new mrv_CUtilMemStream(cap.Handler(), "ctx", "mem"));
    if (!bytes.empty()) stream->Write(static_cast<int>(bytes.size()), bytes.data());
    // Writing leaves the position behind the last byte, so it is set back for the reader.
    stream->SetPos(0);
    return stream;
  }

  ScopedCapture cap;
  mrv_CUtilPtr<mrv_CUtilMemPool> m_pool = mrv_CUtilMemPoolStdCreator::CreatePrimalMemPool();
};

TEST_F(MemPoolUnicodeStreamTest, ReadsWhatTheHeapReadingReads) {
  const struct {
    const char* name;
    int format;
    // In the UTF-16LE case, 3D D8 00 DE is the surrogate pair D83D DE00, that is U+1F600.
    Bytes bytes;
  } cases[] = {
      {"UTF-8 with a byte order mark", 0, {0xEF, 0xBB, 0xBF, 0x61, 0x62, 0x00, 0x63}},
      {"UTF-16LE detected", 0, {0xFF, 0xFE, 0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}},
      {"UTF-16BE given", 4, {0x00, 0x41, 0x20, 0xAC, 0x00, 0x00}},
      {"ASCII upper half", 1, {0x41, 0xE9, 0xFF, 0x00}},
      {"no byte order mark", 0, {0x61, 0x62}},
      {"invalid sequence stops", 3, {0x61, 0xC3, 0x28, 0x62, 0x00}},
      {"a second mark inside", 3, {0x61, 0xEF, 0xBB, 0xBF, 0x62, 0x00}},
      {"empty", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mrv_CUtilPtr<mrv_CUtilMemStream> heapStream = Stream(c.bytes);
    // The format goes in and comes out: 0 asks for detection and may be replaced by what was
    // found, so each reader gets its own copy.
    int heapFormat = c.format;
    mrv_CUtilStr heap;
    US::ReadStrNull(heapStream, heapFormat, heap);

    mrv_CUtilPtr<mrv_CUtilMemStream> poolStream = Stream(c.bytes);
    int poolFormat = c.format;
    char* ours = nullptr;
    PUS::ReadStrNull(m_pool, poolStream, poolFormat, ours);
    ASSERT_NE(ours, nullptr);
    EXPECT_STREQ(ours, heap.GetChars());
    EXPECT_EQ(poolFormat, heapFormat);
    EXPECT_EQ(poolStream->GetPos(), heapStream->GetPos());
    EXPECT_EQ(poolStream->IsValid(), heapStream->IsValid());

    // The simple forms with the format by value, into a buffer and a text.
    mrv_CUtilPtr<mrv_CUtilMemStream> again = Stream(c.bytes);
    mrv_CUtilMemPoolStrBuf buf;
    // A format of 0 is replaced by 3 here, so even the UTF-16LE bytes are read as UTF-8; what
    // counts is that both readers agree.
    PUS::ReadStrBufNullSimple(m_pool, again, c.format ? c.format : 3, buf);
    mrv_CUtilPtr<mrv_CUtilMemStream> heapAgain = Stream(c.bytes);
    EXPECT_STREQ(buf.GetChars(),
                 US::ReadStrNullSimple(heapAgain, c.format ? c.format : 3).GetChars());
  }
  int format = 0;
  char* none = nullptr;
  PUS::ReadStrNull(m_pool, nullptr, format, none);
  EXPECT_STREQ(none, "");
  EXPECT_STREQ(PUS::ReadStrNullSimple(m_pool, nullptr, 3), "");
}

TEST_F(MemPoolUnicodeStreamTest, TheByteOrderMarkIsDroppedAndTheFormatKept) {
  mrv_CUtilPtr<mrv_CUtilMemStream> stream = Stream({0xEF, 0xBB, 0xBF, 0x61, 0x62, 0x00});
  int format = 0;
  char* text = nullptr;
  PUS::ReadStrNull(m_pool, stream, format, text);
  EXPECT_STREQ(text, "ab");
  EXPECT_EQ(format, 3);
  // The 0 is the last byte, so a reader that went on past it would leave a report.
  EXPECT_TRUE(cap.Reports().empty());
}

}  // namespace
