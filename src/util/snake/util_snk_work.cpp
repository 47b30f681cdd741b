/*
 * Handles trees in which a chunk holds fields and a field holds a name, integers, floats, strings
 * and further chunks, and moves such trees to and from streams. The tree operations recurse
 * through the levels, often as a chunk half and a field half that call each other, so a tree must
 * not contain a cycle. Loading looks at the first bytes of a stream and hands it to the binary or
 * the text reader; saving chooses by format code. The transfer methods drive a sequential reader
 * or writer, where begin and end calls must pair up and values go in a fixed order.
 */
#include "util/snake/util_snk_work.h"

#include <algorithm>
#include <functional>

#include "util/base/util_msgutil.h"
#include "util/cont/util_heapsort.h"
#include "util/snake/util_snk_binary.h"
#include "util/snake/util_snk_binaryseq.h"
#include "util/snake/util_snk_seqdata.h"
#include "util/snake/util_snk_text.h"
#include "util/snake/util_snk_textlex.h"
#include "util/stream/util_unicodestream.h"

namespace {

// Info 0 the caller's info, info 1 the name.
constexpr char c_codeUnknownFormat[] = "util/snk/util_snk_work.unknown_format_str";
constexpr char c_templUnknownFormat[] =
    "Unknown snake format \"[1]\". Valid formats are \"ascii\", \"utf8\", \"utf16be\", "
    "\"utf16le\" or \"binary\". ";
// The not-binary notes. With an info: the stream's name and the info, then
// the "Sic:" note at the user with the two swapped. Without: the name.
constexpr char c_codeNotBinaryInfo[] = "util/snk/util_snk_work.warning_read_not_binary_info";
// The number in brackets picks an info, counted from 0. With the infos {name, info} this text
// shows the caller's info; the "Sic:" text gets {info, name} and shows the stream's name.
constexpr char c_templNotBinaryInfo[] =
    "Loading performance and memory consumption warning: This snake stream used by \"[1]\" is "
    "not binary.";
constexpr char c_codeSicNotBinaryInfo[] = "util/snk/util_snk_work.sic_warning_read_not_binary_info";
constexpr char c_templSicNotBinaryInfo[] =
    "Sic: Loading performance and memory consumption warning: Snake stream \"[1]\" is not "
    "binary.";
constexpr char c_codeNotBinaryNoInfo[] = "util/snk/util_snk_work.warning_read_not_binary_noinfo";
constexpr char c_templNotBinaryNoInfo[] =
    "Loading performance and memory consumption warning: This snake stream is not binary.";

// Serves both GetSnkFormatStr and GetSnkFormatCode, so that the name given out for the binary code
// is also read back as that code.
constexpr char c_binaryName[] = "binary";

using FieldArray = mrv_CUtilPtrArray<mrv_CUtilSnkField>;
using ChunkArray = mrv_CUtilPtrArray<mrv_CUtilSnkChunk>;

// The same count, and eq for every pair of elements.
template <class Array, class Eq = std::equal_to<>>
bool IsArrayEqual(const Array& a, const Array& b, Eq eq = {}) {
  // The form with both end iterators also compares the lengths. Without b.end(), a longer a would
  // make the loop read past the end of b.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), eq);
}

// A deep copy stands on its own: a position text that lives in the arena of
// a loaded tree is copied out of it, so that the copy does not keep that
// tree's storage.
mrv_CUtilStr OwnText(const mrv_CUtilStr& text) {
  // The entry is tested first because a text can be without one. Such a text, and one whose entry
  // is outside an arena, is returned as it is.
  return text.GetEntry() && text.GetEntry()->IsInArena() ? text.GetDetached() : text;
}

}  // namespace

// Empties the chunk in place. The node itself stays, so whoever else points to it sees it empty
// too.
void mrv_CUtilSnkWork::ResetChunk(mrv_CUtilSnkChunk* chunk) {
  if (!chunk) return;
  chunk->Info.Reset();
  chunk->FieldArray.Reset();
}

// CopyFieldRef and CopyFieldRec call this for a null source, so in that case dest loses its values
// but keeps its old name.
void mrv_CUtilSnkWork::ResetField(mrv_CUtilSnkField* field) {
  if (!field) return;
  field->Info.Reset();
  field->IntArray.Reset();
  field->FloatArray.Reset();
  field->StrArray.Reset();
  field->ChunkArray.Reset();
}

