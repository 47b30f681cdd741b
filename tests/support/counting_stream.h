#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "util/base/util_ptr.h"
#include "util/stream/util_memstream.h"
#include "util/stream/util_stream.h"

// A child stream for tests of streams layered on others: every operation
// goes to a memory stream and is counted and logged, so a test can assert
// exactly which calls reached the child. Mem() reaches the memory stream
// without counting (to fill it or to check its bytes).
class CountingStream : public mrv_CUtilStream {
 public:
  enum Op {
    GetNameOp,
    IsValidOp,
    CloseOp,
    ReadOp,
    WriteOp,
    ReadPartialOp,
    WritePartialOp,
    GetPosOp,
    SetPosOp,
    GetSizeOp,
    TruncateOp,
    GetRestOp,
    IsEndOp,
    FlushOp,
    OpCnt
  };
  // The size for reads and writes, the position for SetPos, else 0.
  struct Call {
    Op op;
    int64_t arg;
    bool operator==(const Call&) const = default;
  };

  explicit CountingStream(mrv_CUtilMsgHandler* handler = nullptr, const char* name = "child")
      : m_mem(new mrv_CUtilMemStream(handler, "ctx", name)) {}

  mrv_CUtilMemStream& Mem() { return *m_mem; }
  int Cnt(Op op) const { return m_cnt[op]; }
  int TotalCnt() const { return static_cast<int>(calls.size()); }
  // The logged calls of one kind, in order.
  std::vector<Call> CallsOf(Op op) const {
    std::vector<Call> of;
    for (const Call& call : calls) {
      if (call.op == op) of.push_back(call);
    }
    return of;
  }
  void ClearCalls() {
    calls.clear();
    m_cnt.fill(0);
  }

  mrv_CUtilStr GetName() override {
    Log(GetNameOp);
    return m_mem->GetName();
  }
  bool IsValid() override {
    Log(IsValidOp);
    return m_mem->IsValid();
  }
  void Close() override {
    Log(CloseOp);
    m_mem->Close();
  }
  void Read(int size, unsigned char* data) override {
    Log(ReadOp, size);
    m_mem->Read(size, data);
  }
  void Write(int size, const unsigned char* data) override {
    Log(WriteOp, size);
    m_mem->Write(size, data);
  }
  int ReadPartial(int size, unsigned char* data) override {
    Log(ReadPartialOp, size);
    return m_mem->ReadPartial(size, data);
  }
  int WritePartial(int size, const unsigned char* data) override {
    Log(WritePartialOp, size);
    return m_mem->WritePartial(size, data);
  }
  int64_t GetPos() override {
    Log(GetPosOp);
    return m_mem->GetPos();
  }
  void SetPos(int64_t pos) override {
    Log(SetPosOp, pos);
    m_mem->SetPos(pos);
  }
  int64_t GetSize() override {
    Log(GetSizeOp);
    return m_mem->GetSize();
  }
  void Truncate() override {
    Log(TruncateOp);
    m_mem->Truncate();
  }
  int64_t GetRest() override {
    Log(GetRestOp);
    return m_mem->GetRest();
  }
  bool IsEnd() override {
    Log(IsEndOp);
    return m_mem->IsEnd();
  }
  void Flush() override {
    Log(FlushOp);
    m_mem->Flush();
  }

  std::vector<Call> calls;

 private:
  void Log(Op op, int64_t arg = 0) {
    calls.push_back({op, arg});
    ++m_cnt[op];
  }

  mrv_CUtilPtr<mrv_CUtilMemStream> m_mem;
  std::array<int, OpCnt> m_cnt{};
};
