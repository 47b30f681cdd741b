#pragma once

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/cont/util_array.h"
#include "util/snake/util_snk.h"

// Typed values out of snake trees, and typed content into them. A field's
// shape is what kinds of values it holds and how many:
// - "only" a kind: no value of another kind (any number of that one, none
//   included);
// - "multi" n of a kind: only that kind, exactly n values;
// - "single": multi 1.
// The checks report a shape that is not met as an error (error-or-throw:
// reported with a handler, thrown as mrv_CUtilSnkError without one) whose
// info 0 is the field's Info, so that the message points at the field in
// its file. A null field or chunk is never reported: predicates and checks
// give false, getters their default or nothing, setters do nothing. A
// boolean is one integer, 0 or 1.
//
// The getters with an info output also give the position text of what
// they looked at: the field found, or the field examined (set before its
// check). Each has a twin without it that returns the value.
class MRV_UTIL_API mrv_CUtilSnkAccess {
 public:
  mrv_CUtilSnkAccess() = delete;

  static bool IsEmpty(const mrv_CUtilSnkField* field);
  static bool IsOnlyInt(const mrv_CUtilSnkField* field);
  static bool IsOnlyFloat(const mrv_CUtilSnkField* field);
  static bool IsOnlyStr(const mrv_CUtilSnkField* field);
  static bool IsOnlyChunk(const mrv_CUtilSnkField* field);
  static bool IsMultiInt(const mrv_CUtilSnkField* field, int n);
  static bool IsMultiFloat(const mrv_CUtilSnkField* field, int n);
  static bool IsMultiStr(const mrv_CUtilSnkField* field, int n);
  static bool IsMultiChunk(const mrv_CUtilSnkField* field, int n);
  static bool IsSingleInt(const mrv_CUtilSnkField* field) { return IsMultiInt(field, 1); }
  static bool IsSingleFloat(const mrv_CUtilSnkField* field) { return IsMultiFloat(field, 1); }
  static bool IsSingleStr(const mrv_CUtilSnkField* field) { return IsMultiStr(field, 1); }
  static bool IsSingleChunk(const mrv_CUtilSnkField* field) { return IsMultiChunk(field, 1); }

  static bool CheckOnlyInt(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field);
  static bool CheckOnlyFloat(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field);
  static bool CheckOnlyStr(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field);
  static bool CheckOnlyChunk(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field);
  // The message's info 2 is n.
  static bool CheckMultiInt(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field, int n);
  static bool CheckMultiFloat(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field, int n);
  static bool CheckMultiStr(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field, int n);
  static bool CheckMultiChunk(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field, int n);
  static bool CheckSingleInt(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field);
  static bool CheckSingleFloat(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field);
  static bool CheckSingleStr(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field);
  static bool CheckSingleChunk(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field);

  // The first field of chunk with that name; every further one is
  // reported ("already defined"), a missing one only when required. info
  // is the field's Info, or the chunk's when none was found.
  static void GetField(mrv_CUtilStr& info, mrv_CUtilPtr<mrv_CUtilSnkField>& field,
                       mrv_CUtilMsgHandler* handler, mrv_CUtilSnkChunk* chunk,
                       const mrv_CUtilStr& name, bool required);
  static mrv_CUtilPtr<mrv_CUtilSnkField> GetField(mrv_CUtilMsgHandler* handler,
                                                  mrv_CUtilSnkChunk* chunk,
                                                  const mrv_CUtilStr& name, bool required);

