#include "util/snake/util_snk_binary.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "sys/sys_byteorder.h"
#include "util/base/util_msgutil.h"
#include "util/base/util_strnum.h"
#include "util/snake/util_snk_build.h"
#include "util/snake/util_snk_textlex.h"
#include "util/stream/util_aheadstream.h"
#include "util/stream/util_readahead.h"
#include "util/stream/util_unicodestream.h"

namespace {

// Info 0 the reader's name, info 1 the stream's name.
constexpr char c_codeMissingHeader[] = "util/snake/util_snk_binary.missing_header";
constexpr char c_templMissingHeader[] = "Stream \"[1]\" has no valid binary snake file header. ";
// Infos 2 and 3: the version expected and the version found.
constexpr char c_codeWrongVersion[] = "util/snake/util_snk_binary.wrong_version";
constexpr char c_templWrongVersion[] =
    "Binary snake stream \"[1]\" has binary snake stream version \"[3]\" instead of \"[2]\".";
constexpr char c_codeCorrupt[] = "util/snake/util_snk_binary.corrupt";
constexpr char c_templCorrupt[] = "Binary snake stream \"[1]\" is corrupt.";
// Info 0 the chunk's position. The chunk is skipped, without recursion, and
// stands as an empty one; reading goes on after it, as the text reader's.
constexpr char c_codeChunkTooDeep[] = "util/snake/util_snk_binary.chunk_too_deep";
constexpr char c_templChunkTooDeep[] = "Chunks nested too deeply.";
constexpr char c_codeStreamInvalid[] = "util/snake/util_snk_binary.stream_invalid";
constexpr char c_templStreamInvalid[] = "Binary snake stream \"[1]\" is invalid.";
// Info 0 the position text.
constexpr char c_codeFieldNotClosed[] = "util/snake/util_snk_binary.field_not_closed";
constexpr char c_templFieldNotClosed[] = "Field not closed.";
constexpr char c_codeFieldNotOpen[] = "util/snake/util_snk_binary.field_not_open";
constexpr char c_templFieldNotOpen[] = "Field not open.";
constexpr char c_codeNoMoreField[] = "util/snake/util_snk_binary.no_more_field";
constexpr char c_templNoMoreField[] = "No more field.";
constexpr char c_codeNoMoreInt[] = "util/snake/util_snk_binary.no_more_int";
constexpr char c_templNoMoreInt[] = "No more integer value.";
constexpr char c_codeNoMoreFloat[] = "util/snake/util_snk_binary.no_more_float";
constexpr char c_templNoMoreFloat[] = "No more float value.";
constexpr char c_codeNoMoreStr[] = "util/snake/util_snk_binary.no_more_str";
constexpr char c_templNoMoreStr[] = "No more string value.";
constexpr char c_codeNoMoreChunk[] = "util/snake/util_snk_binary.no_more_chunk";
constexpr char c_templNoMoreChunk[] = "No more chunk.";
// Info 0 empty, info 1 the stream's name.
constexpr char c_codeCloseChunk[] = "util/snake/util_snk_binary.close_chunk";
constexpr char c_templCloseChunk[] =
    "Binary snake stream \"[1]\" read usage error: No chunk to close.";
constexpr char c_codeFinishInChunk[] = "util/snake/util_snk_binary.finish_in_chunk";
constexpr char c_templFinishInChunk[] =
    "Binary snake stream \"[1]\" read usage error: Finish within a chunk.";

constexpr unsigned char c_strMask = mrv_CUtilSnkBinaryUtil::c_strMask;
// A 32-bit value never needs more than five groups of seven bits.
constexpr int c_compactMaxBytes = 5;
// Both texts of the header are written and read as UTF-8.
constexpr int c_headerFormat = c_mrvUnicodeFormatUtf8;

// Bytes read ahead at once, as the text reader does.
constexpr int c_blockSize = mrv_CUtilSnkTextLex::c_blockSize;

// A compact integer of at most c_compactMaxBytes bytes at block[pos], before
// end; false when it is longer or runs into end (pos then stands after the
// bytes it took).
inline bool DecodeCompact(const unsigned char* block, int& pos, int end, uint32_t& value) {
  uint32_t v = 0;
  for (int shift = 0; shift < 7 * c_compactMaxBytes && pos < end; shift += 7) {
    const unsigned byte = block[pos++];
    v |= uint32_t{byte & 0x7fu} << shift;
    if ((byte & 0x80) == 0) {
      // The sign is bit 6 of the last group.
      if (shift + 7 < 32 && (byte & 0x40) != 0) v |= ~uint32_t{0} << (shift + 7);
      value = v;
      return true;
    }
  }
  return false;
}

// False when the stream ends before the terminator.
bool ReadMasked(mrv_CUtilStream* stream, mrv_CUtilStrBuf& buf) {
  buf.Clear();
  unsigned char byte = 0;
  for (;;) {
    if (stream->ReadPartial(1, &byte) != 1) return false;
    if (byte == c_strMask) return true;
    buf.AppendChar(static_cast<char>(byte ^ c_strMask));
  }
}

}  // namespace

