#pragma once

#include "util/base/util_config.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/base/util_strbuf.h"
#include "util/snake/util_snk.h"

// Operations on snake trees. Every one accepts null nodes and reports
// nothing.
class MRV_UTIL_API mrv_CUtilSnkWork {
 public:
  mrv_CUtilSnkWork() = delete;

  // --- the tree ---
  static void ResetChunk(mrv_CUtilSnkChunk* chunk);
  // The name stays.
  static void ResetField(mrv_CUtilSnkField* field);
  // Shallow: the fields (of a chunk) or sub-chunks (of a field) are shared.
  static void CopyChunkRef(mrv_CUtilSnkChunk* dest, mrv_CUtilSnkChunk* src);
  static void CopyFieldRef(mrv_CUtilSnkField* dest, mrv_CUtilSnkField* src);
  // Deep: nothing is shared with the source.
  static void CopyChunkRec(mrv_CUtilSnkChunk* dest, mrv_CUtilSnkChunk* src);
  static void CopyFieldRec(mrv_CUtilSnkField* dest, mrv_CUtilSnkField* src);
  static mrv_CUtilPtr<mrv_CUtilSnkChunk> CreateChunkCopy(mrv_CUtilSnkChunk* src);
  static mrv_CUtilPtr<mrv_CUtilSnkField> CreateFieldCopy(mrv_CUtilSnkField* src);
  // Structure and values; Info is not compared, field order is.
  static bool IsChunkEqual(mrv_CUtilSnkChunk* a, mrv_CUtilSnkChunk* b);
  static bool IsFieldEqual(mrv_CUtilSnkField* a, mrv_CUtilSnkField* b);
  // Heap sort by name (not stable, but always the same order). SortRec
  // passes over null field entries.
  static void SortSingle(mrv_CUtilSnkChunk* chunk);
  static void SortRec(mrv_CUtilSnkChunk* chunk);

  // --- position texts ---
  static void ClearInfo(mrv_CUtilSnkChunk* chunk);
  // The path form rooted at info.
  static void AssignInfo(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info);
  static void AssignInfoBuf(mrv_CUtilSnkChunk* chunk, mrv_CUtilStrBuf& buf, char sep);
  static bool ChunkHasInfo(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info);
  static bool FieldHasInfo(mrv_CUtilSnkField* field, const mrv_CUtilStr& info);
  // Source first: the texts of src's tree onto the same places of dest's.
  static void ChunkCopyInfo(mrv_CUtilSnkChunk* src, mrv_CUtilSnkChunk* dest);
  static void FieldCopyInfo(mrv_CUtilSnkField* src, mrv_CUtilSnkField* dest);
  // The text at the place in to's tree where from's tree has info.
  static mrv_CUtilStr ChunkConvertInfo(mrv_CUtilSnkChunk* from, mrv_CUtilSnkChunk* to,
                                       const mrv_CUtilStr& info);
  static mrv_CUtilStr FieldConvertInfo(mrv_CUtilSnkField* from, mrv_CUtilSnkField* to,
                                       const mrv_CUtilStr& info);
};
