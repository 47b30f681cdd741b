#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "support/alloc_counter.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/cont/util_strpool.h"

namespace {

using AtomPtr = mrv_CUtilPtr<mrv_CUtilAtom>;

static_assert(!std::is_copy_constructible_v<mrv_CUtilAtomMgr>);
static_assert(!std::is_copy_constructible_v<mrv_CUtilAtom>);

// The three forms of Find.
enum class Form { Str, Chars, CoStr };

mrv_CUtilStr FindAs(mrv_CUtilStrPool& pool, Form form, const char* text) {
  switch (form) {
    case Form::Str:
      return pool.Find(mrv_CUtilStr(text));
    case Form::Chars:
      return pool.Find(text);
    case Form::CoStr:
      return pool.Find(mrv_CUtilCoStr(text));
  }
  return mrv_CUtilStr();
}

int RefCntOf(const mrv_CUtilStr& str) { return str.GetEntry()->m_refCnt; }

TEST(StrPoolTest, EqualTextsShareOneEntry) {
  AllocCounter counter;
  {
    mrv_CUtilStrPool pool;
    const mrv_CUtilStr mine("alpha");
    // The first sight of a string pools the caller's entry itself.
    const mrv_CUtilStr pooled = pool.Find(mine);
    EXPECT_EQ(pooled.GetEntry(), mine.GetEntry());
    EXPECT_EQ(pool.Find("alpha").GetChars(), mine.GetChars());
    EXPECT_EQ(pool.Find(mrv_CUtilCoStr("alpha")).GetChars(), mine.GetChars());
    EXPECT_EQ(pool.Find(mrv_CUtilStr("alpha")).GetChars(), mine.GetChars());
    // mine, pooled and the pool's own reference.
    EXPECT_EQ(RefCntOf(mine), 3);

    // The first sight of characters makes a new entry, which a string found
    // later shares.
    const int allocs = counter.Allocs();
    const mrv_CUtilStr beta = pool.Find("beta");
    EXPECT_GT(counter.Allocs(), allocs);
    EXPECT_EQ(beta, "beta");
    EXPECT_EQ(pool.Find(mrv_CUtilStr("beta")).GetChars(), beta.GetChars());
    EXPECT_EQ(pool.GetCnt(), 2);
  }
  EXPECT_EQ(counter.Live(), 0);
}

TEST(StrPoolTest, EmptyTextsAddNothing) {
  mrv_CUtilStrPool pool;
  pool.Find("x");
  EXPECT_TRUE(pool.Find("").IsEmpty());
  EXPECT_TRUE(pool.Find(static_cast<const char*>(nullptr)).IsEmpty());
  EXPECT_TRUE(pool.Find(mrv_CUtilStr()).IsEmpty());
  EXPECT_TRUE(pool.Find(mrv_CUtilCoStr()).IsEmpty());
  EXPECT_TRUE(pool.Find(mrv_CUtilCoStr("")).IsEmpty());
  EXPECT_EQ(pool.GetCnt(), 1);
}

// Strings handed out hold their own references: they outlive Reset, the
// pool and its copies, and a reset pool starts afresh.
TEST(StrPoolTest, ResetCopyAndLifetime) {
  AllocCounter counter;
  {
    mrv_CUtilStr kept;
    {
      mrv_CUtilStrPool pool;
      kept = pool.Find("kept");
      pool.Find("other");

      mrv_CUtilStrPool copy(pool);
      EXPECT_EQ(copy.Find("kept").GetChars(), kept.GetChars());
      copy.Find("only in copy");
      EXPECT_EQ(copy.GetCnt(), 3);
      EXPECT_EQ(pool.GetCnt(), 2);
      mrv_CUtilStrPool assigned;
      assigned.Find("gone");
      assigned = copy;
      EXPECT_EQ(assigned.GetCnt(), 3);
      EXPECT_EQ(assigned.Find("kept").GetChars(), kept.GetChars());

      pool.Reset();
      EXPECT_EQ(pool.GetCnt(), 0);
      EXPECT_EQ(kept, "kept");
      const mrv_CUtilStr again = pool.Find("kept");
      EXPECT_NE(again.GetChars(), kept.GetChars());
      EXPECT_EQ(again, "kept");
    }
    EXPECT_EQ(RefCntOf(kept), 1);
    EXPECT_EQ(kept, "kept");
  }
  EXPECT_EQ(counter.Live(), 0);
}

// Many texts through all three forms: each text keeps the entry it got
// first, and the pool holds each text once, in ascending order.
TEST(StrPoolTest, RandomTextsKeepTheirFirstEntry) {
  AllocCounter counter;
  {
    std::mt19937 rng(7);
    mrv_CUtilStrPool pool;
    std::map<std::string, mrv_CUtilStr> first;
    for (int i = 0; i < 5000; ++i) {
      std::string text(std::uniform_int_distribution<size_t>(1, 4)(rng), 'a');
      for (char& c : text) c = "abc\xf0"[std::uniform_int_distribution<int>(0, 3)(rng)];
      const auto form = static_cast<Form>(std::uniform_int_distribution<int>(0, 2)(rng));
      const mrv_CUtilStr found = FindAs(pool, form, text.c_str());
      ASSERT_EQ(std::string(found.GetChars()), text);
      const auto [it, isNew] = first.emplace(text, found);
      ASSERT_EQ(found.GetChars(), it->second.GetChars()) << text;
    }
    ASSERT_EQ(pool.GetCnt(), static_cast<int>(first.size()));
    auto it = first.begin();
    for (auto* node = pool.GetSet().GetFirstNode(); node != nullptr; node = node->GetNext(), ++it)
      EXPECT_EQ(node->m_value.GetChars(), it->second.GetChars());
  }
  EXPECT_EQ(counter.Live(), 0);
}

TEST(AtomTest, OneAtomPerTextWhileHeld) {
  AllocCounter counter;
  {
    mrv_CUtilAtomMgr mgr;
    const mrv_CUtilStr text("red");
    AtomPtr a = mgr.GetAtom(text);
    ASSERT_FALSE(a.IsEmpty());
    EXPECT_EQ(a->GetStr().GetEntry(), text.GetEntry());
    EXPECT_EQ(a->GetRefCnt(), 1);
    AtomPtr b = mgr.GetAtom(mrv_CUtilStr("red"));
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_EQ(a->GetRefCnt(), 2);
    const AtomPtr other = mgr.GetAtom(mrv_CUtilStr("blue"));
    EXPECT_NE(other.Get(), a.Get());
    EXPECT_EQ(mgr.GetCnt(), 2);
    EXPECT_TRUE(mgr.GetAtom(mrv_CUtilStr()).IsEmpty());
    EXPECT_EQ(mgr.GetCnt(), 2);

    // The last reference ends the atom and takes it out of its manager; the
    // next call makes a new one.
    a.Reset();
    b.Reset();
    EXPECT_EQ(mgr.GetCnt(), 1);
    const int allocs = counter.Allocs();
    const AtomPtr again = mgr.GetAtom(text);
    EXPECT_EQ(counter.Allocs(), allocs + 1);
    EXPECT_EQ(again->GetRefCnt(), 1);
    EXPECT_EQ(mgr.GetCnt(), 2);
  }
  EXPECT_EQ(counter.Live(), 0);
}

// The manager holds no reference: its atoms live on, detached, and die with
// their own last reference.
TEST(AtomTest, AtomsOutliveTheirManager) {
  AllocCounter counter;
  {
    AtomPtr held;
    AtomPtr second;
    {
      mrv_CUtilPtr<mrv_CUtilAtomMgr> mgr(new mrv_CUtilAtomMgr);
      held = mgr->GetAtom(mrv_CUtilStr("survivor"));
      second = mgr->GetAtom(mrv_CUtilStr("another"));
      mgr->GetAtom(mrv_CUtilStr("transient"));
      EXPECT_EQ(mgr->GetCnt(), 2);
      EXPECT_TRUE(held->IsAttached());
    }
    EXPECT_FALSE(held->IsAttached());
    EXPECT_EQ(held->GetStr(), "survivor");
    EXPECT_EQ(held->GetRefCnt(), 1);
    second.Reset();
  }
  EXPECT_EQ(counter.Live(), 0);
}

// Random takes and releases: while held, every atom of a text is the same
// one, and the manager knows exactly the texts held.
TEST(AtomTest, RandomHoldsStayUnique) {
  AllocCounter counter;
  {
    std::mt19937 rng(11);
    mrv_CUtilAtomMgr mgr;
    std::vector<AtomPtr> held;
    for (int step = 0; step < 4000; ++step) {
      if (held.empty() ||
          (held.size() < 60 && std::uniform_int_distribution<int>(0, 1)(rng) != 0)) {
        const std::string text(
            1, static_cast<char>('a' + std::uniform_int_distribution<int>(0, 25)(rng)));
        held.push_back(mgr.GetAtom(mrv_CUtilStr(text.c_str())));
        ASSERT_EQ(held.back()->GetStr(), text.c_str());
      } else {
        const size_t i = std::uniform_int_distribution<size_t>(0, held.size() - 1)(rng);
        held[i] = std::move(held.back());
        held.pop_back();
      }
      std::map<std::string, mrv_CUtilAtom*> byText;
      for (const AtomPtr& atom : held) {
        const auto [it, isNew] = byText.emplace(atom->GetStr().GetChars(), atom.Get());
        ASSERT_EQ(it->second, atom.Get());
      }
      ASSERT_EQ(mgr.GetCnt(), static_cast<int>(byText.size())) << "step " << step;
    }
  }
  EXPECT_EQ(counter.Live(), 0);
}

}  // namespace
