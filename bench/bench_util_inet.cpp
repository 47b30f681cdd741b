// TCP and UDP over the loopback address beside plain socket calls.
//
// Blocks: one connection, a writer (the benchmark's loop) sending 64 KB per
// iteration with mrv_CUtilInetTcpStream::Write, a reader thread taking 64 KB
// blocks with Read; the peer sends with send(2) on a blocking socket and
// receives with recv(2) and MSG_WAITALL.
//
// Small writes: 16 bytes per iteration, written through a
// mrv_CUtilStreamWriteBuf of 64 KB over the connection and read in 16-byte
// Reads through a mrv_CUtilStreamReadBuf of 64 KB; the peer calls send(2)
// and recv(2) for every 16 bytes.
//
// Datagrams: one thread sends a 64-byte datagram from one UDP socket to
// another and receives it there, per iteration, with SendMsgBlk and
// RecvMsgBlk beside sendto(2) and recvfrom(2).
//
// Each run ends by closing the writer's side; the reader sees the close.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "util/inet/util_inet_tcplisten.h"
#include "util/inet/util_inet_tcpstream.h"
#include "util/inet/util_inet_udp.h"
#include "util/stream/util_streambuf.h"

namespace {

constexpr uint32_t c_loopback = 0x7F000001;
constexpr int c_blockSize = 64 * 1024;
constexpr int c_smallSize = 16;
constexpr int c_bufSize = 64 * 1024;
constexpr int c_msgSize = 64;

std::vector<unsigned char> Block(int size) {
  std::vector<unsigned char> block(size);
  for (int i = 0; i < size; ++i) block[i] = static_cast<unsigned char>(i * 7);
  return block;
}

// --- ours -------------------------------------------------------------------

// The close at the end is reported to a handler without evaluators.
struct OurPair {
  OurPair() {
    listen = new mrv_CUtilInetTcpListen(handler, "", "", 0, 0, {c_loopback, 0});
    client = new mrv_CUtilInetTcpStream(handler, "", "", 0, 0, listen->GetAddrPort(true));
    for (int i = 0; i < 10000 && !listen->IsAvail(); ++i) usleep(100);
    server = listen->Accept(0, 0);
    if (!server || !server->IsValid()) std::abort();
  }
  mrv_CUtilPtr<mrv_CUtilMsgHandler> handler = new mrv_CUtilMsgHandler;
  mrv_CUtilPtr<mrv_CUtilInetTcpListen> listen;
  mrv_CUtilPtr<mrv_CUtilInetTcpStream> client;
  mrv_CUtilPtr<mrv_CUtilInetTcpStream> server;
};

void BM_TcpStream_Blocks(benchmark::State& state) {
  OurPair pair;
  std::thread reader([&] {
    std::vector<unsigned char> buf(c_blockSize);
    while (pair.server->IsValid()) pair.server->Read(c_blockSize, buf.data());
  });
  const std::vector<unsigned char> block = Block(c_blockSize);
  for (auto _ : state) pair.client->Write(c_blockSize, block.data());
  pair.client->Close();
  reader.join();
  state.SetBytesProcessed(state.iterations() * c_blockSize);
}
BENCHMARK(BM_TcpStream_Blocks)->UseRealTime();

void BM_TcpStreamBuf_SmallWrites(benchmark::State& state) {
  OurPair pair;
  std::thread reader([&] {
    mrv_CUtilPtr<mrv_CUtilStreamReadBuf> in =
        new mrv_CUtilStreamReadBuf(nullptr, "", pair.server, c_bufSize, false);
    unsigned char buf[c_smallSize];
    while (in->IsValid()) in->Read(c_smallSize, buf);
  });
  const std::vector<unsigned char> block = Block(c_smallSize);
  {
    mrv_CUtilPtr<mrv_CUtilStreamWriteBuf> out =
        new mrv_CUtilStreamWriteBuf(nullptr, "", pair.client, c_bufSize, false);
    for (auto _ : state) out->Write(c_smallSize, block.data());
    out->Close();
  }
  reader.join();
  state.SetBytesProcessed(state.iterations() * c_smallSize);
}
BENCHMARK(BM_TcpStreamBuf_SmallWrites)->UseRealTime();

void BM_Udp_Datagrams(benchmark::State& state) {
  mrv_CUtilPtr<mrv_CUtilInetUdp> a = new mrv_CUtilInetUdp(nullptr, "", "", 0, 0, {c_loopback, 0});
  mrv_CUtilPtr<mrv_CUtilInetUdp> b = new mrv_CUtilInetUdp(nullptr, "", "", 0, 0, {c_loopback, 0});
  const mrv_CUtilInetAddrPort to = b->GetAddrPort(true);
  const std::vector<unsigned char> msg = Block(c_msgSize);
  unsigned char buf[2048];
  mrv_CUtilInetAddrPort from;
  int received = 0;
  for (auto _ : state) {
    a->SendMsgBlk(to, c_msgSize, msg.data());
    b->RecvMsgBlk(from, received, sizeof buf, buf);
  }
  if (received != c_msgSize) state.SkipWithError("lost datagram");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Udp_Datagrams);

// --- plain sockets ------------------------------------------------------------

sockaddr_in LoopbackAddr(uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(c_loopback);
  sa.sin_port = htons(port);
  return sa;
}

uint16_t PortOf(int fd) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  return ntohs(sa.sin_port);
}

