/*
 * Converts between internet addresses with ports and their text forms, looks up host names and
 * lists the host's own addresses. The file-local helpers return a success flag beside the value,
 * because 0 is also a valid address and port; the public single-value methods drop that flag and
 * return 0 on failure. DetermineAddrPort uses the flags to reject a pair when one half fails.
 * Errors go through the Handle methods, which build a message and pass it to
 * mrv_UtilMsgReportOrThrow, so the code after such a call runs only if it returns.
 */
#include "util/stream/util_addrport.h"

#include "sys/sys_alloc.h"
#include "sys/sys_inet.h"
#include "util/base/util_charutil.h"
#include "util/base/util_msgutil.h"
#include "util/base/util_ownarray.h"
#include "util/base/util_strbuf.h"
#include "util/base/util_strutil.h"

namespace {

// Infos: context info, the text.
constexpr char c_codeSyntaxAdr[] = "util/stream/util_addrport.syntax_adr";
constexpr char c_templSyntaxAdr[] = "Syntax error in internet address \"[1]\".";
constexpr char c_codeSyntaxPort[] = "util/stream/util_adddrport.syntax_port";
constexpr char c_templSyntaxPort[] = "Syntax error in internet port \"[1]\".";
constexpr char c_codeSyntaxAddrPort[] = "util/stream/util_addrport.syntax_addrport";
constexpr char c_templSyntaxAddrPort[] = "Syntax error in internet port address pair \"[1]\".";
// Infos: context info, name, failure code, its text; the code follows.
constexpr char c_codeResolve[] = "util/stream/util_addrport.gethostbyname.";
// The indices depend on the infos that InetMsgOfError receives. Here it gets two, so the code it
// appends is [2] and the code's text is [3]; the host IP message starts with one, so there they
// are [1] and [2].
constexpr char c_templResolve[] = "Cannot resolve host name \"[1]\". Socket error [2]: [#3]";
// Infos: context info, failure code, its text; the code follows.
constexpr char c_codeHostIp[] = "util/stream/util_addrport.gethostip.";
constexpr char c_templHostIp[] = "Cannot get host IP. Socket error [1]: [#2]";

// 65535, the largest value that fits the uint16_t port. DetermineAddrPort tests against it before
// it narrows the int.
constexpr int c_maxPort = 0xFFFF;

// The conversions, each telling whether it succeeded (0 is a valid result).

bool ParseAddrParts(const mrv_CUtilStr& text, uint32_t& addr) {
  // Collected apart from addr, which is written only after the fourth part. On failure the
  // caller's value is untouched, and ParseAddrIn relies on this for its 0.
  uint32_t value = 0;
  int start = 0;
  for (int i = 0; i < 4; ++i) {
    // The first three parts must end in a dot, and the fourth takes the rest of the text. "1.2.3"
    // fails at the third part because no dot follows it.
    const int end = i < 3 ? text.SearchChar('.', start) : text.GetLen();
    if (end < 0) return false;
    int part = 0;
    if (!mrv_CUtilStrUtil::ParseInt(part, text.GetSub(start, end - start))) return false;
    if (part < 0 || part > 255) return false;
    value = value << 8 | static_cast<uint32_t>(part);
    start = end + 1;
  }
  addr = value;
  return true;
}

bool ParseAddrIn(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info, const mrv_CUtilStr& text,
                 uint32_t& addr) {
  addr = 0;
  // Empty text counts as success with address 0 and reports nothing.
  if (text.IsEmpty() || ParseAddrParts(text, addr)) return true;
  mrv_CUtilInetAddrPortUtil::HandleAddrSyntax(handler, info, text);
  return false;
}

// Checks only that the text is a number, not that it fits a port. The result is an int so that
// DetermineAddrPort can still see a value such as 70000 and refuse it.
bool ParsePortIn(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info, const mrv_CUtilStr& text,
                 int& port) {
  port = 0;
  // A failed parse leaves 0.
  if (text.IsEmpty() || mrv_CUtilStrUtil::ParseInt(port, text)) return true;
  mrv_CUtilInetAddrPortUtil::HandlePortSyntax(handler, info, text);
  return false;
}

bool ResolveIn(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info, const mrv_CUtilStr& name,
               uint32_t& addr) {
  addr = 0;
  const int code = mrv_SysInetResolve(addr, name.GetChars());
  if (code == 0) return true;
  mrv_CUtilInetAddrPortUtil::HandleResolveError(handler, info, name, code);
  return false;
}

bool DetermineAddrIn(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                     const mrv_CUtilStr& text, uint32_t& addr) {
  addr = 0;
  if (text.IsEmpty()) return true;
  // The first character alone decides. Text that starts with a digit is never looked up as a name,
  // so "1host" ends as an address syntax error.
  if (mrv_CUtilCharUtil::IsDigit(text.GetFirstChar()))
    return ParseAddrIn(handler, info, text, addr);
  return ResolveIn(handler, info, text, addr);
}

}  // namespace

