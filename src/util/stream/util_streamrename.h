/*
 * Gives a stream a different name by overriding two calls: the delegating base class gets its
 * target from one, while the name comes from a string held here, without asking the child.
 */
#pragma once

#include "util/base/util_config.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/stream/util_stream.h"

// Shows a child under another name; everything else is the child's.
class MRV_UTIL_API mrv_CUtilStreamRename : public mrv_CUtilStreamDeleg {
 public:
  mrv_CUtilStreamRename();
  mrv_CUtilStreamRename(mrv_CUtilStream* child, const mrv_CUtilStr& name);
  ~mrv_CUtilStreamRename() override;

  void Assign(mrv_CUtilStream* child, const mrv_CUtilStr& name);

  mrv_CUtilStream* DelegGetTarget() override { return m_child; }
  mrv_CUtilStr GetName() override { return m_name; }

 private:
  mrv_CUtilPtr<mrv_CUtilStream> m_child;
  mrv_CUtilStr m_name;
};
