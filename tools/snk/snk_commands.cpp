#include "snk_commands.h"

#include <cstring>
#include <vector>

#include "snk_io.h"
#include "snk_json.h"
#include "snk_stat.h"
#include "sys/sys_console.h"
#include "util/base/util_charutil.h"
#include "util/base/util_msg.h"
#include "util/base/util_msgutil.h"
#include "util/base/util_strbuf.h"
#include "util/base/util_strutil.h"
#include "util/snake/util_snk/accesstree.h"
#include "util/snake/util_snk_text.h"
#include "util/snake/util_snk_textlex.h"
#include "util/snake/util_snk_work.h"
#include "util/stream/util_destfile.h"
#include "util/stream/util_givenstream.h"
#include "util/stream/util_memstream.h"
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

// Info 0 the position of the value: "value", its number among the values
// and its position within it.
constexpr char c_codeBadValue[] = "tools/snk/snk_commands.bad_value";
constexpr char c_templBadValue[] =
    "Not one snake value: an integer, a float, a string or a bare word.";
// Info 0 "snk", info 1 the format's name.
constexpr char c_codeGetFormat[] = "tools/snk/snk_commands.get_format";
constexpr char c_templGetFormat[] =
    "Command \"get\" prints \"ascii\" or \"utf8\" text, not \"[1]\".";

constexpr int c_destCacheSize = 1 << 16;

using Tree = mrv_CUtilSnkAccessTree;

// The text of a note as the console shows it: a text position in front
// takes the -posformat form, as in the evaluator's lines.
mrv_CUtilStr ConsoleTextOf(const SnkContext& ctx, const mrv_CUtilMsg& msg) {
  const mrv_CUtilStr text = msg.CalcStdText();
  return mrv_CUtilTextStreamPos::ReformatInfo(mrv_CUtilMsg::CalcPrimInfoOfText(text),
                                              ctx.Opt->PosFormat) +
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
                                            int& format, bool positions = false,
                                            bool progress = false) {
  mrv_CUtilPtr<mrv_CUtilSnkChunk> root =
      SnkLoad(ctx.Handler, path, format, nullptr, positions, progress);
  mrv_CUtilMsgHandler::CheckAbortWith(ctx.Handler);
  // A file that could not be opened always reports; stop in any case.
  if (!root) mrv_CUtilMsgAbort::FatalErrorMsgAbort();
  return root;
}

// Writes through a destination file: the destination is replaced only
// when everything went well, never half-written.
void WriteDest(const SnkContext& ctx, mrv_CUtilSnkChunk* root, const mrv_CUtilStr& path,
               int format) {
  const auto dest = mrv_UtilNewPtr<mrv_CUtilDestFile>(ctx.Handler, c_snkInfo, path, path,
                                                      ctx.Opt->Compare, c_destCacheSize);
  SnkWrite(ctx.Handler, dest, format, ctx.Opt->Crlf, root);
  // An abort here drops the temporary file with the destination file.
  mrv_CUtilMsgHandler::CheckAbortWith(ctx.Handler);
  dest->Close();
  mrv_CUtilMsgHandler::CheckAbortWith(ctx.Handler);
  if (dest->WasWritten()) {
    Note(ctx,
         mrv_CUtilMsg(c_codeWritten, c_templWritten, {c_snkInfo, path, SnkFormatName(format)}));
  } else {
    Note(ctx, mrv_CUtilMsg(c_codeUnchanged, c_templUnchanged, {c_snkInfo, path}));
  }
}

// An output of "-" is standard output, written as it comes; any other
// path goes through a destination file.
void WriteOutput(const SnkContext& ctx, mrv_CUtilSnkChunk* root, const mrv_CUtilStr& path,
                 int format) {
  if (path != c_snkStdPath) {
    WriteDest(ctx, root, path, format);
    return;
  }
  const mrv_CUtilPtr<mrv_CUtilStream> out = SnkOpenStdOut(ctx.Handler);
  SnkWrite(ctx.Handler, out, format, ctx.Opt->Crlf, root);
  out->Close();
  mrv_CUtilMsgHandler::CheckAbortWith(ctx.Handler);
}

