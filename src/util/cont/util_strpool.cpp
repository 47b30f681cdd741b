/*
 * Maps equal texts to one shared object in two separate ways. The pool's Find overloads meet in
 * one that hashes the text, lets SlotOf probe and calls Add when the probe ends at a free slot.
 * Add marks the ordered set as stale, and GetSet rebuilds it on demand. The atom manager searches
 * a sorted tree instead and links a new atom in where that search ended.
 */
#include "util/cont/util_strpool.h"

#include <utility>

#include "util/base/util_strdetail.h"

// --- mrv_CUtilStrPool --------------------------------------------------------

mrv_CUtilStr mrv_CUtilStrPool::Find(const mrv_CUtilStr& text) {
  return Find(text.GetLen(), text.GetChars(), &text);
}

mrv_CUtilStr mrv_CUtilStrPool::Find(const char* text) {
  return Find(mrv_detail::StrLenOf(text), text, nullptr);
}

mrv_CUtilStr mrv_CUtilStrPool::Find(mrv_CUtilRawStrRef text) {
  return Find(text.m_len, text.m_chars, nullptr);
}

// A text not pooled yet shares the entry of text when there is one.
mrv_CUtilStr mrv_CUtilStrPool::Find(int len, const char* chars, const mrv_CUtilStr* text) {
  if (len <= 0) return mrv_CUtilStr();
  // Without slots, SlotOf would get a mask of -1 and have nothing to probe.
  if (m_slots.IsEmpty()) Grow();
  const auto hash = static_cast<uint32_t>(mrv_detail::StrHashOf(len, chars));
  const int slot = SlotOf(len, chars, hash);
  const mrv_CUtilStr& found = m_slots.GetAtRaw(slot).Str;
  if (!found.IsEmpty()) return found;
  return Add(slot, text ? *text : mrv_CUtilStr(mrv_CUtilStrEntry::AllocCopy(len, chars)), hash);
}

void mrv_CUtilStrPool::Reset() {
  m_slots.Reset();
  m_cnt = 0;
  m_set.Reset();
  // The emptied set already matches the emptied table.
  m_setMade = true;
}

const mrv_CUtilSet<mrv_CUtilStr>& mrv_CUtilStrPool::GetSet() const {
  if (!m_setMade) {
    // The set is refilled in place, so nodes taken from it earlier are freed here.
    m_set.Reset();
    bool wasDefined = false;
    for (int i = 0; i < m_slots.GetCnt(); ++i) {
      const mrv_CUtilStr& str = m_slots.GetAtRaw(i).Str;
      if (!str.IsEmpty()) m_set.DefineNode(str, wasDefined);
    }
    m_setMade = true;
  }
  return m_set;
}

int mrv_CUtilStrPool::SlotOf(int len, const char* chars, uint32_t hash) const {
  const int mask = m_slots.GetCnt() - 1;
  // At least half the slots are free, so the probe ends. With 16 slots the mask is 15: hash 31
  // starts at slot 15 and goes on at 0.
  for (int slot = static_cast<int>(hash) & mask;; slot = (slot + 1) & mask) {
    const CSlot& at = m_slots.GetAtRaw(slot);
    if (at.Str.IsEmpty() ||
        (at.Hash == hash && mrv_detail::StrIsSame(at.Str.GetLen(), at.Str.GetChars(), len, chars)))
      return slot;
  }
}

const mrv_CUtilStr& mrv_CUtilStrPool::Add(int slot, const mrv_CUtilStr& text, uint32_t hash) {
  // 16 slots take 8 texts; the ninth gives 18 > 16 and doubles them. The mask has then changed, so
  // the slot must be looked up again.
  if (2 * (m_cnt + 1) > m_slots.GetCnt()) {
    Grow();
    slot = SlotOf(text.GetLen(), text.GetChars(), hash);
  }
  CSlot& at = m_slots.GetAtRaw(slot);
  at.Str = text;
  at.Hash = hash;
  ++m_cnt;
  m_setMade = false;
  return at.Str;
}

// The strings move into twice the slots, by the hashes they keep.
void mrv_CUtilStrPool::Grow() {
  mrv_CUtilArray<CSlot> old;
  old.SetCnt(m_slots.GetCnt());
  for (int i = 0; i < old.GetCnt(); ++i) {
    old.GetAtRaw(i).Str = std::move(m_slots.GetAtRaw(i).Str);
    old.GetAtRaw(i).Hash = m_slots.GetAtRaw(i).Hash;
  }
  m_slots.Reset();
  m_slots.SetCntCompact(old.IsEmpty() ? 16 : 2 * old.GetCnt());
  const int mask = m_slots.GetCnt() - 1;
  for (int i = 0; i < old.GetCnt(); ++i) {
    CSlot& from = old.GetAtRaw(i);
    if (from.Str.IsEmpty()) continue;
    // The strings are known to differ, so the first free slot will do without comparing texts.
    int slot = static_cast<int>(from.Hash) & mask;
    while (!m_slots.GetAtRaw(slot).Str.IsEmpty()) slot = (slot + 1) & mask;
    m_slots.GetAtRaw(slot).Str = std::move(from.Str);
    m_slots.GetAtRaw(slot).Hash = from.Hash;
  }
}

// --- mrv_CUtilAtom / mrv_CUtilAtomMgr ------------------------------------------

mrv_CUtilAtom::~mrv_CUtilAtom() = default;

mrv_CUtilAtomMgr::~mrv_CUtilAtomMgr() = default;

mrv_CUtilPtr<mrv_CUtilAtom> mrv_CUtilAtomMgr::GetAtom(const mrv_CUtilStr& text) {
  if (text.IsEmpty()) return mrv_CUtilPtr<mrv_CUtilAtom>();
  mrv_CUtilTreeBaseNode* found = nullptr;
  for (mrv_CUtilTreeBaseNode* node = m_tree.GetRoot(); node != nullptr;) {
    if (static_cast<mrv_CUtilAtom::CNode*>(node)->m_atom->m_str.Compare(text) < 0) {
      node = node->GetRight();
    } else {
      // Not less, so the best place so far; an earlier one may still lie to the left.
      found = node;
      node = node->GetLeft();
    }
  }
  if (found != nullptr) {
    mrv_CUtilAtom* atom = static_cast<mrv_CUtilAtom::CNode*>(found)->m_atom;
    if (atom->m_str == text) return atom;
  }
  auto* atom = new mrv_CUtilAtom(text);
  // If found is null, every living text is smaller and the atom goes to the back.
  m_tree.InsertBefore(found, &atom->m_node);
  return atom;
}
