/*
 * Runs the direct and the merging directory watch against real file changes in a temporary
 * directory. A test opens a watch, changes files and then polls QueryPath, where an empty string
 * means that nothing is pending; Drain collects the answers up to that point. Errors go to the
 * message handler of the fixture's capture, where they can be counted and read, or are thrown if
 * the handler is null.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/capture_eval.h"
#include "support/counted.h"
#include "support/proc_check.h"
#include "support/temp_dir.h"
#include "util/os/util_filewatch.h"

namespace {

namespace fs = std::filesystem;

// Changes are queued by the kernel before the call that made them returns,
// so a query right after them sees them all.
class UtilFileWatchTest : public testing::Test {
 protected:
  std::string P(const std::string& name) const { return tmp_.Path(name); }

  template <class Watch>
  std::vector<std::string> Drain(Watch& watch) {
    std::vector<std::string> paths;
    // The bound only keeps a watch that never runs dry from hanging the test; the normal way out
    // is the empty path.
    for (int round = 0; round < 1000; ++round) {
      const std::string path = S(watch.QueryPath());
      if (path.empty()) break;
      paths.push_back(path);
    }
    return paths;
  }

  // Declared first and so destroyed last, after the directory and the capture.
  ProcessLeakCheck leaks_;
  TempDir tmp_{"util_filewatch"};
  ScopedCapture capture_;
};

using Paths = std::vector<std::string>;

TEST_F(UtilFileWatchTest, DirectGivesPathsCombinedWithTheDir) {
  mrv_CUtilFileWatchDirect watch;
  EXPECT_FALSE(watch.IsOpen());
  EXPECT_EQ(S(watch.QueryPath()), "");  // never opened
  // The directory as given, with its trailing slash and all.
  const std::string dir = tmp_.Dir() + "/";
  watch.Open(capture_.Handler(), "ctx", dir.c_str());
  ASSERT_TRUE(watch.IsOpen());
  EXPECT_EQ(watch.GetMsgHandler(), capture_.Handler());
  EXPECT_EQ(S(watch.GetInfo()), "ctx");
  EXPECT_EQ(S(watch.GetDir()), dir);

  fs::create_directory(P("sub"));
  EXPECT_EQ(Drain(watch), Paths{P("sub")});
  PutFile(P("sub/a.txt"), "1");
  fs::rename(P("sub/a.txt"), P("b.txt"));
  const Paths paths = Drain(watch);
  // Only the presence of both names is checked, so neither order nor repeated paths matter here.
  for (const char* name : {"sub/a.txt", "b.txt"}) {
    EXPECT_NE(std::find(paths.begin(), paths.end(), P(name)), paths.end()) << name;
  }
  watch.Close();
  EXPECT_FALSE(watch.IsOpen());
  PutFile(P("c.txt"), "2");
  EXPECT_EQ(S(watch.QueryPath()), "");
  EXPECT_TRUE(capture_.Reports().empty());
}

TEST_F(UtilFileWatchTest, MergeFoldsDuplicatesAndHandsOutTheSmallestFirst) {
  mrv_CUtilFileWatchMerge watch;
  EXPECT_EQ(S(watch.QueryPath()), "");
  watch.Open(capture_.Handler(), "ctx", tmp_.Dir().c_str());
  for (int i = 0; i < 3; ++i) PutFile(P("b.txt"), std::to_string(i));
  PutFile(P("a.txt"), "a");
  // The changes came as b.txt three times, then a.txt. The merged answer has one entry for each
  // name, sorted by path and not by time.
  EXPECT_EQ(Drain(watch), (Paths{P("a.txt"), P("b.txt")}));

  // Reopening forgets what was pending.
  PutFile(P("c.txt"), "c");
  // A single query takes c.txt out, so d.txt is the one left pending when the watch is opened
  // again.
  EXPECT_EQ(S(watch.QueryPath()), P("c.txt"));
  PutFile(P("d.txt"), "d");
  watch.Open(capture_.Handler(), "ctx", tmp_.Dir().c_str());
  PutFile(P("e.txt"), "e");
  EXPECT_EQ(Drain(watch), Paths{P("e.txt")});
  EXPECT_TRUE(capture_.Reports().empty());
}

TEST_F(UtilFileWatchTest, WhatCannotBeWatchedIsReported) {
  PutFile(P("file.txt"), "x");
  const struct {
    std::string dir;
    const char* error;
  } cases[] = {
      {P("missing"), "No such file or directory"},
      {P("file.txt"), "Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    mrv_CUtilFileWatchMerge watch;
    watch.Open(capture_.Handler(), "ctx", c.dir.c_str());
    EXPECT_FALSE(watch.IsOpen());
    EXPECT_EQ(S(watch.QueryPath()), "");
    // An ASSERT, because the next line reads element 0.
    ASSERT_EQ(capture_.Reports().size(), 1u);
    const CaptureEval::Report& report = capture_.Reports()[0];
    EXPECT_EQ(report.mode, c_mrvMsgModeError);
    EXPECT_EQ(report.Code(), "util/os/util_filewatch.filewatchcreate_fail");
    EXPECT_EQ(report.Text(),
              "ctx: Cannot create filewatch for \"" + c.dir + "\": Error \"" + c.error + "\". ");
    // The capture outlives the loop round; without clearing, the second case would count two
    // reports.
    capture_.eval.reports.clear();
  }
  mrv_CUtilFileWatchDirect watch;
  EXPECT_THROW(watch.Open(nullptr, "ctx", P("missing").c_str()), mrv_CUtilMsg);
  EXPECT_FALSE(watch.IsOpen());
}

TEST_F(UtilFileWatchTest, AnErrorDuringTheWatchClosesIt) {
  const std::string dir = P("watched");
  fs::create_directory(dir);
  PutFile(dir + "/b.txt", "b");
  PutFile(dir + "/a.txt", "a");
  mrv_CUtilFileWatchMerge watch;
  watch.Open(capture_.Handler(), "ctx", dir.c_str());
  // Both files existed before Open, so the pending paths come from their removal. Removing the
  // directory itself is what then ends the watch.
  fs::remove_all(dir);

  // The paths before the error still come out, in order.
  EXPECT_EQ(S(watch.QueryPath()), dir + "/a.txt");
  // One query has already met the error: the watch is closed and the report made while b.txt is
  // still waiting. It is handed out below without a second report.
  EXPECT_FALSE(watch.IsOpen());
  ASSERT_EQ(capture_.Reports().size(), 1u);
  EXPECT_EQ(capture_.Reports()[0].Code(), "util/os/util_filewatch.querypath_fail");
  EXPECT_EQ(capture_.Reports()[0].Text(), "ctx: Error during filewatch for \"" + dir +
                                              "\": Error \"No such file or directory\". "
                                              "Closing filewatch. ");
  EXPECT_EQ(Drain(watch), Paths{dir + "/b.txt"});
  EXPECT_EQ(capture_.Reports().size(), 1u);

  // Without a handler the error is thrown, and the watch is closed all the same.
  fs::create_directory(dir);
  mrv_CUtilFileWatchDirect direct;
  direct.Open(nullptr, "ctx", dir.c_str());
  fs::remove(dir);
  // The throw may come from whichever query reaches the error, hence the whole Drain.
  EXPECT_THROW(Drain(direct), mrv_CUtilMsg);
  EXPECT_FALSE(direct.IsOpen());
}

TEST_F(UtilFileWatchTest, ACopyIsClosedAndLeavesTheOriginalWorking) {
  mrv_CUtilFileWatchDirect watch;
  watch.Open(capture_.Handler(), "ctx", tmp_.Dir().c_str());
  {
    // A copy takes over directory, info and handler, but not the open watch.
    mrv_CUtilFileWatchDirect copy(watch);
    EXPECT_FALSE(copy.IsOpen());
    EXPECT_EQ(S(copy.GetDir()), tmp_.Dir());
    EXPECT_EQ(S(copy.GetInfo()), "ctx");
    EXPECT_EQ(copy.GetMsgHandler(), capture_.Handler());
    mrv_CUtilFileWatchDirect assigned;
    // Opened with other values first, to show that assignment closes the target's own watch and
    // replaces its info.
    assigned.Open(capture_.Handler(), "other", tmp_.Dir().c_str());
    assigned = watch;
    EXPECT_FALSE(assigned.IsOpen());
    EXPECT_EQ(S(assigned.GetInfo()), "ctx");
  }
  PutFile(P("a.txt"), "a");
  EXPECT_EQ(S(watch.QueryPath()), P("a.txt"));
}

}  // namespace
