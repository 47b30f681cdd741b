/*
 * Both the constructor and Assign just store the child and the name, which the header's inline
 * overrides then hand out.
 */
#include "util/stream/util_streamrename.h"

mrv_CUtilStreamRename::mrv_CUtilStreamRename() = default;

mrv_CUtilStreamRename::mrv_CUtilStreamRename(mrv_CUtilStream* child, const mrv_CUtilStr& name)
    : m_child(child), m_name(name) {}

mrv_CUtilStreamRename::~mrv_CUtilStreamRename() = default;

void mrv_CUtilStreamRename::Assign(mrv_CUtilStream* child, const mrv_CUtilStr& name) {
  m_child = child;
  m_name = name;
}
