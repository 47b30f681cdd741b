#pragma once

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/inet/util_inet_socket.h"
#include "util/inet/util_inet_tcpstream.h"
#include "util/stream/util_addrport.h"

// A listening TCP socket that hands out connections as streams. A socket
// error is reported and closes it; from then on IsAvail is false and Accept
// gives null. One thread at a time. The socket options are those of
// mrv_CUtilInetTcpStream.
class MRV_UTIL_API mrv_CUtilInetTcpListen : public mrv_CUtilPtrBase {
 public:
  // Port 0 lets the system pick one. An empty name becomes the address
  // actually bound, or the address asked for when that failed.
  mrv_CUtilInetTcpListen(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                         const mrv_CUtilStr& name, int option1, int option2,
                         const mrv_CUtilInetAddrPort& addrPort);
  ~mrv_CUtilInetTcpListen() override;

  mrv_CUtilStr GetName() const { return m_name; }
  bool IsValid() const { return m_socket.IsOpen(); }
  mrv_CUtilPtr<mrv_CUtilMsgHandler> GetMsgHandler() const { return m_handler; }
  void Close() { m_socket.Destroy(); }

  // A connection is waiting.
  bool IsAvail();
  // Waits for the next connection; it gets the listener's handler and info
  // and the options given here. Ask IsAvail first not to wait.
  mrv_CUtilPtr<mrv_CUtilInetTcpStream> Accept(int option1, int option2);

  // (0, 0) without a socket or when the query failed, which is reported
  // unless silent.
  mrv_CUtilInetAddrPort GetAddrPort(bool silent);
  mrv_CUtilStr GetAddrPortStr(bool silent);

 private:
  void HandleSocketError(int code);

  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
  mrv_CUtilStr m_info;
  mrv_CUtilStr m_name;
  // The mode last set on the socket.
  bool m_blocking = true;
  mrv_CUtilInetSocket m_socket;
};
