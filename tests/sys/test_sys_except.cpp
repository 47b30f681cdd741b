/*
 * Checks how hardware faults are caught and passed on: signal names, guarded memory reads,
 * translators set per thread, and signal handlers that are installed by the first Enter and
 * removed by the last Leave. Handlers belong to the whole process, while translators and alternate
 * stacks belong to a thread, so several tests use a second thread to tell them apart. Tests that
 * really fault run as death tests, where the child's exit status or signal tells who dealt with
 * the fault.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <latch>
#include <string>
#include <thread>

#include "support/fault_death.h"
#include "sys/sys_alloc.h"
#include "sys/sys_except.h"

namespace {

// Codes without a name give null, shown as "<null>"; the free function is then called with null
// too.
std::string NameOf(int code) {
  char* name = mrv_SysWin32ApiAllocExceptNameOfCode(code);
  const std::string text = name ? name : "<null>";
  mrv_SysFreeFunc(name);
  return text;
}

TEST(SysExcept, NamesOfFaultSignals) {
  const struct {
    int code;
    const char* name;
  } cases[] = {{SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"},
               {SIGINT, "<null>"},   {0, "<null>"},      {-1, "<null>"}};
  for (const auto& c : cases) EXPECT_EQ(NameOf(c.code), c.name) << c.code;
}

// Two pages: the first readable, holding the low byte of each offset; the
// second unreadable.
class SysExceptReadMemTest : public testing::Test {
 protected:
  void SetUp() override {
    void* map =
        mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    map_ = static_cast<unsigned char*>(map);
    // The cast keeps the low byte, so offset 300 holds 44 and a read from a wrong offset is likely
    // to show.
    for (size_t i = 0; i < page_; ++i) map_[i] = static_cast<unsigned char>(i);
    // Protected only after the first page is filled; from here on, touching the second page
    // faults.
    ASSERT_EQ(mprotect(map_ + page_, page_, PROT_NONE), 0);
  }
  void TearDown() override { munmap(map_, 2 * page_); }

  const size_t page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  unsigned char* map_ = nullptr;
};

TEST_F(SysExceptReadMemTest, ReadsTheReadableStart) {
  // A read that runs into the second page stops at the border: 64 bytes from page_ - 10 deliver
  // 10, and from page_ on none.
  const struct {
    size_t offset, size, expected;
  } cases[] = {{100, 64, 64}, {page_ - 64, 64, 64}, {page_ - 10, 64, 10}, {page_ - 1, 2, 1},
               {5, 0, 0},     {page_, 64, 0},       {page_ + 7, 1, 0}};
  for (const auto& c : cases) {
    unsigned char buf[64] = {};
    EXPECT_EQ(mrv_SysExceptReadMem(buf, map_ + c.offset, c.size), c.expected) << c.offset;
    // Compares only the delivered bytes, so the test itself never touches the unreadable page.
    EXPECT_EQ(std::memcmp(buf, map_ + c.offset, c.expected), 0) << c.offset;
  }
}

TEST(SysExcept, ReadOfAddressesThatHoldNothing) {
  unsigned char buf[16];
  EXPECT_EQ(mrv_SysExceptReadMem(buf, nullptr, sizeof buf), 0u);
  EXPECT_EQ(mrv_SysExceptReadMem(buf, reinterpret_cast<void*>(0x10), sizeof buf), 0u);
  EXPECT_EQ(mrv_SysExceptReadMem(buf, reinterpret_cast<void*>(uintptr_t{1} << 63), sizeof buf), 0u);
  // Only 4 addresses are left up to the top, so a range of 16 bytes would wrap around to 0.
  EXPECT_EQ(mrv_SysExceptReadMem(buf, reinterpret_cast<void*>(UINTPTR_MAX - 3), sizeof buf), 0u);
}

void TranslatorA(const mrv_SSysExceptInfo*) {}
void TranslatorB(const mrv_SSysExceptInfo*) {}

TEST(SysExcept, TranslatorIsPerThread) {
  ASSERT_EQ(mrv_SysExceptSetTranslator(TranslatorA), nullptr);
  EXPECT_EQ(mrv_SysExceptSetTranslator(TranslatorB), TranslatorA);
  // Starts as something other than null, so that the null expected below must come from the new
  // thread.
  mrv_SysExceptTranslator seen = TranslatorA;
  std::thread([&] { seen = mrv_SysExceptSetTranslator(TranslatorA); }).join();
  EXPECT_EQ(seen, nullptr);
  // The other thread's call has not changed this thread's translator. Setting null also leaves
  // none behind for later tests.
  EXPECT_EQ(mrv_SysExceptSetTranslator(nullptr), TranslatorB);
}

// _exit may be called in a signal handler, which exit may not. The status 42 marks that this
// handler ran.
void AppHandler(int, siginfo_t*, void*) { _exit(42); }

constexpr int c_faultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

struct sigaction HandlerOf(int sig) {
  struct sigaction action {};
  // A null new action only asks for the current one and changes nothing.
  sigaction(sig, nullptr, &action);
  return action;
}

bool IsAppHandlerOnAll() {
  for (int sig : c_faultSignals) {
    const struct sigaction action = HandlerOf(sig);
    if ((action.sa_flags & SA_SIGINFO) == 0 || action.sa_sigaction != AppHandler) return false;
  }
  return true;
}

// The application's handler (exit status 42) on the four signals while it
// lives; the handlers before it come back after.
class AppHandlers {
 public:
  AppHandlers() {
    struct sigaction action {};
    action.sa_sigaction = AppHandler;
    action.sa_flags = SA_SIGINFO;
    // Each former action is kept at the index of its signal, for the destructor to put back.
    for (int i = 0; i < 4; ++i) sigaction(c_faultSignals[i], &action, &m_kept[i]);
  }
  ~AppHandlers() {
    for (int i = 0; i < 4; ++i) sigaction(c_faultSignals[i], &m_kept[i], nullptr);
  }
  AppHandlers(const AppHandlers&) = delete;
  AppHandlers& operator=(const AppHandlers&) = delete;

 private:
  struct sigaction m_kept[4];
};

// Enters and leaves are counted over all threads: here the count goes 1, 2, 1, then 2 with the
// other thread, 1 when this one leaves, and 0 at the end. Only at 0 does the application's handler
// return.
TEST(SysExcept, HandlersStayFromTheFirstEnterToTheLastLeave) {
  const AppHandlers app;
  mrv_SysExceptEnter();
  EXPECT_FALSE(IsAppHandlerOnAll());
  mrv_SysExceptEnter();
  mrv_SysExceptLeave();
  EXPECT_FALSE(IsAppHandlerOnAll());

  // The latches fix the order: the other thread enters before this one leaves, and leaves only
  // after the check in between.
  std::latch entered(1), left(1);
  std::thread other([&] {
    mrv_SysExceptEnter();
    entered.count_down();
    left.wait();
    mrv_SysExceptLeave();
  });
  entered.wait();
  mrv_SysExceptLeave();
  EXPECT_FALSE(IsAppHandlerOnAll());  // the other thread is still in
  left.count_down();
  other.join();
  EXPECT_TRUE(IsAppHandlerOnAll());
}

bool IsSameStack(const stack_t& a, const stack_t& b) {
  return a.ss_sp == b.ss_sp && a.ss_size == b.ss_size && a.ss_flags == b.ss_flags;
}

TEST(SysExcept, EnteredThreadHasAnAlternateStackOfItsOwn) {
  // A thread of its own starts without any Enter, so the stack seen first is the one that the last
  // Leave has to restore.
  std::thread([] {
    stack_t before{}, entered{}, nested{}, after{};
    sigaltstack(nullptr, &before);
    mrv_SysExceptEnter();
    sigaltstack(nullptr, &entered);
    mrv_SysExceptEnter();
    mrv_SysExceptLeave();
    sigaltstack(nullptr, &nested);
    mrv_SysExceptLeave();
    sigaltstack(nullptr, &after);
    EXPECT_EQ(entered.ss_flags & SS_DISABLE, 0);
    EXPECT_NE(entered.ss_sp, before.ss_sp);
    EXPECT_GE(entered.ss_size, size_t{64 * 1024});
    // The nested pair must neither replace nor drop the stack, as the outer Enter still needs it.
    EXPECT_TRUE(IsSameStack(nested, entered));
    EXPECT_TRUE(IsSameStack(after, before));
  }).join();
}

// Exits with 0 when called for a read at address 0, outside the signal
// handler (the signal is not blocked any more).
void ExpectNullRead(const mrv_SSysExceptInfo* info) {
  sigset_t blocked;
  // With a null set, this only reads the thread's signal mask.
  pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
  const bool ok = info->code == SIGSEGV && info->flags == SEGV_MAPERR && info->address != nullptr &&
                  info->paramCnt == 1 && info->params[0] == 0 && !sigismember(&blocked, SIGSEGV);
  _exit(ok ? 0 : 1);
}

void ReturnAtOnce(const mrv_SSysExceptInfo*) {}

// There is no matching Leave, as the callers run in a death test's child that is about to end.
void Entered(mrv_SysExceptTranslator translator) {
  mrv_SysExceptEnter();
  mrv_SysExceptSetTranslator(translator);
}

TEST(SysExceptDeathTest, FaultReachesTheTranslatorOfItsThread) {
  EXPECT_EXIT(
      {
        Entered(ExpectNullRead);
        ReadNull();
      },
      testing::ExitedWithCode(0), "");
}

TEST(SysExceptDeathTest, OtherwiseTheProcessActsAsWithoutTheHandlers) {
  // A fault without any translator, as the build's runtime handles it.
  int plain = -1;
  // How a plain fault ends the process depends on the build, so it is recorded first and then
  // compared.
  EXPECT_EXIT(ReadNull(), Keep(plain), "");
  // The fault happens in a thread that has set no translator; the one of the main thread must not
  // be called for it.
  EXPECT_EXIT(
      {
        Entered(ExpectNullRead);
        std::thread([] { ReadNull(); }).join();
      },
      SameAs(plain), "");
  int sent = -1;
  EXPECT_EXIT(raise(SIGSEGV), Keep(sent), "");
  // A raised SIGSEGV comes from no faulting access, so it must not reach the translator, which
  // would exit with 0 or 1.
  EXPECT_EXIT(
      {
        Entered(ExpectNullRead);
        raise(SIGSEGV);
      },
      SameAs(sent), "");
}

TEST(SysExceptDeathTest, FaultWithoutTranslatorGoesToTheHandlerBefore) {
  // AppHandlers comes first, so that Enter finds the application's handlers in place and has them
  // to fall back on.
  EXPECT_EXIT(
      {
        const AppHandlers app;
        Entered(ExpectNullRead);
        std::thread([] { ReadNull(); }).join();
      },
      testing::ExitedWithCode(42), "");
  // After the last Leave the application's handler is installed again and gets the fault directly.
  EXPECT_EXIT(
      {
        const AppHandlers app;
        Entered(ExpectNullRead);
        mrv_SysExceptSetTranslator(nullptr);
        mrv_SysExceptLeave();
        ReadNull();
      },
      testing::ExitedWithCode(42), "");
}

TEST(SysExceptDeathTest, TranslatorThatReturnsEndsTheProcessByTheSignal) {
  // Returning does not resume the faulting code: the process must die by SIGSEGV, not exit with a
  // status.
  EXPECT_EXIT(
      {
        Entered(ReturnAtOnce);
        ReadNull();
      },
      testing::KilledBySignal(SIGSEGV), "");
}

}  // namespace
