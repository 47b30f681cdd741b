/*
 * Makes one new field per call and puts it at the end of a chunk's FieldArray. The public methods
 * differ only in the small lambda they hand to the Append template, which does the shared work:
 * null test, creation, Info and Name, filling, insertion. Each lambda touches just one of the
 * field's value arrays, so a field built here holds a single kind of value.
 */
#include "util/snake/util_snk_append.h"

#include "util/base/util_ptr.h"

namespace {

// The new field is appended once it is filled; the chunk then holds it.
template <class Fill>
void Append(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info, const mrv_CUtilStr& name,
            Fill fill) {
  if (!chunk) return;
  const auto field = mrv_UtilNewPtr<mrv_CUtilSnkField>();
  field->Info = info;
  field->Name = name;
  // Runs at once, within the caller's call, so the lambdas may capture their arguments by
  // reference.
  fill(*field);
  // Inserting last means that an exception from the filling leaves the chunk's field list as it
  // was.
  chunk->FieldArray.InsertBack(field);
}

}  // namespace

void mrv_CUtilSnkAppend::AppendInt(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info,
                                   const mrv_CUtilStr& name, int value) {
  // One value gives the shape that mrv_CUtilSnkAccess calls single.
  Append(chunk, info, name, [&](mrv_CUtilSnkField& f) { f.IntArray.InsertBack(value); });
}

void mrv_CUtilSnkAppend::AppendFloat(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info,
                                     const mrv_CUtilStr& name, float value) {
  Append(chunk, info, name, [&](mrv_CUtilSnkField& f) { f.FloatArray.InsertBack(value); });
}

void mrv_CUtilSnkAppend::AppendStr(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info,
                                   const mrv_CUtilStr& name, const mrv_CUtilStr& value) {
  Append(chunk, info, name, [&](mrv_CUtilSnkField& f) { f.StrArray.InsertBack(value); });
}

void mrv_CUtilSnkAppend::AppendChunk(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info,
                                     const mrv_CUtilStr& name, mrv_CUtilSnkChunk* value) {
  // As the chunk is shared, value must be neither the target chunk nor one that contains it, or
  // the tree would loop back on itself.
  Append(chunk, info, name, [&](mrv_CUtilSnkField& f) { f.ChunkArray.InsertBack(value); });
}

void mrv_CUtilSnkAppend::AppendIntArray(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info,
                                        const mrv_CUtilStr& name,
                                        const mrv_CUtilArray<int>& values) {
  // An empty array still appends a field, one with a name but no values.
  Append(chunk, info, name, [&](mrv_CUtilSnkField& f) { f.IntArray = values; });
}

void mrv_CUtilSnkAppend::AppendFloatArray(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info,
                                          const mrv_CUtilStr& name,
                                          const mrv_CUtilArray<float>& values) {
  Append(chunk, info, name, [&](mrv_CUtilSnkField& f) { f.FloatArray = values; });
}

void mrv_CUtilSnkAppend::AppendStrArray(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info,
                                        const mrv_CUtilStr& name,
                                        const mrv_CUtilArray<mrv_CUtilStr>& values) {
  Append(chunk, info, name, [&](mrv_CUtilSnkField& f) { f.StrArray = values; });
}

void mrv_CUtilSnkAppend::AppendChunkArray(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info,
                                          const mrv_CUtilStr& name,
                                          const mrv_CUtilPtrArray<mrv_CUtilSnkChunk>& values) {
  // All the chunks go into one field: three chunks make one field with three entries, not three
  // fields.
  Append(chunk, info, name, [&](mrv_CUtilSnkField& f) { f.ChunkArray = values; });
}

void mrv_CUtilSnkAppendUtil::AppendVec3f(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info,
                                         const mrv_CUtilStr& name,
                                         const mrv_CUtilVec3<float>& value) {
  Append(chunk, info, name, [&](mrv_CUtilSnkField& f) {
    // Only the order tells the components apart: (1, 2, 3) becomes one field whose FloatArray is
    // 1, 2, 3.
    f.FloatArray.InsertBack(value.x);
    f.FloatArray.InsertBack(value.y);
    f.FloatArray.InsertBack(value.z);
  });
}
