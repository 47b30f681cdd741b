#include "util/snake/util_snk_work.h"

namespace {

using FieldArray = mrv_CUtilPtrArray<mrv_CUtilSnkField>;
using ChunkArray = mrv_CUtilPtrArray<mrv_CUtilSnkChunk>;

template <class T, class Eq>
bool IsArrayEqual(const T& a, const T& b, Eq eq) {
  if (a.GetCnt() != b.GetCnt()) return false;
  for (int i = 0; i < a.GetCnt(); ++i) {
    if (!eq(a.GetAtRaw(i), b.GetAtRaw(i))) return false;
  }
  return true;
}

template <class T, class Eq>
bool IsPtrArrayEqual(const mrv_CUtilPtrArray<T>& a, const mrv_CUtilPtrArray<T>& b, Eq eq) {
  if (a.GetCnt() != b.GetCnt()) return false;
  for (int i = 0; i < a.GetCnt(); ++i) {
    if (!eq(a.FetchAtRaw(i), b.FetchAtRaw(i))) return false;
  }
  return true;
}

// The heap sort's one step: moves a[r] down within the first m elements.
void SiftDown(FieldArray& a, int r, int m) {
  for (int k = 2 * r + 1; k < m; k = 2 * r + 1) {
    int p = k;
    if (k + 1 < m && mrv_CUtilSnkFieldComp::IsLess(a.FetchAtRaw(k), a.FetchAtRaw(k + 1))) p = k + 1;
    if (!mrv_CUtilSnkFieldComp::IsLess(a.FetchAtRaw(r), a.FetchAtRaw(p))) return;
    a.SwapAtRaw(r, p);
    r = p;
  }
}

}  // namespace

void mrv_CUtilSnkWork::ResetChunk(mrv_CUtilSnkChunk* chunk) {
  if (!chunk) return;
  chunk->Info.Reset();
  chunk->FieldArray.Reset();
}

void mrv_CUtilSnkWork::ResetField(mrv_CUtilSnkField* field) {
  if (!field) return;
  field->Info.Reset();
  field->IntArray.Reset();
  field->FloatArray.Reset();
  field->StrArray.Reset();
  field->ChunkArray.Reset();
}

void mrv_CUtilSnkWork::CopyChunkRef(mrv_CUtilSnkChunk* dest, mrv_CUtilSnkChunk* src) {
  if (!dest) return;
  if (!src) {
    ResetChunk(dest);
    return;
  }
  *dest = *src;
}

void mrv_CUtilSnkWork::CopyFieldRef(mrv_CUtilSnkField* dest, mrv_CUtilSnkField* src) {
  if (!dest) return;
  if (!src) {
    ResetField(dest);
    return;
  }
  *dest = *src;
}

void mrv_CUtilSnkWork::CopyChunkRec(mrv_CUtilSnkChunk* dest, mrv_CUtilSnkChunk* src) {
  if (!dest) return;
  if (!src) {
    ResetChunk(dest);
    return;
  }
  dest->Info = src->Info;
  const int cnt = src->FieldArray.GetCnt();
  dest->FieldArray.SetCnt(cnt);
  for (int i = 0; i < cnt; ++i) {
    dest->FieldArray.SetAtRaw(i, CreateFieldCopy(src->FieldArray.FetchAtRaw(i)));
  }
}

void mrv_CUtilSnkWork::CopyFieldRec(mrv_CUtilSnkField* dest, mrv_CUtilSnkField* src) {
  if (!dest) return;
  if (!src) {
    ResetField(dest);
    return;
  }
  dest->Info = src->Info;
  dest->Name = src->Name;
  dest->IntArray = src->IntArray;
  dest->FloatArray = src->FloatArray;
  dest->StrArray = src->StrArray;
  const int cnt = src->ChunkArray.GetCnt();
  dest->ChunkArray.SetCnt(cnt);
  for (int j = 0; j < cnt; ++j) {
    dest->ChunkArray.SetAtRaw(j, CreateChunkCopy(src->ChunkArray.FetchAtRaw(j)));
  }
}

