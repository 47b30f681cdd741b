/*
 * Compares the pool versions of the UTF-8 and UTF-16 conversions with the heap versions on valid
 * and broken input, taking the heap result as the expected one. The pool functions return plain
 * pointers into the pool of the fixture, where the heap ones fill owning arrays or return string
 * objects. Input that is null or has a negative count is checked against fixed results instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/base/util_strbuf.h"
#include "util/base/util_unicodestr.h"
#include "util/mempool/util_mempool_std.h"
#include "util/mempool/util_mempool_unicodestr.h"

namespace {

using US = mrv_CUtilUnicodeStr;
using PUS = mrv_CUtilMemPoolUnicodeStr;

class MemPoolUnicodeStrTest : public ::testing::Test {
 protected:
  MemPoolUnicodeStrTest() { m_pool->BeginFrm(); }
  ~MemPoolUnicodeStrTest() override { m_pool->EndFrm(); }

  mrv_CUtilPtr<mrv_CUtilMemPool> m_pool = mrv_CUtilMemPoolStdCreator::CreatePrimalMemPool();
};

// Mixed scripts, characters outside the BMP, and broken sequences.
const char* const c_texts[] = {
    "",
    "plain",
    "caf\xC3\xA9 \xE2\x82\xAC \xD0\x9F\xD1\x80 \xE6\x97\xA5 \xF0\x9F\x98\x80",
    "bad \xC3 lead, stray \x80, overlong \xC0\xAF, surrogate \xED\xA0\x80, high \xF4\x90\x80\x80",
    "cut \xE2\x82",
};

TEST_F(MemPoolUnicodeStrTest, ConversionsGiveWhatTheHeapOnesGive) {
  for (const char* text : c_texts) {
    SCOPED_TRACE(text);
    int heapCnt = -1, poolCnt = -1;
    mrv_CUtilOwnArray<unsigned char> heap8;
    unsigned char* pool8 = nullptr;
    US::Utf8OfStr(heapCnt, heap8, text);
    PUS::Utf8OfStr(poolCnt, pool8, m_pool, text);
    // Stops the test on a mismatch, as the vectors below read poolCnt + 1 units, the closing 0
    // included, from the pool result.
    ASSERT_EQ(poolCnt, heapCnt);
    EXPECT_EQ(std::vector<unsigned char>(pool8, pool8 + poolCnt + 1),
              std::vector<unsigned char>(heap8.Get(), heap8.Get() + heapCnt + 1));

    mrv_CUtilOwnArray<unsigned short> heap16;
    unsigned short* pool16 = nullptr;
    US::Utf16OfStr(heapCnt, heap16, text);
    PUS::Utf16OfStr(poolCnt, pool16, m_pool, text);
    ASSERT_EQ(poolCnt, heapCnt);
    EXPECT_EQ(std::vector<unsigned short>(pool16, pool16 + poolCnt + 1),
              std::vector<unsigned short>(heap16.Get(), heap16.Get() + heapCnt + 1));
    // A unit has 2 bytes, yet the result is expected on a 4-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pool16) % 4, 0u);

    // And back, by count and up to the 0 unit.
    EXPECT_STREQ(PUS::StrOfUtf8Cnt(m_pool, heapCnt, heap8.Get()),
                 US::StrOfUtf8Cnt(heapCnt, heap8.Get()).GetChars());
    EXPECT_STREQ(PUS::StrOfUtf16Cnt(m_pool, heapCnt, heap16.Get()),
                 US::StrOfUtf16Cnt(heapCnt, heap16.Get()).GetChars());
    EXPECT_STREQ(PUS::StrOfUtf8Null(m_pool, heap8.Get()),
                 US::StrOfUtf8Null(heap8.Get()).GetChars());
    EXPECT_STREQ(PUS::StrOfUtf16Null(m_pool, heap16.Get()),
                 US::StrOfUtf16Null(heap16.Get()).GetChars());
  }
  // Broken units, a 0 unit inside the count, no units at all.
  const unsigned short units16[] = {0x61, 0xDC00, 0xD800, 0x62, 0, 0x63};
  // 0xFF occurs in no valid UTF-8, and E2 82 opens a three-byte sequence that the 0 cuts short.
  const unsigned char units8[] = {0x61, 0xFF, 0xE2, 0x82, 0, 0x63};
  EXPECT_STREQ(PUS::StrOfUtf16Cnt(m_pool, 6, units16), US::StrOfUtf16Cnt(6, units16).GetChars());
  EXPECT_STREQ(PUS::StrOfUtf8Cnt(m_pool, 6, units8), US::StrOfUtf8Cnt(6, units8).GetChars());
  EXPECT_STREQ(PUS::StrOfUtf8Cnt(m_pool, 3, nullptr), "");
  EXPECT_STREQ(PUS::StrOfUtf16Cnt(m_pool, -1, units16), "");
  EXPECT_STREQ(PUS::StrOfUtf8Null(m_pool, nullptr), "");
  EXPECT_STREQ(PUS::StrOfUtf16Null(m_pool, nullptr), "");
  int cnt = -1;
  unsigned char* out = nullptr;
  PUS::Utf8OfStr(cnt, out, m_pool, nullptr);
  // Null counts as an empty text: out still points to a closing 0, so callers may read it.
  EXPECT_EQ(cnt, 0);
  EXPECT_EQ(out[0], 0);
}

TEST_F(MemPoolUnicodeStrTest, ExpandAppendsWhatTheHeapOneAppends) {
  mrv_CUtilStrBuf heap;
  mrv_CUtilMemPoolStrBuf ours;
  // The first four values need one to four bytes in UTF-8. Both buffers are kept across the loop,
  // so a value handled differently also shows in the later comparisons.
  for (int ch : {0x41, 0xE9, 0x20AC, 0x1F600, 0x10FFFF, 0, -1, 0xD800, 0x110000, 0x7F}) {
    US::Expand(heap, ch);
    PUS::Expand(ours, m_pool, ch);
    EXPECT_STREQ(ours.GetChars(), heap.GetChars()) << ch;
  }
}

}  // namespace
