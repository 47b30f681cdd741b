/*
 * Looks up fields in a chunk, checks which kind of values a field holds, and reads or replaces
 * those values. A field has four arrays, for integers, floats, strings and chunks, and its shape
 * is judged purely by which of them are filled and how far. The public shape functions only name a
 * Kind and pass on to the helpers in the unnamed namespace, where the Is helpers answer quietly
 * and the Check helpers also report a mismatch. A getter sets its default or empties its result,
 * notes the field's Info, and takes the value only after its Check has passed. A setter clears all
 * four arrays first, so that the field ends up with one kind at most.
 */
#include "util/snake/util_snk_access.h"

#include "util/base/util_strutil.h"

namespace {

// Infos of the shape messages: the field's Info, its Name, and for the
// multi checks the count asked for.
constexpr char c_codeOnlyInt[] = "util/snake/util_snk_access.field_only_int";
constexpr char c_templOnlyInt[] = "Field \"[1]\" has not only integers.";
constexpr char c_codeOnlyFloat[] = "util/snake/util_snk_access.field_only_float";
constexpr char c_templOnlyFloat[] = "Field \"[1]\" has not only floats.";
constexpr char c_codeOnlyStr[] = "util/snake/util_snk_access.field_only_str";
constexpr char c_templOnlyStr[] = "Field \"[1]\" has not only strings.";
constexpr char c_codeOnlyChunk[] = "util/snake/util_snk_access.field_only_chunk";
constexpr char c_templOnlyChunk[] = "Field \"[1]\" has not only chunks.";
constexpr char c_codeMultiInt[] = "util/snake/util_snk_access.field_multi_int";
// The count asked for arrives as text in info 2, so a request for 3 gives "has not exactly 3
// integers".
constexpr char c_templMultiInt[] = "Field \"[1]\" has not exactly [2] integers.";
constexpr char c_codeMultiFloat[] = "util/snake/util_snk_access.field_multi_float";
constexpr char c_templMultiFloat[] = "Field \"[1]\" has not exactly [2] floats.";
constexpr char c_codeMultiStr[] = "util/snake/util_snk_access.field_multi_str";
constexpr char c_templMultiStr[] = "Field \"[1]\" has not extactly [2] strings.";
constexpr char c_codeMultiChunk[] = "util/snake/util_snk_access.field_multi_chunk";
constexpr char c_templMultiChunk[] = "Field \"[1]\" has not exactly [2] chunks.";
constexpr char c_codeSingleInt[] = "util/snake/util_snk_access.field_single_int";
constexpr char c_templSingleInt[] = "Field \"[1]\" has not exacly one integer.";
constexpr char c_codeSingleFloat[] = "util/snake/util_snk_access.field_single_float";
constexpr char c_templSingleFloat[] = "Field \"[1]\" has not exactly one float.";
constexpr char c_codeSingleStr[] = "util/snake/util_snk_access.field_single_str";
constexpr char c_templSingleStr[] = "Field \"[1]\" has not exactly one string.";
constexpr char c_codeSingleChunk[] = "util/snake/util_snk_access.field_single_chunk";
constexpr char c_templSingleChunk[] = "Field \"[1]\" has not exactly one chunk.";
// Infos: the further field's Info, the name, the first field's Info.
constexpr char c_codeMultiple[] = "util/snake/util_snk_access.field_multiple";
// The error is placed at the further field, and info 2 points back to the first one, which is the
// one kept.
constexpr char c_templMultiple[] = "Field \"[1]\" already defined at '[2]'.";
// Infos: the chunk's Info, the name asked for.
constexpr char c_codeNotFound[] = "util/snake/util_snk_access.field_not_found";
// There is no field to take an Info from, so the error is placed at the chunk that was searched.
constexpr char c_templNotFound[] = "Required field \"[1]\" not found in this chunk.";
// Infos: the field's Info, its Name.
constexpr char c_codeBoolVal[] = "util/snake/util_snk_access.field_boolval";
constexpr char c_templBoolVal[] = "Field \"[1]\" is not valid boolean value 0 or 1.";

// The values double as row numbers of c_shapeMsgs and as the range of the loop in IsOnly.
// c_kindCnt must stay last, and a new kind needs its row in the table and its case in CntOf.
enum Kind { c_kindInt, c_kindFloat, c_kindStr, c_kindChunk, c_kindCnt };

// One code and text pair for each of the three Check helpers, so that a helper needs just the kind
// to find its message.
struct ShapeMsgs {
  const char* codeOnly;
  const char* templOnly;
  const char* codeMulti;
  const char* templMulti;
  const char* codeSingle;
  const char* templSingle;
};

// The rows must follow the order of Kind, as they are picked by index. A row left out at the end
// would still compile and leave null pointers.
constexpr ShapeMsgs c_shapeMsgs[c_kindCnt] = {
    {c_codeOnlyInt, c_templOnlyInt, c_codeMultiInt, c_templMultiInt, c_codeSingleInt,
     c_templSingleInt},
    {c_codeOnlyFloat, c_templOnlyFloat, c_codeMultiFloat, c_templMultiFloat, c_codeSingleFloat,
     c_templSingleFloat},
    {c_codeOnlyStr, c_templOnlyStr, c_codeMultiStr, c_templMultiStr, c_codeSingleStr,
     c_templSingleStr},
    {c_codeOnlyChunk, c_templOnlyChunk, c_codeMultiChunk, c_templMultiChunk, c_codeSingleChunk,
     c_templSingleChunk},
};

// Lets the shape helpers treat the four differently typed arrays alike. The default branch stands
// for chunks, so a kind without its own case would be counted as chunks. field must not be null.
int CntOf(const mrv_CUtilSnkField* field, Kind kind) {
  switch (kind) {
    case c_kindInt:
      return field->IntArray.GetCnt();
    case c_kindFloat:
      return field->FloatArray.GetCnt();
    case c_kindStr:
      return field->StrArray.GetCnt();
    default:
      return field->ChunkArray.GetCnt();
  }
}

// Holds when the arrays of the other kinds are empty; the array of the asked kind is not looked
// at. A field with no values at all therefore passes for every kind, while a null field passes for
// none.
bool IsOnly(const mrv_CUtilSnkField* field, Kind kind) {
  if (!field) return false;
  for (int k = 0; k < c_kindCnt; ++k) {
    if (k != kind && CntOf(field, static_cast<Kind>(k)) != 0) return false;
  }
  return true;
}

// The count alone would not do: a field with one integer and one string has one integer but is not
// a single integer. With n as 0 this holds for a field without any values.
bool IsMulti(const mrv_CUtilSnkField* field, Kind kind, int n) {
  return IsOnly(field, kind) && CntOf(field, kind) == n;
}

void Raise(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field, const char* code,
           const char* templ) {
  mrv_UtilSnkErrorOrThrow(handler, mrv_CUtilSnkError(code, templ, {field->Info, field->Name}));
}

// False has two meanings here: a null field, which is not reported, and a wrong shape, which is.
// The silence on null lets the result of GetField go straight into a getter, where a missing
// optional field simply gives the default.
bool CheckOnly(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field, Kind kind) {
  if (!field) return false;
  if (IsOnly(field, kind)) return true;
  Raise(handler, field, c_shapeMsgs[kind].codeOnly, c_shapeMsgs[kind].templOnly);
  return false;
}

// Builds its error here and not through Raise because the text needs the count as a third info.
bool CheckMulti(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field, Kind kind, int n) {
  if (!field) return false;
  if (IsMulti(field, kind, n)) return true;
  mrv_UtilSnkErrorOrThrow(
      handler, mrv_CUtilSnkError(c_shapeMsgs[kind].codeMulti, c_shapeMsgs[kind].templMulti,
                                 {field->Info, field->Name, mrv_CUtilStrUtil::StrOfInt(n)}));
  return false;
}

// Same test as CheckMulti with 1, but with a message of its own that needs no count.
bool CheckSingle(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field, Kind kind) {
  if (!field) return false;
  if (IsMulti(field, kind, 1)) return true;
  Raise(handler, field, c_shapeMsgs[kind].codeSingle, c_shapeMsgs[kind].templSingle);
  return false;
}

// The value getters: info is the examined field's, the value the default
// unless the shape holds.
void SetInfoOf(mrv_CUtilStr& info, const mrv_CUtilSnkField* field) {
  // A null field leaves info as it was, so a caller can keep the place it had before, such as the
  // chunk's Info from GetField.
  if (field) info = field->Info;
}

}  // namespace

