#pragma once

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_str.h"

// Type identification without the compiler's RTTI, so that it works across
// module boundaries and with RTTI switched off.

// Stands for one type: there is one static descriptor per type, and
// descriptors are compared by address. What Data points at (a name, any
// static address) is up to the class that owns the descriptor.
struct mrv_CUtilRttiDesc {
  const void* Data = nullptr;
};

// A class that can be identified overrides both operations: RttiTypeName
// gives its own static name, RttiCast gives the object as its own type for
// its own descriptor and asks its base class for any other.
class MRV_UTIL_API mrv_CUtilRttiBase {
 public:
  mrv_CUtilRttiBase() = default;
  mrv_CUtilRttiBase(const mrv_CUtilRttiBase&) = default;
  mrv_CUtilRttiBase& operator=(const mrv_CUtilRttiBase&) = default;
  virtual ~mrv_CUtilRttiBase() = default;

  virtual const char* RttiTypeName() const { return nullptr; }
  // The part of the object that is of desc's type, or null.
  virtual void* RttiCast(const mrv_CUtilRttiDesc* /*desc*/) { return nullptr; }
};

// Reports, or throws without a handler, that an object of dynType cannot be
// seen as wantedType.
MRV_UTIL_API void mrv_UtilRttiCastWrongType(mrv_CUtilMsgHandler* handler,
                                            const mrv_CUtilStr& ctxInfo,
                                            const mrv_CUtilStr& dynType,
                                            const mrv_CUtilStr& wantedType);
