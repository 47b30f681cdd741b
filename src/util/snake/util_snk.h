#pragma once

#include <bit>
#include <cstdint>

#include "util/base/util_config.h"
#include "util/base/util_msg.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/cont/util_array.h"

// The snake tree: a chunk is an ordered list of named fields; a field holds
// integers, floats, strings and sub-chunks, each kind in its own array. The
// order between kinds is not kept: wherever a field is written, copied or
// read in sequence its values go integers, floats, strings, chunks.
//
// Sub-chunks are shared by reference; nothing detects cycles, so callers
// must not build them. Null entries in FieldArray and ChunkArray are
// tolerated by copying, equality, the info operations and the writers.
//
// Info is the node's position text for messages: where the reader found it
// ("path|line,col"), or the path form "root|@3[1].0" (field 3 of the root,
// its second chunk, field 0 of that), or empty.
//
// A reader makes the nodes of a document, their arrays and their position
// texts in one arena, which is freed when the last of them has gone: a node
// or an Info text kept from a dropped tree keeps that storage. A copy
// (CreateChunkCopy) of a part stands on its own.
struct mrv_CUtilSnkField;

namespace mrv_detail {
class SnkTreeBuild;
}

// What both node types share: the count, and for a node made in a
// document's arena the way back to that arena. A copy is a node of its own
// on the heap.
struct MRV_UTIL_API mrv_CUtilSnkNodeBase : mrv_CUtilPtrBase {
 protected:
  mrv_CUtilSnkNodeBase() = default;
  mrv_CUtilSnkNodeBase(const mrv_CUtilSnkNodeBase&) : mrv_CUtilPtrBase() {}
  mrv_CUtilSnkNodeBase& operator=(const mrv_CUtilSnkNodeBase&) { return *this; }
  ~mrv_CUtilSnkNodeBase() override;

  // Deletes a node on the heap; destroys one in an arena and tells the
  // arena.
  void RefCntGotDownToZero() override;

 private:
  friend class mrv_detail::SnkTreeBuild;

  // In 8-byte units, back to the head of the arena block that holds the
  // node; 0 on the heap. It fills the base's tail padding.
  uint32_t m_arenaDist = 0;
};

struct MRV_UTIL_API mrv_CUtilSnkChunk : mrv_CUtilSnkNodeBase {
  mrv_CUtilSnkChunk() = default;
  // Member-wise: the fields are shared, not duplicated.
  mrv_CUtilSnkChunk(const mrv_CUtilSnkChunk&) = default;
  mrv_CUtilSnkChunk& operator=(const mrv_CUtilSnkChunk&) = default;
  ~mrv_CUtilSnkChunk() override;

  static mrv_CUtilStr GetInfoOf(const mrv_CUtilSnkChunk* chunk) {
    return chunk ? chunk->Info : mrv_CUtilStr();
  }

  mrv_CUtilStr Info;
  mrv_CUtilPtrArray<mrv_CUtilSnkField> FieldArray;
};

struct MRV_UTIL_API mrv_CUtilSnkField : mrv_CUtilSnkNodeBase {
  mrv_CUtilSnkField() = default;
  // Member-wise: the values are copied, the sub-chunks shared.
  mrv_CUtilSnkField(const mrv_CUtilSnkField&) = default;
  mrv_CUtilSnkField& operator=(const mrv_CUtilSnkField&) = default;
  ~mrv_CUtilSnkField() override;

  static mrv_CUtilStr GetInfoOf(const mrv_CUtilSnkField* field) {
    return field ? field->Info : mrv_CUtilStr();
  }

  mrv_CUtilStr Info;
  mrv_CUtilStr Name;
  mrv_CUtilArray<int> IntArray;
  mrv_CUtilArray<float> FloatArray;
  mrv_CUtilArray<mrv_CUtilStr> StrArray;
  mrv_CUtilPtrArray<mrv_CUtilSnkChunk> ChunkArray;
};

// Fields ordered by name, bytes compared as unsigned values; a null field
// counts as one with an empty name.
class MRV_UTIL_API mrv_CUtilSnkFieldComp {
 public:
  mrv_CUtilSnkFieldComp() = delete;

  static int Compare(const mrv_CUtilPtr<mrv_CUtilSnkField>& a,
                     const mrv_CUtilPtr<mrv_CUtilSnkField>& b);
  static int Compare(const mrv_CUtilPtr<mrv_CUtilSnkField>& a, const mrv_CUtilStr& name);
  static bool IsLess(const mrv_CUtilPtr<mrv_CUtilSnkField>& a,
                     const mrv_CUtilPtr<mrv_CUtilSnkField>& b) {
    return Compare(a, b) < 0;
  }
};

// The exception of the snake area. Info 0 of every snake message is the
// position text of the offending node, a stream name, or empty.
struct MRV_UTIL_API mrv_CUtilSnkError : mrv_CUtilMsg {
  using mrv_CUtilMsg::mrv_CUtilMsg;
  mrv_CUtilSnkError() = default;
  explicit mrv_CUtilSnkError(const mrv_CUtilMsg& msg) : mrv_CUtilMsg(msg) {}
  ~mrv_CUtilSnkError() override;
};

// The error-or-throw rule of every snake routine: with a handler the error
// is reported and the caller goes on with its fallback; without one it is
// thrown as mrv_CUtilSnkError.
MRV_UTIL_API void mrv_UtilSnkErrorOrThrow(mrv_CUtilMsgHandler* handler,
                                          const mrv_CUtilSnkError& error);
// A failure told from two sides, the data's and the asker's: the first
// message goes by the error-or-throw rule, the second is reported to the
// same handler (so only when there is one).
MRV_UTIL_API void mrv_UtilSnkErrorPairOrThrow(mrv_CUtilMsgHandler* handler,
                                              const mrv_CUtilSnkError& first,
                                              const mrv_CUtilSnkError& second);
// Snake notes are reported only when there is a handler, and never thrown.
MRV_UTIL_API void mrv_UtilSnkNote(mrv_CUtilMsgHandler* handler, const mrv_CUtilMsg& note);

// Snake holds finite floats only: a value whose exponent bits are all set
// (an infinity or a NaN) is refused by the writers.
inline bool mrv_UtilSnkIsFinite(float value) {
  constexpr uint32_t c_exponent = 0x7f800000;
  return (std::bit_cast<uint32_t>(value) & c_exponent) != c_exponent;
}

// Chunks nested deeper below the root than this are reported and stand as
// empty ones, in the readers and in the writers alike: the readers recurse
// once per level and must not run out of stack, and a writer must not
// write what no reader reads back whole.
constexpr int c_mrvSnkMaxChunkDepth = 1000;

// What a writer names in a report about a node: the node's position (its
// info) where it has one, else the writer's own name.
inline const mrv_CUtilStr& mrv_UtilSnkPosOr(const mrv_CUtilStr& info, const mrv_CUtilStr& name) {
  return info.IsEmpty() ? name : info;
}
