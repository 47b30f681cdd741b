#pragma once

#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/snake/util_snk.h"
#include "util/stream/util_stream.h"

// The JSON form of snake trees, lossless both ways:
//   a chunk is an array of its fields, in order, duplicate names kept;
//   a field is an object {"name": ..., "ints": [...], "floats": [...],
//   "strs": [...], "chunks": [[...], ...]} with the non-empty value arrays.
// Integers are exact, floats are written shortest-exact and read back
// bit-identical. The writer puts the keys in that order and a field to a
// line; the reader takes them in any order, each at most once, "name"
// required. Texts are UTF-8 and end at a zero character, as in the binary
// form.

// Whether path names a JSON file: its suffix is ".json" in any case.
bool SnkIsJsonPath(const mrv_CUtilStr& path);

// Whether the bytes at the stream's position start a JSON document of this
// form (an optional UTF-8 byte order mark and blanks, then "["). The
// position is left where it was.
bool SnkIsJsonStream(mrv_CUtilStream* stream);

// Reads a JSON document of this form from the stream's position into a new
// tree, the whole stream in one pass; only blanks may follow it. The first
// failure (malformed JSON, JSON that does not follow the form, a number out
// of its range, chunks nested deeper than c_mrvSnkMaxChunkDepth) is
// reported through handler by the report-or-throw rule, with the position
// in the JSON ("name|line,col"), and gives a null tree.
mrv_CUtilPtr<mrv_CUtilSnkChunk> SnkReadJson(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& name,
                                            mrv_CUtilStream* stream);

// Writes root in this form, UTF-8 with LF line ends and a final newline.
// What JSON cannot carry is reported through handler by the report-or-throw
// rule, with the node's position (its Info) or else name: a text that is not
// UTF-8 is written up to its first bad byte, a float that is not finite is
// left out, a chunk nested too deeply is written empty. A null field is
// left out, a null chunk written empty. False after any report.
bool SnkWriteJson(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& name, mrv_CUtilStream* stream,
                  mrv_CUtilSnkChunk* root);
