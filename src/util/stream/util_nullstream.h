#pragma once

#include <cstdint>

#include "util/base/util_config.h"
#include "util/base/util_str.h"
#include "util/stream/util_stream.h"

// Discards what it is given and reads as zeros; always valid, empty and at
// its end. It has no handler and never fails.
class MRV_UTIL_API mrv_CUtilNullStream : public mrv_CUtilStream {
 public:
  explicit mrv_CUtilNullStream(const mrv_CUtilStr& name);
  ~mrv_CUtilNullStream() override;

  mrv_CUtilStr GetName() override { return m_name; }
  bool IsValid() override { return true; }
  void Close() override {}
  void Read(int size, unsigned char* data) override;
  void Write(int, const unsigned char*) override {}
  int ReadPartial(int, unsigned char*) override { return 0; }
  // Takes everything; nothing for a size of 0 or less.
  int WritePartial(int size, const unsigned char*) override { return size > 0 ? size : 0; }
  int64_t GetPos() override { return 0; }
  void SetPos(int64_t) override {}
  int64_t GetSize() override { return 0; }
  void Truncate() override {}
  int64_t GetRest() override { return 0; }
  bool IsEnd() override { return true; }
  void Flush() override {}

 private:
  mrv_CUtilStr m_name;
};
