/*
 * Carries bytes over one TCP connection and sets the socket's mode to suit the call: Read blocks,
 * the other transfers do not. A transfer passes its result code to Check, which tells the peer's
 * close from a socket error; both close the socket and then report. The report may return instead
 * of throwing, so later calls test for an open socket first. The connection's text comes from two
 * address queries that share one helper, while position and size calls end in a fatal error.
 */
#include "util/inet/util_inet_tcpstream.h"

#include <utility>

#include "util/base/util_msgutil.h"
#include "util/stream/util_membytes.h"

namespace {

// Infos: context info, name, failure code, its text; the code follows.
constexpr char c_codeWorking[] = "util/inet/util_inet_tcpstream.socket_working.";
constexpr char c_templWorking[] = "TCP stream \"[1]\": Socket error [2]: [#3]";
// Infos: context info, name.
constexpr char c_codeClosed[] = "util/inet/util_inet_tcpstream.socket_closed.";
constexpr char c_templClosed[] = "TCP stream \"[1]\": Closed. ";
constexpr char c_codeGetPos[] = "util/inet/util_inet_tcpstream.get_pos";
constexpr char c_templGetPos[] = "TCP stream \"[1]\": GetPos is not possible.";
constexpr char c_codeSetPos[] = "util/inet/util_inet_tcpstream.set_pos";
constexpr char c_templSetPos[] = "TCP stream \"[1]\": SetPos is not possible.";
constexpr char c_codeGetSize[] = "util/inet/util_inet_tcpstream.get_size";
constexpr char c_templGetSize[] = "TCP stream \"[1]\": GetSize is not possible.";
constexpr char c_codeSetSize[] = "util/inet/util_inet_tcpstream.set_size";
constexpr char c_templSetSize[] = "TCP stream \"[1]\": SetSize is not possible.";
constexpr char c_codeGetRest[] = "util/inet/util_inet_tcpstream.get_rest";
constexpr char c_templGetRest[] = "TCP stream \"[1]\": GetRest is not possible.";

}  // namespace

mrv_CUtilInetTcpStream::mrv_CUtilInetTcpStream(mrv_CUtilMsgHandler* handler,
                                               const mrv_CUtilStr& info, const mrv_CUtilStr& name,
                                               int option1, int option2,
                                               const mrv_CUtilInetAddrPort& addrPort)
    : m_handler(handler),
      m_info(info),
      m_name(name.IsEmpty() ? mrv_CUtilInetAddrPortUtil::StrOfAddrPort(addrPort) : name) {
  mrv_SysInetSocket handle = c_mrvSysInetNoSocket;
  const int code =
      mrv_SysInetCreateTcpConnect(handle, option1, option2, addrPort.Addr, addrPort.Port);
  // Owned before the code is tested, so that HandleSocketError closes whatever handle a failed
  // connect left.
  m_socket.Assign(handle);
  if (code != 0) {
    HandleSocketError(code);
  } else if (name.IsEmpty()) {
    // Only a live connection knows both its ends. The query is silent, so a failure here costs the
    // name an address but not the connection.
    m_name = GetConStr(true);
  }
}

mrv_CUtilInetTcpStream::mrv_CUtilInetTcpStream(mrv_CUtilMsgHandler* handler,
                                               const mrv_CUtilStr& info,
                                               mrv_CUtilInetSocket& socket)
    : m_handler(handler), m_info(info), m_socket(std::move(socket)) {
  // Set in the body because GetConStr needs m_socket, which is declared after m_name and therefore
  // initialized after it.
  m_name = GetConStr(true);
}

mrv_CUtilInetTcpStream::~mrv_CUtilInetTcpStream() = default;

void mrv_CUtilInetTcpStream::SetBlocking(bool blocking) {
  if (blocking == m_blocking || !m_socket.IsOpen()) return;
  // m_blocking changes only on success, so it keeps matching the socket and the next call tries a
  // failed change again.
  if (mrv_SysInetSetBlocking(m_socket.Get(), blocking) == 0) m_blocking = blocking;
}

// The text is taken before the socket closes, and the socket closes before
// the report, which may throw.
void mrv_CUtilInetTcpStream::HandleSocketError(int code) {
  const mrv_CUtilMsg msg =
      mrv_detail::InetMsgOfError(c_codeWorking, c_templWorking, {m_info, m_name}, code);
  m_socket.Destroy();
  mrv_UtilMsgReportOrThrow(m_handler.Get(), msg);
}

void mrv_CUtilInetTcpStream::HandleClosed() {
  // The message needs only m_info and m_name, which outlive the socket. Closing first means that a
  // throwing report leaves the stream already closed.
  m_socket.Destroy();
  mrv_UtilMsgReportOrThrow(m_handler.Get(),
                           mrv_CUtilMsg(c_codeClosed, c_templClosed, {m_info, m_name}));
}

void mrv_CUtilInetTcpStream::Check(int code) {
  // The close has a nonzero code of its own and must be tested first, or it would be reported as a
  // socket error.
  if (code == c_mrvSysInetClosed) {
    HandleClosed();
  } else if (code != 0) {
    HandleSocketError(code);
  }
}

// Being noreturn, this lets GetPos, GetSize and GetRest end without a return value. It does not
// touch the socket, so the connection stays open.
void mrv_CUtilInetTcpStream::HandleNotPossible(const char* code, const char* templ) {
  mrv_UtilMsgFatalRaise(m_handler.Get(), mrv_CUtilMsg(code, templ, {m_info, m_name}));
}

void mrv_CUtilInetTcpStream::Close() { m_socket.Destroy(); }

