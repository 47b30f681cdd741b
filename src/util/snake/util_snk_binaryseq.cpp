/*
 * Writes the binary snake form in two ways. CTreeWrite has a whole tree at hand, so it takes the
 * counts from it, reports what cannot be written and then fills a block that is flushed to the
 * stream. The sequential writer learns a count only when a field or chunk ends, so it records into
 * a work stream with four-byte counts, patches them there, and Finish converts the result to the
 * compact form. Both number their texts through SnkBinaryStrTable, which must meet them in stream
 * order because a reference depends on the table's size at that point.
 */
#include "util/snake/util_snk_binaryseq.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "util/base/util_strdetail.h"
#include "util/snake/util_snk_binary.h"
#include "util/snake/util_snk_work.h"
#include "util/stream/util_unicodestream.h"

namespace {

// Info 0 the writer's name, info 1 the usage key.
constexpr char c_codeWriteUsage[] = "util/snake/util_snk_binaryseq.writeusage";
constexpr char c_templWriteUsage[] = "Snk sequential write interface usage error \"[1]\".";
// Info 0 the writer's name, or the field's position where a tree has one.
constexpr char c_codeFloatNotFinite[] = "util/snake/util_snk_binaryseq.float_not_finite";
constexpr char c_templFloatNotFinite[] = "Writing an infinite float value. ";
// Info 0 the chunk's position or the writer's name.
constexpr char c_codeChunkTooDeep[] = "util/snake/util_snk_binaryseq.chunk_too_deep";
constexpr char c_templChunkTooDeep[] = "Writing a chunk nested too deeply: it is written empty. ";

constexpr int c_kindInt = 0;
constexpr int c_kindFloat = 1;
constexpr int c_kindStr = 2;
constexpr int c_kindChunk = 3;
constexpr int c_kindCnt = 4;
// A power of two, as RefOf and RecentSlotOf turn hashes into slots with a bit mask; doubling in
// RefOf keeps it one.
constexpr int c_firstStrSlots = 64;
// 64 KB of entries met lately at the most: the names and common values of a
// large document.
constexpr int c_maxRecentSlots = 4096;

// Signed LEB128: seven bits a byte, least significant first, 0x80 when
// another byte follows; the last byte's bit 6 is the sign. At most five
// bytes at out; returns their number.
int EncodeCompact(unsigned char* out, int value) {
  int n = 0;
  // One byte holds -64 to 63, because bit 6 is read back as the sign: 63 is 3F, but 64 needs C0
  // 00. Likewise 300 gives AC 02 and -1 gives 7F. The shift keeps the sign, so a negative value
  // comes into range too.
  while (value < -64 || value > 63) {
    out[n++] = static_cast<unsigned char>((value & 0x7f) | 0x80);
    value >>= 7;
  }
  out[n++] = static_cast<unsigned char>(value & 0x7f);
  return n;
}

void WriteCompact(mrv_CUtilStream* stream, int value) {
  unsigned char bytes[5];
  stream->Write(EncodeCompact(bytes, value), bytes);
}

// Two bits per kind: 1 for exactly one value, 2 for a count that follows.
uint8_t KindsByteOf(const int (&cnt)[c_kindCnt]) {
  unsigned kinds = 0;
  unsigned shift = 0;
  // The first kind takes the lowest two bits, and a kind without values leaves its bits clear.
  // Counts 3, 0, 1, 0 give 2 for the ints and 1 shifted by 4 for the strings, so 0x12; only the 3
  // is then written as a count.
  for (const int c : cnt) {
    if (c > 0) kinds |= (c == 1 ? 1u : 2u) << shift;
    shift += 2;
  }
  return static_cast<uint8_t>(kinds);
}

// Writes a whole tree straight to the stream, the counts taken from the
// tree, through a block of its own. The non-finite floats are reported
// first, in the order the sequential writer meets them, and left out; so
// are the chunks nested too deeply, which are written empty.
class CTreeWrite {
 public:
  // The info is kept by reference and has to outlive this object, which WriteData ensures by using
  // it within one expression.
  CTreeWrite(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info, mrv_CUtilStream* stream)
      : m_handler(handler), m_info(info), m_stream(stream) {
    m_blockStore.SetCnt(c_blockSize);
    m_block = &m_blockStore.GetAtRaw(0);
  }

