#pragma once

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/snake/util_snk.h"

// Access paths address fields and chunks deep in a snake tree:
//   path  = step { "." step }
//   step  = (index | name) [ "[" digits "]" ]
// An index is decimal digits ("0" is the first field); a name is letters,
// digits, "_" and backslash escapes as in snake text, and does not start
// with a digit. A missing chunk selector means chunk 0. "a.b[2].3" is
// field "a", its chunk 0, its field "b", that field's chunk 2 and field 3
// of that chunk.

// One parsed field selector. A name is kept as it stands in the path,
// escapes and all, between NameStart and NameEnd of the shared path string.
struct MRV_UTIL_API mrv_CUtilSnkAccessTreeFieldDesc {
  mrv_CUtilSnkAccessTreeFieldDesc() = default;
  mrv_CUtilSnkAccessTreeFieldDesc(const mrv_CUtilSnkAccessTreeFieldDesc&) = default;
  mrv_CUtilSnkAccessTreeFieldDesc& operator=(const mrv_CUtilSnkAccessTreeFieldDesc&) = default;
  ~mrv_CUtilSnkAccessTreeFieldDesc() = default;

  bool HasName() const { return NameStart < NameEnd; }
  // As written in the path, escapes included.
  mrv_CUtilStr GetName() const;
  // Decodes the name character by character and compares it with name's
  // UTF-8 characters. What decodes to nothing (an escaped 0, an escape
  // that does not parse) is left out, as it is from a field that a path
  // creates, so such a field is found again by the same path.
  bool IsNameEqualTo(const mrv_CUtilStr& name) const;

  int Idx = -1;  // -1 for a name
  mrv_CUtilStr Path;
  int NameStart = 0;
  int NameEnd = 0;
};

// Finds, creates and deletes the fields and chunks at access paths below a
// root chunk. requester is the position text of whoever asks. A missing
// field or chunk is reported as a pair of messages, one with the data's
// position first and one with the requester's; only the first missing step
// of a path is reported. info receives the Info of the node found or
// created, or requester when there is none.
//
// Index creation grows the arrays with null entries up to the index; every
// lookup and deletion passes over them, and an index that names one finds
// nothing (creating there fills the slot).
class MRV_UTIL_API mrv_CUtilSnkAccessTree {
 public:
  mrv_CUtilSnkAccessTree() = delete;

  // The field at path; an empty path gives none.
  static void AccessFieldVal(mrv_CUtilStr& info, mrv_CUtilPtr<mrv_CUtilSnkField>& field,
                             mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& requester,
                             mrv_CUtilSnkChunk* root, const mrv_CUtilStr& path, bool report,
                             bool create);
  static mrv_CUtilPtr<mrv_CUtilSnkField> AccessFieldVal(mrv_CUtilMsgHandler* handler,
                                                        const mrv_CUtilStr& requester,
                                                        mrv_CUtilSnkChunk* root,
                                                        const mrv_CUtilStr& path, bool report,
                                                        bool create);
  // With create, a null root first becomes a new empty chunk.
  static void AccessFieldRef(mrv_CUtilStr& info, mrv_CUtilPtr<mrv_CUtilSnkField>& field,
                             mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& requester,
                             mrv_CUtilPtr<mrv_CUtilSnkChunk>& root, const mrv_CUtilStr& path,
                             bool report, bool create);
  static mrv_CUtilPtr<mrv_CUtilSnkField> AccessFieldRef(mrv_CUtilMsgHandler* handler,
                                                        const mrv_CUtilStr& requester,
                                                        mrv_CUtilPtr<mrv_CUtilSnkChunk>& root,
                                                        const mrv_CUtilStr& path, bool report,
                                                        bool create);
  // The chunk at path; an empty path is the root itself.
  static void AccessChunkVal(mrv_CUtilStr& info, mrv_CUtilPtr<mrv_CUtilSnkChunk>& chunk,
                             mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& requester,
                             mrv_CUtilSnkChunk* root, const mrv_CUtilStr& path, bool report,
                             bool create);
  static mrv_CUtilPtr<mrv_CUtilSnkChunk> AccessChunkVal(mrv_CUtilMsgHandler* handler,
                                                        const mrv_CUtilStr& requester,
                                                        mrv_CUtilSnkChunk* root,
                                                        const mrv_CUtilStr& path, bool report,
                                                        bool create);
  static void AccessChunkRef(mrv_CUtilStr& info, mrv_CUtilPtr<mrv_CUtilSnkChunk>& chunk,
                             mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& requester,
                             mrv_CUtilPtr<mrv_CUtilSnkChunk>& root, const mrv_CUtilStr& path,
                             bool report, bool create);
  static mrv_CUtilPtr<mrv_CUtilSnkChunk> AccessChunkRef(mrv_CUtilMsgHandler* handler,
                                                        const mrv_CUtilStr& requester,
                                                        mrv_CUtilPtr<mrv_CUtilSnkChunk>& root,
                                                        const mrv_CUtilStr& path, bool report,
                                                        bool create);
  // A name removes every field of that name, an index the one field.
  static void DeleteField(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& requester,
                          mrv_CUtilSnkChunk* root, const mrv_CUtilStr& path);
  // An empty path drops the root.
  static void DeleteChunk(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& requester,
                          mrv_CUtilPtr<mrv_CUtilSnkChunk>& root, const mrv_CUtilStr& path);

