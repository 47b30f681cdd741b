// Reads arbitrary bytes as a snake text document, once with a handler (the
// reader must go on to the end and hand out a tree) and once without (the
// first error must come as mrv_CUtilSnkError, and only when there was one).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/snake/util_snk.h"
#include "util/snake/util_snk_textlex.h"
#include "util/stream/util_givenstream.h"

namespace {

mrv_CUtilPtr<mrv_CUtilStream> StreamOf(std::vector<unsigned char>& bytes) {
  return new mrv_CUtilGivenStream(nullptr, "", "fuzz", static_cast<int>(bytes.size()),
                                  bytes.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1000000) return 0;
  std::vector<unsigned char> bytes(data, data + size);
  int format = 0;
  mrv_CUtilPtr<mrv_CUtilSnkChunk> root;

  mrv_CUtilPtr<mrv_CUtilMsgHandler> handler(new mrv_CUtilMsgHandler);
  mrv_CUtilSilentMsgEval eval(handler);
  mrv_CUtilSnkTextRead::ReadData(handler, "fuzz", StreamOf(bytes), false, format, root);
  if (root.IsEmpty()) std::abort();
  const bool wasError = eval.WasError();
  eval.MsgEvalUnregister();

  bool thrown = false;
  try {
    mrv_CUtilSnkTextRead::ReadData(nullptr, "fuzz", StreamOf(bytes), true, format, root);
  } catch (const mrv_CUtilSnkError&) {
    thrown = true;
  }
  if (thrown != wasError) std::abort();
  return 0;
}
