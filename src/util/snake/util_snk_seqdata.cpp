/*
 * Walks an existing chunk tree as a sequence of events, and builds such a tree from the same kind
 * of events. The reader keeps its position in one state, m_cur: the chunk, the open field and an
 * index for each kind of value. The writer keeps just the open chunk and field, since it only
 * appends. Both push that state on a stack in BeginChunk and take it back in EndChunk, so begin
 * and end calls must pair up. A call out of order goes to UsageError; if that returns, the call
 * changes nothing and yields a default value.
 */
#include "util/snake/util_snk_seqdata.h"

namespace {

// Usage errors: info 0 the position (reader) or the name (writer), info 1
// the usage key.
constexpr char c_codeReadUsage[] = "util/snake/util_snk_seqdata.readdata.usage";
constexpr char c_templReadUsage[] = "Snk sequential read interface usage error \"[1]\".";
constexpr char c_codeWriteUsage[] = "util/snake/util_snk_seqdata.writedata.usage";
constexpr char c_templWriteUsage[] = "Snk sequential write interface usage error \"[1]\".";
// Info 0 empty.
constexpr char c_codeInfinite[] = "util/snake/util_snk_seqdata.writedata.infinite";
constexpr char c_templInfinite[] = "Infinite number when writing snake.";
// Notes of a reader that ran out; info 0 the current position.
constexpr char c_codeNoMoreField[] = "util/snk/util_snk_seqdata.no_more_field";
constexpr char c_templNoMoreField[] = "No more field. ";
constexpr char c_codeNoMoreInt[] = "util/snk/util_snk_seqdata.no_more_int";
constexpr char c_templNoMoreInt[] = "No more integer value. ";
constexpr char c_codeNoMoreFloat[] = "util/snk/util_snk_seqdata.no_more_float";
constexpr char c_templNoMoreFloat[] = "No more float value. ";
constexpr char c_codeNoMoreStr[] = "util/snk/util_snk_seqdata.no_more_str";
constexpr char c_templNoMoreStr[] = "No more string value. ";
constexpr char c_codeNoMoreChunk[] = "util/snk/util_snk_seqdata.no_more_chunk";
constexpr char c_templNoMoreChunk[] = "No more chunk. ";

// A null entry, which index-based creation leaves behind, reads as an
// empty field without a name. Nothing writes to it.
mrv_CUtilSnkField* FieldOrEmpty(mrv_CUtilSnkField* field) {
  static mrv_CUtilSnkField s_empty;
  // A null pointer in the reader's state means that no field is open. Passing a null entry on
  // would make the EndField that matches its BeginField a usage error.
  return field ? field : &s_empty;
}

}  // namespace

// --- mrv_CUtilSnkSeqReadData ------------------------------------------------

mrv_CUtilSnkSeqReadData::mrv_CUtilSnkSeqReadData(mrv_CUtilMsgHandler* handler,
                                                 const mrv_CUtilStr& name, mrv_CUtilSnkChunk* root)
    : m_handler(handler), m_name(name), m_root(root) {
  // With a null root, BeginField and GetRemainField report a usage error.
  m_cur.Chunk = root;
}

mrv_CUtilSnkSeqReadData::~mrv_CUtilSnkSeqReadData() = default;

void mrv_CUtilSnkSeqReadData::UsageError(const mrv_CUtilStr& key) {
  const mrv_CUtilStr fieldInfo = mrv_CUtilSnkField::GetInfoOf(m_cur.Field);
  // Falls back straight to the reader's name, not to the position of the current chunk as
  // GetCurInfo does.
  const mrv_CUtilStr& info = fieldInfo.IsEmpty() ? m_name : fieldInfo;
  mrv_UtilSnkErrorOrThrow(m_handler,
                          mrv_CUtilSnkError(c_codeReadUsage, c_templReadUsage, {info, key}));
}

// Guard of the calls that need an open field. A false result means the error is already reported,
// so callers just return their default.
bool mrv_CUtilSnkSeqReadData::IsInField(const char* key) {
  if (m_cur.Field) return true;
  UsageError(key);
  return false;
}

template <class T>
T mrv_CUtilSnkSeqReadData::ReadNext(const mrv_CUtilArray<T>& values, int& idx, const char* code,
                                    const char* templ) {
  // The index moves only on success and so never passes the count. With the values 7 and 9, two
  // calls return them and leave the index at 2; each further call adds a note and returns T().
  if (idx < values.GetCnt()) return values.GetAtRaw(idx++);
  mrv_UtilSnkNote(m_handler, mrv_CUtilMsg(code, templ, {GetCurInfo()}));
  return T();
}

int mrv_CUtilSnkSeqReadData::GetRemainField() {
  if (!m_cur.Chunk) {
    UsageError("GetRemainField:not_in_chunk");
    return 0;
  }
  // BeginField has already stepped past the open field, so that one is not counted: with three
  // fields, the answer is 2 from the first BeginField until the second.
  return m_cur.Chunk->FieldArray.GetCnt() - m_cur.FieldIdx;
}

