/*
 * Takes the fields of a chunk by name and reports those that are repeated, missing, asked for
 * twice or left over. Assign sorts the fields into an entry table, ExtractField finds a name there
 * and clears the entry's field pointer, and CheckForUnknown reports the entries still holding one,
 * so it belongs after the last extraction. The typed methods run ExtractField and hand the field
 * with its position to a getter. A second class checks a text against enumeration names, and
 * helper functions add characters, geometry values, atoms and sorted arrays.
 */
#include "util/snake/util_snk_extract.h"

#include <cstdint>
#include <utility>

#include "util/base/util_strbuf.h"
#include "util/base/util_strdetail.h"
#include "util/base/util_strlit.h"
#include "util/cont/util_heapsort.h"
#include "util/snake/util_snk/accessutil.h"
#include "util/snake/util_snk_access.h"

namespace {

// Infos: the later field's Info, the earlier field's Info, the name; the
// second message of the pair has the two positions swapped.
constexpr char c_codeMultiple[] = "util/snake/util_snk_extract.field_multiple";
// The numbers in brackets count the infos from 0. For {laterInfo, firstInfo, name}, [1] is the
// earlier field's position and [2] the name; info 0 does not occur in the text.
constexpr char c_templMultiple[] = "Field \"[2]\" is also defined at \"[1]\".";
constexpr char c_templSicMultiple[] = "Sic: Field \"[2]\" is also defined at \"[1]\".";
// Infos: the field's Info, its name.
constexpr char c_codeUnknown[] = "util/snake/util_snk_extract.field_unknown";
constexpr char c_templUnknown[] = "Unknown field name \"[1]\".";
// Infos: the chunk's Info, the name.
constexpr char c_codeAlready[] = "util/snk/util_snk_extract.field_already_extracted";
constexpr char c_templAlready[] = "Field \"[1]\" already extracted.";
constexpr char c_codeNotFound[] = "util/snk/util_snk_extract.field_not_found";
constexpr char c_templNotFound[] = "Required field \"[1]\" not found in this chunk.";
// Infos: the value's position, the value, and the allowed names.
constexpr char c_codeEnumAllowed[] = "util/snake/util_snk_extract.enum_unknown_allowed";
constexpr char c_templEnumAllowed[] =
    "Unknown enumeration value \"[1]\". Allowed values are: [#2].";
constexpr char c_codeEnum[] = "util/snake/util_snk_extract.enum_unknown";
constexpr char c_templEnum[] = "Unknown enumeration value \"[1]\". ";

}  // namespace

// --- mrv_CUtilSnkExtract -----------------------------------------------------

mrv_CUtilSnkExtract::~mrv_CUtilSnkExtract() = default;

// cnt tells ExtractField the state: -1 for no chunk, where a missing field is passed over, and 0
// for a chunk already checked, where a required one is still an error. The entries go together
// with the chunk, because their pointers lead into it. m_info stays, so later reports still have a
// position.
void mrv_CUtilSnkExtract::Detach(int cnt) {
  m_cnt = cnt;
  m_entryCnt = 0;
  m_spill.Reset();
  m_chunk.Reset();
}

namespace {

// Pooled names are often the very same text, and most others differ in
// their first byte.
int CompareNames(const char* a, const char* b) {
  if (a == b) return 0;
  // Bytes compare as unsigned, so 0xC3 (195) comes after 'z' (122) whatever the signedness of
  // char. An empty name has 0 here and comes first. The sort in Assign and the search in
  // LowerBound share this function and so agree on the order.
  const auto x = static_cast<unsigned char>(*a);
  const auto y = static_cast<unsigned char>(*b);
  if (x != y) return x < y ? -1 : 1;
  return mrv_detail::StrCompare(a, b);
}

}  // namespace