// --- shapes ------------------------------------------------------------------

bool mrv_CUtilSnkAccess::IsEmpty(const mrv_CUtilSnkField* field) {
  // A null field is not empty: the answer is true only for a field that exists and has no values.
  return field && field->IntArray.IsEmpty() && field->FloatArray.IsEmpty() &&
         field->StrArray.IsEmpty() && field->ChunkArray.IsEmpty();
}

// True for an empty field too. Code that needs at least one value has to test the count as well or
// use the multi form.
bool mrv_CUtilSnkAccess::IsOnlyInt(const mrv_CUtilSnkField* field) {
  return IsOnly(field, c_kindInt);
}
bool mrv_CUtilSnkAccess::IsOnlyFloat(const mrv_CUtilSnkField* field) {
  return IsOnly(field, c_kindFloat);
}
bool mrv_CUtilSnkAccess::IsOnlyStr(const mrv_CUtilSnkField* field) {
  return IsOnly(field, c_kindStr);
}
bool mrv_CUtilSnkAccess::IsOnlyChunk(const mrv_CUtilSnkField* field) {
  return IsOnly(field, c_kindChunk);
}
bool mrv_CUtilSnkAccess::IsMultiInt(const mrv_CUtilSnkField* field, int n) {
  return IsMulti(field, c_kindInt, n);
}
// Integers do not count as floats: two floats and one integer are not three floats.
bool mrv_CUtilSnkAccess::IsMultiFloat(const mrv_CUtilSnkField* field, int n) {
  return IsMulti(field, c_kindFloat, n);
}
bool mrv_CUtilSnkAccess::IsMultiStr(const mrv_CUtilSnkField* field, int n) {
  return IsMulti(field, c_kindStr, n);
}
bool mrv_CUtilSnkAccess::IsMultiChunk(const mrv_CUtilSnkField* field, int n) {
  return IsMulti(field, c_kindChunk, n);
}

