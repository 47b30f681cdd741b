/*
 * Resolves textual access paths against a snake tree, to find, create or delete the field or chunk
 * they name. Each walk alternates between a parser, which reads one selector and advances a shared
 * position, and a step routine, which goes from chunk to field or from field to chunk. A step
 * takes effect as soon as its selector is read, so nodes created early in a path stay even if a
 * later part has a syntax error. Errors go through the common error-or-throw rule, so any parser
 * or step that can report may also leave by an exception.
 */
#include "util/snake/util_snk/accesstree.h"

#include <climits>
#include <string_view>

#include "util/base/util_charutil.h"
#include "util/base/util_strbuf.h"
#include "util/base/util_strlit.h"
#include "util/base/util_strutil.h"
#include "util/base/util_unicodestr.h"

namespace {

// Syntax errors: info 0 the requester, info 1 the path, info 2 the position.
constexpr char c_codeSyntaxDot[] = "util/snake/util_snk/accesstree.syntax_dot";
// The bracketed numbers stand for the infos in the order RaiseSyntax passes them, so a change to
// that order must be made in these templates too.
constexpr char c_templSyntaxDot[] =
    "Syntax error in access path \"[1]\": Especting '.' at position [2].";
constexpr char c_codeSyntaxFieldStart[] = "util/snake/util_snk/accesstree.syntax_fieldstart";
constexpr char c_templSyntaxFieldStart[] =
    "Syntax error in access path \"[1]\": Especting field name or field index at position [2].";
constexpr char c_codeSyntaxChunkIdxEnd[] = "util/snake/util_snk/accesstree.syntax_chunkidxend";
constexpr char c_templSyntaxChunkIdxEnd[] =
    "Syntax error in access path \"[1]\": Especting ']' at position [2].";
constexpr char c_codeSyntaxChunkIdx[] = "util/snake/util_snk/accesstree.syntax_chunkidx";
constexpr char c_templSyntaxChunkIdx[] =
    "Syntax error in access path \"[1]\": Especting chunk index at position [2].";

// Pairs: the first message has infos (data, requester, X), the second
// (requester, data, X); X is the index or the name as written in the path.
constexpr char c_codeFieldIdx[] = "util/snake/util_snk/accesstree.access_fieldidx";
constexpr char c_templFieldIdx[] = "Sic: Chunk requested by \"[1]\" has no field at index [2].";
constexpr char c_codeSicFieldIdx[] = "util/snake/util_snk/accesstree.sic_access_fieldidx";
constexpr char c_templSicFieldIdx[] = "Chunk \"[1]\" has no field at index [2].";
constexpr char c_codeFieldTwice[] = "util/snake/util_snk/accesstree.access_fieldtwice";
constexpr char c_templFieldTwice[] = "Chunk requested by \"[1]\" contains field \"[2]\" twice.";
constexpr char c_codeSicFieldTwice[] = "util/snake/util_snk/accesstree.sic_access_fieldtwice";
constexpr char c_templSicFieldTwice[] = "Sic: Chunk \"[1]\" contains field \"[2]\" twice.";
constexpr char c_codeFieldNotFound[] = "util/snake/util_snk/accesstree.access_fieldnotfound";
constexpr char c_templFieldNotFound[] = "Chunk requested by \"[1]\" has no field \"[2]\".";
constexpr char c_codeSicFieldNotFound[] = "util/snake/util_snk/accesstree.sic_access_fieldnotfound";
constexpr char c_templSicFieldNotFound[] = "Sic: Chunk \"[1]\" has no field \"[2]\".";
constexpr char c_codeChunkIdx[] = "util/snake/util_snk/accesstree.access_chunkidx";
constexpr char c_templChunkIdx[] = "Field requested by \"[1]\" has no chunk at index \"[2]\".";
constexpr char c_codeSicChunkIdx[] = "util/snake/util_snk/accesstree.sic_access_chunkidx";
constexpr char c_templSicChunkIdx[] = "Sic: Field \"[1]\" has no chunk at index \"[2]\".";

// Root errors: info 0 the requester.
constexpr char c_codeRootCreate[] = "util/snake/util_snk/accesstree.access_rootchunk_create";
// Neither root message shows its info in the text; the requester travels along as info 0, the
// position of the message.
constexpr char c_templRootCreate[] = "Tree is empty. Cannot create new tree.";
constexpr char c_codeRootEmpty[] = "util/snake/util_snk/accesstree.access_rootchunk";
constexpr char c_templRootEmpty[] = "Tree is empty.";

using FieldPtr = mrv_CUtilPtr<mrv_CUtilSnkField>;
using ChunkPtr = mrv_CUtilPtr<mrv_CUtilSnkChunk>;

// The byte at pos, 0 outside the path (a path holds no NUL).
int ByteAt(const mrv_CUtilStr& path, int pos) {
  // The 0 for a position past the end lets the parsers look at the next byte without a length
  // test, and it ends their loops because 0 is neither a digit nor a name character.
  if (pos < 0 || pos >= path.GetLen()) return 0;
  // Where char is signed, a byte from 0x80 up would come out negative; the cast keeps the result
  // in 0 to 255.
  return static_cast<unsigned char>(path.GetChars()[pos]);
}

bool IsEnd(const mrv_CUtilStr& path, int pos) { return pos >= path.GetLen(); }

// Decimal digits at pos; a number beyond the int range stays at INT_MAX,
// which no array reaches.
int ParseDigits(const mrv_CUtilStr& path, int& pos) {
  int value = 0;
  for (int ch; mrv_CUtilCharUtil::IsDigit(ch = ByteAt(path, pos)); ++pos) {
    const int digit = ch - '0';
    // The test runs before the multiplication, so the int never overflows. With 214748364 read so
    // far, a 7 gives (2147483647 - 7) / 10 = 214748364, which is not exceeded, and the value
    // becomes 2147483647; an 8 gives 214748363, which is exceeded, and the value is held at
    // INT_MAX. Further digits leave it there, but pos still moves past them.
    value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
  }
  return value;
}

void RaiseSyntax(const char* code, const char* templ, mrv_CUtilMsgHandler* handler,
                 const mrv_CUtilStr& requester, const mrv_CUtilStr& path, int pos) {
  // The position is a byte offset counted from 0: for the field path "a[1]" the missing "." is
  // reported at position 4, the end of the path. With a handler this call returns, so the parser
  // must still give false itself.
  mrv_UtilSnkErrorOrThrow(
      handler, mrv_CUtilSnkError(code, templ, {requester, path, mrv_CUtilStrUtil::StrOfInt(pos)}));
}

// The pair's two messages tell the same from the data's side and the
// requester's.
void RaisePair(const char* code, const char* templ, const char* sicCode, const char* sicTempl,
               mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& requester,
               const mrv_CUtilStr& data, const mrv_CUtilStr& what) {
  // The first two infos change places between the messages, so that info 0, the position a message
  // is attached to, is the data in the first and the requester in the second. Without a handler
  // the first message is thrown and the second is not delivered.
  mrv_UtilSnkErrorPairOrThrow(handler, mrv_CUtilSnkError(code, templ, {data, requester, what}),
                              mrv_CUtilSnkError(sicCode, sicTempl, {requester, data, what}));
}

// Calls each(ch) for the characters of desc's name that decode to
// something, in order; stops when each returns false.
template <class Each>
void ForEachNameChar(const mrv_CUtilSnkAccessTreeFieldDesc& desc, Each each) {
  // The members of a desc are public and may hold any range, so both ends are clamped to the path.
  // For a desc from ParseSubField the clamping changes nothing.
  const int end = desc.NameEnd < desc.Path.GetLen() ? desc.NameEnd : desc.Path.GetLen();
  for (int pos = desc.NameStart < 0 ? 0 : desc.NameStart; pos < end;) {
    // ParseChar moves pos past the character or the whole escape; the loop has no other step
    // forward. Results of 0 or below are dropped here, for comparing and for creating names alike,
    // and this shared rule is what lets a created field be found again.
    const int ch = mrv_CUtilStrLit::ParseChar(desc.Path, pos);
    if (ch > 0 && !each(ch)) return;
  }
}

mrv_CUtilStr DecodedNameOf(const mrv_CUtilSnkAccessTreeFieldDesc& desc) {
  mrv_CUtilStrBuf name;
  ForEachNameChar(desc, [&](int ch) {
    // Each decoded character is appended in its encoded form, so the stored name holds the
    // characters themselves and no escapes.
    mrv_CUtilUnicodeStr::Expand(name, ch);
    return true;
  });
  return mrv_CUtilStr(name);
}

// The chunk's Info, ".", the index.
mrv_CUtilStr CreatedFieldInfo(const mrv_CUtilSnkChunk* chunk, int idx) {
  // For a root with an empty Info, creating along "a[1].b" gives field "a" the Info ".0", its
  // chunk 1 ".0[1]" and field "b" in that chunk ".0[1].0", provided each chunk had no fields
  // before.
  mrv_CUtilStrBuf info(chunk->Info);
  info.AppendChar('.');
  info.AppendInt(idx);
  return mrv_CUtilStr(info);
}

// The field's Info, and "[idx]" after it for all but the first chunk.
mrv_CUtilStr CreatedChunkInfo(const mrv_CUtilSnkField* field, int idx) {
  // Chunk 0 shares the text of its field, just as a path step without a selector means chunk 0.
  if (idx == 0) return field->Info;
  mrv_CUtilStrBuf info(field->Info);
  info.AppendChar('[');
  info.AppendInt(idx);
  info.AppendChar(']');
  return mrv_CUtilStr(info);
}

}  // namespace