  void Write(mrv_CUtilSnkChunk* root) {
    // Runs before the first byte goes out, so a report that throws leaves the stream untouched. It
    // also runs without a stream, so the reports are made either way.
    ReportUnwritable(root, 0);
    if (!m_stream) return;
    mrv_CUtilUnicodeStream::WriteCharsNull(m_stream, c_mrvUnicodeFormatUtf8,
                                           mrv_CUtilSnkBinaryUtil::c_magic);
    mrv_CUtilUnicodeStream::WriteCharsNull(m_stream, c_mrvUnicodeFormatUtf8,
                                           mrv_CUtilSnkBinaryUtil::c_version);
    WriteChunk(root, 0);
    // The last part of the document is still in the block here and would be lost without this.
    Flush();
  }

 private:
  static constexpr int c_blockSize = 1 << 16;
  // Room leaves at least this many bytes free, enough for a compact integer (five), a float (four)
  // or the kinds byte (one).
  static constexpr int c_itemRoom = 16;  // the longest item but a masked text

  // The root has depth 0, so a chunk at exactly the limit is still written. This matches
  // BeginChunk of the sequential writer, where a chunk begun with n levels on the stack has depth
  // n + 1. A null chunk is not too deep; it is written empty without a report.
  static bool IsTooDeep(const mrv_CUtilSnkChunk* chunk, int depth) {
    return chunk && depth > c_mrvSnkMaxChunkDepth;
  }

  void Report(const char* code, const char* templ, const mrv_CUtilStr& info) {
    mrv_UtilSnkErrorOrThrow(m_handler,
                            mrv_CUtilSnkError(code, templ, {mrv_UtilSnkPosOr(info, m_info)}));
  }

  void ReportUnwritable(mrv_CUtilSnkChunk* chunk, int depth) {
    if (!chunk) return;
    if (IsTooDeep(chunk, depth)) {
      Report(c_codeChunkTooDeep, c_templChunkTooDeep, chunk->Info);
      // Nothing below is looked at, since WriteChunk leaves it all out. This also bounds the
      // recursion.
      return;
    }
    for (int i = 0; i < chunk->FieldArray.GetCnt(); ++i) {
      const mrv_CUtilSnkField* field = chunk->FieldArray.FetchAtRaw(i);
      if (!field) continue;
      for (int k = 0; k < field->FloatArray.GetCnt(); ++k) {
        if (mrv_UtilSnkIsFinite(field->FloatArray.GetAtRaw(k))) continue;
        Report(c_codeFloatNotFinite, c_templFloatNotFinite, field->Info);
      }
      for (int j = 0; j < field->ChunkArray.GetCnt(); ++j) {
        ReportUnwritable(field->ChunkArray.FetchAtRaw(j), depth + 1);
      }
    }
  }

  // A null chunk is an empty one, as BeginChunk and EndChunk make it.
  void WriteChunk(const mrv_CUtilSnkChunk* chunk, int depth) {
    int cnt = 0;
    const int n = chunk && !IsTooDeep(chunk, depth) ? chunk->FieldArray.GetCnt() : 0;
    // Null fields are skipped below, so they must not be counted either, or a reader would expect
    // more fields than follow.
    for (int i = 0; i < n; ++i) cnt += chunk->FieldArray.FetchAtRaw(i) != nullptr;
    Compact(cnt);
    for (int i = 0; i < n && m_ok; ++i) {
      const mrv_CUtilSnkField* field = chunk->FieldArray.FetchAtRaw(i);
      if (field) WriteField(*field, depth);
    }
  }