// The Check functions return true when the values can be read. After false the caller must not
// touch the arrays by index, since the report may have come back without a throw.
bool mrv_CUtilSnkAccess::CheckOnlyInt(mrv_CUtilMsgHandler* handler,
                                      const mrv_CUtilSnkField* field) {
  return CheckOnly(handler, field, c_kindInt);
}
bool mrv_CUtilSnkAccess::CheckOnlyFloat(mrv_CUtilMsgHandler* handler,
                                        const mrv_CUtilSnkField* field) {
  return CheckOnly(handler, field, c_kindFloat);
}
bool mrv_CUtilSnkAccess::CheckOnlyStr(mrv_CUtilMsgHandler* handler,
                                      const mrv_CUtilSnkField* field) {
  return CheckOnly(handler, field, c_kindStr);
}
bool mrv_CUtilSnkAccess::CheckOnlyChunk(mrv_CUtilMsgHandler* handler,
                                        const mrv_CUtilSnkField* field) {
  return CheckOnly(handler, field, c_kindChunk);
}
bool mrv_CUtilSnkAccess::CheckMultiInt(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field,
                                       int n) {
  return CheckMulti(handler, field, c_kindInt, n);
}
bool mrv_CUtilSnkAccess::CheckMultiFloat(mrv_CUtilMsgHandler* handler,
                                         const mrv_CUtilSnkField* field, int n) {
  return CheckMulti(handler, field, c_kindFloat, n);
}
bool mrv_CUtilSnkAccess::CheckMultiStr(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field,
                                       int n) {
  return CheckMulti(handler, field, c_kindStr, n);
}
bool mrv_CUtilSnkAccess::CheckMultiChunk(mrv_CUtilMsgHandler* handler,
                                         const mrv_CUtilSnkField* field, int n) {
  return CheckMulti(handler, field, c_kindChunk, n);
}
// After true, element 0 of IntArray exists, which is what GetInt and GetBool rely on when they
// read it without a further test.
bool mrv_CUtilSnkAccess::CheckSingleInt(mrv_CUtilMsgHandler* handler,
                                        const mrv_CUtilSnkField* field) {
  return CheckSingle(handler, field, c_kindInt);
}
bool mrv_CUtilSnkAccess::CheckSingleFloat(mrv_CUtilMsgHandler* handler,
                                          const mrv_CUtilSnkField* field) {
  return CheckSingle(handler, field, c_kindFloat);
}
bool mrv_CUtilSnkAccess::CheckSingleStr(mrv_CUtilMsgHandler* handler,
                                        const mrv_CUtilSnkField* field) {
  return CheckSingle(handler, field, c_kindStr);
}
bool mrv_CUtilSnkAccess::CheckSingleChunk(mrv_CUtilMsgHandler* handler,
                                          const mrv_CUtilSnkField* field) {
  return CheckSingle(handler, field, c_kindChunk);
}

