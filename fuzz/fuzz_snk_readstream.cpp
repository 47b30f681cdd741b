// Loads arbitrary bytes as a snake stream, binary or text as the first bytes
// tell, once with a handler (a tree always comes out) and once without (the
// first error must be thrown, and only when there was one). The lazy loader
// must agree with the whole-stream one, and a tree loaded without errors
// must come back equal when saved in the format it was found in (text after
// one save, as it rounds floats).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/snake/util_snk.h"
#include "util/snake/util_snk_work.h"
#include "util/stream/util_givenstream.h"
#include "util/stream/util_memstream.h"

namespace {

mrv_CUtilPtr<mrv_CUtilStream> StreamOf(mrv_CUtilMsgHandler* handler,
                                       std::vector<unsigned char>& bytes) {
  return new mrv_CUtilGivenStream(handler, "", "fuzz", static_cast<int>(bytes.size()),
                                  bytes.data());
}

void Check(bool condition) {
  if (!condition) std::abort();
}

// Saves root in format and loads it again; false when the writer refused
// something (non-finite floats).
bool RoundTrip(mrv_CUtilSnkChunk* root, int format, mrv_CUtilPtr<mrv_CUtilSnkChunk>& back) {
  mrv_CUtilPtr<mrv_CUtilMsgHandler> handler(new mrv_CUtilMsgHandler);
  mrv_CUtilSilentMsgEval eval(handler);
  mrv_CUtilPtr<mrv_CUtilMemStream> out = new mrv_CUtilMemStream(handler, "", "out");
  mrv_CUtilSnkWork::WriteStream(handler, "fuzz", out, false, format, root);
  if (eval.WasError()) return false;
  out->SetPos(0);
  int formatBack = 0;
  mrv_CUtilSnkWork::ReadStream(handler, "fuzz", out, true, formatBack, back);
  Check(!eval.WasError() && formatBack == format);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1000000) return 0;
  std::vector<unsigned char> bytes(data, data + size);
  int format = 0;
  mrv_CUtilPtr<mrv_CUtilSnkChunk> root;

  mrv_CUtilPtr<mrv_CUtilMsgHandler> handler(new mrv_CUtilMsgHandler);
  mrv_CUtilSilentMsgEval eval(handler);
  mrv_CUtilSnkWork::ReadStream(handler, "fuzz", StreamOf(handler, bytes), false, format, root);
  const bool wasError = eval.WasError();
  // An empty document names no text format.
  const bool formatValid = mrv_CUtilSnkWork::IsSnkFormatValid(format);
  Check(!root.IsEmpty() && (wasError || formatValid || size == 0));

  bool thrown = false;
  int formatThrow = 0;
  mrv_CUtilPtr<mrv_CUtilSnkChunk> rootThrow;
  try {
    mrv_CUtilSnkWork::ReadStream(nullptr, "fuzz", StreamOf(nullptr, bytes), true, formatThrow,
                                 rootThrow);
  } catch (const mrv_CUtilMsg&) {
    thrown = true;
  }
  Check(thrown == wasError);

  eval.ResetError();
  int formatSeq = 0;
  mrv_CUtilPtr<mrv_CUtilSnkSeqRead> read;
  mrv_CUtilSnkWork::CreateSeqReadStream(handler, "fuzz", StreamOf(handler, bytes), false, formatSeq,
                                        read);
  Check(!read.IsEmpty() && formatSeq == format);
  mrv_CUtilPtr<mrv_CUtilSnkChunk> rootSeq = mrv_CUtilSnkWork::ReadSeqChunk(read);
  read->Finish();
  Check(eval.WasError() == wasError);

  if (!wasError) {
    Check(formatThrow == format);
    mrv_CUtilPtr<mrv_CUtilSnkChunk> once;
    // Only trees without NaN compare equal to themselves, and only those save.
    if (formatValid && RoundTrip(root, format, once)) {
      Check(mrv_CUtilSnkWork::IsChunkEqual(root, rootThrow));
      Check(mrv_CUtilSnkWork::IsChunkEqual(root, rootSeq));
      if (format == c_mrvSnkFormatBinary) {
        Check(mrv_CUtilSnkWork::IsChunkEqual(root, once));
      } else {
        // Text keeps 6 significant digits of a float: what was saved once
        // must come back unchanged.
        mrv_CUtilPtr<mrv_CUtilSnkChunk> twice;
        Check(RoundTrip(once, format, twice));
        Check(mrv_CUtilSnkWork::IsChunkEqual(once, twice));
      }
    }
  }
  eval.MsgEvalUnregister();
  return 0;
}