  void WriteField(const mrv_CUtilSnkField& field, int depth) {
    StrRef(field.Name);
    // The count goes out ahead of the values, so the finite floats are counted first. The loop
    // that writes them skips by the same test, which keeps count and values in step.
    int finite = 0;
    for (int k = 0; k < field.FloatArray.GetCnt(); ++k) {
      finite += mrv_UtilSnkIsFinite(field.FloatArray.GetAtRaw(k));
    }
    const int cnt[c_kindCnt] = {field.IntArray.GetCnt(), finite, field.StrArray.GetCnt(),
                                field.ChunkArray.GetCnt()};
    Room();
    m_block[m_len++] = KindsByteOf(cnt);
    for (int k = 0; k < c_kindCnt; ++k) {
      // A count of 0 or 1 is already told by the kinds byte.
      if (cnt[k] > 1) Compact(cnt[k]);
    }
    // Differences in wrapping 32-bit arithmetic.
    uint32_t prev = 0;
    // The first value is stored whole, as a difference from 0: 5, 7, 4 become 5, 2, -3. Wrapping
    // keeps even the widest step short: from -2147483648 to 2147483647 the difference is -1, a
    // single byte.
    for (int i = 0; i < cnt[c_kindInt]; ++i) {
      const auto value = static_cast<uint32_t>(field.IntArray.GetAtRaw(i));
      Compact(static_cast<int>(value - prev));
      prev = value;
    }
    for (int i = 0; i < field.FloatArray.GetCnt(); ++i) {
      const float value = field.FloatArray.GetAtRaw(i);
      if (!mrv_UtilSnkIsFinite(value)) continue;
      Room();
      const auto bits = std::bit_cast<uint32_t>(value);
      // The highest byte goes first: 1.0 has the bits 3F800000 and is written as 3F 80 00 00.
      for (int b = 3; b >= 0; --b) m_block[m_len++] = static_cast<unsigned char>(bits >> (8 * b));
    }
    for (int i = 0; i < cnt[c_kindStr]; ++i) StrRef(field.StrArray.GetAtRaw(i));
    for (int j = 0; j < cnt[c_kindChunk] && m_ok; ++j) {
      WriteChunk(field.ChunkArray.FetchAtRaw(j), depth + 1);
    }
  }

  void Compact(int value) {
    Room();
    m_len += EncodeCompact(m_block + m_len, value);
  }

  // As WriteStrRef: the text up to its first zero byte.
  void StrRef(const mrv_CUtilStr& str) {
    int len = 0;
    const int ref = m_strs.RefOfStr(str, len);
    Compact(ref);
    // A reference other than 0 names a text already in the stream. After 0 the text itself
    // follows, and len is set only in that case.
    if (ref != 0) return;
    const char* text = str.GetChars();
    // Room is asked for each byte because a text may be longer than the whole block. No byte
    // before the end can mask to the end mark, as only a zero byte would.
    for (int i = 0; i < len; ++i) {
      Room();
      m_block[m_len++] = static_cast<unsigned char>(static_cast<unsigned char>(text[i]) ^
                                                    mrv_CUtilSnkBinaryUtil::c_strMask);
    }
    Room();
    m_block[m_len++] = mrv_CUtilSnkBinaryUtil::c_strMask;
  }

  void Room() {
    if (m_len > c_blockSize - c_itemRoom) Flush();
  }
  // Writing stops once the stream has failed.
  void Flush() {
    if (m_len > 0 && m_ok) m_stream->Write(m_len, m_block);
    // The block is emptied even after a failure, so code still running until it sees m_ok cannot
    // write past its end.
    m_len = 0;
    m_ok = m_ok && m_stream->IsValid();
  }

  mrv_CUtilMsgHandler* m_handler;
  const mrv_CUtilStr& m_info;
  mrv_CUtilStream* m_stream;
  mrv_detail::SnkBinaryStrTable m_strs;
  bool m_ok = true;
  int m_len = 0;
  mrv_CUtilArray<unsigned char> m_blockStore;
  unsigned char* m_block;
};

}  // namespace

// --- mrv_CUtilSnkBinaryWriteSeq ---------------------------------------------

mrv_CUtilSnkBinaryWriteSeq::mrv_CUtilSnkBinaryWriteSeq(mrv_CUtilMsgHandler* handler,
                                                       const mrv_CUtilStr& info,
                                                       mrv_CUtilStream* stream)
    : m_handler(handler),
      m_info(info),
      m_stream(stream),
      m_storageMgr(mrv_UtilNewPtr<mrv_CUtilStdStorageMgr>(0)) {
  m_work = m_storageMgr->CreateStream(handler, info, mrv_CUtilStream::GetNameOf(stream));
  // The root's field count, filled in by Finish.
  mrv_CUtilStreamBin::WriteInt32sBigEndian(m_work, 0);
}

mrv_CUtilSnkBinaryWriteSeq::~mrv_CUtilSnkBinaryWriteSeq() = default;

// Hands refused back, so callers can chain checks with || and stop at the first one that fails; a
// wrong call thus gives one report, not several.
bool mrv_CUtilSnkBinaryWriteSeq::IsRefused(bool refused, const char* key) {
  if (refused) {
    mrv_UtilSnkErrorOrThrow(m_handler,
                            mrv_CUtilSnkError(c_codeWriteUsage, c_templWriteUsage, {m_info, key}));
  }
  return refused;
}