// Null entries of the field array are no fields: they get no entry, so they
// can neither be taken nor be unknown.
void mrv_CUtilSnkExtract::Assign(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkChunk* chunk) {
  m_handler = handler;
  m_info.Reset();
  // Runs before the null test, so that a null chunk still drops the entries of the chunk before
  // and leaves the count at -1.
  Detach(-1);
  if (!chunk) return;
  // Held for its fields; the count is bookkeeping, not a change.
  m_chunk = const_cast<mrv_CUtilSnkChunk*>(chunk);
  m_info = chunk->Info;
  const int fieldCnt = chunk->FieldArray.GetCnt();
  if (fieldCnt > c_inlineCnt) m_spill.SetCnt(fieldCnt);
  CEntry* entries = Entries();
  for (int i = 0; i < fieldCnt; ++i) {
    mrv_CUtilSnkField* field = chunk->FieldArray.FetchAtRaw(i);
    // The name is a pointer into the field's own string, so a field must not be renamed between
    // Assign and Detach.
    if (field) entries[m_entryCnt++] = CEntry{field->Name.GetChars(), field};
  }
  // From here on the count is 0 or more, even for a chunk without fields, which is how
  // ExtractField tells it from no chunk at all.
  m_cnt = m_entryCnt;
  // Heap sort does not keep equal names in the order they had in the chunk, so of two fields named
  // alike either can come first in its run.
  mrv_UtilHeapSort(
      m_cnt, [&](int i, int j) { return CompareNames(entries[i].Name, entries[j].Name) < 0; },
      [&](int i, int j) { std::swap(entries[i], entries[j]); });
  // Every further field of a name is reported against the one that stays,
  // the first of its run in the sorted order.
  int kept = 0;
  // For the sorted names a, a, a, b, entries 1 and 2 are reported against entry 0, and entry 3
  // moves kept on to 3. The repeated entries keep their names and places, so the table stays
  // sorted for LowerBound.
  for (int i = 1; i < m_cnt; ++i) {
    CEntry& entry = entries[i];
    const CEntry& first = entries[kept];
    if (CompareNames(entry.Name, first.Name) != 0) {
      kept = i;
      continue;
    }
    const mrv_CUtilSnkField* later = entry.Field;
    // Cleared before the report, which may throw. CheckForUnknown passes over an entry without a
    // field.
    entry.Field = nullptr;
    ErrorFieldMultiple(m_handler, later->Name, later->Info, first.Field->Info);
  }
}