mrv_CUtilStr mrv_CUtilSnkSeqReadData::BeginField() {
  // Fields do not nest directly: an open field must be ended, or a chunk begun in it, before the
  // next one.
  if (!m_cur.Chunk || m_cur.Field) {
    UsageError("BeginField:not_in_chunk");
    return mrv_CUtilStr();
  }
  const mrv_CUtilPtrArray<mrv_CUtilSnkField>& fields = m_cur.Chunk->FieldArray;
  if (m_cur.FieldIdx >= fields.GetCnt()) {
    mrv_UtilSnkNote(m_handler, mrv_CUtilMsg(c_codeNoMoreField, c_templNoMoreField, {GetCurInfo()}));
    // No field is open after this, so an EndField would be a usage error. Callers have to test
    // GetRemainField first, as an empty name may also come from a real field.
    return mrv_CUtilStr();
  }
  m_cur.Field = FieldOrEmpty(fields.FetchAtRaw(m_cur.FieldIdx++));
  return m_cur.Field->Name;
}

void mrv_CUtilSnkSeqReadData::EndField() {
  if (!IsInField("EndField:not_in_field")) return;
  m_cur.Field = nullptr;
  // FieldIdx is kept, so the next BeginField goes on to the following field. Values left unread
  // are dropped without a note.
  m_cur.IntIdx = m_cur.FloatIdx = m_cur.StrIdx = m_cur.ChunkIdx = 0;
}

mrv_CUtilStr mrv_CUtilSnkSeqReadData::GetCurInfo() {
  if (m_cur.Field) return m_cur.Field->Info;
  if (m_cur.Chunk) return m_cur.Chunk->Info;
  return m_name;
}

int mrv_CUtilSnkSeqReadData::GetRemainInt() {
  if (!IsInField("GetRemainInt:not_in_field")) return 0;
  return m_cur.Field->IntArray.GetCnt() - m_cur.IntIdx;
}

int mrv_CUtilSnkSeqReadData::GetRemainFloat() {
  if (!IsInField("GetRemainFloat:not_in_field")) return 0;
  return m_cur.Field->FloatArray.GetCnt() - m_cur.FloatIdx;
}

int mrv_CUtilSnkSeqReadData::GetRemainStr() {
  if (!IsInField("GetRemainStr:not_in_field")) return 0;
  return m_cur.Field->StrArray.GetCnt() - m_cur.StrIdx;
}

int mrv_CUtilSnkSeqReadData::GetRemainChunk() {
  if (!IsInField("GetRemainChunk:not_in_field")) return 0;
  return m_cur.Field->ChunkArray.GetCnt() - m_cur.ChunkIdx;
}

// Each read skips the unread values of the kinds before its own.
int mrv_CUtilSnkSeqReadData::ReadInt() {
  if (!IsInField("ReadInt:not_in_field")) return 0;
  return ReadNext(m_cur.Field->IntArray, m_cur.IntIdx, c_codeNoMoreInt, c_templNoMoreInt);
}

float mrv_CUtilSnkSeqReadData::ReadFloat() {
  if (!IsInField("ReadFloat:not_in_field")) return 0.0f;
  const mrv_CUtilSnkField& field = *m_cur.Field;
  // Done even if no float is left. With two integers unread, ReadFloat sets IntIdx to 2;
  // GetRemainInt then gives 0 and ReadInt only adds a note.
  m_cur.IntIdx = field.IntArray.GetCnt();
  return ReadNext(field.FloatArray, m_cur.FloatIdx, c_codeNoMoreFloat, c_templNoMoreFloat);
}

mrv_CUtilStr mrv_CUtilSnkSeqReadData::ReadStr() {
  if (!IsInField("ReadStr:not_in_field")) return mrv_CUtilStr();
  const mrv_CUtilSnkField& field = *m_cur.Field;
  m_cur.IntIdx = field.IntArray.GetCnt();
  m_cur.FloatIdx = field.FloatArray.GetCnt();
  return ReadNext(field.StrArray, m_cur.StrIdx, c_codeNoMoreStr, c_templNoMoreStr);
}

void mrv_CUtilSnkSeqReadData::BeginChunk() {
  if (!IsInField("BeginChunk:not_in_field")) return;
  const mrv_CUtilSnkField& field = *m_cur.Field;
  m_cur.IntIdx = field.IntArray.GetCnt();
  m_cur.FloatIdx = field.FloatArray.GetCnt();
  m_cur.StrIdx = field.StrArray.GetCnt();
  mrv_CUtilSnkChunk* chunk = nullptr;
  if (m_cur.ChunkIdx < field.ChunkArray.GetCnt()) {
    // Stepped before the state is pushed, so the state that EndChunk restores already points at
    // the next chunk.
    chunk = field.ChunkArray.FetchAtRaw(m_cur.ChunkIdx++);
  } else {
    mrv_UtilSnkNote(m_handler, mrv_CUtilMsg(c_codeNoMoreChunk, c_templNoMoreChunk, {GetCurInfo()}));
  }
  // Pushed even without a chunk, so that the matching EndChunk restores the field.
  m_stack.InsertBack(m_cur);
  // The nested chunk starts with its own indexes; those of the outer field wait on the stack.
  m_cur = CState();
  m_cur.Chunk = chunk;
}

