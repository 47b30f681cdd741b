#pragma once

#include "util/base/util_config.h"
#include "util/base/util_eye.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_str.h"

// Recognition: an object identifies itself by a value stored in it rather
// than by a virtual call. What the value points at is up to the classes
// that use it; it is only stored and copied here.
class MRV_UTIL_API mrv_CUtilRecogBase {
 public:
  mrv_CUtilRecogBase() = default;

  const void* GetRecogValue() const { return m_recog; }
  void SetRecogValue(const void* recog) { m_recog = recog; }

 private:
  const void* m_recog = nullptr;
};

// A recognisable object that weak references can watch. Copies take the
// recognition value but none of the source's watchers.
class MRV_UTIL_API mrv_CUtilRecogEyeBase : public mrv_CUtilRecogBase,
                                           public virtual mrv_CUtilEyeBase {
 public:
  // The eye base already gives a copy an empty ring and keeps the target's
  // watchers on assignment.
  mrv_CUtilRecogEyeBase() = default;
  mrv_CUtilRecogEyeBase(const mrv_CUtilRecogEyeBase&) = default;
  mrv_CUtilRecogEyeBase& operator=(const mrv_CUtilRecogEyeBase&) = default;
};

// Reports, or throws without a handler, that an object recognised as
// recogType cannot be seen as wantedType.
MRV_UTIL_API void mrv_UtilRecogCastWrongType(mrv_CUtilMsgHandler* handler,
                                             const mrv_CUtilStr& ctxInfo,
                                             const mrv_CUtilStr& recogType,
                                             const mrv_CUtilStr& wantedType);