// --- mrv_CUtilSnkBinaryUtil -------------------------------------------------

void mrv_CUtilSnkBinaryUtil::WriteStr(mrv_CUtilStream* stream, const char* text) {
  unsigned char block[256];
  int n = 0;
  for (const char* p = text ? text : ""; *p != 0; ++p) {
    block[n++] = static_cast<unsigned char>(static_cast<unsigned char>(*p) ^ c_strMask);
    if (n == static_cast<int>(sizeof block)) {
      stream->Write(n, block);
      n = 0;
    }
  }
  block[n++] = c_strMask;
  stream->Write(n, block);
}

void mrv_CUtilSnkBinaryUtil::ReadStr(mrv_CUtilStream* stream, mrv_CUtilStrBuf& buf) {
  ReadMasked(stream, buf);
}

// --- mrv_CUtilSnkBinarySeqRead ----------------------------------------------

mrv_CUtilSnkBinarySeqRead::mrv_CUtilSnkBinarySeqRead(mrv_CUtilMsgHandler* handler,
                                                     const mrv_CUtilStr& info,
                                                     mrv_CUtilStream* stream, bool noInfo,
                                                     bool magicRead)
    : m_handler(handler),
      m_info(info),
      m_stream(mrv_detail::ReaderViewOf(stream)),
      m_streamName(mrv_CUtilStream::GetNameOf(stream)),
      m_noInfo(noInfo) {
  ReadHeader(magicRead);
}

// ReadData gives the bytes back itself; any still held here belong to a
// read that an exception abandoned. A failure to take them back is dropped:
// the exception under way is the one the caller must see, and a second one
// would end the process.
mrv_CUtilSnkBinarySeqRead::~mrv_CUtilSnkBinarySeqRead() {
  try {
    GiveBack();
  } catch (...) {
  }
}

void mrv_CUtilSnkBinarySeqRead::ReadHeader(bool magicRead) {
  if (!m_stream) {
    ReportStream(c_codeMissingHeader, c_templMissingHeader);
    return;
  }
  if (!magicRead && !HasCorrectHeader(m_stream)) {
    ReportStream(c_codeMissingHeader, c_templMissingHeader);
    return;
  }
  const mrv_CUtilStr version = mrv_CUtilUnicodeStream::ReadStrNullSimple(m_stream, c_headerFormat);
  if (version != mrv_CUtilSnkBinaryUtil::c_version) {
    Report(mrv_CUtilMsg(c_codeWrongVersion, c_templWrongVersion,
                        {m_info, m_streamName, mrv_CUtilSnkBinaryUtil::c_version, version}));
    return;
  }
  if (!CanReadItem()) return;
  m_fieldCnt = ReadCount();
  CheckValid();
}

bool mrv_CUtilSnkBinarySeqRead::CanReadItem() {
  if (m_failed) return false;
  if (!IsStreamEnd()) return true;
  Corrupt();
  return false;
}

void mrv_CUtilSnkBinarySeqRead::CheckValid() {
  if (!m_failed && !m_stream->IsValid()) StreamInvalid();
}

int mrv_CUtilSnkBinarySeqRead::ReadCompact() {
  uint32_t value = 0;
  if (GetBlockRest() >= c_compactMaxBytes) {
    if (DecodeCompact(m_block, m_blockPos, m_blockLen, value)) return static_cast<int>(value);
    Corrupt();
    return 0;
  }
  for (int i = 0, shift = 0; i < c_compactMaxBytes; ++i, shift += 7) {
    const uint8_t byte = ReadByte();
    value |= uint32_t{byte & 0x7fu} << shift;
    if ((byte & 0x80) == 0) {
      // The sign is bit 6 of the last group.
      if (shift + 7 < 32 && (byte & 0x40) != 0) value |= ~uint32_t{0} << (shift + 7);
      return static_cast<int>(value);
    }
  }
  Corrupt();
  return 0;
}

int mrv_CUtilSnkBinarySeqRead::ReadCount() {
  const int count = ReadCompact();
  if (count >= 0) return m_failed ? 0 : count;
  Corrupt();
  return 0;
}

