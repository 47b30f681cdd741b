/*
 * Reads one character or a fixed-size geometry value out of a field and falls back to a default
 * given by the caller. The geometry getters pass their value type and their own code and text to
 * GetFloats, which derives the number of floats from the type, lets mrv_CUtilSnkAccess check the
 * shape and then copies the floats in one go. GetChar checks for a single string itself and
 * decodes it. Failures go through Raise, which may throw or come back, so the result holds the
 * default before the first check is made.
 */
#include "util/snake/util_snk/accessutil.h"

#include <cstring>
#include <type_traits>

#include "util/base/util_unicodestr.h"
#include "util/snake/util_snk_access.h"

namespace {

// Infos: the field's Info, its Name.
constexpr char c_codeCharType[] = "util/snake/util_snk/accessutil.char_type";
// The number in brackets picks an info by its position, counted from 0. Info is 0 and Name is 1,
// so the text shows the name while the Info only travels along with the error.
constexpr char c_templCharType[] = "Field \"[1]\" has not a single string.";
constexpr char c_codeCharNotSingle[] = "util/snake/util_snk/accessutil.char_not_single";
constexpr char c_templCharNotSingle[] = "String \"[1]\" has not a single character. ";
constexpr char c_codeVec3fType[] = "util/snake/util_snk/accessutil.vec3f_type";
constexpr char c_templVec3fType[] = "Field \"[1]\" has not three float values.";
constexpr char c_codeMat3x3fType[] = "util/snake/util_snk/accessutil.mat3x3f_type";
constexpr char c_templMat3x3fType[] = "Field \"[1]\" has not nine float values.";
constexpr char c_codeQuatfType[] = "util/snake/util_snk/accessutil.quatf_type";
constexpr char c_templQuatfType[] = "Field \"[1]\" has not four float values.";
constexpr char c_codeVec4fComp[] = "util/snake/util_snk/accessutil.vec4f_comp";
constexpr char c_templVec4fComp[] = "Field \"[1]\" has not four float values.";
constexpr char c_codeMat4x4fComp[] = "util/snake/util_snk/accessutil.mat4x4f_comp";
constexpr char c_templMat4x4fComp[] = "Field \"[1]\" has not sixteen float values.";

// Reads field without a test, so callers must have ruled out null. The call can come back, and
// each caller then has to leave by itself with the default still in place.
void Raise(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field, const char* code,
           const char* templ) {
  mrv_UtilSnkErrorOrThrow(handler, mrv_CUtilSnkError(code, templ, {field->Info, field->Name}));
}

// A geometry value is its floats in storage order, nothing else.
template <class T>
void GetFloats(T& value, mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field,
               const T& defaultValue, const char* code, const char* templ) {
  // The count below is taken from the size of T, and the bytes are written straight into it.
  // Padding inside T would be counted as further floats and would ask for a longer field than T
  // has components.
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(float) == 0);
  // With 4-byte floats, a T of 12 bytes gives 3 and one of 64 bytes gives 16.
  constexpr int c_cnt = sizeof(T) / sizeof(float);
  // Assigned ahead of the checks, so that a null field, a reported error and a throw all leave the
  // default behind.
  value = defaultValue;
  if (!field) return;
  // The field must hold exactly c_cnt floats and nothing of another kind: for a count of 3, three
  // floats and one integer fail just as four floats do.
  if (!mrv_CUtilSnkAccess::IsMultiFloat(field, c_cnt)) {
    Raise(handler, field, code, templ);
    return;
  }
  // The check above guarantees that element 0 exists and that the floats add up to sizeof(T)
  // bytes. The copy relies on the array keeping its elements side by side.
  std::memcpy(&value, &field->FloatArray.GetAtRaw(0), sizeof(T));
}

// Returning form for the getters without info. T must be default constructible; whatever it starts
// with is overwritten by the default in the call below.
template <class T>
T GetFloats(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field, const T& defaultValue,
            const char* code, const char* templ) {
  T value;
  GetFloats(value, handler, field, defaultValue, code, templ);
  return value;
}

}  // namespace

// A sequence that does not decode is not one character either.
void mrv_CUtilSnkAccessUtil::GetChar(mrv_CUtilStr&, int& value, mrv_CUtilMsgHandler* handler,
                                     const mrv_CUtilSnkField* field, int defaultValue) {
  value = defaultValue;
  if (!field) return;
  // Two strings, or one string next to an integer, end here; only the content of a lone string is
  // looked at further down.
  if (!mrv_CUtilSnkAccess::IsSingleStr(field)) {
    Raise(handler, field, c_codeCharType, c_templCharType);
    return;
  }
  const mrv_CUtilStr& text = field->StrArray.GetAtRaw(0);
  int pos = 0;
  // Parse moves pos behind what it has read, which is how the next test can tell whether text is
  // left over.
  const int ch = mrv_CUtilUnicodeStr::Parse(text, pos);
  // A negative result stands for a sequence that does not decode. For "ab" the first call reads
  // 'a' and leaves pos at 1 of 2, so the string is reported and the default stays.
  if (ch < 0 || pos < text.GetLen()) {
    Raise(handler, field, c_codeCharNotSingle, c_templCharNotSingle);
    return;
  }
  value = ch;
}