// A null source empties dest; it does not leave dest as it was. After a copy from a real source, a
// change made inside one of the shared fields shows in both chunks.
void mrv_CUtilSnkWork::CopyChunkRef(mrv_CUtilSnkChunk* dest, mrv_CUtilSnkChunk* src) {
  if (!dest) return;
  if (!src) {
    ResetChunk(dest);
    return;
  }
  *dest = *src;
}

void mrv_CUtilSnkWork::CopyFieldRef(mrv_CUtilSnkField* dest, mrv_CUtilSnkField* src) {
  if (!dest) return;
  if (!src) {
    ResetField(dest);
    return;
  }
  *dest = *src;
}

// CopyChunkRec, CreateFieldCopy, CopyFieldRec and CreateChunkCopy call each other in a ring, one
// round for each level of chunks. A node that the source holds in two places becomes two separate
// nodes in the copy.
void mrv_CUtilSnkWork::CopyChunkRec(mrv_CUtilSnkChunk* dest, mrv_CUtilSnkChunk* src) {
  if (!dest) return;
  if (!src) {
    ResetChunk(dest);
    return;
  }
  dest->Info = OwnText(src->Info);
  const int cnt = src->FieldArray.GetCnt();
  // Null entries are kept as null, not left out, so field i of the copy stands for field i of the
  // source. IsFieldEqual and the Info methods pair nodes by index in the same way.
  dest->FieldArray.SetCnt(cnt);
  for (int i = 0; i < cnt; ++i) {
    dest->FieldArray.SetAtRaw(i, CreateFieldCopy(src->FieldArray.FetchAtRaw(i)));
  }
}

void mrv_CUtilSnkWork::CopyFieldRec(mrv_CUtilSnkField* dest, mrv_CUtilSnkField* src) {
  if (!dest) return;
  if (!src) {
    ResetField(dest);
    return;
  }
  dest->Info = OwnText(src->Info);
  // A real source also hands over its name, unlike the reset above. The value arrays can be
  // assigned whole; the sub-chunks are held by pointer, so each needs a copy of its own.
  dest->Name = src->Name;
  dest->IntArray = src->IntArray;
  dest->FloatArray = src->FloatArray;
  dest->StrArray = src->StrArray;
  const int cnt = src->ChunkArray.GetCnt();
  dest->ChunkArray.SetCnt(cnt);
  for (int j = 0; j < cnt; ++j) {
    dest->ChunkArray.SetAtRaw(j, CreateChunkCopy(src->ChunkArray.FetchAtRaw(j)));
  }
}

mrv_CUtilPtr<mrv_CUtilSnkChunk> mrv_CUtilSnkWork::CreateChunkCopy(mrv_CUtilSnkChunk* src) {
  if (!src) return nullptr;
  auto copy = mrv_UtilNewPtr<mrv_CUtilSnkChunk>();
  CopyChunkRec(copy, src);
  return copy;
}

mrv_CUtilPtr<mrv_CUtilSnkField> mrv_CUtilSnkWork::CreateFieldCopy(mrv_CUtilSnkField* src) {
  if (!src) return nullptr;
  auto copy = mrv_UtilNewPtr<mrv_CUtilSnkField>();
  CopyFieldRec(copy, src);
  return copy;
}

// A node equals itself without a look at its values, NaNs included.
bool mrv_CUtilSnkWork::IsChunkEqual(mrv_CUtilSnkChunk* a, mrv_CUtilSnkChunk* b) {
  // Two null entries also count as equal here, which leaves the next line only the case where one
  // of the two is null.
  if (a == b) return true;
  if (!a || !b) return false;
  return IsArrayEqual(a->FieldArray, b->FieldArray, IsFieldEqual);
}

bool mrv_CUtilSnkWork::IsFieldEqual(mrv_CUtilSnkField* a, mrv_CUtilSnkField* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  // The recursion into sub-chunks comes last because && stops at the first difference. Floats are
  // compared with ==: 0.0 equals -0.0, but a NaN makes two separate fields unequal even if both
  // hold it at the same place.
  return a->Name.Compare(b->Name) == 0 && IsArrayEqual(a->IntArray, b->IntArray) &&
         IsArrayEqual(a->FloatArray, b->FloatArray) && IsArrayEqual(a->StrArray, b->StrArray) &&
         IsArrayEqual(a->ChunkArray, b->ChunkArray, IsChunkEqual);
}

