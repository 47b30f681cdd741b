#include "sys/sys_except.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "sys/sys_alloc.h"

#if defined(__x86_64__) && defined(__linux__)
#define MRV_SYS_EXCEPT_TRANSLATES 1
#include <ucontext.h>
#endif

namespace {

struct FaultSignal {
  int code;
  const char* name;
};

constexpr FaultSignal c_faultSignals[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"}};

char* AllocCopy(const char* text) {
  const size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(mrv_SysMallocFunc(size));
  std::memcpy(copy, text, size);
  return copy;
}

struct ThreadState {
  mrv_SysExceptTranslator translator;
  int depth;                   // Enter calls not yet left
  char* stackMap;              // our alternate stack, its guard page first; or null
  size_t stackMapSize;         // guard page included
  stack_t keptStack;           // the alternate stack the thread had before
  mrv_SSysExceptInfo pending;  // the fault on its way to the translator
};

// Initial-exec: the signal handler reads it, and a lazily resolved TLS block
// could allocate there.
__attribute__((tls_model("initial-exec"))) constinit thread_local ThreadState t_state{};

std::mutex g_mutex;
int g_enterCnt = 0;  // Enter calls of all threads not yet left

}  // namespace

#ifdef MRV_SYS_EXCEPT_TRANSLATES

// The translator's caller. The signal handler leaves the address to unwind
// from at [rsp] and the interrupted stack pointer at [rsp+8], and resumes
// here. The
// unwinding rules describe this frame as a signal frame whose caller is the
// faulting instruction itself, with the stack pointer it had: CFA = [rsp+8]
// (DW_CFA_def_cfa_expression: DW_OP_breg7 8, DW_OP_deref), return address at
// [rsp] (DW_CFA_expression r16: DW_OP_breg7 0).
asm(R"(
    .pushsection .text
    .p2align 4
    .globl mrv_SysExceptDetailTrampoline
    .hidden mrv_SysExceptDetailTrampoline
    .type mrv_SysExceptDetailTrampoline, @function
mrv_SysExceptDetailTrampoline:
    .cfi_startproc simple
    .cfi_signal_frame
    .cfi_escape 0x0f, 0x03, 0x77, 0x08, 0x06
    .cfi_escape 0x10, 0x10, 0x02, 0x77, 0x00
    call mrv_SysExceptDetailThrowPending@PLT
    ud2
    .cfi_endproc
    .size mrv_SysExceptDetailTrampoline, .-mrv_SysExceptDetailTrampoline
    .popsection
)");

extern "C" __attribute__((visibility("hidden"))) void mrv_SysExceptDetailTrampoline();

namespace {

// Room left below the handler's frame, for what runs after it before the
// kernel returns to the trampoline (a sanitizer's signal wrapper).
constexpr uintptr_t c_handlerRoom = 4096;
constexpr size_t c_altStackSize = 256 * 1024;
constexpr int c_faultSignalCnt = sizeof c_faultSignals / sizeof c_faultSignals[0];

// The handlers the process had before ours; written while ours are not
// installed, read by ours.
struct sigaction g_kept[c_faultSignalCnt];

int IndexOf(int sig) {
  int i = 0;
  while (i < c_faultSignalCnt - 1 && c_faultSignals[i].code != sig) ++i;
  return i;
}

void SetDefaultAction(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(sig, &dfl, nullptr);
}

[[noreturn]] void DieBySignal(int sig) {
  SetDefaultAction(sig);
  raise(sig);
  std::abort();
}

// What the process would have done without our handler.
void ActAsBefore(int sig, siginfo_t* info, void* context) {
  const struct sigaction& kept = g_kept[IndexOf(sig)];
  if ((kept.sa_flags & SA_SIGINFO) != 0) {
    kept.sa_sigaction(sig, info, context);
    return;
  }
  if (kept.sa_handler != SIG_DFL && kept.sa_handler != SIG_IGN) {
    kept.sa_handler(sig);
    return;
  }
  const bool sent = info->si_code <= 0;
  if (sent && kept.sa_handler == SIG_IGN) return;
  // The default action, which the kernel takes for a fault it raises even
  // while the signal is ignored. A fault comes again when the handler
  // returns; a sent signal is sent again.
  SetDefaultAction(sig);
  if (sent) raise(sig);
}

mrv_SSysExceptInfo InfoOf(int sig, const siginfo_t& info, uintptr_t pc) {
  mrv_SSysExceptInfo rec{};
  rec.code = sig;
  rec.flags = info.si_code;
  rec.address = reinterpret_cast<const void*>(pc);
  if (info.si_code != SI_KERNEL) {
    rec.params[0] = reinterpret_cast<uintptr_t>(info.si_addr);
    rec.paramCnt = 1;
  }
  return rec;
}

bool IsOnOwnStack(const ThreadState& t, uintptr_t sp) {
  return t.stackMap != nullptr && sp - reinterpret_cast<uintptr_t>(t.stackMap) < t.stackMapSize;
}

// Makes the interrupted context call the trampoline, on the stack this
// handler runs on, below the handler's frames and the kernel's signal frame.
// Throwing from the handler itself would leave the signal blocked (the mask
// comes back only when a handler returns), build the message inside a signal
// handler and, under ThreadSanitizer, leave the thread marked as being in one.
void ResumeInTrampoline(ThreadState& t, int sig, const siginfo_t& info, ucontext_t& context) {
  greg_t* regs = context.uc_mcontext.gregs;
  const auto pc = static_cast<uintptr_t>(regs[REG_RIP]);
  auto sp = static_cast<uintptr_t>(regs[REG_RSP]);
  t.pending = InfoOf(sig, info, pc);
  uintptr_t from = pc;
  // A call to an address without code faults before the callee has a frame:
  // unwind from the caller, at the return address on top of the stack (one
  // byte back, inside the call).
  uintptr_t ret = 0;
  if (sig == SIGSEGV && info.si_addr == reinterpret_cast<void*>(pc) &&
      mrv_SysExceptReadMem(&ret, reinterpret_cast<const void*>(sp), sizeof ret) == sizeof ret) {
    from = ret - 1;
    sp += sizeof ret;
  }
  const uintptr_t top =
      (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) - c_handlerRoom) & ~uintptr_t{15};
  auto* frame = reinterpret_cast<uintptr_t*>(top);
  frame[0] = from;
  frame[1] = sp;
  regs[REG_RSP] = static_cast<greg_t>(top);
  regs[REG_RIP] = reinterpret_cast<greg_t>(&mrv_SysExceptDetailTrampoline);
}

void OnFault(int sig, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  auto* uc = static_cast<ucontext_t*>(context);
  ThreadState& t = t_state;
  const bool raisedByFault = info->si_code > 0;
  const auto sp = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
  if (t.translator != nullptr && raisedByFault && !IsOnOwnStack(t, sp)) {
    ResumeInTrampoline(t, sig, *info, *uc);
  } else {
    ActAsBefore(sig, info, context);
  }
  errno = savedErrno;
}

void InstallHandlers() {
  struct sigaction action {};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // Nothing may land on the stack below the handler before it returns.
  sigfillset(&action.sa_mask);
  for (int i = 0; i < c_faultSignalCnt; ++i) sigaction(c_faultSignals[i].code, &action, &g_kept[i]);
}

void RestoreHandlers() {
  for (int i = c_faultSignalCnt; i-- > 0;) sigaction(c_faultSignals[i].code, &g_kept[i], nullptr);
}

// Without it (no memory) faults are still translated, stack overflows not.
void GiveOwnStack(ThreadState& t) {
  const auto guard = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t size = guard + c_altStackSize;
  void* map = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) return;
  stack_t stack{};
  stack.ss_sp = static_cast<char*>(map) + guard;
  stack.ss_size = c_altStackSize;
  if (mprotect(stack.ss_sp, stack.ss_size, PROT_READ | PROT_WRITE) != 0 ||
      sigaltstack(&stack, &t.keptStack) != 0) {
    munmap(map, size);
    return;
  }
  t.stackMap = static_cast<char*>(map);
  t.stackMapSize = size;
}

