#pragma once

#include <cstdint>

#include "util/base/util_config.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/cont/util_array.h"
#include "util/cont/util_set.h"
#include "util/cont/util_tree.h"

// Makes equal texts share one string entry: Find hands out the pooled string
// equal to a text, adding the text on first sight. Texts stay until Reset,
// assignment or destruction; strings handed out hold their own references
// and outlive the pool. Not synchronised.
//
// The texts are found through a hash table; the set in Compare order that
// GetSet shows is made from it when it is asked for.
class MRV_UTIL_API mrv_CUtilStrPool {
 public:
  mrv_CUtilStrPool() = default;
  // Copies share the pooled entries.
  mrv_CUtilStrPool(const mrv_CUtilStrPool& other) = default;
  mrv_CUtilStrPool& operator=(const mrv_CUtilStrPool& other) = default;
  ~mrv_CUtilStrPool() = default;

  // An empty text gives the empty string and adds nothing. A text not yet
  // pooled is pooled sharing the caller's entry.
  mrv_CUtilStr Find(const mrv_CUtilStr& text);
  // A new entry is made only for a text not yet pooled; null counts as "".
  mrv_CUtilStr Find(const char* text);
  mrv_CUtilStr Find(mrv_CUtilCoStr text) { return Find(text.GetChars()); }
  // The same for len characters, which hold no NUL.
  mrv_CUtilStr Find(mrv_CUtilRawStrRef text);
  void Reset();

  int GetCnt() const { return m_cnt; }
  // The pooled strings, ascending by Compare.
  const mrv_CUtilSet<mrv_CUtilStr>& GetSet() const;

 private:
  // A pooled string and its hash, which the probes compare before they
  // look at the text.
  struct CSlot {
    mrv_CUtilStr Str;
    uint32_t Hash = 0;
  };

  // The slot of the text of len chars and its hash: the one holding it, or
  // the empty one where it would go. There are slots.
  int SlotOf(int len, const char* chars, uint32_t hash) const;
  mrv_CUtilStr Find(int len, const char* chars, const mrv_CUtilStr* text);
  // Puts a text that is not pooled yet into its empty slot.
  const mrv_CUtilStr& Add(int slot, const mrv_CUtilStr& text, uint32_t hash);
  void Grow();

  // Open addressing with linear probing; the empty string marks a free
  // slot. The count of slots is 0 or a power of two, at least twice m_cnt.
  mrv_CUtilArray<CSlot> m_slots;
  int m_cnt = 0;
  mutable mrv_CUtilSet<mrv_CUtilStr> m_set;
  mutable bool m_setMade = true;
};

class mrv_CUtilAtomMgr;

// A counted object standing for a text, unique within its manager while it
// lives, so that clients compare and sort atoms by identity. It dies with its
// last reference and then leaves its manager; it outlives its manager,
// detached from it. Made only by mrv_CUtilAtomMgr::GetAtom.
class MRV_UTIL_API mrv_CUtilAtom : public mrv_CUtilPtrBase {
 public:
  mrv_CUtilAtom(const mrv_CUtilAtom&) = delete;
  mrv_CUtilAtom& operator=(const mrv_CUtilAtom&) = delete;
  ~mrv_CUtilAtom() override;

  // Never empty.
  const mrv_CUtilStr& GetStr() const { return m_str; }
  // False once its manager is gone.
  bool IsAttached() const { return m_node.IsInserted(); }

 private:
  friend class mrv_CUtilAtomMgr;

  // The tree link, which leads back to its atom.
  struct CNode : mrv_CUtilTreeBaseNode {
    explicit CNode(mrv_CUtilAtom* atom) : m_atom(atom) {}
    mrv_CUtilAtom* m_atom;
  };

  explicit mrv_CUtilAtom(const mrv_CUtilStr& str) : m_node(this), m_str(str) {}

  // Declared first: the text goes before the atom leaves its tree.
  CNode m_node;
  mrv_CUtilStr m_str;
};

// Hands out the atoms of texts. It holds no reference to them: an atom lives
// as long as its clients hold it, and destroying the manager detaches the
// atoms still alive. Not synchronised; its atoms belong to its thread.
class MRV_UTIL_API mrv_CUtilAtomMgr : public mrv_CUtilPtrBase {
 public:
  mrv_CUtilAtomMgr() = default;
  mrv_CUtilAtomMgr(const mrv_CUtilAtomMgr&) = delete;
  mrv_CUtilAtomMgr& operator=(const mrv_CUtilAtomMgr&) = delete;
  ~mrv_CUtilAtomMgr() override;

  // Null for an empty text; otherwise the living atom of text, made anew
  // (sharing text's entry) when there is none.
  mrv_CUtilPtr<mrv_CUtilAtom> GetAtom(const mrv_CUtilStr& text);
  // Atoms alive.
  int GetCnt() const { return m_tree.GetCnt(); }

 private:
  // The living atoms in ascending Compare order of their texts.
  mrv_CUtilTreeBase m_tree;
};
