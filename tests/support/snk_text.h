#pragma once

#include <string>

#include "util/base/util_ptr.h"
#include "util/snake/util_snk.h"
#include "util/snake/util_snk_textlex.h"
#include "util/stream/util_givenstream.h"

// A tree read from snake text in a stream of that name, with the position
// of every node ("name|line,column"); syntax errors throw.
inline mrv_CUtilPtr<mrv_CUtilSnkChunk> ParseSnk(std::string text, const char* name = "t.snk") {
  const mrv_CUtilPtr<mrv_CUtilStream> stream(
      new mrv_CUtilGivenStream(nullptr, "", name, static_cast<int>(text.size()),
                               reinterpret_cast<unsigned char*>(text.data())));
  int format = 0;
  mrv_CUtilPtr<mrv_CUtilSnkChunk> root;
  mrv_CUtilSnkTextRead::ReadData(nullptr, "", stream, false, format, root);
  return root;
}