// --- mrv_CUtilSnkAccessTreeFieldDesc ------------------------------------------

mrv_CUtilStr mrv_CUtilSnkAccessTreeFieldDesc::GetName() const {
  // A desc for an index has both name bounds at 0 and so gives an empty string.
  if (!HasName()) return mrv_CUtilStr();
  return Path.GetSub(NameStart, NameEnd - NameStart);
}

// A name without escapes holds only letters, digits and "_", each its own
// character: it is equal exactly when the bytes are.
bool mrv_CUtilSnkAccessTreeFieldDesc::IsNameEqualTo(const mrv_CUtilStr& name) const {
  // The range is checked first because the view is cut without clamping. A backslash in the name,
  // or a range outside the path, leads to the decoding comparison below.
  if (HasName() && NameStart >= 0 && NameEnd <= Path.GetLen()) {
    const std::string_view chars = Path.GetView().substr(static_cast<size_t>(NameStart),
                                                         static_cast<size_t>(NameEnd - NameStart));
    if (chars.find('\\') == std::string_view::npos) return name.GetView() == chars;
  }
  // Both names are walked side by side, one decoded character from each per call, and the first
  // difference ends the walk.
  int namePos = 0;
  bool equal = true;
  ForEachNameChar(*this, [&](int ch) {
    equal = mrv_CUtilUnicodeStr::Parse(name, namePos) == ch;
    return equal;
  });
  // Characters left over in name mean that it is longer than the path's name. A desc without a
  // name would match an empty name here, which is why the step routines test HasName first.
  return equal && namePos >= name.GetLen();
}