void mrv_CUtilSnkWork::SortSingle(mrv_CUtilSnkChunk* chunk) {
  if (!chunk) return;
  FieldArray& a = chunk->FieldArray;
  // Sorts by index and exchanges entries of the array; the field objects stay where they are in
  // memory. Their Info goes along unchanged: a field labelled "f|@2" that lands at place 0 still
  // says "f|@2" until AssignInfo is run again.
  mrv_UtilHeapSort(
      a.GetCnt(),
      [&](int i, int j) { return mrv_CUtilSnkFieldComp::IsLess(a.FetchAtRaw(i), a.FetchAtRaw(j)); },
      [&](int i, int j) { a.SwapAtRaw(i, j); });
}

// Only fields are put in order. The chunks inside a field keep their sequence, since their index
// is what tells them apart.
void mrv_CUtilSnkWork::SortRec(mrv_CUtilSnkChunk* chunk) {
  if (!chunk) return;
  SortSingle(chunk);
  for (const mrv_CUtilSnkField* field : chunk->FieldArray) {
    if (!field) continue;
    for (mrv_CUtilSnkChunk* sub : field->ChunkArray) SortRec(sub);
  }
}

void mrv_CUtilSnkWork::ClearInfo(mrv_CUtilSnkChunk* chunk) {
  if (!chunk) return;
  chunk->Info.Reset();
  for (mrv_CUtilSnkField* field : chunk->FieldArray) {
    if (!field) continue;
    field->Info.Reset();
    for (mrv_CUtilSnkChunk* sub : field->ChunkArray) ClearInfo(sub);
  }
}

// Builds labels from indices. With info "f", the field at index 0 gets "f|@0"; if it has two
// chunks, the second gets "f|@0[1]" and the field at index 2 in that chunk gets "f|@0[1].2". With
// an empty info the same labels start directly at the index: "0", "0[1]", "0[1].2".
void mrv_CUtilSnkWork::AssignInfo(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info) {
  mrv_CUtilStrBuf buf(info);
  if (!info.IsEmpty()) buf.Append("|@");
  // This call also labels the root, with "f|@" for info "f", so the root's own text has to be set
  // after it and not before.
  AssignInfoBuf(chunk, buf, 0);
  // The root names itself, without the "|@" its fields start with.
  if (chunk) chunk->Info = info;
}

// One buffer serves the whole walk. On entry it holds the label of this chunk, and on return it
// must hold the same text again, because the caller goes on appending to it. Each step therefore
// remembers a length and cuts back to it.
void mrv_CUtilSnkWork::AssignInfoBuf(mrv_CUtilSnkChunk* chunk, mrv_CUtilStrBuf& buf, char sep) {
  if (!chunk) return;
  chunk->Info = buf;
  const int chunkLen = buf.GetLen();
  for (int i = 0; i < chunk->FieldArray.GetCnt(); ++i) {
    mrv_CUtilSnkField* field = chunk->FieldArray.FetchAtRaw(i);
    if (!field) continue;
    // AssignInfo passes 0 for the root, whose fields follow "|@" or start the text; deeper levels
    // pass '.', which separates the parent's label from the index.
    if (sep != 0) buf.AppendChar(sep);
    buf.AppendInt(i);
    field->Info = buf;
    const int fieldLen = buf.GetLen();
    const int k = field->ChunkArray.GetCnt();
    for (int j = 0; j < k; ++j) {
      // A field's only chunk goes by the field's own text.
      if (k > 1) {
        buf.AppendChar('[');
        buf.AppendInt(j);
        buf.AppendChar(']');
      }
      AssignInfoBuf(field->ChunkArray.FetchAtRaw(j), buf, '.');
      // Removes the "[j]" so that the next chunk starts from the field's label again. Without this
      // the second chunk would read "0[0][1]" instead of "0[1]".
      buf.DeleteRest(fieldLen);
    }
    // Back to the chunk's label before the next index is added; otherwise field 1 would be
    // labelled "01".
    buf.DeleteRest(chunkLen);
  }
}

