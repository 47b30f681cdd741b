/*
 * Checks the array that takes its storage from a memory pool, mainly by running one script on it
 * and on the heap array and comparing elements, error key and error text. Twin wraps a script for
 * both call forms, Capture runs it and turns the result or a thrown message into an Outcome, and
 * the table test compares the two Outcomes. The other tests look at pool use on growth, storage
 * shared between arrays, adopted storage, alignment and growth without a frame. The fixture keeps
 * a frame open, because outside one the pool serves only from its current block.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "util/base/util_msg.h"
#include "util/base/util_str.h"
#include "util/cont/util_array.h"
#include "util/mempool/util_mempool_array.h"
#include "util/mempool/util_mempool_std.h"

namespace {

// Equal sizes leave the derived errors no room for fields of their own: what they report has to go
// into the Code and Infos of the base, which is where the tests below read it.
static_assert(sizeof(mrv_CUtilMemPoolArrayOutOfRange) == sizeof(mrv_CUtilMsg));
static_assert(sizeof(mrv_CUtilMemPoolArrayParamIsSelf) == sizeof(mrv_CUtilMsg));

using Ints = std::vector<int>;

// Reads through GetCnt and GetAt alone, which both array types offer, so one helper serves both
// sides of a comparison.
template <class Array>
Ints ItemsOf(const Array& a) {
  Ints items;
  for (int i = 0; i < a.GetCnt(); ++i) items.push_back(a.GetAt(i));
  return items;
}

// A pool in an open frame for the whole test.
class MemPoolArrayTest : public ::testing::Test {
 protected:
  // m_pool is initialized before this body runs, although it is declared last, so the frame opens
  // on a live pool.
  MemPoolArrayTest() { m_pool->BeginFrm(); }
  // Runs after the test body, when the arrays declared there are already gone.
  ~MemPoolArrayTest() override { m_pool->EndFrm(); }

  void Put(mrv_CUtilMemPoolArray<int>& a, const Ints& values) {
    for (int v : values) a.InsertBack(m_pool, v);
  }
  // The cast relies on CreatePrimalMemPool making a mrv_CUtilMemPoolStd. Alignment gaps are not
  // counted, so within one frame the difference of two readings is the sum of the sizes asked for.
  int64_t Used() const {
    return static_cast<mrv_CUtilMemPoolStd*>(m_pool.Get())->GetState().GetUsed();
  }

  mrv_CUtilPtr<mrv_CUtilMemPool> m_pool = mrv_CUtilMemPoolStdCreator::CreatePrimalMemPool();
};

// What one side ends with: the elements, and the message thrown if any.
struct Outcome {
  // Stays empty when the script throws, since Capture assigns it only after a full run.
  Ints items;
  std::string key, text;
};

// One script for both arrays: a generic lambda (array, other array, pool
// arguments) that passes p... first wherever the pool array takes the pool.
struct TwinCase {
  const char* name;
  Ints start, other;
  std::function<void(mrv_CUtilArray<int>&, const mrv_CUtilArray<int>&)> heap;
  std::function<void(mrv_CUtilMemPoolArray<int>&, const mrv_CUtilMemPoolArray<int>&,
                     mrv_CUtilMemPool*)>
      pool;
};

// The pack p is empty in the heap wrapper and holds one pool pointer in the other, so
// InsertBack(p..., v) becomes InsertBack(v) or InsertBack(pool, v). Both wrappers copy f, because
// the case outlives this call.
template <class F>
TwinCase Twin(const char* name, Ints start, Ints other, F f) {
  return {name, start, other, [f](auto& a, const auto& o) { f(a, o); },
          [f](auto& a, const auto& o, mrv_CUtilMemPool* p) { f(a, o, p); }};
}

// The key of a code (what follows the '.'), and the code's file part.
std::string KeyOf(const mrv_CUtilMsg& e) {
  const std::string code = e.Code.GetChars();
  // The dot stays in the key: "util/mempool/util_mempool_array.param_is_self" gives
  // ".param_is_self". A code without a dot would make substr throw std::out_of_range.
  return code.substr(code.find('.'));
}

template <class Run>
Outcome Capture(Run run) {
  Outcome out;
  try {
    out.items = run();
  } catch (const mrv_CUtilMsg& e) {
    // Caught by base reference, so errors of either array land here. An exception of another kind
    // passes through and fails the test.
    out.key = KeyOf(e);
    out.text = e.CalcStdText().GetChars();
    const std::string code = e.Code.GetChars();
    // Each side throws its own records.
    EXPECT_TRUE(code.rfind("util/cont/util_array.", 0) == 0 ||
                code.rfind("util/mempool/util_mempool_array.", 0) == 0)
        << code;
  }
  return out;
}

TEST_F(MemPoolArrayTest, BehavesAsTheHeapArray) {
  const TwinCase cases[] = {
      Twin("InsertBack", {}, {},
           [](auto& a, auto&, auto... p) {
             for (int i = 1; i <= 9; ++i) a.InsertBack(p..., i * 3);
           }),
      Twin("InsertAt in range", {1, 2}, {},
           [](auto& a, auto&, auto... p) {
             a.InsertAt(p..., 0, 9);
             a.InsertAt(p..., 2, 8);
             // Two inserts have made the count 4, so index 4 is the append position, the highest
             // index that is still in range.
             a.InsertAt(p..., 4, 7);
           }),
      Twin("InsertAt past the end", {1, 2}, {},
           [](auto& a, auto&, auto... p) { a.InsertAt(p..., 3, 5); }),
      Twin("InsertAt negative", {1, 2}, {},
           [](auto& a, auto&, auto... p) { a.InsertAt(p..., -1, 5); }),
      Twin("SetAtGrow", {1}, {},
           [](auto& a, auto&, auto... p) {
             // Writes index 5 of a one-element array, so indices 1 to 4 appear without a value
             // given; comparing the items also compares what fills that gap.
             a.SetAtGrow(p..., 5, 3);
             a.SetAtGrow(p..., 0, 9);
           }),
      Twin("SetAtGrow negative", {1}, {},
           [](auto& a, auto&, auto... p) { a.SetAtGrow(p..., -1, 3); }),
      Twin("SetCnt zeroes regained slots", {}, {},
           [](auto& a, auto&, auto... p) {
             a.SetCnt(p..., 3);
             a.SetAt(2, 7);
             a.SetCnt(p..., 1);
             // Brings index 2 back after the shrink to 1. The 7 written there before must not show
             // again.
             a.SetCnt(p..., 3);
             // Asks for fewer elements than the three present, the next call for more, so both
             // directions of GrowCnt are compared.
             a.GrowCnt(p..., 2);
             a.GrowCnt(p..., 4);
           }),
      Twin("SetCnt negative", {4, 5}, {}, [](auto& a, auto&, auto... p) { a.SetCnt(p..., -4); }),
      Twin("CreateAt clamps", {1, 2, 3}, {},
           [](auto& a, auto&, auto... p) {
             a.CreateAt(p..., 1, 2);
             a.CreateAt(p..., -5, 1);
             a.CreateAt(p..., 99, 2);
             // A count of zero, and below it a negative one, ask for no new element at all.
             a.CreateAt(p..., 0, 0);
             a.CreateAt(p..., 0, -3);
           }),
      Twin("DeleteAt clamps", {1, 2, 3, 4, 5, 6}, {},
           [](auto& a, auto&, auto... p) {
             (void)sizeof...(p);
             // Deleting takes no pool, so the pack goes unused. The first call turns the six
             // elements into {1, 4, 5, 6}; the later ones try a negative start, a count beyond the
             // end, a start beyond the end and a negative count.
             a.DeleteAt(1, 2);
             a.DeleteAt(-3, 1);
             a.DeleteAt(2, 100);
             a.DeleteAt(9, 1);
             a.DeleteAt(0, -1);
             a.DeleteBack();
           }),
      Twin("DeleteBack of empty", {}, {},
           [](auto& a, auto&, auto... p) {
             (void)sizeof...(p);
             a.DeleteBack();
           }),
      Twin("ExtractBack", {1, 2}, {},
           [](auto& a, auto&, auto... p) {
             // Takes the 2 out and puts 20 in its place, which shows both the returned value and
             // the shortened count: {1, 20}.
             const int last = a.ExtractBack();
             a.InsertBack(p..., last * 10);
           }),
      Twin("ExtractBack of empty", {}, {},
           [](auto& a, auto&, auto... p) {
             (void)sizeof...(p);
             (void)a.ExtractBack();  // throws: there is no result to use
           }),
      Twin("GetAt out of range", {1, 2}, {},
           [](auto& a, auto&, auto... p) {
             (void)sizeof...(p);
             a.GetAt(2);
           }),
      Twin("operator[] negative", {1, 2}, {},
           [](auto& a, auto&, auto... p) {
             (void)sizeof...(p);
             a[-1] = 4;
           }),
      Twin("SetAt out of range", {}, {},
           [](auto& a, auto&, auto... p) {
             (void)sizeof...(p);
             a.SetAt(0, 1);
           }),
      Twin("GetAtDefault", {1, 2}, {},
           [](auto& a, auto&, auto... p) {
             // Indices 5 and -1 miss and give their defaults 7 and 8, while index 1 hits and gives
             // 2, so the array ends as {1, 2, 7, 8, 2}.
             a.InsertBack(p..., a.GetAtDefault(5, 7));
             a.InsertBack(p..., a.GetAtDefault(-1, 8));
             a.InsertBack(p..., a.GetAtDefault(1, 9));
           }),
      Twin("InsertBackArray", {1}, {4, 5, 6},
           [](auto& a, auto& o, auto... p) {
             a.InsertBackArray(p..., o);
             a.InsertBackArray(p..., o);
           }),
      Twin("InsertBackArray of itself", {1, 2}, {},
           [](auto& a, auto&, auto... p) { a.InsertBackArray(p..., a); }),
      Twin("InsertBack of an own element while growing", {1, 2}, {},
           [](auto& a, auto&, auto... p) {
             // Growth replaces the storage the argument may refer to, so the value has to survive
             // the move. Each round repeats the element two places back, and {1, 2} becomes {1, 2,
             // 1, 2, 1, 2, 1, 2}.
             for (int i = 0; i < 6; ++i) a.InsertBack(p..., a.GetAt(i));
           }),
  };
  for (const TwinCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome heap = Capture([&] {
      mrv_CUtilArray<int> a, o;
      for (int v : c.start) a.InsertBack(v);
      for (int v : c.other) o.InsertBack(v);
      c.heap(a, o);
      return ItemsOf(a);
    });
    // Declared outside the lambda, unlike the heap arrays, so that the elements can still be read
    // after a throw.
    mrv_CUtilMemPoolArray<int> a, o;
    const Outcome pool = Capture([&] {
      Put(a, c.start);
      Put(o, c.other);
      c.pool(a, o, m_pool);
      return ItemsOf(a);
    });
    EXPECT_EQ(pool.items, heap.items);
    // The key is empty when nothing was thrown, so this also demands that both sides throw or
    // neither does.
    EXPECT_EQ(pool.key, heap.key);
    EXPECT_EQ(pool.text, heap.text);
    // A throw leaves the array as it was.
    if (!pool.key.empty()) {
      // Compares with the start values, so a script that is expected to throw must do so before it
      // has changed anything.
      EXPECT_EQ(ItemsOf(a), c.start);
    }
  }
}

TEST_F(MemPoolArrayTest, EachGrowthTakesNewPoolMemoryAndAbandonsTheOld) {
  mrv_CUtilMemPoolArray<int> a;
  std::vector<int*> storages;
  std::vector<int> allocs;
  for (int i = 1; i <= 9; ++i) {
    const int64_t used = Used();
    const int alloc = a.GetAlloc();
    a.InsertBack(m_pool, i);
    if (a.GetAlloc() != alloc) {
      allocs.push_back(a.GetAlloc());
      storages.push_back(a.GetPtrRaw());
      // A growth takes the whole new capacity from the pool, with nothing credited for the old
      // storage: going from 4 to 8 elements adds 8 * sizeof(int).
      EXPECT_EQ(Used() - used, static_cast<int64_t>(sizeof(int)) * a.GetAlloc());
    }
  }
  // Inserts 1, 2, 3, 5 and 9 find the array full and double its capacity.
  EXPECT_EQ(allocs, (std::vector<int>{1, 2, 4, 8, 16}));
  // The abandoned storages still hold what they held.
  EXPECT_EQ(storages[2][0], 1);
  // storages[2] is the one with room for four, taken at the third insert. It can still be read
  // because the frame it came from is open.
  EXPECT_EQ(storages[2][2], 3);
  EXPECT_EQ(ItemsOf(a), (Ints{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(MemPoolArrayTest, TheAccessorsOnlyThePoolArrayHasThrowTheirOwnNames) {
  mrv_CUtilMemPoolArray<int> empty, two;
  Put(two, {4, 5});
  int other = 0;
  const struct {
    // The name the message reports, which can differ from the method called: FetchAt reports
    // RefAt, and InsertAtArrayRaw reports InsertAtArray.
    const char* func;
    // For GetBack and RefBack on an empty array this is count - 1, hence -1.
    int idx;
    std::function<void()> call;
  } cases[] = {
      {"GetFront", 0, [&] { empty.GetFront(); }},
      {"RefFront", 0, [&] { empty.RefFront(); }},
      {"GetBack", -1, [&] { empty.GetBack(); }},
      {"RefBack", -1, [&] { empty.RefBack(); }},
      {"RefAt", 2, [&] { two.RefAt(2); }},
      {"RefAt", -1, [&] { two.FetchAt(-1); }},
      {"InsertAtArray", 3, [&] { two.InsertAtArrayRaw(m_pool, 3, 1, &other); }},
      {"InsertAtArray", -1, [&] { two.InsertAtArray(m_pool, -1, empty); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.func);
    try {
      c.call();
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "no throw";
    } catch (const mrv_CUtilMemPoolArrayOutOfRange& e) {
      EXPECT_STREQ(e.Code.GetChars(), "util/mempool/util_mempool_array.idx_out_of_range");
      mrv_CUtilStrBuf info;
      // Entry 2 of the infos holds the function name and entry 4 the index as text.
      mrv_CUtilMsg::GetInfoFrom(info, e.Infos.GetChars(), 2);
      EXPECT_STREQ(info.GetChars(), c.func);
      mrv_CUtilStrBuf idx;
      mrv_CUtilMsg::GetInfoFrom(idx, e.Infos.GetChars(), 4);
      EXPECT_EQ(std::stoi(idx.GetChars()), c.idx);
    }
  }
  try {
    // Index 0 is valid here, so only the check for the array itself can throw.
    two.InsertAtArray(m_pool, 0, two);
    ADD_FAILURE() << "no throw";
  } catch (const mrv_CUtilMemPoolArrayParamIsSelf& e) {
    EXPECT_STREQ(e.Code.GetChars(), "util/mempool/util_mempool_array.param_is_self");
    EXPECT_STREQ(e.CalcStdText().GetChars(),
                 "Array of element type \"?\". Function \"InsertAtArray\". Containing 2 elements. "
                 "Parameter is the array itself.");
  }
  EXPECT_EQ(ItemsOf(two), (Ints{4, 5}));

  EXPECT_EQ(two.GetFront(), 4);
  EXPECT_EQ(two.GetBack(), 5);
  two.RefFront() = 6;
  two.RefBack() = 7;
  EXPECT_EQ(two.RefAtDefault(5, other), other);
  // Compares addresses: a hit must give the element itself and not a copy.
  EXPECT_EQ(&two.FetchAtDefault(1, other), &two.RefAtRaw(1));
  two.SwapAtRaw(0, 1);
  EXPECT_EQ(ItemsOf(two), (Ints{7, 6}));
  two.CreateBackRef(m_pool) = 8;
  EXPECT_EQ(ItemsOf(two), (Ints{7, 6, 8}));
}

TEST_F(MemPoolArrayTest, InsertingFromSharedStorageInsertsTheValuesAsTheyWere) {
  // In place (room enough) and grown, before and after the position.
  for (const int reserve : {0, 32}) {
    for (const int pos : {0, 1, 3, 5}) {
      SCOPED_TRACE(testing::Message() << "reserve " << reserve << " pos " << pos);
      mrv_CUtilMemPoolArray<int> a, shared;
      // With reserve 0, five single inserts leave room for 8, so the five more below have to grow;
      // with 32 they fit and the tail is shifted in place.
      a.SetMinAlloc(m_pool, reserve);
      Put(a, {1, 2, 3, 4, 5});
      // shared is another array object over the same storage, so the check for the array itself
      // does not catch it and the insert has to cope with a source that it moves.
      shared.RawAssign(a);
      a.InsertAtArray(m_pool, pos, shared);
      Ints expected{1, 2, 3, 4, 5};
      // For pos 1 the outcome is {1, 1, 2, 3, 4, 5, 2, 3, 4, 5}.
      expected.insert(expected.begin() + pos, {1, 2, 3, 4, 5});
      EXPECT_EQ(ItemsOf(a), expected);
      // A middle part of its own elements, too.
      mrv_CUtilMemPoolArray<int> b;
      b.SetMinAlloc(m_pool, reserve);
      Put(b, {1, 2, 3, 4, 5});
      // The source is the 3 and 4 at indices 2 and 3. At pos 3 the insert position splits it, the
      // 4 moves up and the 3 stays, and the result must be {1, 2, 3, 3, 4, 4, 5}.
      b.InsertAtArrayRaw(m_pool, pos, 2, b.GetPtrRaw() + 2);
      Ints part{1, 2, 3, 4, 5};
      part.insert(part.begin() + pos, {3, 4});
      EXPECT_EQ(ItemsOf(b), part);
    }
  }
}

TEST_F(MemPoolArrayTest, AssignAdoptAndReset) {
  mrv_CUtilMemPoolArray<int> a, b;
  Put(a, {1, 2, 3});
  Put(b, {9});
  b.Assign(m_pool, a);
  EXPECT_EQ(ItemsOf(b), (Ints{1, 2, 3}));
  EXPECT_NE(b.GetPtrRaw(), a.GetPtrRaw());
  // Assigning an array to itself must keep its elements; emptying the target first would lose the
  // source.
  b.Assign(m_pool, b);
  EXPECT_EQ(ItemsOf(b), (Ints{1, 2, 3}));

  int storage[4] = {5, 6, 7, 8};
  // Capacity 4, count 2: the 7 and 8 are spare room and not elements.
  mrv_CUtilMemPoolArray<int> adopted(storage, 4, 2);
  EXPECT_EQ(ItemsOf(adopted), (Ints{5, 6}));
  adopted.InsertBack(m_pool, 1);  // within the adopted storage
  EXPECT_EQ(storage[2], 1);
  // The storage is a local array here, so Reset may only let go of it and must not free it.
  adopted.Reset();
  EXPECT_EQ(adopted.GetPtrRaw(), nullptr);
  EXPECT_EQ(adopted.GetAlloc(), 0);
  EXPECT_TRUE(adopted.IsEmpty());
}

TEST_F(MemPoolArrayTest, FloatAndTextElements) {
  mrv_CUtilMemPoolArray<float> floats;
  floats.InsertBack(m_pool, 1.5f);
  floats.InsertBack(m_pool, 2.5f);
  EXPECT_EQ(floats.GetAtDefault(5), 0.0f);
  EXPECT_EQ(floats.GetAtDefault(1), 2.5f);

  // Text pointers are pointer-aligned even after an odd piece.
  mrv_CUtilMemPoolArray<mrv_CUtilCoStr> texts;
  for (const char* t : {"a", "bc", "def"}) {
    // Puts the pool at an odd position before each insert. The three inserts need capacities 1, 2
    // and 4, so each one allocates.
    m_pool->Alloc(1, 1);
    texts.InsertBack(m_pool, t);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(texts.GetPtrRaw()) % alignof(void*), 0u);
  }
  texts.SetCnt(m_pool, 5);
  EXPECT_STREQ(texts.GetAt(2).GetChars(), "def");
  // Index 4 was made by SetCnt alone and must read as an empty text.
  EXPECT_TRUE(texts.GetAt(4).IsEmpty());
}

// Uses no fixture, since the fixture would open a frame. The 2000 ints need more than the 4096
// bytes of the first block, so the pool refuses, and the array must keep its old storage, capacity
// and element.
TEST(MemPoolArrayNoFrameTest, GrowthOutsideAFrameThrowsThePoolErrorAndChangesNothing) {
  mrv_CUtilPtr<mrv_CUtilMemPool> pool = mrv_CUtilMemPoolStdCreator::CreatePrimalMemPool();
  mrv_CUtilMemPoolArray<int> a;
  a.InsertBack(pool, 1);  // the rest of the first block serves
  EXPECT_THROW(a.SetMinAlloc(pool, 2000), mrv_CUtilMemPoolError);
  EXPECT_EQ(a.GetAlloc(), 1);
  EXPECT_EQ(ItemsOf(a), (Ints{1}));
}

}  // namespace