// --- walks ----------------------------------------------------------------------

void mrv_CUtilSnkAccessTree::AccessFieldVal(mrv_CUtilStr& info, FieldPtr& field,
                                            mrv_CUtilMsgHandler* handler,
                                            const mrv_CUtilStr& requester, mrv_CUtilSnkChunk* root,
                                            const mrv_CUtilStr& path, bool report, bool create) {
  // The results are set to "nothing found" up front, so each early return below leaves a null
  // field and the requester's position.
  field.Reset();
  info = requester;
  if (path.IsEmpty()) return;
  // The walk holds its own reference to the chunk it stands on.
  ChunkPtr chunk = root;
  mrv_CUtilStr stepInfo;
  for (int pos = 0;;) {
    mrv_CUtilSnkAccessTreeFieldDesc desc;
    if (!ParseSubField(desc, handler, requester, path, pos)) return;
    FieldPtr sub;
    if (!AccessSubField(stepInfo, sub, handler, requester, chunk, desc, report, create)) {
      // One miss makes all later steps miss too, since they are looked up in nothing or in a node
      // just created. Turning report off keeps the walk to one pair of messages. The walk itself
      // goes on with a null chunk, so the rest of the path is still checked for syntax.
      report = false;
    }
    // The end is tested before a chunk selector is read, so a field path must end in a field
    // selector: "a.b" gives field "b", while "a[1]" goes on and fails for want of a ".".
    if (IsEnd(path, pos)) {
      field = sub;
      if (field) info = field->Info;
      return;
    }
    int chunkIdx = 0;
    if (!ParseSubChunk(chunkIdx, handler, requester, path, pos)) return;
    if (!AccessSubChunk(stepInfo, chunk, handler, requester, sub, chunkIdx, report, create)) {
      report = false;
    }
    if (!ParseDot(handler, requester, path, pos)) return;
  }
}

