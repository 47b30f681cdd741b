/*
 * Checks an array owner that hands its block over on copy and assignment and leaves the source
 * empty, so that one block has one owner and is freed once. AllocCounter supplies the numbers of
 * allocations, frees and live blocks; the owners sit in inner blocks so that the final counts are
 * read after their destructors. The OwnArrayOrder fixture replaces the global array hooks for the
 * length of a test to see in which order they are called.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "support/alloc_counter.h"
#include "sys/sys_alloc.h"
#include "util/base/util_ownarray.h"

namespace {

// Ownership moves only from a non-const owner: a const one cannot be copied
// from, so nothing ever ends up with two owners.
static_assert(!std::is_constructible_v<mrv_CUtilOwnArray<int>, const mrv_CUtilOwnArray<int>&>);
static_assert(!std::is_assignable_v<mrv_CUtilOwnArray<int>&, const mrv_CUtilOwnArray<int>&>);
// If a raw pointer converted silently, passing one to a function that takes an owner would free
// the caller's array.
static_assert(!std::is_convertible_v<int*, mrv_CUtilOwnArray<int>>);

TEST(OwnArray, StartsEmptyAndCostsNothing) {
  AllocCounter counter;
  {
    const mrv_CUtilOwnArray<int> empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.Get(), nullptr);
  }
  EXPECT_EQ(counter.Allocs(), 0);
  EXPECT_EQ(counter.Live(), 0);
}

TEST(OwnArray, AllocAsksForNElementsAndTheOwnerFreesOnce) {
  AllocCounter counter;
  {
    mrv_CUtilOwnArray<unsigned short> array;
    array.Alloc(5);
    EXPECT_FALSE(array.IsEmpty());
    EXPECT_EQ(counter.Allocs(), 1);
    // The hook gets bytes, not elements: 5 elements of 2 bytes ask for 10.
    EXPECT_EQ(counter.LastSize(), 5 * sizeof(unsigned short));
    unsigned short* const raw = array;  // operator T*
    EXPECT_EQ(raw, array.Get());
    EXPECT_EQ(array.operator->(), array.Get());
    array[4] = 7;  // the whole size is usable
    EXPECT_EQ(array.Get()[4], 7);
  }
  EXPECT_EQ(counter.Frees(), 1);
  EXPECT_EQ(counter.Live(), 0);
}

TEST(OwnArray, CopyHandsTheArrayOverAndBothFreeItOnce) {
  AllocCounter counter;
  {
    mrv_CUtilOwnArray<int> source;
    source.Alloc(3);
    int* const raw = source.Get();
    {
      // The source is not const, so this constructor can empty it.
      mrv_CUtilOwnArray<int> copy(source);
      EXPECT_TRUE(source.IsEmpty());
      EXPECT_EQ(copy.Get(), raw);
      mrv_CUtilOwnArray<int> second = copy;
      EXPECT_TRUE(copy.IsEmpty());
      EXPECT_EQ(second.Get(), raw);
    }
    // second freed the block when the inner scope ended; copy and source were already empty and
    // add no free of their own.
    EXPECT_EQ(counter.Frees(), 1);
  }
  EXPECT_EQ(counter.Frees(), 1);
  EXPECT_EQ(counter.Live(), 0);
}

TEST(OwnArray, AssignmentFreesThePresentArrayAndTakesTheOther) {
  AllocCounter counter;
  {
    mrv_CUtilOwnArray<float> a;
    mrv_CUtilOwnArray<float> b;
    a.Alloc(2);
    b.Alloc(2);
    float* const fromA = a.Get();
    // b must free its own array before taking a's, or that array would be lost.
    b = a;
    EXPECT_EQ(counter.Frees(), 1);  // b's own array
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(b.Get(), fromA);

    mrv_CUtilOwnArray<float> c;
    c.Assign(b);
    EXPECT_EQ(counter.Frees(), 1);  // c had nothing to free
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(c.Get(), fromA);
  }
  // The second free is the array that began in a and passed through b to c.
  EXPECT_EQ(counter.Frees(), 2);
  EXPECT_EQ(counter.Live(), 0);
}

TEST(OwnArray, SelfAssignmentKeepsTheArray) {
  AllocCounter counter;
  {
    mrv_CUtilOwnArray<int> a;
    a.Alloc(4);
    a.Fill(0, 4, 9);
    int* const raw = a.Get();
    mrv_CUtilOwnArray<int>& same = a;
    // Without a check for itself the owner would free the very array it is about to take.
    a = same;
    a.Assign(same);
    EXPECT_EQ(a.Get(), raw);
    EXPECT_EQ(counter.Frees(), 0);
    EXPECT_EQ(a[3], 9);  // still readable (the sanitizers would see a freed block)
  }
  EXPECT_EQ(counter.Live(), 0);
}

TEST(OwnArray, TakeHandsOwnershipToTheCaller) {
  AllocCounter counter;
  int* taken = nullptr;
  {
    mrv_CUtilOwnArray<int> a;
    a.Alloc(2);
    int* const raw = a.Get();
    // Take empties the owner without freeing, so the caller now has to free the array.
    taken = a.Take();
    EXPECT_EQ(taken, raw);
    EXPECT_TRUE(a.IsEmpty());
  }
  EXPECT_EQ(counter.Frees(), 0);
  EXPECT_EQ(counter.Live(), 1);
  // The block came from the array hook, so it goes back through the matching delete hook.
  mrv_SysDeleteArrayFunc(taken);
  EXPECT_EQ(counter.Live(), 0);
}

TEST(OwnArray, AdoptsAnArrayAndReleasesItOnResetAssignAndEmptyRef) {
  AllocCounter counter;
  {
    // The adopted block has to come from mrv_SysNewArrayFunc, because the owner releases it
    // through the matching hook.
    mrv_CUtilOwnArray<char> a(static_cast<char*>(mrv_SysNewArrayFunc(8)));
    EXPECT_FALSE(a.IsEmpty());
    a.Reset();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(counter.Frees(), 1);
    a.Reset();  // nothing left to free
    EXPECT_EQ(counter.Frees(), 1);

    char* const second = static_cast<char*>(mrv_SysNewArrayFunc(8));
    a.Assign(second);
    EXPECT_EQ(a.Get(), second);
    a.Assign(static_cast<char*>(mrv_SysNewArrayFunc(8)));
    // One free came from Reset and the second from replacing the array held here.
    EXPECT_EQ(counter.Frees(), 2);  // second went

    // A producer stores its array straight into the emptied field.
    char*& field = a.EmptyRef();
    // EmptyRef frees the present array first, since a producer that writes through the reference
    // would otherwise overwrite its only pointer.
    EXPECT_EQ(counter.Frees(), 3);
    EXPECT_EQ(field, nullptr);
    EXPECT_TRUE(a.IsEmpty());
    field = static_cast<char*>(mrv_SysNewArrayFunc(8));
    EXPECT_EQ(a.Get(), field);
    // The block stored through the reference belongs to the owner, which frees it at the end of
    // the scope.
    EXPECT_EQ(counter.Live(), 1);
  }
  EXPECT_EQ(counter.Live(), 0);
}

// Records the order in which the array hooks are called.
class OwnArrayOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log is static and would carry entries over from an earlier test.
    s_log.clear();
    m_newArray = mrv_SysNewArrayFunc;
    m_deleteArray = mrv_SysDeleteArrayFunc;
    // The replacement hooks are plain function pointers, so their lambdas capture nothing and can
    // reach the real hooks only through static members.
    s_forwardNew = m_newArray;
    s_forwardDelete = m_deleteArray;
    mrv_SysNewArrayFunc = [](size_t size) {
      s_log.push_back(std::string("new ") + std::to_string(size));
      return s_forwardNew(size);
    };
    mrv_SysDeleteArrayFunc = [](void* block) {
      s_log.push_back("delete");
      s_forwardDelete(block);
    };
  }
  void TearDown() override {
    // The hooks are global; left in place, they would go on logging in later tests.
    mrv_SysNewArrayFunc = m_newArray;
    mrv_SysDeleteArrayFunc = m_deleteArray;
  }

  static inline std::vector<std::string> s_log;
  static inline mrv_SysAllocHook s_forwardNew = nullptr;
  static inline mrv_SysFreeHook s_forwardDelete = nullptr;

 private:
  mrv_SysAllocHook m_newArray = nullptr;
  mrv_SysFreeHook m_deleteArray = nullptr;
};

TEST_F(OwnArrayOrder, AllocFreesTheOldArrayBeforeAllocatingTheNew) {
  {
    mrv_CUtilOwnArray<int> a;
    a.Alloc(2);
    a.Alloc(3);
  }
  // With a 4-byte int this is new 8, delete, new 12, delete. The old block goes before the new one
  // is asked for, so the two never exist together and old contents are not carried over.
  const std::vector<std::string> expected = {
      std::string("new ") + std::to_string(2 * sizeof(int)), "delete",
      std::string("new ") + std::to_string(3 * sizeof(int)), "delete"};
  EXPECT_EQ(s_log, expected);
}

TEST(OwnArray, FillWritesTheRangeOnly) {
  mrv_CUtilOwnArray<int> a;
  a.Alloc(6);
  a.Fill(0, 6, 0);
  // The second argument is a count, not an end: 3 elements from index 2 are 2, 3 and 4.
  a.Fill(2, 3, 7);
  a.Fill(1, 0, 5);
  // A negative count writes nothing, just like 0.
  a.Fill(1, -4, 5);
  EXPECT_EQ(std::vector<int>(a.Get(), a.Get() + 6), (std::vector<int>{0, 0, 7, 7, 7, 0}));

  mrv_CUtilOwnArray<float> empty;
  empty.Fill(0, 0, 1.0f);  // n of 0 touches nothing, not even a null array
  EXPECT_TRUE(empty.IsEmpty());
}

}  // namespace
