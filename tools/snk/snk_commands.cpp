#include "snk_commands.h"

#include "snk_input.h"
#include "snk_stat.h"
#include "sys/sys_console.h"
#include "util/base/util_msg.h"
#include "util/base/util_msgutil.h"
#include "util/base/util_strbuf.h"
#include "util/base/util_strutil.h"
#include "util/snake/util_snk_work.h"
#include "util/stream/util_destfile.h"
#include "util/stream/util_textstreampos.h"
#include "util/stream/util_unicodestream.h"

namespace {

constexpr char c_codeChecked[] = "tools/snk/snk_commands.checked";
constexpr char c_templChecked[] = "Checked [1] file(s), [2] with errors.";
constexpr char c_codeWritten[] = "tools/snk/snk_commands.written";
constexpr char c_templWritten[] = "Wrote \"[1]\" in format \"[2]\".";
constexpr char c_codeUnchanged[] = "tools/snk/snk_commands.unchanged";
constexpr char c_templUnchanged[] = "Left \"[1]\" untouched: its content is the same.";
constexpr char c_codeNotWritten[] = "tools/snk/snk_commands.not_written";
constexpr char c_templNotWritten[] = "Did not write \"[1]\" because of errors.";
// Info 0 the position of the first character after the end that is not
// blank (for binary the path), info 1 the offset right after the end,
// info 2 the bytes from there to the end of the file.
constexpr char c_codeTrailingContent[] = "tools/snk/snk_commands.trailing_content";
constexpr char c_templTrailingContent[] =
    "Content after the end of the document at byte [1] ([2] byte(s)) is ignored.";

constexpr int c_destCacheSize = 1 << 16;

// The text of a note as the console shows it: a text position in front
// takes the -posformat form, as in the evaluator's lines. Anything else
// there (the tool's own "snk", a bare path) stays as it is.
mrv_CUtilStr ConsoleTextOf(const SnkContext& ctx, const mrv_CUtilMsg& msg) {
  const mrv_CUtilStr text = msg.CalcStdText();
  const mrv_CUtilStr info = mrv_CUtilMsg::CalcPrimInfoOfText(text);
  mrv_CUtilTextStreamPos pos;
  if (!mrv_CUtilTextStreamPos::ParseStd(pos, info) || pos.Line == 0) return text;
  return mrv_CUtilTextStreamPos::ReformatInfo(info, ctx.Opt->PosFormat) +
         mrv_CUtilMsg::CalcPrimInfoFollowOfText(text);
}

// A note goes to the log through the evaluator, and its text to standard
// output where the command shows notes.
void Note(const SnkContext& ctx, const mrv_CUtilMsg& msg) {
  mrv_CUtilMsgHandler::ReportWith(ctx.Handler, c_mrvMsgModeNote, msg);
  if (!ctx.ConsoleNotes) return;
  mrv_CUtilStrBuf line(ConsoleTextOf(ctx, msg));
  line.AppendChar('\n');
  mrv_SysStdOutWrite(line.GetChars());
  mrv_SysStdOutFlush();
}

// Loads a file and stops the command when that drew errors: nothing is
// made of a file that did not load cleanly.
mrv_CUtilPtr<mrv_CUtilSnkChunk> LoadOrAbort(const SnkContext& ctx, const mrv_CUtilStr& path,
                                            int& format) {
  mrv_CUtilPtr<mrv_CUtilSnkChunk> root = SnkLoad(ctx.Handler, path, format);
  mrv_CUtilMsgHandler::CheckAbortWith(ctx.Handler);
  // A file that could not be opened always reports; stop in any case.
  if (!root) mrv_CUtilMsgAbort::FatalErrorMsgAbort();
  return root;
}

// Writes through a destination file: the destination is replaced only
// when everything went well, never half-written.
void WriteDest(const SnkContext& ctx, mrv_CUtilSnkChunk* root, const mrv_CUtilStr& path) {
  const mrv_CUtilPtr<mrv_CUtilDestFile> dest(
      new mrv_CUtilDestFile(ctx.Handler, c_snkInfo, path, path, ctx.Opt->Compare, c_destCacheSize));
  mrv_CUtilSnkWork::WriteStream(ctx.Handler, c_snkInfo, dest, false, ctx.Format, root);
  // An abort here drops the temporary file with the destination file.
  mrv_CUtilMsgHandler::CheckAbortWith(ctx.Handler);
  dest->Close();
  mrv_CUtilMsgHandler::CheckAbortWith(ctx.Handler);
  if (dest->WasWritten()) {
    Note(ctx, mrv_CUtilMsg(c_codeWritten, c_templWritten,
                           {c_snkInfo, path, mrv_CUtilSnkWork::GetSnkFormatStr(ctx.Format)}));
  } else {
    Note(ctx, mrv_CUtilMsg(c_codeUnchanged, c_templUnchanged, {c_snkInfo, path}));
  }
}

void PrintLine(const mrv_CUtilStr& key, const mrv_CUtilStr& value) {
  mrv_CUtilStrBuf line(key);
  line.Append(": ");
  line.Append(value);
  line.AppendChar('\n');
  mrv_SysStdOutWrite(line.GetChars());
}

// The text format to measure a file in: its own, or UTF-8 for binary.
int TextFormatOf(int format) {
  return mrv_CUtilUnicodeStream::IsValidFormat(format) ? format : c_mrvUnicodeFormatUtf8;
}

bool IsBlankChar(int ch) { return ch == '\t' || ch == '\n' || ch == '\r' || ch == ' '; }

// The offset of the first character from the stream's position on that is
// not blank in format, -1 when only blanks follow. A broken sequence is
// content too.
int64_t FindContent(mrv_CUtilStream* stream, int format) {
  while (stream->IsValid() && !stream->IsEnd()) {
    const int64_t at = stream->GetPos();
    if (!IsBlankChar(mrv_CUtilUnicodeStream::ReadChar(stream, format))) return at;
  }
  return -1;
}

// The text position of the character at offset, counted from the start as
// the text reader counts.
mrv_CUtilStr TextPosAt(mrv_CUtilStream* stream, int format, int64_t offset) {
  mrv_CUtilTextStreamPos pos;
  pos.Init(mrv_CUtilStream::GetNameOf(stream));
  stream->SetPos(0);
  while (stream->IsValid() && !stream->IsEnd() && stream->GetPos() < offset) {
    const int ch = mrv_CUtilUnicodeStream::ReadChar(stream, format);
    // The reader gives a broken sequence a column of its own.
    if (ch < 0) {
      ++pos.Column;
    } else {
      pos.HandleUnicodeChar(ch);
    }
  }
  return pos.FormatStd();
}

// Warns of what follows the document: the readers leave the stream right
// after the binary root chunk, or after the "$" or NUL that ends a text,
// and ignore the rest, which hints at a damaged or concatenated file.
void WarnTrailingContent(const SnkContext& ctx, mrv_CUtilStream* stream, int format) {
  if (!stream->IsValid()) return;
  const int64_t end = stream->GetPos();
  const int64_t size = stream->GetSize();
  if (end >= size) return;
  mrv_CUtilStr where = mrv_CUtilStream::GetNameOf(stream);
  if (format != c_mrvSnkFormatBinary) {
    const int64_t content = FindContent(stream, format);
    if (content < 0) return;
    where = TextPosAt(stream, format, content);
  }
  Note(ctx, mrv_CUtilMsg(c_codeTrailingContent, c_templTrailingContent,
                         {where, mrv_CUtilStrUtil::StrOfInt64s(end),
                          mrv_CUtilStrUtil::StrOfInt64s(size - end)}));
}

}  // namespace

