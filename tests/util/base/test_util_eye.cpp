/*
 * Checks how watchers attach to a watched object and are told when it is destroyed or disconnects
 * them. LogRef writes its name to a shared log when notified, so the log gives the order of the
 * notices and shows who got none. The cases go through destruction, moves between objects, changes
 * made inside a notice, weak pointers and copies.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "util/base/util_eye.h"

namespace {

struct Watched : mrv_CUtilEyeBase {};

// Logs its notice and may act from inside it.
class LogRef : public mrv_CUtilEyeRef {
 public:
  LogRef(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
  std::function<void()> onNotice;
  // Starts as true, so false afterwards proves both that the notice came and that the detaching
  // was done before it.
  bool attachedAtNotice = true;

 private:
  void EyeNotifDisconnect() override {
    attachedAtNotice = EyeIsAttached();
    m_log->push_back(m_name);
    if (onNotice) onNotice();
  }
  std::vector<std::string>* m_log;
  std::string m_name;
};

TEST(Eye, NewestFirstAndDetachedWhenNotified) {
  std::vector<std::string> log;
  LogRef a(&log, "a"), b(&log, "b"), c(&log, "c");
  {
    Watched w;
    a.EyeAttachTo(&w);
    b.EyeAttachTo(&w);
    c.EyeAttachTo(&w);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a"}));
  for (const LogRef* r : {&a, &b, &c}) {
    EXPECT_FALSE(r->attachedAtNotice);
    EXPECT_FALSE(r->EyeIsAttached());
  }
}

TEST(Eye, MovingBetweenBasesAndLeavingEarly) {
  std::vector<std::string> log;
  Watched b;
  LogRef r(&log, "r");
  LogRef other(&log, "other");
  {
    Watched a;
    r.EyeAttachTo(&a);
    // Attaching to b also leaves a, so the end of a gives r no notice and the log holds only
    // "other".
    r.EyeAttachTo(&b);
    other.EyeAttachTo(&a);
    {
      LogRef gone(&log, "gone");
      gone.EyeAttachTo(&a);
    }  // leaves a's ring intact for the others
  }
  EXPECT_EQ(log, (std::vector<std::string>{"other"}));
  r.EyeAttachTo(nullptr);
  EXPECT_FALSE(r.EyeIsAttached());
  r.EyeAttachTo(&b);
  r.EyeDetach();
  b.EyeDisconnectAll();
  EXPECT_EQ(log, (std::vector<std::string>{"other"}));
}

TEST(Eye, NoticesMayAttachAndDetachOthers) {
  std::vector<std::string> log;
  Watched w, elsewhere;
  LogRef a(&log, "a"), b(&log, "b"), c(&log, "c"), late(&log, "late");
  a.EyeAttachTo(&w);
  b.EyeAttachTo(&w);
  c.EyeAttachTo(&w);
  // c is the newest and is told first. Its callback takes a and b off the ring and adds late, so
  // the log is "c", "late". A walk that fixed its list of watchers beforehand would notify a and b
  // and miss late.
  c.onNotice = [&] {
    a.EyeDetach();              // not notified any more
    late.EyeAttachTo(&w);       // joins and is notified next
    b.EyeAttachTo(&elsewhere);  // moves away
  };
  w.EyeDisconnectAll();
  EXPECT_EQ(log, (std::vector<std::string>{"c", "late"}));
  EXPECT_TRUE(b.EyeIsAttached());
}

TEST(Eye, WeakPointerBecomesNullAndCopiesStayAttached) {
  mrv_CUtilEyePtr<Watched> p;
  EXPECT_EQ(p.Get(), nullptr);
  auto* w = new Watched;
  p.Attach(w);
  mrv_CUtilEyePtr<Watched> copy(p);
  mrv_CUtilEyePtr<Watched> assigned;
  assigned = p;
  EXPECT_EQ(copy.Get(), w);
  EXPECT_EQ(assigned.Get(), w);
  delete w;
  EXPECT_EQ(p.Get(), nullptr);
  EXPECT_EQ(copy.Get(), nullptr);
  EXPECT_EQ(assigned.Get(), nullptr);

  Watched kept;
  p.Attach(&kept);
  p.Detach();
  EXPECT_EQ(p.Get(), nullptr);
  EXPECT_FALSE(p.EyeIsAttached());
}

TEST(Eye, CopiedObjectsShareNoRing) {
  std::vector<std::string> log;
  Watched w;
  LogRef r(&log, "r");
  r.EyeAttachTo(&w);
  {
    // If a copy took over the ring, its destruction at the end of the block would notify r and
    // detach it.
    Watched copy(w);
    Watched assigned;
    assigned = w;
    LogRef refCopy(r);
    EXPECT_FALSE(refCopy.EyeIsAttached());
  }
  EXPECT_TRUE(log.empty());  // the copies had no watchers of their own
  EXPECT_TRUE(r.EyeIsAttached());
}

}  // namespace
