/*
 * Wraps IPv4 TCP and UDP sockets, name lookup and the list of the host's own addresses in calls
 * that return 0 on success. A failure is an errno value, a negative lookup code or
 * c_mrvSysInetClosed, and mrv_SysInetAllocErrorText turns each of them into text. Addresses and
 * ports are in host byte order for callers and are swapped only next to the system calls. The
 * creating calls first mark the result as no socket, then make and set up a descriptor, and finish
 * in Hand, which either passes it on or closes it. On a non-blocking socket, accepting, receiving
 * or sending that would have to wait returns 0 with an empty result, so callers must look at the
 * outputs as well as the code.
 */
#include "sys/sys_inet.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "sys/sys_alloc.h"
#include "sys/sys_file.h"

namespace {

// IPv4 and UDP headers leave this much of the 16-bit length to the payload.
constexpr int c_maxUdpPayload = 65535 - 20 - 8;

int FdOf(mrv_SysInetSocket sock) { return static_cast<int>(sock); }
mrv_SysInetSocket SocketOf(int fd) { return static_cast<mrv_SysInetSocket>(fd); }

// The system call is written inside the argument, so errno is read directly after it, before
// another call can change it.
int ResultOf(bool ok) { return ok ? 0 : errno; }

bool WouldBlock(int code) { return code == EAGAIN || code == EWOULDBLOCK; }

sockaddr_in SockAddrOf(uint32_t addr, uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(addr);
  sa.sin_port = htons(port);
  return sa;
}

void TakeSockAddr(const sockaddr_in& sa, uint32_t& addr, uint16_t& port) {
  addr = ntohl(sa.sin_addr.s_addr);
  port = ntohs(sa.sin_port);
}

// glibc's lookup codes are negative already; elsewhere they are small
// positive numbers that would read as errno values.
int LookupCodeOf(int eai) {
  // EAI_SYSTEM means that the real reason is in errno, so this result is a positive errno value
  // and not a lookup code.
  if (eai == EAI_SYSTEM) return errno;
  return eai < 0 ? eai : -eai;
}
// Undoes LookupCodeOf for gai_strerror; the sign of EAI_NONAME tells which of the two numberings
// the C library uses.
int EaiOf(int code) { return EAI_NONAME < 0 ? code : -code; }

// RFC 6761: "invalid" and the names under it never resolve, and resolvers
// answer so at once.
bool IsInvalidDomain(const char* name) {
  size_t len = std::strlen(name);
  // A final dot only marks the name as fully qualified, so "host.invalid." is treated like
  // "host.invalid".
  if (len > 0 && name[len - 1] == '.') --len;
  constexpr size_t c_len = sizeof "invalid" - 1;
  if (len < c_len || strncasecmp(name + len - c_len, "invalid", c_len) != 0) return false;
  // The match must start at a label: "foo.invalid" (11 - 7 - 1 = 3, a dot) qualifies, "notinvalid"
  // (index 2, a "t") does not. Testing for equal lengths first keeps the index from wrapping below
  // 0.
  return len == c_len || name[len - c_len - 1] == '.';
}

int SetBufSize(int fd, int option, int size) {
  // 0 keeps the system's default size.
  if (size == 0) return 0;
  return ResultOf(setsockopt(fd, SOL_SOCKET, option, &size, sizeof size) == 0);
}

int SetBufSizes(int fd, int sendBuf, int recvBuf) {
  const int code = SetBufSize(fd, SO_SNDBUF, sendBuf);
  return code != 0 ? code : SetBufSize(fd, SO_RCVBUF, recvBuf);
}

// A socket of type with its buffer sizes; on failure fd stays -1.
int NewSocket(int type, int sendBuf, int recvBuf, int& fd) {
  fd = -1;
  if (sendBuf < 0 || recvBuf < 0) return EINVAL;
  const int made = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (made < 0) return errno;
  // The sizes are set before connect or listen because TCP settles its window scaling during the
  // handshake.
  const int code = SetBufSizes(made, sendBuf, recvBuf);
  if (code != 0) {
    close(made);
    return code;
  }
  fd = made;
  return 0;
}

// An interrupted connect goes on in the background: wait for its outcome.
int ConnectFd(int fd, const sockaddr_in& sa) {
  if (connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) return 0;
  // The socket is still blocking here, since NewSocket sets no O_NONBLOCK; EINTR is therefore the
  // one case where the connection is still under way.
  if (errno != EINTR) return errno;
  pollfd p{fd, POLLOUT, 0};
  while (poll(&p, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  // Becoming writable only says that the attempt has ended; SO_ERROR holds its outcome, 0 when
  // connected.
  int error = 0;
  socklen_t len = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return errno;
  return error;
}

int BindFd(int fd, uint32_t addr, uint16_t port) {
  // Port 0 lets the kernel pick a free port, which mrv_SysInetGetSockName can then report.
  const sockaddr_in sa = SockAddrOf(addr, port);
  return ResultOf(bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0);
}

int ListenFd(int fd, uint32_t addr, uint16_t port, bool reuseAddr) {
  const int on = 1;
  // This has to come before the bind, which is the call that checks whether the address may be
  // reused.
  if (reuseAddr && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return errno;
  const int code = BindFd(fd, addr, port);
  return code != 0 ? code : ResultOf(listen(fd, SOMAXCONN) == 0);
}

// The socket holds fd when code is 0; otherwise fd is closed.
int Hand(int code, int fd, mrv_SysInetSocket& sock) {
  if (code != 0) {
    close(fd);
    return code;
  }
  sock = SocketOf(fd);
  return 0;
}

typedef int (*NameQuery)(int, sockaddr*, socklen_t*);

int QueryName(NameQuery query, mrv_SysInetSocket sock, uint32_t& addr, uint16_t& port) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (query(FdOf(sock), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return errno;
  // A socket of another family is refused before addr and port are touched.
  if (sa.sin_family != AF_INET) return EAFNOSUPPORT;
  TakeSockAddr(sa, addr, port);
  return 0;
}

// Non-loopback addresses first, each group in the order of the interfaces.
int CollectHostAddrs(std::vector<uint32_t>& addrs) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return errno;
  std::vector<uint32_t> loopback;
  for (const ifaddrs* p = list; p; p = p->ifa_next) {
    // An interface may come without an address, so the null test must precede the look at the
    // family. Interfaces that are down are left out.
    if (!p->ifa_addr || p->ifa_addr->sa_family != AF_INET || !(p->ifa_flags & IFF_UP)) continue;
    const uint32_t addr = ntohl(reinterpret_cast<const sockaddr_in*>(p->ifa_addr)->sin_addr.s_addr);
    (p->ifa_flags & IFF_LOOPBACK ? loopback : addrs).push_back(addr);
  }
  freeifaddrs(list);
  // With interfaces lo, eth0 and eth1 in that order, the result is eth0, eth1, lo;
  // ResolveLocalHost relies on this by taking the first.
  addrs.insert(addrs.end(), loopback.begin(), loopback.end());
  return 0;
}

int ResolveLocalHost(uint32_t& addr) {
  std::vector<uint32_t> addrs;
  const int code = CollectHostAddrs(addrs);
  if (code != 0) return code;
  if (addrs.empty()) return EADDRNOTAVAIL;
  addr = addrs.front();
  return 0;
}

const char* TextOfCode(int code) {
  // Tested before the sign, so this code never reaches gai_strerror. A null result tells the
  // caller to treat the code as an errno value.
  if (code == c_mrvSysInetClosed) return "Connection closed by peer";
  return code < 0 ? gai_strerror(EaiOf(code)) : nullptr;
}

char* NewArrayText(const char* text) {
  const size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(mrv_SysNewArrayFunc(size));
  std::memcpy(copy, text, size);
  return copy;
}

}  // namespace

int mrv_SysInetResolve(uint32_t& addr, const char* name) {
  // No name means this host: its first non-loopback address, or a loopback one when there is no
  // other.
  if (name == nullptr || name[0] == 0) return ResolveLocalHost(addr);
  if (IsInvalidDomain(name)) return LookupCodeOf(EAI_NONAME);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int eai = getaddrinfo(name, nullptr, &hints, &found);
  if (eai != 0) return LookupCodeOf(eai);
  // A successful lookup has at least one entry, and the AF_INET hint makes the cast valid. Further
  // addresses of the name are ignored.
  addr = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  freeaddrinfo(found);
  return 0;
}

int mrv_SysInetGetHostAddrArray(int& cnt, uint32_t*& addrs) {
  cnt = 0;
  addrs = nullptr;
  std::vector<uint32_t> found;
  const int code = CollectHostAddrs(found);
  // A host without addresses is a success with a count of 0 and a null array.
  if (code != 0 || found.empty()) return code;
  const size_t bytes = found.size() * sizeof(uint32_t);
  // Allocated with mrv_SysMallocFunc, so the caller's matching release is mrv_SysFreeFunc.
  addrs = static_cast<uint32_t*>(mrv_SysMallocFunc(bytes));
  std::memcpy(addrs, found.data(), bytes);
  cnt = static_cast<int>(found.size());
  return 0;
}

// errno texts come from the file layer, which has them already.
char* mrv_SysInetAllocErrorText(int code) {
  if (const char* text = TextOfCode(code)) return NewArrayText(text);
  // This text comes from mrv_SysMallocFunc, while the other branch returns an array allocation.
  // Copying it gives callers one way to free either result.
  char* text = mrv_SysFileAllocErrorText(code);
  char* copy = NewArrayText(text);
  mrv_SysFreeFunc(text);
  return copy;
}

int mrv_SysInetCreateTcpConnect(mrv_SysInetSocket& sock, int sendBuf, int recvBuf, uint32_t addr,
                                uint16_t port) {
  sock = c_mrvSysInetNoSocket;
  int fd = -1;
  const int code = NewSocket(SOCK_STREAM, sendBuf, recvBuf, fd);
  if (code != 0) return code;
  return Hand(ConnectFd(fd, SockAddrOf(addr, port)), fd, sock);
}

int mrv_SysInetCreateTcpListen(mrv_SysInetSocket& sock, int sendBuf, int recvBuf, uint32_t addr,
                               uint16_t port, bool reuseAddr) {
  sock = c_mrvSysInetNoSocket;
  int fd = -1;
  const int code = NewSocket(SOCK_STREAM, sendBuf, recvBuf, fd);
  if (code != 0) return code;
  return Hand(ListenFd(fd, addr, port, reuseAddr), fd, sock);
}

int mrv_SysInetAccept(mrv_SysInetSocket listen, mrv_SysInetSocket& sock, int sendBuf, int recvBuf) {
  sock = c_mrvSysInetNoSocket;
  // Checked before accepting, because a refusal afterwards would drop a connection already taken
  // from the queue.
  if (sendBuf < 0 || recvBuf < 0) return EINVAL;
  int fd;
  do {
    // On Linux the new socket does not inherit O_NONBLOCK from the listener, so it starts out
    // blocking.
    fd = accept4(FdOf(listen), nullptr, nullptr, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  // With nobody waiting, a non-blocking listener gives 0 and sock stays c_mrvSysInetNoSocket.
  if (fd < 0) return WouldBlock(errno) ? 0 : errno;
  return Hand(SetBufSizes(fd, sendBuf, recvBuf), fd, sock);
}

int mrv_SysInetCreateUdp(mrv_SysInetSocket& sock, int sendBuf, int recvBuf, uint32_t addr,
                         uint16_t port) {
  sock = c_mrvSysInetNoSocket;
  int fd = -1;
  const int code = NewSocket(SOCK_DGRAM, sendBuf, recvBuf, fd);
  if (code != 0) return code;
  return Hand(BindFd(fd, addr, port), fd, sock);
}

// No retry on EINTR: the descriptor is released by then (see sys_file.cpp).
int mrv_SysInetDestroy(mrv_SysInetSocket sock) { return ResultOf(close(FdOf(sock)) == 0); }

int mrv_SysInetSetBlocking(mrv_SysInetSocket sock, bool blocking) {
  const int flags = fcntl(FdOf(sock), F_GETFL);
  if (flags < 0) return errno;
  // Only this one bit changes; the other status flags are written back as they were read.
  const int wanted = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
  return wanted == flags ? 0 : ResultOf(fcntl(FdOf(sock), F_SETFL, wanted) == 0);
}

int mrv_SysInetSetNoDelay(mrv_SysInetSocket sock, bool noDelay) {
  const int on = noDelay ? 1 : 0;
  return ResultOf(setsockopt(FdOf(sock), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0);
}

int mrv_SysInetIsAvail(mrv_SysInetSocket sock, bool& avail) {
  // poll skips a negative descriptor without a word.
  if (FdOf(sock) < 0) return EBADF;
  pollfd p{FdOf(sock), POLLIN, 0};
  int n;
  do {
    n = poll(&p, 1, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return errno;
  if (p.revents & POLLNVAL) return EBADF;
  // poll reports POLLHUP and POLLERR unasked. They count as available because a receive would then
  // return at once, with the end or the error.
  avail = (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  return 0;
}

int mrv_SysInetGetSockName(mrv_SysInetSocket sock, uint32_t& addr, uint16_t& port) {
  return QueryName(getsockname, sock, addr, port);
}

int mrv_SysInetGetPeerName(mrv_SysInetSocket sock, uint32_t& addr, uint16_t& port) {
  return QueryName(getpeername, sock, addr, port);
}

int mrv_SysInetRecv(mrv_SysInetSocket sock, int& received, int size, void* data) {
  received = 0;
  // A receive of 0 bytes returns 0 and would be mistaken below for a closed connection.
  if (size <= 0) return size < 0 ? EINVAL : 0;
  ssize_t n;
  do {
    n = recv(FdOf(sock), data, static_cast<size_t>(size), 0);
  } while (n < 0 && errno == EINTR);
  if (n == 0) return c_mrvSysInetClosed;
  if (n < 0) return WouldBlock(errno) ? 0 : errno;
  received = static_cast<int>(n);
  return 0;
}

int mrv_SysInetSend(mrv_SysInetSocket sock, int& sent, int size, const void* data) {
  sent = 0;
  if (size <= 0) return size < 0 ? EINVAL : 0;
  ssize_t n;
  do {
    // Without MSG_NOSIGNAL, sending on a broken connection raises SIGPIPE, which ends the process
    // by default.
    n = send(FdOf(sock), data, static_cast<size_t>(size), MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n >= 0) {
    // This may be less than size: if the kernel takes 600 of 1000 bytes, sent is 600 and the
    // caller must send the other 400.
    sent = static_cast<int>(n);
    return 0;
  }
  if (WouldBlock(errno)) return 0;
  return errno == EPIPE || errno == ECONNRESET ? c_mrvSysInetClosed : errno;
}

int mrv_SysInetGetMaxMsgSize(mrv_SysInetSocket sock, int& size) {
  int type = 0;
  socklen_t len = sizeof type;
  // The query only checks that the handle is a socket; the size reported is 65535 - 20 - 8 = 65507
  // whatever the type.
  if (getsockopt(FdOf(sock), SOL_SOCKET, SO_TYPE, &type, &len) != 0) return errno;
  size = c_maxUdpPayload;
  return 0;
}

int mrv_SysInetRecvFrom(mrv_SysInetSocket sock, uint32_t& addr, uint16_t& port, int& received,
                        int size, void* data) {
  received = 0;
  if (size < 0) return EINVAL;
  sockaddr_in sa{};
  iovec io{data, static_cast<size_t>(size)};
  // recvmsg is used because its msg_flags tell whether the datagram was cut off.
  msghdr msg{};
  msg.msg_name = &sa;
  msg.msg_namelen = sizeof sa;
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  ssize_t n;
  do {
    n = recvmsg(FdOf(sock), &msg, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    if (!WouldBlock(errno)) return errno;
    // Nothing has arrived. An empty datagram also gives received 0, but with its sender's address
    // and port.
    addr = 0;
    port = 0;
    return 0;
  }
  TakeSockAddr(sa, addr, port);
  received = static_cast<int>(n);
  // On EMSGSIZE the outputs are still set: a 1500-byte datagram read into 1000 bytes gives
  // received 1000 and its sender, and the other 500 bytes are lost.
  return msg.msg_flags & MSG_TRUNC ? EMSGSIZE : 0;
}

int mrv_SysInetSendTo(mrv_SysInetSocket sock, uint32_t addr, uint16_t port, bool& sent, int size,
                      const void* data) {
  sent = false;
  if (size < 0) return EINVAL;
  const sockaddr_in sa = SockAddrOf(addr, port);
  ssize_t n;
  do {
    n = sendto(FdOf(sock), data, static_cast<size_t>(size), MSG_NOSIGNAL,
               reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
  } while (n < 0 && errno == EINTR);
  // Returning 0 with sent false means there was no room now, and the caller may try again later.
  if (n < 0) return WouldBlock(errno) ? 0 : errno;
  // A datagram goes out whole or not at all, so a flag is enough where mrv_SysInetSend needs a
  // count.
  sent = true;
  return 0;
}