void mrv_CUtilSnkBinaryWriteSeq::BeginFieldStr(const mrv_CUtilStr& name) {
  BeginFieldText(name.GetChars(), &name);
}

void mrv_CUtilSnkBinaryWriteSeq::BeginFieldCo(mrv_CUtilCoStr name) {
  BeginFieldText(name.GetChars(), nullptr);
}

void mrv_CUtilSnkBinaryWriteSeq::BeginFieldText(const char* name, const mrv_CUtilStr* str) {
  if (m_skipDepth > 0) return;
  if (IsRefused(m_inField, "in_field")) return;
  WriteStrRef(name, str);
  // Remembers where four zero counts stand, to be overwritten by EndField. The values follow
  // directly after them.
  m_cur.FieldPos = m_work->GetPos();
  const unsigned char zeros[4 * c_kindCnt] = {};
  m_work->Write(sizeof zeros, zeros);
  ++m_cur.FieldCnt;
  // The counts still hold those of the chunk's previous field.
  std::fill(m_cur.Cnt, m_cur.Cnt + c_kindCnt, 0);
  m_inField = true;
}

void mrv_CUtilSnkBinaryWriteSeq::EndField() {
  if (m_skipDepth > 0) return;
  if (IsRefused(!m_inField, "not_in_field")) return;
  PatchCounts(m_cur.FieldPos, m_cur.Cnt, c_kindCnt);
  m_inField = false;
}

void mrv_CUtilSnkBinaryWriteSeq::WriteInt(int value) {
  if (m_skipDepth > 0) return;
  // A field's values are stored by kind in the order ints, floats, strings, chunks, with nothing
  // but the counts to tell them apart. A value of an earlier kind is therefore refused once a
  // later kind has begun.
  const int* cnt = m_cur.Cnt;
  if (IsRefused(!m_inField, "not_in_field") || IsRefused(cnt[c_kindFloat] > 0, "int_after_float") ||
      IsRefused(cnt[c_kindStr] > 0, "int_after_str") ||
      IsRefused(cnt[c_kindChunk] > 0, "int_after_chunk")) {
    return;
  }
  // The plain value is recorded; ConvertField turns the values into differences.
  mrv_CUtilStreamBin::WriteInt32sBigEndian(m_work, value);
  ++m_cur.Cnt[c_kindInt];
}

void mrv_CUtilSnkBinaryWriteSeq::WriteFloat(float value) {
  if (m_skipDepth > 0) return;
  const int* cnt = m_cur.Cnt;
  if (IsRefused(!m_inField, "not_in_field") || IsRefused(cnt[c_kindStr] > 0, "float_after_str") ||
      IsRefused(cnt[c_kindChunk] > 0, "float_after_chunk")) {
    return;
  }
  if (!mrv_UtilSnkIsFinite(value)) {
    mrv_UtilSnkErrorOrThrow(
        m_handler, mrv_CUtilSnkError(c_codeFloatNotFinite, c_templFloatNotFinite, {m_info}));
    // Left out before it is counted, so the patched count matches the floats recorded.
    return;
  }
  mrv_CUtilStreamBin::WriteFloat32BigEndian(m_work, value);
  ++m_cur.Cnt[c_kindFloat];
}

void mrv_CUtilSnkBinaryWriteSeq::WriteStr(const mrv_CUtilStr& value) {
  if (m_skipDepth > 0) return;
  if (IsRefused(!m_inField, "not_in_field") ||
      IsRefused(m_cur.Cnt[c_kindChunk] > 0, "str_after_chunk")) {
    return;
  }
  WriteStrRef(value.GetChars(), &value);
  ++m_cur.Cnt[c_kindStr];
}

void mrv_CUtilSnkBinaryWriteSeq::BeginChunk() {
  // While skipping, only the nesting is tracked. The chunk refused for its depth sets 1, a chunk
  // inside it makes 2, and two EndChunk calls bring it back to 0, after which the holding field
  // goes on as before.
  if (m_skipDepth > 0) {
    ++m_skipDepth;
    return;
  }
  if (IsRefused(!m_inField, "not_in_field")) return;
  if (m_stack.GetCnt() >= c_mrvSnkMaxChunkDepth) {
    mrv_UtilSnkErrorOrThrow(m_handler,
                            mrv_CUtilSnkError(c_codeChunkTooDeep, c_templChunkTooDeep, {m_info}));
    // An empty chunk, counted now; its EndChunk only ends the skipping.
    mrv_CUtilStreamBin::WriteInt32sBigEndian(m_work, 0);
    ++m_cur.Cnt[c_kindChunk];
    m_skipDepth = 1;
    return;
  }
  // Saves the holding chunk's state, including the counts of its open field, for EndChunk to
  // restore.
  m_stack.InsertBack(m_cur);
  m_cur = CChunkState();
  m_cur.CntPos = m_work->GetPos();
  mrv_CUtilStreamBin::WriteInt32sBigEndian(m_work, 0);
  m_inField = false;
}