mrv_CUtilStr mrv_CUtilSnkBinarySeqRead::ReadStrRef() {
  const int ref = ReadCompact();
  if (m_failed) return mrv_CUtilStr();
  if (ref == 0) {
    if (!ReadMaskedBuf()) {
      Corrupt();
      return mrv_CUtilStr();
    }
    const mrv_CUtilStr str(m_buf);
    m_strs.InsertBack(str);
    return str;
  }
  mrv_CUtilStr str;
  if (!IsKnownRef(static_cast<uint32_t>(ref), str)) Corrupt();
  return str;
}

bool mrv_CUtilSnkBinarySeqRead::IsKnownRef(uint32_t ref, mrv_CUtilStr& str) const {
  if (ref < 1 || ref > static_cast<uint32_t>(m_strs.GetCnt())) return false;
  str = m_strs.GetAtRaw(m_strs.GetCnt() - static_cast<int>(ref));
  return true;
}

mrv_CUtilStr mrv_CUtilSnkBinarySeqRead::ReadFieldHead() {
  ResetField();
  const mrv_CUtilStr name = ReadStrRef();
  const unsigned kinds = m_failed ? 0u : ReadByte();
  for (int kind = 0; kind < c_kindCnt && !m_failed; ++kind) {
    switch ((kinds >> (2 * kind)) & 3u) {
      case 1:
        m_cnt[kind] = 1;
        break;
      case 2:
        m_cnt[kind] = ReadCount();
        break;
      case 3:
        Corrupt();
        break;
      default:
        break;
    }
  }
  CheckValid();
  if (m_failed) ResetField();
  return name;
}

void mrv_CUtilSnkBinarySeqRead::SkipRest(int kind) {
  while (m_read[kind] < m_cnt[kind] && !m_failed) SkipValue(kind);
  m_read[kind] = m_cnt[kind];
}

void mrv_CUtilSnkBinarySeqRead::SkipValue(int kind) {
  ++m_read[kind];
  if (!CanReadItem()) return;
  if (kind == c_kindInt) {
    ReadCompact();
  } else if (kind == c_kindFloat) {
    ReadInt32BigEndian();
  } else {
    ReadStrRef();
  }
  CheckValid();
}

void mrv_CUtilSnkBinarySeqRead::Skip(int fields, int chunks) {
  if (fields <= 0 && chunks <= 0) return;  // the common case: all was read
  // One entry per chunk being skipped: its fields still to skip, and the
  // chunks still to skip of the field read last. A loop rather than
  // recursion: skipped data may nest deeper than the stack allows.
  struct CSkip {
    int Fields;
    int Chunks;
  };
  mrv_CUtilArray<CSkip> todo;
  todo.InsertBack({fields, chunks});
  while (!todo.IsEmpty() && !m_failed) {
    const int top = todo.GetCnt() - 1;
    if (todo.GetAtRaw(top).Chunks > 0) {
      --todo.GetAtRaw(top).Chunks;
      if (!CanReadItem()) return;
      const int count = ReadCount();
      CheckValid();
      todo.InsertBack({count, 0});
    } else if (todo.GetAtRaw(top).Fields > 0) {
      --todo.GetAtRaw(top).Fields;
      if (!CanReadItem()) return;
      ReadFieldHead();
      SkipBefore(c_kindChunk);
      todo.GetAtRaw(top).Chunks = m_cnt[c_kindChunk];
    } else {
      todo.DeleteBack();
    }
  }
}

void mrv_CUtilSnkBinarySeqRead::LeaveField() {
  m_inField = false;
  ++m_fieldsRead;
  ResetField();
}

void mrv_CUtilSnkBinarySeqRead::ResetField() {
  std::fill(m_cnt, m_cnt + c_kindCnt, 0);
  std::fill(m_read, m_read + c_kindCnt, 0);
  m_intSum = 0;
}

bool mrv_CUtilSnkBinarySeqRead::IsInField() {
  if (m_inField) return true;
  ReportPosOnce(c_codeFieldNotOpen, c_templFieldNotOpen);
  return false;
}

int mrv_CUtilSnkBinarySeqRead::GetRemain(int kind) {
  if (!IsInField()) return 0;
  return m_failed ? 0 : m_cnt[kind] - m_read[kind];
}

bool mrv_CUtilSnkBinarySeqRead::IsValueThere(int kind, const char* code, const char* templ) {
  if (m_failed || m_read[kind] >= m_cnt[kind]) {
    ReportPos(code, templ);
    return false;
  }
  ++m_read[kind];
  return CanReadItem();
}

int mrv_CUtilSnkBinarySeqRead::GetRemainField() {
  if (m_inField) {
    ReportPosOnce(c_codeFieldNotClosed, c_templFieldNotClosed);
    return 0;
  }
  return m_failed ? 0 : m_fieldCnt - m_fieldsRead;
}

