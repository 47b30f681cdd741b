#pragma once

#include <exception>

#include "sys/sys_except.h"
#include "util/base/util_config.h"
#include "util/base/util_msg.h"

// For its lifetime, turns each processor fault of the thread that creates it
// (an access violation, an integer division by zero ...) into a thrown
// mrv_CUtilMsg: "Fatal structured exception [1] at [2]: [3]. Code dump: [#4]"
// with the fault's name, the address of the faulting instruction, its
// details ("Code=0x.. Flags=0x.. Params=0x../0x..") and the 64 bytes at that
// address ("?? " for each byte that cannot be read). Other threads are not
// affected. Nested environments restore each other's translators in reverse
// order; the environment is destroyed on the thread that created it. What
// faulting code must be compiled with, and what cannot be translated, is
// described in sys/sys_except.h.
class MRV_UTIL_API mrv_CUtilExceptionEnv {
 public:
  mrv_CUtilExceptionEnv();
  ~mrv_CUtilExceptionEnv();
  mrv_CUtilExceptionEnv(const mrv_CUtilExceptionEnv&) = delete;
  mrv_CUtilExceptionEnv& operator=(const mrv_CUtilExceptionEnv&) = delete;

 private:
  mrv_SysExceptTranslator m_prevTranslator;
};

// What a catch block reports for a standard exception: the text of its what.
struct MRV_UTIL_API mrv_CUtilExceptionStd : mrv_CUtilMsg {
  explicit mrv_CUtilExceptionStd(const std::exception& e);
  mrv_CUtilExceptionStd(const mrv_CUtilExceptionStd&) = default;
  mrv_CUtilExceptionStd& operator=(const mrv_CUtilExceptionStd&) = default;
  ~mrv_CUtilExceptionStd() override;
};

// What a catch block reports for an exception of unknown type.
struct MRV_UTIL_API mrv_CUtilExceptionUnknown : mrv_CUtilMsg {
  mrv_CUtilExceptionUnknown();
  mrv_CUtilExceptionUnknown(const mrv_CUtilExceptionUnknown&) = default;
  mrv_CUtilExceptionUnknown& operator=(const mrv_CUtilExceptionUnknown&) = default;
  ~mrv_CUtilExceptionUnknown() override;
};
