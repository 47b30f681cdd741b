/*
 * Opens a listening socket, tells whether a connection is waiting and wraps an accepted one in a
 * mrv_CUtilInetTcpStream. The constructor leaves the socket non-blocking, and Accept switches it
 * to blocking before it takes a connection. Failure codes go to HandleSocketError, except for a
 * failed mode change in Accept and a silent address query. Since that closes the socket and may
 * return, later calls test for an open socket first.
 */
#include "util/inet/util_inet_tcplisten.h"

#include "util/base/util_msgutil.h"

namespace {

// Infos: context info, name, failure code, its text; the code follows.
constexpr char c_codeWorking[] = "util/inet/util_inet_tcplisten.socket_working.";
constexpr char c_templWorking[] = "TCP listen \"[1]\": Socket error [2]: [#3]";

}  // namespace

mrv_CUtilInetTcpListen::mrv_CUtilInetTcpListen(mrv_CUtilMsgHandler* handler,
                                               const mrv_CUtilStr& info, const mrv_CUtilStr& name,
                                               int option1, int option2,
                                               const mrv_CUtilInetAddrPort& addrPort)
    : m_handler(handler),
      m_info(info),
      m_name(name.IsEmpty() ? mrv_CUtilInetAddrPortUtil::StrOfAddrPort(addrPort) : name) {
  mrv_SysInetSocket handle = c_mrvSysInetNoSocket;
  int code =
      mrv_SysInetCreateTcpListen(handle, option1, option2, addrPort.Addr, addrPort.Port, true);
  // The handle gets its owner before any code is looked at, so a failure of either call closes it
  // through HandleSocketError.
  m_socket.Assign(handle);
  if (code == 0) code = mrv_SysInetSetBlocking(handle, false);
  if (code != 0) {
    HandleSocketError(code);
    return;
  }
  m_blocking = false;
  // With port 0 asked for, the initializer list could only name port 0; the bound socket knows the
  // real one. The query is silent because a reported failure would close the new listener.
  if (name.IsEmpty()) m_name = GetAddrPortStr(true);
}

mrv_CUtilInetTcpListen::~mrv_CUtilInetTcpListen() = default;

// The text is taken before the socket closes, and the socket closes before
// the report, which may throw.
void mrv_CUtilInetTcpListen::HandleSocketError(int code) {
  const mrv_CUtilMsg msg =
      mrv_detail::InetMsgOfError(c_codeWorking, c_templWorking, {m_info, m_name}, code);
  m_socket.Destroy();
  mrv_UtilMsgReportOrThrow(m_handler.Get(), msg);
}

bool mrv_CUtilInetTcpListen::IsAvail() {
  if (!m_socket.IsOpen()) return false;
  bool avail = false;
  const int code = mrv_SysInetIsAvail(m_socket.Get(), avail);
  if (code == 0) return avail;
  HandleSocketError(code);
  return false;
}

// A listener left non-blocking by a failed mode change finds no connection
// instead of waiting, and gives null.
mrv_CUtilPtr<mrv_CUtilInetTcpStream> mrv_CUtilInetTcpListen::Accept(int option1, int option2) {
  if (!m_socket.IsOpen()) return nullptr;
  // Nothing sets the listener back to non-blocking, so after one success later calls skip this; a
  // failed change is tried again by the next Accept.
  if (!m_blocking && mrv_SysInetSetBlocking(m_socket.Get(), true) == 0) m_blocking = true;
  mrv_SysInetSocket handle = c_mrvSysInetNoSocket;
  const int code = mrv_SysInetAccept(m_socket.Get(), handle, option1, option2);
  mrv_CUtilInetSocket accepted;
  // Owned from here on, the new handle is closed on an early return and also when the report
  // throws.
  accepted.Assign(handle);
  if (code != 0) {
    HandleSocketError(code);
    return nullptr;
  }
  if (!accepted.IsOpen()) return nullptr;
  // The stream's constructor moves the handle out of accepted, whose destructor then has nothing
  // to close.
  return new mrv_CUtilInetTcpStream(m_handler, m_info, accepted);
}

mrv_CUtilInetAddrPort mrv_CUtilInetTcpListen::GetAddrPort(bool silent) {
  if (!m_socket.IsOpen()) return {};
  mrv_CUtilInetAddrPort addrPort;
  const int code = mrv_SysInetGetSockName(m_socket.Get(), addrPort.Addr, addrPort.Port);
  if (code == 0) return addrPort;
  // A failed query that is not silent also closes the listener.
  if (!silent) HandleSocketError(code);
  return {};
}

mrv_CUtilStr mrv_CUtilInetTcpListen::GetAddrPortStr(bool silent) {
  return mrv_CUtilInetAddrPortUtil::StrOfAddrPort(GetAddrPort(silent));
}
