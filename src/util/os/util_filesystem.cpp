/*
 * Splits, normalises, joins and compares paths as plain text, and wraps the system's file
 * operations with error reports. The text functions build on two scans, GetNameIdx and
 * GetSuffixIdx, and on GetNormalizedPath, whose one-pass rewriting the joining, relative, complete
 * and containment functions rely on for a single spelling. The completing functions also ask the
 * system for the current directory. The reporting operations share one pattern: a system call
 * returns a code, 0 means success, and another code goes through HandleSysError.
 */
#include "util/os/util_filesystem.h"

#include "sys/sys_filesystem.h"
#include "util/base/util_charutil.h"
#include "util/base/util_msgutil.h"
#include "util/base/util_strbuf.h"
#include "util/base/util_strutil.h"
#include "util/base/util_systext.h"

namespace {

// Message: info 0 the context info, info 1 the path, info 2 the error code,
// info 3 the system's text for it. The code gets the error code appended.
constexpr char c_codeOs[] = "util/os/util_filesystem.os";
constexpr char c_templOs[] = "File or directory \"[1]\": OS error [2]: [#3]";

// The colon counts because it ends a drive prefix: in "c:x" the name starts after it.
bool IsDelimOrColon(char ch) { return mrv_CUtilFilesystem::IsDelim(ch) || ch == ':'; }

// The index just after the run of delimiters starting at pos.
int SkipDelims(const mrv_CUtilStr& path, int pos) {
  while (mrv_CUtilFilesystem::IsDelim(path[pos])) ++pos;
  return pos;
}

// After a component has been taken back: an emptied buffer, or one left
// with only a drive, names the root again.
void KeepRoot(mrv_CUtilStrBuf& buf) {
  // Without this "/b/.." would end as an empty text and "c:/b/.." as "c:", which is relative to
  // the drive's current directory instead of its root.
  if (buf.IsEmpty() || (buf.GetLen() == 2 && buf[1] == ':')) buf.Append("/.");
}

// ".." at the end of a buffer that ends in a delimiter: takes the last
// component back when it is a plain name. The component after it starts at
// next (the path's length when ".." is last).
bool TakeBackComponent(mrv_CUtilStrBuf& buf, int& next, const mrv_CUtilStr& path) {
  // A ".." at the very start, or right after a drive as in "c:..", has no component before it, so
  // the caller keeps it.
  if (!mrv_CUtilFilesystem::IsDelim(buf.GetLastChar())) return false;
  int s = buf.GetLen() - 1;
  while (s > 0 && !IsDelimOrColon(buf[s - 1])) --s;
  const mrv_CUtilStr q = buf.GetSub(s, buf.GetLen() - 1 - s);
  // An earlier ".." that was kept cannot be taken back, so "../.." stays as it is.
  if (q.IsEmpty() || q == "." || q == "..") return false;
  const int len = path.GetLen();
  if (next < len) {
    // The buffer already ends in the delimiter before the removed component, so those after ".."
    // are skipped: "a/b/../c" leaves "a/" and then gets "c". In "a/../b" an extra delimiter would
    // even make the result absolute.
    next = SkipDelims(path, next);
    buf.DeleteRest(s);
    if (buf.IsEmpty() && next == len) buf.Append("./");
  } else if (s > 0 && mrv_CUtilFilesystem::IsDelim(buf[s - 1])) {
    // ".." is last, so the delimiter before the component goes too: "a/b/.." gives "a".
    buf.DeleteRest(s - 1);
    KeepRoot(buf);
  } else {
    // The component stood first or right after a drive: "a/.." gives "." and "c:b/.." gives "c:.".
    buf.DeleteRest(s);
    buf.AppendChar('.');
  }
  return true;
}

// "." as the component that ends at next.
void AppendDot(mrv_CUtilStrBuf& buf, int& next, const mrv_CUtilStr& path) {
  const int len = path.GetLen();
  if (next < len) {
    // A "." in the middle vanishes with its delimiters, "a/./b" giving "a/b". If nothing else
    // remains, as for "./", the current directory must still be named.
    next = SkipDelims(path, next);
    if (buf.IsEmpty() && next == len) buf.Append("./");
  } else if (mrv_CUtilFilesystem::IsDelim(buf.GetLastChar())) {
    // A last "." takes the delimiter before it along: "a/." gives "a", while "/." is restored by
    // KeepRoot.
    buf.DeleteLastChar();
    KeepRoot(buf);
  } else {
    buf.AppendChar('.');
  }
}

int CountDelimsFrom(const mrv_CUtilStr& path, int pos) {
  int n = 0;
  for (; pos < path.GetLen(); ++pos) n += mrv_CUtilFilesystem::IsDelim(path[pos]) ? 1 : 0;
  return n;
}

// The drive's current directory. A system whose current directory has no
// drive has no drives at all: there the current directory stands for every
// drive's, as it is (its case matters).
mrv_CUtilStr GetCurDirOfDrive(const mrv_CUtilStr& drive) {
  const mrv_CUtilStr saved = mrv_CUtilFilesystem::GetCurDirSilent();
  if (!mrv_CUtilFilesystem::StartsWithDrive(saved)) return saved;
  if (!mrv_CUtilFilesystem::ChangeCurDirSilent(drive)) return saved;
  // The drive's directory is read by switching to the drive; the next line switches back to saved,
  // which must therefore be read first.
  const mrv_CUtilStr dir = mrv_CUtilStrUtil::LowerCase(mrv_CUtilFilesystem::GetCurDirSilent());
  mrv_CUtilFilesystem::ChangeCurDirSilent(saved);
  return dir;
}

}  // namespace

