/*
 * Checks two ring-buffer deques, one of reference-counted pointers and one of plain values,
 * against expected contents, capacities, reference counts and thrown records. The random tests
 * drive a deque and a std::deque through the same operations and compare them after each step; the
 * other tests set up one edge each, often a ring whose elements run across its end. The pointer
 * tests share a fixture that owns eight numbered objects, so an expected reference count can be
 * worked out from the ids read back from the deques. Allocation counters catch storage that
 * outlives its deque.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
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
#include "util/cont/util_deque.h"

namespace {

// The records add no size to mrv_CUtilMsg, through which ExpectRecord catches them; their type
// alone tells them apart.
static_assert(sizeof(mrv_CUtilPtrDequeOutOfRange) == sizeof(mrv_CUtilMsg));
static_assert(sizeof(mrv_CUtilDequeOutOfRange) == sizeof(mrv_CUtilMsg));
// Both deques are move-only, so elements and their references change deque only through a move.
static_assert(!std::is_copy_constructible_v<mrv_CUtilPtrDequeBase>);
static_assert(!std::is_copy_assignable_v<mrv_CUtilPtrDequeBase>);
static_assert(std::is_nothrow_move_constructible_v<mrv_CUtilPtrDequeBase>);
static_assert(!std::is_copy_constructible_v<mrv_CUtilDeque<int>>);

// The infos string that goes with a template starts with its separator and then lists the values
// in order. "$GetAt$3$-1$" puts GetAt into [1], 3 into [2] and -1 into [3].
constexpr char c_ptrTempl[] =
    "Deque of pointers. Function \"[1]\". Containing [2] elements. Index [3] is out of range.";
constexpr char c_valueTempl[] =
    "Deque of element type \"[1]\". Function \"[2]\". Containing [3] elements. Index [4] is "
    "out of range.";

// op throws exactly a Record with these parts.
template <class Record>
void ExpectRecord(const std::function<void()>& op, const char* templ, const char* infos,
                  const char* name) {
  // The catch is by base reference, so typeid(e) gives the type actually thrown, and a record of a
  // sibling type fails the comparison. An exception unrelated to mrv_CUtilMsg leaves this function
  // and fails the test in GoogleTest.
  try {
    op();
    ADD_FAILURE() << name << " did not throw";
  } catch (const mrv_CUtilMsg& e) {
    EXPECT_EQ(typeid(e), typeid(Record)) << name;
    EXPECT_EQ(S(e.Code), "util/cont/util_deque.idx_out_of_range") << name;
    EXPECT_EQ(S(e.Templ), templ) << name;
    EXPECT_EQ(S(e.Infos), infos) << name;
  }
}

using Ids = std::vector<int>;

// Reads by index from front to back. A null element comes out as 0, the same id the models and Obj
// use for null.
Ids IdsOf(const mrv_CUtilPtrDequeBase& d) {
  Ids ids;
  for (int i = 0; i < d.GetCnt(); ++i) ids.push_back(IdOf(d.FetchAt(i)));
  return ids;
}

// The ring has wrapped when the last element sits in a lower slot than the
// first.
bool IsWrapped(mrv_CUtilPtrDequeBase& d) {
  // The count test comes first because RefAt(0) throws on an empty deque. With one element, first
  // and last share a slot, so that is not wrapped. The parameter is non-const because RefAt hands
  // out a mutable element.
  return d.GetCnt() > 1 && &d.RefAt(d.GetCnt() - 1) < &d.RefAt(0);
}

// Objects 1 .. 8, each held once by the fixture. Every other reference must
// be an element of a deque that the test passes to ExpectCounts, so a slot
// outside the element range that still holds a reference shows as a count
// too high.
class PtrDequeTest : public ::testing::Test {
 protected:
  PtrDequeTest() {
    for (int id = 1; id <= c_objCnt; ++id) m_objs.emplace_back(new Counted(id));
  }
  ~PtrDequeTest() override {
    m_objs.clear();
    EXPECT_EQ(Live(), 0);
  }

  // The objects of the test's own time: one left by another test fails
  // that test, not this one.
  int Live() const { return Counted::s_live - m_liveAtStart; }

  static constexpr int c_objCnt = 8;

  // Id 0 gives null, so a test can store nulls by number; ids 1 to 8 map to indexes 0 to 7.
  Counted* Obj(int id) { return id ? m_objs[id - 1].Get() : nullptr; }
  void PutBack(mrv_CUtilPtrDequeBase& d, const Ids& ids) {
    for (int id : ids) d.InsertBack(Obj(id));
  }
  // {1, 2, 3} in a ring of 4 whose first element is in the last slot.
  void PutWrapped(mrv_CUtilPtrDequeBase& d) {
    // 2 and 3 take slots 0 and 1, then the front steps back from slot 0 to slot 3. The ASSERT
    // below returns only from this helper, so the calling test runs on after a failure.
    PutBack(d, {2, 3});
    d.InsertFront(Obj(1));
    ASSERT_TRUE(IsWrapped(d));
  }

  // Starts each object at 1 for the fixture and adds 1 per occurrence in the given deques: an
  // object stored twice must read 3. Ids in the deques must be 0 to 8, since they index the
  // expected vector, and no further Counted may be alive. Pass every deque that still holds
  // fixture objects, or their counts look too high.
  void ExpectCounts(std::initializer_list<const mrv_CUtilPtrDequeBase*> deques) {
    std::vector<int> expected(c_objCnt, 1);
    for (const mrv_CUtilPtrDequeBase* d : deques) {
      for (int id : IdsOf(*d)) {
        if (id) ++expected[id - 1];
      }
    }
    for (int id = 1; id <= c_objCnt; ++id) {
      EXPECT_EQ(Obj(id)->GetRefCnt(), expected[id - 1]) << "object " << id;
    }
    EXPECT_EQ(Live(), c_objCnt);
  }

  // Set before the constructor body creates the eight objects, so Live() counts them and leaves
  // out what existed earlier.
  const int m_liveAtStart = Counted::s_live;
  std::vector<mrv_CUtilPtr<Counted>> m_objs;
};

// Random operations against std::deque, with the capacity modelled too.
// Small sizes keep the ring wrapping and growing while wrapped.
TEST_F(PtrDequeTest, RandomOperationsMatchAModel) {
  // The fixed seed repeats the same run with a given standard library. The distribution's
  // algorithm is left to the library, so another one may draw a different sequence.
  std::mt19937 rng(20261222);
  auto rand = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int wrappedGrowths = 0;
  for (int round = 0; round < 40; ++round) {
    mrv_CUtilPtrDequeBase d;
    std::deque<int> model;
    int alloc = 0;
    // Growth at least doubles and starts at 4. From 0 with a need of 2 it gives 4; from 4 with a
    // need of 5 it gives 8. Capacity that suffices stays as it is.
    auto grow = [&](int need) {
      if (alloc < need) alloc = std::max({2 * alloc, need, 4});
    };
    for (int step = 0; step < 300; ++step) {
      const int cnt = static_cast<int>(model.size());
      const int id = rand(0, c_objCnt);  // 0 stores a null
      const int op = rand(0, 11);
      switch (op) {
        case 0:
        case 1:
        case 2:
        case 3: {
          const bool back = op < 2;
          // Read before the insert, because growth lays the elements out afresh and the wrap can
          // no longer be seen afterwards.
          const bool wrapped = IsWrapped(d);
          const int before = d.GetAlloc();
          if (back) {
            d.InsertBack(Obj(id));
            model.push_back(id);
          } else {
            d.InsertFront(Obj(id));
            model.push_front(id);
          }
          // cnt is the size before the insert, so the need is cnt + 1 elements plus one slot that
          // stays free. A ring of 4 therefore holds 3 elements, and the fourth insert asks for 5.
          grow(cnt + 2);
          if (wrapped && d.GetAlloc() != before) ++wrappedGrowths;
          break;
        }
        case 4:
          if (cnt > 0) {
            const mrv_CUtilPtr<mrv_CUtilPtrBase> p = d.ExtractBack();
            EXPECT_EQ(IdOf(p), model.back());
            // Its reference came along: one for the fixture, one for p.
            if (p) {
              // The model still contains the extracted element here, so end() - 1 leaves it out
              // and counts only the copies that remain in the deque. p must be gone before
              // ExpectCounts runs at the end of the step, which its scope ensures.
              const int inDeque =
                  static_cast<int>(std::count(model.begin(), model.end() - 1, IdOf(p)));
              EXPECT_EQ(p->GetRefCnt(), 2 + inDeque);
            }
            model.pop_back();
          }
          break;
        case 5:
          if (cnt > 0) {
            const mrv_CUtilPtr<mrv_CUtilPtrBase> p = d.ExtractFront();
            EXPECT_EQ(IdOf(p), model.front());
            model.pop_front();
          }
          break;
        case 6: {
          // Covers -1 and 0, which delete nothing, and numbers above the count, which just empty
          // the deque. The model loop stops at the same points.
          const int n = rand(-1, 4);
          d.DeleteBack(n);
          for (int i = 0; i < n && !model.empty(); ++i) model.pop_back();
          break;
        }
        case 7: {
          const int n = rand(-1, 4);
          d.DeleteFront(n);
          for (int i = 0; i < n && !model.empty(); ++i) model.pop_front();
          break;
        }
        case 8:
          if (cnt > 0) {
            const int i = rand(0, cnt - 1);
            d.SetAt(i, Obj(id));
            model[i] = id;
          }
          break;
        case 9: {
          const int n = rand(0, 12);
          d.SetAlloc(n);
          // SetAlloc sets the capacity exactly and may shrink it, but not below the elements plus
          // the free slot. With 3 elements, 0 gives 4 and 12 gives 12; an empty deque goes down to
          // 0.
          alloc = std::max(n, cnt > 0 ? cnt + 1 : 0);
          break;
        }
        case 10: {
          const int n = rand(0, 20);
          d.SetMinAlloc(n);
          // SetMinAlloc only grows, by the same rule as an insert: from 4, a request for 5 gives 8
          // and one for 20 gives 20.
          if (alloc < n) alloc = std::max({2 * alloc, n, 4});
          break;
        }
        case 11:
          if (rand(0, 5) == 0) {
            d.Clear();
            model.clear();
          }
          break;
      }
      ASSERT_EQ(IdsOf(d), Ids(model.begin(), model.end())) << "round " << round << " step " << step;
      ASSERT_EQ(d.GetAlloc(), alloc) << "round " << round << " step " << step;
      // A ring with elements keeps at least one slot free, so count equal to capacity occurs only
      // at 0.
      ASSERT_TRUE(d.GetCnt() == 0 || d.GetCnt() < d.GetAlloc());
      EXPECT_EQ(d.IsEmpty(), model.empty());
      EXPECT_EQ(d.GetCntInt(), d.GetCnt());
      if (!model.empty()) {
        EXPECT_EQ(IdOf(d.FetchFront()), model.front());
        EXPECT_EQ(IdOf(d.FetchBack()), model.back());
        EXPECT_EQ(&d.RefFront(), &d.RefAt(0));
        EXPECT_EQ(&d.RefBack(), &d.RefAt(d.GetCnt() - 1));
      }
      ExpectCounts({&d});
    }
  }
  // The model run has to have reached the interesting case.
  EXPECT_GT(wrappedGrowths, 10);
}

TEST_F(PtrDequeTest, CapacityEdges) {
  mrv_CUtilPtrDequeBase d;
  EXPECT_EQ(d.GetAlloc(), 0);
  // Capacity after each of eight inserts. Three elements fit in 4 slots, the fourth needs 5 and
  // doubles to 8, and the eighth needs 9 and doubles to 16.
  const int expected[] = {4, 4, 4, 8, 8, 8, 8, 16};
  for (int alloc : expected) {
    d.InsertBack(Obj(1));
    EXPECT_EQ(d.GetAlloc(), alloc) << "count " << d.GetCnt();
  }
  // Leaves 3 of 8 elements, sitting in the middle of the ring of 16. SetAlloc(0) then shrinks to
  // the least that holds them, 3 + 1 = 4.
  d.DeleteFront(5);
  d.SetAlloc(0);
  EXPECT_EQ(d.GetAlloc(), 4);
  // Compacted: the elements in slots 0 .. 2.
  EXPECT_EQ(&d.RefAt(2), &d.RefAt(0) + 2);
  ExpectCounts({&d});

  // A wrapped ring is laid out from slot 0 by SetAlloc.
  mrv_CUtilPtrDequeBase w;
  PutWrapped(w);
  w.SetAlloc(8);
  EXPECT_FALSE(IsWrapped(w));
  EXPECT_EQ(&w.RefAt(2), &w.RefAt(0) + 2);
  EXPECT_EQ(IdsOf(w), (Ids{1, 2, 3}));
  ExpectCounts({&d, &w});

  {
    AllocCounter counter;
    mrv_CUtilPtrDequeBase e;
    e.SetMinAlloc(1);
    EXPECT_EQ(e.GetAlloc(), 4);
    e.SetAlloc(0);
    EXPECT_EQ(e.GetAlloc(), 0);
    // Checked while e is still in scope, so it is SetAlloc(0) that freed the storage and not the
    // destructor.
    EXPECT_EQ(counter.Live(), 0);
  }
}

TEST_F(PtrDequeTest, InsertFrontWithExtractBackKeepsOrderAroundTheEnd) {
  mrv_CUtilPtrDequeBase d;
  PutBack(d, {1, 2});
  // The count goes from 2 to 3 and back, which fits in 4 slots, so the ring does not grow. Each
  // round moves the elements one slot down, and 20 rounds take them past the ring's end several
  // times.
  for (int i = 0; i < 20; ++i) {
    const int next = i % c_objCnt + 1;
    d.InsertFront(Obj(next));
    const int oldest = IdOf(d.FetchBack());
    EXPECT_EQ(IdOf(d.ExtractBack()), oldest);
    EXPECT_EQ(IdOf(d.FetchAt(0)), next);
    EXPECT_EQ(d.GetCnt(), 2);
    EXPECT_EQ(d.GetAlloc(), 4);
  }
  ExpectCounts({&d});
}

TEST_F(PtrDequeTest, DeletingAndClearing) {
  AllocCounter counter;
  for (bool fromFront : {true, false}) {
    mrv_CUtilPtrDequeBase d;
    PutWrapped(d);
    // Zero and negative counts are accepted and change nothing; the counts of 10 below exceed the
    // 3 elements and empty the deque.
    d.DeleteFront(0);
    d.DeleteBack(-3);
    EXPECT_EQ(IdsOf(d), (Ids{1, 2, 3}));
    if (fromFront) {
      d.DeleteFront(10);
    } else {
      d.DeleteBack(10);
    }
    EXPECT_TRUE(d.IsEmpty());
    ExpectCounts({&d});
  }

  mrv_CUtilPtrDequeBase d;
  // Clear keeps the capacity and restarts at slot 0; Reset frees it.
  PutWrapped(d);
  d.Clear();
  EXPECT_TRUE(d.IsEmpty());
  EXPECT_EQ(d.GetAlloc(), 4);
  ExpectCounts({&d});
  PutBack(d, {4, 5, 6});
  EXPECT_FALSE(IsWrapped(d));
  EXPECT_EQ(d.GetAlloc(), 4);
  d.Reset();
  EXPECT_EQ(d.GetAlloc(), 0);
  // d still exists here, so a zero shows that Reset itself gave the storage back.
  EXPECT_EQ(counter.Live(), 0);
  ExpectCounts({&d});
}

// The walk goes from the front across the ring's end.
TEST_F(PtrDequeTest, RangeForAndAlgorithmsWalkFromTheFront) {
  static_assert(
      std::random_access_iterator<decltype(std::declval<const mrv_CUtilPtrDequeBase&>().begin())>);
  mrv_CUtilPtrDequeBase d;
  const mrv_CUtilPtrDequeBase& c = d;
  // On a deque without storage, begin and end must still compare equal.
  EXPECT_EQ(c.begin(), c.end());
  PutWrapped(d);
  Ids ids;
  for (mrv_CUtilPtrBase* p : c) ids.push_back(IdOf(p));
  EXPECT_EQ(ids, (Ids{1, 2, 3}));
  EXPECT_EQ(std::find(c.begin(), c.end(), Obj(3)) - c.begin(), 2);
  EXPECT_EQ(c.begin()[1], Obj(2));
  ExpectCounts({&d});
}

TEST_F(PtrDequeTest, MovingTakesTheElementsAndEmptiesTheSource) {
  AllocCounter counter;
  {
    mrv_CUtilPtrDequeBase a;
    PutWrapped(a);
    mrv_CUtilPtrDequeBase b(std::move(a));
    EXPECT_EQ(a.GetAlloc(), 0);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(IdsOf(b), (Ids{1, 2, 3}));
    ExpectCounts({&a, &b});

    // The target's own elements are released.
    mrv_CUtilPtrDequeBase c;
    PutBack(c, {4, 5, 6, 7, 8});
    c = std::move(b);
    EXPECT_EQ(b.GetAlloc(), 0);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(IdsOf(c), (Ids{1, 2, 3}));
    ExpectCounts({&b, &c});

    // The alias makes source and target one object. Releasing the target's elements first would
    // lose them, so self-move has to leave the deque as it was.
    mrv_CUtilPtrDequeBase& same = c;
    c = std::move(same);
    EXPECT_EQ(IdsOf(c), (Ids{1, 2, 3}));
    ExpectCounts({&c});

    // A moved-from deque works as a new one.
    a.InsertFront(Obj(4));
    EXPECT_EQ(a.GetAlloc(), 4);
    ExpectCounts({&a, &c});
  }
  EXPECT_EQ(counter.Live(), 0);
}

TEST_F(PtrDequeTest, AccessUsesTheDequesOwnReference) {
  mrv_CUtilPtrDequeBase d;
  PutWrapped(d);
  d.SetAt(2, Obj(5));
  // RefAt, RefFront and RefBack give access to the stored smart pointer itself, so assigning
  // through them releases the old object and takes a reference on the new one. ExpectCounts
  // confirms both sides.
  d.RefAt(1) = Obj(6);
  d.RefFront() = nullptr;
  EXPECT_EQ(IdsOf(d), (Ids{0, 6, 5}));
  ExpectCounts({&d});
  d.RefBack() = Obj(6);
  EXPECT_EQ(IdOf(d.FetchBack()), 6);
  ExpectCounts({&d});

  // An object only the deque holds lives on in the extracted reference.
  d.InsertBack(new Counted(100));
  EXPECT_EQ(d.FetchBack()->GetRefCnt(), 1);
  {
    const mrv_CUtilPtr<mrv_CUtilPtrBase> p = d.ExtractBack();
    // Still 1 after extraction: the deque's reference moved into p and no slot kept one. The
    // object dies with p at the end of the block.
    EXPECT_EQ(p->GetRefCnt(), 1);
    EXPECT_EQ(Live(), c_objCnt + 1);
  }
  EXPECT_EQ(Live(), c_objCnt);
}

// Each throwing call, on a wrapped deque or on an empty one: its record, and
// the deque as it was.
TEST_F(PtrDequeTest, BadIndexThrowsARecordAndChangesNothing) {
  struct Case {
    const char* name;
    bool empty;  // else {1, 2, 3}, wrapped
    std::function<void(mrv_CUtilPtrDequeBase&)> op;
    const char* infos;
  };
  // FetchAt, FetchFront and FetchBack report themselves as GetAt, GetFront and GetBack. The back
  // functions report index count - 1, hence -1 on an empty deque. In the wrapped ring of 4, index
  // 3 would fall on the free slot and index 4 would come round to the first element, so neither
  // may be caught by the capacity alone.
  const Case cases[] = {
      {"FetchAt end", false, [](auto& d) { d.FetchAt(3); }, "$GetAt$3$3$"},
      {"FetchAt -1", false, [](auto& d) { d.FetchAt(-1); }, "$GetAt$3$-1$"},
      {"FetchAt empty", true, [](auto& d) { d.FetchAt(0); }, "$GetAt$0$0$"},
      {"SetAt", false, [&](auto& d) { d.SetAt(3, Obj(5)); }, "$SetAt$3$3$"},
      {"SetAt far", false, [&](auto& d) { d.SetAt(4, Obj(5)); }, "$SetAt$3$4$"},
      {"RefAt", false, [](auto& d) { d.RefAt(-2); }, "$RefAt$3$-2$"},
      {"FetchFront", true, [](auto& d) { d.FetchFront(); }, "$GetFront$0$0$"},
      {"RefFront", true, [](auto& d) { d.RefFront(); }, "$RefFront$0$0$"},
      {"FetchBack", true, [](auto& d) { d.FetchBack(); }, "$GetBack$0$-1$"},
      {"RefBack", true, [](auto& d) { d.RefBack(); }, "$RefBack$0$-1$"},
      // On an empty deque these throw: there is no result to use.
      {"ExtractBack", true, [](auto& d) { (void)d.ExtractBack(); }, "$ExtractBack$0$-1$"},
      {"ExtractFront", true, [](auto& d) { (void)d.ExtractFront(); }, "$ExtractFront$0$0$"},
  };
  for (const Case& c : cases) {
    mrv_CUtilPtrDequeBase d;
    if (!c.empty) PutWrapped(d);
    const Ids ids = IdsOf(d);
    const int alloc = d.GetAlloc();
    ExpectRecord<mrv_CUtilPtrDequeOutOfRange>([&] { c.op(d); }, c_ptrTempl, c.infos, c.name);
    EXPECT_EQ(IdsOf(d), ids) << c.name;
    EXPECT_EQ(d.GetAlloc(), alloc) << c.name;
    ExpectCounts({&d});
  }
}

// --- mrv_CUtilDeque ---------------------------------------------------------

TEST(ValueDeque, RandomOperationsMatchAModel) {
  // Outside the block below, so the final check runs after both deques, the model and the strings
  // are destroyed.
  AllocCounter counter;
  {
    std::mt19937 rng(7);
    auto rand = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    mrv_CUtilDeque<std::string> d;
    std::deque<std::string> model;
    for (int step = 0; step < 3000; ++step) {
      // Long enough to own heap storage, so a lost or doubled string shows.
      const std::string v = "value number " + std::to_string(step) + " of the run";
      switch (rand(0, 5)) {
        case 0:
          d.InsertBack(v);
          model.push_back(v);
          break;
        case 1:
          d.InsertFront(v);
          model.push_front(v);
          break;
        case 2:
          if (!model.empty()) {
            EXPECT_EQ(d.ExtractBack(), model.back());
            model.pop_back();
          }
          break;
        case 3:
          if (!model.empty()) {
            EXPECT_EQ(d.ExtractFront(), model.front());
            model.pop_front();
          }
          break;
        case 4:
          if (!model.empty()) {
            const int i = rand(0, d.GetCnt() - 1);
            d.SetAt(i, v);
            model[i] = v;
          }
          break;
        case 5: {
          const int n = rand(0, 3);
          if (rand(0, 1)) {
            d.DeleteFront(n);
            for (int i = 0; i < n && !model.empty(); ++i) model.pop_front();
          } else {
            d.DeleteBack(n);
            for (int i = 0; i < n && !model.empty(); ++i) model.pop_back();
          }
          break;
        }
      }
      ASSERT_EQ(d.GetCnt(), static_cast<int>(model.size()));
      // Compares the whole content after each step, so a misplaced element is reported at the step
      // that caused it.
      for (int i = 0; i < d.GetCnt(); ++i) ASSERT_EQ(d.GetAt(i), model[i]) << "step " << step;
    }
    mrv_CUtilDeque<std::string> moved(std::move(d));
    EXPECT_EQ(moved.GetCnt(), static_cast<int>(model.size()));
    EXPECT_EQ(d.GetAlloc(), 0);
  }
  EXPECT_EQ(counter.Live(), 0);
}

// The inserted value may be an element of the deque that growth moves.
TEST(ValueDeque, InsertingOwnElementWhileGrowing) {
  mrv_CUtilDeque<std::string> d;
  d.InsertBack(std::string(40, 'b'));
  d.InsertBack(std::string(40, 'c'));
  d.InsertFront(std::string(40, 'a'));
  ASSERT_EQ(d.GetAlloc(), 4);
  // Three elements fill the ring of 4, so this insert grows it to 8 while its argument comes from
  // the deque. It gives a, b, c, a; the next insert has room and puts the last a in front: a, a,
  // b, c, a.
  d.InsertBack(d.GetFront());
  d.InsertFront(d.RefBack());
  ASSERT_EQ(d.GetAlloc(), 8);
  const char expected[] = "aabca";
  for (int i = 0; i < d.GetCnt(); ++i) EXPECT_EQ(d.GetAt(i), std::string(40, expected[i]));
}

TEST(ValueDeque, RangeForAndAlgorithmsAcrossTheRingsEnd) {
  mrv_CUtilDeque<int> d;
  const mrv_CUtilDeque<int>& c = d;
  EXPECT_EQ(c.begin(), c.end());
  d.InsertBack(3);
  d.InsertBack(1);
  d.InsertFront(2);  // into the ring's last slot
  // The order is 2, 3, 1 with 2 in the last slot, so the sort below has to swap elements across
  // the ring's end. It yields 1, 2, 3, and adding 10 to each makes the sum 36.
  ASSERT_LT(&d.RefAt(2), &d.RefAt(0));
  std::sort(d.begin(), d.end());
  for (int& v : d) v += 10;
  EXPECT_EQ(std::vector<int>(c.begin(), c.end()), (std::vector<int>{11, 12, 13}));
  EXPECT_EQ(std::vector<int>(std::make_reverse_iterator(c.cend()),
                             std::make_reverse_iterator(c.cbegin())),
            (std::vector<int>{13, 12, 11}));
  EXPECT_EQ(std::accumulate(c.begin(), c.end(), 0), 36);
  EXPECT_EQ(d.GetFront(), 11);
}

TEST(ValueDeque, BadIndexThrowsARecord) {
  struct Case {
    const char* name;
    std::function<void(mrv_CUtilDeque<int>&)> op;
    const char* infos;
  };
  // The value deque's infos carry the element type first, which reads "?" for int here; function,
  // count and index follow.
  const Case cases[] = {
      {"GetAt", [](auto& d) { d.GetAt(2); }, "$?$GetAt$2$2$"},
      {"SetAt", [](auto& d) { d.SetAt(-1, 0); }, "$?$SetAt$2$-1$"},
      {"RefAt", [](auto& d) { d.RefAt(5); }, "$?$RefAt$2$5$"},
  };
  const Case emptyCases[] = {
      {"GetFront", [](auto& d) { d.GetFront(); }, "$?$GetFront$0$0$"},
      {"RefFront", [](auto& d) { d.RefFront(); }, "$?$RefFront$0$0$"},
      {"GetBack", [](auto& d) { d.GetBack(); }, "$?$GetBack$0$-1$"},
      {"RefBack", [](auto& d) { d.RefBack(); }, "$?$RefBack$0$-1$"},
      // These throw: there is no result to use.
      {"ExtractBack", [](auto& d) { (void)d.ExtractBack(); }, "$?$ExtractBack$0$-1$"},
      {"ExtractFront", [](auto& d) { (void)d.ExtractFront(); }, "$?$ExtractFront$0$0$"},
  };
  // The filled deque holds {1, 2}. Front * 10 + back must still be 12, which also fails if the two
  // have changed places.
  auto check = [](const Case& c, bool empty) {
    mrv_CUtilDeque<int> d;
    if (!empty) {
      d.InsertBack(2);
      d.InsertFront(1);
    }
    ExpectRecord<mrv_CUtilDequeOutOfRange>([&] { c.op(d); }, c_valueTempl, c.infos, c.name);
    EXPECT_EQ(d.GetCnt(), empty ? 0 : 2) << c.name;
    if (!empty) {
      EXPECT_EQ(d.GetFront() * 10 + d.GetBack(), 12) << c.name;
    }
  };
  for (const Case& c : cases) check(c, false);
  for (const Case& c : emptyCases) check(c, true);
}

}  // namespace
