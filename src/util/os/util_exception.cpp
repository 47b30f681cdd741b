/*
 * Turns processor faults and caught exceptions into mrv_CUtilMsg objects. While an environment
 * object lives, Translate is its thread's translator: on a fault it gathers name, address, details
 * and code dump into one message and throws it. The constructor keeps the translator it replaces
 * and the destructor puts that one back, so nested environments must end in reverse order of
 * creation. The two other message types wrap what a catch block holds.
 */
#include "util/os/util_exception.h"

#include <cstdint>

#include "util/base/util_strbuf.h"
#include "util/base/util_strutil.h"
#include "util/base/util_systext.h"

namespace {

constexpr const char* c_codeStd = "util/os/util_exception.exception_std";
constexpr const char* c_templStd = "Fatal standard exception: [#1]";
constexpr const char* c_codeUnknown = "util/os/util_exception.exception_unknown";
constexpr const char* c_templUnknown = "Unknown fatal exception. ";
// A fault's code keeps the name the engine's player gave it.
constexpr const char* c_codeStruct = "app/player.struct_exception";
constexpr const char* c_templStruct = "Fatal structured exception [1] at [2]: [3]. Code dump: [#4]";
constexpr const char* c_nameUnknown = "<unknown exception>";

constexpr int c_dumpSize = 64;
constexpr char c_hexDigits[] = "0123456789abcdef";

// Lower-case hexadecimal without filling, all 64 bits (the buffer's own
// number forms take 32).
void AppendHex(mrv_CUtilStrBuf& buf, uint64_t value) {
  char digits[16];
  int count = 0;
  // Digits are stored lowest first and appended backwards: 0x1a stores 'a', then '1', and gives
  // "1a". The do loop runs at least once, so 0 gives "0"; 64 bits need at most the 16 places.
  do digits[count++] = c_hexDigits[value & 15];
  while ((value >>= 4) != 0);
  while (count > 0) buf.AppendChar(digits[--count]);
}

mrv_CUtilStr NameOf(int code) {
  const mrv_CUtilStr name = mrv_UtilTakeSysText(mrv_SysWin32ApiAllocExceptNameOfCode(code));
  return name.IsEmpty() ? mrv_CUtilStr(c_nameUnknown) : name;
}

mrv_CUtilStr DetailsOf(const mrv_SSysExceptInfo& info) {
  mrv_CUtilStrBuf buf;
  buf.Append("Code=0x");
  // The cast keeps a code with its top bit set at eight digits; a negative int widened straight to
  // 64 bits would gain leading f's.
  AppendHex(buf, static_cast<uint32_t>(info.code));
  buf.Append(" Flags=0x");
  AppendHex(buf, static_cast<uint32_t>(info.flags));
  buf.Append(" Params=");
  for (int i = 0; i < info.paramCnt; ++i) {
    if (i > 0) buf.AppendChar('/');
    buf.Append("0x");
    AppendHex(buf, info.params[i]);
  }
  return mrv_CUtilStr(buf.GetChars());
}

mrv_CUtilStr DumpAt(const void* address) {
  unsigned char bytes[c_dumpSize];
  const auto readable = static_cast<int>(mrv_SysExceptReadMem(bytes, address, sizeof bytes));
  mrv_CUtilStrBuf buf;
  for (int i = 0; i < c_dumpSize; ++i) {
    buf.AppendChar(i < readable ? c_hexDigits[bytes[i] >> 4] : '?');
    buf.AppendChar(i < readable ? c_hexDigits[bytes[i] & 15] : '?');
    buf.AppendChar(' ');
  }
  return mrv_CUtilStr(buf.GetChars());
}

// The thread has no translator while a fault's message is built, so that a
// fault in building it is not translated again.
class NoTranslator {
 public:
  NoTranslator() : m_kept(mrv_SysExceptSetTranslator(nullptr)) {}
  ~NoTranslator() { mrv_SysExceptSetTranslator(m_kept); }
  NoTranslator(const NoTranslator&) = delete;
  NoTranslator& operator=(const NoTranslator&) = delete;

 private:
  mrv_SysExceptTranslator m_kept;
};

void Translate(const mrv_SSysExceptInfo* info) {
  mrv_CUtilMsg msg;
  {
    const NoTranslator none;
    msg =
        mrv_CUtilMsg(c_codeStruct, c_templStruct,
                     {mrv_CUtilStr(), NameOf(info->code), mrv_CUtilStrUtil::StrOfPtr(info->address),
                      DetailsOf(*info), DumpAt(info->address)});
  }
  // Thrown after the block, when none has already put the translator back.
  throw msg;
}

}  // namespace

mrv_CUtilExceptionEnv::mrv_CUtilExceptionEnv() {
  mrv_SysExceptEnter();
  m_prevTranslator = mrv_SysExceptSetTranslator(Translate);
}

mrv_CUtilExceptionEnv::~mrv_CUtilExceptionEnv() {
  // Undoes the constructor's two steps in the opposite order.
  mrv_SysExceptSetTranslator(m_prevTranslator);
  mrv_SysExceptLeave();
}

mrv_CUtilExceptionStd::mrv_CUtilExceptionStd(const std::exception& e)
    : mrv_CUtilMsg(c_codeStd, c_templStd, {mrv_CUtilStr(), mrv_CUtilStr(e.what())}) {}

mrv_CUtilExceptionStd::~mrv_CUtilExceptionStd() = default;

mrv_CUtilExceptionUnknown::mrv_CUtilExceptionUnknown()
    : mrv_CUtilMsg(c_codeUnknown, c_templUnknown) {}

mrv_CUtilExceptionUnknown::~mrv_CUtilExceptionUnknown() = default;