bool mrv_CUtilFilesystem::IsEquivChar(char a, char b) {
  if (IsDelim(a) && IsDelim(b)) return true;
  return mrv_CUtilCharUtil::LowerCaseAscii(a) == mrv_CUtilCharUtil::LowerCaseAscii(b);
}

bool mrv_CUtilFilesystem::IsEquivPath(const mrv_CUtilStr& a, const mrv_CUtilStr& b) {
  // The texts are compared as they stand, without normalising: "a//b" and "a/b" differ in length
  // and are not equivalent.
  if (a.GetLen() != b.GetLen()) return false;
  for (int i = 0; i < a.GetLen(); ++i) {
    if (!IsEquivChar(a[i], b[i])) return false;
  }
  return true;
}

bool mrv_CUtilFilesystem::StartsWithBack(const mrv_CUtilStr& path) {
  return path.IsEqualAt(0, "..");
}

bool mrv_CUtilFilesystem::StartsWithDrive(const mrv_CUtilStr& path) {
  // The order of the tests matters: path[1] is read only once path[0] is a letter, so no index
  // beyond the length is touched.
  return mrv_CUtilCharUtil::IsAlpha(path[0]) && path[1] == ':';
}

bool mrv_CUtilFilesystem::StartsWithNet(const mrv_CUtilStr& path) {
  return IsDelim(path[0]) && IsDelim(path[1]);
}

bool mrv_CUtilFilesystem::HasDelimAtEnd(const mrv_CUtilStr& path) {
  return IsDelim(path.GetLastChar());
}

// A drive-relative path such as "c:x" is neither relative here nor complete, and neither is "/x",
// which lacks a drive.
bool mrv_CUtilFilesystem::IsRelativePath(const mrv_CUtilStr& path) {
  return !StartsWithDrive(path) && !IsDelim(path[0]);
}

bool mrv_CUtilFilesystem::IsCompletePath(const mrv_CUtilStr& path) {
  return StartsWithDrive(path) && IsDelim(path[2]);
}