// --- getters -----------------------------------------------------------------

// Null entries (left by growing the field array past its end) are no
// fields and have no name.
void mrv_CUtilSnkAccess::GetField(mrv_CUtilStr& info, mrv_CUtilPtr<mrv_CUtilSnkField>& field,
                                  mrv_CUtilMsgHandler* handler, mrv_CUtilSnkChunk* chunk,
                                  const mrv_CUtilStr& name, bool required) {
  // Both results are reset first, so nothing from an earlier call survives, not even when the
  // chunk is null.
  field.Reset();
  info.Reset();
  // Without a chunk there is no place to report, so even a required field is passed over quietly.
  if (!chunk) return;
  // Stands until a field is found, so a caller that gets no field still has the chunk's place for
  // its own messages.
  info = chunk->Info;
  for (int i = 0; i < chunk->FieldArray.GetCnt(); ++i) {
    mrv_CUtilSnkField* candidate = chunk->FieldArray.FetchAtRaw(i);
    // The null test has to come first, as the name is read through the pointer.
    if (!candidate || candidate->Name.Compare(name) != 0) continue;
    // The first match wins and the loop goes on only to find duplicates. With three fields of one
    // name the first is returned and the second and third are each reported against it.
    if (!field) {
      field = candidate;
      continue;
    }
    mrv_UtilSnkErrorOrThrow(handler, mrv_CUtilSnkError(c_codeMultiple, c_templMultiple,
                                                       {candidate->Info, name, field->Info}));
  }
  // Reached after duplicates too if their reports came back, so the caller still gets the first
  // field and its Info.
  if (field) {
    info = field->Info;
  } else if (required) {
    mrv_UtilSnkErrorOrThrow(
        handler, mrv_CUtilSnkError(c_codeNotFound, c_templNotFound, {chunk->Info, name}));
  }
}

mrv_CUtilPtr<mrv_CUtilSnkField> mrv_CUtilSnkAccess::GetField(mrv_CUtilMsgHandler* handler,
                                                             mrv_CUtilSnkChunk* chunk,
                                                             const mrv_CUtilStr& name,
                                                             bool required) {
  mrv_CUtilStr info;
  mrv_CUtilPtr<mrv_CUtilSnkField> field;
  GetField(info, field, handler, chunk, name, required);
  return field;
}

// chunk is null afterwards if the field is null or does not hold exactly one chunk. info is set
// before the check, so it names the field even when the check fails.
void mrv_CUtilSnkAccess::GetChunk(mrv_CUtilStr& info, mrv_CUtilPtr<mrv_CUtilSnkChunk>& chunk,
                                  mrv_CUtilMsgHandler* handler, mrv_CUtilSnkField* field) {
  chunk.Reset();
  SetInfoOf(info, field);
  if (CheckSingleChunk(handler, field)) chunk = field->ChunkArray.FetchAtRaw(0);
}

mrv_CUtilPtr<mrv_CUtilSnkChunk> mrv_CUtilSnkAccess::GetChunk(mrv_CUtilMsgHandler* handler,
                                                             mrv_CUtilSnkField* field) {
  mrv_CUtilStr info;
  mrv_CUtilPtr<mrv_CUtilSnkChunk> chunk;
  GetChunk(info, chunk, handler, field);
  return chunk;
}

void mrv_CUtilSnkAccess::GetChunkArray(mrv_CUtilStr& info,
                                       mrv_CUtilPtrArray<mrv_CUtilSnkChunk>& result,
                                       mrv_CUtilMsgHandler* handler, mrv_CUtilSnkField* field) {
  result.Reset();
  SetInfoOf(info, field);
  // A field with no values passes, so an empty result can come from an empty field without a
  // report, or from a wrong shape with one.
  if (CheckOnlyChunk(handler, field)) result = field->ChunkArray;
}

void mrv_CUtilSnkAccess::GetChunkArray(mrv_CUtilPtrArray<mrv_CUtilSnkChunk>& result,
                                       mrv_CUtilMsgHandler* handler, mrv_CUtilSnkField* field) {
  mrv_CUtilStr info;
  GetChunkArray(info, result, handler, field);
}

