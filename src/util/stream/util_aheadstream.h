#pragma once

#include <cstdint>

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ownarray.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/stream/util_stream.h"

// Lets a reader look at upcoming bytes of the child without consuming them,
// to recognise a format by its first bytes. Bytes looked at stay pending in
// a buffer and are delivered first by the reads. It only reads: writing,
// positions and the size are not possible and are reported (or thrown as a
// plain mrv_CUtilMsg without a handler).
class MRV_UTIL_API mrv_CUtilAheadStream : public mrv_CUtilStream {
 public:
  mrv_CUtilAheadStream(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                       mrv_CUtilStream* child);
  ~mrv_CUtilAheadStream() override;

  // The stream looked into; null without one.
  mrv_CUtilStream* GetChild() const { return m_child; }

  mrv_CUtilStr GetName() override { return GetNameOf(m_child); }
  bool IsValid() override { return m_child && m_child->IsValid(); }
  void Close() override;
  void Read(int size, unsigned char* data) override;
  void Write(int size, const unsigned char* data) override;
  int ReadPartial(int size, unsigned char* data) override;
  int WritePartial(int size, const unsigned char* data) override;
  int64_t GetPos() override;
  void SetPos(int64_t pos) override;
  int64_t GetSize() override;
  void Truncate() override;
  int64_t GetRest() override;
  bool IsEnd() override;
  void Flush() override {}

  // Makes n bytes pending if the child has them, taking from it one byte at
  // a time and never more than needed, and gives all pending bytes (valid
  // until the next call). Count and data stay as they are without a child.
  // A child whose bytes arrive over time (mrv_UtilStreamIsArriving) is
  // waited on for each byte until it fails.
  void QueryAhead(int& count, const unsigned char*& data, int n);
  // Whether the next n bytes are these; nothing is consumed. The Null form
  // compares the text's terminating zero too. Over a child whose bytes
  // arrive over time the look stops at the first byte that differs.
  bool IsAheadEqualToData(int n, const unsigned char* data);
  bool IsAheadEqualToChars(mrv_CUtilCoStr text);
  bool IsAheadEqualToCharsNull(mrv_CUtilCoStr text);
  // Shrinks the buffer to the pending bytes; frees it when none are.
  void Compactify();

 private:
  // Delivers up to size pending bytes; returns how many.
  int TakePending(int size, unsigned char* data);
  // Moves the pending bytes to the start of a new buffer of cap bytes.
  void Realloc(int cap);
  void Fail(const char* templ);

  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
  mrv_CUtilStr m_ctxInfo;
  mrv_CUtilPtr<mrv_CUtilStream> m_child;
  mrv_CUtilOwnArray<unsigned char> m_buf;
  int m_cap = 0;
  int m_start = 0;
  int m_pending = 0;
};
