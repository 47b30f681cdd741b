#pragma once

#include <cstdint>

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_str.h"

// Path arithmetic on texts (nothing here touches the disk), and the
// file-system operations with reports. "/" and "\" are both delimiters;
// rebuilt paths use "/". A drive prefix ("c:") and a network prefix (two
// delimiters) are recognised on every system.
//
// Each reporting operation reports an OS failure as an error through the
// handler and returns its failure value; without a handler the message is
// thrown.
class MRV_UTIL_API mrv_CUtilFilesystem {
 public:
  mrv_CUtilFilesystem() = delete;

  static bool IsDelim(char ch) { return ch == '/' || ch == '\\'; }
  static bool IsEquivChar(char a, char b);
  static bool IsEquivPath(const mrv_CUtilStr& a, const mrv_CUtilStr& b);
  static char GetPathSeparator() { return ';'; }
  static bool StartsWithBack(const mrv_CUtilStr& path);
  static bool StartsWithDrive(const mrv_CUtilStr& path);
  static bool StartsWithNet(const mrv_CUtilStr& path);
  static bool HasDelimAtEnd(const mrv_CUtilStr& path);
  static bool IsRelativePath(const mrv_CUtilStr& path);
  static bool IsCompletePath(const mrv_CUtilStr& path);

  static mrv_CUtilStr GetWithoutDelim(const mrv_CUtilStr& path);
  static mrv_CUtilStr GetWithDelim(const mrv_CUtilStr& path);
  static int GetNameIdx(const mrv_CUtilStr& path);
  static mrv_CUtilStr GetName(const mrv_CUtilStr& path);
  static mrv_CUtilStr GetDir(const mrv_CUtilStr& path);
  static mrv_CUtilStr GetParentDir(const mrv_CUtilStr& path);
  static int GetHeadIdx(const mrv_CUtilStr& path);
  static mrv_CUtilStr GetHead(const mrv_CUtilStr& path);
  static mrv_CUtilStr GetWithoutHead(const mrv_CUtilStr& path);
  static int GetSuffixIdx(const mrv_CUtilStr& path);
  static bool HasSuffix(const mrv_CUtilStr& path);
  static mrv_CUtilStr GetSuffix(const mrv_CUtilStr& path);
  static mrv_CUtilStr GetWithoutSuffix(const mrv_CUtilStr& path);
  static mrv_CUtilStr GetReplacedSuffix(const mrv_CUtilStr& path, const mrv_CUtilStr& suffix);
  static mrv_CUtilStr GetDefaultSuffix(const mrv_CUtilStr& path, const mrv_CUtilStr& suffix);

  // Delimiters become "/" and runs of them one (a leading pair, the network
  // prefix, stays), "." components go and ".." takes back the component
  // before it where there is one; a drive letter is lower-cased. Nothing
  // climbs above a root: "/b/.." gives "/.", "c:/b/.." gives "c:/.".
  static mrv_CUtilStr GetNormalizedPath(const mrv_CUtilStr& path);
  static mrv_CUtilStr GetCombinedPath(const mrv_CUtilStr& base, const mrv_CUtilStr& path);
  static mrv_CUtilStr GetAlignedPath(const mrv_CUtilStr& base, const mrv_CUtilStr& path);
  // path relative to the directory base ("." for base itself), compared
  // case-insensitively; empty when there is no such path (other drive, one
  // of them absolute and the other not).
  static mrv_CUtilStr GetRelPath(const mrv_CUtilStr& base, const mrv_CUtilStr& path);
  // The absolute, normalised form against the current directory. On a
  // system without drives (its current directory has none) a drive-relative
  // path ("c:x") is taken relative to the current directory itself.
  static mrv_CUtilStr GetCompletePath(const mrv_CUtilStr& path);
  static mrv_CUtilStr GetCompleteUniversalPath(const mrv_CUtilStr& path);
  // Compared after normalising, case-sensitively. In "." lies every
  // relative path that does not climb out of it.
  static bool IsInDir(const mrv_CUtilStr& path, const mrv_CUtilStr& dir);

  static bool IsFileExisting(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                             const mrv_CUtilStr& path);
  static bool IsDirExisting(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                            const mrv_CUtilStr& path);
  static bool CreateDir(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                        const mrv_CUtilStr& path);
  // Creates the missing directories of path from the top down; stops at the
  // first failure.
  static bool CreateDirRec(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                           const mrv_CUtilStr& path);
  static bool CreateFileDirRec(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                               const mrv_CUtilStr& path);
  static bool DelFile(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                      const mrv_CUtilStr& path);
  // With replace an existing destination is replaced. The move is atomic and
  // survives a crash once it has returned true.
  static bool MovFile(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                      const mrv_CUtilStr& from, const mrv_CUtilStr& to, bool replace);
  // Ends in a delimiter; empty when there is none.
  static mrv_CUtilStr GetCurDir(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info);
  static bool ChangeCurDir(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                           const mrv_CUtilStr& path);
  // Nanoseconds since 1970-01-01 UTC; 0 on failure.
  static bool GetFileTime(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                          const mrv_CUtilStr& path, int64_t& time);

  static bool DelFileSilent(const mrv_CUtilStr& path);
  static bool ChangeCurDirSilent(const mrv_CUtilStr& path);
  static mrv_CUtilStr GetCurDirSilent();

  // Reports the OS error code as "util/os/util_filesystem.os" + code.
  static void HandleSysError(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                             const mrv_CUtilStr& path, int code);
};