// The default stays for a null field, for several integers, and for an integer mixed with other
// kinds; just the last two are reported.
void mrv_CUtilSnkAccess::GetInt(mrv_CUtilStr& info, int& value, mrv_CUtilMsgHandler* handler,
                                const mrv_CUtilSnkField* field, int defaultValue) {
  value = defaultValue;
  SetInfoOf(info, field);
  if (CheckSingleInt(handler, field)) value = field->IntArray.GetAtRaw(0);
}

int mrv_CUtilSnkAccess::GetInt(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field,
                               int defaultValue) {
  mrv_CUtilStr info;
  int value;
  GetInt(info, value, handler, field, defaultValue);
  return value;
}

// An integer is not converted: a field holding the integer 2 is reported and gives the default.
void mrv_CUtilSnkAccess::GetFloat(mrv_CUtilStr& info, float& value, mrv_CUtilMsgHandler* handler,
                                  const mrv_CUtilSnkField* field, float defaultValue) {
  value = defaultValue;
  SetInfoOf(info, field);
  if (CheckSingleFloat(handler, field)) value = field->FloatArray.GetAtRaw(0);
}

float mrv_CUtilSnkAccess::GetFloat(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field,
                                   float defaultValue) {
  mrv_CUtilStr info;
  float value;
  GetFloat(info, value, handler, field, defaultValue);
  return value;
}

void mrv_CUtilSnkAccess::GetStr(mrv_CUtilStr& info, mrv_CUtilStr& value,
                                mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field,
                                const mrv_CUtilStr& defaultValue) {
  value = defaultValue;
  SetInfoOf(info, field);
  if (CheckSingleStr(handler, field)) value = field->StrArray.GetAtRaw(0);
}

mrv_CUtilStr mrv_CUtilSnkAccess::GetStr(mrv_CUtilMsgHandler* handler,
                                        const mrv_CUtilSnkField* field,
                                        const mrv_CUtilStr& defaultValue) {
  mrv_CUtilStr info;
  mrv_CUtilStr value;
  GetStr(info, value, handler, field, defaultValue);
  return value;
}

// A boolean is kept as a single integer, so a string or a float is a wrong shape and gives the
// default.
void mrv_CUtilSnkAccess::GetBool(mrv_CUtilStr& info, bool& value, mrv_CUtilMsgHandler* handler,
                                 const mrv_CUtilSnkField* field, bool defaultValue) {
  value = defaultValue;
  SetInfoOf(info, field);
  if (!CheckSingleInt(handler, field)) return;
  const int stored = field->IntArray.GetAtRaw(0);
  // Set before the range is reported, so a stored 7 gives true together with the error and does
  // not go back to the default.
  value = stored != 0;
  if (stored != 0 && stored != 1) Raise(handler, field, c_codeBoolVal, c_templBoolVal);
}

bool mrv_CUtilSnkAccess::GetBool(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field,
                                 bool defaultValue) {
  mrv_CUtilStr info;
  bool value;
  GetBool(info, value, handler, field, defaultValue);
  return value;
}

// There is no default for arrays: on a null field or a wrong shape the result is empty. result
// must not be the field's own array, which the reset would empty before it is read.
void mrv_CUtilSnkAccess::GetIntArray(mrv_CUtilStr& info, mrv_CUtilArray<int>& result,
                                     mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field) {
  result.Reset();
  SetInfoOf(info, field);
  if (CheckOnlyInt(handler, field)) result = field->IntArray;
}

void mrv_CUtilSnkAccess::GetIntArray(mrv_CUtilArray<int>& result, mrv_CUtilMsgHandler* handler,
                                     const mrv_CUtilSnkField* field) {
  mrv_CUtilStr info;
  GetIntArray(info, result, handler, field);
}

// Takes any number of floats, including none; where the length matters, CheckMultiFloat has to be
// called as well.
void mrv_CUtilSnkAccess::GetFloatArray(mrv_CUtilStr& info, mrv_CUtilArray<float>& result,
                                       mrv_CUtilMsgHandler* handler,
                                       const mrv_CUtilSnkField* field) {
  result.Reset();
  SetInfoOf(info, field);
  if (CheckOnlyFloat(handler, field)) result = field->FloatArray;
}

void mrv_CUtilSnkAccess::GetFloatArray(mrv_CUtilArray<float>& result, mrv_CUtilMsgHandler* handler,
                                       const mrv_CUtilSnkField* field) {
  mrv_CUtilStr info;
  GetFloatArray(info, result, handler, field);
}

