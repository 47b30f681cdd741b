/*
 * Checks the two growable arrays: mrv_CUtilPtrArray, which holds counted references to objects,
 * and mrv_CUtilArray, which holds values. The pointer tests share a fixture that owns eight
 * objects and can compare every reference count with the slots of the arrays it is given. Tables
 * then cover growth, clamping of positions, the records thrown on misuse, copying and iteration.
 * At the end both kinds run long random sequences of operations beside a small model built on
 * std::vector, with contents, capacity and spare slots compared after every step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <numeric>
#include <random>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "support/alloc_counter.h"
#include "support/counted.h"
#include "util/base/util_str.h"
#include "util/base/util_strutil.h"
#include "util/cont/util_array.h"

namespace {

// The records are plain messages: no fields of their own.
static_assert(sizeof(mrv_CUtilPtrArrayOutOfRange) == sizeof(mrv_CUtilMsg));
static_assert(sizeof(mrv_CUtilPtrArrayParamIsSelf) == sizeof(mrv_CUtilMsg));
static_assert(sizeof(mrv_CUtilArrayOutOfRange) == sizeof(mrv_CUtilMsg));
static_assert(sizeof(mrv_CUtilArrayParamIsSelf) == sizeof(mrv_CUtilMsg));
// Only the base class is required of this record; unlike the four above, its size is left open.
static_assert(std::is_base_of_v<mrv_CUtilMsg, mrv_CUtilStaticArrayOutOfRange>);

using CountedArray = mrv_CUtilPtrArray<Counted>;
using Ids = std::vector<int>;

// Works on the untyped base, so one helper serves every pointer array. A null slot reads as id 0,
// which is how the expected lists below write it.
Ids IdsOf(const mrv_CUtilPtrArrayBase& a) {
  Ids ids;
  for (int i = 0; i < a.GetCnt(); ++i) ids.push_back(IdOf(a.FetchAtRaw(i)));
  return ids;
}

// Objects 1 .. 8, each held once by the fixture. Every other reference must
// be a slot of an array that the test passes to ExpectCounts.
class PtrArrayTest : public ::testing::Test {
 protected:
  // Each object is held by one smart pointer in m_objs, which is the reference that ExpectCounts
  // starts from.
  PtrArrayTest() {
    for (int id = 1; id <= c_objCnt; ++id) m_objs.emplace_back(new Counted(id));
  }
  // The arrays of a test are locals of its body and are gone by now. Dropping the fixture's
  // references must therefore destroy all eight objects; one that survives was counted up once too
  // often.
  ~PtrArrayTest() override {
    m_objs.clear();
    EXPECT_EQ(Live(), 0);
  }

  // The objects of the test's own time: one left by another test fails
  // that test, not this one.
  int Live() const { return Counted::s_live - m_liveAtStart; }

  static constexpr int c_objCnt = 8;

  // Ids start at 1 and the vector at 0; id 0 is kept for null, so expected lists can be written as
  // plain numbers.
  Counted* Obj(int id) { return id ? m_objs[id - 1].Get() : nullptr; }
  // Appends one by one, so the capacity follows the growth rule: three elements leave a capacity
  // of 4, five leave 8.
  void Put(CountedArray& a, const Ids& ids) {
    for (int id : ids) a.InsertBack(Obj(id));
  }

  // Counts match the slots, and the slots beyond the count are null.
  void ExpectCounts(std::initializer_list<const mrv_CUtilPtrArrayBase*> arrays) {
    // Begins with 1 for the fixture's own reference and adds one for each slot that holds the
    // object. An array that holds objects but is not passed in makes the comparison fail.
    std::vector<int> expected(c_objCnt, 1);
    for (const mrv_CUtilPtrArrayBase* a : arrays) {
      ASSERT_LE(a->GetCnt(), a->GetAlloc());
      // Runs to the capacity and not to the count: a reference forgotten in a spare slot would
      // keep its object alive without being visible through the array's contents.
      for (int i = 0; i < a->GetAlloc(); ++i) {
        const int id = IdOf(a->FetchAtRaw(i));
        if (i >= a->GetCnt()) {
          EXPECT_EQ(id, 0) << "slot " << i << " beyond the count";
        }
        if (id) ++expected[id - 1];
      }
    }
    for (int id = 1; id <= c_objCnt; ++id) {
      EXPECT_EQ(Obj(id)->GetRefCnt(), expected[id - 1]) << "object " << id;
    }
    // Fails while a test has objects of its own alive, so tests that make more Counted objects
    // compare Counted::s_live themselves.
    EXPECT_EQ(Live(), c_objCnt);
  }

  // Initialized before the constructor body creates the eight objects, so they are not part of
  // this number.
  const int m_liveAtStart = Counted::s_live;
  std::vector<mrv_CUtilPtr<Counted>> m_objs;
};

TEST_F(PtrArrayTest, GrowthDoublesWithAFloorOfFour) {
  {
    CountedArray a;
    // The first insertion asks for 1 and gets the floor of 4. The fifth doubles 4 to 8 and the
    // ninth doubles 8 to 16.
    const int expected[] = {4, 4, 4, 4, 8, 8, 8, 8, 16};
    for (int alloc : expected) {
      a.InsertBack(Obj(1));
      EXPECT_EQ(a.GetAlloc(), alloc) << "count " << a.GetCnt();
    }
    ExpectCounts({&a});
  }

  // Every growing operation uses the same rule: max(2 x capacity, need, 4).
  struct Case {
    const char* name;
    int startCnt;  // elements put in first, by InsertBack
    std::function<void(CountedArray&, CountedArray& five)> op;
    int alloc;
    int cnt;
  };
  // With three elements the capacity is 4. SetMinAlloc(5) then gives max(8, 5, 4) = 8, while
  // SetMinAlloc(20) gives max(8, 20, 4) = 20. The operations that add several elements must ask
  // once for the whole need: InsertBackArray of five on an empty array gives 5, where five single
  // insertions would give 8.
  const Case cases[] = {
      {"SetMinAlloc on empty", 0, [](auto& x, auto&) { x.SetMinAlloc(1); }, 4, 0},
      {"SetMinAlloc fits", 3, [](auto& x, auto&) { x.SetMinAlloc(4); }, 4, 3},
      {"SetMinAlloc doubles", 3, [](auto& x, auto&) { x.SetMinAlloc(5); }, 8, 3},
      {"SetMinAlloc to need", 3, [](auto& x, auto&) { x.SetMinAlloc(20); }, 20, 3},
      {"SetCnt", 0, [](auto& x, auto&) { x.SetCnt(2); }, 4, 2},
      {"SetCnt to need", 4, [](auto& x, auto&) { x.SetCnt(9); }, 9, 9},
      {"GrowCnt", 4, [](auto& x, auto&) { x.GrowCnt(5); }, 8, 5},
      {"CreateAt", 3, [](auto& x, auto&) { x.CreateAt(1, 2); }, 8, 5},
      {"Fill", 0, [&](auto& x, auto&) { x.Fill(0, 3, Obj(2)); }, 4, 3},
      {"SetAtGrow", 0, [&](auto& x, auto&) { x.SetAtGrow(4, Obj(2)); }, 5, 5},
      {"InsertAt", 4, [&](auto& x, auto&) { x.InsertAt(0, Obj(2)); }, 8, 5},
      {"InsertBackArray", 0, [](auto& x, auto& f) { x.InsertBackArray(f); }, 5, 5},
      {"InsertBackArray doubles", 2, [](auto& x, auto& f) { x.InsertBackArray(f); }, 8, 7},
      {"InsertAtArray", 3, [](auto& x, auto& f) { x.InsertAtArray(0, f); }, 8, 8},
      {"operator=", 0, [](auto& x, auto& f) { x = f; }, 5, 5},
      {"operator= doubles", 1, [](auto& x, auto& f) { x = f; }, 8, 5},
  };
  // Its capacity is 8 but its count is 5. The cases that copy from it expect the need to come from
  // the count.
  CountedArray five;
  Put(five, {3, 4, 5, 6, 7});
  for (const Case& c : cases) {
    CountedArray x;
    // The parentheses matter: this is startCnt elements of value 1, while braces would make a list
    // of two numbers.
    Put(x, Ids(c.startCnt, 1));
    c.op(x, five);
    EXPECT_EQ(x.GetAlloc(), c.alloc) << c.name;
    EXPECT_EQ(x.GetCnt(), c.cnt) << c.name;
    ExpectCounts({&x, &five});
  }
}

TEST_F(PtrArrayTest, SetAllocIsExactButNeverBelowTheCount) {
  AllocCounter counter;
  {
    CountedArray a;
    Put(a, {1, 2, 3});
    a.SetAlloc(2);
    EXPECT_EQ(a.GetAlloc(), 3);
    // Taken after the shrinking call, so the next check sees only what SetAlloc(3) does.
    const int allocs = counter.Allocs();
    a.SetAlloc(3);  // unchanged: no new storage
    EXPECT_EQ(counter.Allocs(), allocs);
    a.SetAlloc(10);
    EXPECT_EQ(a.GetAlloc(), 10);
    // The head with the count and the capacity, then the slots.
    EXPECT_EQ(counter.LastSize(),
              mrv_detail::ArrayAccess::c_headBytes + 10 * sizeof(mrv_CUtilPtr<mrv_CUtilPtrBase>));
    EXPECT_EQ(IdsOf(a), (Ids{1, 2, 3}));
    ExpectCounts({&a});

    a.Compactify();
    EXPECT_EQ(a.GetAlloc(), 3);
    // Taken before Clear, which keeps the storage. The drop by exactly one block below is then the
    // work of Compactify.
    const int live = counter.Live();
    a.Clear();
    a.Compactify();  // an empty array gives its storage back
    EXPECT_EQ(a.GetAlloc(), 0);
    EXPECT_EQ(counter.Live(), live - 1);
    ExpectCounts({&a});
  }
  EXPECT_EQ(counter.Live(), 0);
}

// The capacity becomes the larger of the new count and the old one. From 3 elements to 1 it is 3,
// from 1 to 6 it is 6, and from 6 to -2 it stays 6.
TEST_F(PtrArrayTest, SetCntCompactSizesTheStorageFromTheOldCount) {
  CountedArray a;
  Put(a, {1, 2, 3});
  a.SetAlloc(8);
  a.SetCntCompact(1);
  EXPECT_EQ(a.GetAlloc(), 3);
  EXPECT_EQ(IdsOf(a), (Ids{1}));
  ExpectCounts({&a});
  a.SetCntCompact(6);
  EXPECT_EQ(a.GetAlloc(), 6);
  EXPECT_EQ(IdsOf(a), (Ids{1, 0, 0, 0, 0, 0}));
  a.SetCntCompact(-2);  // counts as 0; the storage still fits the old count
  EXPECT_EQ(a.GetAlloc(), 6);
  EXPECT_EQ(a.GetCnt(), 0);
  ExpectCounts({&a});
}

TEST_F(PtrArrayTest, CountAndCapacityOperations) {
  struct Case {
    const char* name;
    std::function<void(CountedArray&)> op;
    Ids ids;
    int alloc;
  };
  // On {1, 2, 3, 4, 5}, capacity 8.
  const Case cases[] = {
      {"SetCnt shrinks", [](auto& a) { a.SetCnt(2); }, {1, 2}, 8},
      {"SetCnt negative", [](auto& a) { a.SetCnt(-4); }, {}, 8},
      {"SetCnt grows with nulls", [](auto& a) { a.SetCnt(7); }, {1, 2, 3, 4, 5, 0, 0}, 8},
      {"GrowCnt never shrinks", [](auto& a) { a.GrowCnt(2); }, {1, 2, 3, 4, 5}, 8},
      {"GrowCnt", [](auto& a) { a.GrowCnt(6); }, {1, 2, 3, 4, 5, 0}, 8},
      {"Clear keeps the capacity", [](auto& a) { a.Clear(); }, {}, 8},
      {"Reset frees", [](auto& a) { a.Reset(); }, {}, 0},
      {"DeleteBack", [](auto& a) { a.DeleteBack(); }, {1, 2, 3, 4}, 8},
  };
  for (const Case& c : cases) {
    CountedArray a;
    Put(a, {1, 2, 3, 4, 5});
    c.op(a);
    EXPECT_EQ(IdsOf(a), c.ids) << c.name;
    EXPECT_EQ(a.GetAlloc(), c.alloc) << c.name;
    ExpectCounts({&a});
  }
  CountedArray empty;
  // Deleting from an empty array does nothing and allocates nothing. ExtractBack throws there,
  // because it would have to return something.
  empty.DeleteBack();
  EXPECT_EQ(empty.GetAlloc(), 0);
}

TEST_F(PtrArrayTest, PositionsAndLengthsAreClamped) {
  struct Case {
    const char* name;
    Ids start;
    std::function<void(CountedArray&)> op;
    Ids ids;
  };
  const Ids six = {1, 2, 3, 4, 5, 6};
  // A position is pulled into the array before the length is applied, and the length is not
  // shortened for it: DeleteAt(-3, 2) removes two elements from index 0, and Fill(10, 2) on five
  // elements writes at 5 and 6. INT_MAX as a length checks that the end is not found by an
  // addition that overflows. InsertAt, SetAt and the raw calls get valid positions here, since
  // they do not clamp.
  const Case cases[] = {
      {"CreateAt middle", {1, 2, 3}, [](auto& a) { a.CreateAt(1, 2); }, {1, 0, 0, 2, 3}},
      {"CreateAt before start", {1, 2, 3}, [](auto& a) { a.CreateAt(-5, 1); }, {0, 1, 2, 3}},
      {"CreateAt beyond end", {1, 2, 3}, [](auto& a) { a.CreateAt(9, 2); }, {1, 2, 3, 0, 0}},
      {"CreateAt none", {1, 2, 3}, [](auto& a) { a.CreateAt(1, 0); }, {1, 2, 3}},
      {"CreateAt negative", {1, 2, 3}, [](auto& a) { a.CreateAt(1, -2); }, {1, 2, 3}},
      {"DeleteAt middle", six, [](auto& a) { a.DeleteAt(1, 2); }, {1, 4, 5, 6}},
      {"DeleteAt before start", six, [](auto& a) { a.DeleteAt(-3, 2); }, {3, 4, 5, 6}},
      {"DeleteAt past end", six, [](auto& a) { a.DeleteAt(4, 100); }, {1, 2, 3, 4}},
      {"DeleteAt at end", six, [](auto& a) { a.DeleteAt(6, 1); }, six},
      {"DeleteAt none", six, [](auto& a) { a.DeleteAt(2, 0); }, six},
      {"DeleteAt negative", six, [](auto& a) { a.DeleteAt(2, -1); }, six},
      {"DeleteAt huge", six, [](auto& a) { a.DeleteAt(1, INT_MAX); }, {1}},
      {"Fill inside", {1, 2, 3, 4, 5}, [&](auto& a) { a.Fill(1, 2, Obj(7)); }, {1, 7, 7, 4, 5}},
      {"Fill over the end",
       {1, 2, 3, 4, 5},
       [&](auto& a) { a.Fill(4, 3, Obj(7)); },
       {1, 2, 3, 4, 7, 7, 7}},
      {"Fill starts at most at the end",
       {1, 2, 3, 4, 5},
       [&](auto& a) { a.Fill(10, 2, Obj(7)); },
       {1, 2, 3, 4, 5, 7, 7}},
      {"Fill before start", {1, 2, 3}, [&](auto& a) { a.Fill(-4, 1, Obj(7)); }, {7, 2, 3}},
      {"Fill negative", {1, 2, 3}, [&](auto& a) { a.Fill(1, -1, Obj(7)); }, {1, 2, 3}},
      {"Fill with null", {1, 2, 3}, [](auto& a) { a.Fill(0, 2, nullptr); }, {0, 0, 3}},
      {"InsertAt count appends", {1, 2}, [&](auto& a) { a.InsertAt(2, Obj(7)); }, {1, 2, 7}},
      {"InsertAt front", {1, 2}, [&](auto& a) { a.InsertAt(0, Obj(7)); }, {7, 1, 2}},
      {"SetAt", {1, 2}, [&](auto& a) { a.SetAt(1, Obj(7)); }, {1, 7}},
      {"SetAt null", {1, 2}, [](auto& a) { a.SetAt(0, nullptr); }, {0, 2}},
      {"SetAtGrow", {1, 2}, [&](auto& a) { a.SetAtGrow(4, Obj(7)); }, {1, 2, 0, 0, 7}},
      {"SetAtGrow inside", {1, 2}, [&](auto& a) { a.SetAtGrow(0, Obj(7)); }, {7, 2}},
      {"SetAtRaw", {1, 2}, [&](auto& a) { a.SetAtRaw(1, Obj(7)); }, {1, 7}},
      {"SwapAtRaw", {1, 2, 3}, [](auto& a) { a.SwapAtRaw(0, 2); }, {3, 2, 1}},
  };
  for (const Case& c : cases) {
    CountedArray a;
    Put(a, c.start);
    c.op(a);
    EXPECT_EQ(IdsOf(a), c.ids) << c.name;
    ExpectCounts({&a});
  }
}

TEST_F(PtrArrayTest, InsertingAnotherArray) {
  CountedArray a, other;
  Put(a, {1, 2, 3});
  Put(other, {7, 8});
  a.InsertAtArray(1, other);
  EXPECT_EQ(IdsOf(a), (Ids{1, 7, 8, 2, 3}));
  // 5 is the count at this point, and a position equal to the count appends.
  a.InsertAtArray(5, other);
  EXPECT_EQ(IdsOf(a), (Ids{1, 7, 8, 2, 3, 7, 8}));
  a.InsertBackArray(other);
  EXPECT_EQ(IdsOf(a), (Ids{1, 7, 8, 2, 3, 7, 8, 7, 8}));
  CountedArray empty;
  // An empty source is no misuse: both calls return normally and the count stays 9.
  a.InsertBackArray(empty);
  a.InsertAtArray(0, empty);
  EXPECT_EQ(a.GetCnt(), 9);
  EXPECT_EQ(IdsOf(other), (Ids{7, 8}));
  ExpectCounts({&a, &other});
}

// Each throwing call: its record, and the arrays as they were.
TEST_F(PtrArrayTest, MisuseThrowsARecordAndChangesNothing) {
  struct Case {
    const char* name;
    bool empty;  // on an empty array, else on {1, 2, 3}
    std::function<void(CountedArray& a, CountedArray& other)> op;
    // A reference, since std::type_info cannot be copied. The objects behind typeid last for the
    // whole program.
    const std::type_info& type;
    const char* code;
    const char* infos;
  };
  const std::type_info& range = typeid(mrv_CUtilPtrArrayOutOfRange);
  const std::type_info& self = typeid(mrv_CUtilPtrArrayParamIsSelf);
  const char* rangeCode = "util/cont/util_array.idx_out_of_range";
  const char* selfCode = "util/cont/util_array.param_is_self";
  // The infos are separated by '$': the function, the count and, for range errors, the index.
  // FetchBack and ExtractBack look at count - 1, hence -1 on an empty array. The function named is
  // the one that made the test, so BypassPopBack reports ExtractBack and SetAtGrow reports SetAt.
  const Case cases[] = {
      {"FetchAt end", false, [](auto& a, auto&) { a.FetchAt(3); }, range, rangeCode,
       "$FetchAt$3$3$"},
      {"FetchAt -1", false, [](auto& a, auto&) { a.FetchAt(-1); }, range, rangeCode,
       "$FetchAt$3$-1$"},
      {"FetchFront", true, [](auto& a, auto&) { a.FetchFront(); }, range, rangeCode,
       "$FetchFront$0$0$"},
      {"FetchBack", true, [](auto& a, auto&) { a.FetchBack(); }, range, rangeCode,
       "$FetchBack$0$-1$"},
      {"SetAt", false, [&](auto& a, auto&) { a.SetAt(3, Obj(5)); }, range, rangeCode,
       "$SetAt$3$3$"},
      {"SetAtGrow", false, [&](auto& a, auto&) { a.SetAtGrow(-1, Obj(5)); }, range, rangeCode,
       "$SetAt$3$-1$"},
      {"InsertAt", false, [&](auto& a, auto&) { a.InsertAt(4, Obj(5)); }, range, rangeCode,
       "$InsertAt$3$4$"},
      {"InsertAt -1", false, [&](auto& a, auto&) { a.InsertAt(-1, Obj(5)); }, range, rangeCode,
       "$InsertAt$3$-1$"},
      {"InsertAtArray", false, [](auto& a, auto& o) { a.InsertAtArray(4, o); }, range, rangeCode,
       "$InsertArrayAr$3$4$"},
      {"InsertAtArray self", false, [](auto& a, auto&) { a.InsertAtArray(0, a); }, self, selfCode,
       "$InsertAtArray$3$"},
      // The self test comes first.
      {"InsertAtArray self far", false, [](auto& a, auto&) { a.InsertAtArray(9, a); }, self,
       selfCode, "$InsertAtArray$3$"},
      {"InsertBackArray self", false, [](auto& a, auto&) { a.InsertBackArray(a); }, self, selfCode,
       "$InsertBackArray$3$"},
      // On an empty array these throw: there is no result to use.
      {"ExtractBack", true, [](auto& a, auto&) { (void)a.ExtractBack(); }, range, rangeCode,
       "$ExtractBack$0$-1$"},
      {"BypassPopBack", true, [](auto& a, auto&) { (void)a.BypassPopBack(); }, range, rangeCode,
       "$ExtractBack$0$-1$"},
  };
  for (const Case& c : cases) {
    CountedArray a, other;
    if (!c.empty) Put(a, {1, 2, 3});
    Put(other, {6});
    const Ids ids = IdsOf(a);
    const int alloc = a.GetAlloc();
    try {
      c.op(a, other);
      ADD_FAILURE() << c.name << " did not throw";
    } catch (const mrv_CUtilMsg& e) {
      EXPECT_EQ(typeid(e), c.type) << c.name;
      EXPECT_EQ(S(e.Code), c.code) << c.name;
      EXPECT_EQ(S(e.Infos), c.infos) << c.name;
    }
    EXPECT_EQ(IdsOf(a), ids) << c.name;
    // Shows that the test comes before the growth. In the self cases 3 + 3 = 6 elements would not
    // fit the capacity of 4, so growing first would have left 8 here.
    EXPECT_EQ(a.GetAlloc(), alloc) << c.name;
    ExpectCounts({&a, &other});
  }
}

TEST_F(PtrArrayTest, AccessReturnsTheArraysOwnReference) {
  CountedArray a;
  Put(a, {1, 0, 3});
  EXPECT_EQ(a.FetchAt(0), Obj(1));
  EXPECT_EQ(a.FetchAt(1), nullptr);
  EXPECT_EQ(a.FetchFront(), Obj(1));
  EXPECT_EQ(a.FetchBack(), Obj(3));
  // The default is returned for any index outside the array, the extreme values of int included,
  // and no record is thrown.
  for (int i : {-1, 3, INT_MIN, INT_MAX}) EXPECT_EQ(a.FetchAtDefault(i, Obj(8)), Obj(8)) << i;
  EXPECT_EQ(a.FetchAtDefault(2, Obj(8)), Obj(3));
  EXPECT_TRUE(a.IsValidIdx(2));
  EXPECT_FALSE(a.IsValidIdx(3));
  // An index must be below the count, while a position for inserting may be equal to it.
  EXPECT_TRUE(a.IsValidPos(3));
  EXPECT_FALSE(a.IsValidPos(4));
  EXPECT_FALSE(a.IsValidPos(-1));
  EXPECT_EQ(a.GetCntInt(), 3);
  // The fetches above returned plain pointers, so the counts still match the slots alone.
  ExpectCounts({&a});
}

TEST_F(PtrArrayTest, ExtractionHandsTheReferenceOver) {
  CountedArray a;
  Put(a, {1, 2, 0});
  EXPECT_EQ(a.ExtractBack(), nullptr);
  {
    const mrv_CUtilPtr<Counted> last = a.ExtractBack();
    EXPECT_EQ(last.Get(), Obj(2));
    // The count is unchanged from before the call: the slot's reference moved into last, and no
    // new one was taken.
    EXPECT_EQ(Obj(2)->GetRefCnt(), 2);  // the fixture's and the moved one
    EXPECT_EQ(IdsOf(a), (Ids{1}));
  }
  ExpectCounts({&a});  // also sees that the slot was left null

  Counted* raw = a.BypassPopBack();
  EXPECT_EQ(raw, Obj(1));
  EXPECT_EQ(raw->GetRefCnt(), 2);  // the caller owns the array's reference now
  EXPECT_TRUE(a.IsEmpty());
  // The raw pointer carries a reference that no smart pointer will drop. Without this release
  // object 1 would still count 2 where the next check expects 1.
  raw->RefRelease();
  ExpectCounts({&a});

  // Through the untyped array.
  Put(a, {4});
  mrv_CUtilPtrArrayBase& base = a;
  // The returned temporary drops its reference at the end of this statement, so the counts are
  // back to normal at the next check.
  EXPECT_EQ(base.ExtractBack().Get(), Obj(4));
  ExpectCounts({&a});
}

// Objects only the array holds: each goes at the moment its last slot lets go.
TEST_F(PtrArrayTest, ObjectsLiveExactlyAsLongAsTheirSlots) {
  // The fixture's eight objects are in this number, so the checks below look at differences.
  const int base = Counted::s_live;
  {
    CountedArray a;
    a.InsertBack(new Counted(100));
    // The slot holds the only reference to the object. Releasing the old value before taking the
    // new one would destroy the object that is about to be stored.
    a.SetAt(0, a.FetchAt(0));  // storing what the slot holds is harmless
    a.Fill(0, 3, a.FetchAt(0));
    a.InsertAt(0, a.FetchAt(2));
    EXPECT_EQ(Counted::s_live, base + 1);
    // Three slots from Fill and one from InsertAt hold the object, and nothing else does.
    EXPECT_EQ(a.FetchAt(0)->GetRefCnt(), 4);

    a.InsertBack(new Counted(101));
    a.CreateAt(0, 3);  // moves keep both alive
    a.DeleteAt(0, 3);
    EXPECT_EQ(Counted::s_live, base + 2);
    // Slot 4 is the only one with object 101, behind the four slots of object 100. Setting it to
    // null must destroy the object at once and leave the count of slots at 5.
    a.SetAt(4, nullptr);
    EXPECT_EQ(Counted::s_live, base + 1);

    a.InsertBack(new Counted(102));
    // Deleting the last element leaves nothing to move up, so the freed slot itself must let go of
    // object 102.
    a.DeleteAt(5, 1);
    EXPECT_EQ(Counted::s_live, base + 1);
    a.InsertBack(new Counted(103));
    // Moves the storage twice, larger and then to the exact count. Objects 100 and 103 must come
    // through with their references.
    a.SetAlloc(64);
    a.Compactify();
    EXPECT_EQ(Counted::s_live, base + 2);
  }
  EXPECT_EQ(Counted::s_live, base);  // destroying the array released the last references
}

TEST_F(PtrArrayTest, CopyAndAssignment) {
  CountedArray three, five, empty;
  Put(three, {1, 2, 3});
  Put(five, {4, 5, 6, 7, 8});

  // A copy is sized by the count of the source with the floor of 4: 3 elements give 4, and 5 give
  // 5 although the source has room for 8. Copying an empty array takes no storage.
  const CountedArray copy3(three), copy5(five), copyEmpty(empty);
  EXPECT_EQ(copy3.GetAlloc(), 4);
  EXPECT_EQ(copy5.GetAlloc(), 5);
  EXPECT_EQ(copyEmpty.GetAlloc(), 0);
  EXPECT_EQ(IdsOf(copy5), (Ids{4, 5, 6, 7, 8}));
  ExpectCounts({&three, &five, &copy3, &copy5});

  CountedArray x;
  Put(x, {8, 8, 8, 8, 8, 8});
  x.SetAlloc(12);
  x = three;  // shrinking keeps the capacity and lets go of the rest
  EXPECT_EQ(IdsOf(x), (Ids{1, 2, 3}));
  EXPECT_EQ(x.GetAlloc(), 12);
  ExpectCounts({&three, &five, &copy3, &copy5, &x});

  // A second name for x, so the next line assigns the array to itself. Releasing the old elements
  // before reading the new ones would lose them.
  const CountedArray& same = x;
  x = same;
  EXPECT_EQ(IdsOf(x), (Ids{1, 2, 3}));
  EXPECT_EQ(x.GetAlloc(), 12);
  x = empty;
  EXPECT_TRUE(x.IsEmpty());
  EXPECT_EQ(x.GetAlloc(), 12);
  ExpectCounts({&three, &five, &copy3, &copy5, &x});
}

TEST_F(PtrArrayTest, EqualityIsIdentityOfTheObjects) {
  CountedArray a, b, c, d, nulls1, nulls2;
  Put(a, {1, 2, 3});
  Put(b, {1, 2, 3});
  Put(c, {1, 2});
  Put(d, {1, 2, 4});
  nulls1.SetCnt(2);
  nulls2.SetCnt(2);
  // Their ids are those of a, so a comparison by content would call the two arrays equal.
  CountedArray twins;  // equal objects, not the same ones
  twins.InsertBack(new Counted(1));
  twins.InsertBack(new Counted(2));
  twins.InsertBack(new Counted(3));

  EXPECT_TRUE(mrv_UtilIsEqual(a, a));
  EXPECT_TRUE(mrv_UtilIsEqual(a, b));
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  EXPECT_FALSE(mrv_UtilIsEqual(a, c));
  EXPECT_FALSE(mrv_UtilIsEqual(a, d));
  EXPECT_TRUE(a != d);
  EXPECT_FALSE(mrv_UtilIsEqual(a, twins));
  // Null slots are equal to each other; the next line has the same count of 2 on both sides and
  // differs in the contents.
  EXPECT_TRUE(mrv_UtilIsEqual(nulls1, nulls2));
  EXPECT_FALSE(mrv_UtilIsEqual(nulls1, c));
  EXPECT_TRUE(mrv_UtilIsEqual(CountedArray(), CountedArray()));
}

// The walk yields the objects, null slots included, without counting; the
// base walks the same slots.
TEST_F(PtrArrayTest, RangeForAndAlgorithmsYieldTheObjects) {
  // Random access is needed for the differences and the end()[-1] used below.
  static_assert(std::random_access_iterator<decltype(std::declval<const CountedArray&>().begin())>);
  const CountedArray none;  // no storage at all
  EXPECT_EQ(none.begin(), none.end());

  CountedArray a;
  Put(a, {3, 0, 1, 2});
  const CountedArray& c = a;
  Ids ids;
  for (Counted* p : c) ids.push_back(IdOf(p));
  EXPECT_EQ(ids, (Ids{3, 0, 1, 2}));
  EXPECT_EQ(std::find(c.begin(), c.end(), Obj(1)) - c.begin(), 2);
  EXPECT_EQ(std::count(c.begin(), c.end(), nullptr), 1);
  EXPECT_EQ(
      std::accumulate(c.begin(), c.end(), 0, [](int sum, Counted* p) { return sum + IdOf(p); }), 6);
  EXPECT_EQ(c.end()[-1], Obj(2));
  const mrv_CUtilPtrArrayBase& base = a;
  // The typed and the untyped iterators must give pointers that compare equal, slot by slot.
  EXPECT_TRUE(std::equal(base.begin(), base.end(), c.begin(), c.end()));
  ExpectCounts({&a});

  a.Clear();  // storage without elements
  EXPECT_EQ(c.begin(), c.end());
}

// ---------------------------------------------------------------------------
// Value arrays

template <class T>
T ValueOf(int n) {
  return static_cast<T>(n);
}
// 0 maps to the empty string, so that ValueOf(0) equals T() for strings as it does for the
// numbers.
template <>
mrv_CUtilStr ValueOf<mrv_CUtilStr>(int n) {
  return n ? mrv_CUtilStrUtil::StrOfInt(n) : mrv_CUtilStr();
}

template <class T>
class ValueArrayTest : public ::testing::Test {};
using ValueTypes = ::testing::Types<int, unsigned int, float, mrv_CUtilStr>;
// Each TYPED_TEST below runs once for each of the four types: three numeric ones and a string that
// owns storage of its own.
TYPED_TEST_SUITE(ValueArrayTest, ValueTypes);

TYPED_TEST(ValueArrayTest, GrowsWithoutAFloorAndCopiesExactly) {
  using T = TypeParam;
  AllocCounter counter;
  {
    mrv_CUtilArray<T> a;
    // The rule is max(2 * capacity, need) with no floor: 1, then 2, then 4 for the third element,
    // 8 for the fifth and 16 for the ninth.
    const int expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int alloc : expected) {
      a.InsertBack(ValueOf<T>(a.GetCnt() + 1));
      EXPECT_EQ(a.GetAlloc(), alloc);
    }
    const mrv_CUtilArray<T> copy(a);
    // The source has a capacity of 16, and the copy takes just the 9 that it needs.
    EXPECT_EQ(copy.GetAlloc(), 9);
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(copy.GetAt(i) == ValueOf<T>(i + 1)) << i;

    const mrv_CUtilArray<T> empty;
    const int allocs = counter.Allocs();
    const mrv_CUtilArray<T> copyEmpty(empty);
    EXPECT_EQ(copyEmpty.GetAlloc(), 0);
    EXPECT_EQ(counter.Allocs(), allocs);

    mrv_CUtilArray<T> b;
    b.InsertBack(ValueOf<T>(5));
    b = a;  // max(2 x 1, 9)
    EXPECT_EQ(b.GetAlloc(), 9);
    mrv_CUtilArray<T> c;
    c.SetMinAlloc(1);
    EXPECT_EQ(c.GetAlloc(), 1);
    // Doubling 1 gives 2, which is less than the need of 3, so the need wins. CreateAt then needs
    // 4 and gets the doubled 6.
    c.SetCnt(3);
    EXPECT_EQ(c.GetAlloc(), 3);
    c.CreateAt(0, 1);
    EXPECT_EQ(c.GetAlloc(), 6);
  }
  EXPECT_EQ(counter.Live(), 0);
}

// Values left behind in spare slots would come back when the count grows again, and strings among
// them would hold on to their text.
TYPED_TEST(ValueArrayTest, SlotsBeyondTheCountHoldTheDefault) {
  using T = TypeParam;
  mrv_CUtilArray<T> a;
  a.Fill(0, 6, ValueOf<T>(7));
  const int alloc = a.GetAlloc();
  // From here each way of shrinking is used in turn: the count goes from 6 to 2, to 1 and to 0.
  a.SetCnt(2);
  a.DeleteAt(0, 1);
  a.DeleteBack();
  EXPECT_TRUE(a.IsEmpty());
  a.InsertBack(ValueOf<T>(3));
  EXPECT_EQ(a.ExtractBack(), ValueOf<T>(3));
  EXPECT_EQ(a.GetAlloc(), alloc);
  for (int i = 0; i < alloc; ++i) EXPECT_TRUE(a.GetAtRaw(i) == T()) << i;
  // Fits the capacity of 6, so the old slots are used again and must read as the default.
  a.SetCnt(4);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(a.GetAt(i) == T()) << i;
  EXPECT_EQ(a.GetAtDefault(4, ValueOf<T>(9)), ValueOf<T>(9));
  EXPECT_EQ(a.GetAtDefault(-1, ValueOf<T>(9)), ValueOf<T>(9));
}

TEST(ValueArray, MisuseThrowsARecordAndChangesNothing) {
  struct Case {
    const char* name;
    bool empty;  // on an empty array, else on {10, 20, 30}
    std::function<void(mrv_CUtilArray<int>&)> op;
    const std::type_info& type;
    const char* code;
    const char* infos;
  };
  const std::type_info& range = typeid(mrv_CUtilArrayOutOfRange);
  const char* rangeCode = "util/cont/util_array.idx_out_of_range";
  // These infos start with one field more than those of the pointer array, the element type, which
  // reads "?" here. The case with const auto& binds the array as const and so reaches the const
  // operator[].
  const Case cases[] = {
      {"GetAt", false, [](auto& a) { a.GetAt(3); }, range, rangeCode, "$?$GetAt$3$3$"},
      {"GetAt -1", false, [](auto& a) { a.GetAt(-1); }, range, rangeCode, "$?$GetAt$3$-1$"},
      {"operator[]", false, [](auto& a) { a[3] = 1; }, range, rangeCode, "$?$operator[]$3$3$"},
      {"const operator[]", false, [](const auto& a) { return a[-2]; }, range, rangeCode,
       "$?$operator[]$3$-2$"},
      {"SetAt", false, [](auto& a) { a.SetAt(5, 1); }, range, rangeCode, "$?$SetAt$3$5$"},
      {"SetAtGrow", false, [](auto& a) { a.SetAtGrow(-1, 1); }, range, rangeCode, "$?$SetAt$3$-1$"},
      {"InsertAt", false, [](auto& a) { a.InsertAt(4, 1); }, range, rangeCode, "$?$InsertAt$3$4$"},
      {"InsertAt -1", false, [](auto& a) { a.InsertAt(-1, 1); }, range, rangeCode,
       "$?$InsertAt$3$-1$"},
      // Throws on the empty array: there is no result to use.
      {"ExtractBack", true, [](auto& a) { (void)a.ExtractBack(); }, range, rangeCode,
       "$?$ExtractBack$0$-1$"},
      {"InsertBackArray self", false, [](auto& a) { a.InsertBackArray(a); },
       typeid(mrv_CUtilArrayParamIsSelf), "util/cont/util_array.param_is_self",
       "$?$InsertBackArray$3$"},
  };
  for (const Case& c : cases) {
    mrv_CUtilArray<int> a;
    if (!c.empty) {
      for (int v : {10, 20, 30}) a.InsertBack(v);
    }
    // Copied before the call, so the contents can be compared element by element after the throw.
    const mrv_CUtilArray<int> before(a);
    const int alloc = a.GetAlloc();
    try {
      c.op(a);
      ADD_FAILURE() << c.name << " did not throw";
    } catch (const mrv_CUtilMsg& e) {
      EXPECT_EQ(typeid(e), c.type) << c.name;
      EXPECT_EQ(S(e.Code), c.code) << c.name;
      EXPECT_EQ(S(e.Infos), c.infos) << c.name;
    }
    ASSERT_EQ(a.GetCnt(), before.GetCnt()) << c.name;
    for (int i = 0; i < a.GetCnt(); ++i) EXPECT_EQ(a.GetAt(i), before.GetAt(i)) << c.name;
    EXPECT_EQ(a.GetAlloc(), alloc) << c.name;
  }
}

// Each template, and the text it makes with the infos of a throw.
TEST(ArrayRecord, TemplatesMakeTheStandardTexts) {
  CountedArray ptrs;
  ptrs.SetCnt(3);
  mrv_CUtilArray<mrv_CUtilStr> strs;
  struct Case {
    std::function<void()> op;
    const char* templ;
    const char* text;
  };
  // The placeholders are filled in the order of the infos. FetchAt(7) on three slots carries
  // FetchAt, 3 and 7, which become [1], [2] and [3]; for value arrays the element type takes [1]
  // and moves the others up by one. The last case shows that an array given to itself is refused
  // even when it is empty.
  const Case cases[] = {
      {[&] { ptrs.FetchAt(7); },
       "Array of pointers. Function \"[1]\". Containing [2] elements. Index [3] is out of range.",
       "Array of pointers. Function \"FetchAt\". Containing 3 elements. Index 7 is out of range."},
      {[&] { ptrs.InsertBackArray(ptrs); },
       "Array of pointers. Function \"[1]\". Containing [2] elements. Parameter is the array "
       "itself.",
       "Array of pointers. Function \"InsertBackArray\". Containing 3 elements. Parameter is the "
       "array itself."},
      {[&] { (void)strs.ExtractBack(); },  // throws: strs is empty
       "Array of element type \"[1]\". Function \"[2]\". Containing [3] elements. Index [4] is "
       "out of range.",
       "Array of element type \"?\". Function \"ExtractBack\". Containing 0 elements. Index -1 "
       "is out of range."},
      {[&] { strs.InsertBackArray(strs); },
       "Array of element type \"[1]\". Function \"[2]\". Containing [3] elements. Parameter is "
       "the array itself.",
       "Array of element type \"?\". Function \"InsertBackArray\". Containing 0 elements. "
       "Parameter is the array itself."},
  };
  for (const Case& c : cases) {
    try {
      c.op();
      ADD_FAILURE() << c.text;
    } catch (const mrv_CUtilMsg& e) {
      EXPECT_EQ(S(e.Templ), c.templ);
      EXPECT_EQ(S(e.CalcStdText()), c.text);
    }
  }
}

// A value passed in may live in the array that it goes into, which moves
// its elements or its storage on the way.
TEST(ValueArray, ValuesFromTheArrayItselfSurviveTheChange) {
  AllocCounter counter;
  {
    mrv_CUtilArray<mrv_CUtilStr> a;
    a.InsertBack("a");
    a.InsertBack(a[0]);  // full: the storage moves
    a.InsertBack(a[1]);
    a.InsertAt(0, a[2]);
    // Sets the count to the capacity, so the Fill that follows has to move the storage while its
    // argument still refers to a[0].
    a.SetCnt(a.GetAlloc());
    a.SetAt(0, "b");
    a.Fill(a.GetCnt(), 2, a[0]);
    // The index equals the capacity of 8, so the storage moves again. The gap at 6 and 7 is filled
    // with empty strings, as the expected list shows.
    a.SetAtGrow(a.GetAlloc(), a[1]);
    std::vector<std::string> got;
    for (int i = 0; i < a.GetCnt(); ++i) got.push_back(S(a[i]));
    EXPECT_EQ(got, (std::vector<std::string>{"b", "a", "a", "a", "b", "b", "", "", "a"}));
  }
  EXPECT_EQ(counter.Live(), 0);
}

// The elements are contiguous: the standard algorithms work on them in place,
// and slots beyond the count are never walked.
TEST(ValueArray, RangeForAndAlgorithmsWorkInPlace) {
  AllocCounter counter;
  {
    mrv_CUtilArray<mrv_CUtilStr> strs;
    for (const char* text : {"pear", "apple", "fig", "apple"}) strs.InsertBack(text);
    // Sorts the strings in the array's own storage, moving or swapping them through its iterators.
    std::sort(strs.begin(), strs.end());
    std::vector<std::string> got;
    for (const mrv_CUtilStr& s : std::as_const(strs)) got.push_back(S(s));
    EXPECT_EQ(got, (std::vector<std::string>{"apple", "apple", "fig", "pear"}));
    EXPECT_EQ(std::find(strs.cbegin(), strs.cend(), mrv_CUtilStr("fig")) - strs.cbegin(), 2);
    // The two "apple" elements were made from separate literals and do not share an entry. A count
    // above 1 would mean that sorting or walking left a copy behind.
    for (const mrv_CUtilStr& s : strs) EXPECT_EQ(s.GetEntry()->m_refCnt, 1) << S(s);
  }
  EXPECT_EQ(counter.Live(), 0);

  mrv_CUtilArray<int> ints;
  const mrv_CUtilArray<int>& c = ints;
  EXPECT_EQ(c.begin(), c.end());  // no storage at all
  for (int v : {4, 1, 3}) ints.InsertBack(v);
  for (int& v : ints) v *= 10;
  // (4 + 1 + 3) * 10 = 80, which also shows that the loop above wrote to the elements and not to
  // copies.
  EXPECT_EQ(std::accumulate(c.begin(), c.end(), 0), 80);
  ints.SetCnt(1);
  EXPECT_EQ(std::vector<int>(c.begin(), c.end()), std::vector<int>{40});
}

TEST(ValueArray, StringElementsShareTheirText) {
  AllocCounter counter;
  {
    mrv_CUtilArray<mrv_CUtilStr> a;
    a.InsertBack("shared");
    a.Fill(1, 3, a[0]);
    mrv_CUtilArray<mrv_CUtilStr> b(a);
    b.InsertBackArray(a);
    EXPECT_EQ(a[0].GetEntry(), b[7].GetEntry());
    // Four elements in a, four in the copy b and four more appended to b refer to one entry: 4 + 4
    // + 4 = 12.
    EXPECT_EQ(a[0].GetEntry()->m_refCnt, 12);
    b.Reset();
    a.DeleteAt(0, 3);
    // b has let go of its eight references and the deletion of three, which leaves the one element
    // still in a.
    EXPECT_EQ(a[0].GetEntry()->m_refCnt, 1);
  }
  EXPECT_EQ(counter.Live(), 0);
}

// ---------------------------------------------------------------------------
// Random mixed operations on both kinds, beside std::vector.

// Element access for the random run: one adapter per kind of array, with
// the value 0 standing for null or the default.
struct PtrKind {
  using Array = CountedArray;
  static constexpr int c_minGrowAlloc = 4;
  explicit PtrKind(std::vector<mrv_CUtilPtr<Counted>>& objs) : m_objs(objs) {}
  // The same mapping from numbers to objects as the fixture's Obj, so the model can keep plain
  // ints for pointer arrays as well.
  Counted* Val(int v) const { return v ? m_objs[v - 1].Get() : nullptr; }
  static int Get(const Array& a, int i) { return IdOf(a.FetchAtRaw(i)); }
  // The returned reference lives until the end of the full expression, long enough to read the id
  // from the object.
  static int Extract(Array& a) { return IdOf(a.ExtractBack()); }
  std::vector<mrv_CUtilPtr<Counted>>& m_objs;
};

template <class T>
struct ValueKind {
  using Array = mrv_CUtilArray<T>;
  static constexpr int c_minGrowAlloc = 0;
  T Val(int v) const { return ValueOf<T>(v); }
  static int Get(const Array& a, int i) {
    if constexpr (std::is_same_v<T, mrv_CUtilStr>) {
      // atoi gives 0 for an empty string, which matches the number that ValueOf turns into one.
      return std::atoi(a.GetAtRaw(i).GetChars());
    } else {
      return static_cast<int>(a.GetAtRaw(i));
    }
  }
  static int Extract(Array& a) {
    // The extracted value is put into an array of one element so that Get can turn it back into an
    // int for every T.
    Array one;
    one.InsertBack(a.ExtractBack());
    return Get(one, 0);
  }
};

// What the arrays must do: contents and capacity by the growth rule.
struct Model {
  std::vector<int> items;
  int alloc = 0;
  int minGrowAlloc = 0;

  int Cnt() const { return static_cast<int>(items.size()); }
  // Never below the count, so SetAlloc(0) means the exact fit that Compactify makes.
  void SetAlloc(int n) { alloc = std::max(n, Cnt()); }
  void Grow(int need) {
    // Nothing happens while the need fits. The floor counts only when storage grows and is not
    // applied by SetAlloc. With capacity 4 and need 5 this gives 8, with need 11 it gives 11.
    if (need > alloc) alloc = std::max({2 * alloc, need, minGrowAlloc});
  }
  void SetCnt(int n) {
    // A negative n never exceeds the capacity, so it does not grow anything; the line below then
    // treats it as 0.
    Grow(n);
    items.resize(std::max(n, 0));
  }
};

// check sees both arrays after every step.
template <class Kind, class Check>
void RunRandomOps(const Kind& kind, unsigned seed, const Check& check) {
  using Array = typename Kind::Array;
  // A fixed seed repeats the same steps in each run of one build, so a failing step number can be
  // reached again.
  std::mt19937 rng(seed);
  auto rand = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

  Array a, other;
  Model m, mo;
  m.minGrowAlloc = mo.minGrowAlloc = Kind::c_minGrowAlloc;
  for (int step = 0; step < 3000; ++step) {
    const int cnt = m.Cnt();
    // Goes up to three places beyond either end, so that clamping is used often.
    const int pos = rand(-3, cnt + 3);
    const int n = rand(-2, 6);
    // The highest value is 8 because pointer arrays use it as an id, and the fixture has eight
    // objects.
    const int v = rand(0, 8);
    // The position that CreateAt, DeleteAt and Fill are expected to use. The calls that throw on a
    // bad position are given this one directly.
    const int clamped = std::clamp(pos, 0, cnt);
    switch (rand(0, 17)) {
      case 0:
        a.SetCnt(n * 2);
        m.SetCnt(n * 2);
        break;
      case 1:
        a.SetCntCompact(n);
        // Comes before the resize because the capacity is worked out with the old count: with 5
        // elements and n = 2 it becomes 5, not 2.
        m.SetAlloc(n);
        m.items.resize(std::max(n, 0));
        break;
      case 2:
        a.GrowCnt(cnt + n);
        if (cnt < cnt + n) m.SetCnt(cnt + n);
        break;
      case 3:
        a.SetMinAlloc(cnt + n);
        m.Grow(cnt + n);
        break;
      case 4:
        a.SetAlloc(n * 3);
        m.SetAlloc(n * 3);
        break;
      case 5:
        a.CreateAt(pos, n);
        // For n of 0 or less CreateAt must do nothing, and vector::insert could not take a
        // negative count.
        if (n > 0) {
          m.Grow(cnt + n);
          m.items.insert(m.items.begin() + clamped, n, 0);
        }
        break;
      case 6:
      // Deleting has two of the cases, which works against the many operations that add elements.
      case 7: {
        a.DeleteAt(pos, n);
        // Limited to what lies behind the clamped position: with 6 elements, position 4 and n = 6,
        // two are removed.
        const int cut = std::min(n, cnt - clamped);
        if (cut > 0) m.items.erase(m.items.begin() + clamped, m.items.begin() + clamped + cut);
        break;
      }
      case 8:
        a.Fill(pos, n, kind.Val(v));
        // The count grows only if the filled range passes the end. A negative n is taken as 0 in
        // the test, and the loop below then does not run.
        if (clamped + std::max(n, 0) > cnt) m.SetCnt(clamped + n);
        for (int i = clamped; i < clamped + n; ++i) m.items[i] = v;
        break;
      case 9:
        a.InsertAt(clamped, kind.Val(v));
        m.Grow(cnt + 1);
        m.items.insert(m.items.begin() + clamped, v);
        break;
      case 10:
        a.InsertBack(kind.Val(v));
        m.Grow(cnt + 1);
        m.items.push_back(v);
        break;
      case 11:
        // pos is at least -3, so the index is never negative, which would throw. At or beyond the
        // end the count becomes index + 1.
        a.SetAtGrow(pos + 3, kind.Val(v));
        if (pos + 3 >= cnt) m.SetCnt(pos + 4);
        m.items[pos + 3] = v;
        break;
      case 12:
        a.DeleteBack();
        if (cnt) m.items.pop_back();
        break;
      case 13:
        // Extraction throws on an empty array, so it is left out there; DeleteBack above is called
        // in any case.
        if (cnt) {
          EXPECT_EQ(Kind::Extract(a), m.items.back());
          m.items.pop_back();
        }
        break;
      case 14:
        a.InsertBackArray(other);
        m.Grow(cnt + mo.Cnt());
        m.items.insert(m.items.end(), mo.items.begin(), mo.items.end());
        break;
      case 15:
        // The other array changes too: assignment, copy, clearing.
        if (n < 0) {
          other = a;
          mo.Grow(cnt);
          mo.items = m.items;
        } else if (n == 0) {
          // Clearing keeps the capacity, so the model's alloc is left as it is.
          other.Clear();
          mo.items.clear();
        } else {
          other.InsertBack(kind.Val(v));
          mo.Grow(mo.Cnt() + 1);
          mo.items.push_back(v);
        }
        break;
      case 16: {
        const Array copy(a);
        Model mc;
        mc.items = m.items;
        // A copy starts without storage, so its capacity is the count raised to the floor, and 0
        // if there is nothing to copy. The capacity of the source plays no part.
        mc.alloc = m.Cnt() ? std::max(m.Cnt(), Kind::c_minGrowAlloc) : 0;
        ASSERT_EQ(copy.GetAlloc(), mc.alloc) << "copy at step " << step;
        break;
      }
      default:
        // Only the value 17 gets here, and then only n = 6 or 5 acts. Giving up the storage is
        // kept rare so that the arrays have time to grow.
        if (n == 6) {
          a.Reset();
          // Reset frees the storage, so the model starts again at capacity 0 but keeps the growth
          // floor of its kind.
          m = Model{{}, 0, Kind::c_minGrowAlloc};
        } else if (n == 5) {
          a.Compactify();
          m.SetAlloc(0);
        }
        break;
    }
    for (const auto& [arr, mod] : {std::pair{&a, &m}, std::pair{&other, &mo}}) {
      ASSERT_EQ(arr->GetCnt(), mod->Cnt()) << "step " << step;
      ASSERT_EQ(arr->GetAlloc(), mod->alloc) << "step " << step;
      // Reads the spare slots too and expects 0 there, that is null or the default. This finds a
      // removed element that was left in the storage.
      for (int i = 0; i < arr->GetAlloc(); ++i) {
        ASSERT_EQ(Kind::Get(*arr, i), i < mod->Cnt() ? mod->items[i] : 0)
            << "slot " << i << " at step " << step;
      }
    }
    check(a, other);
  }
}

TEST_F(PtrArrayTest, RandomOperationsMatchAVector) {
  AllocCounter counter;
  // Compared again after all runs, when the arrays are gone, so each must have given back its
  // blocks.
  const int live = counter.Live();
  for (unsigned seed : {1u, 2u, 3u}) {
    RunRandomOps(PtrKind(m_objs), seed, [&](const auto& a, const auto& other) {
      // Runs after every step, so a reference lost or taken twice is reported close to the
      // operation that did it.
      ExpectCounts({&a, &other});
    });
  }
  EXPECT_EQ(counter.Live(), live);
  // With no arrays passed, each object must be back at the fixture's single reference.
  ExpectCounts({});
}

TEST(ValueArray, RandomOperationsMatchAVector) {
  AllocCounter counter;
  for (unsigned seed : {4u, 5u}) {
    // The check does nothing here, as values have no outside objects to count. Storage or string
    // entries that are never released show in the live count at the end.
    RunRandomOps(ValueKind<int>(), seed, [](const auto&, const auto&) {});
    RunRandomOps(ValueKind<mrv_CUtilStr>(), seed, [](const auto&, const auto&) {});
  }
  EXPECT_EQ(counter.Live(), 0);
}

}  // namespace