FieldPtr mrv_CUtilSnkAccessTree::AccessFieldVal(mrv_CUtilMsgHandler* handler,
                                                const mrv_CUtilStr& requester,
                                                mrv_CUtilSnkChunk* root, const mrv_CUtilStr& path,
                                                bool report, bool create) {
  mrv_CUtilStr info;
  FieldPtr field;
  AccessFieldVal(info, field, handler, requester, root, path, report, create);
  return field;
}

void mrv_CUtilSnkAccessTree::AccessFieldRef(mrv_CUtilStr& info, FieldPtr& field,
                                            mrv_CUtilMsgHandler* handler,
                                            const mrv_CUtilStr& requester, ChunkPtr& root,
                                            const mrv_CUtilStr& path, bool report, bool create) {
  // The new root is stored in the caller's pointer before the path is looked at, and it stays
  // there even if the path is empty or has a syntax error.
  if (!root && create) root = mrv_UtilNewPtr<mrv_CUtilSnkChunk>();
  AccessFieldVal(info, field, handler, requester, root, path, report, create);
}

FieldPtr mrv_CUtilSnkAccessTree::AccessFieldRef(mrv_CUtilMsgHandler* handler,
                                                const mrv_CUtilStr& requester, ChunkPtr& root,
                                                const mrv_CUtilStr& path, bool report,
                                                bool create) {
  mrv_CUtilStr info;
  FieldPtr field;
  AccessFieldRef(info, field, handler, requester, root, path, report, create);
  return field;
}

void mrv_CUtilSnkAccessTree::AccessChunkVal(mrv_CUtilStr& info, ChunkPtr& chunk,
                                            mrv_CUtilMsgHandler* handler,
                                            const mrv_CUtilStr& requester, mrv_CUtilSnkChunk* root,
                                            const mrv_CUtilStr& path, bool report, bool create) {
  chunk.Reset();
  info = requester;
  if (path.IsEmpty()) {
    // With an empty path there is no parent to hang a new chunk on, and root is passed by value
    // here, so a null root cannot be replaced. The create error takes precedence and is raised
    // even when report is false.
    if (root) {
      chunk = root;
      info = root->Info;
    } else if (create) {
      ErrorRootCannotCreate(handler, requester);
    } else if (report) {
      ErrorRootEmpty(handler, requester);
    }
    return;
  }
  ChunkPtr cur = root;
  mrv_CUtilStr stepInfo;
  int pos = 0;
  // The walk ends at the first chunk that is neither found nor created; the path after it is not
  // parsed, unlike in AccessFieldVal.
  while (cur) {
    mrv_CUtilSnkAccessTreeFieldDesc desc;
    if (!ParseSubField(desc, handler, requester, path, pos)) return;
    FieldPtr field;
    if (!AccessSubField(stepInfo, field, handler, requester, cur, desc, report, create)) {
      report = false;
    }
    int chunkIdx = 0;
    if (!ParseSubChunk(chunkIdx, handler, requester, path, pos)) return;
    // cur is both the chunk being left and the result. AccessSubChunk resets it first, which may
    // free the old chunk; the local field pointer keeps the field alive through that.
    if (!AccessSubChunk(stepInfo, cur, handler, requester, field, chunkIdx, report, create)) {
      report = false;
    }
    // Here the end is tested after the chunk selector, so "a" gives chunk 0 of field "a" and
    // "a[2]" its chunk 2.
    if (IsEnd(path, pos)) {
      chunk = cur;
      if (chunk) info = chunk->Info;
      return;
    }
    // After a missing "." the next field selector is read where it stands.
    ParseDot(handler, requester, path, pos);
  }
}

