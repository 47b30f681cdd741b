/*
 * Keeps a sequence as an AVL tree whose nodes are also threaded in order through their prev and
 * next links. Nothing here sorts by value: the caller picks the place. An insertion hangs the node
 * into a free child slot between its two neighbours, and a removal lets the successor stand in for
 * a node with two children. Both then climb towards the root, correcting subtree sizes and
 * balances, and call PrivOverweight where one side has become two levels higher. A balance is the
 * height of the right side minus that of the left.
 */
#include "util/cont/util_tree.h"

#include <algorithm>

namespace {

using Node = mrv_CUtilTreeBaseNode;

int SizeOf(const Node* node) { return node != nullptr ? node->GetCnt() : 0; }

template <class T>
bool TreeIsEqual(const mrv_CUtilTree<T>& a, const mrv_CUtilTree<T>& b) {
  // A tree equals itself even if it holds a NaN, which would fail the comparison below.
  if (&a == &b) return true;
  if (a.GetCnt() != b.GetCnt()) return false;
  // The counts are equal, so y runs out together with x and needs no test.
  for (auto *x = a.GetFirst(), *y = b.GetFirst(); x != nullptr; x = x->GetNext(), y = y->GetNext())
    if (!(x->m_value == y->m_value)) return false;
  return true;
}

template <class T>
int TreeCompare(const mrv_CUtilTree<T>& a, const mrv_CUtilTree<T>& b) {
  if (&a == &b) return 0;
  auto* x = a.GetFirst();
  auto* y = b.GetFirst();
  for (; x != nullptr && y != nullptr; x = x->GetNext(), y = y->GetNext()) {
    // Uses < in both directions; where neither value is less, the pair is a tie and the walk goes
    // on.
    if (x->m_value < y->m_value) return -1;
    if (y->m_value < x->m_value) return 1;
  }
  if (x != nullptr) return -1;
  if (y != nullptr) return 1;
  return 0;
}

}  // namespace

// Node.

int mrv_CUtilTreeBaseNode::CalcIdx() const {
  if (m_tree == nullptr) return -1;
  // Counts the nodes in front: the left subtree, and for each ancestor reached from its right side
  // that ancestor and its left subtree. With seven nodes in three full levels, the root's right
  // child has 1 on its left and adds 1 + 3, giving index 5.
  int idx = SizeOf(m_left);
  for (const Node* node = this; node->m_parent != nullptr; node = node->m_parent)
    if (node->m_parent->m_right == node) idx += 1 + SizeOf(node->m_parent->m_left);
  return idx;
}

void mrv_CUtilTreeBaseNode::Extract() {
  if (m_tree != nullptr) m_tree->PrivExtract(this);
}

void mrv_CUtilTreeBaseNode::InsertExtract(mrv_CUtilTreeBaseNode* other) {
  // If other is null, unlinked or this node itself, the node ends up in no tree.
  Extract();
  if (other != nullptr && other != this && other->m_tree != nullptr)
    other->m_tree->PrivInsertExtract(this, other);
}

int mrv_CUtilTreeBaseNode::Validate(const mrv_CUtilTreeBaseNode* lo,
                                    const mrv_CUtilTreeBaseNode* hi) {
  if (m_tree == nullptr) return 0;
  int left = 0;
  int right = 0;
  if (m_left != nullptr) {
    // Set before the recursion, which returns at once on a node without a tree.
    m_left->m_tree = m_tree;
    left = m_left->Validate(lo, this);
  }
  if (m_right != nullptr) {
    m_right->m_tree = m_tree;
    right = m_right->Validate(this, hi);
  }
  return 1 + std::max(left, right);
}

// Tree.

void mrv_CUtilTreeBase::PrivReset(Node* node) {
  node->m_prev = node->m_next = node->m_parent = node->m_left = node->m_right = nullptr;
  node->m_tree = nullptr;
  node->m_balance = node->m_size = 0;
}

void mrv_CUtilTreeBase::InsertAfter(Node* pos, Node* node) {
  // A pos in another tree is treated like a null one: the node goes to the front of this tree.
  if (pos != nullptr && pos->m_tree == this) return PrivInsertBetween(pos, pos->m_next, node);
  InsertFront(node);
}

