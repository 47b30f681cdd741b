#pragma once

#include <cstdint>

#include "sys/sys_config.h"

// IPv4 sockets. A handle is the socket's descriptor as an unsigned 32-bit
// value; c_mrvSysInetNoSocket (all bits set) means no socket, and a call
// given it fails with EBADF. Addresses are in host order with the first
// number of the dotted form in the top byte (127.0.0.1 is 0x7F000001), ports
// in host order.
//
// Every call returns 0 or an errno value, with two exceptions: a failed
// name lookup gives the negative code of getaddrinfo, and receive and send
// give c_mrvSysInetClosed for a connection the peer closed. Interrupted
// calls are resumed. Sockets are not inherited by child processes, and no
// send raises SIGPIPE.
//
// The two options of the create and accept calls are the sizes in bytes of
// the socket's send and receive buffers (the system may round them); 0
// keeps the system's size, a negative size fails with EINVAL.
typedef uint32_t mrv_SysInetSocket;
constexpr mrv_SysInetSocket c_mrvSysInetNoSocket = 0xFFFFFFFFu;
// The peer closed the connection; no errno value has it.
constexpr int c_mrvSysInetClosed = 10101;

// The address of a host name or of a dotted address; on failure addr stays
// as it was. The empty name stands for this host: the first address that
// mrv_SysInetGetHostAddrArray lists (EADDRNOTAVAIL when there is none).
// Names in the reserved domain "invalid" fail at once, without a lookup.
MRV_SYS_API int mrv_SysInetResolve(uint32_t& addr, const char* name);
// This host's addresses: those of its interfaces that are up, loopback
// addresses last, read from the interfaces themselves (no name lookup). The
// array comes from mrv_SysMallocFunc, null for none; the caller frees it
// with mrv_SysFreeFunc.
MRV_SYS_API int mrv_SysInetGetHostAddrArray(int& cnt, uint32_t*& addrs);
// The text of a code of this family (never null), from mrv_SysNewArrayFunc;
// the caller frees it with mrv_SysDeleteArrayFunc.
[[nodiscard]] MRV_SYS_API char* mrv_SysInetAllocErrorText(int code);

// The socket of each create and accept call is blocking. On failure the
// socket is c_mrvSysInetNoSocket.
//
// A connected TCP socket; waits until the connection is made or refused.
MRV_SYS_API int mrv_SysInetCreateTcpConnect(mrv_SysInetSocket& sock, int sendBuf, int recvBuf,
                                            uint32_t addr, uint16_t port);
// A listening TCP socket (port 0: one the system picks). With reuseAddr it
// binds while connections of an earlier listener on the port still close.
MRV_SYS_API int mrv_SysInetCreateTcpListen(mrv_SysInetSocket& sock, int sendBuf, int recvBuf,
                                           uint32_t addr, uint16_t port, bool reuseAddr);
// The next connection of a listening socket; a non-blocking one without a
// waiting connection gives 0 and no socket.
MRV_SYS_API int mrv_SysInetAccept(mrv_SysInetSocket listen, mrv_SysInetSocket& sock, int sendBuf,
                                  int recvBuf);
// A UDP socket bound to addr and port.
MRV_SYS_API int mrv_SysInetCreateUdp(mrv_SysInetSocket& sock, int sendBuf, int recvBuf,
                                     uint32_t addr, uint16_t port);
// Closes the socket, also when the call reports a failure.
MRV_SYS_API int mrv_SysInetDestroy(mrv_SysInetSocket sock);

MRV_SYS_API int mrv_SysInetSetBlocking(mrv_SysInetSocket sock, bool blocking);
// TCP: segments leave at once instead of waiting to fill.
MRV_SYS_API int mrv_SysInetSetNoDelay(mrv_SysInetSocket sock, bool noDelay);
// Whether a receive or an accept would not wait now: data, a connection,
// the peer's close or an error is pending.
MRV_SYS_API int mrv_SysInetIsAvail(mrv_SysInetSocket sock, bool& avail);
MRV_SYS_API int mrv_SysInetGetSockName(mrv_SysInetSocket sock, uint32_t& addr, uint16_t& port);
MRV_SYS_API int mrv_SysInetGetPeerName(mrv_SysInetSocket sock, uint32_t& addr, uint16_t& port);

// Up to size bytes of a connection into data; received is the count (0 on
// failure). A blocking socket waits for at least one byte; a non-blocking
// one without data gives 0 with received 0. The end of the connection gives
// c_mrvSysInetClosed.
MRV_SYS_API int mrv_SysInetRecv(mrv_SysInetSocket sock, int& received, int size, void* data);
// Up to size bytes of data onto a connection; sent is the count. A
// non-blocking socket without room gives 0 with sent 0. A connection that
// the peer closed or reset gives c_mrvSysInetClosed.
MRV_SYS_API int mrv_SysInetSend(mrv_SysInetSocket sock, int& sent, int size, const void* data);

// The largest payload of one datagram.
MRV_SYS_API int mrv_SysInetGetMaxMsgSize(mrv_SysInetSocket sock, int& size);
// One datagram into data and its sender. A non-blocking socket without one
// gives 0 with received 0 and sender 0, port 0. A datagram longer than size
// fills data and fails with EMSGSIZE; the rest of it is lost.
MRV_SYS_API int mrv_SysInetRecvFrom(mrv_SysInetSocket sock, uint32_t& addr, uint16_t& port,
                                    int& received, int size, void* data);
// One datagram; sent is false when a non-blocking socket had no room for
// it, which is no failure.
MRV_SYS_API int mrv_SysInetSendTo(mrv_SysInetSocket sock, uint32_t addr, uint16_t port, bool& sent,
                                  int size, const void* data);