int SnkCheck(const SnkContext& ctx) {
  int failed = 0;
  for (int i = 0; i < ctx.Args.GetCnt(); ++i) {
    const int errorsBefore = ctx.StdIo->GetErrorCnt();
    int format = 0;
    mrv_CUtilPtr<mrv_CUtilStream> stream;
    // Every file is checked: listing all errors is the point, so the
    // command does not stop at the evaluator's wish between files.
    SnkLoad(ctx.Handler, ctx.Args.GetAt(i), format, &stream);
    const bool hasErrors = ctx.StdIo->GetErrorCnt() != errorsBefore;
    if (hasErrors) ++failed;
    if (!stream) continue;
    // A binary reader that failed stops anywhere within the document; the
    // end of a text stays where it is whatever the errors before it.
    if (!hasErrors || format != c_mrvSnkFormatBinary) WarnTrailingContent(ctx, stream, format);
    stream->Close();
  }
  Note(ctx, mrv_CUtilMsg(c_codeChecked, c_templChecked,
                         {c_snkInfo, mrv_CUtilStrUtil::StrOfInt64s(ctx.Args.GetCnt()),
                          mrv_CUtilStrUtil::StrOfInt64s(failed)}));
  return failed ? c_snkExitErrors : c_snkExitOk;
}