void mrv_CUtilSnkBinaryWriteSeq::EndChunk() {
  if (m_skipDepth > 0) {
    --m_skipDepth;
    return;
  }
  if (IsRefused(m_inField, "in_field") || IsRefused(m_stack.IsEmpty(), "no_chunk_to_close")) {
    return;
  }
  // Must come before the stack is popped, while m_cur still describes the chunk that ends.
  PatchCounts(m_cur.CntPos, &m_cur.FieldCnt, 1);
  m_cur = m_stack.ExtractBack();
  ++m_cur.Cnt[c_kindChunk];
  // A chunk can begin only inside a field, so that field is open again.
  m_inField = true;
}

void mrv_CUtilSnkBinaryWriteSeq::Finish() {
  // EndField returns early while skipping, which would leave the open field's counts at zero.
  m_skipDepth = 0;
  if (m_inField) EndField();
  while (!m_stack.IsEmpty()) {
    EndChunk();
    // EndChunk reopens the field that holds the chunk; unless that field is ended too, the next
    // EndChunk is refused and the stack does not empty.
    EndField();
  }
  PatchCounts(m_cur.CntPos, &m_cur.FieldCnt, 1);
  m_work->SetPos(0);
  if (m_stream) Convert();
  m_work->SetPos(m_work->GetSize());
}

void mrv_CUtilSnkBinaryWriteSeq::Close() {
  Finish();
  if (m_stream) m_stream->Close();
}

// The references given here are final: ConvertStrRef meets the texts in the same order and copies
// the numbers unchanged.
void mrv_CUtilSnkBinaryWriteSeq::WriteStrRef(const char* text, const mrv_CUtilStr* str) {
  int len = 0;
  const int ref = str ? m_strs.RefOfStr(*str, len)
                      : m_strs.RefOf(text, static_cast<int>(std::strlen(text)), nullptr);
  mrv_CUtilStreamBin::WriteInt32sBigEndian(m_work, ref);
  if (ref == 0) mrv_CUtilSnkBinaryUtil::WriteStr(m_work, text);
}

// --- mrv_detail::SnkBinaryStrTable --------------------------------------------

int mrv_detail::SnkBinaryStrTable::RefOf(const char* text, int len, const mrv_CUtilStr* str) {
  // Keeps at least half the slots free, so the probing below always meets an empty slot and ends.
  // With 64 slots the 33rd text makes the table grow to 128.
  if (2 * (m_strs.GetCnt() + 1) > m_slots.GetCnt()) {
    Rehash(std::max(c_firstStrSlots, 2 * m_slots.GetCnt()));
  }
  const auto hash = static_cast<uint32_t>(StrHashOf(len, text));
  const uint32_t mask = static_cast<uint32_t>(m_slots.GetCnt() - 1);
  // Linear probing, wrapping at the end of the slots. An empty slot proves the text is new: it is
  // added, and 0 tells the caller to write it out.
  for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
    CSlot& slot = m_slots.GetAtRaw(static_cast<int>(i));
    if (slot.IdxPlus1 == 0) {
      // A string that holds more than its text (a zero byte) is not kept.
      m_strs.InsertBack(str && str->GetLen() == len ? *str : mrv_CUtilStr(text));
      slot.IdxPlus1 = m_strs.GetCnt();
      slot.Hash = hash;
      return 0;
    }
    if (slot.Hash != hash) continue;
    const mrv_CUtilStr& known = m_strs.GetAtRaw(slot.IdxPlus1 - 1);
    // Pooled texts share their entry: then the characters need no look.
    const bool same = (str && known.GetEntry() == str->GetEntry() && str->GetLen() == len) ||
                      StrIsSame(known.GetLen(), known.GetChars(), len, text);
    // The distance from the end: with five texts in the table, the one at index 3 gives 2 and the
    // newest gives 1. A known text thus cannot give 0.
    if (same) return m_strs.GetCnt() - (slot.IdxPlus1 - 1);
  }
}

