/*
 * Makes the nodes of a snake tree in one arena and turns the values piled up on the stacks into
 * arrays of those nodes. A reader takes a mark when a field or chunk begins, pushes what it reads
 * and completes the node with that mark. Nested nodes must be completed before the one around
 * them, as completing cuts the stacks back to the mark.
 */
#include "util/snake/util_snk_build.h"

#include <cstring>
#include <new>
#include <utility>

#include "util/base/util_arena.h"

namespace mrv_detail {

SnkTreeBuild::SnkTreeBuild() : m_arena(CArena::Create()) {}

SnkTreeBuild::~SnkTreeBuild() { m_arena->Release(); }

template <class T>
T* SnkTreeBuild::NewNode() {
  static_assert(sizeof(T) <= CArena::c_maxObjectSize);
  uint32_t dist = 0;
  T* node = ::new (m_arena->TakeObject(sizeof(T), dist)) T;
  node->m_arenaDist = dist;
  // The node counts as a user of the arena, on top of the reference that the destructor releases,
  // so the memory outlasts the builder.
  m_arena->AddRef();
  return node;
}

mrv_CUtilSnkChunk* SnkTreeBuild::NewChunk() { return NewNode<mrv_CUtilSnkChunk>(); }

mrv_CUtilSnkField* SnkTreeBuild::NewField() { return NewNode<mrv_CUtilSnkField>(); }

mrv_CUtilStr SnkTreeBuild::NewText(mrv_CUtilRawStrRef a, mrv_CUtilRawStrRef b) {
  const int len = a.m_len + b.m_len;
  if (len == 0) return mrv_CUtilStr();
  mrv_CUtilStrEntry* entry = mrv_CUtilStrEntry::AllocIn(m_arena, len);
  char* chars = mrv_CUtilStrEntry::GetChars(entry);
  std::memcpy(chars, a.m_chars, static_cast<size_t>(a.m_len));
  std::memcpy(chars + a.m_len, b.m_chars, static_cast<size_t>(b.m_len));
  chars[len] = 0;
  return mrv_CUtilStr(entry);
}

void SnkTreeBuild::CompleteField(mrv_CUtilSnkField* field, const CFieldMark& mark) {
  // Most fields hold one or two kinds: the others cost no call.
  if (m_ints.GetCnt() > mark.Ints) MoveValues(field->IntArray, m_ints, mark.Ints);
  if (m_floats.GetCnt() > mark.Floats) MoveValues(field->FloatArray, m_floats, mark.Floats);
  if (m_strs.GetCnt() > mark.Strs) MoveValues(field->StrArray, m_strs, mark.Strs);
  if (m_chunks.GetCnt() > mark.Chunks) MovePtrs(field->ChunkArray, m_chunks, mark.Chunks);
}

void SnkTreeBuild::CompleteChunk(mrv_CUtilSnkChunk* chunk, int mark) {
  MovePtrs(chunk->FieldArray, m_fields, mark);
}

template <class T>
void SnkTreeBuild::MoveValues(mrv_CUtilArray<T>& dest, mrv_CUtilArray<T>& stack, int mark) {
  // With mark 3 and 5 values on the stack, n is 2: items 3 and 4 move out and the stack is cut
  // back to 3, which leaves the values of the outer levels.
  const int n = stack.GetCnt() - mark;
  T* items = TakeStorage<T>(n);
  for (int i = 0; i < n; ++i) new (items + i) T(std::move(stack.GetAtRaw(mark + i)));
  stack.SetCnt(mark);
  ArrayAccess::Adopt(dest, items, n);
}

void SnkTreeBuild::MovePtrs(mrv_CUtilPtrArrayBase& dest, mrv_CUtilPtrArrayBase& stack, int mark) {
  using Slot = ArrayAccess::PtrSlot;
  const int n = stack.GetCnt() - mark;
  if (n <= 0) return;  // a chunk without fields
  Slot* items = TakeStorage<Slot>(n);
  for (int i = 0; i < n; ++i) new (items + i) Slot(stack.FetchAtRaw(mark + i));
  stack.SetCnt(mark);
  ArrayAccess::Adopt(dest, items, n);
}

}  // namespace mrv_detail