void mrv_CUtilSnkSeqReadData::EndChunk() {
  // An open field belongs to the chunk being ended, so it has to be ended first.
  if (m_cur.Field) {
    UsageError("EndChunk:not_in_chunk");
  } else if (m_stack.IsEmpty()) {
    UsageError("EndChunk:in_top_level_chunk");
  } else {
    // Brings back the outer field with its indexes, so a loop over GetRemainChunk can continue.
    m_cur = m_stack.ExtractBack();
  }
}

// --- mrv_CUtilSnkSeqWriteData -----------------------------------------------

mrv_CUtilSnkSeqWriteData::mrv_CUtilSnkSeqWriteData(mrv_CUtilMsgHandler* handler,
                                                   const mrv_CUtilStr& name)
    : m_handler(handler),
      m_name(name),
      m_root(mrv_UtilNewPtr<mrv_CUtilSnkChunk>()),
      m_chunk(m_root) {}

mrv_CUtilSnkSeqWriteData::~mrv_CUtilSnkSeqWriteData() = default;

void mrv_CUtilSnkSeqWriteData::UsageError(const mrv_CUtilStr& key) {
  mrv_UtilSnkErrorOrThrow(m_handler,
                          mrv_CUtilSnkError(c_codeWriteUsage, c_templWriteUsage, {m_name, key}));
}

void mrv_CUtilSnkSeqWriteData::InfiniteError() {
  mrv_UtilSnkErrorOrThrow(m_handler,
                          mrv_CUtilSnkError(c_codeInfinite, c_templInfinite, {mrv_CUtilStr()}));
}

void mrv_CUtilSnkSeqWriteData::BeginFieldStr(const mrv_CUtilStr& name) {
  if (m_field) {
    UsageError("BeginField:already_in_field");
    return;
  }
  const auto field = mrv_UtilNewPtr<mrv_CUtilSnkField>();
  field->Name = name;
  // The field joins the chunk while still empty, and later writes reach it through m_field. Names
  // are not compared, so a repeated name gives a second field.
  m_chunk->FieldArray.InsertBack(field);
  m_field = field;
}

void mrv_CUtilSnkSeqWriteData::BeginFieldCo(mrv_CUtilCoStr name) {
  BeginFieldStr(m_pool.Find(name));
}

void mrv_CUtilSnkSeqWriteData::EndField() {
  if (!m_field) {
    UsageError("end_field");
    return;
  }
  // Only closes the field; the chunk keeps it.
  m_field = nullptr;
}

// Needs no open field, and a second call replaces the earlier text.
void mrv_CUtilSnkSeqWriteData::WriteInfo(const mrv_CUtilStr& info) {
  (m_field ? m_field->Info : m_chunk->Info) = info;
}

void mrv_CUtilSnkSeqWriteData::WriteInt(int value) {
  if (!m_field) {
    UsageError("WriteInt:no_field");
    return;
  }
  // Each kind has its own array and the order between kinds is neither checked nor kept: 1, a
  // string, then 2 is stored as the integers 1 and 2 plus the string.
  m_field->IntArray.InsertBack(value);
}

void mrv_CUtilSnkSeqWriteData::WriteFloat(float value) {
  if (!m_field) {
    UsageError("WriteFloat:no_field");
    return;
  }
  if (!mrv_UtilSnkIsFinite(value)) {
    InfiniteError();
    // If the error did not throw, a zero takes the place of the value so that later floats keep
    // their positions: 1, infinity, 2 becomes 1, 0, 2.
    value = 0.0f;
  }
  m_field->FloatArray.InsertBack(value);
}

void mrv_CUtilSnkSeqWriteData::WriteStr(const mrv_CUtilStr& value) {
  if (!m_field) {
    UsageError("WriteStr:no_field");
    return;
  }
  m_field->StrArray.InsertBack(m_pool.Find(value));
}

void mrv_CUtilSnkSeqWriteData::BeginChunk() {
  if (!m_field) {
    UsageError("BeginChunk:no_field");
    return;
  }
  const auto chunk = mrv_UtilNewPtr<mrv_CUtilSnkChunk>();
  m_field->ChunkArray.InsertBack(chunk);
  // Both are saved, as m_chunk and m_field are about to be replaced and EndChunk must reopen the
  // outer field for further values.
  m_stack.InsertBack({m_chunk, m_field});
  m_chunk = chunk;
  m_field = nullptr;
}

void mrv_CUtilSnkSeqWriteData::EndChunk() {
  if (m_field) {
    UsageError("EndChunk:in_field");
  } else if (m_stack.IsEmpty()) {
    UsageError("EndChunk:no_begin");
  } else {
    // The ended chunk already hangs in the outer field, so going back to the saved pair is all
    // that is left to do.
    const CState saved = m_stack.ExtractBack();
    m_chunk = saved.Chunk;
    m_field = saved.Field;
  }
}
