#pragma once

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/inet/util_inet_socket.h"
#include "util/stream/util_addrport.h"

// A UDP socket bound to a local address that sends and receives whole
// datagrams. Socket errors are reported (thrown as mrv_CUtilMsg without a
// handler) and leave the socket open. One thread at a time. The socket
// options go to the platform layer unchanged (there: the sizes of the send
// and receive buffers, 0 for the system's).
class MRV_UTIL_API mrv_CUtilInetUdp : public mrv_CUtilPtrBase {
 public:
  // Port 0 lets the system pick one. Once bound, an empty name becomes the
  // address bound and then an empty info the name.
  mrv_CUtilInetUdp(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info, const mrv_CUtilStr& name,
                   int option1, int option2, const mrv_CUtilInetAddrPort& addrPort);
  // Moving takes the socket over and leaves the source without one.
  mrv_CUtilInetUdp(mrv_CUtilInetUdp&& other) noexcept;
  mrv_CUtilInetUdp& operator=(mrv_CUtilInetUdp&& other) noexcept;
  ~mrv_CUtilInetUdp() override;

  mrv_CUtilStr GetName() const { return m_name; }
  void SetName(const mrv_CUtilStr& name) { m_name = name; }
  void Close() { m_socket.Destroy(); }

  // (0, 0) when the query failed, which is reported unless silent.
  mrv_CUtilInetAddrPort GetAddrPort(bool silent);
  mrv_CUtilStr GetAddrPortStr(bool silent);
  // The largest datagram; 0 after a failure.
  int GetMaxMsgSize();

  // One datagram into buf and its sender; false after a reported failure.
  // A datagram longer than bufSize is such a failure (the platform layer
  // fills buf and drops the rest). Blk waits for one; Poll returns at once,
  // with received 0 and sender (0, 0) when there is none.
  bool RecvMsgBlk(mrv_CUtilInetAddrPort& from, int& received, int bufSize, unsigned char* buf);
  bool RecvMsgPoll(mrv_CUtilInetAddrPort& from, int& received, int bufSize, unsigned char* buf);
  // One datagram; false after a reported failure. Both wait for room.
  bool SendMsgBlk(const mrv_CUtilInetAddrPort& to, int size, const unsigned char* data);
  bool SendMsgPoll(const mrv_CUtilInetAddrPort& to, int size, const unsigned char* data);

 private:
  // Failures of the mode are left to the transfer that follows.
  void SetBlocking(bool blocking);
  // False, with the report, for a failure code.
  bool Check(int code);
  bool RecvMsg(bool blocking, mrv_CUtilInetAddrPort& from, int& received, int bufSize,
               unsigned char* buf);
  bool SendMsg(const mrv_CUtilInetAddrPort& to, int size, const unsigned char* data);

  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
  mrv_CUtilStr m_info;
  mrv_CUtilStr m_name;
  // The mode last set on the socket; new sockets block.
  bool m_blocking = true;
  mrv_CUtilInetSocket m_socket;
};
