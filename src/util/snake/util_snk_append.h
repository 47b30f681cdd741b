#pragma once

#include "util/base/util_config.h"
#include "util/base/util_str.h"
#include "util/cont/util_array.h"
#include "util/geo/util_vec.h"
#include "util/snake/util_snk.h"

// Building trees field by field: each call appends one new field with the
// given Info, Name and value after the chunk's fields (also when one of
// that name is there already). A null chunk is left alone.
class MRV_UTIL_API mrv_CUtilSnkAppend {
 public:
  mrv_CUtilSnkAppend() = delete;

  static void AppendInt(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info,
                        const mrv_CUtilStr& name, int value);
  static void AppendFloat(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info,
                          const mrv_CUtilStr& name, float value);
  static void AppendStr(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info,
                        const mrv_CUtilStr& name, const mrv_CUtilStr& value);
  // The chunk is shared and must not be null.
  static void AppendChunk(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info,
                          const mrv_CUtilStr& name, mrv_CUtilSnkChunk* value);
  static void AppendIntArray(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info,
                             const mrv_CUtilStr& name, const mrv_CUtilArray<int>& values);
  static void AppendFloatArray(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info,
                               const mrv_CUtilStr& name, const mrv_CUtilArray<float>& values);
  static void AppendStrArray(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info,
                             const mrv_CUtilStr& name, const mrv_CUtilArray<mrv_CUtilStr>& values);
  // The same chunks, shared.
  static void AppendChunkArray(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info,
                               const mrv_CUtilStr& name,
                               const mrv_CUtilPtrArray<mrv_CUtilSnkChunk>& values);
};

class MRV_UTIL_API mrv_CUtilSnkAppendUtil {
 public:
  mrv_CUtilSnkAppendUtil() = delete;

  // Three floats, x, y and z, as mrv_CUtilSnkAccessUtil::GetVec3f reads them.
  static void AppendVec3f(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info,
                          const mrv_CUtilStr& name, const mrv_CUtilVec3<float>& value);
};