// Keeps at least one character, so "/" stays the root; "a//" gives "a" and "c:/" gives "c:".
mrv_CUtilStr mrv_CUtilFilesystem::GetWithoutDelim(const mrv_CUtilStr& path) {
  int len = path.GetLen();
  while (len > 1 && IsDelim(path[len - 1])) --len;
  return path.GetHead(len);
}

mrv_CUtilStr mrv_CUtilFilesystem::GetWithDelim(const mrv_CUtilStr& path) {
  // An empty path stays empty, since adding "/" would turn it into the root.
  if (path.IsEmpty() || HasDelimAtEnd(path)) return path;
  return path + "/";
}

// The index after the last delimiter or colon, 0 without one. GetDir and GetName cut there, so
// joined they give the path again; "dir/" has an empty name.
int mrv_CUtilFilesystem::GetNameIdx(const mrv_CUtilStr& path) {
  for (int i = path.GetLen(); i > 0; --i) {
    if (IsDelimOrColon(path[i - 1])) return i;
  }
  return 0;
}

mrv_CUtilStr mrv_CUtilFilesystem::GetName(const mrv_CUtilStr& path) {
  return path.GetTail(GetNameIdx(path));
}

mrv_CUtilStr mrv_CUtilFilesystem::GetDir(const mrv_CUtilStr& path) {
  return path.GetHead(GetNameIdx(path));
}

mrv_CUtilStr mrv_CUtilFilesystem::GetParentDir(const mrv_CUtilStr& path) {
  const mrv_CUtilStr w = GetWithoutDelim(path);
  const int i = GetNameIdx(w);
  // "a/b/" gives "a/" and "/" gives itself. Where no delimiter precedes the name, as in "a" or
  // "c:a", the result is empty.
  return i >= 1 && IsDelim(w[i - 1]) ? w.GetHead(i) : mrv_CUtilStr();
}

// The head includes its delimiter: "a/b" splits into "a/" and "b", and "/a" has the head "/".
// Without a delimiter the whole path is the head.
int mrv_CUtilFilesystem::GetHeadIdx(const mrv_CUtilStr& path) {
  for (int i = 0; i < path.GetLen(); ++i) {
    if (IsDelim(path[i])) return i + 1;
  }
  return path.GetLen();
}

mrv_CUtilStr mrv_CUtilFilesystem::GetHead(const mrv_CUtilStr& path) {
  return path.GetHead(GetHeadIdx(path));
}

mrv_CUtilStr mrv_CUtilFilesystem::GetWithoutHead(const mrv_CUtilStr& path) {
  return path.GetTail(GetHeadIdx(path));
}

// The scan goes backwards and stops at a delimiter, so the dot in "a.b/c" does not count, and
// "x.tar.gz" has the suffix ".gz". Without a dot the result is the length, which makes GetSuffix
// empty and GetWithoutSuffix the whole path.
int mrv_CUtilFilesystem::GetSuffixIdx(const mrv_CUtilStr& path) {
  for (int i = path.GetLen() - 1; i >= 0 && !IsDelim(path[i]); --i) {
    if (path[i] == '.') return i;
  }
  return path.GetLen();
}

bool mrv_CUtilFilesystem::HasSuffix(const mrv_CUtilStr& path) {
  return GetSuffixIdx(path) < path.GetLen();
}

mrv_CUtilStr mrv_CUtilFilesystem::GetSuffix(const mrv_CUtilStr& path) {
  return path.GetTail(GetSuffixIdx(path));
}

mrv_CUtilStr mrv_CUtilFilesystem::GetWithoutSuffix(const mrv_CUtilStr& path) {
  return path.GetHead(GetSuffixIdx(path));
}

mrv_CUtilStr mrv_CUtilFilesystem::GetReplacedSuffix(const mrv_CUtilStr& path,
                                                    const mrv_CUtilStr& suffix) {
  // The suffix brings its own dot: "a.txt" with ".bin" gives "a.bin", and so does "a".
  return GetWithoutSuffix(path) + suffix;
}