// Tests a node before what lies below it and stops at the first match. The texts must be equal as
// a whole; a label that merely begins with info does not count.
bool mrv_CUtilSnkWork::ChunkHasInfo(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info) {
  if (!chunk) return false;
  if (chunk->Info == info) return true;
  for (mrv_CUtilSnkField* field : chunk->FieldArray) {
    if (FieldHasInfo(field, info)) return true;
  }
  return false;
}

bool mrv_CUtilSnkWork::FieldHasInfo(mrv_CUtilSnkField* field, const mrv_CUtilStr& info) {
  if (!field) return false;
  if (field->Info == info) return true;
  for (mrv_CUtilSnkChunk* sub : field->ChunkArray) {
    if (ChunkHasInfo(sub, info)) return true;
  }
  return false;
}

void mrv_CUtilSnkWork::ChunkCopyInfo(mrv_CUtilSnkChunk* src, mrv_CUtilSnkChunk* dest) {
  if (!src || !dest) return;
  dest->Info = src->Info;
  for (int i = 0; i < src->FieldArray.GetCnt(); ++i) {
    // Nodes are paired by index, not by name. If src has three fields and dest two, the third
    // finds null and is passed over; if dest has more, the surplus fields keep the Info they had.
    FieldCopyInfo(src->FieldArray.FetchAtRaw(i), dest->FieldArray.FetchAtDefault(i, nullptr));
  }
}

void mrv_CUtilSnkWork::FieldCopyInfo(mrv_CUtilSnkField* src, mrv_CUtilSnkField* dest) {
  if (!src || !dest) return;
  dest->Info = src->Info;
  for (int j = 0; j < src->ChunkArray.GetCnt(); ++j) {
    ChunkCopyInfo(src->ChunkArray.FetchAtRaw(j), dest->ChunkArray.FetchAtDefault(j, nullptr));
  }
}

// Walks both trees in step, looks for info in from and answers with the text at the same place in
// to. The first match in walk order wins, a node before its contents. That matters for labels from
// AssignInfo, where a field and its only chunk carry the same text.
mrv_CUtilStr mrv_CUtilSnkWork::ChunkConvertInfo(mrv_CUtilSnkChunk* from, mrv_CUtilSnkChunk* to,
                                                const mrv_CUtilStr& info) {
  if (!from || !to) return mrv_CUtilStr();
  if (from->Info == info) return to->Info;
  for (int i = 0; i < from->FieldArray.GetCnt(); ++i) {
    mrv_CUtilStr found = FieldConvertInfo(from->FieldArray.FetchAtRaw(i),
                                          to->FieldArray.FetchAtDefault(i, nullptr), info);
    // An empty text means "not found". A match whose partner in to has an empty Info looks the
    // same, so the search then goes on with the next field.
    if (!found.IsEmpty()) return found;
  }
  return mrv_CUtilStr();
}

mrv_CUtilStr mrv_CUtilSnkWork::FieldConvertInfo(mrv_CUtilSnkField* from, mrv_CUtilSnkField* to,
                                                const mrv_CUtilStr& info) {
  if (!from || !to) return mrv_CUtilStr();
  if (from->Info == info) return to->Info;
  for (int j = 0; j < from->ChunkArray.GetCnt(); ++j) {
    mrv_CUtilStr found = ChunkConvertInfo(from->ChunkArray.FetchAtRaw(j),
                                          to->ChunkArray.FetchAtDefault(j, nullptr), info);
    if (!found.IsEmpty()) return found;
  }
  return mrv_CUtilStr();
}

// --- format codes -------------------------------------------------------------

bool mrv_CUtilSnkWork::IsSnkFormatValid(int code) {
  return code == c_mrvSnkFormatBinary || mrv_CUtilUnicodeStream::IsValidFormat(code);
}

mrv_CUtilStr mrv_CUtilSnkWork::GetSnkFormatStr(int code) {
  if (code == c_mrvSnkFormatBinary) return c_binaryName;
  return mrv_CUtilUnicodeStream::GetFormatStr(code);
}

