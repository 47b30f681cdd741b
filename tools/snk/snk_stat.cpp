/*
 * Measures snake trees for display: what they contain, and how many bytes they take when written.
 * The counts come from a recursive walk over chunks and fields. The written size comes from
 * running the ordinary writer into a stream that stores nothing, so it follows the same format and
 * line end choices as real output.
 */
#include "snk_stat.h"

#include <algorithm>
#include <string>

#include "snk_io.h"
#include "util/base/util_ptr.h"
#include "util/base/util_strbuf.h"
#include "util/stream/util_stream.h"

namespace {

// Takes every byte and keeps only the count: position and size follow the
// writes as in a file, so writers that move back still measure right.
class SnkSizeStream : public mrv_CUtilStream {
 public:
  int64_t GetWrittenSize() const { return m_size; }

  mrv_CUtilStr GetName() override { return "<size>"; }
  bool IsValid() override { return true; }
  void Close() override {}
  void Read(int size, unsigned char* data) override { std::fill(data, data + size, 0); }
  void Write(int size, const unsigned char*) override { Advance(size); }
  int ReadPartial(int, unsigned char*) override { return 0; }
  int WritePartial(int size, const unsigned char*) override { return Advance(size); }
  int64_t GetPos() override { return m_pos; }
  // Clamping to the current size means a seek never creates a gap, so m_pos stays within 0 and
  // m_size.
  void SetPos(int64_t pos) override { m_pos = std::clamp<int64_t>(pos, 0, m_size); }
  int64_t GetSize() override { return m_size; }
  void Truncate() override { m_size = m_pos; }
  int64_t GetRest() override { return m_size - m_pos; }
  bool IsEnd() override { return m_pos >= m_size; }
  void Flush() override {}

 private:
  int Advance(int size) {
    if (size <= 0) return 0;
    m_pos += size;
    // Only writing past the end grows the size: after 10 bytes, going back to 4 and writing 3
    // leaves position 7 and size 10.
    m_size = std::max(m_size, m_pos);
    return size;
  }

  int64_t m_pos = 0;
  int64_t m_size = 0;
};

// Adds chunk and everything below it to stat, depth first. A null chunk adds neither to the count
// nor to the depth, and null fields are skipped.
void AddChunk(SnkTreeStat& stat, mrv_CUtilSnkChunk* chunk, int depth) {
  if (!chunk) return;
  ++stat.ChunkCnt;
  stat.Depth = std::max(stat.Depth, depth);
  for (int i = 0; i < chunk->FieldArray.GetCnt(); ++i) {
    mrv_CUtilSnkField* field = chunk->FieldArray.FetchAt(i);
    if (!field) continue;
    ++stat.FieldCnt;
    stat.IntCnt += field->IntArray.GetCnt();
    stat.FloatCnt += field->FloatArray.GetCnt();
    stat.StrCnt += field->StrArray.GetCnt();
    for (int k = 0; k < field->ChunkArray.GetCnt(); ++k) {
      AddChunk(stat, field->ChunkArray.FetchAt(k), depth + 1);
    }
  }
}

}  // namespace

SnkTreeStat SnkCalcTreeStat(mrv_CUtilSnkChunk* root) {
  SnkTreeStat stat;
  AddChunk(stat, root, 1);
  return stat;
}

int64_t SnkCalcWrittenSize(mrv_CUtilMsgHandler* handler, mrv_CUtilSnkChunk* root, int format,
                           bool crlf) {
  const auto stream = mrv_UtilNewPtr<SnkSizeStream>();
  SnkWrite(handler, stream, format, crlf, root);
  return stream->GetWrittenSize();
}

mrv_CUtilStr SnkSizeText(int64_t size) {
  // Sizes pass 4 GB: the library's own 64-bit forms print 32 bits.
  mrv_CUtilStrBuf text(std::to_string(size).c_str());
  text.Append(size == 1 ? " byte" : " bytes");
  static const char* const c_units[] = {"KiB", "MiB", "GiB"};
  double scaled = static_cast<double>(size);
  int unit = -1;
  // Stops at GiB, the last unit, however large the number: 3 MiB is divided twice and ends at unit
  // 1, while 2048 GiB stays 2048 GiB. Below 1024 bytes unit remains -1 and no bracket is added.
  while (unit < 2 && scaled >= 1024) {
    scaled /= 1024;
    ++unit;
  }
  if (unit >= 0) {
    text.Append(" (");
    text.AppendDouble(scaled, 0, 0, 1);
    text.AppendChar(' ');
    text.Append(c_units[unit]);
    text.AppendChar(')');
  }
  return text;
}