ChunkPtr mrv_CUtilSnkAccessTree::AccessChunkVal(mrv_CUtilMsgHandler* handler,
                                                const mrv_CUtilStr& requester,
                                                mrv_CUtilSnkChunk* root, const mrv_CUtilStr& path,
                                                bool report, bool create) {
  mrv_CUtilStr info;
  ChunkPtr chunk;
  AccessChunkVal(info, chunk, handler, requester, root, path, report, create);
  return chunk;
}

void mrv_CUtilSnkAccessTree::AccessChunkRef(mrv_CUtilStr& info, ChunkPtr& chunk,
                                            mrv_CUtilMsgHandler* handler,
                                            const mrv_CUtilStr& requester, ChunkPtr& root,
                                            const mrv_CUtilStr& path, bool report, bool create) {
  // With create the root exists from here on, so an empty path returns the new root and the
  // "cannot create" error of AccessChunkVal is not reached.
  if (!root && create) root = mrv_UtilNewPtr<mrv_CUtilSnkChunk>();
  AccessChunkVal(info, chunk, handler, requester, root, path, report, create);
}

ChunkPtr mrv_CUtilSnkAccessTree::AccessChunkRef(mrv_CUtilMsgHandler* handler,
                                                const mrv_CUtilStr& requester, ChunkPtr& root,
                                                const mrv_CUtilStr& path, bool report,
                                                bool create) {
  mrv_CUtilStr info;
  ChunkPtr chunk;
  AccessChunkRef(info, chunk, handler, requester, root, path, report, create);
  return chunk;
}

void mrv_CUtilSnkAccessTree::DeleteField(mrv_CUtilMsgHandler* handler,
                                         const mrv_CUtilStr& requester, mrv_CUtilSnkChunk* root,
                                         const mrv_CUtilStr& path) {
  if (path.IsEmpty()) return;
  ChunkPtr chunk = root;
  mrv_CUtilStr stepInfo;
  for (int pos = 0;;) {
    mrv_CUtilSnkAccessTreeFieldDesc desc;
    if (!ParseSubField(desc, handler, requester, path, pos)) return;
    // The last selector is only parsed, not looked up, because DeleteSubField does its own search
    // and must see all fields of that name.
    if (IsEnd(path, pos)) {
      DeleteSubField(chunk, desc);
      return;
    }
    FieldPtr field;
    // Deleting something that is not there is no error, so the steps neither report nor create. A
    // missing step leaves chunk null, the remaining path is still parsed, and DeleteSubField does
    // nothing on null.
    AccessSubField(stepInfo, field, handler, requester, chunk, desc, false, false);
    int chunkIdx = 0;
    if (!ParseSubChunk(chunkIdx, handler, requester, path, pos)) return;
    AccessSubChunk(stepInfo, chunk, handler, requester, field, chunkIdx, false, false);
    if (!ParseDot(handler, requester, path, pos)) return;
  }
}

