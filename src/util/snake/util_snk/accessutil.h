#pragma once

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_str.h"
#include "util/geo/util_vec.h"
#include "util/snake/util_snk.h"

// Typed values beyond the plain kinds: a character, and the geometry
// types as runs of floats in their storage order. Each value starts as
// the default and is replaced only when the field has the right shape; a
// wrong shape is reported (error-or-throw) with the field's Info as info 0,
// a null field is not. info is not written: it is there so that these
// read like the other getters.
class MRV_UTIL_API mrv_CUtilSnkAccessUtil {
 public:
  mrv_CUtilSnkAccessUtil() = delete;

  // A single string of exactly one character: its code point. An empty
  // string gives 0 without a report.
  static void GetChar(mrv_CUtilStr& info, int& value, mrv_CUtilMsgHandler* handler,
                      const mrv_CUtilSnkField* field, int defaultValue);
  static int GetChar(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field,
                     int defaultValue);

  // Only floats, exactly 3, 9, 4, 4 and 16.
  static void GetVec3f(mrv_CUtilStr& info, mrv_CUtilVec3<float>& value,
                       mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field,
                       const mrv_CUtilVec3<float>& defaultValue);
  static mrv_CUtilVec3<float> GetVec3f(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field,
                                       const mrv_CUtilVec3<float>& defaultValue);
  static void GetMat3x3f(mrv_CUtilStr& info, mrv_CUtilMat3x3<float>& value,
                         mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field,
                         const mrv_CUtilMat3x3<float>& defaultValue);
  static mrv_CUtilMat3x3<float> GetMat3x3f(mrv_CUtilMsgHandler* handler,
                                           const mrv_CUtilSnkField* field,
                                           const mrv_CUtilMat3x3<float>& defaultValue);
  static void GetQuatf(mrv_CUtilStr& info, mrv_CUtilQuat<float>& value,
                       mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field,
                       const mrv_CUtilQuat<float>& defaultValue);
  static mrv_CUtilQuat<float> GetQuatf(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field,
                                       const mrv_CUtilQuat<float>& defaultValue);
  static void GetVec4f(mrv_CUtilStr& info, mrv_CUtilVec4<float>& value,
                       mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field,
                       const mrv_CUtilVec4<float>& defaultValue);
  static mrv_CUtilVec4<float> GetVec4f(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field,
                                       const mrv_CUtilVec4<float>& defaultValue);
  static void GetMat4x4f(mrv_CUtilStr& info, mrv_CUtilMat4x4<float>& value,
                         mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field,
                         const mrv_CUtilMat4x4<float>& defaultValue);
  static mrv_CUtilMat4x4<float> GetMat4x4f(mrv_CUtilMsgHandler* handler,
                                           const mrv_CUtilSnkField* field,
                                           const mrv_CUtilMat4x4<float>& defaultValue);
};