int mrv_CUtilSnkWork::GetSnkFormatCode(const mrv_CUtilStr& name) {
  if (name == c_binaryName) return c_mrvSnkFormatBinary;
  return mrv_CUtilUnicodeStream::GetFormatCode(name);
}

// For example, an empty name with defaultCode 0x8000 gives 0x8000, while an empty name with
// defaultCode 0 ends as ASCII, because the last line checks the default as well.
int mrv_CUtilSnkWork::GetSnkFormatCodeCheck(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                            const mrv_CUtilStr& name, int defaultCode) {
  int code = defaultCode;
  if (!name.IsEmpty()) {
    code = GetSnkFormatCode(name);
    if (code == 0) {
      // If the report throws, no code is returned. If it returns, the default takes the place of
      // the unknown name.
      mrv_UtilMsgReportOrThrow(
          handler, mrv_CUtilMsg(c_codeUnknownFormat, c_templUnknownFormat, {info, name}));
      code = defaultCode;
    }
  }
  return IsSnkFormatValid(code) ? code : c_mrvUnicodeFormatAscii;
}

// --- loading -------------------------------------------------------------------

void mrv_CUtilSnkWork::ReadStream(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                  mrv_CUtilStream* stream, bool noInfo, int& format,
                                  mrv_CUtilPtr<mrv_CUtilSnkChunk>& root) {
  format = 0;
  root.Reset();
  if (!stream) return;
  mrv_CUtilPtr<mrv_CUtilStream> ahead;
  // The check reads from stream, which then no longer stands at its beginning. Text must therefore
  // be read from ahead; reading it from stream would lose the bytes already taken.
  if (mrv_CUtilSnkBinaryRead::HasCorrectHeaderAhead(handler, info, ahead, stream)) {
    format = c_mrvSnkFormatBinary;
    // The check took the magic from the stream itself.
    root = mrv_CUtilSnkBinaryRead::ReadData(handler, info, stream, noInfo, true);
    return;
  }
  // Issued before the parsing, so the note precedes whatever the text reader reports.
  WarningReadNotBinary(handler, info, stream);
  mrv_CUtilSnkTextRead::ReadData(handler, info, ahead, noInfo, format, root);
}

mrv_CUtilPtr<mrv_CUtilSnkChunk> mrv_CUtilSnkWork::ReadStreamSimple(mrv_CUtilMsgHandler* handler,
                                                                   const mrv_CUtilStr& info,
                                                                   mrv_CUtilStream* stream,
                                                                   bool noInfo) {
  // The format found is dropped here. Use ReadStream if it is needed later, for example to save
  // the tree in the form it was loaded from.
  int format = 0;
  mrv_CUtilPtr<mrv_CUtilSnkChunk> root;
  ReadStream(handler, info, stream, noInfo, format, root);
  return root;
}

// Takes the same decisions as ReadStream, and a change to one belongs in the other: binary data
// continues on stream behind the magic, text starts from ahead. As binary data is read lazily,
// stream has to outlast the use of the returned reader.
void mrv_CUtilSnkWork::CreateSeqReadStream(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                           mrv_CUtilStream* stream, bool noInfo, int& format,
                                           mrv_CUtilPtr<mrv_CUtilSnkSeqRead>& result) {
  format = 0;
  result.Reset();
  if (!stream) return;
  mrv_CUtilPtr<mrv_CUtilStream> ahead;
  if (mrv_CUtilSnkBinaryRead::HasCorrectHeaderAhead(handler, info, ahead, stream)) {
    format = c_mrvSnkFormatBinary;
    result = mrv_CUtilSnkBinaryRead::CreateSeqRead(handler, info, stream, noInfo, true);
    return;
  }
  WarningReadNotBinary(handler, info, stream);
  mrv_CUtilSnkTextRead::CreateSeqRead(handler, info, ahead, noInfo, format, result);
}

mrv_CUtilPtr<mrv_CUtilSnkSeqRead> mrv_CUtilSnkWork::CreateSeqReadStreamSimple(
    mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info, mrv_CUtilStream* stream, bool noInfo) {
  int format = 0;
  mrv_CUtilPtr<mrv_CUtilSnkSeqRead> result;
  CreateSeqReadStream(handler, info, stream, noInfo, format, result);
  return result;
}

