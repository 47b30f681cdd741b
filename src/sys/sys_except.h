#pragma once

#include <cstddef>
#include <cstdint>

#include "sys/sys_config.h"

// Processor faults as exceptions. On POSIX a processor fault is a signal:
// SIGSEGV, SIGBUS, SIGFPE or SIGILL. While a thread has entered
// (mrv_SysExceptEnter) and has a translator, a fault that the processor
// raises in that thread calls the translator, which is expected to throw; the
// exception leaves the faulting instruction as if that instruction had
// thrown it.
//
// How: the handlers of the four signals are process-wide and stay installed
// while any thread has entered. The handler runs on an alternate signal stack
// of the thread's own (so that a stack overflow is translated too), and does
// not throw itself: it sets up the interrupted context to call the translator
// at the faulting instruction, on that alternate stack, and returns. The
// signal mask is then restored as after any handler, so that each further
// fault is translated as well, and the translator runs outside the handler.
//
// The faulting code: for a fault to reach a catch of the same function or to
// pass a function with destructors, that code is compiled with
// -fnon-call-exceptions (g++). Elsewhere, and with clang, which lacks the
// option, a fault reaches a catch only through a call, out of a function
// without destructors or try at the faulting point.
//
// Not translated, and handled as if these handlers were not there (the
// handler the process had before is called, or its default action taken):
// a fault in a thread without a translator, a signal sent with kill or
// raise, a fault while the translator itself runs on the alternate stack.
//
// What it cannot guarantee: state that the faulting code left half done
// stays so (a fault inside malloc or with a lock held can hang the
// translation); a frame whose exception tables do not cover the faulting
// point ends the process in std::terminate; after a fault at an address
// without code the unwinding starts at the caller, taken from the top of the
// stack, which is right for a call through a bad pointer only; processor
// shadow stacks (CET) are not supported. Translation works on x86-64 Linux;
// elsewhere entering installs nothing and faults keep their default action.

// What a translator receives. On POSIX the code is the signal number and the
// flags are the signal's cause (its si_code: SEGV_MAPERR, FPE_INTDIV ...).
// address is the instruction that faulted; the one parameter is the address
// the fault names (the inaccessible data for SIGSEGV and SIGBUS, the
// instruction for SIGFPE and SIGILL). A fault for which the kernel names no
// address (SI_KERNEL, as for an address outside the address space) has none.
constexpr int c_mrvSysExceptParamMax = 1;

struct mrv_SSysExceptInfo {
  int code;
  int flags;
  const void* address;
  int paramCnt;
  uintptr_t params[c_mrvSysExceptParamMax];
};

// Called on the faulting thread, outside the signal handler; must not return
// (if it does, the process ends by the signal's default action).
typedef void (*mrv_SysExceptTranslator)(const mrv_SSysExceptInfo* info);

// Enter and Leave are paired on the same thread and may nest. The first
// Enter of any thread installs the handlers; the last Leave puts back those
// the process had before, in reverse order. The first Enter of a thread
// gives it its alternate signal stack, its last Leave returns the one it had.
MRV_SYS_API void mrv_SysExceptEnter();
MRV_SYS_API void mrv_SysExceptLeave();

// The calling thread's translator (null for none); returns the one it had.
MRV_SYS_API mrv_SysExceptTranslator mrv_SysExceptSetTranslator(mrv_SysExceptTranslator translator);

// The name of a fault's code ("SIGSEGV" ...); null for a code that is no
// fault signal. Freed by the caller with mrv_SysFreeFunc.
MRV_SYS_API char* mrv_SysWin32ApiAllocExceptNameOfCode(int code);

// Copies the bytes at address into buf without ever faulting; returns how
// many of the first bytes could be read (fewer than size where the memory
// becomes unreadable, 0 where it is unreadable from the start).
MRV_SYS_API size_t mrv_SysExceptReadMem(void* buf, const void* address, size_t size);