void mrv_CUtilInetTcpStream::Read(int size, unsigned char* data) {
  if (size <= 0) return;
  int done = 0;
  int code = 0;
  // A receive may bring less than asked for. With size 10 and 4 bytes received, the next round
  // asks for 6 at data + 4; if that one fails without bytes, the last 6 are zeroed. On a closed
  // stream the loop does not run and the whole buffer is zeroed.
  while (code == 0 && done < size && m_socket.IsOpen()) {
    SetBlocking(true);
    int received = 0;
    code = mrv_SysInetRecv(m_socket.Get(), received, size - done, data + done);
    done += received;
  }
  // The bytes are zeroed before a report, which may throw.
  mrv_detail::ZeroBytes(data + done, size - done);
  // On a stream that was closed before the call, code is still 0, so the loss of the connection is
  // not reported again.
  Check(code);
}

void mrv_CUtilInetTcpStream::Write(int size, const unsigned char* data) {
  int done = 0;
  int code = 0;
  // A size of 0 or less ends the loop at once. After a failure the caller learns no count of the
  // bytes sent; the report is the only sign.
  while (code == 0 && done < size && m_socket.IsOpen()) {
    SetBlocking(false);
    int sent = 0;
    code = mrv_SysInetSend(m_socket.Get(), sent, size - done, data + done);
    // A non-blocking send may take only part of the data, so the next round goes on behind the
    // bytes already taken.
    done += sent;
  }
  Check(code);
}

int mrv_CUtilInetTcpStream::ReadPartial(int size, unsigned char* data) {
  if (size <= 0 || !m_socket.IsOpen()) return 0;
  SetBlocking(false);
  int received = 0;
  // Unlike Read, this zeroes nothing: only the first received bytes of data count. If the report
  // throws, the count is lost with it.
  Check(mrv_SysInetRecv(m_socket.Get(), received, size, data));
  return received;
}

int mrv_CUtilInetTcpStream::WritePartial(int size, const unsigned char* data) {
  if (size <= 0 || !m_socket.IsOpen()) return 0;
  SetBlocking(false);
  int sent = 0;
  // The rest is left to the caller: with size 100 and a result of 30, the next call has to start
  // at data + 30.
  Check(mrv_SysInetSend(m_socket.Get(), sent, size, data));
  return sent;
}

int64_t mrv_CUtilInetTcpStream::GetPos() { HandleNotPossible(c_codeGetPos, c_templGetPos); }

void mrv_CUtilInetTcpStream::SetPos(int64_t) { HandleNotPossible(c_codeSetPos, c_templSetPos); }

int64_t mrv_CUtilInetTcpStream::GetSize() { HandleNotPossible(c_codeGetSize, c_templGetSize); }

// Reported under the set_size code and text, not under a name of its own.
void mrv_CUtilInetTcpStream::Truncate() { HandleNotPossible(c_codeSetSize, c_templSetSize); }

int64_t mrv_CUtilInetTcpStream::GetRest() { HandleNotPossible(c_codeGetRest, c_templGetRest); }

bool mrv_CUtilInetTcpStream::IsEnd() {
  if (!m_socket.IsOpen()) return true;
  bool avail = false;
  const int code = mrv_SysInetIsAvail(m_socket.Get(), avail);
  if (code == 0) return !avail;
  HandleSocketError(code);
  // A failed query counts as the end, so a loop that reads until IsEnd stops.
  return true;
}

void mrv_CUtilInetTcpStream::SetNoDelay(bool flag) {
  if (!m_socket.IsOpen()) return;
  const int code = mrv_SysInetSetNoDelay(m_socket.Get(), flag);
  // A failed option is treated like a failed transfer and closes the connection.
  if (code != 0) HandleSocketError(code);
}

// query is one of two platform calls with the same signature, for the local or the peer end. After
// a failure a fresh zero address is returned, not addrPort, which the call may have partly filled.
mrv_CUtilInetAddrPort mrv_CUtilInetTcpStream::QueryAddrPort(int (*query)(mrv_SysInetSocket,
                                                                         uint32_t&, uint16_t&),
                                                            bool silent) {
  if (!m_socket.IsOpen()) return {};
  mrv_CUtilInetAddrPort addrPort;
  const int code = query(m_socket.Get(), addrPort.Addr, addrPort.Port);
  if (code == 0) return addrPort;
  if (!silent) HandleSocketError(code);
  return {};
}

mrv_CUtilInetAddrPort mrv_CUtilInetTcpStream::GetLocalAddrPort(bool silent) {
  return QueryAddrPort(mrv_SysInetGetSockName, silent);
}

mrv_CUtilInetAddrPort mrv_CUtilInetTcpStream::GetPeerAddrPort(bool silent) {
  return QueryAddrPort(mrv_SysInetGetPeerName, silent);
}

mrv_CUtilStr mrv_CUtilInetTcpStream::GetLocalAddrPortStr(bool silent) {
  return mrv_CUtilInetAddrPortUtil::StrOfAddrPort(GetLocalAddrPort(silent));
}

mrv_CUtilStr mrv_CUtilInetTcpStream::GetPeerAddrPortStr(bool silent) {
  return mrv_CUtilInetAddrPortUtil::StrOfAddrPort(GetPeerAddrPort(silent));
}

// When not silent, a failure of the query that runs first closes the socket; the other then gives
// the zero address without a second report.
mrv_CUtilStr mrv_CUtilInetTcpStream::GetConStr(bool silent) {
  return GetLocalAddrPortStr(silent) + " " + GetPeerAddrPortStr(silent);
}