mrv_CUtilStr mrv_CUtilFilesystem::GetDefaultSuffix(const mrv_CUtilStr& path,
                                                   const mrv_CUtilStr& suffix) {
  return HasSuffix(path) ? path : path + suffix;
}

mrv_CUtilStr mrv_CUtilFilesystem::GetNormalizedPath(const mrv_CUtilStr& path) {
  const int len = path.GetLen();
  mrv_CUtilStrBuf buf;
  int u = 0;
  if (StartsWithDrive(path)) {
    buf.AppendChar(static_cast<char>(mrv_CUtilCharUtil::LowerCaseAscii(path[0])));
    buf.AppendChar(':');
    u = 2;
  }
  // Each pass consumes one run of delimiters or one component. "C:\a\b\..\d" grows to "c:/a/b/",
  // falls back to "c:/a/" at ".." and ends as "c:/a/d".
  while (u < len) {
    if (IsDelim(path[u])) {
      buf.AppendChar('/');
      // Only a leading pair survives: the network prefix.
      u = u == 0 ? 1 : SkipDelims(path, u);
      continue;
    }
    int v = u;
    while (v < len && !IsDelim(path[v])) ++v;
    const mrv_CUtilStr comp = path.GetSub(u, v - u);
    if (comp == "..") {
      // v is passed by reference: the helper may move it past the delimiters that follow, and
      // scanning resumes there.
      if (!TakeBackComponent(buf, v, path)) buf.Append(comp);
    } else if (comp == ".") {
      AppendDot(buf, v, path);
    } else {
      buf.Append(comp);
    }
    u = v;
  }
  return buf;
}

mrv_CUtilStr mrv_CUtilFilesystem::GetCombinedPath(const mrv_CUtilStr& base,
                                                  const mrv_CUtilStr& path) {
  const mrv_CUtilStr norm = GetNormalizedPath(path);
  // A path with a drive or a leading delimiter stands on its own, and base is ignored.
  if (norm.IsEmpty() || !IsRelativePath(norm)) return norm;
  // Joining before normalising lets ".." climb out of base: "a/b" with "../c" gives "a/c".
  return GetNormalizedPath(GetWithDelim(base) + path);
}

mrv_CUtilStr mrv_CUtilFilesystem::GetAlignedPath(const mrv_CUtilStr& base,
                                                 const mrv_CUtilStr& path) {
  const mrv_CUtilStr combined = GetCombinedPath(base, path);
  return combined.IsEmpty() ? path : combined;
}

mrv_CUtilStr mrv_CUtilFilesystem::GetRelPath(const mrv_CUtilStr& base, const mrv_CUtilStr& path) {
  // The added delimiter makes each delimiter in b after the common part stand for one directory to
  // climb out of.
  mrv_CUtilStr b = GetNormalizedPath(GetWithDelim(base));
  mrv_CUtilStr p = GetNormalizedPath(path);
  if (p.IsEmpty()) return p;
  if (StartsWithNet(b) != StartsWithNet(p)) return mrv_CUtilStr();
  if (StartsWithDrive(b)) {
    if (!StartsWithDrive(p) || !IsEquivChar(b[0], p[0])) return mrv_CUtilStr();
    // Equal drives are cut off, so the next check can tell "c:x" from "c:/x".
    b = b.GetTail(2);
    p = p.GetTail(2);
  } else if (StartsWithDrive(p)) {
    return mrv_CUtilStr();
  }
  if (IsRelativePath(b) != IsRelativePath(p)) return mrv_CUtilStr();
  // The current directory as base: nothing to climb out of.
  if (b == "./") b.Reset();

  const int lenP = p.GetLen();
  int i = 0;
  while (i < lenP && i < b.GetLen() && IsEquivChar(b[i], p[i])) ++i;
  // True when path is base itself or a directory above it. For base "a/b" and path "a", b is
  // "a/b/", i is 1, p becomes "a/" and h 2; one "../" is written and its delimiter dropped, giving
  // "..".
  const bool isBase = IsDelim(b[i]) && i == lenP;
  int h = 0;
  if (isBase) {
    p = p + "/";
    h = i + 1;
  } else {
    // The match may end inside a name, so h goes back to the start of that component. For "ab" and
    // "ac" i is 1 but h is 0, giving "../ac".
    for (int k = i; k > 0; --k) {
      if (IsDelim(p[k - 1])) {
        h = k;
        break;
      }
    }
  }

  mrv_CUtilStrBuf buf;
  for (int n = CountDelimsFrom(b, h); n > 0; --n) buf.Append("../");
  buf.Append(p.GetTail(h));
  if (buf.IsEmpty()) buf.Append("./");
  if (isBase && IsDelim(buf.GetLastChar())) buf.DeleteLastChar();
  return buf;
}

