#pragma once

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/cont/util_array.h"
#include "util/cont/util_strpool.h"
#include "util/geo/util_vec.h"
#include "util/snake/util_snk.h"

// Reading a chunk whose fields the caller knows by name: attach the
// chunk, take out each known field once (typed, with defaults and
// required-field checks through mrv_CUtilSnkAccess), then let
// CheckForUnknown report every field not taken. Fields of one name are
// reported as duplicates when the chunk is attached; one of them stays to
// be taken. Messages are errors by the error-or-throw rule with the
// position of the field (or of the chunk for a missing one) as info 0. An
// extractor never attached returns defaults and reports nothing. The chunk
// must not change while it is attached.
class MRV_UTIL_API mrv_CUtilSnkExtract {
 public:
  mrv_CUtilSnkExtract() = default;
  mrv_CUtilSnkExtract(const mrv_CUtilSnkExtract&) = delete;
  mrv_CUtilSnkExtract& operator=(const mrv_CUtilSnkExtract&) = delete;
  ~mrv_CUtilSnkExtract();

  // A null chunk leaves the extractor detached.
  void Assign(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkChunk* chunk);
  mrv_CUtilStr GetInfo() const { return m_info; }
  mrv_CUtilMsgHandler* GetHandler() const { return m_handler; }

  // The field of that name, taken out: a second take reports "already
  // extracted". info is the field's Info, else the chunk's.
  void ExtractField(mrv_CUtilStr& info, mrv_CUtilPtr<mrv_CUtilSnkField>& field, mrv_CUtilCoStr name,
                    bool required);
  mrv_CUtilPtr<mrv_CUtilSnkField> ExtractField(mrv_CUtilCoStr name, bool required);

  // ExtractField, then the getter of mrv_CUtilSnkAccess of that type.
  void ExtractInt(mrv_CUtilStr& info, int& value, mrv_CUtilCoStr name, bool required,
                  int defaultValue);
  int ExtractInt(mrv_CUtilCoStr name, bool required, int defaultValue);
  void ExtractFloat(mrv_CUtilStr& info, float& value, mrv_CUtilCoStr name, bool required,
                    float defaultValue);
  float ExtractFloat(mrv_CUtilCoStr name, bool required, float defaultValue);
  void ExtractStr(mrv_CUtilStr& info, mrv_CUtilStr& value, mrv_CUtilCoStr name, bool required,
                  const mrv_CUtilStr& defaultValue);
  mrv_CUtilStr ExtractStr(mrv_CUtilCoStr name, bool required, const mrv_CUtilStr& defaultValue);
  void ExtractBool(mrv_CUtilStr& info, bool& value, mrv_CUtilCoStr name, bool required,
                   bool defaultValue);
  bool ExtractBool(mrv_CUtilCoStr name, bool required, bool defaultValue);
  void ExtractChunk(mrv_CUtilStr& info, mrv_CUtilPtr<mrv_CUtilSnkChunk>& chunk, mrv_CUtilCoStr name,
                    bool required);
  mrv_CUtilPtr<mrv_CUtilSnkChunk> ExtractChunk(mrv_CUtilCoStr name, bool required);
  void ExtractIntArray(mrv_CUtilStr& info, mrv_CUtilArray<int>& result, mrv_CUtilCoStr name,
                       bool required);
  void ExtractIntArray(mrv_CUtilArray<int>& result, mrv_CUtilCoStr name, bool required);
  void ExtractFloatArray(mrv_CUtilStr& info, mrv_CUtilArray<float>& result, mrv_CUtilCoStr name,
                         bool required);
  void ExtractFloatArray(mrv_CUtilArray<float>& result, mrv_CUtilCoStr name, bool required);
  void ExtractStrArray(mrv_CUtilStr& info, mrv_CUtilArray<mrv_CUtilStr>& result,
                       mrv_CUtilCoStr name, bool required);
  void ExtractStrArray(mrv_CUtilArray<mrv_CUtilStr>& result, mrv_CUtilCoStr name, bool required);
  void ExtractChunkArray(mrv_CUtilStr& info, mrv_CUtilPtrArray<mrv_CUtilSnkChunk>& result,
                         mrv_CUtilCoStr name, bool required);
  void ExtractChunkArray(mrv_CUtilPtrArray<mrv_CUtilSnkChunk>& result, mrv_CUtilCoStr name,
                         bool required);

  // Reports every field not taken out, then detaches: a second call
  // reports nothing.
  void CheckForUnknown();

  static void ErrorFieldMultiple(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& name,
                                 const mrv_CUtilStr& laterInfo, const mrv_CUtilStr& firstInfo);
  static void ErrorFieldUnknown(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& fieldInfo,
                                const mrv_CUtilStr& name);
  static void ErrorFieldAlready(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& chunkInfo,
                                const mrv_CUtilStr& name);
  static void ErrorFieldNotFound(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& chunkInfo,
                                 const mrv_CUtilStr& name);

 private:
  // The attached chunk is held, and with it its fields, which must not
  // change while it is attached: the entries need no counts of their own.
  struct CEntry {
    const char* Name;
    mrv_CUtilSnkField* Field;  // cleared once taken or dropped
  };

  void Detach(int cnt);
  CEntry* Entries() { return m_spill.GetCnt() > 0 ? &m_spill.GetAtRaw(0) : m_inline; }
  const CEntry* Entries() const { return m_spill.GetCnt() > 0 ? &m_spill.GetAtRaw(0) : m_inline; }
  // The first entry whose name is not below name.
  int LowerBound(const char* name) const;

  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
  mrv_CUtilStr m_info;
  mrv_CUtilPtr<mrv_CUtilSnkChunk> m_chunk;
  int m_cnt = -1;  // -1 while no chunk is attached
  // The entries of a chunk of a few fields stand in the extractor itself.
  static constexpr int c_inlineCnt = 16;
  int m_entryCnt = 0;
  CEntry m_inline[c_inlineCnt];
  mrv_CUtilArray<CEntry> m_spill;
};

