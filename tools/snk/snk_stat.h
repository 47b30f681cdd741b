#pragma once

#include <cstdint>

#include "util/base/util_msghandler.h"
#include "util/base/util_str.h"
#include "util/snake/util_snk.h"

// What a snake tree holds. The root counts as a chunk of depth 1; each
// level of sub-chunks adds one.
struct SnkTreeStat {
  int64_t ChunkCnt = 0;
  int64_t FieldCnt = 0;
  int64_t IntCnt = 0;
  int64_t FloatCnt = 0;
  int64_t StrCnt = 0;
  int Depth = 0;
};

SnkTreeStat SnkCalcTreeStat(mrv_CUtilSnkChunk* root);

// The number of bytes the tree takes in format, written nowhere, text with
// the tool's line ends.
int64_t SnkCalcWrittenSize(mrv_CUtilMsgHandler* handler, mrv_CUtilSnkChunk* root, int format,
                           bool crlf);

// A size for people: "512 bytes", "20656 bytes (20.2 KiB)", up to GiB.
mrv_CUtilStr SnkSizeText(int64_t size);
