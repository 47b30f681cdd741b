#pragma once

#include "sys/sys_config.h"
#include "sys/sys_file.h"

// A temporary file that takes a destination's place only when committed,
// for writing a file safely. It lies in the directory of the destination
// (of a link's final target, so that a link stays a link), opened for
// reading and writing. Where the file system allows it (O_TMPFILE) it has
// no name at all until the commit, so that a process killed while writing
// leaves nothing behind; elsewhere it is created exclusively under the
// destination's name followed by ".$$$" and a part unique to the writer,
// and removed again by mrv_SysTempFileDestroy. Either way no two writers
// ever share one. Every call returns 0 or an errno value.
typedef struct mrv_SSysTempFile* mrv_SysTempFileHandle;

// On success temp and handle are set; the handle is closed by the caller
// (mrv_SysFileClose), after the commit or instead of it. While the
// destination exists the file is created with no more permission bits
// than the destination has; otherwise as any new file, under the umask.
// On failure both stay empty.
MRV_SYS_API int mrv_SysTempFileOpen(mrv_SysTempFileHandle& temp, mrv_SysFileHandle& handle,
                                    const char* destPath);
// Puts the file in the destination's place: it takes the permission bits
// of a destination that exists (and its owner and group as far as the
// process may set them), reaches the disk, replaces the destination by
// one atomic rename, and the directory is synced after it. The directory
// must still be the one the destination's path names. On failure the
// destination is as it was; the file may be committed again or dropped.
MRV_SYS_API int mrv_SysTempFileCommit(mrv_SysTempFileHandle temp, mrv_SysFileHandle handle);
// Drops what is left of the temporary file's name, if anything. Accepts null.
MRV_SYS_API void mrv_SysTempFileDestroy(mrv_SysTempFileHandle temp);

// Test hook: false makes every temporary file a named one, as on a file
// system without unnamed files.
extern MRV_SYS_API bool mrv_SysTempFileUnnamed;
