#pragma once

#include "sys/sys_filewatch.h"
#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/cont/util_set.h"

// Which files below a directory have changed, so that what was edited can be
// reloaded. Paths come combined with the watched directory; the whole tree
// below it is watched, and a rename gives the old path and the new one.
// Failures are reported as errors through the handler given to Open (thrown
// without one); an error during the watch closes it.

// The changed paths one by one, as the system reports them: a path may come
// several times for one save.
class MRV_UTIL_API mrv_CUtilFileWatchDirect : public mrv_CUtilPtrBase {
 public:
  mrv_CUtilFileWatchDirect() = default;
  // The system watch has one owner: a copy gets the handler, info and
  // directory, and is closed.
  mrv_CUtilFileWatchDirect(const mrv_CUtilFileWatchDirect& other);
  mrv_CUtilFileWatchDirect& operator=(const mrv_CUtilFileWatchDirect& other);
  ~mrv_CUtilFileWatchDirect() override;

  // Closes an open watch first; on failure the watch stays closed.
  void Open(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info, const mrv_CUtilStr& dir);
  // The next changed path, "" when there is none (it never waits) or the
  // watch is closed.
  mrv_CUtilStr QueryPath();
  void Close();

  bool IsOpen() const { return m_handle != nullptr; }
  mrv_CUtilMsgHandler* GetMsgHandler() const { return m_handler; }
  mrv_CUtilStr GetInfo() const { return m_info; }
  mrv_CUtilStr GetDir() const { return m_dir; }

 private:
  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
  mrv_CUtilStr m_info;
  mrv_CUtilStr m_dir;
  mrv_CSysFileWatchImp* m_handle = nullptr;
};

// The changed paths collected into a set: each pending path once, the
// smallest first (mrv_CUtilStr::Compare).
class MRV_UTIL_API mrv_CUtilFileWatchMerge : public mrv_CUtilPtrBase {
 public:
  // Opens the inner watch and forgets what was pending.
  void Open(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info, const mrv_CUtilStr& dir);
  // Takes in every path the inner watch has, then hands out the smallest
  // pending one; "" when none is pending.
  mrv_CUtilStr QueryPath();
  void Close() { m_watch.Close(); }

  bool IsOpen() const { return m_watch.IsOpen(); }
  mrv_CUtilMsgHandler* GetMsgHandler() const { return m_watch.GetMsgHandler(); }
  mrv_CUtilStr GetInfo() const { return m_watch.GetInfo(); }
  mrv_CUtilStr GetDir() const { return m_watch.GetDir(); }

 private:
  mrv_CUtilFileWatchDirect m_watch;
  mrv_CUtilSet<mrv_CUtilStr> m_pending;
};
