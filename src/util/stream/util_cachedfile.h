#pragma once

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_str.h"
#include "util/stream/util_file.h"
#include "util/stream/util_streamcache.h"

// A file stream behind a stream cache: small reads and writes are buffer
// copies. The cache owns its file as its child; every stream operation is
// the cache's, failures are the file's.
class MRV_UTIL_API mrv_CUtilCachedFile final : public mrv_CUtilStreamCache {
 public:
  // Unassigned: no file, invalid.
  mrv_CUtilCachedFile() = default;
  mrv_CUtilCachedFile(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                      const mrv_CUtilStr& name, const mrv_CUtilStr& path, int mode, int cacheSize);

  // Opens a new file (see mrv_CUtilFile::Open) and caches it with a window
  // of cacheSize bytes, the default size when negative. Returns the file's
  // Open result.
  int Open(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo, const mrv_CUtilStr& name,
           const mrv_CUtilStr& path, int mode, int cacheSize);

  // The same over a temporary file for the destination at path (see
  // mrv_CUtilFile::OpenTemp).
  int OpenTemp(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo, const mrv_CUtilStr& name,
               const mrv_CUtilStr& path, int cacheSize);
  // Writes the window to the temporary file and puts that in the
  // destination's place (see mrv_CUtilFile::CommitTemp); the file is
  // closed afterwards. False when that failed or the stream is invalid.
  bool CommitTemp();

  // The cache's flag, and the file's own: Sync can close the file outside
  // the cache's calls.
  bool IsValid() override;
  // Writes the window to the file and brings the file to the disk.
  void Sync();

 private:
  int AssignOpened(const mrv_CUtilPtr<mrv_CUtilFile>& file, int openResult, int cacheSize);
  mrv_CUtilFile* GetFile() const;
};
