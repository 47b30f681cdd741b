#pragma once

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/base/util_strbuf.h"
#include "util/snake/util_snk.h"
#include "util/snake/util_snk_seq.h"
#include "util/stream/util_stream.h"

// Snake format codes: the text formats are the Unicode format codes (1, 3,
// 4, 5; 0 detects the encoding on input); the binary form has its own.
constexpr int c_mrvSnkFormatBinary = 0x8000;

// Operations on snake trees, and whole snake streams. The tree operations
// accept null nodes and report nothing.
class MRV_UTIL_API mrv_CUtilSnkWork {
 public:
  mrv_CUtilSnkWork() = delete;

  // --- the tree ---
  static void ResetChunk(mrv_CUtilSnkChunk* chunk);
  // The name stays.
  static void ResetField(mrv_CUtilSnkField* field);
  // Shallow: the fields (of a chunk) or sub-chunks (of a field) are shared.
  static void CopyChunkRef(mrv_CUtilSnkChunk* dest, mrv_CUtilSnkChunk* src);
  static void CopyFieldRef(mrv_CUtilSnkField* dest, mrv_CUtilSnkField* src);
  // Deep: nothing is shared with the source.
  static void CopyChunkRec(mrv_CUtilSnkChunk* dest, mrv_CUtilSnkChunk* src);
  static void CopyFieldRec(mrv_CUtilSnkField* dest, mrv_CUtilSnkField* src);
  static mrv_CUtilPtr<mrv_CUtilSnkChunk> CreateChunkCopy(mrv_CUtilSnkChunk* src);
  static mrv_CUtilPtr<mrv_CUtilSnkField> CreateFieldCopy(mrv_CUtilSnkField* src);
  // Structure and values; Info is not compared, field order is.
  static bool IsChunkEqual(mrv_CUtilSnkChunk* a, mrv_CUtilSnkChunk* b);
  static bool IsFieldEqual(mrv_CUtilSnkField* a, mrv_CUtilSnkField* b);
  // Heap sort by name (not stable, but always the same order). SortRec
  // passes over null field entries.
  static void SortSingle(mrv_CUtilSnkChunk* chunk);
  static void SortRec(mrv_CUtilSnkChunk* chunk);

  // --- position texts ---
  static void ClearInfo(mrv_CUtilSnkChunk* chunk);
  // The path form rooted at info.
  static void AssignInfo(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info);
  static void AssignInfoBuf(mrv_CUtilSnkChunk* chunk, mrv_CUtilStrBuf& buf, char sep);
  static bool ChunkHasInfo(mrv_CUtilSnkChunk* chunk, const mrv_CUtilStr& info);
  static bool FieldHasInfo(mrv_CUtilSnkField* field, const mrv_CUtilStr& info);
  // Source first: the texts of src's tree onto the same places of dest's.
  static void ChunkCopyInfo(mrv_CUtilSnkChunk* src, mrv_CUtilSnkChunk* dest);
  static void FieldCopyInfo(mrv_CUtilSnkField* src, mrv_CUtilSnkField* dest);
  // The text at the place in to's tree where from's tree has info.
  static mrv_CUtilStr ChunkConvertInfo(mrv_CUtilSnkChunk* from, mrv_CUtilSnkChunk* to,
                                       const mrv_CUtilStr& info);
  static mrv_CUtilStr FieldConvertInfo(mrv_CUtilSnkField* from, mrv_CUtilSnkField* to,
                                       const mrv_CUtilStr& info);

  // --- format codes ---
  static bool IsSnkFormatValid(int code);
  // "binary", or the text format's name; "" for an invalid code.
  static mrv_CUtilStr GetSnkFormatStr(int code);
  // Exact names; 0 for an unknown one.
  static int GetSnkFormatCode(const mrv_CUtilStr& name);
  // An empty name gives defaultCode, an unknown one reports and gives it;
  // a result that is no snake format becomes 1.
  static int GetSnkFormatCodeCheck(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                   const mrv_CUtilStr& name, int defaultCode);

  // --- loading ---
  // Binary or text in any encoding, told apart by the first bytes. format
  // and root are reset first; nothing more for a null stream. Text draws
  // the not-binary note.
  static void ReadStream(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                         mrv_CUtilStream* stream, bool noInfo, int& format,
                         mrv_CUtilPtr<mrv_CUtilSnkChunk>& root);
  static mrv_CUtilPtr<mrv_CUtilSnkChunk> ReadStreamSimple(mrv_CUtilMsgHandler* handler,
                                                          const mrv_CUtilStr& info,
                                                          mrv_CUtilStream* stream, bool noInfo);
  // Binary streams are read lazily; text is read into a tree first.
  static void CreateSeqReadStream(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                  mrv_CUtilStream* stream, bool noInfo, int& format,
                                  mrv_CUtilPtr<mrv_CUtilSnkSeqRead>& result);
  static mrv_CUtilPtr<mrv_CUtilSnkSeqRead> CreateSeqReadStreamSimple(mrv_CUtilMsgHandler* handler,
                                                                     const mrv_CUtilStr& info,
                                                                     mrv_CUtilStream* stream,
                                                                     bool noInfo);
  // Notes only, with a handler only: loading text costs time and memory.
  static void WarningReadNotBinary(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                   mrv_CUtilStream* stream);

  // --- saving ---
  // Text formats other than 1, 3, 4, 5 are written as 1, after the byte
  // order mark of the format.
  static void WriteStream(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                          mrv_CUtilStream* stream, bool assignInfo, int format,
                          mrv_CUtilSnkChunk* root);
  // Text: the byte order mark of format is written at once (none for an
  // invalid code), the document at Finish or Close.
  static mrv_CUtilPtr<mrv_CUtilSnkSeqWrite> CreateSeqWriteStream(mrv_CUtilMsgHandler* handler,
                                                                 const mrv_CUtilStr& info,
                                                                 mrv_CUtilStream* stream,
                                                                 int format);

  // --- in memory ---
  static mrv_CUtilPtr<mrv_CUtilSnkSeqRead> CreateSeqReadData(mrv_CUtilMsgHandler* handler,
                                                             const mrv_CUtilStr& info,
                                                             mrv_CUtilSnkChunk* root);
  // root receives the tree, which fills as the writer is used.
  static mrv_CUtilPtr<mrv_CUtilSnkSeqWrite> CreateSeqWriteData(
      mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
      mrv_CUtilPtr<mrv_CUtilSnkChunk>& root);

  // --- transfer; values go integers, floats, strings, chunks ---
  // Null nodes write nothing; the chunk's own Info is not written.
  static void WriteSeqChunk(mrv_CUtilSnkSeqWrite* write, mrv_CUtilSnkChunk* chunk);
  static void WriteSeqField(mrv_CUtilSnkSeqWrite* write, mrv_CUtilSnkField* field);
  // Each count is asked once; reading stops early when the reader runs
  // out before it (a reader that failed has nothing left).
  static mrv_CUtilPtr<mrv_CUtilSnkChunk> ReadSeqChunk(mrv_CUtilSnkSeqRead* read);
  static mrv_CUtilPtr<mrv_CUtilSnkField> ReadSeqField(mrv_CUtilSnkSeqRead* read);
  // Infos included; nothing for a null reader or writer.
  static void CopySeqChunk(mrv_CUtilSnkSeqRead* read, mrv_CUtilSnkSeqWrite* write);
  static void CopySeqField(mrv_CUtilSnkSeqRead* read, mrv_CUtilSnkSeqWrite* write);
};