mrv_CUtilStr mrv_CUtilSnkBinarySeqRead::BeginField() {
  if (m_inField) {
    ReportPosOnce(c_codeFieldNotClosed, c_templFieldNotClosed);
    LeaveField();
  }
  if (m_failed || m_fieldsRead >= m_fieldCnt) {
    ReportPos(c_codeNoMoreField, c_templNoMoreField);
    return mrv_CUtilStr();
  }
  m_inField = true;
  ResetField();
  if (!CanReadItem()) return mrv_CUtilStr();
  return ReadFieldHead();
}

void mrv_CUtilSnkBinarySeqRead::EndField() {
  if (!IsInField()) return;
  SkipBefore(c_kindChunk);
  const int chunks = m_cnt[c_kindChunk] - m_read[c_kindChunk];
  if (chunks > 0 && !m_failed) Skip(0, chunks);
  LeaveField();
}

mrv_CUtilStr mrv_CUtilSnkBinarySeqRead::GetCurInfo() {
  return m_noInfo ? mrv_CUtilStr() : PosText();
}

int mrv_CUtilSnkBinarySeqRead::GetRemainInt() { return GetRemain(c_kindInt); }
int mrv_CUtilSnkBinarySeqRead::GetRemainFloat() { return GetRemain(c_kindFloat); }
int mrv_CUtilSnkBinarySeqRead::GetRemainStr() { return GetRemain(c_kindStr); }
int mrv_CUtilSnkBinarySeqRead::GetRemainChunk() { return GetRemain(c_kindChunk); }

int mrv_CUtilSnkBinarySeqRead::ReadInt() {
  if (!IsInField() || !IsValueThere(c_kindInt, c_codeNoMoreInt, c_templNoMoreInt)) return 0;
  // Differences add up in wrapping 32-bit arithmetic.
  m_intSum += static_cast<uint32_t>(ReadCompact());
  CheckValid();
  return m_failed ? 0 : static_cast<int>(m_intSum);
}

float mrv_CUtilSnkBinarySeqRead::ReadFloat() {
  if (!IsInField()) return 0;
  SkipBefore(c_kindFloat);
  if (!IsValueThere(c_kindFloat, c_codeNoMoreFloat, c_templNoMoreFloat)) return 0;
  const float value = std::bit_cast<float>(ReadInt32BigEndian());
  CheckValid();
  return m_failed ? 0 : value;
}

mrv_CUtilStr mrv_CUtilSnkBinarySeqRead::ReadStr() {
  if (!IsInField()) return mrv_CUtilStr();
  SkipBefore(c_kindStr);
  if (!IsValueThere(c_kindStr, c_codeNoMoreStr, c_templNoMoreStr)) return mrv_CUtilStr();
  const mrv_CUtilStr str = ReadStrRef();
  CheckValid();
  return m_failed ? mrv_CUtilStr() : str;
}

// A chunk that is not there (none left, too deep) is entered all the same,
// as an empty one, so that the matching EndChunk finds it.
void mrv_CUtilSnkBinarySeqRead::BeginChunk() {
  if (!IsInField()) return;
  SkipBefore(c_kindChunk);
  const bool there = !m_failed && m_read[c_kindChunk] < m_cnt[c_kindChunk];
  const bool tooDeep = there && m_stack.GetCnt() >= c_mrvSnkMaxChunkDepth;
  if (!there) {
    ReportPos(c_codeNoMoreChunk, c_templNoMoreChunk);
  } else if (tooDeep) {
    // Not a failure: the data goes on after the chunk.
    mrv_UtilMsgReportOrThrow(m_handler,
                             mrv_CUtilMsg(c_codeChunkTooDeep, c_templChunkTooDeep, {PosText()}));
  }
  m_stack.InsertBack({m_fieldCnt, m_fieldsRead, m_cnt[c_kindChunk], m_read[c_kindChunk]});
  m_inField = false;
  ResetField();
  m_fieldCnt = m_fieldsRead = 0;
  if (!there || !CanReadItem()) return;
  m_fieldCnt = ReadCount();
  CheckValid();
  if (tooDeep && !m_failed) {
    Skip(m_fieldCnt, 0);
    ResetField();
    m_fieldCnt = 0;
  }
}

void mrv_CUtilSnkBinarySeqRead::EndChunk() {
  if (m_inField) {
    ReportPosOnce(c_codeFieldNotClosed, c_templFieldNotClosed);
    LeaveField();
  }
  if (m_stack.IsEmpty()) {
    Report(mrv_CUtilMsg(c_codeCloseChunk, c_templCloseChunk, {mrv_CUtilStr(), m_streamName}));
    return;
  }
  if (!m_failed) Skip(m_fieldCnt - m_fieldsRead, 0);
  const CLevel level = m_stack.ExtractBack();
  m_fieldCnt = level.FieldCnt;
  m_fieldsRead = level.FieldsRead;
  // Back in the field, past its integers, floats and strings.
  m_inField = true;
  ResetField();
  m_cnt[c_kindChunk] = level.ChunkCnt;
  m_read[c_kindChunk] = std::min(level.ChunksRead + 1, level.ChunkCnt);
}

