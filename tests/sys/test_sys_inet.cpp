/*
 * Exercises the socket calls with real TCP and UDP sockets on the loopback address. The fixture's
 * helpers create the sockets and register them for closing; listeners and UDP sockets are bound to
 * port 0, so the system picks a free port that PortOf reads back. One thread plays both sides, so
 * a test waits with WaitUntil and IsAvail before it accepts or receives. Outcomes are 0, an errno
 * value, a negative code for a failed name lookup, or c_mrvSysInetClosed when the peer is gone.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/inet_loopback.h"
#include "sys/sys_alloc.h"
#include "sys/sys_inet.h"

namespace {

std::string TextOf(int code) {
  char* text = mrv_SysInetAllocErrorText(code);
  std::string copy = text;
  mrv_SysDeleteArrayFunc(text);
  return copy;
}

// The socket value is the descriptor number itself, so tests can ask the kernel about it directly.
int FdOf(mrv_SysInetSocket sock) { return static_cast<int>(sock); }

// Reads the option from the kernel, which checks the setters without relying on the calls under
// test.
int IntOption(mrv_SysInetSocket sock, int level, int name) {
  int value = -1;
  socklen_t len = sizeof value;
  EXPECT_EQ(getsockopt(FdOf(sock), level, name, &value, &len), 0);
  return value;
}

// True on a listener means a connection is waiting; on a connected socket it means data or the
// peer's close can be received.
bool IsAvail(mrv_SysInetSocket sock) {
  bool avail = false;
  EXPECT_EQ(mrv_SysInetIsAvail(sock, avail), 0);
  return avail;
}

// The sockets of a test, closed at its end; Drop closes one earlier. A
// call that waits where it should not ends the program.
class SysInetTest : public testing::Test {
 protected:
  // Closing in the destructor also covers a test that an ASSERT left early.
  ~SysInetTest() override {
    for (mrv_SysInetSocket sock : sockets_) mrv_SysInetDestroy(sock);
  }

  // Only real sockets enter the list; a failed create is reported here and its value still
  // returned.
  mrv_SysInetSocket Keep(mrv_SysInetSocket sock) {
    EXPECT_NE(sock, c_mrvSysInetNoSocket);
    if (sock != c_mrvSysInetNoSocket) sockets_.push_back(sock);
    return sock;
  }
  // The socket must have come from Keep, as erase needs a found element. It leaves the list so
  // that the destructor does not close the same number again, which could by then belong to
  // another socket.
  void Drop(mrv_SysInetSocket sock) {
    sockets_.erase(std::find(sockets_.begin(), sockets_.end(), sock));
    EXPECT_EQ(mrv_SysInetDestroy(sock), 0);
  }

  mrv_SysInetSocket Listen(int sendBuf = 0, int recvBuf = 0) {
    mrv_SysInetSocket sock = c_mrvSysInetNoSocket;
    EXPECT_EQ(mrv_SysInetCreateTcpListen(sock, sendBuf, recvBuf, c_testLoopback, 0, true), 0);
    return Keep(sock);
  }
  static uint16_t PortOf(mrv_SysInetSocket sock) {
    uint32_t addr = 0;
    uint16_t port = 0;
    EXPECT_EQ(mrv_SysInetGetSockName(sock, addr, port), 0);
    return port;
  }
  // Returns before anyone accepts: the kernel completes the connection for the listening socket,
  // which lets one thread call Connect and then Accept.
  mrv_SysInetSocket Connect(uint16_t port, int sendBuf = 0, int recvBuf = 0) {
    mrv_SysInetSocket sock = c_mrvSysInetNoSocket;
    EXPECT_EQ(mrv_SysInetCreateTcpConnect(sock, sendBuf, recvBuf, c_testLoopback, port), 0);
    return Keep(sock);
  }
  mrv_SysInetSocket Accept(mrv_SysInetSocket listen, int sendBuf = 0, int recvBuf = 0) {
    // Waiting first makes sure that the accept finds a connection and does not block.
    EXPECT_TRUE(WaitUntil([&] { return IsAvail(listen); }));
    mrv_SysInetSocket sock = c_mrvSysInetNoSocket;
    EXPECT_EQ(mrv_SysInetAccept(listen, sock, sendBuf, recvBuf), 0);
    return Keep(sock);
  }
  // A connection over the loopback address, both sides with the buffers.
  void Pair(mrv_SysInetSocket& client, mrv_SysInetSocket& server, int bufSize = 0) {
    // The listener stays registered and open until the test ends, though only the two connected
    // sockets are handed out.
    const mrv_SysInetSocket listen = Listen();
    client = Connect(PortOf(listen), bufSize, bufSize);
    server = Accept(listen, bufSize, bufSize);
  }
  mrv_SysInetSocket Udp() {
    mrv_SysInetSocket sock = c_mrvSysInetNoSocket;
    EXPECT_EQ(mrv_SysInetCreateUdp(sock, 0, 0, c_testLoopback, 0), 0);
    return Keep(sock);
  }

  Watchdog watchdog_;
  std::vector<mrv_SysInetSocket> sockets_;
};

TEST(SysInet, ResolvesNamesAndDottedAddresses) {
  struct Case {
    const char* name;
    uint32_t addr;
  };
  for (const Case& c : {Case{"localhost", c_testLoopback}, Case{"127.0.0.1", c_testLoopback},
                        Case{"10.1.2.3", 0x0A010203}}) {
    SCOPED_TRACE(c.name);
    uint32_t addr = 0;
    EXPECT_EQ(mrv_SysInetResolve(addr, c.name), 0);
    EXPECT_EQ(addr, c.addr);
  }
}

// The reserved domain fails at once: nothing is asked of the network.
TEST(SysInet, NamesUnderInvalidFailWithoutALookup) {
  // Only the last label counts, in either case and with or without the closing dot.
  for (const char* name : {"host.invalid", "a.b.INVALID.", "invalid"}) {
    SCOPED_TRACE(name);
    uint32_t addr = 0x12345678;
    const int code = mrv_SysInetResolve(addr, name);
    // Lookup failures are negative, which keeps them apart from the positive errno values; the
    // text function turns them into the resolver's own message.
    EXPECT_LT(code, 0);
    EXPECT_EQ(addr, 0x12345678u);
    EXPECT_EQ(TextOf(code), gai_strerror(EAI_NONAME));
  }
}

TEST(SysInet, HostAddressesEndWithLoopbackAndTheEmptyNameIsTheFirst) {
  int cnt = 0;
  uint32_t* addrs = nullptr;
  ASSERT_EQ(mrv_SysInetGetHostAddrArray(cnt, addrs), 0);
  ASSERT_GT(cnt, 0);
  // The copy lets the allocated array be freed before the checks.
  const std::vector<uint32_t> all(addrs, addrs + cnt);
  mrv_SysFreeFunc(addrs);
  EXPECT_NE(std::find(all.begin(), all.end(), c_testLoopback), all.end());
  // The whole range 127.x.x.x is loopback, so the top byte decides.
  const auto isLoopback = [](uint32_t addr) { return addr >> 24 == 127; };
  // Every other address has to come before the loopback ones. This also holds on a machine that
  // has nothing but loopback.
  EXPECT_TRUE(
      std::is_partitioned(all.begin(), all.end(), [&](uint32_t a) { return !isLoopback(a); }));
  uint32_t local = 0;
  EXPECT_EQ(mrv_SysInetResolve(local, ""), 0);
  EXPECT_EQ(local, all.front());
}

TEST(SysInet, ErrorTexts) {
  // The closed code is no errno value and has a text of its own; errno values get the system's
  // text, and an unknown number still gets some text.
  EXPECT_EQ(TextOf(c_mrvSysInetClosed), "Connection closed by peer");
  EXPECT_EQ(TextOf(ECONNREFUSED), std::strerror(ECONNREFUSED));
  EXPECT_FALSE(TextOf(987654).empty());
}

TEST_F(SysInetTest, ConnectsAcceptsAndTransfers) {
  const mrv_SysInetSocket listen = Listen();
  uint32_t addr = 0;
  uint16_t port = 0;
  ASSERT_EQ(mrv_SysInetGetSockName(listen, addr, port), 0);
  EXPECT_EQ(addr, c_testLoopback);
  EXPECT_NE(port, 0);
  EXPECT_FALSE(IsAvail(listen));

  const mrv_SysInetSocket client = Connect(port);
  const mrv_SysInetSocket server = Accept(listen);
  uint32_t peerAddr = 0, localAddr = 0;
  uint16_t peerPort = 0, localPort = 0;
  ASSERT_EQ(mrv_SysInetGetPeerName(server, peerAddr, peerPort), 0);
  ASSERT_EQ(mrv_SysInetGetSockName(client, localAddr, localPort), 0);
  // What the server sees as its peer has to be the client's own end, in address and port.
  EXPECT_EQ(peerAddr, localAddr);
  EXPECT_EQ(peerPort, localPort);

  int sent = 0;
  ASSERT_EQ(mrv_SysInetSend(client, sent, 5, "hello"), 0);
  EXPECT_EQ(sent, 5);
  ASSERT_TRUE(WaitUntil([&] { return IsAvail(server); }));
  char buf[16] = {};
  int received = 0;
  // The receive returns with the 5 bytes that are there and does not wait for 16. No terminator is
  // sent, so the count limits the string.
  ASSERT_EQ(mrv_SysInetRecv(server, received, sizeof buf, buf), 0);
  EXPECT_EQ(std::string(buf, received), "hello");

  // Nothing is waiting: a non-blocking receive returns at once.
  ASSERT_EQ(mrv_SysInetSetBlocking(server, false), 0);
  // Starting at -1 shows that the call sets the count. Result 0 with count 0 means "nothing yet",
  // unlike a closed peer, which has its own code.
  received = -1;
  EXPECT_EQ(mrv_SysInetRecv(server, received, sizeof buf, buf), 0);
  EXPECT_EQ(received, 0);
}

// Without SIGPIPE suppressed the sends would end the test program.
TEST_F(SysInetTest, APeerThatClosedGivesClosedToReceiveAndSend) {
  mrv_SysInetSocket client, server;
  Pair(client, server);
  Drop(client);
  // The close of the peer makes the socket available although no data came.
  ASSERT_TRUE(WaitUntil([&] { return IsAvail(server); }));
  char buf[4];
  int received = -1;
  EXPECT_EQ(mrv_SysInetRecv(server, received, sizeof buf, buf), c_mrvSysInetClosed);
  EXPECT_EQ(received, 0);

  // The first sends may still go out; the peer's reset then ends them.
  int code = 0;
  EXPECT_TRUE(WaitUntil([&] {
    // A send that the kernel still accepts returns 0 and proves nothing, so it is repeated until
    // one fails.
    int sent = 0;
    code = mrv_SysInetSend(server, sent, 4, "data");
    return code != 0;
  }));
  EXPECT_EQ(code, c_mrvSysInetClosed);
}

TEST_F(SysInetTest, NonBlockingCallsThatWouldWaitSucceedWithNothingDone) {
  const mrv_SysInetSocket listen = Listen();
  ASSERT_EQ(mrv_SysInetSetBlocking(listen, false), 0);
  // A made-up value, to see that an accept with nothing waiting replaces it with
  // c_mrvSysInetNoSocket.
  mrv_SysInetSocket none = 1234;
  EXPECT_EQ(mrv_SysInetAccept(listen, none, 0, 0), 0);
  EXPECT_EQ(none, c_mrvSysInetNoSocket);

  // Small buffers fill soon when nobody reads.
  const mrv_SysInetSocket client = Connect(PortOf(listen), 4096, 4096);
  const mrv_SysInetSocket server = Accept(listen, 4096, 4096);
  ASSERT_EQ(mrv_SysInetSetBlocking(client, false), 0);
  // 65536 bytes at a time are far more than the 4096 asked for as buffer, so few rounds are
  // needed.
  static const std::vector<char> block(1 << 16, 'x');
  int sent = -1;
  // The -1 lets the loop start. A send may take part of the block, so only a count of 0 says that
  // the buffers are full; 10000 rounds bound the loop.
  for (int i = 0; i < 10000 && sent != 0; ++i) {
    ASSERT_EQ(mrv_SysInetSend(client, sent, static_cast<int>(block.size()), block.data()), 0);
  }
  EXPECT_EQ(sent, 0);
  EXPECT_TRUE(IsAvail(server));
}

TEST_F(SysInetTest, ConnectingToAClosedPortIsRefused) {
  const mrv_SysInetSocket listen = Listen();
  const uint16_t port = PortOf(listen);
  // Opening and closing a listener gives a port number on which nothing listens any more.
  Drop(listen);
  mrv_SysInetSocket sock = 1234;
  EXPECT_EQ(mrv_SysInetCreateTcpConnect(sock, 0, 0, c_testLoopback, port), ECONNREFUSED);
  EXPECT_EQ(sock, c_mrvSysInetNoSocket);
}

// The system may round a size up (Linux doubles it), never down.
TEST_F(SysInetTest, OptionsAreTheBufferSizes) {
  const mrv_SysInetSocket listen = Listen();
  // The send size comes first, then the receive size: the client asks for 32768 and 65536, the
  // server for the reverse.
  const mrv_SysInetSocket client = Connect(PortOf(listen), 1 << 15, 1 << 16);
  const mrv_SysInetSocket server = Accept(listen, 1 << 16, 1 << 15);
  EXPECT_GE(IntOption(client, SOL_SOCKET, SO_SNDBUF), 1 << 15);
  EXPECT_GE(IntOption(client, SOL_SOCKET, SO_RCVBUF), 1 << 16);
  EXPECT_GE(IntOption(server, SOL_SOCKET, SO_SNDBUF), 1 << 16);

  mrv_SysInetSocket sock = 1234;
  EXPECT_EQ(mrv_SysInetCreateTcpConnect(sock, -1, 0, c_testLoopback, PortOf(listen)), EINVAL);
  EXPECT_EQ(sock, c_mrvSysInetNoSocket);
  EXPECT_EQ(mrv_SysInetCreateUdp(sock, 0, -1, c_testLoopback, 0), EINVAL);
  // The one connection was accepted above, so none is waiting: the bad size has to be refused
  // before the call starts to wait for another.
  EXPECT_EQ(mrv_SysInetAccept(listen, sock, -1, 0), EINVAL);
}

TEST_F(SysInetTest, SocketsAreCloseOnExec) {
  mrv_SysInetSocket client, server;
  Pair(client, server);
  // Covers each way to get a socket: listening, connecting, accepting and UDP.
  for (mrv_SysInetSocket sock : {Listen(), client, server, Udp()}) {
    EXPECT_TRUE(fcntl(FdOf(sock), F_GETFD) & FD_CLOEXEC);
  }
}

TEST_F(SysInetTest, NoDelayAndBlockingModes) {
  mrv_SysInetSocket client, server;
  Pair(client, server);
  for (bool on : {true, false}) {
    ASSERT_EQ(mrv_SysInetSetNoDelay(client, on), 0);
    EXPECT_EQ(IntOption(client, IPPROTO_TCP, TCP_NODELAY) != 0, on);
    // Blocking is set to the opposite of on, so O_NONBLOCK has to equal on.
    ASSERT_EQ(mrv_SysInetSetBlocking(client, !on), 0);
    EXPECT_EQ((fcntl(FdOf(client), F_GETFL) & O_NONBLOCK) != 0, on);
  }
}

// Each call below, Destroy included, has to answer EBADF for the "no socket" value.
TEST(SysInet, NoSocketFailsWithEbadf) {
  const mrv_SysInetSocket none = c_mrvSysInetNoSocket;
  uint32_t addr = 0;
  uint16_t port = 0;
  bool flag = false;
  int n = 0;
  char buf[4] = {};
  mrv_SysInetSocket sock;
  EXPECT_EQ(mrv_SysInetSetBlocking(none, false), EBADF);
  EXPECT_EQ(mrv_SysInetSetNoDelay(none, true), EBADF);
  EXPECT_EQ(mrv_SysInetIsAvail(none, flag), EBADF);
  EXPECT_EQ(mrv_SysInetGetSockName(none, addr, port), EBADF);
  EXPECT_EQ(mrv_SysInetGetPeerName(none, addr, port), EBADF);
  EXPECT_EQ(mrv_SysInetRecv(none, n, 4, buf), EBADF);
  EXPECT_EQ(mrv_SysInetSend(none, n, 4, buf), EBADF);
  EXPECT_EQ(mrv_SysInetGetMaxMsgSize(none, n), EBADF);
  EXPECT_EQ(mrv_SysInetRecvFrom(none, addr, port, n, 4, buf), EBADF);
  EXPECT_EQ(mrv_SysInetSendTo(none, c_testLoopback, 9, flag, 4, buf), EBADF);
  EXPECT_EQ(mrv_SysInetAccept(none, sock, 0, 0), EBADF);
  EXPECT_EQ(mrv_SysInetDestroy(none), EBADF);
}

TEST_F(SysInetTest, UdpDatagramsBothWays) {
  const mrv_SysInetSocket a = Udp();
  const mrv_SysInetSocket b = Udp();
  struct Leg {
    mrv_SysInetSocket from, to;
    const char* text;
  };
  // The two texts differ in length, so a wrong count or a leftover byte shows in the second leg.
  for (const Leg& leg : {Leg{a, b, "ping"}, Leg{b, a, "pong!"}}) {
    SCOPED_TRACE(leg.text);
    bool sent = false;
    const int size = static_cast<int>(std::strlen(leg.text));
    ASSERT_EQ(mrv_SysInetSendTo(leg.from, c_testLoopback, PortOf(leg.to), sent, size, leg.text), 0);
    EXPECT_TRUE(sent);
    ASSERT_TRUE(WaitUntil([&] { return IsAvail(leg.to); }));
    char buf[16];
    int received = 0;
    uint32_t addr = 0;
    uint16_t port = 0;
    ASSERT_EQ(mrv_SysInetRecvFrom(leg.to, addr, port, received, sizeof buf, buf), 0);
    EXPECT_EQ(std::string(buf, received), leg.text);
    EXPECT_EQ(addr, c_testLoopback);
    EXPECT_EQ(port, PortOf(leg.from));
  }
  int max = 0;
  EXPECT_EQ(mrv_SysInetGetMaxMsgSize(a, max), 0);
  // The largest IPv4 packet of 65535 bytes less 20 for the IP header and 8 for the UDP header.
  EXPECT_EQ(max, 65507);
  static const std::vector<char> tooLong(65508);
  // Starts as true, so the failing call has to clear it.
  bool sent = true;
  EXPECT_EQ(mrv_SysInetSendTo(a, c_testLoopback, PortOf(b), sent, 65508, tooLong.data()), EMSGSIZE);
  EXPECT_FALSE(sent);
}

TEST_F(SysInetTest, UdpReceiveOfNothingAndOfTooLongADatagram) {
  const mrv_SysInetSocket a = Udp();
  const mrv_SysInetSocket b = Udp();
  ASSERT_EQ(mrv_SysInetSetBlocking(b, false), 0);
  char buf[4] = {};
  int received = -1;
  // Address and port start at 1 to show that a receive of nothing sets them to 0.
  uint32_t addr = 1;
  uint16_t port = 1;
  ASSERT_EQ(mrv_SysInetRecvFrom(b, addr, port, received, sizeof buf, buf), 0);
  EXPECT_EQ(received, 0);
  EXPECT_EQ(addr, 0u);
  EXPECT_EQ(port, 0);

  // The head of a long datagram arrives with the failure; the next is whole.
  bool sent = false;
  ASSERT_EQ(mrv_SysInetSendTo(a, c_testLoopback, PortOf(b), sent, 6, "abcdef"), 0);
  ASSERT_EQ(mrv_SysInetSendTo(a, c_testLoopback, PortOf(b), sent, 2, "gh"), 0);
  ASSERT_TRUE(WaitUntil([&] { return IsAvail(b); }));
  // Four of the six bytes fit: received is 4, "ef" is dropped, and the next receive starts at
  // "gh".
  EXPECT_EQ(mrv_SysInetRecvFrom(b, addr, port, received, sizeof buf, buf), EMSGSIZE);
  EXPECT_EQ(std::string(buf, received), "abcd");
  ASSERT_TRUE(WaitUntil([&] { return IsAvail(b); }));
  EXPECT_EQ(mrv_SysInetRecvFrom(b, addr, port, received, sizeof buf, buf), 0);
  EXPECT_EQ(std::string(buf, received), "gh");
}

}  // namespace
