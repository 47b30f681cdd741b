#pragma once

#include <cstdint>

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/stream/util_cachedfile.h"
#include "util/stream/util_stream.h"

// The safe way to produce a file: everything goes to a temporary file of
// this writer's own beside the destination (see sys_tempfile.h), and Close
// puts it in the destination's place only when every write succeeded and
// the data is on the disk, with an atomic rename. A failed, interrupted or
// abandoned write leaves the destination as it was and no temporary file
// behind (a killed process leaves none where the file system has unnamed
// files). Writers racing for one destination each put a whole file there,
// the last one stays. The new file keeps the old one's permission bits; a
// destination that is a link stays one, and its target is replaced. With
// compare first, an unchanged content leaves the destination untouched,
// time stamp included. Messages about the temporary file name the
// destination.
class MRV_UTIL_API mrv_CUtilDestFile : public mrv_CUtilStream {
 public:
  mrv_CUtilDestFile() = default;
  mrv_CUtilDestFile(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                    const mrv_CUtilStr& name, const mrv_CUtilStr& path, bool compareFirst,
                    int cacheSize);
  // Aborts what was not closed.
  ~mrv_CUtilDestFile() override;

  // Closes a destination still open, then starts the temporary file (none
  // for an empty path). An empty name becomes the path.
  void Open(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo, const mrv_CUtilStr& name,
            const mrv_CUtilStr& path, bool compareFirst, int cacheSize);

  mrv_CUtilStr GetName() override { return m_name; }
  mrv_CUtilStr GetPath() const { return m_path; }
  bool IsValid() override;
  // Finishes the destination; WasWritten tells whether it was replaced.
  void Close() override;
  // Without a temporary file Read reports; the rest does nothing and
  // returns 0 or false.
  void Read(int size, unsigned char* data) override;
  void Write(int size, const unsigned char* data) override;
  int ReadPartial(int size, unsigned char* data) override;
  int WritePartial(int size, const unsigned char* data) override;
  int64_t GetPos() override;
  void SetPos(int64_t pos) override;
  int64_t GetSize() override;
  void Truncate() override;
  int64_t GetRest() override;
  bool IsEnd() override;
  void Flush() override;

  // Drops the temporary file; the destination is not touched.
  void Abort();
  bool WasWritten() const { return m_wasWritten; }

 private:
  // Whether the destination holds what the temporary file holds.
  bool IsDestEqual();

  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
  mrv_CUtilStr m_ctxInfo;
  mrv_CUtilStr m_name;
  mrv_CUtilStr m_path;
  bool m_compareFirst = false;
  bool m_wasWritten = false;
  mrv_CUtilPtr<mrv_CUtilCachedFile> m_temp;
};