int mrv_detail::SnkBinaryStrTable::RefOfStr(const mrv_CUtilStr& str, int& len) {
  const mrv_CUtilStrEntry* const entry = str.GetEntry();
  if (entry != nullptr && !m_recent.IsEmpty()) {
    const CRecentSlot& recent = RecentSlotOf(entry);
    // A shortcut past measuring and hashing the text. It leaves len unset, which is fine because
    // the result is at least 1 and callers need len only for 0.
    if (recent.Entry == entry) return m_strs.GetCnt() - (recent.IdxPlus1 - 1);
  }
  const char* const text = str.GetChars();
  len = static_cast<int>(std::strlen(text));
  const int ref = RefOf(text, len, &str);
  // Turns the reference back into an index; a text just added is the last one.
  const int idx = m_strs.GetCnt() - (ref == 0 ? 1 : ref);
  // Remembered only if the table's own string has this very entry. A string that goes on after a
  // zero byte, or an equal text with another entry, goes through RefOf each time. The slot is
  // looked up afresh, since RefOf may have replaced the recent slots; it has also made sure there
  // are some.
  if (entry != nullptr && m_strs.GetAtRaw(idx).GetEntry() == entry) {
    RecentSlotOf(entry) = {entry, idx + 1};
  }
  return ref;
}

mrv_detail::SnkBinaryStrTable::CRecentSlot& mrv_detail::SnkBinaryStrTable::RecentSlotOf(
    const mrv_CUtilStrEntry* entry) {
  // Entries lie 8 bytes apart at the least.
  const uint64_t key = (reinterpret_cast<uintptr_t>(entry) >> 3) * 0x9E3779B97F4A7C15ull;
  // Each entry has one possible slot, and a later entry simply replaces the earlier one, which
  // costs a lookup but no correctness. The slots must not be empty and their number must be a
  // power of two; the mask then also brings a negative number into range.
  const auto slot = static_cast<int>(key >> 32) & (m_recent.GetCnt() - 1);
  return m_recent.GetAtRaw(slot);
}

// Only slots move: the texts keep their indexes, so references and recent slots stay right, and
// the stored hashes spare hashing the texts again. slotCnt must be a power of two larger than the
// number of texts.
void mrv_detail::SnkBinaryStrTable::Rehash(int slotCnt) {
  mrv_CUtilArray<CSlot> old;
  old.SetCnt(m_slots.GetCnt());
  for (int i = 0; i < old.GetCnt(); ++i) old.GetAtRaw(i) = m_slots.GetAtRaw(i);
  m_slots.Reset();
  m_slots.SetCnt(slotCnt);
  // The recent slots grow with the table up to their limit; growing
  // forgets what they held.
  if (m_recent.GetCnt() < c_maxRecentSlots) {
    m_recent.Reset();
    m_recent.SetCnt(std::min(slotCnt, c_maxRecentSlots));
  }
  const uint32_t mask = static_cast<uint32_t>(slotCnt - 1);
  for (int k = 0; k < old.GetCnt(); ++k) {
    const CSlot& from = old.GetAtRaw(k);
    if (from.IdxPlus1 == 0) continue;
    uint32_t i = from.Hash & mask;
    while (m_slots.GetAtRaw(static_cast<int>(i)).IdxPlus1 != 0) i = (i + 1) & mask;
    m_slots.GetAtRaw(static_cast<int>(i)) = from;
  }
}

// Overwrites placeholders in place, which works because counts in the work stream have a fixed
// width of four bytes. The position is put back afterwards so that recording goes on where it was.
void mrv_CUtilSnkBinaryWriteSeq::PatchCounts(int64_t pos, const int* counts, int n) {
  const int64_t end = m_work->GetPos();
  m_work->SetPos(pos);
  for (int k = 0; k < n; ++k) mrv_CUtilStreamBin::WriteInt32sBigEndian(m_work, counts[k]);
  m_work->SetPos(end);
}