void mrv_CUtilSnkBinarySeqRead::Finish() {
  if (!m_stack.IsEmpty()) {
    Report(mrv_CUtilMsg(c_codeFinishInChunk, c_templFinishInChunk, {mrv_CUtilStr(), m_streamName}));
    return;
  }
  if (m_inField) {
    ReportPosOnce(c_codeFieldNotClosed, c_templFieldNotClosed);
    LeaveField();
  }
  if (!m_failed) Skip(m_fieldCnt - m_fieldsRead, 0);
  m_fieldsRead = std::max(m_fieldsRead, m_fieldCnt);
}

void mrv_CUtilSnkBinarySeqRead::Close() {
  Finish();
  if (m_stream) m_stream->Close();
}

bool mrv_CUtilSnkBinarySeqRead::HasCorrectHeader(mrv_CUtilStream* stream) {
  return stream && mrv_CUtilUnicodeStream::CheckCharsNull(stream, c_headerFormat,
                                                          mrv_CUtilSnkBinaryUtil::c_magic);
}

bool mrv_CUtilSnkBinarySeqRead::HasCorrectHeaderAhead(mrv_CUtilMsgHandler* handler,
                                                      const mrv_CUtilStr& info,
                                                      mrv_CUtilPtr<mrv_CUtilStream>& ahead,
                                                      mrv_CUtilStream* stream) {
  if (!stream) return false;
  const auto aheadStream = mrv_UtilNewPtr<mrv_CUtilAheadStream>(handler, info, stream);
  ahead = aheadStream;
  return aheadStream->IsAheadEqualToCharsNull(mrv_CUtilSnkBinaryUtil::c_magic);
}

// --- Blocks ---------------------------------------------------------------

void mrv_CUtilSnkBinarySeqRead::StartBlocks() {
  if (!m_block.IsEmpty()) return;
  m_giveBack = mrv_UtilReadAheadGiveBackOf(m_stream, c_blockSize);
  if (!m_giveBack) return;
  m_block.Alloc(c_blockSize);
  m_blockCap = c_blockSize;
}

void mrv_CUtilSnkBinarySeqRead::GiveBack() {
  const int unread = GetBlockRest();
  m_blockPos = m_blockLen = 0;
  if (unread > 0 && m_giveBack->IsValid()) m_giveBack->SetPos(m_giveBack->GetPos() - unread);
}

// Only when the block is used up.
bool mrv_CUtilSnkBinarySeqRead::Refill() {
  m_blockPos = 0;
  m_blockLen = m_blockCap > 0 ? std::max(m_stream->ReadPartial(m_blockCap, m_block), 0) : 0;
  return m_blockLen > 0;
}

uint8_t mrv_CUtilSnkBinarySeqRead::ReadByteSlow() {
  if (Refill()) return m_block[m_blockPos++];
  return mrv_CUtilStreamBin::ReadInt8u(m_stream);
}

uint32_t mrv_CUtilSnkBinarySeqRead::ReadInt32BigEndian() {
  if (GetBlockRest() >= 4) {
    const uint32_t value = mrv_SysReadInt32uBigEndian(m_block + m_blockPos);
    m_blockPos += 4;
    return value;
  }
  // Across the end of the block: the stream reads on from the first of
  // the four, and fails as it would have, should they not all be there.
  if (m_blockCap > 0) {
    GiveBack();
    if (Refill() && GetBlockRest() >= 4) return ReadInt32BigEndian();
    GiveBack();
  }
  return mrv_CUtilStreamBin::ReadInt32uBigEndian(m_stream);
}

bool mrv_CUtilSnkBinarySeqRead::ReadMaskedBuf() {
  if (m_blockCap == 0) return ReadMasked(m_stream, m_buf);
  m_buf.Clear();
  for (;;) {
    const unsigned char* const first = m_block + m_blockPos;
    const auto* const stop =
        static_cast<const unsigned char*>(std::memchr(first, c_strMask, GetBlockRest()));
    const unsigned char* const last = stop ? stop : m_block + m_blockLen;
    for (const unsigned char* p = first; p < last; ++p) {
      m_buf.AppendChar(static_cast<char>(*p ^ c_strMask));
    }
    m_blockPos = static_cast<int>(last - m_block);
    if (stop) {
      ++m_blockPos;
      return true;
    }
    if (!Refill()) return false;
  }
}

// --- The tree of ReadData ---------------------------------------------------
//
// Each loop asks and stops as ReadSeqChunk and ReadSeqField do over the
// virtual interface; only the values that stand whole in the block are
// taken without the per-value checks, which cannot fail for them.

