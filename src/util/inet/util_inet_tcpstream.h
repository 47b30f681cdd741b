#pragma once

#include <cstdint>

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/inet/util_inet_socket.h"
#include "util/stream/util_addrport.h"
#include "util/stream/util_readahead.h"
#include "util/stream/util_stream.h"

class mrv_CUtilInetTcpListen;

// One TCP connection as a stream, made by connecting or by
// mrv_CUtilInetTcpListen::Accept. It reads and writes only: positions and
// sizes are fatal errors. A socket error or the peer's close is reported
// and closes the connection; from then on reads deliver zeros, the rest does
// nothing and IsEnd is true. There is no reconnect. One thread at a time.
//
// The two socket options go to the platform layer unchanged (there: the
// sizes of the send and receive buffers, 0 for the system's).
class MRV_UTIL_API mrv_CUtilInetTcpStream : public mrv_CUtilStream, public mrv_CUtilStreamArriving {
 public:
  // Waits until connected. An empty name becomes the connection's text
  // (GetConStr), or the address asked for when the connection failed.
  mrv_CUtilInetTcpStream(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                         const mrv_CUtilStr& name, int option1, int option2,
                         const mrv_CUtilInetAddrPort& addrPort);
  ~mrv_CUtilInetTcpStream() override;

  mrv_CUtilStr GetName() override { return m_name; }
  bool IsValid() override { return m_socket.IsOpen(); }
  void Close() override;
  // Waits until all size bytes have come.
  void Read(int size, unsigned char* data) override;
  // Sends until all size bytes are sent.
  void Write(int size, const unsigned char* data) override;
  // Neither waits: what the connection has or takes at once, maybe 0.
  int ReadPartial(int size, unsigned char* data) override;
  int WritePartial(int size, const unsigned char* data) override;
  int64_t GetPos() override;
  void SetPos(int64_t pos) override;
  int64_t GetSize() override;
  void Truncate() override;
  int64_t GetRest() override;
  // Nothing to read at the moment (not the end of the connection).
  bool IsEnd() override;
  void Flush() override {}

  void SetNoDelay(bool flag);
  // (0, 0) without a connection or when the query failed, which is reported
  // unless silent.
  mrv_CUtilInetAddrPort GetLocalAddrPort(bool silent);
  mrv_CUtilInetAddrPort GetPeerAddrPort(bool silent);
  mrv_CUtilStr GetLocalAddrPortStr(bool silent);
  mrv_CUtilStr GetPeerAddrPortStr(bool silent);
  // Local address, a space, peer address.
  mrv_CUtilStr GetConStr(bool silent);

  void SetName(const mrv_CUtilStr& name) { m_name = name; }
  void SetInfo(const mrv_CUtilStr& info) { m_info = info; }
  mrv_CUtilStr GetInfo() const { return m_info; }
  void SetMsgHandler(mrv_CUtilMsgHandler* handler) { m_handler = handler; }
  mrv_CUtilPtr<mrv_CUtilMsgHandler> GetMsgHandler() const { return m_handler; }

 private:
  friend class mrv_CUtilInetTcpListen;

  // An accepted connection: takes the socket, named by GetConStr.
  mrv_CUtilInetTcpStream(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                         mrv_CUtilInetSocket& socket);

  // Failures of the mode are left to the transfer that follows.
  void SetBlocking(bool blocking);
  // A result of a receive or a send: the close or the error reported.
  void Check(int code);
  void HandleSocketError(int code);
  void HandleClosed();
  [[noreturn]] void HandleNotPossible(const char* code, const char* templ);
  mrv_CUtilInetAddrPort QueryAddrPort(int (*query)(mrv_SysInetSocket, uint32_t&, uint16_t&),
                                      bool silent);

  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
  mrv_CUtilStr m_info;
  mrv_CUtilStr m_name;
  // The mode last set on the socket; new sockets block.
  bool m_blocking = true;
  mrv_CUtilInetSocket m_socket;
};
