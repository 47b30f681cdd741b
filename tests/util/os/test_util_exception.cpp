/*
 * Checks that a processor fault, such as a read at null or a division by zero, arrives as a thrown
 * mrv_CUtilMsg while an mrv_CUtilExceptionEnv is alive on the thread, and that the records for
 * standard and unknown exceptions carry the right text. Faulting functions run through CallFault,
 * FaultMsg catches what they throw, and ExpectFaultMsg compares the parts. The translator is also
 * called directly with made-up records, which tests its formatting without a fault. Stack overflow
 * and faults outside an environment run in child processes, judged by how the child ends.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/fault_death.h"
#include "sys/sys_except.h"
#include "util/base/util_strbuf.h"
#include "util/os/util_exception.h"

// This file is compiled with -fnon-call-exceptions: a fault in its functions
// may throw.

namespace {

// Faulting functions (MRV_TEST_FAULTING). The tests call them through
// pointers, so that no compiler takes a call for one that cannot throw.

const int c_readOnly = 1;
// Set and cleared by PastFileEnd. Outside the life of such an object it is null, and
// ReadPastFileEnd would give a SIGSEGV instead of a SIGBUS.
volatile int* g_pastFileEnd = nullptr;  // a mapped page beyond the end of its file

MRV_TEST_FAULTING int WriteReadOnly() {
  // The pointer is itself volatile, so the compiler cannot trace it back to the constant, and what
  // it points to is volatile, so the store is not dropped.
  auto* volatile p = const_cast<volatile int*>(&c_readOnly);
  *p = 2;
  return 0;
}

MRV_TEST_FAULTING int DivideByZero() {
  // Volatile operands keep the division from being worked out at compile time; it has to run to
  // raise SIGFPE.
  volatile int dividend = 7, zero = 0;
  return dividend / zero;
}

// Outside the address space: the processor names no address.
MRV_TEST_FAULTING int ReadNonCanonical() {
  // Only bit 63 is set, which is no sign-extended address. The processor reports no address for
  // such an access, so the expected details end in an empty "Params=".
  volatile int* volatile p = reinterpret_cast<volatile int*>(uintptr_t{1} << 63);
  return *p;
}

MRV_TEST_FAULTING int CallNull() {
  // The call itself succeeds and the fault comes from fetching code at address 0. The faulting
  // instruction's address is then 0 too, where no code can be dumped.
  int (*volatile fn)() = nullptr;
  return fn();
}

MRV_TEST_FAULTING int IllegalInstruction() { __builtin_trap(); }

MRV_TEST_FAULTING int ReadPastFileEnd() { return *g_pastFileEnd; }

using FaultFn = int (*)();

int CallFault(FaultFn fault) {
  // Reading the target from a volatile forces an indirect call, so the fault function is neither
  // inlined here nor known to the compiler.
  FaultFn volatile call = fault;
  return call();
}

// Entry n of the infos fills placeholder n of the template. Entry 0 belongs to no placeholder and
// is empty in the records tested here.
std::string Info(const mrv_CUtilMsg& msg, int index) {
  mrv_CUtilStrBuf buf;
  mrv_CUtilMsg::GetInfoFrom(buf, msg.Infos.GetChars(), index);
  return buf.GetChars();
}

// Lower-case digits without prefix or padding: 0 gives "0" and 255 gives "ff".
std::string Hex(uintptr_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%jx", static_cast<uintmax_t>(value));
  return text;
}

// The expected code dump: each byte as two digits and a space, the last one included, so 5 gives
// "05 ". All 64 bytes from the pointer on must be readable.
std::string DumpOf(const unsigned char* bytes) {
  std::string dump;
  for (int i = 0; i < 64; ++i) dump += Hex(bytes[i] >> 4) + Hex(bytes[i] & 15) + " ";
  return dump;
}

// Has the length of DumpOf, 64 times three characters, since an unreadable byte takes the place of
// two digits.
std::string UnreadableDump() {
  std::string dump;
  for (int i = 0; i < 64; ++i) dump += "?? ";
  return dump;
}

// The fault's message, or a record with the code "none" when nothing was thrown.
mrv_CUtilMsg FaultMsg(FaultFn fault) {
  // Needs an environment alive on the calling thread; without one the fault does not become a
  // message and may end the process.
  try {
    CallFault(fault);
  } catch (const mrv_CUtilMsg& msg) {
    return msg;
  }
  return mrv_CUtilMsg("none", "");
}

bool IsTranslated(FaultFn fault) { return FaultMsg(fault).Code == "app/player.struct_exception"; }

// ---- the records of a catch block -----------------------------------------

TEST(UtilExceptionStd, CarriesTheTextOfWhat) {
  const struct {
    const char* what;
    const char* text;
  } cases[] = {{"bad allocation", "Fatal standard exception: bad allocation"},
               {"two\nlines\t", "Fatal standard exception: twolines"},
               {"", "Fatal standard exception: "}};
  for (const auto& c : cases) {
    const mrv_CUtilExceptionStd msg{std::runtime_error(c.what)};
    EXPECT_EQ(msg.Code, "util/os/util_exception.exception_std");
    EXPECT_EQ(msg.Templ, "Fatal standard exception: [#1]");
    EXPECT_EQ(mrv_CUtilMsg::GetInfoCntOf(msg.Infos.GetChars()), 2);
    EXPECT_EQ(Info(msg, 0), "");
    // The info keeps the text unchanged, while CalcStdText drops control characters:
    // "two\nlines\t" is stored whole but shown as "twolines".
    EXPECT_EQ(Info(msg, 1), c.what);
    EXPECT_EQ(msg.CalcStdText(), c.text);
  }
}

TEST(UtilExceptionUnknown, HasNoInfos) {
  const mrv_CUtilExceptionUnknown msg;
  EXPECT_EQ(msg.Code, "util/os/util_exception.exception_unknown");
  EXPECT_EQ(msg.Templ, "Unknown fatal exception. ");
  EXPECT_TRUE(msg.Infos.IsEmpty());
  EXPECT_EQ(msg.CalcStdText(), "Unknown fatal exception. ");
}

// ---- the translator on records made up here --------------------------------

mrv_CUtilMsg TranslationOf(const mrv_SSysExceptInfo& info) {
  const mrv_CUtilExceptionEnv env;
  // Setting a translator returns the one before it, so the environment's translator is fetched by
  // swapping in null and then put back at once.
  const mrv_SysExceptTranslator translator = mrv_SysExceptSetTranslator(nullptr);
  mrv_SysExceptSetTranslator(translator);
  // Stays at "none" if the translator returns without throwing, which then fails the callers'
  // comparisons.
  mrv_CUtilMsg msg("none", "");
  try {
    translator(&info);
  } catch (const mrv_CUtilMsg& thrown) {
    msg = thrown;
  }
  // Checks after the throw that the translator is still the installed one.
  EXPECT_EQ(mrv_SysExceptSetTranslator(translator), translator) << "the translator is back";
  return msg;
}

TEST(UtilExceptionEnv, MessageOfAFault) {
  unsigned char code[64];
  // The product passes 255 from i = 52 on, where 260 is cut to 4, so the dump is tested with small
  // and large byte values.
  for (int i = 0; i < 64; ++i) code[i] = static_cast<unsigned char>(i * 5);
  // The fields are the signal, its code, the instruction's address, the number of parameters and
  // the parameters. SIGSEGV is 11 and so shows as Code=0xb; the largest pointer value shows that
  // no digits are lost.
  const mrv_SSysExceptInfo info{SIGSEGV, SEGV_ACCERR, code, 1, {UINTPTR_MAX}};
  const mrv_CUtilMsg msg = TranslationOf(info);
  EXPECT_EQ(msg.Code, "app/player.struct_exception");
  EXPECT_EQ(msg.Templ, "Fatal structured exception [1] at [2]: [3]. Code dump: [#4]");
  ASSERT_EQ(mrv_CUtilMsg::GetInfoCntOf(msg.Infos.GetChars()), 5);
  EXPECT_EQ(Info(msg, 0), "");
  EXPECT_EQ(Info(msg, 1), "SIGSEGV");
  char address[32];
  std::snprintf(address, sizeof address, "0x%016jx", reinterpret_cast<uintmax_t>(code));
  EXPECT_EQ(Info(msg, 2), address);
  EXPECT_EQ(Info(msg, 3), "Code=0xb Flags=0x2 Params=0xffffffffffffffff");
  EXPECT_EQ(Info(msg, 4), DumpOf(code));
  EXPECT_EQ(std::string(msg.CalcStdText().GetChars()),
            std::string("Fatal structured exception SIGSEGV at ") + address +
                ": Code=0xb Flags=0x2 Params=0xffffffffffffffff. Code dump: " + DumpOf(code));
}

TEST(UtilExceptionEnv, UnknownCodeWithoutParamsAtAnUnreadableAddress) {
  // 12345 is 0x3039 and names no signal. The address 0x10 is in the first page, which is normally
  // not mapped, so the dump must consist of question marks and must not fault itself.
  const mrv_SSysExceptInfo info{12345, 0, reinterpret_cast<const void*>(0x10), 0, {}};
  const mrv_CUtilMsg msg = TranslationOf(info);
  EXPECT_EQ(Info(msg, 1), "<unknown exception>");
  EXPECT_EQ(Info(msg, 2), "0x0000000000000010");
  EXPECT_EQ(Info(msg, 3), "Code=0x3039 Flags=0x0 Params=");
  EXPECT_EQ(Info(msg, 4), UnreadableDump());
}

// ---- real faults -------------------------------------------------------------

// A page mapped beyond the end of its (empty) file, whose reading is a SIGBUS.
class PastFileEnd {
 public:
  PastFileEnd() {
    FILE* file = std::tmpfile();
    // Mapping works even though the empty file has nothing to back the page; only the later access
    // fails.
    void* map = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fileno(file), 0);
    // The mapping stays valid after the file is closed, and closing also removes the temporary
    // file.
    std::fclose(file);
    // MAP_FAILED is not null, so it is turned into null for the test's assertion and for the
    // destructor.
    g_pastFileEnd = map == MAP_FAILED ? nullptr : static_cast<volatile int*>(map);
  }
  ~PastFileEnd() {
    if (g_pastFileEnd) munmap(const_cast<int*>(g_pastFileEnd), 4096);
    g_pastFileEnd = nullptr;
  }
  // A copy would unmap the same page a second time.
  PastFileEnd(const PastFileEnd&) = delete;
  PastFileEnd& operator=(const PastFileEnd&) = delete;
};

// One expected outcome: what labels a failure, name is compared with info 1 and details with info
// 3.
struct FaultCase {
  const char* what;
  FaultFn fault;
  const char* name;
  std::string details;  // "@" stands for the faulting instruction's address
  // False where the instruction's own address cannot be read, as after a call of null.
  bool codeReadable;
};

// Call this only while a PastFileEnd is alive, because the last case puts the value of
// g_pastFileEnd into its expected text.
std::vector<FaultCase> FaultCases() {
  return {
      {"read at null", ReadNull, "SIGSEGV", "Code=0xb Flags=0x1 Params=0x0", true},
      {"write to read-only data", WriteReadOnly, "SIGSEGV",
       "Code=0xb Flags=0x2 Params=0x" + Hex(reinterpret_cast<uintptr_t>(&c_readOnly)), true},
      {"integer division by zero", DivideByZero, "SIGFPE", "Code=0x8 Flags=0x1 Params=0x@", true},
      {"address outside the address space", ReadNonCanonical, "SIGSEGV",
       "Code=0xb Flags=0x80 Params=", true},
      {"call of a null function pointer", CallNull, "SIGSEGV", "Code=0xb Flags=0x1 Params=0x0",
       false},
      {"illegal instruction", IllegalInstruction, "SIGILL", "Code=0x4 Flags=0x2 Params=0x@", true},
      {"read past the end of a mapped file", ReadPastFileEnd, "SIGBUS",
       "Code=0x7 Flags=0x2 Params=0x" + Hex(reinterpret_cast<uintptr_t>(g_pastFileEnd)), true},
  };
}

void ExpectFaultMsg(const FaultCase& c, const mrv_CUtilMsg& msg) {
  ASSERT_EQ(msg.Code, "app/player.struct_exception");
  ASSERT_EQ(mrv_CUtilMsg::GetInfoCntOf(msg.Infos.GetChars()), 5);
  EXPECT_EQ(Info(msg, 0), "");
  EXPECT_EQ(Info(msg, 1), c.name);
  const std::string address = Info(msg, 2);
  // "0x" and 16 digits make 18 characters. Stopping here also keeps stoull from being given a text
  // that is no number.
  ASSERT_EQ(address.size(), 18u);
  const uintptr_t pc = std::stoull(address, nullptr, 16);
  std::string details = c.details;
  // For SIGFPE and SIGILL the parameter is the instruction's address, known only after the fault.
  // It is taken from info 2 and written without padding, as the details have it.
  if (const size_t at = details.find('@'); at != std::string::npos) details.replace(at, 1, Hex(pc));
  EXPECT_EQ(Info(msg, 3), details);
  // The expected dump is read from the program's own code at the reported address, so it holds
  // whatever instructions the build produced.
  EXPECT_EQ(Info(msg, 4),
            c.codeReadable ? DumpOf(reinterpret_cast<const unsigned char*>(pc)) : UnreadableDump());
}

TEST(UtilExceptionEnv, FaultsArriveAsMessagesAgainAndAgain) {
  const PastFileEnd pastFileEnd;
  ASSERT_NE(g_pastFileEnd, nullptr);
  const mrv_CUtilExceptionEnv env;
  // Repetition matters: if a signal were still blocked after the throw, the next fault of that
  // kind would end the process.
  for (int round = 0; round < 3; ++round) {
    for (const FaultCase& c : FaultCases()) {
      SCOPED_TRACE(c.what);
      ExpectFaultMsg(c, FaultMsg(c.fault));
    }
  }
}

struct SetOnDestruction {
  bool* flag;
  ~SetOnDestruction() { *flag = true; }
};

// Puts a frame with a destructor between the faulting function and the catch in the test.
int FaultBehindADestructor(bool* destroyed) {
  const SetOnDestruction guard{destroyed};
  return CallFault(ReadNull);
}

TEST(UtilExceptionEnv, UnwindingRunsTheDestructorsOnTheWay) {
  const mrv_CUtilExceptionEnv env;
  bool destroyed = false;
  // Called through a volatile pointer for the same reason as in CallFault.
  int (*volatile call)(bool*) = FaultBehindADestructor;
  EXPECT_THROW(call(&destroyed), mrv_CUtilMsg);
  EXPECT_TRUE(destroyed);
}

// The fault inside the try of its own function, past a destructor of its own
// frame: what -fnon-call-exceptions gives (clang does not support it).
#if !defined(__clang__)
MRV_TEST_FAULTING bool IsCaughtInItsOwnFrame(bool* destroyed) {
  try {
    // The guard belongs to the try block, so it is destroyed before the handler returns true.
    const SetOnDestruction guard{destroyed};
    volatile int* volatile p = nullptr;
    *p = 1;
  } catch (const mrv_CUtilMsg&) {
    return true;
  }
  return false;
}

TEST(UtilExceptionEnv, FaultInTheTryOfTheSameFunction) {
  const mrv_CUtilExceptionEnv env;
  bool destroyed = false;
  EXPECT_TRUE(IsCaughtInItsOwnFrame(&destroyed));
  EXPECT_TRUE(destroyed);
}
#endif

// Never called here; its address only serves as a value to be recognised when the outer
// environment has put it back.
void OtherTranslator(const mrv_SSysExceptInfo*) {}

TEST(UtilExceptionEnv, NestedEnvironmentsRestoreInReverseOrder) {
  mrv_SysExceptSetTranslator(OtherTranslator);
  {
    const mrv_CUtilExceptionEnv outer;
    {
      const mrv_CUtilExceptionEnv inner;
      EXPECT_TRUE(IsTranslated(ReadNull));
    }
    // The end of inner must bring back the translator of outer, not the one from before both.
    EXPECT_TRUE(IsTranslated(DivideByZero));
  }
  // Reads what outer restored and leaves null in its place, so the test's own translator does not
  // stay behind.
  EXPECT_EQ(mrv_SysExceptSetTranslator(nullptr), OtherTranslator);
}

TEST(UtilExceptionEnv, EachThreadTranslatesItsOwnFaults) {
  const mrv_CUtilExceptionEnv env;
  // Written only by the other thread and read after join, so it needs no lock.
  int otherTranslated = 0;
  std::thread other([&] {
    // The thread needs an environment of its own, as the one in the test's thread does not cover
    // it.
    const mrv_CUtilExceptionEnv own;
    for (int i = 0; i < 20; ++i) otherTranslated += IsTranslated(DivideByZero) ? 1 : 0;
  });
  int translated = 0;
  for (int i = 0; i < 20; ++i) translated += IsTranslated(ReadNull) ? 1 : 0;
  other.join();
  EXPECT_EQ(translated, 20);
  EXPECT_EQ(otherTranslated, 20);
}

// ---- in child processes --------------------------------------------------------

// Exit status 0 when fault arrives as the message of a SIGSEGV.
[[noreturn]] void ExitOnFaultMsg(FaultFn fault) {
  const mrv_CUtilExceptionEnv env;
  try {
    CallFault(fault);
  } catch (const mrv_CUtilMsg& msg) {
    // _exit ends the child at once, without destructors or exit handlers. Status 1 means a wrong
    // message, 2 that nothing was thrown.
    _exit(msg.Code == "app/player.struct_exception" && Info(msg, 1) == "SIGSEGV" ? 0 : 1);
  }
  _exit(2);
}

MRV_TEST_FAULTING int Recurse(int depth) {
  // Each call uses at least 4096 bytes of stack, so the 1 MiB set in ExitOnStackOverflowMsg is
  // gone within 256 calls.
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  int (*volatile next)(int) = Recurse;
  // The addition after the call keeps this frame in use, so the compiler cannot turn the recursion
  // into a loop.
  return next(depth + 1) + frame[0];
}

// Gives Recurse the signature of a FaultFn.
int OverflowStack() { return Recurse(0); }

// On a thread with a small stack, so that the overflow comes soon.
void ExitOnStackOverflowMsg() {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 1 << 20);
  pthread_t thread;
  pthread_create(
      &thread, &attr, [](void*) -> void* { ExitOnFaultMsg(OverflowStack); }, nullptr);
  pthread_join(thread, nullptr);
  // Normally not reached, since ExitOnFaultMsg ends the whole process from the other thread.
  _exit(3);
}

TEST(UtilExceptionEnvDeathTest, FaultsArriveAsMessagesInAChild) {
  EXPECT_EXIT(ExitOnFaultMsg(ReadNull), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(ExitOnFaultMsg(CallNull), testing::ExitedWithCode(0), "");
  // A signal handler cannot run on a stack that is used up, so this passes only if the signal is
  // handled on another one.
  EXPECT_EXIT(ExitOnStackOverflowMsg(), testing::ExitedWithCode(0), "");
}

TEST(UtilExceptionEnvDeathTest, FaultsOutsideAnEnvironmentKeepTheirBehaviour) {
  // The bare fault must come first, as the two cases after it are compared with plain.
  int plain = -1;  // as the build's runtime handles a fault
  EXPECT_EXIT(CallFault(ReadNull), Keep(plain), "");
  // The environment is alive, but on a different thread from the fault.
  EXPECT_EXIT(
      {
        const mrv_CUtilExceptionEnv env;
        std::thread([] { CallFault(ReadNull); }).join();
      },
      SameAs(plain), "");
  // The environment has already ended when the fault comes, so nothing of it may remain in force.
  EXPECT_EXIT(
      {
        { const mrv_CUtilExceptionEnv env; }
        CallFault(ReadNull);
      },
      SameAs(plain), "");
}

}  // namespace
