/*
 * Gives syntax tree nodes their end of life, orders fields by name and passes on errors and notes.
 * A node whose count drops to zero is either deleted or, if it lies in an arena, only destroyed
 * before its hold on the arena is released.
 */
#include "util/snake/util_snk.h"

#include "util/base/util_arena.h"
#include "util/base/util_msgutil.h"

static_assert(sizeof(mrv_CUtilSnkNodeBase) == sizeof(mrv_CUtilPtrBase),
              "the arena distance fills the tail padding of the counted base");

mrv_CUtilSnkNodeBase::~mrv_CUtilSnkNodeBase() = default;

void mrv_CUtilSnkNodeBase::RefCntGotDownToZero() {
  if (m_arenaDist == 0) {
    delete this;
    return;
  }
  // Looked up first, because the distance is a member and must not be read after the destructor
  // has run.
  mrv_detail::CArena* arena = mrv_detail::CArena::OfObject(this, m_arenaDist);
  this->~mrv_CUtilSnkNodeBase();
  // Comes last, since the node's own memory lies in the arena.
  arena->Release();
}

mrv_CUtilSnkChunk::~mrv_CUtilSnkChunk() = default;

mrv_CUtilSnkField::~mrv_CUtilSnkField() = default;

namespace {
const mrv_CUtilStr& NameOf(const mrv_CUtilPtr<mrv_CUtilSnkField>& field) {
  // Static, so the returned reference outlives the call; a null field thus compares like one with
  // an empty name.
  static const mrv_CUtilStr s_empty;
  return field ? field->Name : s_empty;
}
}  // namespace

int mrv_CUtilSnkFieldComp::Compare(const mrv_CUtilPtr<mrv_CUtilSnkField>& a,
                                   const mrv_CUtilPtr<mrv_CUtilSnkField>& b) {
  return NameOf(a).Compare(NameOf(b));
}

int mrv_CUtilSnkFieldComp::Compare(const mrv_CUtilPtr<mrv_CUtilSnkField>& a,
                                   const mrv_CUtilStr& name) {
  return NameOf(a).Compare(name);
}

mrv_CUtilSnkError::~mrv_CUtilSnkError() = default;

void mrv_UtilSnkErrorOrThrow(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkError& error) {
  mrv_UtilMsgReportOrThrow(handler, error);
}

void mrv_UtilSnkErrorPairOrThrow(mrv_CUtilMsgHandler* handler, const mrv_CUtilSnkError& first,
                                 const mrv_CUtilSnkError& second) {
  // Without a handler this throws, so the second error is never reached.
  mrv_UtilSnkErrorOrThrow(handler, first);
  mrv_CUtilMsgHandler::ReportWith(handler, c_mrvMsgModeError, second);
}

void mrv_UtilSnkNote(mrv_CUtilMsgHandler* handler, const mrv_CUtilMsg& note) {
  mrv_CUtilMsgHandler::ReportWith(handler, c_mrvMsgModeNote, note);
}
