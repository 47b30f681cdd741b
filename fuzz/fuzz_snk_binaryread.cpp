// Reads arbitrary bytes as a binary snake stream: into a tree once with a
// handler (the reader must go on to the end and hand out a tree) and once
// without (the first error must be thrown, and only when there was one);
// then walks the lazy reader, reading some values and skipping the others.
// A tree read without errors must come back equal from its own binary form,
// and the walk over it must see the same values and report nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/snake/util_snk.h"
#include "util/snake/util_snk_binary.h"
#include "util/snake/util_snk_binaryseq.h"
#include "util/snake/util_snk_work.h"
#include "util/stream/util_givenstream.h"
#include "util/stream/util_memstream.h"

namespace {

// Deeper than the reader goes, so that its own limit is what stops a walk.
constexpr int c_maxWalkDepth = 1100;

mrv_CUtilPtr<mrv_CUtilStream> StreamOf(mrv_CUtilMsgHandler* handler, int size,
                                       unsigned char* data) {
  return new mrv_CUtilGivenStream(handler, "", "fuzz", size, data);
}

void Check(bool condition) {
  if (!condition) std::abort();
}

// Decides what the walk reads and what it skips, from the input's bytes.
class CChoice {
 public:
  CChoice(const std::vector<unsigned char>& bytes) {
    for (unsigned char byte : bytes) m_state = m_state * 31u + byte;
  }
  // 0 .. n (both ends included).
  int UpTo(int n) {
    m_state = m_state * 1103515245u + 12345u;
    return n <= 0 ? 0 : static_cast<int>((m_state >> 8) % (static_cast<uint32_t>(n) + 1u));
  }

 private:
  uint32_t m_state = 1;
};

void WalkChunk(mrv_CUtilSnkSeqRead* read, mrv_CUtilSnkChunk* chunk, int depth, CChoice& choice);

// chunk, when given, is the tree the whole read made of the same bytes.
void WalkField(mrv_CUtilSnkSeqRead* read, mrv_CUtilSnkField* field, int depth, CChoice& choice) {
  const mrv_CUtilStr name = read->BeginField();
  read->GetCurInfo();
  if (field) Check(name == field->Name);
  // Reading stops a kind at any value (as a failed reader has none left); the
  // next kind skips what is left.
  const int ints = read->GetRemainInt();
  if (field) Check(ints == field->IntArray.GetCnt());
  for (int i = 0, n = choice.UpTo(ints); i < n && read->GetRemainInt() > 0; ++i) {
    const int value = read->ReadInt();
    if (field) Check(value == field->IntArray.GetAt(i));
  }
  const int floats = read->GetRemainFloat();
  if (field) Check(floats == field->FloatArray.GetCnt());
  for (int i = 0, n = choice.UpTo(floats); i < n && read->GetRemainFloat() > 0; ++i) {
    const float value = read->ReadFloat();
    if (field) Check(value == field->FloatArray.GetAt(i) || value != value);
  }
  const int strs = read->GetRemainStr();
  if (field) Check(strs == field->StrArray.GetCnt());
  for (int i = 0, n = choice.UpTo(strs); i < n && read->GetRemainStr() > 0; ++i) {
    const mrv_CUtilStr value = read->ReadStr();
    if (field) Check(value == field->StrArray.GetAt(i));
  }
  const int chunks = read->GetRemainChunk();
  if (field) Check(chunks == field->ChunkArray.GetCnt());
  if (depth < c_maxWalkDepth) {
    for (int i = 0, n = choice.UpTo(chunks); i < n && read->GetRemainChunk() > 0; ++i) {
      read->BeginChunk();
      WalkChunk(read, field ? field->ChunkArray.FetchAt(i) : nullptr, depth + 1, choice);
      read->EndChunk();
    }
  }
  read->EndField();
}

void WalkChunk(mrv_CUtilSnkSeqRead* read, mrv_CUtilSnkChunk* chunk, int depth, CChoice& choice) {
  const int fields = read->GetRemainField();
  if (chunk) Check(fields == chunk->FieldArray.GetCnt());
  // EndChunk or Finish skips the fields not walked.
  for (int i = 0, n = choice.UpTo(fields); i < n && read->GetRemainField() > 0; ++i) {
    WalkField(read, chunk ? chunk->FieldArray.FetchAt(i) : nullptr, depth, choice);
  }
}

// Writes root in binary and reads it back; false when the writer refused
// something (non-finite floats).
bool RoundTrip(mrv_CUtilSnkChunk* root, mrv_CUtilPtr<mrv_CUtilSnkChunk>& back) {
  mrv_CUtilPtr<mrv_CUtilMsgHandler> handler(new mrv_CUtilMsgHandler);
  mrv_CUtilSilentMsgEval eval(handler);
  mrv_CUtilPtr<mrv_CUtilMemStream> out = new mrv_CUtilMemStream(handler, "", "out");
  mrv_CUtilSnkBinaryWrite::WriteData(handler, "fuzz", out, false, root);
  if (eval.WasError()) return false;
  out->SetPos(0);
  back = mrv_CUtilSnkBinaryRead::ReadData(handler, "fuzz", out, true, false);
  Check(!eval.WasError());
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1000000) return 0;
  std::vector<unsigned char> bytes(data, data + size);
  const int n = static_cast<int>(bytes.size());

  mrv_CUtilPtr<mrv_CUtilMsgHandler> handler(new mrv_CUtilMsgHandler);
  mrv_CUtilSilentMsgEval eval(handler);
  mrv_CUtilPtr<mrv_CUtilSnkChunk> root = mrv_CUtilSnkBinaryRead::ReadData(
      handler, "fuzz", StreamOf(handler, n, bytes.data()), false, false);
  Check(!root.IsEmpty());
  const bool wasError = eval.WasError();

  bool thrown = false;
  try {
    mrv_CUtilSnkBinaryRead::ReadData(nullptr, "fuzz", StreamOf(nullptr, n, bytes.data()), true,
                                     false);
  } catch (const mrv_CUtilMsg&) {
    thrown = true;
  }
  Check(thrown == wasError);

  if (!wasError) {
    mrv_CUtilPtr<mrv_CUtilSnkChunk> back;
    if (RoundTrip(root, back)) Check(mrv_CUtilSnkWork::IsChunkEqual(root, back));
  }

  eval.ResetError();
  CChoice choice(bytes);
  mrv_CUtilPtr<mrv_CUtilSnkSeqRead> read = mrv_CUtilSnkBinaryRead::CreateSeqRead(
      handler, "fuzz", StreamOf(handler, n, bytes.data()), false, false);
  WalkChunk(read, wasError ? nullptr : root.Get(), 0, choice);
  read->Finish();
  Check(wasError || !eval.WasError());
  eval.MsgEvalUnregister();
  return 0;
}
