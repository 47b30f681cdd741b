#pragma once

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"

// Snake data as a sequence of events instead of a tree. The root chunk is
// current from the start; fields are begun and ended inside a chunk, values
// read or written inside a field in the order integers, floats, strings,
// chunks, and chunks begun and ended inside a field. A reader may skip
// values: nothing has to be read before EndField.
class MRV_UTIL_API mrv_CUtilSnkSeqRead : public mrv_CUtilPtrBase {
 public:
  mrv_CUtilSnkSeqRead() = default;
  mrv_CUtilSnkSeqRead(const mrv_CUtilSnkSeqRead&) = default;
  mrv_CUtilSnkSeqRead& operator=(const mrv_CUtilSnkSeqRead&) = default;
  ~mrv_CUtilSnkSeqRead() override;

  virtual mrv_CUtilMsgHandler* GetMsgHandler() const = 0;
  // The reader's name.
  virtual mrv_CUtilStr GetInfo() = 0;
  // Fields of the current chunk not yet begun.
  virtual int GetRemainField() = 0;
  // Enters the next field; returns its name.
  virtual mrv_CUtilStr BeginField() = 0;
  virtual void EndField() = 0;
  // The position text of the current field, else of the current chunk,
  // else the reader's name.
  virtual mrv_CUtilStr GetCurInfo() = 0;
  virtual int GetRemainInt() = 0;
  virtual int GetRemainFloat() = 0;
  virtual int GetRemainStr() = 0;
  virtual int GetRemainChunk() = 0;
  virtual int ReadInt() = 0;
  virtual float ReadFloat() = 0;
  virtual mrv_CUtilStr ReadStr() = 0;
  virtual void BeginChunk() = 0;
  // The field that holds the chunk is current again.
  virtual void EndChunk() = 0;
  virtual void Finish() = 0;
  // Finish, and close the underlying stream if there is one.
  virtual void Close() = 0;
};

class MRV_UTIL_API mrv_CUtilSnkSeqWrite : public mrv_CUtilPtrBase {
 public:
  mrv_CUtilSnkSeqWrite() = default;
  mrv_CUtilSnkSeqWrite(const mrv_CUtilSnkSeqWrite&) = default;
  mrv_CUtilSnkSeqWrite& operator=(const mrv_CUtilSnkSeqWrite&) = default;
  ~mrv_CUtilSnkSeqWrite() override;

  virtual mrv_CUtilMsgHandler* GetMsgHandler() const = 0;
  // The writer's name.
  virtual mrv_CUtilStr GetInfo() = 0;
  virtual void BeginFieldStr(const mrv_CUtilStr& name) = 0;
  virtual void BeginFieldCo(mrv_CUtilCoStr name) = 0;
  virtual void EndField() = 0;
  // The position text of the open field, or of the current chunk when no
  // field is open.
  virtual void WriteInfo(const mrv_CUtilStr& info) = 0;
  virtual void WriteInt(int value) = 0;
  virtual void WriteFloat(float value) = 0;
  virtual void WriteStr(const mrv_CUtilStr& value) = 0;
  virtual void BeginChunk() = 0;
  virtual void EndChunk() = 0;
  // A whole field of one value.
  virtual void WriteFieldCoInt(mrv_CUtilCoStr name, int value) {
    BeginFieldCo(name);
    WriteInt(value);
    EndField();
  }
  virtual void WriteFieldCoFloat(mrv_CUtilCoStr name, float value) {
    BeginFieldCo(name);
    WriteFloat(value);
    EndField();
  }
  virtual void WriteFieldCoStr(mrv_CUtilCoStr name, const mrv_CUtilStr& value) {
    BeginFieldCo(name);
    WriteStr(value);
    EndField();
  }
  virtual void Finish() = 0;
  // Finish, and close the underlying stream if there is one.
  virtual void Close() = 0;
};