mrv_CUtilStr mrv_CUtilFilesystem::GetCompletePath(const mrv_CUtilStr& path) {
  if (path.IsEmpty()) return path;
  if (StartsWithNet(path) || IsCompletePath(path)) return GetNormalizedPath(path);
  if (StartsWithDrive(path)) {
    // The current directory ends in a delimiter, so the rest of the path can follow directly.
    return GetNormalizedPath(GetCurDirOfDrive(path.GetHead(2)) + path.GetTail(2));
  }
  const mrv_CUtilStr cur = GetCurDirSilent();
  if (IsDelim(path[0])) {
    // A path from the root lacks only the drive: "/x" with the current directory "c:/w/" gives
    // "c:/x".
    return GetNormalizedPath(StartsWithDrive(cur) ? cur.GetHead(2) + path : path);
  }
  return GetNormalizedPath(cur + path);
}

mrv_CUtilStr mrv_CUtilFilesystem::GetCompleteUniversalPath(const mrv_CUtilStr& path) {
  const mrv_CUtilStr complete = GetCompletePath(path);
  const mrv_CUtilStr universal =
      mrv_UtilTakeSysText(mrv_SysWin32ApiAllocUniversalPath(complete.GetChars()));
  // Without a universal form the complete path is the answer.
  return universal.IsEmpty() ? complete : GetNormalizedPath(universal);
}

bool mrv_CUtilFilesystem::IsInDir(const mrv_CUtilStr& path, const mrv_CUtilStr& dir) {
  if (dir.IsEmpty()) return false;
  const mrv_CUtilStr d = GetNormalizedPath(GetWithoutDelim(dir));
  const mrv_CUtilStr p = GetNormalizedPath(path);
  // The normalised path, so that "a/../../x" counts as climbing out.
  if (d == ".") return IsRelativePath(p) && !StartsWithBack(p);
  // The directory counts as lying in itself. The added delimiter keeps "ab/x" from matching the
  // directory "a".
  return p == d || p.IsEqualAt(0, GetWithDelim(d));
}

bool mrv_CUtilFilesystem::IsFileExisting(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                         const mrv_CUtilStr& path) {
  bool flag = false;
  const int code = mrv_SysFilesystemIsFileExisting(path.GetChars(), flag);
  if (code == 0) return flag;
  HandleSysError(handler, info, path, code);
  // False means both "not there" and "could not tell"; only the latter is reported. This line is
  // reached only with a handler, since otherwise the report throws.
  return false;
}

bool mrv_CUtilFilesystem::IsDirExisting(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                        const mrv_CUtilStr& path) {
  bool flag = false;
  const int code = mrv_SysFilesystemIsDirExisting(path.GetChars(), flag);
  if (code == 0) return flag;
  HandleSysError(handler, info, path, code);
  return false;
}

bool mrv_CUtilFilesystem::CreateDir(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                    const mrv_CUtilStr& path) {
  const int code = mrv_SysFilesystemCreateDir(path.GetChars());
  if (code == 0) return true;
  HandleSysError(handler, info, path, code);
  return false;
}

