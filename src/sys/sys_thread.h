#pragma once

#include <cstdint>

#include "sys/sys_config.h"

// Threads. A thread runs entry(param) once, on a thread of its own, and is
// created held: its body starts only after mrv_SysThreadResume. The handle
// belongs to the caller until mrv_SysThreadDestroy; every call accepts a null
// handle and then does nothing. No call may use a handle during or after its
// Destroy.
//
// POSIX cannot stop a running thread safely (it could be stopped holding a
// lock, or in the middle of the allocator), so suspending and killing act only
// on a thread whose body has not started yet:
//
// - Suspend and Resume form a suspend count, 1 after Create. While the count
//   is above 0 the thread is held before its body; Resume lowers it (never
//   below 0) and the body starts when it reaches 0. Once the body has started,
//   Suspend and Resume do nothing: a running body is never stopped.
// - Kill of a thread whose body has not started ends the thread without
//   running the body; Resume cannot start it any more. Kill of a running or
//   finished thread does nothing: the body runs to its end. Kill does not wait.
// - WaitFinished returns once the thread has ended: its body returned, or it
//   ended without its body after Kill. It waits for as long as a held thread
//   is neither resumed nor killed.
// - Destroy returns only after the thread has ended and frees the handle. A
//   thread that is still held ends without running its body (so Destroy of a
//   never-resumed thread does not hang); a running body is waited for.
// - Priorities are stored and have no effect on scheduling; any value is
//   accepted.
//
// From inside its own body a thread cannot wait for itself: there WaitFinished
// returns at once and Destroy frees the handle without waiting (the thread
// ends when its body returns).

typedef uint32_t (*mrv_SysThreadEntry)(void* param);
typedef struct mrv_SSysThread* mrv_SysThreadHandle;

// Null when entry is null or the system cannot start another thread.
MRV_SYS_API mrv_SysThreadHandle mrv_SysThreadCreate(mrv_SysThreadEntry entry, void* param,
                                                    int priority);
MRV_SYS_API void mrv_SysThreadResume(mrv_SysThreadHandle thread);
MRV_SYS_API void mrv_SysThreadSuspend(mrv_SysThreadHandle thread);
MRV_SYS_API void mrv_SysThreadWaitFinished(mrv_SysThreadHandle thread);
MRV_SYS_API void mrv_SysThreadKill(mrv_SysThreadHandle thread);
MRV_SYS_API void mrv_SysThreadDestroy(mrv_SysThreadHandle thread);
MRV_SYS_API void mrv_SysThreadSetPriority(mrv_SysThreadHandle thread, int priority);
// The stored priority; 0 for a null handle.
MRV_SYS_API int mrv_SysThreadGetPriority(mrv_SysThreadHandle thread);