int SnkConvert(const SnkContext& ctx) {
  const mrv_CUtilStr out = ctx.Args.GetAt(1);
  try {
    int format = 0;
    const mrv_CUtilPtr<mrv_CUtilSnkChunk> root = LoadOrAbort(ctx, ctx.Args.GetAt(0), format);
    WriteDest(ctx, root, out);
  } catch (const mrv_CUtilMsgAbort&) {
    Note(ctx, mrv_CUtilMsg(c_codeNotWritten, c_templNotWritten, {c_snkInfo, out}));
    throw;
  }
  return c_snkExitOk;
}

int SnkCat(const SnkContext& ctx) {
  int format = 0;
  const mrv_CUtilPtr<mrv_CUtilSnkChunk> root = LoadOrAbort(ctx, ctx.Args.GetAt(0), format);
  const mrv_CUtilPtr<mrv_CUtilStream> out = SnkOpenStdOut(ctx.Handler);
  mrv_CUtilSnkWork::WriteStream(ctx.Handler, c_snkInfo, out, false, ctx.Format, root);
  out->Close();
  mrv_CUtilMsgHandler::CheckAbortWith(ctx.Handler);
  return c_snkExitOk;
}

int SnkStat(const SnkContext& ctx) {
  int format = 0;
  const mrv_CUtilStr path = ctx.Args.GetAt(0);
  const mrv_CUtilPtr<mrv_CUtilSnkChunk> root = LoadOrAbort(ctx, path, format);
  const SnkTreeStat stat = SnkCalcTreeStat(root);
  const int textFormat = TextFormatOf(format);
  const int64_t binarySize = SnkCalcWrittenSize(ctx.Handler, root, c_mrvSnkFormatBinary);
  const int64_t textSize = SnkCalcWrittenSize(ctx.Handler, root, textFormat);
  mrv_CUtilMsgHandler::CheckAbortWith(ctx.Handler);

  PrintLine("File", path);
  PrintLine("Format", format ? mrv_CUtilSnkWork::GetSnkFormatStr(format) : "(none, empty)");
  PrintLine("Chunks", mrv_CUtilStrUtil::StrOfInt64s(stat.ChunkCnt));
  PrintLine("Fields", mrv_CUtilStrUtil::StrOfInt64s(stat.FieldCnt));
  PrintLine("Integers", mrv_CUtilStrUtil::StrOfInt64s(stat.IntCnt));
  PrintLine("Floats", mrv_CUtilStrUtil::StrOfInt64s(stat.FloatCnt));
  PrintLine("Strings", mrv_CUtilStrUtil::StrOfInt64s(stat.StrCnt));
  PrintLine("Depth", mrv_CUtilStrUtil::StrOfInt64s(stat.Depth));
  PrintLine("Binary size", mrv_CUtilStrUtil::StrOfInt64s(binarySize));
  PrintLine(mrv_CUtilStr("Text size (") + mrv_CUtilSnkWork::GetSnkFormatStr(textFormat) + ")",
            mrv_CUtilStrUtil::StrOfInt64s(textSize));
  mrv_SysStdOutFlush();
  return c_snkExitOk;
}