// The position texts grow and shrink in m_infoBuf along the walk: it holds
// the text of the chunk being built, then of its field, as PosText would
// make them.
mrv_CUtilPtr<mrv_CUtilSnkChunk> mrv_CUtilSnkBinarySeqRead::BuildChunk(
    mrv_detail::SnkTreeBuild& build) {
  mrv_CUtilPtr<mrv_CUtilSnkChunk> chunk = build.NewChunk();
  const bool root = m_stack.IsEmpty();
  const int chunkLen = m_infoBuf.GetLen();
  if (!m_noInfo) {
    if (root) {
      chunk->Info = m_streamName;
      m_infoBuf.Assign(m_streamName);
      if (!m_streamName.IsEmpty()) m_infoBuf.Append("|@");
    } else {
      chunk->Info = build.NewText(mrv_CUtilRawStrRef(chunkLen, m_infoBuf.GetChars()));
      m_infoBuf.AppendChar('.');
    }
  }
  const int mark = build.MarkChunk();
  const int n = GetRemainField();
  for (int i = 0; i < n && GetRemainField() > 0; ++i) {
    // The field's text is m_infoBuf and its index.
    if (!m_noInfo)
      m_fieldIdxLen = mrv_detail::FormatInt(sizeof m_fieldIdx, m_fieldIdx, m_fieldsRead, 0, 0);
    build.PushField(BuildField(build));
  }
  if (!m_noInfo) m_infoBuf.DeleteRest(root ? 0 : chunkLen);
  build.CompleteChunk(chunk, mark);
  return chunk;
}

mrv_CUtilPtr<mrv_CUtilSnkField> mrv_CUtilSnkBinarySeqRead::BuildField(
    mrv_detail::SnkTreeBuild& build) {
  mrv_CUtilPtr<mrv_CUtilSnkField> field = build.NewField();
  const mrv_detail::SnkTreeBuild::CFieldMark mark = build.MarkField();
  if (!BuildFieldFast(build, field)) {
    field->Name = BeginField();
    field->Info = BuildInfo(build);
    BuildInts(build);
    BuildFloats(build);
    const int n = GetRemainStr();
    for (int i = 0; i < n && GetRemainStr() > 0; ++i) build.PushStr(ReadStr());
  }
  const int chunkTextLen = m_infoBuf.GetLen();
  const int n = GetRemainChunk();
  if (n > 0 && !m_noInfo) m_infoBuf.Append(m_fieldIdx, m_fieldIdxLen);
  const int fieldLen = m_infoBuf.GetLen();
  for (int j = 0; j < n && GetRemainChunk() > 0; ++j) {
    if (!m_noInfo) {
      m_infoBuf.DeleteRest(fieldLen);
      if (m_cnt[c_kindChunk] > 1) {
        m_infoBuf.AppendChar('[');
        m_infoBuf.AppendInt(j);
        m_infoBuf.AppendChar(']');
      }
    }
    BeginChunk();
    build.PushChunk(BuildChunk(build));
    EndChunk();
  }
  if (n > 0 && !m_noInfo) m_infoBuf.DeleteRest(chunkTextLen);
  EndField();
  build.CompleteField(field, mark);
  return field;
}

