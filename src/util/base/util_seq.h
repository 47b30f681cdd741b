#pragma once

// One-operation character sinks and sources. Whether the values are code
// points or encoded char units is fixed by the routine that takes them.
template <class T>
class mrv_CUtilSeqPut {
 public:
  mrv_CUtilSeqPut() = default;
  mrv_CUtilSeqPut(const mrv_CUtilSeqPut&) = default;
  mrv_CUtilSeqPut& operator=(const mrv_CUtilSeqPut&) = default;
  virtual void SeqPut(T ch) = 0;

 protected:
  ~mrv_CUtilSeqPut() = default;
};

template <class T>
class mrv_CUtilSeqGet {
 public:
  mrv_CUtilSeqGet() = default;
  mrv_CUtilSeqGet(const mrv_CUtilSeqGet&) = default;
  mrv_CUtilSeqGet& operator=(const mrv_CUtilSeqGet&) = default;
  virtual T SeqGet() = 0;

 protected:
  ~mrv_CUtilSeqGet() = default;
};
