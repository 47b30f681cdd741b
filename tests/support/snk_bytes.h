#pragma once

#include <initializer_list>
#include <vector>

#include "util/base/util_ptr.h"
#include "util/snake/util_snk_binary.h"
#include "util/stream/util_memstream.h"

// Byte sequences of the binary snake form, for tests to spell out.
using Bytes = std::vector<unsigned char>;

inline Bytes DataOf(mrv_CUtilMemStream* s) {
  return Bytes(s->GetData(), s->GetData() + s->GetDataSize());
}

// The masked form of text, as the format stores a new string.
inline Bytes Masked(const char* text) {
  mrv_CUtilPtr<mrv_CUtilMemStream> s = new mrv_CUtilMemStream(nullptr, "", "m");
  mrv_CUtilSnkBinaryUtil::WriteStr(s, text);
  return DataOf(s);
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
