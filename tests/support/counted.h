#pragma once

#include <string>

#include "util/base/util_ptr.h"
#include "util/base/util_str.h"

// A counted object with an id that knows how many of its kind are alive, for
// tests of containers of counted references.
class Counted : public mrv_CUtilPtrBase {
 public:
  explicit Counted(int id) : m_id(id) { ++s_live; }
  ~Counted() override { --s_live; }
  const int m_id;
  inline static int s_live = 0;
};

// The id of a Counted held as a base pointer; 0 for null.
inline int IdOf(const mrv_CUtilPtrBase* p) { return p ? static_cast<const Counted*>(p)->m_id : 0; }

inline std::string S(const mrv_CUtilStr& s) { return std::string(s.GetChars(), s.GetLen()); }