mrv_CUtilStr mrv_detail::InetErrorText(int code) {
  const mrv_CUtilOwnArray<char> text(mrv_SysInetAllocErrorText(code));
  // The returned string is constructed before the local text is destroyed, so the characters are
  // still there when it is built.
  return mrv_CUtilStr(text.Get());
}

mrv_CUtilMsg mrv_detail::InetMsgOfError(const char* codePrefix, const char* templ,
                                        std::initializer_list<mrv_CUtilStr> infos, int code) {
  const mrv_CUtilStr number = mrv_CUtilStrUtil::StrOfInt(code);
  // The number becomes part of the message code: failure 5 of a lookup gives a code that ends in
  // "gethostbyname.5", so different failures can be told apart by code.
  mrv_CUtilMsg msg((mrv_CUtilStr(codePrefix) + number).GetChars(), templ, infos);
  msg.AddInfo(number);
  msg.AddInfo(InetErrorText(code));
  return msg;
}

mrv_CUtilStr mrv_CUtilInetAddrPortUtil::StrOfAddr(uint32_t addr) {
  mrv_CUtilStrBuf buf;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (shift != 24) buf.AppendChar('.');
    buf.AppendInt(static_cast<int>(addr >> shift & 0xFF));
  }
  return buf;
}

mrv_CUtilStr mrv_CUtilInetAddrPortUtil::StrOfPort(uint16_t port) {
  return mrv_CUtilStrUtil::StrOfInt(port);
}

mrv_CUtilStr mrv_CUtilInetAddrPortUtil::StrOfAddrPort(const mrv_CUtilInetAddrPort& addrPort) {
  return StrOfAddr(addrPort.Addr) + ":" + StrOfPort(addrPort.Port);
}

// Looks only for a colon and does not check the halves, so a true result does not mean that
// DetermineAddrPort will accept the text.
bool mrv_CUtilInetAddrPortUtil::IsAddrPort(const mrv_CUtilStr& text) {
  return text.SearchChar(':', 0) >= 0;
}

uint32_t mrv_CUtilInetAddrPortUtil::ParseAddr(mrv_CUtilMsgHandler* handler,
                                              const mrv_CUtilStr& info, const mrv_CUtilStr& text) {
  uint32_t addr = 0;
  ParseAddrIn(handler, info, text, addr);
  return addr;
}

int mrv_CUtilInetAddrPortUtil::ParsePort(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                         const mrv_CUtilStr& text) {
  int port = 0;
  ParsePortIn(handler, info, text, port);
  return port;
}

uint32_t mrv_CUtilInetAddrPortUtil::Resolve(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                            const mrv_CUtilStr& name) {
  uint32_t addr = 0;
  ResolveIn(handler, info, name, addr);
  return addr;
}

uint32_t mrv_CUtilInetAddrPortUtil::GetLocalHost() { return Resolve(nullptr, "", ""); }

uint32_t mrv_CUtilInetAddrPortUtil::DetermineAddr(mrv_CUtilMsgHandler* handler,
                                                  const mrv_CUtilStr& info,
                                                  const mrv_CUtilStr& text) {
  uint32_t addr = 0;
  DetermineAddrIn(handler, info, text, addr);
  return addr;
}

