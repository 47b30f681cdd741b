/*
 * Exercises mrv_CUtilInetTcpStream over real loopback connections: naming, full and partial
 * transfers, closes, failed connects, positioning, and snake trees or text read straight from a
 * connection. Most tests take a connected client and server from TcpPair and look at the reports a
 * ScopedCapture collects. Where a blocking call needs the other side to act meanwhile, a second
 * thread plays that side and is joined before the results are compared. The last test puts a socat
 * process at the other end.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/capture_eval.h"
#include "support/inet_loopback.h"
#include "support/run_program.h"
#include "support/snk_text.h"
#include "util/base/util_msgutil.h"
#include "util/inet/util_inet_tcplisten.h"
#include "util/inet/util_inet_tcpstream.h"
#include "util/snake/util_snk_binary.h"
#include "util/snake/util_snk_binaryseq.h"
#include "util/snake/util_snk_textlex.h"
#include "util/snake/util_snk_work.h"
#include "util/stream/util_memstream.h"
#include "util/stream/util_streambuf.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Util = mrv_CUtilInetAddrPortUtil;

// Tests append the errno to this one, hence the final dot; c_codeClosed is compared as it stands,
// its dot included.
constexpr char c_codeWorking[] = "util/inet/util_inet_tcpstream.socket_working.";
constexpr char c_codeClosed[] = "util/inet/util_inet_tcpstream.socket_closed.";

std::string Str(const mrv_CUtilStr& str) { return str.GetChars(); }

// Bytes that differ from one position to the next, so that a lost or
// doubled block shows.
Bytes Pattern(size_t size, unsigned seed) {
  Bytes bytes(size);
  // The term i * 7 alone repeats every 256 bytes; i / 251 shifts it, so that neighbouring blocks
  // differ too. With seed 0, byte 0 is 0 and byte 256 is (1792 + 1) mod 256 = 1.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i * 7 + i / 251 + seed));
  return bytes;
}

// A port where nobody listens: one the system just handed out and took back.
uint16_t ClosedPort() {
  mrv_CUtilPtr<mrv_CUtilInetTcpListen> listen =
      new mrv_CUtilInetTcpListen(nullptr, "", "", 0, 0, {c_testLoopback, 0});
  // The port is read before listen goes out of scope and gives it up.
  return listen->GetAddrPort(true).Port;
}

std::string AddrText(uint16_t port) { return Str(Util::StrOfAddrPort({c_testLoopback, port})); }

TEST(UtilInetTcpStream, NamedAfterBothEndsUnlessNamed) {
  ScopedCapture capture;
  TcpPair pair(capture.Handler());
  const uint16_t listenPort = pair.listen->GetAddrPort(true).Port;
  const uint16_t clientPort = pair.client->GetLocalAddrPort(false).Port;
  // A default name has the stream's own end first and the peer second, so the names of the two
  // sides mirror each other.
  EXPECT_EQ(Str(pair.client->GetName()), AddrText(clientPort) + " " + AddrText(listenPort));
  EXPECT_EQ(Str(pair.server->GetName()), AddrText(listenPort) + " " + AddrText(clientPort));
  EXPECT_EQ(pair.server->GetPeerAddrPort(false), pair.client->GetLocalAddrPort(false));
  EXPECT_EQ(Str(pair.server->GetLocalAddrPortStr(false)), AddrText(listenPort));
  // The accepted side takes the listener's handler and info.
  EXPECT_EQ(pair.server->GetMsgHandler().Get(), capture.Handler());
  EXPECT_EQ(Str(pair.server->GetInfo()), "listen");

  // Nobody accepts this connection. The system completes it while it waits at the listener, so the
  // stream is valid all the same.
  mrv_CUtilPtr<mrv_CUtilInetTcpStream> named = new mrv_CUtilInetTcpStream(
      capture.Handler(), "", "mine", 0, 0, pair.listen->GetAddrPort(true));
  EXPECT_EQ(Str(named->GetName()), "mine");
  EXPECT_TRUE(named->IsValid());
  EXPECT_TRUE(capture.Reports().empty());
}

TEST(UtilInetTcpStream, PartialFormsNeverWait) {
  Watchdog watchdog;
  ScopedCapture capture;
  TcpPair pair(capture.Handler(), 4096);
  unsigned char buf[16] = {};
  // IsEnd on an open connection means that no byte is at hand now, not that the peer has finished:
  // the same call turns false once "abc" arrives.
  EXPECT_TRUE(pair.server->IsEnd());
  EXPECT_EQ(pair.server->ReadPartial(sizeof buf, buf), 0);
  EXPECT_EQ(pair.server->ReadPartial(0, buf), 0);

  EXPECT_EQ(pair.client->WritePartial(3, reinterpret_cast<const unsigned char*>("abc")), 3);
  ASSERT_TRUE(WaitUntil([&] { return !pair.server->IsEnd(); }));
  std::string got;
  // TCP keeps no message borders, so the three bytes may come in several reads. They are gathered
  // until all are there; a read of 0 bytes appends nothing.
  ASSERT_TRUE(WaitUntil([&] {
    const int n = pair.server->ReadPartial(sizeof buf, buf);
    got.append(reinterpret_cast<char*>(buf), n);
    return got.size() >= 3;
  }));
  EXPECT_EQ(got, "abc");
  EXPECT_TRUE(pair.server->IsEnd());

  // Nobody reads: the small buffers fill, and a send that would wait
  // sends nothing, without a report.
  const Bytes block = Pattern(1 << 16, 1);
  int sent = -1;
  // A send may take only part of the block, so the loop runs until a call takes nothing at all.
  // Starting sent at -1 lets the first round run, and the 10000 rounds bound the loop.
  for (int i = 0; i < 10000 && sent != 0; ++i) {
    sent = pair.client->WritePartial(static_cast<int>(block.size()), block.data());
  }
  EXPECT_EQ(sent, 0);
  EXPECT_TRUE(pair.client->IsValid());
  EXPECT_TRUE(capture.Reports().empty());
}

// Megabytes in single calls, each going through many sends and receives,
// in both directions, directly and through the buffers with small writes.
TEST(UtilInetTcpStream, LargeTransfersArriveWhole) {
  Watchdog watchdog;
  TcpPair pair;
  struct Leg {
    mrv_CUtilInetTcpStream* from;
    mrv_CUtilInetTcpStream* to;
    bool buffered;
  };
  const Leg legs[] = {{pair.client, pair.server, false},
                      {pair.server, pair.client, false},
                      {pair.client, pair.server, true}};
  unsigned seed = 0;
  for (const Leg& leg : legs) {
    SCOPED_TRACE(seed);
    // Each leg gets a pattern of its own, with seeds 1, 2 and 3, so bytes left over from an
    // earlier leg would not pass for the new ones.
    const Bytes sent = Pattern(4 << 20, ++seed);
    Bytes got(sent.size());
    if (!leg.buffered) {
      // Write and Read must overlap: 4 MiB is more than the connection can be counted on to hold,
      // and on a single thread Write would wait for room that only the reader makes.
      std::thread writer([&] { leg.from->Write(static_cast<int>(sent.size()), sent.data()); });
      leg.to->Read(static_cast<int>(got.size()), got.data());
      writer.join();
    } else {
      std::thread writer([&] {
        mrv_CUtilPtr<mrv_CUtilStreamWriteBuf> out =
            new mrv_CUtilStreamWriteBuf(nullptr, "", leg.from, 1 << 16, false);
        // The size is 4194304 bytes, which 16 divides evenly into 262144 calls, so neither this
        // loop nor the reading one steps past its buffer.
        for (size_t i = 0; i < sent.size(); i += 16) out->Write(16, sent.data() + i);
        // The reader asks for every byte, so what is still buffered has to go out before this
        // thread ends.
        out->Flush();
      });
      mrv_CUtilPtr<mrv_CUtilStreamReadBuf> in =
          new mrv_CUtilStreamReadBuf(nullptr, "", leg.to, 1 << 16, false);
      for (size_t i = 0; i < got.size(); i += 16) in->Read(16, got.data() + i);
      writer.join();
    }
    EXPECT_TRUE(got == sent);
    EXPECT_TRUE(leg.to->IsEnd());
  }
}

// The peer sends 4 bytes and then closes while Read waits for 10.
TEST(UtilInetTcpStream, APeerClosingDuringReadEndsItWithZeros) {
  for (bool withHandler : {true, false}) {
    SCOPED_TRACE(withHandler);
    Watchdog watchdog;
    ScopedCapture capture;
    TcpPair pair(withHandler ? capture.Handler() : nullptr);
    const std::string name = Str(pair.client->GetName());
    std::thread peer([&] {
      pair.server->Write(4, reinterpret_cast<const unsigned char*>("1234"));
      // The pause gives Read time to take the four bytes and settle into waiting for the other
      // six, so the close comes in the middle of the call.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      pair.server->Close();
    });
    unsigned char buf[10];
    // The buffer starts out non-zero, so zeros found later were written by Read.
    std::memset(buf, 0xEE, sizeof buf);
    std::string thrown;
    // Without a handler Read throws. Catching it here lets the code reach the join; destroying a
    // thread that is still joinable would end the program.
    try {
      pair.client->Read(10, buf);
    } catch (const mrv_CUtilMsg& msg) {
      thrown = Str(msg.Code);
    }
    peer.join();
    // What had arrived is kept even when Read throws, and the rest is cleared: four bytes of text,
    // then 10 - 4 = 6 zeros.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 10),
              std::string("1234") + std::string(6, '\0'));
    EXPECT_FALSE(pair.client->IsValid());
    EXPECT_TRUE(pair.client->IsEnd());
    if (withHandler) {
      EXPECT_EQ(thrown, "");
      ASSERT_EQ(capture.Reports().size(), 1u);
      EXPECT_EQ(capture.Reports()[0].Code(), c_codeClosed);
      EXPECT_EQ(capture.Reports()[0].Text(), "client: TCP stream \"" + name + "\": Closed. ");
    } else {
      EXPECT_EQ(thrown, c_codeClosed);
    }
    // Closed: zeros and nothing more to say.
    std::memset(buf, 0xEE, sizeof buf);
    pair.client->Read(10, buf);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 10), std::string(10, '\0'));
    EXPECT_EQ(pair.client->ReadPartial(10, buf), 0);
    pair.client->Write(3, buf);
    // The close is told once. The three calls on the closed stream add no report, and without a
    // handler they don't throw either, as nothing here would catch it.
    EXPECT_EQ(capture.Reports().size(), withHandler ? 1u : 0u);
  }
}

// SIGPIPE, if raised, would end the test program here.
TEST(UtilInetTcpStream, WritingToAPeerThatClosedReportsTheClose) {
  ScopedCapture capture;
  TcpPair pair(capture.Handler());
  pair.server->Close();
  const unsigned char data[4] = {1, 2, 3, 4};
  // The first write after the peer's close can still succeed, since the system learns of the close
  // to both directions only from the peer's answer. Writing goes on until the stream finds itself
  // closed.
  EXPECT_TRUE(WaitUntil([&] {
    pair.client->Write(4, data);
    return !pair.client->IsValid();
  }));
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].Code(), c_codeClosed);
}

TEST(UtilInetTcpStream, ConnectFailureIsReportedAndLeavesAClosedStream) {
  const uint16_t port = ClosedPort();
  ScopedCapture capture;
  mrv_CUtilPtr<mrv_CUtilInetTcpStream> stream =
      new mrv_CUtilInetTcpStream(capture.Handler(), "ctx", "", 0, 0, {c_testLoopback, port});
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].Code(), c_codeWorking + std::to_string(ECONNREFUSED));
  EXPECT_EQ(capture.Reports()[0].Text(), "ctx: TCP stream \"" + AddrText(port) +
                                             "\": Socket error " + std::to_string(ECONNREFUSED) +
                                             ": " + std::strerror(ECONNREFUSED));
  // No connection was made, so there is no local end to name and the default name is the target
  // address alone.
  EXPECT_EQ(Str(stream->GetName()), AddrText(port));
  EXPECT_FALSE(stream->IsValid());
  EXPECT_TRUE(stream->IsEnd());
  unsigned char buf[2] = {9, 9};
  stream->Read(2, buf);
  // Read on the closed stream overwrites both nines with zeros, so the sum is 0.
  EXPECT_EQ(buf[0] + buf[1], 0);
  EXPECT_EQ(stream->ReadPartial(2, buf), 0);
  EXPECT_EQ(stream->WritePartial(2, buf), 0);
  stream->SetNoDelay(true);
  EXPECT_EQ(stream->GetPeerAddrPort(false), mrv_CUtilInetAddrPort());
  EXPECT_EQ(Str(stream->GetConStr(false)), "0.0.0.0:0 0.0.0.0:0");
  // Still the one report from the constructor: none of the calls on the unconnected stream added
  // to it, SetNoDelay and the address queries included.
  EXPECT_EQ(capture.Reports().size(), 1u);

  EXPECT_THROW(mrv_CUtilInetTcpStream(nullptr, "", "", 0, 0, {c_testLoopback, port}), mrv_CUtilMsg);
}

TEST(UtilInetTcpStream, PositionsAndSizesAreFatalEvenWithAHandler) {
  ScopedCapture capture;
  TcpPair pair(capture.Handler());
  mrv_CUtilInetTcpStream* s = pair.client;
  struct Case {
    const char* code;
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*call)(mrv_CUtilInetTcpStream*);
  };
  // The second column is the name the report gives, which need not be the method called: Truncate
  // is reported as SetSize.
  const Case cases[] = {
      {"get_pos", "GetPos", [](mrv_CUtilInetTcpStream* t) { (void)t->GetPos(); }},
      {"set_pos", "SetPos", [](mrv_CUtilInetTcpStream* t) { t->SetPos(0); }},
      {"get_size", "GetSize", [](mrv_CUtilInetTcpStream* t) { (void)t->GetSize(); }},
      {"set_size", "SetSize", [](mrv_CUtilInetTcpStream* t) { t->Truncate(); }},
      {"get_rest", "GetRest", [](mrv_CUtilInetTcpStream* t) { (void)t->GetRest(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reports of the previous case are dropped, so the count of one below belongs to this case.
    capture.eval.reports.clear();
    const std::string code = std::string("util/inet/util_inet_tcpstream.") + c.code;
    try {
      c.call(s);
      ADD_FAILURE() << "no throw";
    } catch (const mrv_CUtilMsg& msg) {
      EXPECT_EQ(Str(msg.Code), code);
    }
    ASSERT_EQ(capture.Reports().size(), 1u);
    // A fatal message goes both ways: the handler records it, and it is thrown as well. An
    // ordinary error with a handler is only recorded.
    EXPECT_EQ(capture.Reports()[0].mode, c_mrvMsgModeFatal);
    EXPECT_EQ(capture.Reports()[0].Text(),
              "client: TCP stream \"" + Str(s->GetName()) + "\": " + c.what + " is not possible.");
  }
}

TEST(UtilInetTcpStream, NoDelayAndNamesCanBeSet) {
  ScopedCapture capture;
  TcpPair pair(capture.Handler());
  pair.client->SetNoDelay(true);
  pair.client->SetNoDelay(false);
  pair.client->SetName("n");
  pair.client->SetInfo("i");
  pair.client->SetMsgHandler(nullptr);
  EXPECT_EQ(Str(pair.client->GetName()), "n");
  EXPECT_EQ(Str(pair.client->GetInfo()), "i");
  EXPECT_FALSE(pair.client->GetMsgHandler());
  EXPECT_TRUE(capture.Reports().empty());
}

// The tree and bytes after it go out in one piece; the reader takes only
// the tree and leaves the rest in the stream.
TEST(UtilInetTcpStream, ASnakeTreeTravelsInBinaryAndTheBytesAfterItStay) {
  const mrv_CUtilPtr<mrv_CUtilSnkChunk> tree =
      ParseSnk("scene { name \"level 1\" size 640 480 ratio 1.5 objects { a 1 b \"x\" } }");
  const Bytes trailer = Pattern(100, 3);
  // Both readers must stop at the same byte: ReadData, which takes binary only, and
  // ReadStreamSimple, which first has to tell the form.
  for (bool viaWork : {false, true}) {
    SCOPED_TRACE(viaWork);
    Watchdog watchdog;
    ScopedCapture capture;
    TcpPair pair(capture.Handler());
    {
      mrv_CUtilPtr<mrv_CUtilStreamWriteBuf> out =
          new mrv_CUtilStreamWriteBuf(nullptr, "", pair.client, 1 << 16, false);
      mrv_CUtilSnkBinaryWrite::WriteData(nullptr, "", out, false, tree);
      out->Write(static_cast<int>(trailer.size()), trailer.data());
      out->Flush();
    }
    ASSERT_TRUE(WaitUntil([&] { return !pair.server->IsEnd(); }));
    const mrv_CUtilPtr<mrv_CUtilSnkChunk> got =
        viaWork ? mrv_CUtilSnkWork::ReadStreamSimple(capture.Handler(), "", pair.server, true)
                : mrv_CUtilSnkBinaryRead::ReadData(capture.Handler(), "", pair.server, true, false);
    for (const CaptureEval::Report& r : capture.Reports()) ADD_FAILURE() << r.Text();
    ASSERT_TRUE(got);
    EXPECT_TRUE(mrv_CUtilSnkWork::IsChunkEqual(got, tree));
    Bytes rest(trailer.size());
    pair.server->Read(static_cast<int>(rest.size()), rest.data());
    EXPECT_TRUE(rest == trailer);
    // Tree and trailer are used up, so nothing is at hand, yet the connection is still open.
    EXPECT_TRUE(pair.server->IsEnd());
    EXPECT_TRUE(pair.server->IsValid());
  }
}

// A tree that comes in pieces, as over a real network: the reader waits for
// the rest, its header included, instead of taking "nothing at hand yet" for
// the end.
TEST(UtilInetTcpStream, ASnakeTreeInPiecesIsWaitedFor) {
  const mrv_CUtilPtr<mrv_CUtilSnkChunk> tree = ParseSnk(
      "scene { name \"level 1\" size 640 480 ratio 1.5 objects { a 1 b \"x\" } } tags \"a\" \"b\"");
  const mrv_CUtilPtr<mrv_CUtilMemStream> bytes = new mrv_CUtilMemStream(nullptr, "", "tree");
  mrv_CUtilSnkBinaryWrite::WriteData(nullptr, "", bytes, false, tree);
  // The tree is written to memory first, so that its size is known and the sender can hand it out
  // in single bytes.
  const int size = bytes->GetDataSize();
  Watchdog watchdog;
  ScopedCapture capture;
  TcpPair pair(capture.Handler());
  // Byte by byte from the first.
  std::thread sender([&] {
    for (int i = 0; i < size; ++i) {
      // The pause makes the reader run dry again and again. Sent in one burst, the bytes could all
      // be there before the reader asks, and its waiting would go untested.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      pair.client->Write(1, bytes->GetData() + i);
    }
  });
  const mrv_CUtilPtr<mrv_CUtilSnkChunk> got =
      mrv_CUtilSnkBinaryRead::ReadData(capture.Handler(), "", pair.server, true, false);
  sender.join();
  for (const CaptureEval::Report& r : capture.Reports()) ADD_FAILURE() << r.Text();
  ASSERT_TRUE(got);
  EXPECT_TRUE(mrv_CUtilSnkWork::IsChunkEqual(got, tree));
  EXPECT_TRUE(pair.server->IsEnd());
}

// Snake text that comes in pieces: the reader waits for each byte up to the
// "$" that ends the text, and leaves what follows in the stream.
TEST(UtilInetTcpStream, SnakeTextInPiecesIsWaitedForUpToItsEnd) {
  const std::string doc = "scene { name \"level 1\" size 640 480 ratio 1.5 } tags \"a\" \"b\"\n";
  const std::string sent = doc + "$XY";
  Watchdog watchdog;
  ScopedCapture capture;
  TcpPair pair(capture.Handler());
  std::thread sender([&] {
    for (const char ch : sent) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      pair.client->Write(1, reinterpret_cast<const unsigned char*>(&ch));
    }
  });
  int format = 0;
  mrv_CUtilPtr<mrv_CUtilSnkChunk> got;
  mrv_CUtilSnkTextRead::ReadData(capture.Handler(), "", pair.server, true, format, got);
  sender.join();
  for (const CaptureEval::Report& r : capture.Reports()) ADD_FAILURE() << r.Text();
  ASSERT_TRUE(got);
  EXPECT_TRUE(mrv_CUtilSnkWork::IsChunkEqual(got, ParseSnk(doc)));
  unsigned char rest[2] = {};
  pair.server->Read(2, rest);
  // A reader that took even one byte beyond the "$" would have removed the "X" from the stream.
  EXPECT_EQ(std::string(rest, rest + 2), "XY");
}

// The reader that tells the forms apart looks ahead a byte at a time over a
// connection: a short text that differs from the binary magic early, or one
// that starts like it, is not waited on for bytes that never come, and a
// binary tree is still told as one.
TEST(UtilInetTcpStream, EitherFormInPiecesIsToldApartAndRead) {
  const std::string doc = "scene { name \"level 1\" size 640 } tags \"a\"\n";
  const mrv_CUtilPtr<mrv_CUtilMemStream> binary = new mrv_CUtilMemStream(nullptr, "", "tree");
  mrv_CUtilSnkBinaryWrite::WriteData(nullptr, "", binary, false, ParseSnk(doc));
  struct Case {
    const char* what;
    std::string sent;
    std::string text;  // the text read, or empty for the binary tree
  };
  // The connection stays open after the last byte. For "a 1 $" only five bytes ever come, so a
  // reader insisting on a longer look ahead would wait for good. The binary form is built from a
  // pointer range, which keeps any zero bytes inside it.
  const Case cases[] = {
      {"short text", "a 1 $", "a 1\n"},
      {"text starting like the magic", "morvane 1 $", "morvane 1\n"},
      {"text", doc + "$", doc},
      {"binary", std::string(binary->GetData(), binary->GetData() + binary->GetDataSize()), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Watchdog watchdog;
    ScopedCapture capture;
    TcpPair pair(capture.Handler());
    std::thread sender([&] {
      for (const char ch : c.sent) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pair.client->Write(1, reinterpret_cast<const unsigned char*>(&ch));
      }
    });
    const mrv_CUtilPtr<mrv_CUtilSnkChunk> got =
        mrv_CUtilSnkWork::ReadStreamSimple(capture.Handler(), "", pair.server, true);
    sender.join();
    for (const CaptureEval::Report& r : capture.Reports()) {
      // Only errors fail the case; reports of other modes are let through.
      if (r.mode == c_mrvMsgModeError) ADD_FAILURE() << r.Text();
    }
    ASSERT_TRUE(got);
    // An empty text marks the binary case, whose tree was written from doc and is compared with
    // it.
    EXPECT_TRUE(mrv_CUtilSnkWork::IsChunkEqual(got, ParseSnk(c.text.empty() ? doc : c.text)));
  }
}

// A connection to a peer that may not listen yet.
mrv_CUtilPtr<mrv_CUtilInetTcpStream> ConnectWhenListening(uint16_t port) {
  mrv_CUtilPtr<mrv_CUtilInetTcpStream> stream;
  ScopedCapture refusals;
  EXPECT_TRUE(WaitUntil([&] {
    // With a handler a refused connect gives a closed stream and a report instead of an exception,
    // so the loop can simply try again with a new one.
    stream = new mrv_CUtilInetTcpStream(refusals.Handler(), "", "", 0, 0, {c_testLoopback, port});
    return stream->IsValid();
  }));
  // refusals ends with this function while the stream lives on, so the stream must let go of its
  // handler. Later errors are thrown instead.
  stream->SetMsgHandler(nullptr);
  return stream;
}

// socat at the other end: it sends what it reads on standard input and
// writes what it receives on standard output. It gives up after 20 idle
// seconds, which bounds the test.
void ExchangeWithSocat(bool socatListens) {
  Watchdog watchdog;
  const Bytes toUs = Pattern(300000, 5);
  const Bytes toSocat = Pattern(200000, 6);
  mrv_CUtilPtr<mrv_CUtilInetTcpListen> listen;
  uint16_t port = 0;
  // When socat listens, the port must be chosen before it starts. Otherwise our own listener is
  // bound first, so that socat finds it when it connects.
  if (socatListens) {
    port = ClosedPort();
  } else {
    listen = new mrv_CUtilInetTcpListen(nullptr, "", "", 0, 0, {c_testLoopback, 0});
    port = listen->GetAddrPort(true).Port;
  }
  const std::string addr = "127.0.0.1:" + std::to_string(port);
  const std::string peer =
      socatListens ? "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1" : "TCP:" + addr;
  RunResult result;
  // RunProgram has to run beside the exchange below, hence the thread. It writes result, which may
  // be read only after the join.
  std::thread socat([&] {
    result = RunProgram("/usr/bin/socat", {"-T", "20", "-t", "20", "STDIO", peer},
                        std::string(toUs.begin(), toUs.end()));
  });
  mrv_CUtilPtr<mrv_CUtilInetTcpStream> stream;
  if (socatListens) {
    stream = ConnectWhenListening(port);
  } else {
    EXPECT_TRUE(WaitUntil([&] { return listen->IsAvail(); }));
    stream = listen->Accept(0, 0);
  }
  if (stream && stream->IsValid()) {
    Bytes got(toUs.size());
    // The length is known beforehand, so Read waits for exactly 300000 bytes before the other
    // direction starts.
    stream->Read(static_cast<int>(got.size()), got.data());
    EXPECT_TRUE(got == toUs);
    stream->Write(static_cast<int>(toSocat.size()), toSocat.data());
    // The close tells socat that no more will come. Without it socat would sit out its idle time,
    // and the join with it.
    stream->Close();
  } else {
    // The failure is recorded without returning, because the thread must still be joined below.
    ADD_FAILURE() << "no connection with socat";
  }
  socat.join();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.out == std::string(toSocat.begin(), toSocat.end()));
}

TEST(UtilInetTcpStream, ExchangesDataWithSocatBothWays) {
  for (bool socatListens : {false, true}) {
    SCOPED_TRACE(socatListens ? "socat listens" : "socat connects");
    ExchangeWithSocat(socatListens);
  }
}

}  // namespace