// The local info only fills the parameter. value can start unset because the other overload
// assigns the default before anything else.
int mrv_CUtilSnkAccessUtil::GetChar(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field,
                                    int defaultValue) {
  mrv_CUtilStr info;
  int value;
  GetChar(info, value, handler, field, defaultValue);
  return value;
}

void mrv_CUtilSnkAccessUtil::GetVec3f(mrv_CUtilStr&, mrv_CUtilVec3<float>& value,
                                      mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field,
                                      const mrv_CUtilVec3<float>& defaultValue) {
  GetFloats(value, handler, field, defaultValue, c_codeVec3fType, c_templVec3fType);
}

mrv_CUtilVec3<float> mrv_CUtilSnkAccessUtil::GetVec3f(mrv_CUtilMsgHandler* handler,
                                                      const mrv_CUtilSnkField* field,
                                                      const mrv_CUtilVec3<float>& defaultValue) {
  return GetFloats(handler, field, defaultValue, c_codeVec3fType, c_templVec3fType);
}

// The nine floats go in as they are stored, with no transposing, so a field written in the other
// row and column order reads as the transposed matrix.
void mrv_CUtilSnkAccessUtil::GetMat3x3f(mrv_CUtilStr&, mrv_CUtilMat3x3<float>& value,
                                        mrv_CUtilMsgHandler* handler,
                                        const mrv_CUtilSnkField* field,
                                        const mrv_CUtilMat3x3<float>& defaultValue) {
  GetFloats(value, handler, field, defaultValue, c_codeMat3x3fType, c_templMat3x3fType);
}

mrv_CUtilMat3x3<float> mrv_CUtilSnkAccessUtil::GetMat3x3f(
    mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field,
    const mrv_CUtilMat3x3<float>& defaultValue) {
  return GetFloats(handler, field, defaultValue, c_codeMat3x3fType, c_templMat3x3fType);
}

// The four floats are taken as they stand and are not normalized; a caller that needs a unit
// quaternion has to see to that itself.
void mrv_CUtilSnkAccessUtil::GetQuatf(mrv_CUtilStr&, mrv_CUtilQuat<float>& value,
                                      mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field,
                                      const mrv_CUtilQuat<float>& defaultValue) {
  GetFloats(value, handler, field, defaultValue, c_codeQuatfType, c_templQuatfType);
}

mrv_CUtilQuat<float> mrv_CUtilSnkAccessUtil::GetQuatf(mrv_CUtilMsgHandler* handler,
                                                      const mrv_CUtilSnkField* field,
                                                      const mrv_CUtilQuat<float>& defaultValue) {
  return GetFloats(handler, field, defaultValue, c_codeQuatfType, c_templQuatfType);
}

void mrv_CUtilSnkAccessUtil::GetVec4f(mrv_CUtilStr&, mrv_CUtilVec4<float>& value,
                                      mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field,
                                      const mrv_CUtilVec4<float>& defaultValue) {
  // The count is 4 as for GetQuatf, so a field of four floats passes either getter; only the
  // target type and the message differ.
  GetFloats(value, handler, field, defaultValue, c_codeVec4fComp, c_templVec4fComp);
}

mrv_CUtilVec4<float> mrv_CUtilSnkAccessUtil::GetVec4f(mrv_CUtilMsgHandler* handler,
                                                      const mrv_CUtilSnkField* field,
                                                      const mrv_CUtilVec4<float>& defaultValue) {
  return GetFloats(handler, field, defaultValue, c_codeVec4fComp, c_templVec4fComp);
}

void mrv_CUtilSnkAccessUtil::GetMat4x4f(mrv_CUtilStr&, mrv_CUtilMat4x4<float>& value,
                                        mrv_CUtilMsgHandler* handler,
                                        const mrv_CUtilSnkField* field,
                                        const mrv_CUtilMat4x4<float>& defaultValue) {
  GetFloats(value, handler, field, defaultValue, c_codeMat4x4fComp, c_templMat4x4fComp);
}

mrv_CUtilMat4x4<float> mrv_CUtilSnkAccessUtil::GetMat4x4f(
    mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkField* field,
    const mrv_CUtilMat4x4<float>& defaultValue) {
  return GetFloats(handler, field, defaultValue, c_codeMat4x4fComp, c_templMat4x4fComp);
}