void ReturnKeptStack(ThreadState& t) {
  if (t.stackMap == nullptr) return;
  sigaltstack(&t.keptStack, nullptr);
  munmap(t.stackMap, t.stackMapSize);
  t.stackMap = nullptr;
  t.stackMapSize = 0;
}

}  // namespace

extern "C" [[noreturn]] __attribute__((visibility("hidden"), used)) void
mrv_SysExceptDetailThrowPending() {
  const mrv_SSysExceptInfo info = t_state.pending;
  if (t_state.translator != nullptr) t_state.translator(&info);
  DieBySignal(info.code);
}

size_t mrv_SysExceptReadMem(void* buf, const void* address, size_t size) {
  // Piece by piece within 4 KiB pages, so that a readable start is read
  // where the rest is not.
  constexpr uintptr_t c_page = 4096;
  const pid_t self = getpid();
  size_t done = 0;
  while (done < size) {
    const uintptr_t from = reinterpret_cast<uintptr_t>(address) + done;
    const size_t piece = std::min<size_t>(size - done, c_page - from % c_page);
    iovec local{static_cast<char*>(buf) + done, piece};
    iovec remote{reinterpret_cast<void*>(from), piece};
    if (process_vm_readv(self, &local, 1, &remote, 1, 0) != static_cast<ssize_t>(piece)) break;
    done += piece;
  }
  return done;
}

#else

namespace {
void InstallHandlers() {}
void RestoreHandlers() {}
void GiveOwnStack(ThreadState&) {}
void ReturnKeptStack(ThreadState&) {}
}  // namespace

size_t mrv_SysExceptReadMem(void*, const void*, size_t) { return 0; }

#endif

void mrv_SysExceptEnter() {
  ThreadState& t = t_state;
  if (t.depth++ == 0) GiveOwnStack(t);
  const std::lock_guard<std::mutex> lock(g_mutex);
  if (g_enterCnt++ == 0) InstallHandlers();
}

void mrv_SysExceptLeave() {
  {
    const std::lock_guard<std::mutex> lock(g_mutex);
    if (--g_enterCnt == 0) RestoreHandlers();
  }
  ThreadState& t = t_state;
  if (--t.depth == 0) ReturnKeptStack(t);
}

mrv_SysExceptTranslator mrv_SysExceptSetTranslator(mrv_SysExceptTranslator translator) {
  ThreadState& t = t_state;
  const mrv_SysExceptTranslator kept = t.translator;
  t.translator = translator;
  return kept;
}

char* mrv_SysWin32ApiAllocExceptNameOfCode(int code) {
  for (const FaultSignal& sig : c_faultSignals) {
    if (sig.code == code) return AllocCopy(sig.name);
  }
  return nullptr;
}
