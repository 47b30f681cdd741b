#pragma once

#include <compare>
#include <cstdint>
#include <initializer_list>

#include "util/base/util_config.h"
#include "util/base/util_msg.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_str.h"
#include "util/cont/util_array.h"

// An IPv4 address and a port. The first number of the dotted form is the
// address's top byte: 192.168.0.1 is 0xC0A80001. Failed conversions give
// (0, 0). Ordered by address, then by port.
struct mrv_CUtilInetAddrPort {
  mrv_CUtilInetAddrPort() = default;
  mrv_CUtilInetAddrPort(uint32_t addr, uint16_t port) : Addr(addr), Port(port) {}
  auto operator<=>(const mrv_CUtilInetAddrPort&) const = default;

  uint32_t Addr = 0;
  uint16_t Port = 0;
};

// Texts of addresses and ports, and the conversion of what users write
// ("192.168.0.1:4000", "server:4000") into values. Bad input is reported
// through the handler (thrown as mrv_CUtilMsg without one) with info as the
// context info, and gives 0 or (0, 0).
class MRV_UTIL_API mrv_CUtilInetAddrPortUtil {
 public:
  mrv_CUtilInetAddrPortUtil() = delete;

  // Dotted decimal, top byte first.
  static mrv_CUtilStr StrOfAddr(uint32_t addr);
  static mrv_CUtilStr StrOfPort(uint16_t port);
  // Address, ":", port.
  static mrv_CUtilStr StrOfAddrPort(const mrv_CUtilInetAddrPort& addrPort);
  // The text holds a ":".
  static bool IsAddrPort(const mrv_CUtilStr& text);

  // Four numbers from 0 to 255 (each may be octal or hexadecimal) between
  // the first three "."; 0 for an empty text.
  static uint32_t ParseAddr(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                            const mrv_CUtilStr& text);
  // Any int, not checked against the range of ports; 0 for an empty text.
  static int ParsePort(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                       const mrv_CUtilStr& text);
  static uint32_t Resolve(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                          const mrv_CUtilStr& name);
  // This host's first address; a failure is thrown.
  static uint32_t GetLocalHost();
  // A text starting with a decimal digit is parsed, never looked up; any
  // other is resolved. 0 for an empty text.
  static uint32_t DetermineAddr(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                const mrv_CUtilStr& text);
  // Address (as DetermineAddr takes it), ":", port. A port outside 0 to
  // 65535 is a port syntax error: cut to 16 bits it would name another port.
  // (0, 0) for an empty text and on any failure.
  static mrv_CUtilInetAddrPort DetermineAddrPort(mrv_CUtilMsgHandler* handler,
                                                 const mrv_CUtilStr& info,
                                                 const mrv_CUtilStr& text);
  // This host's addresses, in the order of the platform layer.
  static void GetHostAddrArray(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                               mrv_CUtilArray<unsigned int>& addrs);

  // The reports of the conversions, for callers that meet the same failures.
  static void HandleAddrSyntax(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                               const mrv_CUtilStr& text);
  static void HandlePortSyntax(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                               const mrv_CUtilStr& text);
  static void HandleAddrPortSyntax(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                   const mrv_CUtilStr& text);
  // code: a failure code of the socket layer.
  static void HandleResolveError(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                 const mrv_CUtilStr& name, int code);
  static void HandleHostIpError(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info, int code);
};

namespace mrv_detail {

// The platform's text of a failure code of the socket layer. Socket texts
// are freed with mrv_SysDeleteArrayFunc, so mrv_UtilMsgOfSysError (which
// frees with mrv_SysFreeFunc) cannot take them.
mrv_CUtilStr InetErrorText(int code);
// The message of a failing socket call: the code is codePrefix with the
// failure code appended; the infos are those given (the context info
// first), then the failure code and its text.
mrv_CUtilMsg InetMsgOfError(const char* codePrefix, const char* templ,
                            std::initializer_list<mrv_CUtilStr> infos, int code);

}  // namespace mrv_detail