// Gives the index of the first entry whose name is not less than name, or m_entryCnt when there is
// none. It has to be the first of equal names, because Assign leaves the field in that one. In a,
// c, c, e the search for c narrows the range 0..4 to 0..2, 0..1 and 1..1 and returns 1.
int mrv_CUtilSnkExtract::LowerBound(const char* name) const {
  int lo = 0;
  int hi = m_entryCnt;
  const CEntry* entries = Entries();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (CompareNames(entries[mid].Name, name) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// Without a match info is the chunk's position and field is null, so a complaint about a missing
// value points at the chunk. With one, both are the field's own.
void mrv_CUtilSnkExtract::ExtractField(mrv_CUtilStr& info, mrv_CUtilPtr<mrv_CUtilSnkField>& field,
                                       mrv_CUtilCoStr name, bool required) {
  info = m_info;
  field.Reset();
  // An empty name finds nothing and is no error, even when required is set; a field with an empty
  // name is left for CheckForUnknown.
  if (name.IsEmpty()) return;
  const int at = LowerBound(name.GetChars());
  if (at < m_entryCnt && CompareNames(Entries()[at].Name, name.GetChars()) == 0) {
    CEntry& entry = Entries()[at];
    // The name is there but its field has been taken. This is an error whether or not the field is
    // required, and the caller gets a null field with the chunk's position.
    if (!entry.Field) {
      ErrorFieldAlready(m_handler, m_info, name.GetChars());
      return;
    }
    field = entry.Field;
    // The name stays in the table, so a second request for it can be told from one for a name that
    // never was there.
    entry.Field = nullptr;
    info = field->Info;
    return;
  }
  // With no chunk assigned the count is -1 and a required field is passed over in silence. After
  // CheckForUnknown it is 0, and a required name is reported as missing even if it was extracted
  // earlier.
  if (required && m_cnt >= 0) ErrorFieldNotFound(m_handler, m_info, name.GetChars());
}

mrv_CUtilPtr<mrv_CUtilSnkField> mrv_CUtilSnkExtract::ExtractField(mrv_CUtilCoStr name,
                                                                  bool required) {
  mrv_CUtilStr info;
  mrv_CUtilPtr<mrv_CUtilSnkField> field;
  ExtractField(info, field, name, required);
  return field;
}

// The pattern of the typed methods: required matters to ExtractField alone, and a field that was
// not found goes on to the getter as a null pointer, together with the default and the chunk's
// position in info.
void mrv_CUtilSnkExtract::ExtractInt(mrv_CUtilStr& info, int& value, mrv_CUtilCoStr name,
                                     bool required, int defaultValue) {
  mrv_CUtilPtr<mrv_CUtilSnkField> field;
  ExtractField(info, field, name, required);
  mrv_CUtilSnkAccess::GetInt(info, value, m_handler, field, defaultValue);
}

int mrv_CUtilSnkExtract::ExtractInt(mrv_CUtilCoStr name, bool required, int defaultValue) {
  mrv_CUtilStr info;
  // Starts without a value, so GetInt has to set it on every path, a missing field included.
  int value;
  ExtractInt(info, value, name, required, defaultValue);
  return value;
}

void mrv_CUtilSnkExtract::ExtractFloat(mrv_CUtilStr& info, float& value, mrv_CUtilCoStr name,
                                       bool required, float defaultValue) {
  mrv_CUtilPtr<mrv_CUtilSnkField> field;
  ExtractField(info, field, name, required);
  mrv_CUtilSnkAccess::GetFloat(info, value, m_handler, field, defaultValue);
}

float mrv_CUtilSnkExtract::ExtractFloat(mrv_CUtilCoStr name, bool required, float defaultValue) {
  mrv_CUtilStr info;
  float value;
  ExtractFloat(info, value, name, required, defaultValue);
  return value;
}

void mrv_CUtilSnkExtract::ExtractStr(mrv_CUtilStr& info, mrv_CUtilStr& value, mrv_CUtilCoStr name,
                                     bool required, const mrv_CUtilStr& defaultValue) {
  mrv_CUtilPtr<mrv_CUtilSnkField> field;
  ExtractField(info, field, name, required);
  mrv_CUtilSnkAccess::GetStr(info, value, m_handler, field, defaultValue);
}

// The forms that return the value drop the position, so a caller that wants to report on the value
// later needs the form with info.
mrv_CUtilStr mrv_CUtilSnkExtract::ExtractStr(mrv_CUtilCoStr name, bool required,
                                             const mrv_CUtilStr& defaultValue) {
  mrv_CUtilStr info;
  mrv_CUtilStr value;
  ExtractStr(info, value, name, required, defaultValue);
  return value;
}

void mrv_CUtilSnkExtract::ExtractBool(mrv_CUtilStr& info, bool& value, mrv_CUtilCoStr name,
                                      bool required, bool defaultValue) {
  mrv_CUtilPtr<mrv_CUtilSnkField> field;
  ExtractField(info, field, name, required);
  mrv_CUtilSnkAccess::GetBool(info, value, m_handler, field, defaultValue);
}

bool mrv_CUtilSnkExtract::ExtractBool(mrv_CUtilCoStr name, bool required, bool defaultValue) {
  mrv_CUtilStr info;
  bool value;
  ExtractBool(info, value, name, required, defaultValue);
  return value;
}

// A chunk has no default: the getter receives the field alone, and a null one when the name was
// not found.
void mrv_CUtilSnkExtract::ExtractChunk(mrv_CUtilStr& info, mrv_CUtilPtr<mrv_CUtilSnkChunk>& chunk,
                                       mrv_CUtilCoStr name, bool required) {
  mrv_CUtilPtr<mrv_CUtilSnkField> field;
  ExtractField(info, field, name, required);
  mrv_CUtilSnkAccess::GetChunk(info, chunk, m_handler, field);
}

mrv_CUtilPtr<mrv_CUtilSnkChunk> mrv_CUtilSnkExtract::ExtractChunk(mrv_CUtilCoStr name,
                                                                  bool required) {
  mrv_CUtilStr info;
  mrv_CUtilPtr<mrv_CUtilSnkChunk> chunk;
  ExtractChunk(info, chunk, name, required);
  return chunk;
}

void mrv_CUtilSnkExtract::ExtractIntArray(mrv_CUtilStr& info, mrv_CUtilArray<int>& result,
                                          mrv_CUtilCoStr name, bool required) {
  mrv_CUtilPtr<mrv_CUtilSnkField> field;
  ExtractField(info, field, name, required);
  mrv_CUtilSnkAccess::GetIntArray(info, result, m_handler, field);
}

void mrv_CUtilSnkExtract::ExtractIntArray(mrv_CUtilArray<int>& result, mrv_CUtilCoStr name,
                                          bool required) {
  mrv_CUtilStr info;
  ExtractIntArray(info, result, name, required);
}

void mrv_CUtilSnkExtract::ExtractFloatArray(mrv_CUtilStr& info, mrv_CUtilArray<float>& result,
                                            mrv_CUtilCoStr name, bool required) {
  mrv_CUtilPtr<mrv_CUtilSnkField> field;
  ExtractField(info, field, name, required);
  mrv_CUtilSnkAccess::GetFloatArray(info, result, m_handler, field);
}

void mrv_CUtilSnkExtract::ExtractFloatArray(mrv_CUtilArray<float>& result, mrv_CUtilCoStr name,
                                            bool required) {
  mrv_CUtilStr info;
  ExtractFloatArray(info, result, name, required);
}

void mrv_CUtilSnkExtract::ExtractStrArray(mrv_CUtilStr& info, mrv_CUtilArray<mrv_CUtilStr>& result,
                                          mrv_CUtilCoStr name, bool required) {
  mrv_CUtilPtr<mrv_CUtilSnkField> field;
  ExtractField(info, field, name, required);
  mrv_CUtilSnkAccess::GetStrArray(info, result, m_handler, field);
}

void mrv_CUtilSnkExtract::ExtractStrArray(mrv_CUtilArray<mrv_CUtilStr>& result, mrv_CUtilCoStr name,
                                          bool required) {
  mrv_CUtilStr info;
  ExtractStrArray(info, result, name, required);
}

void mrv_CUtilSnkExtract::ExtractChunkArray(mrv_CUtilStr& info,
                                            mrv_CUtilPtrArray<mrv_CUtilSnkChunk>& result,
                                            mrv_CUtilCoStr name, bool required) {
  mrv_CUtilPtr<mrv_CUtilSnkField> field;
  ExtractField(info, field, name, required);
  mrv_CUtilSnkAccess::GetChunkArray(info, result, m_handler, field);
}

void mrv_CUtilSnkExtract::ExtractChunkArray(mrv_CUtilPtrArray<mrv_CUtilSnkChunk>& result,
                                            mrv_CUtilCoStr name, bool required) {
  mrv_CUtilStr info;
  ExtractChunkArray(info, result, name, required);
}

// Reports the fields nobody took, in the order of their names rather than that of the chunk. With
// fields b, c, a and c extracted, the reports are for a and then b. A repeated name is reported as
// unknown once at most, as Assign has cleared its further entries.
void mrv_CUtilSnkExtract::CheckForUnknown() {
  for (int i = 0; i < m_entryCnt; ++i) {
    const CEntry& entry = Entries()[i];
    if (entry.Field) ErrorFieldUnknown(m_handler, entry.Field->Info, entry.Field->Name);
  }
  // Comes after the loop, which still reads the fields. With no entries left a second call reports
  // nothing. When a report throws, this line is not reached and the entries stay.
  Detach(0);
}

// For a field at P1 that stays and another at P2, the first message is placed at P2 and names P1,
// the second is placed at P1 and names P2, so either position leads to the other.
void mrv_CUtilSnkExtract::ErrorFieldMultiple(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& name,
                                             const mrv_CUtilStr& laterInfo,
                                             const mrv_CUtilStr& firstInfo) {
  mrv_UtilSnkErrorPairOrThrow(
      handler, mrv_CUtilSnkError(c_codeMultiple, c_templMultiple, {laterInfo, firstInfo, name}),
      mrv_CUtilSnkError(c_codeMultiple, c_templSicMultiple, {firstInfo, laterInfo, name}));
}

void mrv_CUtilSnkExtract::ErrorFieldUnknown(mrv_CUtilMsgHandler* handler,
                                            const mrv_CUtilStr& fieldInfo,
                                            const mrv_CUtilStr& name) {
  mrv_UtilSnkErrorOrThrow(handler,
                          mrv_CUtilSnkError(c_codeUnknown, c_templUnknown, {fieldInfo, name}));
}

void mrv_CUtilSnkExtract::ErrorFieldAlready(mrv_CUtilMsgHandler* handler,
                                            const mrv_CUtilStr& chunkInfo,
                                            const mrv_CUtilStr& name) {
  mrv_UtilSnkErrorOrThrow(handler,
                          mrv_CUtilSnkError(c_codeAlready, c_templAlready, {chunkInfo, name}));
}

void mrv_CUtilSnkExtract::ErrorFieldNotFound(mrv_CUtilMsgHandler* handler,
                                             const mrv_CUtilStr& chunkInfo,
                                             const mrv_CUtilStr& name) {
  mrv_UtilSnkErrorOrThrow(handler,
                          mrv_CUtilSnkError(c_codeNotFound, c_templNotFound, {chunkInfo, name}));
}

// --- mrv_CUtilSnkExtractEnum -------------------------------------------------

void mrv_CUtilSnkExtractEnum::Assign(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                     const mrv_CUtilStr& value) {
  m_handler = handler;
  m_info = info;
  m_value = value;
  // Names are collected for the error's list only when the value has a position text; otherwise
  // Check merely compares.
  m_collect = !info.IsEmpty();
  m_candidates.Reset();
}

// Notes the candidate before comparing, so the list holds the names in the order they were asked,
// and a name asked twice appears twice. No match is not an error yet: the caller can go on to the
// next name and call ErrorUnknown after the last.
bool mrv_CUtilSnkExtractEnum::Check(const char* candidate) {
  if (m_collect) m_candidates.InsertBack(candidate);
  return m_value.Compare(candidate) == 0;
}

// 'low' 'high': each name quoted, with quotes and what is not ASCII escaped.
void mrv_CUtilSnkExtractEnum::ErrorUnknown() {
  // Without collected names the loop adds nothing, and the empty list makes ErrorUnknownVal choose
  // the message without allowed values. The names are not cleared, so a second call gives the same
  // list.
  mrv_CUtilStrBuf list;
  for (int i = 0; i < m_candidates.GetCnt(); ++i) {
    if (i > 0) list.AppendChar(' ');
    list.AppendChar('\'');
    mrv_CUtilStrLit::ExpandStr(list, m_candidates.GetAtRaw(i), false, '"', '\'');
    list.AppendChar('\'');
  }
  ErrorUnknownVal(m_handler, m_info, m_value, list);
}

void mrv_CUtilSnkExtractEnum::ErrorUnknownVal(mrv_CUtilMsgHandler* handler,
                                              const mrv_CUtilStr& info, const mrv_CUtilStr& value,
                                              const mrv_CUtilStr& allowed) {
  if (allowed.IsEmpty()) {
    mrv_UtilSnkErrorOrThrow(handler, mrv_CUtilSnkError(c_codeEnum, c_templEnum, {info, value}));
    return;
  }
  mrv_UtilSnkErrorOrThrow(
      handler, mrv_CUtilSnkError(c_codeEnumAllowed, c_templEnumAllowed, {info, value, allowed}));
}

// --- mrv_CUtilSnkExtractUtil -------------------------------------------------

namespace {

// The signature that the geometry getters share, so that one ExtractGeo serves the five value
// types. T is deduced from the default and the getter together, and a getter for another type does
// not compile.
template <class T>
using GeoGetter = void (*)(mrv_CUtilStr&, T&, mrv_CUtilMsgHandler*, const mrv_CUtilSnkField*,
                           const T&);

// ExtractField followed by one of the geometry getters.
template <class T>
void ExtractGeo(mrv_CUtilStr& info, T& value, mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name,
                bool required, const T& defaultValue, GeoGetter<T> get) {
  mrv_CUtilPtr<mrv_CUtilSnkField> field;
  extract.ExtractField(info, field, name, required);
  get(info, value, extract.GetHandler(), field, defaultValue);
}

template <class T>
T ExtractGeo(mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name, bool required,
             const T& defaultValue, GeoGetter<T> get) {
  mrv_CUtilStr info;
  T value;
  ExtractGeo(info, value, extract, name, required, defaultValue, get);
  return value;
}

// What a null manager gives: no atoms.
mrv_CUtilPtr<mrv_CUtilAtom> AtomOf(mrv_CUtilAtomMgr* atomMgr, const mrv_CUtilStr& text) {
  return atomMgr ? atomMgr->GetAtom(text) : mrv_CUtilPtr<mrv_CUtilAtom>();
}

}  // namespace

void mrv_CUtilSnkExtractUtil::ExtractChar(mrv_CUtilStr& info, int& value,
                                          mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name,
                                          bool required, int defaultValue) {
  mrv_CUtilPtr<mrv_CUtilSnkField> field;
  extract.ExtractField(info, field, name, required);
  mrv_CUtilSnkAccessUtil::GetChar(info, value, extract.GetHandler(), field, defaultValue);
}

int mrv_CUtilSnkExtractUtil::ExtractChar(mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name,
                                         bool required, int defaultValue) {
  mrv_CUtilStr info;
  int value;
  ExtractChar(info, value, extract, name, required, defaultValue);
  return value;
}

// The geometry functions from here on differ in value type and getter alone; a new type needs a
// getter of the GeoGetter signature.
void mrv_CUtilSnkExtractUtil::ExtractVec3f(mrv_CUtilStr& info, mrv_CUtilVec3<float>& value,
                                           mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name,
                                           bool required,
                                           const mrv_CUtilVec3<float>& defaultValue) {
  ExtractGeo(info, value, extract, name, required, defaultValue, &mrv_CUtilSnkAccessUtil::GetVec3f);
}

mrv_CUtilVec3<float> mrv_CUtilSnkExtractUtil::ExtractVec3f(
    mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name, bool required,
    const mrv_CUtilVec3<float>& defaultValue) {
  return ExtractGeo(extract, name, required, defaultValue, &mrv_CUtilSnkAccessUtil::GetVec3f);
}

void mrv_CUtilSnkExtractUtil::ExtractMat3x3f(mrv_CUtilStr& info, mrv_CUtilMat3x3<float>& value,
                                             mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name,
                                             bool required,
                                             const mrv_CUtilMat3x3<float>& defaultValue) {
  ExtractGeo(info, value, extract, name, required, defaultValue,
             &mrv_CUtilSnkAccessUtil::GetMat3x3f);
}

mrv_CUtilMat3x3<float> mrv_CUtilSnkExtractUtil::ExtractMat3x3f(
    mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name, bool required,
    const mrv_CUtilMat3x3<float>& defaultValue) {
  return ExtractGeo(extract, name, required, defaultValue, &mrv_CUtilSnkAccessUtil::GetMat3x3f);
}

void mrv_CUtilSnkExtractUtil::ExtractQuatf(mrv_CUtilStr& info, mrv_CUtilQuat<float>& value,
                                           mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name,
                                           bool required,
                                           const mrv_CUtilQuat<float>& defaultValue) {
  ExtractGeo(info, value, extract, name, required, defaultValue, &mrv_CUtilSnkAccessUtil::GetQuatf);
}

mrv_CUtilQuat<float> mrv_CUtilSnkExtractUtil::ExtractQuatf(
    mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name, bool required,
    const mrv_CUtilQuat<float>& defaultValue) {
  return ExtractGeo(extract, name, required, defaultValue, &mrv_CUtilSnkAccessUtil::GetQuatf);
}

void mrv_CUtilSnkExtractUtil::ExtractVec4f(mrv_CUtilStr& info, mrv_CUtilVec4<float>& value,
                                           mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name,
                                           bool required,
                                           const mrv_CUtilVec4<float>& defaultValue) {
  ExtractGeo(info, value, extract, name, required, defaultValue, &mrv_CUtilSnkAccessUtil::GetVec4f);
}

mrv_CUtilVec4<float> mrv_CUtilSnkExtractUtil::ExtractVec4f(
    mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name, bool required,
    const mrv_CUtilVec4<float>& defaultValue) {
  return ExtractGeo(extract, name, required, defaultValue, &mrv_CUtilSnkAccessUtil::GetVec4f);
}

void mrv_CUtilSnkExtractUtil::ExtractMat4x4f(mrv_CUtilStr& info, mrv_CUtilMat4x4<float>& value,
                                             mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name,
                                             bool required,
                                             const mrv_CUtilMat4x4<float>& defaultValue) {
  ExtractGeo(info, value, extract, name, required, defaultValue,
             &mrv_CUtilSnkAccessUtil::GetMat4x4f);
}

mrv_CUtilMat4x4<float> mrv_CUtilSnkExtractUtil::ExtractMat4x4f(
    mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name, bool required,
    const mrv_CUtilMat4x4<float>& defaultValue) {
  return ExtractGeo(extract, name, required, defaultValue, &mrv_CUtilSnkAccessUtil::GetMat4x4f);
}

// The default is a text and goes through the manager like a text from the field. A null manager
// gives a null atom, but the field is extracted all the same, so its errors are reported and
// CheckForUnknown does not count it as unknown.
void mrv_CUtilSnkExtractUtil::ExtractAtom(mrv_CUtilStr& info, mrv_CUtilPtr<mrv_CUtilAtom>& atom,
                                          mrv_CUtilAtomMgr* atomMgr, mrv_CUtilSnkExtract& extract,
                                          mrv_CUtilCoStr name, bool required,
                                          const mrv_CUtilStr& defaultValue) {
  mrv_CUtilStr text;
  extract.ExtractStr(info, text, name, required, defaultValue);
  atom = AtomOf(atomMgr, text);
}

mrv_CUtilPtr<mrv_CUtilAtom> mrv_CUtilSnkExtractUtil::ExtractAtom(mrv_CUtilAtomMgr* atomMgr,
                                                                 mrv_CUtilSnkExtract& extract,
                                                                 mrv_CUtilCoStr name, bool required,
                                                                 const mrv_CUtilStr& defaultValue) {
  mrv_CUtilStr info;
  mrv_CUtilPtr<mrv_CUtilAtom> atom;
  ExtractAtom(info, atom, atomMgr, extract, name, required, defaultValue);
  return atom;
}

// Gives one element per text, in the order of the texts and with repeats kept, so index i of
// result belongs to text i. For the texts C, N, C there are three elements; with a null manager
// they are three null pointers. What result held before is dropped, also when the field is
// missing.
void mrv_CUtilSnkExtractUtil::ExtractAtomArray(mrv_CUtilStr& info,
                                               mrv_CUtilPtrArray<mrv_CUtilAtom>& result,
                                               mrv_CUtilAtomMgr* atomMgr,
                                               mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name,
                                               bool required) {
  mrv_CUtilArray<mrv_CUtilStr> texts;
  extract.ExtractStrArray(info, texts, name, required);
  result.Reset();
  for (int i = 0; i < texts.GetCnt(); ++i) result.InsertBack(AtomOf(atomMgr, texts.GetAtRaw(i)));
}

void mrv_CUtilSnkExtractUtil::ExtractAtomArray(mrv_CUtilPtrArray<mrv_CUtilAtom>& result,
                                               mrv_CUtilAtomMgr* atomMgr,
                                               mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name,
                                               bool required) {
  mrv_CUtilStr info;
  ExtractAtomArray(info, result, atomMgr, extract, name, required);
}

// Sorts in place by the text order of Compare and removes nothing: b, a, b becomes a, b, b.
// Positions in result no longer match those in the field.
void mrv_CUtilSnkExtractUtil::ExtractStrSortedArray(mrv_CUtilStr& info,
                                                    mrv_CUtilArray<mrv_CUtilStr>& result,
                                                    mrv_CUtilSnkExtract& extract,
                                                    mrv_CUtilCoStr name, bool required) {
  extract.ExtractStrArray(info, result, name, required);
  mrv_UtilHeapSort(
      result.GetCnt(),
      [&](int i, int j) { return result.GetAtRaw(i).Compare(result.GetAtRaw(j)) < 0; },
      [&](int i, int j) { std::swap(result.GetAtRaw(i), result.GetAtRaw(j)); });
}

void mrv_CUtilSnkExtractUtil::ExtractStrSortedArray(mrv_CUtilArray<mrv_CUtilStr>& result,
                                                    mrv_CUtilSnkExtract& extract,
                                                    mrv_CUtilCoStr name, bool required) {
  mrv_CUtilStr info;
  ExtractStrSortedArray(info, result, extract, name, required);
}

// The order is that of the atoms' addresses, not of their texts. It suits a binary search by
// pointer, but can differ from one run of the program to the next, so nothing written out should
// rely on it.
void mrv_CUtilSnkExtractUtil::ExtractAtomSortedArray(mrv_CUtilStr& info,
                                                     mrv_CUtilPtrArray<mrv_CUtilAtom>& result,
                                                     mrv_CUtilAtomMgr* atomMgr,
                                                     mrv_CUtilSnkExtract& extract,
                                                     mrv_CUtilCoStr name, bool required) {
  ExtractAtomArray(info, result, atomMgr, extract, name, required);
  // Compared as integers, because < on pointers to unrelated objects has no specified result in
  // C++.
  const auto addressOf = [&](int i) { return reinterpret_cast<uintptr_t>(result.FetchAtRaw(i)); };
  mrv_UtilHeapSort(
      result.GetCnt(), [&](int i, int j) { return addressOf(i) < addressOf(j); },
      [&](int i, int j) { result.SwapAtRaw(i, j); });
}

void mrv_CUtilSnkExtractUtil::ExtractAtomSortedArray(mrv_CUtilPtrArray<mrv_CUtilAtom>& result,
                                                     mrv_CUtilAtomMgr* atomMgr,
                                                     mrv_CUtilSnkExtract& extract,
                                                     mrv_CUtilCoStr name, bool required) {
  mrv_CUtilStr info;
  ExtractAtomSortedArray(info, result, atomMgr, extract, name, required);
}
