#pragma once

#include <cstddef>

#include "util/base/util_arena.h"
#include "util/base/util_str.h"
#include "util/cont/util_array.h"
#include "util/snake/util_snk.h"

namespace mrv_detail {

// Builds the tree of one document in an arena: the nodes, their arrays and
// their position texts. The values and children of the nodes being read are
// collected on stacks that all levels share, and each node gets them, in
// arrays of their exact size, when it is complete. Internal to the readers.
class SnkTreeBuild {
 public:
  SnkTreeBuild();
  // The arena lives on with the nodes made in it.
  ~SnkTreeBuild();
  SnkTreeBuild(const SnkTreeBuild&) = delete;
  SnkTreeBuild& operator=(const SnkTreeBuild&) = delete;

  mrv_CUtilSnkChunk* NewChunk();
  mrv_CUtilSnkField* NewField();
  // A text in the arena, of the characters of a and then those of b;
  // empty when there are none.
  mrv_CUtilStr NewText(mrv_CUtilRawStrRef a, mrv_CUtilRawStrRef b = mrv_CUtilRawStrRef(0, ""));

  void PushInt(int value) { m_ints.InsertBack(value); }
  void PushFloat(float value) { m_floats.InsertBack(value); }
  void PushStr(const mrv_CUtilStr& value) { m_strs.InsertBack(value); }
  void PushChunk(mrv_CUtilSnkChunk* chunk) { m_chunks.InsertBack(chunk); }
  void PushField(mrv_CUtilSnkField* field) { m_fields.InsertBack(field); }

  // The heights of the stacks where a field or a chunk begins.
  struct CFieldMark {
    int Ints;
    int Floats;
    int Strs;
    int Chunks;
  };
  CFieldMark MarkField() const {
    return {m_ints.GetCnt(), m_floats.GetCnt(), m_strs.GetCnt(), m_chunks.GetCnt()};
  }
  int MarkChunk() const { return m_fields.GetCnt(); }
  // Arena storage for n values, to be constructed and adopted by the
  // caller (ArrayAccess::Adopt), so that what it reads needs no stack.
  template <class T>
  T* TakeStorage(int n) {
    constexpr size_t c_head = ArrayAccess::c_headBytes;
    auto* block = static_cast<char*>(m_arena->Take(c_head + sizeof(T) * static_cast<size_t>(n), 8));
    return reinterpret_cast<T*>(block + c_head);
  }

  // Gives the node what was pushed since its mark. Its arrays are empty.
  void CompleteField(mrv_CUtilSnkField* field, const CFieldMark& mark);
  void CompleteChunk(mrv_CUtilSnkChunk* chunk, int mark);

 private:
  template <class T>
  T* NewNode();
  // Something was pushed since mark.
  template <class T>
  void MoveValues(mrv_CUtilArray<T>& dest, mrv_CUtilArray<T>& stack, int mark);
  void MovePtrs(mrv_CUtilPtrArrayBase& dest, mrv_CUtilPtrArrayBase& stack, int mark);

  CArena* m_arena;
  mrv_CUtilArray<int> m_ints;
  mrv_CUtilArray<float> m_floats;
  mrv_CUtilArray<mrv_CUtilStr> m_strs;
  mrv_CUtilPtrArrayBase m_chunks;
  mrv_CUtilPtrArrayBase m_fields;
};

}  // namespace mrv_detail