void mrv_CUtilSnkAccessTree::DeleteChunk(mrv_CUtilMsgHandler* handler,
                                         const mrv_CUtilStr& requester, ChunkPtr& root,
                                         const mrv_CUtilStr& path) {
  if (path.IsEmpty()) {
    // This gives up the caller's reference; the tree lives on while others hold it.
    root.Reset();
    return;
  }
  ChunkPtr cur = root;
  mrv_CUtilStr stepInfo;
  int pos = 0;
  while (cur) {
    mrv_CUtilSnkAccessTreeFieldDesc desc;
    if (!ParseSubField(desc, handler, requester, path, pos)) return;
    FieldPtr field;
    AccessSubField(stepInfo, field, handler, requester, cur, desc, false, false);
    int chunkIdx = 0;
    if (!ParseSubChunk(chunkIdx, handler, requester, path, pos)) return;
    // The test comes before the step into the chunk, since the deletion needs the field that holds
    // the chunk and the index, not the chunk itself.
    if (IsEnd(path, pos)) {
      DeleteSubChunk(field, chunkIdx);
      return;
    }
    AccessSubChunk(stepInfo, cur, handler, requester, field, chunkIdx, false, false);
    // The result is ignored as in AccessChunkVal: after a reported missing ".", the next selector
    // is read from the same position.
    ParseDot(handler, requester, path, pos);
  }
}

// --- parsers ----------------------------------------------------------------------

bool mrv_CUtilSnkAccessTree::ParseDot(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& requester,
                                      const mrv_CUtilStr& path, int& pos) {
  if (ByteAt(path, pos) == '.') {
    ++pos;
    return true;
  }
  RaiseSyntax(c_codeSyntaxDot, c_templSyntaxDot, handler, requester, path, pos);
  return false;
}

bool mrv_CUtilSnkAccessTree::ParseSubField(mrv_CUtilSnkAccessTreeFieldDesc& desc,
                                           mrv_CUtilMsgHandler* handler,
                                           const mrv_CUtilStr& requester, const mrv_CUtilStr& path,
                                           int& pos) {
  desc = mrv_CUtilSnkAccessTreeFieldDesc();
  const int first = ByteAt(path, pos);
  // Digits must be tested before IsFieldStart, which accepts them too. "3a" is therefore index 3,
  // and the walk then reports a missing "." at position 1.
  if (mrv_CUtilCharUtil::IsDigit(first)) {
    desc.Idx = ParseDigits(path, pos);
    return true;
  }
  if (!IsFieldStart(first)) {
    RaiseSyntax(c_codeSyntaxFieldStart, c_templSyntaxFieldStart, handler, requester, path, pos);
    return false;
  }
  // The path is stored for names alone; an index is complete in Idx.
  desc.Path = path;
  desc.NameStart = pos;
  for (int ch; (ch = ByteAt(path, pos)) != 0;) {
    if (mrv_CUtilCharUtil::IsAlphaNumUndersc(ch)) {
      ++pos;
    } else if (ch == '\\') {
      // The whole escape, whatever it decodes to: "\." belongs to the name.
      mrv_CUtilStrLit::ParseChar(path, pos);
    } else {
      // Whatever stops the name, such as "." or "[", is left at pos for the next parser to accept
      // or report.
      break;
    }
  }
  desc.NameEnd = pos;
  return true;
}

bool mrv_CUtilSnkAccessTree::ParseSubChunk(int& chunkIdx, mrv_CUtilMsgHandler* handler,
                                           const mrv_CUtilStr& requester, const mrv_CUtilStr& path,
                                           int& pos) {
  chunkIdx = 0;
  if (ByteAt(path, pos) != '[') return true;
  ++pos;
  // ParseDigits returns 0 when there are no digits, so without this test "[]" would pass as chunk
  // 0.
  if (!mrv_CUtilCharUtil::IsDigit(ByteAt(path, pos))) {
    RaiseSyntax(c_codeSyntaxChunkIdx, c_templSyntaxChunkIdx, handler, requester, path, pos);
    return false;
  }
  chunkIdx = ParseDigits(path, pos);
  if (ByteAt(path, pos) != ']') {
    RaiseSyntax(c_codeSyntaxChunkIdxEnd, c_templSyntaxChunkIdxEnd, handler, requester, path, pos);
    return false;
  }
  ++pos;
  return true;
}