void mrv_CUtilTreeBase::InsertBefore(Node* pos, Node* node) {
  // Likewise, a null or foreign pos means the back.
  if (pos != nullptr && pos->m_tree == this) return PrivInsertBetween(pos->m_prev, pos, node);
  InsertBack(node);
}

Node* mrv_CUtilTreeBase::GetByIdx(int i) const {
  // An index out of range needs no test: a negative one runs down the left links to null, one too
  // large down the right links.
  Node* node = m_root;
  while (node != nullptr) {
    // The size of the left child decides the way; fetching the right child
    // meanwhile overlaps the two cache misses of a step.
    if (node->m_right != nullptr) __builtin_prefetch(node->m_right);
    const int left = SizeOf(node->m_left);
    if (i < left) {
      node = node->m_left;
    } else if (i == left) {
      return node;
    } else {
      // Skips the left subtree and this node: index 5 at a node with 3 on its left becomes index 1
      // in the right subtree.
      i -= left + 1;
      node = node->m_right;
    }
  }
  return nullptr;
}

int mrv_CUtilTreeBase::CalcIdx(const Node* node) const {
  // Null stands for the end, behind the last node.
  if (node == nullptr) return GetCnt();
  return node->m_tree == this ? node->CalcIdx() : -1;
}

void mrv_CUtilTreeBase::ExtractAll() {
  // Down the tree rather than along the thread: both children are known at
  // once, so their cache misses overlap. Each level leaves at most one node
  // waiting, and an AVL tree of 2^31 nodes is less than 46 levels high.
  Node* pending[64];
  int cnt = 0;
  if (m_root != nullptr) pending[cnt++] = m_root;
  m_first = m_last = m_root = nullptr;
  while (cnt > 0) {
    Node* node = pending[--cnt];
    if (node->m_right != nullptr) {
      __builtin_prefetch(node->m_right, 1);
      pending[cnt++] = node->m_right;
    }
    if (node->m_left != nullptr) {
      __builtin_prefetch(node->m_left, 1);
      pending[cnt++] = node->m_left;
    }
    // Comes last, as it clears the links to the children.
    PrivReset(node);
  }
}

void mrv_CUtilTreeBase::Validate() {
  if (m_root == nullptr) return;
  m_root->m_tree = this;
  m_root->Validate(nullptr, nullptr);
}

void mrv_CUtilTreeBase::PrivInsertBetween(Node* prev, Node* next, Node* node) {
  // A node that is its own neighbour is already in place, and extracting it would spoil prev or
  // next.
  if (node == nullptr || node == prev || node == next) return;
  // Leaving cannot separate prev and next, since node lies between neither.
  if (node->m_tree != nullptr) node->m_tree->PrivExtract(node);

  node->m_prev = prev;
  node->m_next = next;
  (prev != nullptr ? prev->m_next : m_first) = node;
  (next != nullptr ? next->m_prev : m_last) = node;

  // With a right child, prev's successor next is the leftmost node of that
  // child, so next has a free left slot.
  node->m_left = node->m_right = nullptr;
  node->m_balance = 0;
  node->m_size = 1;
  node->m_tree = this;
  // Without prev, next is the first node and has no left child either; without both, the tree was
  // empty.
  if (prev != nullptr && prev->m_right == nullptr) {
    prev->m_right = node;
    node->m_parent = prev;
  } else if (next != nullptr) {
    next->m_left = node;
    node->m_parent = next;
  } else {
    node->m_parent = nullptr;
    m_root = node;
  }

  Node* child = node;
  Node* cur = node->m_parent;
  // A balance that becomes 0 means the shorter side has caught up: the height is unchanged and the
  // climb ends. One that leaves 0 means the subtree has grown a level, so its parent must be
  // adjusted too.
  while (cur != nullptr) {
    ++cur->m_size;
    if (cur->m_left == child) {
      if (cur->m_balance == 1) {
        cur->m_balance = 0;
        break;
      }
      if (cur->m_balance == -1) {
        // The rotation brings the subtree back to its height before the insertion, so no balance
        // above changes. Putting 3, then 2, then 1 at the front overweights 3, and 2 comes up with
        // 1 and 3 below it.
        cur = PrivOverweightLeft(cur);
        break;
      }
      cur->m_balance = -1;
    } else {
      if (cur->m_balance == -1) {
        cur->m_balance = 0;
        break;
      }
      if (cur->m_balance == 1) {
        cur = PrivOverweightRight(cur);
        break;
      }
      cur->m_balance = 1;
    }
    child = cur;
    cur = cur->m_parent;
  }
  // The balances are settled, but the ancestors above cur have not counted the new node yet.
  if (cur != nullptr)
    for (Node* up = cur->m_parent; up != nullptr; up = up->m_parent) ++up->m_size;
}