struct PlainPair {
  PlainPair() {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa = LoopbackAddr(0);
    if (bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) std::abort();
    listen(listener, 1);
    sa = LoopbackAddr(PortOf(listener));
    client = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(client, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) std::abort();
    server = accept(listener, nullptr, nullptr);
    close(listener);
  }
  ~PlainPair() { close(server); }
  void CloseClient() { close(client); }

  int client = -1;
  int server = -1;
};

void SendAll(int fd, const unsigned char* data, int size) {
  while (size > 0) {
    const ssize_t n = send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
    if (n <= 0) std::abort();
    data += n;
    size -= static_cast<int>(n);
  }
}

void ReadUntilClosed(int fd, int size) {
  std::vector<unsigned char> buf(size);
  while (recv(fd, buf.data(), static_cast<size_t>(size), MSG_WAITALL) > 0) {
  }
}

void BM_PlainSocket_Blocks(benchmark::State& state) {
  PlainPair pair;
  std::thread reader([&] { ReadUntilClosed(pair.server, c_blockSize); });
  const std::vector<unsigned char> block = Block(c_blockSize);
  for (auto _ : state) SendAll(pair.client, block.data(), c_blockSize);
  pair.CloseClient();
  reader.join();
  state.SetBytesProcessed(state.iterations() * c_blockSize);
}
BENCHMARK(BM_PlainSocket_Blocks)->UseRealTime();

void BM_PlainSocket_SmallWrites(benchmark::State& state) {
  PlainPair pair;
  std::thread reader([&] { ReadUntilClosed(pair.server, c_smallSize); });
  const std::vector<unsigned char> block = Block(c_smallSize);
  for (auto _ : state) SendAll(pair.client, block.data(), c_smallSize);
  pair.CloseClient();
  reader.join();
  state.SetBytesProcessed(state.iterations() * c_smallSize);
}
BENCHMARK(BM_PlainSocket_SmallWrites)->UseRealTime();

int PlainUdp() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  const sockaddr_in sa = LoopbackAddr(0);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) std::abort();
  return fd;
}

void BM_PlainUdp_Datagrams(benchmark::State& state) {
  const int a = PlainUdp();
  const int b = PlainUdp();
  const sockaddr_in to = LoopbackAddr(PortOf(b));
  const std::vector<unsigned char> msg = Block(c_msgSize);
  unsigned char buf[2048];
  ssize_t received = 0;
  for (auto _ : state) {
    sendto(a, msg.data(), c_msgSize, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    sockaddr_in from{};
    socklen_t len = sizeof from;
    received = recvfrom(b, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
  }
  if (received != c_msgSize) state.SkipWithError("lost datagram");
  close(a);
  close(b);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainUdp_Datagrams);

}  // namespace
