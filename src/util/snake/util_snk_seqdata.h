#pragma once

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/cont/util_array.h"
#include "util/cont/util_strpool.h"
#include "util/snake/util_snk.h"
#include "util/snake/util_snk_seq.h"

// A sequential reader that walks an existing tree, which it keeps alive.
// Misuse is an error (error-or-throw); running out of fields or values is
// a note, reported only with a handler, and gives 0, 0.0 or "". A null
// field entry reads as an empty field without a name.
class MRV_UTIL_API mrv_CUtilSnkSeqReadData : public mrv_CUtilSnkSeqRead {
 public:
  struct CState {
    mrv_CUtilSnkChunk* Chunk = nullptr;  // null when BeginChunk found none
    int FieldIdx = 0;                    // fields of the chunk begun
    mrv_CUtilSnkField* Field = nullptr;  // null outside a field
    int IntIdx = 0;
    int FloatIdx = 0;
    int StrIdx = 0;
    int ChunkIdx = 0;
  };

  mrv_CUtilSnkSeqReadData(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& name,
                          mrv_CUtilSnkChunk* root);
  mrv_CUtilSnkSeqReadData(const mrv_CUtilSnkSeqReadData&) = default;
  mrv_CUtilSnkSeqReadData& operator=(const mrv_CUtilSnkSeqReadData&) = default;
  ~mrv_CUtilSnkSeqReadData() override;

  mrv_CUtilMsgHandler* GetMsgHandler() const override { return m_handler; }
  mrv_CUtilStr GetInfo() override { return m_name; }
  int GetRemainField() override;
  mrv_CUtilStr BeginField() override;
  void EndField() override;
  mrv_CUtilStr GetCurInfo() override;
  int GetRemainInt() override;
  int GetRemainFloat() override;
  int GetRemainStr() override;
  int GetRemainChunk() override;
  int ReadInt() override;
  float ReadFloat() override;
  mrv_CUtilStr ReadStr() override;
  void BeginChunk() override;
  void EndChunk() override;
  void Finish() override {}
  void Close() override {}

  void UsageError(const mrv_CUtilStr& key);

 private:
  // True with a field open; otherwise raises the usage error of key.
  bool IsInField(const char* key);
  // values[idx++], or the no-more note and T().
  template <class T>
  T ReadNext(const mrv_CUtilArray<T>& values, int& idx, const char* code, const char* templ);

  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
  mrv_CUtilStr m_name;
  mrv_CUtilPtr<mrv_CUtilSnkChunk> m_root;
  CState m_cur;
  // One entry per entered sub-chunk: the state it was entered from.
  mrv_CUtilArray<CState> m_stack;
};

// A sequential writer that builds a tree in memory. Names and strings are
// pooled, so equal texts share one string. Misuse and non-finite floats are
// errors (error-or-throw).
class MRV_UTIL_API mrv_CUtilSnkSeqWriteData : public mrv_CUtilSnkSeqWrite {
 public:
  struct CState {
    mrv_CUtilSnkChunk* Chunk = nullptr;
    mrv_CUtilSnkField* Field = nullptr;
  };

  mrv_CUtilSnkSeqWriteData(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& name);
  mrv_CUtilSnkSeqWriteData(const mrv_CUtilSnkSeqWriteData&) = default;
  mrv_CUtilSnkSeqWriteData& operator=(const mrv_CUtilSnkSeqWriteData&) = default;
  ~mrv_CUtilSnkSeqWriteData() override;

  // The tree written so far.
  mrv_CUtilPtr<mrv_CUtilSnkChunk> GetRoot() const { return m_root; }

  mrv_CUtilMsgHandler* GetMsgHandler() const override { return m_handler; }
  mrv_CUtilStr GetInfo() override { return m_name; }
  void BeginFieldStr(const mrv_CUtilStr& name) override;
  void BeginFieldCo(mrv_CUtilCoStr name) override;
  void EndField() override;
  void WriteInfo(const mrv_CUtilStr& info) override;
  void WriteInt(int value) override;
  void WriteFloat(float value) override;
  void WriteStr(const mrv_CUtilStr& value) override;
  void BeginChunk() override;
  void EndChunk() override;
  void Finish() override {}
  void Close() override {}

  void UsageError(const mrv_CUtilStr& key);
  void InfiniteError();

 private:
  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
  mrv_CUtilStr m_name;
  mrv_CUtilPtr<mrv_CUtilSnkChunk> m_root;
  mrv_CUtilSnkChunk* m_chunk;
  mrv_CUtilSnkField* m_field = nullptr;  // null when no field is open
  // One entry per begun sub-chunk: the chunk and field it was begun in.
  mrv_CUtilArray<CState> m_stack;
  mrv_CUtilStrPool m_pool;
};