mrv_CUtilPtr<mrv_CUtilSnkChunk> mrv_CUtilSnkWork::CreateChunkCopy(mrv_CUtilSnkChunk* src) {
  if (!src) return nullptr;
  mrv_CUtilPtr<mrv_CUtilSnkChunk> copy = new mrv_CUtilSnkChunk;
  CopyChunkRec(copy, src);
  return copy;
}

mrv_CUtilPtr<mrv_CUtilSnkField> mrv_CUtilSnkWork::CreateFieldCopy(mrv_CUtilSnkField* src) {
  if (!src) return nullptr;
  mrv_CUtilPtr<mrv_CUtilSnkField> copy = new mrv_CUtilSnkField;
  CopyFieldRec(copy, src);
  return copy;
}

// A node equals itself without a look at its values, NaNs included.
bool mrv_CUtilSnkWork::IsChunkEqual(mrv_CUtilSnkChunk* a, mrv_CUtilSnkChunk* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return IsPtrArrayEqual(a->FieldArray, b->FieldArray, IsFieldEqual);
}

bool mrv_CUtilSnkWork::IsFieldEqual(mrv_CUtilSnkField* a, mrv_CUtilSnkField* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  const auto same = [](const auto& x, const auto& y) { return x == y; };
  return a->Name.Compare(b->Name) == 0 && IsArrayEqual(a->IntArray, b->IntArray, same) &&
         IsArrayEqual(a->FloatArray, b->FloatArray, same) &&
         IsArrayEqual(a->StrArray, b->StrArray, same) &&
         IsPtrArrayEqual(a->ChunkArray, b->ChunkArray, IsChunkEqual);
}

void mrv_CUtilSnkWork::SortSingle(mrv_CUtilSnkChunk* chunk) {
  if (!chunk) return;
  FieldArray& a = chunk->FieldArray;
  const int n = a.GetCnt();
  for (int r = n / 2 - 1; r >= 0; --r) SiftDown(a, r, n);
  for (int i = n - 1; i >= 1; --i) {
    a.SwapAtRaw(i, 0);
    SiftDown(a, 0, i);
  }
}

void mrv_CUtilSnkWork::SortRec(mrv_CUtilSnkChunk* chunk) {
  if (!chunk) return;
  SortSingle(chunk);
  for (int i = 0; i < chunk->FieldArray.GetCnt(); ++i) {
    const mrv_CUtilSnkField* field = chunk->FieldArray.FetchAtRaw(i);
    if (!field) continue;
    for (int j = 0; j < field->ChunkArray.GetCnt(); ++j) SortRec(field->ChunkArray.FetchAtRaw(j));
  }
}

void mrv_CUtilSnkWork::ClearInfo(mrv_CUtilSnkChunk* chunk) {
  if (!chunk) return;
  chunk->Info.Reset();
  for (int i = 0; i < chunk->FieldArray.GetCnt(); ++i) {
    mrv_CUtilSnkField* field = chunk->FieldArray.FetchAtRaw(i);
    if (!field) continue;
    field->Info.Reset();
    for (int j = 0; j < field->ChunkArray.GetCnt(); ++j) ClearInfo(field->ChunkArray.FetchAtRaw(j));
  }
}

void mrv_CUtilSnkWork::AssignInfo(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info) {
  mrv_CUtilStrBuf buf(info);
  if (!info.IsEmpty()) buf.Append("|@");
  AssignInfoBuf(chunk, buf, 0);
  // The root names itself, without the "|@" its fields start with.
  if (chunk) chunk->Info = info;
}