void mrv_CUtilSnkBinaryWriteSeq::Convert() {
  mrv_CUtilUnicodeStream::WriteCharsNull(m_stream, c_mrvUnicodeFormatUtf8,
                                         mrv_CUtilSnkBinaryUtil::c_magic);
  mrv_CUtilUnicodeStream::WriteCharsNull(m_stream, c_mrvUnicodeFormatUtf8,
                                         mrv_CUtilSnkBinaryUtil::c_version);
  // One entry per chunk being converted: its fields still to convert, and
  // the chunks still to convert of the field converted last. A loop rather
  // than recursion, so that any depth of nesting converts.
  struct CTodo {
    int Fields;
    int Chunks;
  };
  mrv_CUtilArray<CTodo> todo;
  const int rootCnt = mrv_CUtilStreamBin::ReadInt32sBigEndian(m_work);
  WriteCompact(m_stream, rootCnt);
  todo.InsertBack({rootCnt, 0});
  while (!todo.IsEmpty() && m_work->IsValid() && m_stream->IsValid()) {
    CTodo& top = todo.GetAtRaw(todo.GetCnt() - 1);
    // Chunks come before fields because the bodies of a field's chunks follow it directly in the
    // work stream. A root with one field holding two chunks goes from {1, 0} to {0, 2}, and each
    // chunk then gets an entry of its own that is worked off first.
    if (top.Chunks > 0) {
      --top.Chunks;
      const int fieldCnt = mrv_CUtilStreamBin::ReadInt32sBigEndian(m_work);
      WriteCompact(m_stream, fieldCnt);
      // Adding may move the entries, so top is not used after this.
      todo.InsertBack({fieldCnt, 0});
    } else if (top.Fields > 0) {
      --top.Fields;
      top.Chunks = ConvertField();
    } else {
      todo.DeleteBack();
    }
  }
}

int mrv_CUtilSnkBinaryWriteSeq::ConvertField() {
  ConvertStrRef();
  int cnt[c_kindCnt];
  // The four counts stand ahead of the values, so the kinds byte and the counts above 1 can be
  // written before any value is read.
  for (int& c : cnt) c = mrv_CUtilStreamBin::ReadInt32sBigEndian(m_work);
  mrv_CUtilStreamBin::WriteInt8u(m_stream, KindsByteOf(cnt));
  for (int k = 0; k < c_kindCnt; ++k) {
    if (cnt[k] > 1) WriteCompact(m_stream, cnt[k]);
  }
  // Differences in wrapping 32-bit arithmetic.
  uint32_t prev = 0;
  for (int i = 0; i < cnt[c_kindInt]; ++i) {
    const uint32_t value = mrv_CUtilStreamBin::ReadInt32uBigEndian(m_work);
    WriteCompact(m_stream, static_cast<int>(value - prev));
    prev = value;
  }
  // Floats have the same big-endian bytes in both forms and need no conversion. The length is
  // computed in 64 bits, so a large count does not overflow.
  mrv_CUtilStreamWork::Copy(m_stream, 4 * int64_t{cnt[c_kindFloat]}, m_work);
  for (int i = 0; i < cnt[c_kindStr]; ++i) ConvertStrRef();
  // The chunk bodies are left unread, next in the work stream, for the loop in Convert.
  return cnt[c_kindChunk];
}

void mrv_CUtilSnkBinaryWriteSeq::ConvertStrRef() {
  const int ref = mrv_CUtilStreamBin::ReadInt32sBigEndian(m_work);
  WriteCompact(m_stream, ref);
  if (ref != 0) return;
  // A new text has to be read even though it is only passed on, so that the work stream stands at
  // the next item.
  mrv_CUtilSnkBinaryUtil::ReadStr(m_work, m_buf);
  mrv_CUtilSnkBinaryUtil::WriteStr(m_stream, m_buf.GetChars());
}

// --- mrv_CUtilSnkBinaryWrite ------------------------------------------------

mrv_CUtilPtr<mrv_CUtilSnkSeqWrite> mrv_CUtilSnkBinaryWrite::CreateSeqWrite(
    mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info, mrv_CUtilStream* stream) {
  return mrv_UtilNewPtr<mrv_CUtilSnkBinaryWriteSeq>(handler, info, stream);
}

void mrv_CUtilSnkBinaryWrite::WriteData(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                        mrv_CUtilStream* stream, bool assignInfo,
                                        mrv_CUtilSnkChunk* root) {
  CTreeWrite(handler, info, stream).Write(root);
  // Done after the write, whose reports therefore use the Info the nodes came with.
  if (assignInfo) mrv_CUtilSnkWork::AssignInfo(root, mrv_CUtilStream::GetNameOf(stream));
}