void mrv_CUtilSnkWork::WarningReadNotBinary(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                            mrv_CUtilStream* stream) {
  const mrv_CUtilStr name = mrv_CUtilStream::GetNameOf(stream);
  if (info.IsEmpty()) {
    mrv_UtilSnkNote(handler, mrv_CUtilMsg(c_codeNotBinaryNoInfo, c_templNotBinaryNoInfo, {name}));
    return;
  }
  // With info "cfg" and a stream named "a.txt", the first note says that the stream used by "cfg"
  // is not binary, the second that "a.txt" is not binary.
  mrv_UtilSnkNote(handler, mrv_CUtilMsg(c_codeNotBinaryInfo, c_templNotBinaryInfo, {name, info}));
  mrv_UtilSnkNote(handler,
                  mrv_CUtilMsg(c_codeSicNotBinaryInfo, c_templSicNotBinaryInfo, {info, name}));
}

// --- saving --------------------------------------------------------------------

void mrv_CUtilSnkWork::WriteStream(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                   mrv_CUtilStream* stream, bool assignInfo, int format,
                                   mrv_CUtilSnkChunk* root) {
  if (format == c_mrvSnkFormatBinary) {
    mrv_CUtilSnkBinaryWrite::WriteData(handler, info, stream, assignInfo, root);
    return;
  }
  // Has to come before WriteHead, so that the head and the text written after it use the same
  // format.
  if (!mrv_CUtilUnicodeStream::IsValidFormat(format)) format = c_mrvUnicodeFormatAscii;
  mrv_CUtilUnicodeStream::WriteHead(stream, format);
  mrv_CUtilSnkTextWrite::WriteData(handler, info, mrv_CUtilSnkTextWriteParam(), stream, assignInfo,
                                   format, root);
}

mrv_CUtilPtr<mrv_CUtilSnkSeqWrite> mrv_CUtilSnkWork::CreateSeqWriteStream(
    mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info, mrv_CUtilStream* stream, int format) {
  if (format == c_mrvSnkFormatBinary) {
    return mrv_CUtilSnkBinaryWrite::CreateSeqWrite(handler, info, stream);
  }
  // The head goes out now, ahead of the text that the returned writer puts on the same stream
  // later.
  mrv_CUtilUnicodeStream::WriteHead(stream, format);
  return mrv_CUtilSnkTextWrite::CreateSeqWrite(handler, info, mrv_CUtilSnkTextWriteParam(), stream,
                                               format);
}

// --- in memory -----------------------------------------------------------------

mrv_CUtilPtr<mrv_CUtilSnkSeqRead> mrv_CUtilSnkWork::CreateSeqReadData(mrv_CUtilMsgHandler* handler,
                                                                      const mrv_CUtilStr& info,
                                                                      mrv_CUtilSnkChunk* root) {
  return mrv_UtilNewPtr<mrv_CUtilSnkSeqReadData>(handler, info, root);
}

mrv_CUtilPtr<mrv_CUtilSnkSeqWrite> mrv_CUtilSnkWork::CreateSeqWriteData(
    mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info, mrv_CUtilPtr<mrv_CUtilSnkChunk>& root) {
  auto writer = mrv_UtilNewPtr<mrv_CUtilSnkSeqWriteData>(handler, info);
  // Taken while the writer is still at hand as its concrete type; the caller gets the writer back
  // as a mrv_CUtilSnkSeqWrite.
  root = writer->GetRoot();
  return writer;
}

// --- transfer ------------------------------------------------------------------

void mrv_CUtilSnkWork::WriteSeqChunk(mrv_CUtilSnkSeqWrite* write, mrv_CUtilSnkChunk* chunk) {
  if (!chunk) return;
  // Opens no chunk itself: the caller has done so, or the writer stands at its root. Null fields
  // are skipped, so the fields behind one move up by one place in the output.
  for (mrv_CUtilSnkField* field : chunk->FieldArray) WriteSeqField(write, field);
}