// A string value checked against the allowed names one by one; when none
// matched, ErrorUnknown reports the value with the names checked.
class MRV_UTIL_API mrv_CUtilSnkExtractEnum {
 public:
  // The names checked are collected for the report only when info is not
  // empty.
  void Assign(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info, const mrv_CUtilStr& value);
  // Whether the value is the candidate.
  bool Check(const char* candidate);
  void ErrorUnknown();
  mrv_CUtilStr GetInfo() const { return m_info; }

  // allowed: the list of names, empty when none is to be shown.
  static void ErrorUnknownVal(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                              const mrv_CUtilStr& value, const mrv_CUtilStr& allowed);

 private:
  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
  mrv_CUtilStr m_info;
  mrv_CUtilStr m_value;
  bool m_collect = false;
  mrv_CUtilArray<mrv_CUtilStr> m_candidates;
};

// Extraction of characters, geometry types and atoms: ExtractField, then
// the getter of mrv_CUtilSnkAccessUtil or the atom manager.
class MRV_UTIL_API mrv_CUtilSnkExtractUtil {
 public:
  mrv_CUtilSnkExtractUtil() = delete;

  static void ExtractChar(mrv_CUtilStr& info, int& value, mrv_CUtilSnkExtract& extract,
                          mrv_CUtilCoStr name, bool required, int defaultValue);
  static int ExtractChar(mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name, bool required,
                         int defaultValue);
  static void ExtractVec3f(mrv_CUtilStr& info, mrv_CUtilVec3<float>& value,
                           mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name, bool required,
                           const mrv_CUtilVec3<float>& defaultValue);
  static mrv_CUtilVec3<float> ExtractVec3f(mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name,
                                           bool required, const mrv_CUtilVec3<float>& defaultValue);
  static void ExtractMat3x3f(mrv_CUtilStr& info, mrv_CUtilMat3x3<float>& value,
                             mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name, bool required,
                             const mrv_CUtilMat3x3<float>& defaultValue);
  static mrv_CUtilMat3x3<float> ExtractMat3x3f(mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name,
                                               bool required,
                                               const mrv_CUtilMat3x3<float>& defaultValue);
  static void ExtractQuatf(mrv_CUtilStr& info, mrv_CUtilQuat<float>& value,
                           mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name, bool required,
                           const mrv_CUtilQuat<float>& defaultValue);
  static mrv_CUtilQuat<float> ExtractQuatf(mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name,
                                           bool required, const mrv_CUtilQuat<float>& defaultValue);
  static void ExtractVec4f(mrv_CUtilStr& info, mrv_CUtilVec4<float>& value,
                           mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name, bool required,
                           const mrv_CUtilVec4<float>& defaultValue);
  static mrv_CUtilVec4<float> ExtractVec4f(mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name,
                                           bool required, const mrv_CUtilVec4<float>& defaultValue);
  static void ExtractMat4x4f(mrv_CUtilStr& info, mrv_CUtilMat4x4<float>& value,
                             mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name, bool required,
                             const mrv_CUtilMat4x4<float>& defaultValue);
  static mrv_CUtilMat4x4<float> ExtractMat4x4f(mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name,
                                               bool required,
                                               const mrv_CUtilMat4x4<float>& defaultValue);

  // The atom of the string (of the default when the field is missing or
  // wrongly shaped).
  static void ExtractAtom(mrv_CUtilStr& info, mrv_CUtilPtr<mrv_CUtilAtom>& atom,
                          mrv_CUtilAtomMgr* atomMgr, mrv_CUtilSnkExtract& extract,
                          mrv_CUtilCoStr name, bool required, const mrv_CUtilStr& defaultValue);
  static mrv_CUtilPtr<mrv_CUtilAtom> ExtractAtom(mrv_CUtilAtomMgr* atomMgr,
                                                 mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name,
                                                 bool required, const mrv_CUtilStr& defaultValue);
  // The atoms of the strings, in order.
  static void ExtractAtomArray(mrv_CUtilStr& info, mrv_CUtilPtrArray<mrv_CUtilAtom>& result,
                               mrv_CUtilAtomMgr* atomMgr, mrv_CUtilSnkExtract& extract,
                               mrv_CUtilCoStr name, bool required);
  static void ExtractAtomArray(mrv_CUtilPtrArray<mrv_CUtilAtom>& result, mrv_CUtilAtomMgr* atomMgr,
                               mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name, bool required);
  // The strings sorted ascending.
  static void ExtractStrSortedArray(mrv_CUtilStr& info, mrv_CUtilArray<mrv_CUtilStr>& result,
                                    mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name,
                                    bool required);
  static void ExtractStrSortedArray(mrv_CUtilArray<mrv_CUtilStr>& result,
                                    mrv_CUtilSnkExtract& extract, mrv_CUtilCoStr name,
                                    bool required);
  // The atoms sorted by identity (their addresses).
  static void ExtractAtomSortedArray(mrv_CUtilStr& info, mrv_CUtilPtrArray<mrv_CUtilAtom>& result,
                                     mrv_CUtilAtomMgr* atomMgr, mrv_CUtilSnkExtract& extract,
                                     mrv_CUtilCoStr name, bool required);
  static void ExtractAtomSortedArray(mrv_CUtilPtrArray<mrv_CUtilAtom>& result,
                                     mrv_CUtilAtomMgr* atomMgr, mrv_CUtilSnkExtract& extract,
                                     mrv_CUtilCoStr name, bool required);
};