void mrv_CUtilTreeBase::PrivExtract(Node* node) {
  if (node == nullptr) return;
  (node->m_prev != nullptr ? node->m_prev->m_next : m_first) = node->m_next;
  (node->m_next != nullptr ? node->m_next->m_prev : m_last) = node->m_prev;

  Node* parent = node->m_parent;
  // cur will be the lowest node that loses something below it, and fromLeft the side it loses it
  // from.
  Node* cur;
  bool fromLeft;
  if (node->m_left == nullptr || node->m_right == nullptr) {
    cur = parent;
    fromLeft = parent != nullptr && parent->m_left == node;
    PrivChangeChild(parent, node, node->m_left != nullptr ? node->m_left : node->m_right);
  } else {
    Node* succ = node->m_next;
    if (node->m_right == succ) {
      // The successor moves up and keeps its own right child, so the loss is on its right side.
      cur = succ;
      fromLeft = false;
    } else {
      // The successor is the leftmost node of the right subtree: no left child.
      cur = succ->m_parent;
      fromLeft = true;
      cur->m_left = succ->m_right;
      if (succ->m_right != nullptr) succ->m_right->m_parent = cur;
      succ->m_right = node->m_right;
      succ->m_right->m_parent = succ;
    }
    succ->m_left = node->m_left;
    succ->m_left->m_parent = succ;
    // These values still describe the subtree before the removal; the loops below correct them.
    succ->m_balance = node->m_balance;
    succ->m_size = node->m_size;
    PrivChangeChild(parent, node, succ);
  }

  PrivReset(node);

  // The reverse of the insertion: a balance that leaves 0 ends the climb, since the other side
  // still holds the height, while one that returns to 0 means the subtree is a level lower.
  while (cur != nullptr) {
    --cur->m_size;
    if (fromLeft) {
      if (cur->m_balance == 0) {
        cur->m_balance = 1;
        break;
      }
      if (cur->m_balance == 1) {
        cur = PrivOverweightRight(cur);
        // A new top that still leans has kept the old height; an even one is a level lower, so the
        // climb goes on.
        if (cur->m_balance != 0) break;
      } else {
        cur->m_balance = 0;
      }
    } else {
      if (cur->m_balance == 0) {
        cur->m_balance = -1;
        break;
      }
      if (cur->m_balance == -1) {
        cur = PrivOverweightLeft(cur);
        if (cur->m_balance != 0) break;
      } else {
        cur->m_balance = 0;
      }
    }
    Node* up = cur->m_parent;
    if (up != nullptr) fromLeft = up->m_left == cur;
    cur = up;
  }
  if (cur != nullptr)
    for (Node* up = cur->m_parent; up != nullptr; up = up->m_parent) --up->m_size;
}

void mrv_CUtilTreeBase::PrivInsertExtract(Node* node, Node* other) {
  if (node == nullptr) return;
  node->Extract();
  if (other == nullptr || other == node || other->m_tree == nullptr) return;
  // Copied after node has left, since its removal may have rotated this tree and changed other's
  // links. The shape then stays the same, so nothing needs rebalancing.
  node->m_prev = other->m_prev;
  node->m_next = other->m_next;
  node->m_left = other->m_left;
  node->m_right = other->m_right;
  node->m_balance = other->m_balance;
  node->m_size = other->m_size;
  node->m_tree = this;
  (node->m_prev != nullptr ? node->m_prev->m_next : m_first) = node;
  (node->m_next != nullptr ? node->m_next->m_prev : m_last) = node;
  if (node->m_left != nullptr) node->m_left->m_parent = node;
  if (node->m_right != nullptr) node->m_right->m_parent = node;
  PrivChangeChild(other->m_parent, other, node);

  PrivReset(other);
}

