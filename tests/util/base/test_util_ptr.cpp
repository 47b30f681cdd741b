/*
 * Checks the reference-counted base classes and the pointer that adds and releases references for
 * its object. A new object starts at count 0, its first pointer brings it to 1, and the release
 * that reaches 0 calls RefCntGotDownToZero, which deletes the object unless overridden. The test
 * objects count living instances in an int owned by the test, so destruction can be seen without
 * touching a freed object.
 */
#include <gtest/gtest.h>

#include "support/alloc_counter.h"
#include "util/base/util_ptr.h"

namespace {

struct Counted : mrv_CUtilPtrBase {
  explicit Counted(int* alive) : m_alive(alive) { ++*m_alive; }
  // A copy must count itself as well, because its destructor will count down.
  Counted(const Counted& other) : mrv_CUtilPtrBase(other), m_alive(other.m_alive) { ++*m_alive; }
  ~Counted() override { --*m_alive; }
  Counted& operator=(const Counted&) = default;
  int* m_alive;
};

// Returns itself to a pool instead of being deleted.
struct Pooled : mrv_CUtilPtrBase {
  int recycled = 0;
  // Nothing is deleted here, so an instance may live on the stack.
  void RefCntGotDownToZero() override { ++recycled; }
};

struct ThreadCounted : mrv_CUtilThreadPtrBase {
  explicit ThreadCounted(int* alive) : m_alive(alive) { ++*m_alive; }
  ~ThreadCounted() override { --*m_alive; }
  int* m_alive;
};

TEST(Ptr, ObjectLivesExactlyAsLongAsItsReferences) {
  AllocCounter counter;
  int alive = 0;
  auto* obj = new Counted(&alive);
  EXPECT_EQ(obj->GetRefCnt(), 0);
  EXPECT_EQ(counter.Allocs(), 1);  // through the object hook
  {
    mrv_CUtilPtr<Counted> a(obj);
    EXPECT_EQ(obj->GetRefCnt(), 1);
    mrv_CUtilPtr<Counted> b(a);
    mrv_CUtilPtr<Counted> c;
    c = a;
    EXPECT_EQ(obj->GetRefCnt(), 3);
    const mrv_CUtilPtr<Counted>& self = c;
    c = self;
    EXPECT_EQ(obj->GetRefCnt(), 3);
    c = obj;
    EXPECT_EQ(obj->GetRefCnt(), 3);
    // The move takes over b's reference, so the count stays at 3: a, c and moved.
    mrv_CUtilPtr<Counted> moved(std::move(b));
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(obj->GetRefCnt(), 3);
    c.Reset();
    a = nullptr;
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(moved->GetRefCnt(), 1);
  }
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(counter.Live(), 0);
}

TEST(Ptr, CountBelongsToTheObjectNotItsValue) {
  int alive = 0;
  mrv_CUtilPtr<Counted> a(new Counted(&alive));
  mrv_CUtilPtr<Counted> a2(a);
  // The new object begins with its own count instead of taking over the 2 of its source.
  mrv_CUtilPtr<Counted> copy(new Counted(*a));
  EXPECT_EQ(copy->GetRefCnt(), 1);
  EXPECT_EQ(a->GetRefCnt(), 2);
  *copy = *a;  // assignment leaves both counts alone
  EXPECT_EQ(copy->GetRefCnt(), 1);
  EXPECT_EQ(a->GetRefCnt(), 2);
}

TEST(Ptr, NullAndOverriddenEnd) {
  mrv_CUtilPtrBase::RefAddOf(nullptr);
  mrv_CUtilPtrBase::RefReleaseOf(nullptr);
  mrv_CUtilPtrBase::RefAddReleaseOf(nullptr, nullptr);
  mrv_CUtilThreadPtrBase::RefAddOf(nullptr);
  mrv_CUtilThreadPtrBase::RefReleaseOf(nullptr);

  Pooled pooled;
  {
    mrv_CUtilPtr<Pooled> a(&pooled);
    mrv_CUtilPtr<Pooled> b(a);
  }
  EXPECT_EQ(pooled.recycled, 1);
  // The count drops to -1, but the end belongs to the step from 1 to 0 and is not called again.
  pooled.RefRelease();  // already at 0: no second end
  EXPECT_EQ(pooled.recycled, 1);
  EXPECT_EQ(pooled.GetRefCnt(), -1);
}

TEST(Ptr, SelfAssignmentThroughRefAddReleaseKeepsTheObject) {
  int alive = 0;
  mrv_CUtilPtr<Counted> a(new Counted(&alive));
  Counted* raw = a;
  // a holds the only reference, so the new one must be added before the old is released; the other
  // order would reach 0 and destroy the object.
  mrv_CUtilPtrBase::RefAddReleaseOf(raw, raw);
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(raw->GetRefCnt(), 1);
  mrv_CUtilPtr<mrv_CUtilPtrBase> base(a);  // converts to a base pointer
  EXPECT_EQ(raw->GetRefCnt(), 2);
  // Bypass empties the pointer without releasing, so the count stays at 2 and the caller owes the
  // RefRelease below.
  Counted* bypassed = a.Bypass();
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(bypassed->GetRefCnt(), 2);
  bypassed->RefRelease();
  EXPECT_EQ(alive, 1);
}

// The made object is held from the start and goes through the object hook;
// a pointer to it passes to a pointer of a base by copy and by move.
TEST(Ptr, NewPtrHoldsWhatItMakes) {
  AllocCounter counter;
  int alive = 0;
  {
    mrv_CUtilPtr<Counted> a = mrv_UtilNewPtr<Counted>(&alive);
    EXPECT_EQ(a->GetRefCnt(), 1);
    mrv_CUtilPtr<mrv_CUtilPtrBase> base = mrv_UtilNewPtr<Counted>(&alive);
    EXPECT_EQ(base->GetRefCnt(), 1);
    EXPECT_EQ(alive, 2);
    EXPECT_EQ(counter.Allocs(), 2);
    // base held the only reference to the second object, so assigning a destroys that object and
    // alive falls from 2 to 1.
    base = a;
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(a->GetRefCnt(), 2);
    // Both point to the same object: base gives up its old reference and takes over a's, so the
    // count falls from 2 to 1.
    base = std::move(a);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(base->GetRefCnt(), 1);
    const mrv_CUtilPtr<ThreadCounted> shared = mrv_UtilNewPtr<ThreadCounted>(&alive);
    EXPECT_EQ(shared->GetRefCnt(), 1);
  }
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(counter.Live(), 0);
}

TEST(ThreadPtr, CountsLikeThePlainBase) {
  AllocCounter counter;
  int alive = 0;
  {
    mrv_CUtilPtr<ThreadCounted> a(new ThreadCounted(&alive));
    mrv_CUtilPtr<ThreadCounted> b = a;
    EXPECT_EQ(a->GetRefCnt(), 2);
    b = a;
    // b already held this object, so assigning it again leaves the count at 2.
    EXPECT_EQ(a->GetRefCnt(), 2);
  }
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(counter.Live(), 0);
}

}  // namespace
