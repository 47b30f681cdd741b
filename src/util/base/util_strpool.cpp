#include "util/base/util_strpool.h"

namespace {

using StrNode = mrv_CUtilSet<mrv_CUtilStr>::Node;

// The first pooled string not less than text, or null.
StrNode* LowerBound(const mrv_CUtilSet<mrv_CUtilStr>& set, const char* text) {
  StrNode* found = nullptr;
  for (StrNode* node = set.GetTree().GetRoot(); node != nullptr;) {
    if (node->m_value.Compare(text) < 0) {
      node = node->GetRight();
    } else {
      found = node;
      node = node->GetLeft();
    }
  }
  return found;
}

}  // namespace

// --- mrv_CUtilStrPool --------------------------------------------------------

mrv_CUtilStr mrv_CUtilStrPool::Find(const mrv_CUtilStr& text) {
  if (text.IsEmpty()) return mrv_CUtilStr();
  bool wasDefined = false;
  return m_set.DefineNode(text, wasDefined)->m_value;
}

mrv_CUtilStr mrv_CUtilStrPool::Find(const char* text) {
  if (text == nullptr || text[0] == 0) return mrv_CUtilStr();
  StrNode* node = LowerBound(m_set, text);
  if (node != nullptr && node->m_value.Compare(text) == 0) return node->m_value;
  // Seldom: the search is repeated once for the new entry.
  return Find(mrv_CUtilStr(text));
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
  if (found != nullptr) {
    mrv_CUtilAtom* atom = static_cast<mrv_CUtilAtom::CNode*>(found)->m_atom;
    if (atom->m_str == text) return atom;
  }
  auto* atom = new mrv_CUtilAtom(text);
  m_tree.InsertBefore(found, &atom->m_node);
  return atom;
}
