#pragma once

#include <cstdint>

#include "sys/sys_file.h"
#include "sys/sys_tempfile.h"
#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/stream/util_stream.h"

// A plain file stream: every operation is one call of the system's file
// layer, nothing is buffered (put a stream cache in front for that). Any
// system failure is reported, as "util/stream/util_file.os" followed by the
// error code, and closes the file, as does a Read that meets the end of the
// file. A closed file reads zeros, does nothing else and may be opened again.
class MRV_UTIL_API mrv_CUtilFile : public mrv_CUtilStream {
 public:
  // Open mode bits beyond those of the system layer: a failed open of the
  // kind named is neither reported nor thrown, only returned.
  static constexpr int c_silentMissing = 0x40;
  static constexpr int c_silentAccess = 0x80;

  // Results of Open.
  static constexpr int c_openOk = 0;
  static constexpr int c_openFailed = 1;
  static constexpr int c_openMissing = 2;
  static constexpr int c_openAccess = 3;

  // The mode of a temporary file: created empty, read and write.
  static constexpr int c_modeTemp = 0x27;

  mrv_CUtilFile() = default;
  // Open's result is dropped; IsValid tells.
  mrv_CUtilFile(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo, const mrv_CUtilStr& name,
                const mrv_CUtilStr& path, int mode);
  // Closes the file without a report.
  ~mrv_CUtilFile() override;

  // An empty name becomes the path, an empty context info the name as
  // given. Returns one of the c_open values.
  int Open(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo, const mrv_CUtilStr& name,
           const mrv_CUtilStr& path, int mode);

  // Opens a temporary file for the destination at path (see
  // sys_tempfile.h), for reading and writing, in the mode c_modeTemp. The
  // file is named by path in messages and reports as Open does. Closing it
  // in any way drops it; only CommitTemp puts it in the destination's place.
  int OpenTemp(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo, const mrv_CUtilStr& name,
               const mrv_CUtilStr& path);
  // Brings the temporary file to the disk in the destination's place, with
  // the old file's permission bits, and closes it. False, with a report,
  // when that failed: the destination is then as it was and nothing of the
  // temporary file is left. False without a report when no temporary file
  // is open.
  bool CommitTemp();

  mrv_CUtilStr GetName() override { return m_name; }
  void SetName(const mrv_CUtilStr& name) { m_name = name; }
  mrv_CUtilStr GetPath() const { return m_path; }
  int GetMode() const { return m_mode; }

  bool IsValid() override { return m_handle != c_mrvSysFileNone; }
  void Close() override;
  void Read(int size, unsigned char* data) override;
  void Write(int size, const unsigned char* data) override;
  int ReadPartial(int size, unsigned char* data) override;
  // Returns size, also after a failure.
  int WritePartial(int size, const unsigned char* data) override;
  int64_t GetPos() override;
  void SetPos(int64_t pos) override;
  int64_t GetSize() override;
  void Truncate() override;
  int64_t GetRest() override;
  bool IsEnd() override;
  // Hands nothing over, since nothing is held back; checks the file.
  void Flush() override;
  // Brings data and size to the disk.
  void Sync();

 private:
  // A failure code of the system layer: reported, and the file is closed.
  void Check(int code);
  void Start(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo, const mrv_CUtilStr& name,
             const mrv_CUtilStr& path, int mode);
  // The result of an open that gave code.
  int OpenResult(int code);
  void DropTemp();
  void CloseSilent();
  void HandleSysError(int code);
  void HandleReadEof();

  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
  mrv_CUtilStr m_ctxInfo;
  mrv_CUtilStr m_name;
  mrv_CUtilStr m_path;
  int m_mode = 0;
  mrv_SysFileHandle m_handle = c_mrvSysFileNone;
  // Set while the file is a temporary one.
  mrv_SysTempFileHandle m_temp = nullptr;
};