// The head, integers, floats and strings of a field that stand whole in the
// block, read straight from it, as BeginField and the reads would read them
// without a fault; its chunks are left to the caller. False, with nothing
// read, when any of it does not stand there or does not read cleanly: the
// general path then takes the field and reports what is wrong.
bool mrv_CUtilSnkBinarySeqRead::BuildFieldFast(mrv_detail::SnkTreeBuild& build,
                                               mrv_CUtilSnkField* field) {
  if (m_blockCap == 0 || m_failed) return false;
  const int strsBefore = m_strs.GetCnt();
  int pos = m_blockPos;
  mrv_CUtilStr name;
  if (!TakeStrRef(pos, name) || pos >= m_blockLen) return UndoFast(strsBefore);
  const unsigned kinds = m_block[pos++];
  int cnt[c_kindCnt] = {};
  for (int kind = 0; kind < c_kindCnt; ++kind) {
    const unsigned bits = (kinds >> (2 * kind)) & 3u;
    uint32_t value = bits;  // 0 or 1 as they stand
    if (bits == 3 || (bits == 2 && !TakeCompact(pos, value))) return UndoFast(strsBefore);
    cnt[kind] = static_cast<int>(value);
  }
  // Every value takes a byte at least, so no count that passes asks for
  // more storage than the block holds values.
  const int rest = m_blockLen - pos;
  if (cnt[c_kindInt] < 0 || cnt[c_kindInt] > rest || cnt[c_kindFloat] < 0 || cnt[c_kindStr] < 0 ||
      cnt[c_kindStr] > rest || cnt[c_kindChunk] < 0) {
    return UndoFast(strsBefore);
  }

  // Storage only for the kinds there are.
  int* const ints = cnt[c_kindInt] > 0 ? build.TakeStorage<int>(cnt[c_kindInt]) : nullptr;
  uint32_t sum = 0;
  for (int i = 0; i < cnt[c_kindInt]; ++i) {
    uint32_t diff = 0;
    if (!TakeCompact(pos, diff)) return UndoFast(strsBefore);
    sum += diff;  // wrapping, as the differences were made
    ints[i] = static_cast<int>(sum);
  }
  if (cnt[c_kindFloat] > (m_blockLen - pos) / 4) return UndoFast(strsBefore);
  float* const floats = cnt[c_kindFloat] > 0 ? build.TakeStorage<float>(cnt[c_kindFloat]) : nullptr;
  for (int i = 0; i < cnt[c_kindFloat]; ++i, pos += 4) {
    floats[i] = std::bit_cast<float>(mrv_SysReadInt32uBigEndian(m_block + pos));
  }
  auto* const strs = cnt[c_kindStr] > 0 ? build.TakeStorage<mrv_CUtilStr>(cnt[c_kindStr]) : nullptr;
  for (int i = 0; i < cnt[c_kindStr]; ++i) {
    new (strs + i) mrv_CUtilStr;
    if (!TakeStrRef(pos, strs[i])) {
      for (int k = 0; k <= i; ++k) strs[k].~mrv_CUtilStr();
      return UndoFast(strsBefore);
    }
  }

  using mrv_detail::ArrayAccess;
  if (cnt[c_kindInt] > 0) ArrayAccess::Adopt(field->IntArray, ints, cnt[c_kindInt]);
  if (cnt[c_kindFloat] > 0) ArrayAccess::Adopt(field->FloatArray, floats, cnt[c_kindFloat]);
  if (cnt[c_kindStr] > 0) ArrayAccess::Adopt(field->StrArray, strs, cnt[c_kindStr]);
  m_blockPos = pos;
  m_inField = true;
  for (int kind = 0; kind < c_kindCnt; ++kind) {
    m_cnt[kind] = cnt[kind];
    m_read[kind] = kind == c_kindChunk ? 0 : cnt[kind];
  }
  m_intSum = sum;
  field->Name = name;
  field->Info = BuildInfo(build);
  return true;
}

// The strings that a field read quickly added to the table go again; the
// arena storage it took stays unused.
bool mrv_CUtilSnkBinarySeqRead::UndoFast(int strCnt) {
  m_strs.SetCnt(strCnt);
  return false;
}

bool mrv_CUtilSnkBinarySeqRead::TakeCompact(int& pos, uint32_t& value) const {
  return DecodeCompact(m_block, pos, m_blockLen, value);
}

bool mrv_CUtilSnkBinarySeqRead::TakeStrRef(int& pos, mrv_CUtilStr& str) {
  uint32_t ref = 0;
  if (!TakeCompact(pos, ref)) return false;
  if (ref == 0) {
    const unsigned char* const first = m_block + pos;
    const auto* const stop =
        static_cast<const unsigned char*>(std::memchr(first, c_strMask, m_blockLen - pos));
    if (stop == nullptr) return false;
    const auto len = static_cast<int>(stop - first);
    if (len > 0) {
      mrv_CUtilStrEntry* entry = mrv_CUtilStrEntry::Alloc(1, len);
      char* chars = mrv_CUtilStrEntry::GetChars(entry);
      for (int i = 0; i < len; ++i) chars[i] = static_cast<char>(first[i] ^ c_strMask);
      chars[len] = 0;
      str = mrv_CUtilStr(entry);
    }
    pos += len + 1;
    m_strs.InsertBack(str);
    return true;
  }
  return IsKnownRef(ref, str);
}

mrv_CUtilStr mrv_CUtilSnkBinarySeqRead::BuildInfo(mrv_detail::SnkTreeBuild& build) {
  if (m_noInfo) return mrv_CUtilStr();
  return build.NewText(mrv_CUtilRawStrRef(m_infoBuf.GetLen(), m_infoBuf.GetChars()),
                       mrv_CUtilRawStrRef(m_fieldIdxLen, m_fieldIdx));
}