// The mirror images differ only in which link is which: rise names the child
// that comes up, sink the side the old root goes down to.
Node* mrv_CUtilTreeBase::PrivRotate(Node* node, Link rise, Link sink) {
  Node* up = node->*rise;
  node->*rise = up->*sink;
  if (up->*sink != nullptr) (up->*sink)->m_parent = node;
  // Must come before node's parent link is overwritten below.
  PrivChangeChild(node->m_parent, node, up);
  up->*sink = node;
  node->m_parent = up;
  // up now covers what node covered, and node loses up and up's outer child: with sizes 7 for node
  // and 2 for that child, node ends with 7 - 1 - 2 = 4.
  up->m_size = node->m_size;
  node->m_size = up->m_size - 1 - SizeOf(up->*rise);
  return up;
}

Node* mrv_CUtilTreeBase::PrivRotateLeft(Node* node) {
  return PrivRotate(node, &Node::m_right, &Node::m_left);
}

Node* mrv_CUtilTreeBase::PrivRotateRight(Node* node) {
  return PrivRotate(node, &Node::m_left, &Node::m_right);
}

// sign is the balance that leans towards the heavy side.
Node* mrv_CUtilTreeBase::PrivOverweight(Node* node, Link heavy, Link light, int sign) {
  Node* child = node->*heavy;
  // The child leans inwards, so a single rotation would only move the excess to the other side.
  // Its inner child m is raised above both instead.
  if (child->m_balance == -sign) {
    Node* m = child->*light;
    // m's subtree on the heavy side goes to child, the other to node; whichever receives the
    // shorter one leans away from it.
    if (m->m_balance == -sign) {
      child->m_balance = sign;
      node->m_balance = 0;
    } else {
      child->m_balance = 0;
      node->m_balance = m->m_balance == sign ? -sign : 0;
    }
    m->m_balance = 0;
    PrivRotate(child, light, heavy);
    PrivRotate(node, heavy, light);
    return m;
  }
  // Leaning the heavy way on insertion and removal; even on removal only,
  // which leaves the subtree's height as it was.
  const bool even = child->m_balance == 0;
  child->m_balance = even ? -sign : 0;
  node->m_balance = even ? sign : 0;
  return PrivRotate(node, heavy, light);
}

Node* mrv_CUtilTreeBase::PrivOverweightLeft(Node* node) {
  return PrivOverweight(node, &Node::m_left, &Node::m_right, -1);
}

Node* mrv_CUtilTreeBase::PrivOverweightRight(Node* node) {
  return PrivOverweight(node, &Node::m_right, &Node::m_left, 1);
}

void mrv_CUtilTreeBase::PrivChangeChild(Node* parent, Node* old, Node* nw) {
  // Without a parent, old was the root. The links of old stay as they are, for the caller to reset
  // or rejoin; a null nw empties the slot.
  if (parent == nullptr) {
    m_root = nw;
  } else if (parent->m_left == old) {
    parent->m_left = nw;
  } else {
    parent->m_right = nw;
  }
  if (nw != nullptr) nw->m_parent = parent;
}

// Free functions.

bool mrv_UtilTreeIsEqual(const mrv_CUtilTree<int>& a, const mrv_CUtilTree<int>& b) {
  return TreeIsEqual(a, b);
}
bool mrv_UtilTreeIsEqual(const mrv_CUtilTree<float>& a, const mrv_CUtilTree<float>& b) {
  return TreeIsEqual(a, b);
}
bool mrv_UtilTreeIsEqual(const mrv_CUtilTree<mrv_CUtilStr>& a,
                         const mrv_CUtilTree<mrv_CUtilStr>& b) {
  return TreeIsEqual(a, b);
}
int mrv_UtilTreeCompare(const mrv_CUtilTree<int>& a, const mrv_CUtilTree<int>& b) {
  return TreeCompare(a, b);
}
int mrv_UtilTreeCompare(const mrv_CUtilTree<float>& a, const mrv_CUtilTree<float>& b) {
  // A NaN ties with any value, so this can give 0 for trees that mrv_UtilTreeIsEqual tells apart.
  return TreeCompare(a, b);
}
int mrv_UtilTreeCompare(const mrv_CUtilTree<mrv_CUtilStr>& a,
                        const mrv_CUtilTree<mrv_CUtilStr>& b) {
  return TreeCompare(a, b);
}