void mrv_CUtilSnkWork::WriteSeqField(mrv_CUtilSnkSeqWrite* write, mrv_CUtilSnkField* field) {
  if (!field) return;
  write->BeginFieldStr(field->Name);
  // Info belongs to the node opened last, so it is written between the field's begin and its first
  // value.
  write->WriteInfo(field->Info);
  for (int value : field->IntArray) write->WriteInt(value);
  for (float value : field->FloatArray) write->WriteFloat(value);
  for (const mrv_CUtilStr& text : field->StrArray) write->WriteStr(text);
  for (mrv_CUtilSnkChunk* sub : field->ChunkArray) {
    // Begin and end are called for a null sub-chunk too. It arrives as an empty chunk, and the
    // chunks behind it keep their index.
    write->BeginChunk();
    WriteSeqChunk(write, sub);
    write->EndChunk();
  }
  write->EndField();
}

// The reader must stand at the start of a chunk, either at its root or just after BeginChunk.
mrv_CUtilPtr<mrv_CUtilSnkChunk> mrv_CUtilSnkWork::ReadSeqChunk(mrv_CUtilSnkSeqRead* read) {
  auto chunk = mrv_UtilNewPtr<mrv_CUtilSnkChunk>();
  // Asked before the first BeginField, while the reader's current position is still that of the
  // chunk.
  chunk->Info = read->GetCurInfo();
  const int n = read->GetRemainField();
  // If the reader announces five fields but has nothing left after two, the loop ends with the two
  // it got and does not add three empty ones.
  for (int i = 0; i < n && read->GetRemainField() > 0; ++i) {
    chunk->FieldArray.InsertBack(ReadSeqField(read));
  }
  return chunk;
}

// A count read from a stream is only a claim: the loops also stop when the
// reader has nothing left, so that a reader that failed ends them at once.
mrv_CUtilPtr<mrv_CUtilSnkField> mrv_CUtilSnkWork::ReadSeqField(mrv_CUtilSnkSeqRead* read) {
  auto field = mrv_UtilNewPtr<mrv_CUtilSnkField>();
  field->Name = read->BeginField();
  // Must follow BeginField; before it, the current info would still be that of the enclosing
  // chunk.
  field->Info = read->GetCurInfo();
  int n = read->GetRemainInt();
  for (int i = 0; i < n && read->GetRemainInt() > 0; ++i)
    field->IntArray.InsertBack(read->ReadInt());
  n = read->GetRemainFloat();
  for (int i = 0; i < n && read->GetRemainFloat() > 0; ++i) {
    field->FloatArray.InsertBack(read->ReadFloat());
  }
  n = read->GetRemainStr();
  for (int i = 0; i < n && read->GetRemainStr() > 0; ++i)
    field->StrArray.InsertBack(read->ReadStr());
  n = read->GetRemainChunk();
  for (int j = 0; j < n && read->GetRemainChunk() > 0; ++j) {
    read->BeginChunk();
    field->ChunkArray.InsertBack(ReadSeqChunk(read));
    read->EndChunk();
  }
  read->EndField();
  return field;
}

// Passes values straight from reader to writer without building a tree, so its own memory use
// grows with the nesting depth and not with the amount of data.
void mrv_CUtilSnkWork::CopySeqChunk(mrv_CUtilSnkSeqRead* read, mrv_CUtilSnkSeqWrite* write) {
  if (!read || !write) return;
  write->WriteInfo(read->GetCurInfo());
  while (read->GetRemainField() > 0) {
    // BeginField both enters the field and yields its name, so reader and writer move into the
    // field together. CopySeqField expects both to be there already.
    write->BeginFieldStr(read->BeginField());
    CopySeqField(read, write);
    write->EndField();
    read->EndField();
  }
}

void mrv_CUtilSnkWork::CopySeqField(mrv_CUtilSnkSeqRead* read, mrv_CUtilSnkSeqWrite* write) {
  if (!read || !write) return;
  write->WriteInfo(read->GetCurInfo());
  while (read->GetRemainInt() > 0) write->WriteInt(read->ReadInt());
  while (read->GetRemainFloat() > 0) write->WriteFloat(read->ReadFloat());
  while (read->GetRemainStr() > 0) write->WriteStr(read->ReadStr());
  // The remaining count is asked anew on each round and no count is kept, so the loop ends as soon
  // as the reader has nothing left.
  while (read->GetRemainChunk() > 0) {
    read->BeginChunk();
    write->BeginChunk();
    CopySeqChunk(read, write);
    write->EndChunk();
    read->EndChunk();
  }
}