  // --- the parsers: each reads at pos and advances it; false after a
  // syntax error ---
  static bool ParseDot(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& requester,
                       const mrv_CUtilStr& path, int& pos);
  static bool ParseSubField(mrv_CUtilSnkAccessTreeFieldDesc& desc, mrv_CUtilMsgHandler* handler,
                            const mrv_CUtilStr& requester, const mrv_CUtilStr& path, int& pos);
  // Without "[" the index is 0.
  static bool ParseSubChunk(int& chunkIdx, mrv_CUtilMsgHandler* handler,
                            const mrv_CUtilStr& requester, const mrv_CUtilStr& path, int& pos);

  // --- one step: true when the node was there (not when it was created) ---
  static bool AccessSubField(mrv_CUtilStr& info, mrv_CUtilPtr<mrv_CUtilSnkField>& field,
                             mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& requester,
                             mrv_CUtilSnkChunk* chunk, const mrv_CUtilSnkAccessTreeFieldDesc& desc,
                             bool report, bool create);
  static bool AccessSubChunk(mrv_CUtilStr& info, mrv_CUtilPtr<mrv_CUtilSnkChunk>& chunk,
                             mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& requester,
                             mrv_CUtilSnkField* field, int chunkIdx, bool report, bool create);
  static void DeleteSubField(mrv_CUtilSnkChunk* chunk, const mrv_CUtilSnkAccessTreeFieldDesc& desc);
  static void DeleteSubChunk(mrv_CUtilSnkField* field, int chunkIdx);
  // A letter, digit, "_" or backslash.
  static bool IsFieldStart(int ch);

  // --- the reporters; data is the Info of the chunk (for chunk indexes,
  // the field) searched in. The first message of a pair follows the
  // error-or-throw rule, the second goes to the same handler. ---
  static void ErrorNoFieldIdx(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& requester,
                              const mrv_CUtilStr& data, int idx);
  static void ErrorFieldTwice(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& requester,
                              const mrv_CUtilStr& data, const mrv_CUtilStr& name);
  static void ErrorNoFieldName(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& requester,
                               const mrv_CUtilStr& data, const mrv_CUtilStr& name);
  static void ErrorNoChunkIdx(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& requester,
                              const mrv_CUtilStr& data, int idx);
  static void ErrorRootCannotCreate(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& requester);
  static void ErrorRootEmpty(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& requester);
};