bool mrv_CUtilFilesystem::CreateDirRec(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                       const mrv_CUtilStr& path) {
  const mrv_CUtilStr n = GetNormalizedPath(GetWithoutDelim(path));
  // Ends the recursion: the parent of "a" is empty and needs no creating.
  if (n.IsEmpty() || IsDirExisting(handler, info, n)) return true;
  // A path that is its own directory part ("c:" here) has no parent to make.
  const mrv_CUtilStr parent = GetDir(n);
  if (parent.GetLen() < n.GetLen() && !CreateDirRec(handler, info, parent)) return false;
  // The parent exists by now. For "a/b/c" the calls return in the order "a", "a/b", "a/b/c".
  return CreateDir(handler, info, n);
}

bool mrv_CUtilFilesystem::CreateFileDirRec(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                           const mrv_CUtilStr& path) {
  // A bare file name has an empty directory part, which counts as success.
  return CreateDirRec(handler, info, GetDir(path));
}

bool mrv_CUtilFilesystem::DelFile(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                  const mrv_CUtilStr& path) {
  const int code = mrv_SysFilesystemDelFile(path.GetChars());
  if (code == 0) return true;
  HandleSysError(handler, info, path, code);
  return false;
}

bool mrv_CUtilFilesystem::MovFile(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                  const mrv_CUtilStr& from, const mrv_CUtilStr& to, bool replace) {
  const int code = mrv_SysFilesystemMovFile(from.GetChars(), to.GetChars(), replace);
  if (code == 0) return true;
  // The report names only the source path.
  HandleSysError(handler, info, from, code);
  return false;
}

mrv_CUtilStr mrv_CUtilFilesystem::GetCurDir(mrv_CUtilMsgHandler* handler,
                                            const mrv_CUtilStr& info) {
  char* text = nullptr;
  const int code = mrv_SysFilesystemAllocCurDir(text);
  // Taken before the code is checked, so the text is handed over on failure too.
  const mrv_CUtilStr dir = mrv_UtilTakeSysText(text);
  if (code == 0) return dir;
  HandleSysError(handler, info, dir, code);
  return mrv_CUtilStr();
}

bool mrv_CUtilFilesystem::ChangeCurDir(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                       const mrv_CUtilStr& path) {
  const int code = mrv_SysFilesystemChangeCurDir(path.GetChars());
  if (code == 0) return true;
  HandleSysError(handler, info, path, code);
  return false;
}

bool mrv_CUtilFilesystem::GetFileTime(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                      const mrv_CUtilStr& path, int64_t& time) {
  time = 0;
  const int code = mrv_SysFilesystemGetFileTime(path.GetChars(), time);
  if (code == 0) return true;
  // Cleared again, in case the failed call wrote to it.
  time = 0;
  HandleSysError(handler, info, path, code);
  return false;
}

bool mrv_CUtilFilesystem::DelFileSilent(const mrv_CUtilStr& path) {
  return mrv_SysFilesystemDelFile(path.GetChars()) == 0;
}

bool mrv_CUtilFilesystem::ChangeCurDirSilent(const mrv_CUtilStr& path) {
  return mrv_SysFilesystemChangeCurDir(path.GetChars()) == 0;
}

// The error code is dropped, because the path functions that call this have no handler to report
// to.
mrv_CUtilStr mrv_CUtilFilesystem::GetCurDirSilent() {
  char* text = nullptr;
  mrv_SysFilesystemAllocCurDir(text);
  return mrv_UtilTakeSysText(text);
}

void mrv_CUtilFilesystem::HandleSysError(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                         const mrv_CUtilStr& path, int code) {
  mrv_CUtilMsgHandler::ReportWith(handler, c_mrvMsgModeError,
                                  mrv_UtilMsgOfSysError(c_codeOs, c_templOs, info, path, code,
                                                        mrv_SysFilesystemAllocErrorText(code)));
}