void ReportError(const SnkContext& ctx, const mrv_CUtilMsg& msg) {
  mrv_CUtilMsgHandler::ReportWith(ctx.Handler, c_mrvMsgModeError, msg);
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

// The offset of the first character from the stream's position on that is
// not blank in format, -1 when only blanks follow. A broken sequence is
// content too.
int64_t FindContent(mrv_CUtilStream* stream, int format) {
  while (stream->IsValid() && !stream->IsEnd()) {
    const int64_t at = stream->GetPos();
    if (!mrv_CUtilCharUtil::IsNewLineTabBlank(mrv_CUtilUnicodeStream::ReadChar(stream, format)))
      return at;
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

// What a path names, told by its syntax: a path that ends with a chunk
// selector names a chunk, the empty path the root chunk, any other path a
// field. With fieldOnly every path must name a field. A syntax error is
// reported with its position in the path, as the walks would report it;
// the result is then false.
bool ParsePathKind(const SnkContext& ctx, const mrv_CUtilStr& path, bool fieldOnly, bool& isChunk) {
  isChunk = path.IsEmpty() && !fieldOnly;
  if (isChunk) return true;
  for (int pos = 0;;) {
    mrv_CUtilSnkAccessTreeFieldDesc desc;
    if (!Tree::ParseSubField(desc, ctx.Handler, c_snkInfo, path, pos)) return false;
    if (pos >= path.GetLen()) return true;
    int chunkIdx = 0;
    if (!Tree::ParseSubChunk(chunkIdx, ctx.Handler, c_snkInfo, path, pos)) return false;
    isChunk = pos >= path.GetLen() && !fieldOnly;
    if (isChunk) return true;
    if (!Tree::ParseDot(ctx.Handler, c_snkInfo, path, pos)) return false;
  }
}

// Takes the value at the lexer's token into field, and moves past it; false
// for a token that is no value.
bool TakeValue(mrv_CUtilSnkTextLex* lex, mrv_CUtilSnkField* field) {
  using Lex = mrv_CUtilSnkTextLex;
  const int type = lex->GetType();
  if (type == Lex::c_tokInt) {
    field->IntArray.InsertBack(lex->GetInt());
  } else if (type == Lex::c_tokFloat) {
    field->FloatArray.InsertBack(lex->GetFloat());
  } else if (type == Lex::c_tokName) {
    field->StrArray.InsertBack(lex->GetStr());
  } else if (type == Lex::c_tokStr) {
    mrv_CUtilStrBuf str(lex->GetText());
    for (lex->Read(); lex->GetType() == Lex::c_tokConcat;) {
      lex->Read();
      if (lex->GetType() != Lex::c_tokStr) return false;
      str.Append(lex->GetText());
      lex->Read();
    }
    field->StrArray.InsertBack(mrv_CUtilStr(str));
    return true;
  } else {
    return false;
  }
  lex->Read();
  return true;
}

// One VALUE of set, read by the snake text lexer, so that numbers, strings
// and their escapes mean what they mean in a file: an integer, a float, a
// string (pieces joined by "&" included) or a bare word, which stands for
// the string it spells. Added to the values of field; false after a
// report, which points into the value.
bool ParseValue(const SnkContext& ctx, int number, const mrv_CUtilStr& text,
                mrv_CUtilSnkField* field) {
  // Arguments are UTF-8; the byte order mark tells the lexer so.
  mrv_CUtilStrBuf bytes("\xef\xbb\xbf");
  bytes.Append(text);
  std::vector<unsigned char> data(bytes.GetChars(), bytes.GetChars() + bytes.GetLen());
  const mrv_CUtilPtr<mrv_CUtilStream> stream = mrv_UtilNewPtr<mrv_CUtilGivenStream>(
      ctx.Handler, c_snkInfo, mrv_CUtilStr("value ") + mrv_CUtilStrUtil::StrOfInt(number),
      bytes.GetLen(), data.data());
  const int errorsBefore = ctx.StdIo->GetErrorCnt();
  mrv_CUtilTextStreamPos pos;
  bool one = false;
  {
    // The lexer gives back what it read ahead when it goes.
    const auto lex = mrv_UtilNewPtr<mrv_CUtilSnkTextLex>(ctx.Handler, c_snkInfo, stream);
    lex->Read();
    one = TakeValue(lex, field) && lex->GetType() == mrv_CUtilSnkTextLex::c_tokEnd;
    pos = lex->GetPos();
  }
  // A "$" ends a text: what follows it would be lost without a word.
  one = one && stream->IsEnd();
  if (!one) ReportError(ctx, mrv_CUtilMsg(c_codeBadValue, c_templBadValue, {pos.FormatStd()}));
  return ctx.StdIo->GetErrorCnt() == errorsBefore;
}

// The fields of chunk as the text writer writes them, without the header
// and the closing "$" of a document: the writer always writes those, so a
// header of our own marks where the fields start.
mrv_CUtilStr FieldLinesOf(const SnkContext& ctx, mrv_CUtilSnkChunk* chunk) {
  static constexpr char c_mark[] = "//";
  mrv_CUtilSnkTextWriteParam param;
  param.NewLine = "\n";
  param.Header = c_mark;
  const auto out = mrv_UtilNewPtr<mrv_CUtilMemStream>(ctx.Handler, c_snkInfo, "<stdout>");
  mrv_CUtilSnkTextWrite::WriteData(ctx.Handler, c_snkInfo, param, out, false, ctx.Format, chunk);
  // The mark, then "\n" and a field for every field, then "\n$": what
  // stands between the first line break and the "$" is each field with a
  // line break after it.
  const int markLen = static_cast<int>(std::strlen(c_mark));
  const int linesLen = out->GetDataSize() - markLen - 2;
  mrv_CUtilStrBuf lines;
  if (linesLen > 0)
    lines.Append(reinterpret_cast<const char*>(out->GetData()) + markLen + 1, linesLen);
  return mrv_CUtilStr(lines);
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
    SnkLoad(ctx.Handler, ctx.Args.GetAt(i), format, &stream, false, !ctx.Opt->Quiet);
    const bool hasErrors = ctx.StdIo->GetErrorCnt() != errorsBefore;
    if (hasErrors) ++failed;
    if (!stream) continue;
    // A binary reader that failed stops anywhere within the document; the
    // end of a text stays where it is whatever the errors before it. JSON
    // allows nothing after its document.
    if (format != c_snkFormatJson && (!hasErrors || format != c_mrvSnkFormatBinary))
      WarnTrailingContent(ctx, stream, format);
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
    const mrv_CUtilPtr<mrv_CUtilSnkChunk> root =
        LoadOrAbort(ctx, ctx.Args.GetAt(0), format, false, !ctx.Opt->Quiet);
    // An output named ".json" asks for JSON unless a format is given.
    const bool json = ctx.Opt->FormatName.IsEmpty() && SnkIsJsonPath(out);
    WriteOutput(ctx, root, out, json ? c_snkFormatJson : ctx.Format);
  } catch (const mrv_CUtilMsgAbort&) {
    Note(ctx, mrv_CUtilMsg(c_codeNotWritten, c_templNotWritten, {c_snkInfo, out}));
    throw;
  }
  return c_snkExitOk;
}

int SnkCat(const SnkContext& ctx) {
  int format = 0;
  const mrv_CUtilPtr<mrv_CUtilSnkChunk> root = LoadOrAbort(ctx, ctx.Args.GetAt(0), format);
  WriteOutput(ctx, root, c_snkStdPath, ctx.Format);
  return c_snkExitOk;
}

int SnkStat(const SnkContext& ctx) {
  int format = 0;
  const mrv_CUtilStr path = ctx.Args.GetAt(0);
  const mrv_CUtilPtr<mrv_CUtilSnkChunk> root = LoadOrAbort(ctx, path, format);
  const SnkTreeStat stat = SnkCalcTreeStat(root);
  const int textFormat = TextFormatOf(format);
  const bool crlf = ctx.Opt->Crlf;
  const int64_t binarySize = SnkCalcWrittenSize(ctx.Handler, root, c_mrvSnkFormatBinary, crlf);
  const int64_t textSize = SnkCalcWrittenSize(ctx.Handler, root, textFormat, crlf);
  mrv_CUtilMsgHandler::CheckAbortWith(ctx.Handler);

  PrintLine("File", path);
  PrintLine("Format", format ? SnkFormatName(format) : "(none, empty)");
  PrintLine("Chunks", mrv_CUtilStrUtil::StrOfInt64s(stat.ChunkCnt));
  PrintLine("Fields", mrv_CUtilStrUtil::StrOfInt64s(stat.FieldCnt));
  PrintLine("Integers", mrv_CUtilStrUtil::StrOfInt64s(stat.IntCnt));
  PrintLine("Floats", mrv_CUtilStrUtil::StrOfInt64s(stat.FloatCnt));
  PrintLine("Strings", mrv_CUtilStrUtil::StrOfInt64s(stat.StrCnt));
  PrintLine("Depth", mrv_CUtilStrUtil::StrOfInt64s(stat.Depth));
  PrintLine("Binary size", SnkSizeText(binarySize));
  PrintLine(mrv_CUtilStr("Text size (") + SnkFormatName(textFormat) + ")", SnkSizeText(textSize));
  mrv_SysStdOutFlush();
  return c_snkExitOk;
}

int SnkGet(const SnkContext& ctx) {
  if (ctx.Format != c_mrvUnicodeFormatAscii && ctx.Format != c_mrvUnicodeFormatUtf8) {
    ReportError(ctx, mrv_CUtilMsg(c_codeGetFormat, c_templGetFormat,
                                  {c_snkInfo, SnkFormatName(ctx.Format)}));
    return c_snkExitUsage;
  }
  const mrv_CUtilStr path = ctx.Args.GetAt(1);
  bool isChunk = false;
  if (!ParsePathKind(ctx, path, false, isChunk)) return c_snkExitUsage;
  int format = 0;
  const mrv_CUtilPtr<mrv_CUtilSnkChunk> root = LoadOrAbort(ctx, ctx.Args.GetAt(0), format, true);
  const int errorsBefore = ctx.StdIo->GetErrorCnt();
  mrv_CUtilPtr<mrv_CUtilSnkChunk> shown;
  if (isChunk) {
    shown = Tree::AccessChunkVal(ctx.Handler, c_snkInfo, root, path, true, false);
  } else if (const mrv_CUtilPtr<mrv_CUtilSnkField> field =
                 Tree::AccessFieldVal(ctx.Handler, c_snkInfo, root, path, true, false)) {
    shown = mrv_UtilNewPtr<mrv_CUtilSnkChunk>();
    shown->FieldArray.InsertBack(field);
  }
  // A field found twice is reported too: the path does not say which.
  if (!shown || ctx.StdIo->GetErrorCnt() != errorsBefore) return c_snkExitErrors;
  const mrv_CUtilStr lines = FieldLinesOf(ctx, shown);
  mrv_CUtilMsgHandler::CheckAbortWith(ctx.Handler);
  mrv_SysStdOutWrite(lines.GetChars());
  mrv_SysStdOutFlush();
  return c_snkExitOk;
}

int SnkSet(const SnkContext& ctx) {
  const mrv_CUtilStr file = ctx.Args.GetAt(0);
  const mrv_CUtilStr path = ctx.Args.GetAt(1);
  bool isChunk = false;
  if (!ParsePathKind(ctx, path, true, isChunk)) return c_snkExitUsage;
  const auto values = mrv_UtilNewPtr<mrv_CUtilSnkField>();
  bool valuesOk = true;
  for (int i = 2; i < ctx.Args.GetCnt(); ++i) {
    valuesOk = ParseValue(ctx, i - 1, ctx.Args.GetAt(i), values) && valuesOk;
  }
  if (!valuesOk) return c_snkExitUsage;

  int format = 0;
  mrv_CUtilPtr<mrv_CUtilSnkChunk> root = LoadOrAbort(ctx, file, format, true);
  const int errorsBefore = ctx.StdIo->GetErrorCnt();
  // What is missing on the way is made, so nothing goes unfound; a field
  // twice is an error all the same.
  const mrv_CUtilPtr<mrv_CUtilSnkField> field =
      Tree::AccessFieldRef(ctx.Handler, c_snkInfo, root, path, false, true);
  if (!field || ctx.StdIo->GetErrorCnt() != errorsBefore) return c_snkExitErrors;
  field->IntArray = values->IntArray;
  field->FloatArray = values->FloatArray;
  field->StrArray = values->StrArray;
  field->ChunkArray.Reset();

  // The file's own format unless asked otherwise; an empty file had none.
  int outFormat = ctx.Opt->FormatName.IsEmpty() ? format : ctx.Format;
  if (outFormat != c_snkFormatJson && !mrv_CUtilSnkWork::IsSnkFormatValid(outFormat))
    outFormat = c_mrvUnicodeFormatUtf8;
  WriteOutput(ctx, root, file, outFormat);
  return c_snkExitOk;
}