void mrv_CUtilSnkBinarySeqRead::BuildInts(mrv_detail::SnkTreeBuild& build) {
  const int n = GetRemainInt();
  int i = 0;
  while (i < n && !m_failed) {
    // The values whose longest form stands in the block.
    const unsigned char* const block = m_block;
    const int safeEnd = m_blockLen - c_compactMaxBytes;
    int pos = m_blockPos;
    uint32_t sum = m_intSum;
    uint32_t diff = 0;
    bool tooLong = false;
    for (; i < n && pos <= safeEnd; ++i) {
      if (!DecodeCompact(block, pos, m_blockLen, diff)) {
        tooLong = true;
        break;
      }
      // Differences add up in wrapping 32-bit arithmetic.
      sum += diff;
      build.PushInt(static_cast<int>(sum));
    }
    m_blockPos = pos;
    m_intSum = sum;
    m_read[c_kindInt] = i;
    if (tooLong) {
      ++m_read[c_kindInt];
      Corrupt();
      build.PushInt(0);
      return;
    }
    if (i == n) return;
    build.PushInt(ReadInt());
    ++i;
  }
}

void mrv_CUtilSnkBinarySeqRead::BuildFloats(mrv_detail::SnkTreeBuild& build) {
  const int n = GetRemainFloat();
  int i = 0;
  while (i < n && !m_failed) {
    // The values that stand whole in the block.
    const int k = std::min(n - i, GetBlockRest() / 4);
    const unsigned char* p = m_block + m_blockPos;
    for (int j = 0; j < k; ++j, p += 4) {
      build.PushFloat(std::bit_cast<float>(mrv_SysReadInt32uBigEndian(p)));
    }
    m_blockPos += 4 * k;
    i += k;
    m_read[c_kindFloat] = i;
    if (i == n) return;
    build.PushFloat(ReadFloat());
    ++i;
  }
}

// The path form of node infos, rooted at the stream's name.
mrv_CUtilStr mrv_CUtilSnkBinarySeqRead::PosText() {
  if (m_stack.IsEmpty() && !m_inField) return m_streamName;
  mrv_CUtilStrBuf buf(m_streamName);
  if (!m_streamName.IsEmpty()) buf.Append("|@");
  for (int i = 0; i < m_stack.GetCnt(); ++i) {
    const CLevel& level = m_stack.GetAtRaw(i);
    if (i > 0) buf.AppendChar('.');
    buf.AppendInt(level.FieldsRead);
    if (level.ChunkCnt > 1) {
      buf.AppendChar('[');
      buf.AppendInt(level.ChunksRead);
      buf.AppendChar(']');
    }
  }
  if (m_inField) {
    if (!m_stack.IsEmpty()) buf.AppendChar('.');
    buf.AppendInt(m_fieldsRead);
  }
  return buf;
}

void mrv_CUtilSnkBinarySeqRead::Corrupt() {
  if (!m_failed) ReportStream(c_codeCorrupt, c_templCorrupt);
}

void mrv_CUtilSnkBinarySeqRead::StreamInvalid() {
  if (!m_failed) ReportStream(c_codeStreamInvalid, c_templStreamInvalid);
}

void mrv_CUtilSnkBinarySeqRead::ReportPos(const char* code, const char* templ) {
  Report(mrv_CUtilMsg(code, templ, {PosText()}));
}

void mrv_CUtilSnkBinarySeqRead::ReportPosOnce(const char* code, const char* templ) {
  if (!m_failed) ReportPos(code, templ);
}

void mrv_CUtilSnkBinarySeqRead::ReportStream(const char* code, const char* templ) {
  Report(mrv_CUtilMsg(code, templ, {m_info, m_streamName}));
}

void mrv_CUtilSnkBinarySeqRead::Report(const mrv_CUtilMsg& msg) {
  m_failed = true;
  mrv_UtilMsgReportOrThrow(m_handler, msg);
}

// --- mrv_CUtilSnkBinaryRead -------------------------------------------------

mrv_CUtilPtr<mrv_CUtilSnkSeqRead> mrv_CUtilSnkBinaryRead::CreateSeqRead(
    mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info, mrv_CUtilStream* stream, bool noInfo,
    bool magicRead) {
  return mrv_UtilNewPtr<mrv_CUtilSnkBinarySeqRead>(handler, info, stream, noInfo, magicRead);
}

mrv_CUtilPtr<mrv_CUtilSnkChunk> mrv_CUtilSnkBinaryRead::ReadData(mrv_CUtilMsgHandler* handler,
                                                                 const mrv_CUtilStr& info,
                                                                 mrv_CUtilStream* stream,
                                                                 bool noInfo, bool magicRead) {
  const auto reader =
      mrv_UtilNewPtr<mrv_CUtilSnkBinarySeqRead>(handler, info, stream, noInfo, magicRead);
  reader->StartBlocks();
  mrv_detail::SnkTreeBuild build;
  mrv_CUtilPtr<mrv_CUtilSnkChunk> root = reader->BuildChunk(build);
  reader->Finish();
  reader->GiveBack();
  return root;
}