// Both halves are converted (and reported) before the result is decided.
mrv_CUtilInetAddrPort mrv_CUtilInetAddrPortUtil::DetermineAddrPort(mrv_CUtilMsgHandler* handler,
                                                                   const mrv_CUtilStr& info,
                                                                   const mrv_CUtilStr& text) {
  if (text.IsEmpty()) return {};
  const int colon = text.SearchChar(':', 0);
  if (colon < 0) {
    HandleAddrPortSyntax(handler, info, text);
    return {};
  }
  uint32_t addr = 0;
  const bool addrOk = DetermineAddrIn(handler, info, text.GetHead(colon), addr);
  const mrv_CUtilStr portText = text.GetTail(colon + 1);
  int port = 0;
  // The port is parsed before addrOk is tested; the other way round, || would skip the parse after
  // a bad address and a bad port would go unreported.
  if (!ParsePortIn(handler, info, portText, port) || !addrOk) return {};
  // Has to precede the cast, which would turn 70000 into 4464 without notice.
  if (port < 0 || port > c_maxPort) {
    HandlePortSyntax(handler, info, portText);
    return {};
  }
  return {addr, static_cast<uint16_t>(port)};
}

void mrv_CUtilInetAddrPortUtil::GetHostAddrArray(mrv_CUtilMsgHandler* handler,
                                                 const mrv_CUtilStr& info,
                                                 mrv_CUtilArray<unsigned int>& addrs) {
  int cnt = 0;
  uint32_t* found = nullptr;
  // Hands back a buffer in found that this method must release with mrv_SysFreeFunc.
  const int code = mrv_SysInetGetHostAddrArray(cnt, found);
  {
    // Freed however the copy ends.
    struct CFound {
      uint32_t* Addrs;
      ~CFound() {
        if (Addrs) mrv_SysFreeFunc(Addrs);
      }
    } const owner{found};
    // Replaces the former content of addrs, also when the call failed; addrs then gets as many
    // entries as cnt says. The guard is in place before this line, so an exception from here on
    // still frees the buffer.
    addrs.SetCnt(cnt);
    for (int i = 0; i < cnt; ++i) addrs.SetAtRaw(i, found[i]);
  }
  // Reported after the block, when the buffer is already released and addrs is filled.
  if (code != 0) HandleHostIpError(handler, info, code);
}

void mrv_CUtilInetAddrPortUtil::HandleAddrSyntax(mrv_CUtilMsgHandler* handler,
                                                 const mrv_CUtilStr& info,
                                                 const mrv_CUtilStr& text) {
  // The context travels as info 0, which the template does not print; the text is info 1 and
  // appears as [1].
  mrv_UtilMsgReportOrThrow(handler, mrv_CUtilMsg(c_codeSyntaxAdr, c_templSyntaxAdr, {info, text}));
}

// Used both for text that is no number and for a number outside the port range, so the two cases
// share one message code.
void mrv_CUtilInetAddrPortUtil::HandlePortSyntax(mrv_CUtilMsgHandler* handler,
                                                 const mrv_CUtilStr& info,
                                                 const mrv_CUtilStr& text) {
  mrv_UtilMsgReportOrThrow(handler,
                           mrv_CUtilMsg(c_codeSyntaxPort, c_templSyntaxPort, {info, text}));
}

void mrv_CUtilInetAddrPortUtil::HandleAddrPortSyntax(mrv_CUtilMsgHandler* handler,
                                                     const mrv_CUtilStr& info,
                                                     const mrv_CUtilStr& text) {
  mrv_UtilMsgReportOrThrow(handler,
                           mrv_CUtilMsg(c_codeSyntaxAddrPort, c_templSyntaxAddrPort, {info, text}));
}

void mrv_CUtilInetAddrPortUtil::HandleResolveError(mrv_CUtilMsgHandler* handler,
                                                   const mrv_CUtilStr& info,
                                                   const mrv_CUtilStr& name, int code) {
  mrv_UtilMsgReportOrThrow(
      handler, mrv_detail::InetMsgOfError(c_codeResolve, c_templResolve, {info, name}, code));
}

void mrv_CUtilInetAddrPortUtil::HandleHostIpError(mrv_CUtilMsgHandler* handler,
                                                  const mrv_CUtilStr& info, int code) {
  mrv_UtilMsgReportOrThrow(handler,
                           mrv_detail::InetMsgOfError(c_codeHostIp, c_templHostIp, {info}, code));
}