void mrv_CUtilSnkWork::AssignInfoBuf(mrv_CUtilSnkChunk* chunk, mrv_CUtilStrBuf& buf, char sep) {
  if (!chunk) return;
  chunk->Info = buf;
  const int chunkLen = buf.GetLen();
  for (int i = 0; i < chunk->FieldArray.GetCnt(); ++i) {
    mrv_CUtilSnkField* field = chunk->FieldArray.FetchAtRaw(i);
    if (!field) continue;
    if (sep != 0) buf.AppendChar(sep);
    buf.AppendInt(i);
    field->Info = buf;
    const int fieldLen = buf.GetLen();
    const int k = field->ChunkArray.GetCnt();
    for (int j = 0; j < k; ++j) {
      // A field's only chunk goes by the field's own text.
      if (k > 1) {
        buf.AppendChar('[');
        buf.AppendInt(j);
        buf.AppendChar(']');
      }
      AssignInfoBuf(field->ChunkArray.FetchAtRaw(j), buf, '.');
      buf.DeleteRest(fieldLen);
    }
    buf.DeleteRest(chunkLen);
  }
}

bool mrv_CUtilSnkWork::ChunkHasInfo(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info) {
  if (!chunk) return false;
  if (chunk->Info == info) return true;
  for (int i = 0; i < chunk->FieldArray.GetCnt(); ++i) {
    if (FieldHasInfo(chunk->FieldArray.FetchAtRaw(i), info)) return true;
  }
  return false;
}

bool mrv_CUtilSnkWork::FieldHasInfo(mrv_CUtilSnkField* field, const mrv_CUtilStr& info) {
  if (!field) return false;
  if (field->Info == info) return true;
  for (int j = 0; j < field->ChunkArray.GetCnt(); ++j) {
    if (ChunkHasInfo(field->ChunkArray.FetchAtRaw(j), info)) return true;
  }
  return false;
}

void mrv_CUtilSnkWork::ChunkCopyInfo(mrv_CUtilSnkChunk* src, mrv_CUtilSnkChunk* dest) {
  if (!src || !dest) return;
  dest->Info = src->Info;
  for (int i = 0; i < src->FieldArray.GetCnt(); ++i) {
    FieldCopyInfo(src->FieldArray.FetchAtRaw(i), dest->FieldArray.FetchAtDefault(i, nullptr));
  }
}

void mrv_CUtilSnkWork::FieldCopyInfo(mrv_CUtilSnkField* src, mrv_CUtilSnkField* dest) {
  if (!src || !dest) return;
  dest->Info = src->Info;
  for (int j = 0; j < src->ChunkArray.GetCnt(); ++j) {
    ChunkCopyInfo(src->ChunkArray.FetchAtRaw(j), dest->ChunkArray.FetchAtDefault(j, nullptr));
  }
}

mrv_CUtilStr mrv_CUtilSnkWork::ChunkConvertInfo(mrv_CUtilSnkChunk* from, mrv_CUtilSnkChunk* to,
                                                const mrv_CUtilStr& info) {
  if (!from || !to) return mrv_CUtilStr();
  if (from->Info == info) return to->Info;
  for (int i = 0; i < from->FieldArray.GetCnt(); ++i) {
    mrv_CUtilStr found = FieldConvertInfo(from->FieldArray.FetchAtRaw(i),
                                          to->FieldArray.FetchAtDefault(i, nullptr), info);
    if (!found.IsEmpty()) return found;
  }
  return mrv_CUtilStr();
}

mrv_CUtilStr mrv_CUtilSnkWork::FieldConvertInfo(mrv_CUtilSnkField* from, mrv_CUtilSnkField* to,
                                                const mrv_CUtilStr& info) {
  if (!from || !to) return mrv_CUtilStr();
  if (from->Info == info) return to->Info;
  for (int j = 0; j < from->ChunkArray.GetCnt(); ++j) {
    mrv_CUtilStr found = ChunkConvertInfo(from->ChunkArray.FetchAtRaw(j),
                                          to->ChunkArray.FetchAtDefault(j, nullptr), info);
    if (!found.IsEmpty()) return found;
  }
  return mrv_CUtilStr();
}
