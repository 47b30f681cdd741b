/*
 * Opens a file and places it as the child beneath the inherited cache, which then carries the
 * transfers. Both ways of opening meet in AssignOpened. CommitTemp and Sync act on the file
 * directly, so they first flush the cache's window into it.
 */
#include "util/stream/util_cachedfile.h"

#include "util/base/util_ptr.h"

mrv_CUtilCachedFile::mrv_CUtilCachedFile(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                                         const mrv_CUtilStr& name, const mrv_CUtilStr& path,
                                         int mode, int cacheSize) {
  Open(handler, ctxInfo, name, path, mode, cacheSize);
}

int mrv_CUtilCachedFile::Open(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                              const mrv_CUtilStr& name, const mrv_CUtilStr& path, int mode,
                              int cacheSize) {
  const auto file = mrv_UtilNewPtr<mrv_CUtilFile>();
  // The file is opened before it becomes the child. It is assigned whatever the result, so a
  // failed open also replaces the previous child.
  return AssignOpened(file, file->Open(handler, ctxInfo, name, path, mode), cacheSize);
}

int mrv_CUtilCachedFile::OpenTemp(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                                  const mrv_CUtilStr& name, const mrv_CUtilStr& path,
                                  int cacheSize) {
  const auto file = mrv_UtilNewPtr<mrv_CUtilFile>();
  return AssignOpened(file, file->OpenTemp(handler, ctxInfo, name, path), cacheSize);
}

int mrv_CUtilCachedFile::AssignOpened(const mrv_CUtilPtr<mrv_CUtilFile>& file, int openResult,
                                      int cacheSize) {
  Assign(file, cacheSize < 0 ? c_defaultCacheSize : cacheSize);
  return openResult;
}

// The child is the file Open made, unless a caller assigned another stream.
mrv_CUtilFile* mrv_CUtilCachedFile::GetFile() const {
  return dynamic_cast<mrv_CUtilFile*>(GetChild());
}

bool mrv_CUtilCachedFile::IsValid() {
  // The cache's flag is tested first because an unassigned cache has no child to ask.
  return mrv_CUtilStreamCache::IsValid() && GetChild()->IsValid();
}

bool mrv_CUtilCachedFile::CommitTemp() {
  FlushCache();
  mrv_CUtilFile* file = GetFile();
  // Validity is checked after the flush, so a window that could not be written prevents the
  // commit.
  return IsValid() && file && file->CommitTemp();
}

void mrv_CUtilCachedFile::Sync() {
  FlushCache();
  if (mrv_CUtilFile* file = GetFile()) file->Sync();
}
