/*
 * Turns a path or standard input into a chunk tree, and a tree back into bytes on a stream.
 * Loading opens the input, optionally wraps it for progress, settles whether it is JSON, and
 * passes it to the JSON or the snake reader. The format code found there is the same kind of code
 * that writing takes to choose its branch. Nothing is shared between calls but constants: the
 * stream and the handler carry all state.
 */
#include "snk_io.h"

#include "snk_json.h"
#include "snk_progress.h"
#include "sys/sys_console.h"
#include "sys/sys_file.h"
#include "util/snake/util_snk_text.h"
#include "util/snake/util_snk_work.h"
#include "util/stream/util_cachedfile.h"
#include "util/stream/util_file.h"
#include "util/stream/util_memstream.h"
#include "util/stream/util_streambuf.h"
#include "util/stream/util_unicodestream.h"

namespace {

constexpr char c_stdInName[] = "<stdin>";
constexpr char c_stdOutName[] = "<stdout>";
constexpr char c_stdInPath[] = "/dev/stdin";
constexpr char c_stdOutPath[] = "/dev/stdout";

constexpr int c_modeRead = c_mrvSysFileRead | c_mrvSysFileExisting;
// Read front to back: the system layer's sequential hint.
constexpr int c_modeReadSequential = c_modeRead | 0x100;
// Appending keeps what a shell's ">>" has in the file before us.
constexpr int c_modeStdOut = c_mrvSysFileWrite | c_mrvSysFileExisting | c_mrvSysFileAppend;
constexpr int c_cacheSize = 1 << 16;
constexpr int c_blockSize = 1 << 16;

// A pipe can neither tell its size nor seek, which the readers need: the
// whole input is taken into memory first.
mrv_CUtilPtr<mrv_CUtilStream> OpenStdIn(mrv_CUtilMsgHandler* handler) {
  const auto in =
      mrv_UtilNewPtr<mrv_CUtilFile>(handler, c_snkInfo, c_stdInName, c_stdInPath, c_modeRead);
  const auto mem = mrv_UtilNewPtr<mrv_CUtilMemStream>(handler, c_snkInfo, c_stdInName);
  unsigned char block[c_blockSize];
  // ReadPartial may return fewer bytes than asked for, so a short block does not end the loop;
  // only a count of zero or less, or a file gone invalid, does.
  for (int done; in->IsValid() && (done = in->ReadPartial(c_blockSize, block)) > 0;) {
    mem->Write(done, block);
  }
  // A read that failed midway gives null, so that a truncated input is not parsed as if it were
  // whole.
  if (!in->IsValid()) return mrv_CUtilPtr<mrv_CUtilStream>();
  in->Close();
  // Writing left the position at the end; the readers start from the current one.
  mem->SetPos(0);
  return mem.Get();
}

mrv_CUtilPtr<mrv_CUtilStream> OpenInput(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& path) {
  if (path == c_snkStdPath) return OpenStdIn(handler);
  const auto file = mrv_UtilNewPtr<mrv_CUtilCachedFile>(handler, c_snkInfo, path, path,
                                                        c_modeReadSequential, c_cacheSize);
  if (!file->IsValid()) return mrv_CUtilPtr<mrv_CUtilStream>();
  return file.Get();
}

}  // namespace

mrv_CUtilStr SnkFormatName(int format) {
  return format == c_snkFormatJson ? mrv_CUtilStr("json")
                                   : mrv_CUtilSnkWork::GetSnkFormatStr(format);
}

mrv_CUtilPtr<mrv_CUtilSnkChunk> SnkLoad(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& path,
                                        int& format, mrv_CUtilPtr<mrv_CUtilStream>* rest,
                                        bool positions, bool progress) {
  format = 0;
  mrv_CUtilPtr<mrv_CUtilSnkChunk> root;
  mrv_CUtilPtr<mrv_CUtilStream> stream = OpenInput(handler, path);
  if (!stream) return root;
  // Wrapped before the JSON test, so that the test, the reader and a caller's rest all use the
  // same stream.
  if (progress) stream = SnkWithProgress(stream);
  // The suffix decides first, in any case: "a.JSON" is JSON unseen. For "-" the content decides,
  // by a first non-blank "["; the test puts the position back, so the reader still gets the whole
  // input.
  if (SnkIsJsonPath(path) || SnkIsJsonStream(stream)) {
    format = c_snkFormatJson;
    root = SnkReadJson(handler, mrv_CUtilStream::GetNameOf(stream), stream);
  } else {
    mrv_CUtilSnkWork::ReadStream(handler, c_snkInfo, stream, !positions, format, root);
  }
  // Reached after a failed parse too, if the handler did not throw; when opening failed, rest
  // stays as the caller passed it.
  if (rest) {
    *rest = stream;
  } else {
    stream->Close();
  }
  return root;
}

void SnkWrite(mrv_CUtilMsgHandler* handler, mrv_CUtilStream* stream, int format, bool crlf,
              mrv_CUtilSnkChunk* root) {
  // JSON and binary return before crlf is looked at, so it affects the text formats only.
  if (format == c_snkFormatJson) {
    SnkWriteJson(handler, mrv_CUtilStream::GetNameOf(stream), stream, root);
    return;
  }
  if (format == c_mrvSnkFormatBinary) {
    mrv_CUtilSnkWork::WriteStream(handler, c_snkInfo, stream, false, format, root);
    return;
  }
  mrv_CUtilSnkTextWriteParam param;
  param.NewLine = crlf ? "\r\n" : "\n";
  mrv_CUtilUnicodeStream::WriteHead(stream, format);
  mrv_CUtilSnkTextWrite::WriteData(handler, c_snkInfo, param, stream, false, format, root);
  mrv_CUtilUnicodeStream::WriteStr(stream, format, param.NewLine);
}

mrv_CUtilPtr<mrv_CUtilStream> SnkOpenStdOut(mrv_CUtilMsgHandler* handler) {
  // Whatever went out through the console must stay in front.
  mrv_SysStdOutFlush();
  // A pipe cannot seek, which rules out the stream cache; a write buffer
  // only hands the bytes on.
  const auto out =
      mrv_UtilNewPtr<mrv_CUtilFile>(handler, c_snkInfo, c_stdOutName, c_stdOutPath, c_modeStdOut);
  return mrv_UtilNewPtr<mrv_CUtilStreamWriteBuf>(handler, c_snkInfo, out, c_cacheSize, false);
}
