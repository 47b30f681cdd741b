/*
 * Interns strings, so that equal texts share one stored copy, and hands out one atom per text. The
 * pool is an open-addressed hash table in which an empty string marks a free slot: Find probes
 * with SlotOf, and a miss goes through Add, which may call Grow. Additions also mark the set
 * behind GetSet as outdated. The atom manager works apart from the pool, on a tree ordered by
 * text.
 */
#include "util/base/util_strpool.h"

#include <cstring>
#include <utility>

#include "util/base/util_strdetail.h"

namespace {

bool IsText(const mrv_CUtilStr& str, int len, const char* chars) {
  return str.GetLen() == len && std::memcmp(str.GetChars(), chars, static_cast<size_t>(len)) == 0;
}

}  // namespace

// --- mrv_CUtilStrPool --------------------------------------------------------

mrv_CUtilStr mrv_CUtilStrPool::Find(const mrv_CUtilStr& text) {
  if (text.IsEmpty()) return mrv_CUtilStr();
  // SlotOf needs at least one slot: with none its mask would be -1 and its read out of range.
  if (m_slots.IsEmpty()) Grow();
  const int slot = SlotOf(text.GetLen(), text.GetChars());
  const mrv_CUtilStr& found = m_slots.GetAtRaw(slot);
  return found.IsEmpty() ? Add(slot, text) : found;
}

mrv_CUtilStr mrv_CUtilStrPool::Find(const char* text) {
  return Find(mrv_CUtilRawStrRef(mrv_detail::StrLenOf(text), text));
}

mrv_CUtilStr mrv_CUtilStrPool::Find(mrv_CUtilRawStrRef text) {
  if (text.m_len <= 0) return mrv_CUtilStr();
  if (m_slots.IsEmpty()) Grow();
  const int slot = SlotOf(text.m_len, text.m_chars);
  const mrv_CUtilStr& found = m_slots.GetAtRaw(slot);
  if (!found.IsEmpty()) return found;
  // The characters are copied only on a miss; a hit returns the pooled string without allocating.
  return Add(slot, mrv_CUtilStr(mrv_CUtilStrEntry::AllocCopy(text.m_len, text.m_chars)));
}

void mrv_CUtilStrPool::Reset() {
  m_slots.Reset();
  m_cnt = 0;
  m_set.Reset();
  m_setMade = true;
}

const mrv_CUtilSet<mrv_CUtilStr>& mrv_CUtilStrPool::GetSet() const {
  if (!m_setMade) {
    m_set.Reset();
    bool wasDefined = false;
    for (int i = 0; i < m_slots.GetCnt(); ++i) {
      if (!m_slots.GetAtRaw(i).IsEmpty()) m_set.DefineNode(m_slots.GetAtRaw(i), wasDefined);
    }
    m_setMade = true;
  }
  return m_set;
}

int mrv_CUtilStrPool::SlotOf(int len, const char* chars) const {
  const int mask = m_slots.GetCnt() - 1;
  // The mask works as a modulus because the slot count is a power of two: with 16 slots, slot 15
  // is followed by 16 & 15 = 0. Add keeps at least half the slots empty, so the probe ends.
  for (int slot = static_cast<int>(mrv_detail::StrHashOf(len, chars)) & mask;;
       slot = (slot + 1) & mask) {
    const mrv_CUtilStr& str = m_slots.GetAtRaw(slot);
    if (str.IsEmpty() || IsText(str, len, chars)) return slot;
  }
}

const mrv_CUtilStr& mrv_CUtilStrPool::Add(int slot, const mrv_CUtilStr& text) {
  // With 16 slots the ninth text gives 18 > 16 and doubles the table. The mask changes with it, so
  // the slot must be looked up again.
  if (2 * (m_cnt + 1) > m_slots.GetCnt()) {
    Grow();
    slot = SlotOf(text.GetLen(), text.GetChars());
  }
  m_slots.GetAtRaw(slot) = text;
  ++m_cnt;
  m_setMade = false;
  return m_slots.GetAtRaw(slot);
}

void mrv_CUtilStrPool::Grow() {
  mrv_CUtilArray<mrv_CUtilStr> old;
  old.SetCnt(m_slots.GetCnt());
  for (int i = 0; i < old.GetCnt(); ++i) old.GetAtRaw(i) = std::move(m_slots.GetAtRaw(i));
  m_slots.Reset();
  m_slots.SetCntCompact(old.IsEmpty() ? 16 : 2 * old.GetCnt());
  for (int i = 0; i < old.GetCnt(); ++i) {
    mrv_CUtilStr& str = old.GetAtRaw(i);
    if (!str.IsEmpty()) m_slots.GetAtRaw(SlotOf(str.GetLen(), str.GetChars())) = std::move(str);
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
      found = node;
      node = node->GetLeft();
    }
  }
  // found is now the first atom not less than text, or null if there is none. With "a" and "c"
  // stored, "b" finds "c", and inserting before it keeps the order.
  if (found != nullptr) {
    mrv_CUtilAtom* atom = static_cast<mrv_CUtilAtom::CNode*>(found)->m_atom;
    if (atom->m_str == text) return atom;
  }
  auto* atom = new mrv_CUtilAtom(text);
  m_tree.InsertBefore(found, &atom->m_node);
  return atom;
}