// One string gives an array of length 1, so a field written by SetStr can be read here as well as
// by GetStr.
void mrv_CUtilSnkAccess::GetStrArray(mrv_CUtilStr& info, mrv_CUtilArray<mrv_CUtilStr>& result,
                                     mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field) {
  result.Reset();
  SetInfoOf(info, field);
  if (CheckOnlyStr(handler, field)) result = field->StrArray;
}

void mrv_CUtilSnkAccess::GetStrArray(mrv_CUtilArray<mrv_CUtilStr>& result,
                                     mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field) {
  mrv_CUtilStr info;
  GetStrArray(info, result, handler, field);
}

// --- setters -----------------------------------------------------------------

void mrv_CUtilSnkAccess::Clear(mrv_CUtilSnkField* field) {
  // Just the values go; Name and Info stay, so the field is still found under its name. The null
  // test here does not spare the setters theirs, as they use the field again after the call.
  if (!field) return;
  field->IntArray.Reset();
  field->FloatArray.Reset();
  field->StrArray.Reset();
  field->ChunkArray.Reset();
}

// The value is taken before the field is cleared: it may be the field's own.
void mrv_CUtilSnkAccess::SetInt(mrv_CUtilSnkField* field, int value) {
  // Emptying all four arrays and not just IntArray is what makes CheckSingleInt pass afterwards,
  // whatever kind the field held before.
  Clear(field);
  if (field) field->IntArray.InsertBack(value);
}

void mrv_CUtilSnkAccess::SetFloat(mrv_CUtilSnkField* field, float value) {
  Clear(field);
  if (field) field->FloatArray.InsertBack(value);
}

void mrv_CUtilSnkAccess::SetStr(mrv_CUtilSnkField* field, const mrv_CUtilStr& value) {
  // value may refer to an element of this field's StrArray, which Clear removes; the copy keeps
  // the text for the insert.
  const mrv_CUtilStr kept = value;
  Clear(field);
  if (field) field->StrArray.InsertBack(kept);
}

// Stores just 1 or 0, the two values GetBool takes without a report.
void mrv_CUtilSnkAccess::SetBool(mrv_CUtilSnkField* field, bool value) {
  SetInt(field, value ? 1 : 0);
}

void mrv_CUtilSnkAccess::SetChunk(mrv_CUtilSnkField* field, mrv_CUtilSnkChunk* chunk) {
  // The chunk may be held by this very field. kept holds on to it while Clear drops the field's
  // entry, so that the pointer is still good for the insert.
  const mrv_CUtilPtr<mrv_CUtilSnkChunk> kept(chunk);
  Clear(field);
  if (field) field->ChunkArray.InsertBack(kept);
}

void mrv_CUtilSnkAccess::SetIntArray(mrv_CUtilSnkField* field, const mrv_CUtilArray<int>& values) {
  // values may be the field's own IntArray, which would be empty after Clear. An empty array is
  // allowed and leaves a field for which IsEmpty is true.
  mrv_CUtilArray<int> kept = values;
  Clear(field);
  if (field) field->IntArray = kept;
}

void mrv_CUtilSnkAccess::SetFloatArray(mrv_CUtilSnkField* field,
                                       const mrv_CUtilArray<float>& values) {
  mrv_CUtilArray<float> kept = values;
  Clear(field);
  if (field) field->FloatArray = kept;
}

void mrv_CUtilSnkAccess::SetStrArray(mrv_CUtilSnkField* field,
                                     const mrv_CUtilArray<mrv_CUtilStr>& values) {
  // Copied as a whole for the same reason: setting a field to its own StrArray must leave it
  // unchanged.
  mrv_CUtilArray<mrv_CUtilStr> kept = values;
  Clear(field);
  if (field) field->StrArray = kept;
}

void mrv_CUtilSnkAccess::SetChunkArray(mrv_CUtilSnkField* field,
                                       const mrv_CUtilPtrArray<mrv_CUtilSnkChunk>& chunks) {
  // Besides the list itself, kept holds the chunks in it across Clear, as SetChunk does for one.
  mrv_CUtilPtrArray<mrv_CUtilSnkChunk> kept = chunks;
  Clear(field);
  if (field) field->ChunkArray = kept;
}

// Sets or clears all bits of mask and leaves the others alone. With props 5, mask 2 and on true
// the result is 7; with props 5, mask 4 and on false it is 1.
void mrv_CUtilSnkAccess::BoolIntoProp(int& props, int mask, bool on) {
  props = on ? props | mask : props & ~mask;
}