// --- steps ------------------------------------------------------------------------

bool mrv_CUtilSnkAccessTree::AccessSubField(mrv_CUtilStr& info, FieldPtr& field,
                                            mrv_CUtilMsgHandler* handler,
                                            const mrv_CUtilStr& requester, mrv_CUtilSnkChunk* chunk,
                                            const mrv_CUtilSnkAccessTreeFieldDesc& desc,
                                            bool report, bool create) {
  field.Reset();
  info.Reset();
  if (!chunk) return false;
  info = chunk->Info;
  mrv_CUtilPtrArray<mrv_CUtilSnkField>& fields = chunk->FieldArray;
  bool found = false;
  if (desc.Idx >= 0) {
    // A null entry left by an earlier creation is no field.
    field = fields.FetchAtDefault(desc.Idx, nullptr);
    // The state is taken before any creation, so a created field still returns false, which is how
    // the walks know to stop reporting.
    found = field;
    if (!found) {
      if (report) ErrorNoFieldIdx(handler, requester, chunk->Info, desc.Idx);
      if (create) {
        field = mrv_UtilNewPtr<mrv_CUtilSnkField>();
        field->Info = CreatedFieldInfo(chunk, desc.Idx);
        // Index 3 in a chunk with one field leaves null entries at 1 and 2 and a count of 4. A
        // field created by index has no name.
        fields.SetAtGrow(desc.Idx, field);
      }
    }
  } else if (desc.HasName()) {
    // The scan goes on after a match in order to notice duplicates. The first match is kept and
    // each further one raises an error, whatever report says; without a handler that error ends
    // the walk.
    for (int i = 0; i < fields.GetCnt(); ++i) {
      mrv_CUtilSnkField* candidate = fields.FetchAtRaw(i);
      if (!candidate || !desc.IsNameEqualTo(candidate->Name)) continue;
      if (field) {
        ErrorFieldTwice(handler, requester, chunk->Info, desc.GetName());
      } else {
        field = candidate;
      }
    }
    found = field;
    if (!found) {
      if (report) ErrorNoFieldName(handler, requester, chunk->Info, desc.GetName());
      if (create) {
        field = mrv_UtilNewPtr<mrv_CUtilSnkField>();
        field->Name = DecodedNameOf(desc);
        // The count before the insertion is the index the field is about to get, null entries
        // included.
        field->Info = CreatedFieldInfo(chunk, fields.GetCnt());
        fields.InsertBack(field);
      }
    }
  } else {
    return false;
  }
  // Without a field, info keeps the position of the chunk searched in.
  if (field) info = field->Info;
  return found;
}

bool mrv_CUtilSnkAccessTree::AccessSubChunk(mrv_CUtilStr& info, ChunkPtr& chunk,
                                            mrv_CUtilMsgHandler* handler,
                                            const mrv_CUtilStr& requester, mrv_CUtilSnkField* field,
                                            int chunkIdx, bool report, bool create) {
  chunk.Reset();
  info.Reset();
  if (!field || chunkIdx < 0) return false;
  info = field->Info;
  // An index past the end and a null entry both come back as null and are treated alike: missing,
  // and filled in on request.
  chunk = field->ChunkArray.FetchAtDefault(chunkIdx, nullptr);
  const bool found = chunk;
  if (!found) {
    if (report) ErrorNoChunkIdx(handler, requester, field->Info, chunkIdx);
    if (create) {
      chunk = mrv_UtilNewPtr<mrv_CUtilSnkChunk>();
      chunk->Info = CreatedChunkInfo(field, chunkIdx);
      field->ChunkArray.SetAtGrow(chunkIdx, chunk);
    }
  }
  if (chunk) info = chunk->Info;
  return found;
}

