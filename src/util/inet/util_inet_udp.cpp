/*
 * Sends and receives datagrams over one bound socket. The public Blk and Poll calls lead to
 * RecvMsg and SendMsg, which set the mode, make one platform call and turn its code into a bool
 * through Check. Check reports but does not close, so the socket survives a failed call. Apart
 * from SetBlocking, the methods do not test for an open socket themselves and rely on the code
 * that the platform call returns.
 */
#include "util/inet/util_inet_udp.h"

#include <utility>

#include "util/base/util_msgutil.h"

namespace {

// Infos: context info, name, failure code, its text; the code follows.
constexpr char c_codeWorking[] = "util/inet/util_inet_udp.socket_working.";
constexpr char c_templWorking[] = "UDP \"[1]\": Socket error [2]: [#3]";

}  // namespace

mrv_CUtilInetUdp::mrv_CUtilInetUdp(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                                   const mrv_CUtilStr& name, int option1, int option2,
                                   const mrv_CUtilInetAddrPort& addrPort)
    : m_handler(handler), m_info(info), m_name(name) {
  mrv_SysInetSocket handle = c_mrvSysInetNoSocket;
  const int code = mrv_SysInetCreateUdp(handle, option1, option2, addrPort.Addr, addrPort.Port);
  m_socket.Assign(handle);
  // After a failure name and info stay as they were given, even if empty.
  if (!Check(code)) return;
  if (m_name.IsEmpty()) m_name = GetAddrPortStr(true);
  // This has to follow the line for the name: with both empty, both become the bound address,
  // while in the other order info would copy an empty name.
  if (m_info.IsEmpty()) m_info = m_name;
}

// Handler, info and name are copied, so the source keeps them and loses only its socket.
// m_blocking goes along because it describes the mode of the socket that moves.
mrv_CUtilInetUdp::mrv_CUtilInetUdp(mrv_CUtilInetUdp&& other) noexcept
    : mrv_CUtilPtrBase(),
      m_handler(other.m_handler),
      m_info(other.m_info),
      m_name(other.m_name),
      m_blocking(other.m_blocking),
      m_socket(std::move(other.m_socket)) {}

mrv_CUtilInetUdp& mrv_CUtilInetUdp::operator=(mrv_CUtilInetUdp&& other) noexcept {
  if (this == &other) return *this;
  m_handler = other.m_handler;
  m_info = other.m_info;
  m_name = other.m_name;
  // Without this, SetBlocking could take the new socket to be in the wanted mode already and skip
  // a change it needs.
  m_blocking = other.m_blocking;
  // Closes the socket held so far before taking over the other one.
  m_socket = std::move(other.m_socket);
  return *this;
}

mrv_CUtilInetUdp::~mrv_CUtilInetUdp() = default;

void mrv_CUtilInetUdp::SetBlocking(bool blocking) {
  if (blocking == m_blocking || !m_socket.IsOpen()) return;
  if (mrv_SysInetSetBlocking(m_socket.Get(), blocking) == 0) m_blocking = blocking;
}

bool mrv_CUtilInetUdp::Check(int code) {
  if (code == 0) return true;
  // Without a handler this throws, so callers see false only when a handler took the report and
  // returned.
  mrv_UtilMsgReportOrThrow(
      m_handler.Get(),
      mrv_detail::InetMsgOfError(c_codeWorking, c_templWorking, {m_info, m_name}, code));
  return false;
}

mrv_CUtilInetAddrPort mrv_CUtilInetUdp::GetAddrPort(bool silent) {
  mrv_CUtilInetAddrPort addrPort;
  const int code = mrv_SysInetGetSockName(m_socket.Get(), addrPort.Addr, addrPort.Port);
  if (code == 0) return addrPort;
  // Called for the report alone; the zero address below is the answer either way.
  if (!silent) Check(code);
  return {};
}

mrv_CUtilStr mrv_CUtilInetUdp::GetAddrPortStr(bool silent) {
  return mrv_CUtilInetAddrPortUtil::StrOfAddrPort(GetAddrPort(silent));
}

int mrv_CUtilInetUdp::GetMaxMsgSize() {
  int size = 0;
  return Check(mrv_SysInetGetMaxMsgSize(m_socket.Get(), size)) ? size : 0;
}

bool mrv_CUtilInetUdp::RecvMsg(bool blocking, mrv_CUtilInetAddrPort& from, int& received,
                               int bufSize, unsigned char* buf) {
  // The receive call has no parameter for waiting, so the socket's mode decides it and has to be
  // set first.
  SetBlocking(blocking);
  return Check(mrv_SysInetRecvFrom(m_socket.Get(), from.Addr, from.Port, received, bufSize, buf));
}

bool mrv_CUtilInetUdp::RecvMsgBlk(mrv_CUtilInetAddrPort& from, int& received, int bufSize,
                                  unsigned char* buf) {
  return RecvMsg(true, from, received, bufSize, buf);
}

bool mrv_CUtilInetUdp::RecvMsgPoll(mrv_CUtilInetAddrPort& from, int& received, int bufSize,
                                   unsigned char* buf) {
  return RecvMsg(false, from, received, bufSize, buf);
}

// Whether the system took the datagram at once does not matter: the socket
// blocks, so it waited for room.
bool mrv_CUtilInetUdp::SendMsg(const mrv_CUtilInetAddrPort& to, int size,
                               const unsigned char* data) {
  // Polling and sending in turn costs two mode changes a round: RecvMsgPoll sets non-blocking, and
  // this sets blocking again.
  SetBlocking(true);
  bool sent = false;
  return Check(mrv_SysInetSendTo(m_socket.Get(), to.Addr, to.Port, sent, size, data));
}

bool mrv_CUtilInetUdp::SendMsgBlk(const mrv_CUtilInetAddrPort& to, int size,
                                  const unsigned char* data) {
  return SendMsg(to, size, data);
}

bool mrv_CUtilInetUdp::SendMsgPoll(const mrv_CUtilInetAddrPort& to, int size,
                                   const unsigned char* data) {
  return SendMsg(to, size, data);
}
