/*
 * Checks who owns a socket handle as mrv_CUtilInetSocket objects assign, move, take and destroy
 * it. The tests open real UDP sockets on loopback and keep the raw handles beside the owning
 * objects. StateOf then asks the system whether a handle is still open, so a missing close shows
 * as well as one too many.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <utility>

#include "support/inet_loopback.h"
#include "sys/sys_inet.h"
#include "util/inet/util_inet_socket.h"

namespace {

mrv_SysInetSocket NewUdp() {
  mrv_SysInetSocket sock = c_mrvSysInetNoSocket;
  EXPECT_EQ(mrv_SysInetCreateUdp(sock, 0, 0, c_testLoopback, 0), 0);
  return sock;
}

// 0 for an open socket, EBADF for a closed one.
int StateOf(mrv_SysInetSocket sock) {
  uint32_t addr = 0;
  uint16_t port = 0;
  return mrv_SysInetGetSockName(sock, addr, port);
}

TEST(UtilInetSocket, MovingLeavesTheSourceWithoutASocket) {
  const mrv_SysInetSocket handle = NewUdp();
  mrv_CUtilInetSocket target;
  {
    mrv_CUtilInetSocket source;
    source.Assign(handle);
    mrv_CUtilInetSocket middle(std::move(source));
    EXPECT_FALSE(source.IsOpen());
    EXPECT_EQ(source.Get(), c_mrvSysInetNoSocket);
    target = std::move(middle);
    EXPECT_FALSE(middle.IsOpen());
  }
  // Neither source closed anything on its way out.
  EXPECT_EQ(target.Get(), handle);
  EXPECT_EQ(StateOf(handle), 0);
}

TEST(UtilInetSocket, AssignAndMoveCloseTheSocketHeld) {
  const mrv_SysInetSocket first = NewUdp();
  const mrv_SysInetSocket second = NewUdp();
  // All three sockets are opened before any is closed, so no closed handle number is reused and
  // EBADF below is dependable.
  const mrv_SysInetSocket third = NewUdp();
  mrv_CUtilInetSocket holder;
  holder.Assign(first);
  // Assigning the handle already held must not close it.
  holder.Assign(first);
  EXPECT_EQ(StateOf(first), 0);
  holder.Assign(second);
  EXPECT_EQ(StateOf(first), EBADF);
  mrv_CUtilInetSocket other;
  other.Assign(third);
  holder = std::move(other);
  EXPECT_EQ(StateOf(second), EBADF);
  holder.Destroy();
  EXPECT_FALSE(holder.IsOpen());
  EXPECT_EQ(StateOf(third), EBADF);
}

TEST(UtilInetSocket, TakeGivesUpTheSocket) {
  const mrv_SysInetSocket handle = NewUdp();
  {
    mrv_CUtilInetSocket holder;
    holder.Assign(handle);
    EXPECT_EQ(holder.Take(), handle);
    EXPECT_FALSE(holder.IsOpen());
  }
  EXPECT_EQ(StateOf(handle), 0);
  // The holder no longer owns the handle, so the test closes it.
  EXPECT_EQ(mrv_SysInetDestroy(handle), 0);
}

}  // namespace