void mrv_CUtilSnkAccessTree::DeleteSubField(mrv_CUtilSnkChunk* chunk,
                                            const mrv_CUtilSnkAccessTreeFieldDesc& desc) {
  if (!chunk) return;
  mrv_CUtilPtrArray<mrv_CUtilSnkField>& fields = chunk->FieldArray;
  if (desc.Idx >= 0) {
    // A null entry is no field, and stays, so that the later indexes hold.
    if (fields.FetchAtDefault(desc.Idx, nullptr)) fields.DeleteAt(desc.Idx, 1);
    return;
  }
  if (!desc.HasName()) return;
  // Deletion moves the later fields down by one, so going from the back keeps the indexes still to
  // be visited valid. The Info texts of the moved fields are not rewritten and keep their old
  // index.
  for (int i = fields.GetCnt() - 1; i >= 0; --i) {
    const mrv_CUtilSnkField* candidate = fields.FetchAtRaw(i);
    if (candidate && desc.IsNameEqualTo(candidate->Name)) fields.DeleteAt(i, 1);
  }
}

void mrv_CUtilSnkAccessTree::DeleteSubChunk(mrv_CUtilSnkField* field, int chunkIdx) {
  if (!field) return;
  // The later chunks move down: once chunk 0 is deleted, the former chunk 1 is what a step without
  // a selector reaches.
  if (field->ChunkArray.FetchAtDefault(chunkIdx, nullptr)) field->ChunkArray.DeleteAt(chunkIdx, 1);
}

bool mrv_CUtilSnkAccessTree::IsFieldStart(int ch) {
  return mrv_CUtilCharUtil::IsAlphaNumUndersc(ch) || ch == '\\';
}

// --- reporters --------------------------------------------------------------------

void mrv_CUtilSnkAccessTree::ErrorNoFieldIdx(mrv_CUtilMsgHandler* handler,
                                             const mrv_CUtilStr& requester,
                                             const mrv_CUtilStr& data, int idx) {
  RaisePair(c_codeFieldIdx, c_templFieldIdx, c_codeSicFieldIdx, c_templSicFieldIdx, handler,
            requester, data, mrv_CUtilStrUtil::StrOfInt(idx));
}

void mrv_CUtilSnkAccessTree::ErrorFieldTwice(mrv_CUtilMsgHandler* handler,
                                             const mrv_CUtilStr& requester,
                                             const mrv_CUtilStr& data, const mrv_CUtilStr& name) {
  RaisePair(c_codeFieldTwice, c_templFieldTwice, c_codeSicFieldTwice, c_templSicFieldTwice, handler,
            requester, data, name);
}

void mrv_CUtilSnkAccessTree::ErrorNoFieldName(mrv_CUtilMsgHandler* handler,
                                              const mrv_CUtilStr& requester,
                                              const mrv_CUtilStr& data, const mrv_CUtilStr& name) {
  RaisePair(c_codeFieldNotFound, c_templFieldNotFound, c_codeSicFieldNotFound,
            c_templSicFieldNotFound, handler, requester, data, name);
}

void mrv_CUtilSnkAccessTree::ErrorNoChunkIdx(mrv_CUtilMsgHandler* handler,
                                             const mrv_CUtilStr& requester,
                                             const mrv_CUtilStr& data, int idx) {
  // The position passed as data is that of the field here, not of a chunk as in the other three
  // pairs.
  RaisePair(c_codeChunkIdx, c_templChunkIdx, c_codeSicChunkIdx, c_templSicChunkIdx, handler,
            requester, data, mrv_CUtilStrUtil::StrOfInt(idx));
}

void mrv_CUtilSnkAccessTree::ErrorRootCannotCreate(mrv_CUtilMsgHandler* handler,
                                                   const mrv_CUtilStr& requester) {
  mrv_UtilSnkErrorOrThrow(handler,
                          mrv_CUtilSnkError(c_codeRootCreate, c_templRootCreate, {requester}));
}

void mrv_CUtilSnkAccessTree::ErrorRootEmpty(mrv_CUtilMsgHandler* handler,
                                            const mrv_CUtilStr& requester) {
  mrv_UtilSnkErrorOrThrow(handler,
                          mrv_CUtilSnkError(c_codeRootEmpty, c_templRootEmpty, {requester}));
}