  // The field's single chunk, else null.
  static void GetChunk(mrv_CUtilStr& info, mrv_CUtilPtr<mrv_CUtilSnkChunk>& chunk,
                       mrv_CUtilMsgHandler* handler, mrv_CUtilSnkField* field);
  static mrv_CUtilPtr<mrv_CUtilSnkChunk> GetChunk(mrv_CUtilMsgHandler* handler,
                                                  mrv_CUtilSnkField* field);
  // result is emptied, then takes the field's chunks (shared) when it holds
  // only chunks.
  static void GetChunkArray(mrv_CUtilStr& info, mrv_CUtilPtrArray<mrv_CUtilSnkChunk>& result,
                            mrv_CUtilMsgHandler* handler, mrv_CUtilSnkField* field);
  static void GetChunkArray(mrv_CUtilPtrArray<mrv_CUtilSnkChunk>& result,
                            mrv_CUtilMsgHandler* handler, mrv_CUtilSnkField* field);

  // The single value of the field, else the default.
  static void GetInt(mrv_CUtilStr& info, int& value, mrv_CUtilMsgHandler* handler,
                     const mrv_CUtilSnkField* field, int defaultValue);
  static int GetInt(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field, int defaultValue);
  static void GetFloat(mrv_CUtilStr& info, float& value, mrv_CUtilMsgHandler* handler,
                       const mrv_CUtilSnkField* field, float defaultValue);
  static float GetFloat(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field,
                        float defaultValue);
  static void GetStr(mrv_CUtilStr& info, mrv_CUtilStr& value, mrv_CUtilMsgHandler* handler,
                     const mrv_CUtilSnkField* field, const mrv_CUtilStr& defaultValue);
  static mrv_CUtilStr GetStr(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field,
                             const mrv_CUtilStr& defaultValue);
  // Any integer but 0 is true; one other than 0 and 1 is also reported.
  static void GetBool(mrv_CUtilStr& info, bool& value, mrv_CUtilMsgHandler* handler,
                      const mrv_CUtilSnkField* field, bool defaultValue);
  static bool GetBool(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field,
                      bool defaultValue);

  // result is emptied (its storage freed), then takes a copy of the values
  // when the field holds only that kind.
  static void GetIntArray(mrv_CUtilStr& info, mrv_CUtilArray<int>& result,
                          mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field);
  static void GetIntArray(mrv_CUtilArray<int>& result, mrv_CUtilMsgHandler* handler,
                          const mrv_CUtilSnkField* field);
  static void GetFloatArray(mrv_CUtilStr& info, mrv_CUtilArray<float>& result,
                            mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field);
  static void GetFloatArray(mrv_CUtilArray<float>& result, mrv_CUtilMsgHandler* handler,
                            const mrv_CUtilSnkField* field);
  static void GetStrArray(mrv_CUtilStr& info, mrv_CUtilArray<mrv_CUtilStr>& result,
                          mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field);
  static void GetStrArray(mrv_CUtilArray<mrv_CUtilStr>& result, mrv_CUtilMsgHandler* handler,
                          const mrv_CUtilSnkField* field);

  // The setters replace the whole content; Name and Info stay.
  static void Clear(mrv_CUtilSnkField* field);
  static void SetInt(mrv_CUtilSnkField* field, int value);
  static void SetFloat(mrv_CUtilSnkField* field, float value);
  static void SetStr(mrv_CUtilSnkField* field, const mrv_CUtilStr& value);
  static void SetBool(mrv_CUtilSnkField* field, bool value);
  // The chunk is shared and must not be null.
  static void SetChunk(mrv_CUtilSnkField* field, mrv_CUtilSnkChunk* chunk);
  static void SetIntArray(mrv_CUtilSnkField* field, const mrv_CUtilArray<int>& values);
  static void SetFloatArray(mrv_CUtilSnkField* field, const mrv_CUtilArray<float>& values);
  static void SetStrArray(mrv_CUtilSnkField* field, const mrv_CUtilArray<mrv_CUtilStr>& values);
  // The same chunks, shared.
  static void SetChunkArray(mrv_CUtilSnkField* field,
                            const mrv_CUtilPtrArray<mrv_CUtilSnkChunk>& chunks);

  // Sets the bits of mask in props when on, clears them otherwise.
  static void BoolIntoProp(int& props, int mask, bool on);
};
