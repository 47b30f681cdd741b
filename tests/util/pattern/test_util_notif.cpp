/*
 * Drives a notification manager and its recipients through registering, telling, moving, copying
 * and destroying, much of it from inside a handler that is running. The managers and recipients
 * write to one shared Log, so a test checks the order of calls by comparing a list of strings;
 * that log grows until a test clears it. The std::function hooks let each test act in the middle
 * of a notification. The later tests put counted entries and a store between manager and owner,
 * and use the number of living entries to see when they are freed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "util/pattern/util_notif.h"

namespace {

using Log = std::vector<std::string>;

// Logs "changed" for every RegistrationChanged and may act from inside it.
class LogMgr : public mrv_CUtilNotifMgr {
 public:
  explicit LogMgr(Log* log) : m_log(log) {}
  std::function<void()> onChanged;

 private:
  void RegistrationChanged() override {
    m_log->push_back("changed");
    // Runs after the log entry, so whatever the hook causes is logged behind "changed". Calling an
    // empty std::function would throw, hence the check.
    if (onChanged) onChanged();
  }
  Log* m_log;
};

// Logs its name when told, and whether it was registered then.
class LogRecip : public mrv_CUtilNotifRecip {
 public:
  LogRecip(Log* log, std::string name) : m_log(log), m_name(std::move(name)) {}
  // The source is not const because copying takes its registration away. The fixed name "copy"
  // lets a log tell the two apart; the source's onNotif is not carried over.
  LogRecip(LogRecip& other) : mrv_CUtilNotifRecip(other), m_log(other.m_log), m_name("copy") {}
  // Passes on the registration only. The target keeps its name, log and hook, so after "r2 = r1"
  // the log still says "r2".
  LogRecip& operator=(LogRecip& other) {
    mrv_CUtilNotifRecip::operator=(other);
    return *this;
  }
  std::function<void()> onNotif;
  // Starts as true, so a test that expects false also proves that the handler ran.
  bool registeredAtNotif = true;

  void HandleNotif() override {
    // Read before the hook runs, since the hook may register this recipient again.
    registeredAtNotif = IsRegistered();
    m_log->push_back(m_name);
    // Must stay the last statement: the hook may delete this object, and no member may be touched
    // after that.
    if (onNotif) onNotif();
  }

 private:
  Log* m_log;
  std::string m_name;
};

// The log is declared first and so destroyed last, because a recipient that dies while registered
// still makes its manager write to it. The members are public so that the lambdas of PendingCase
// can reach them.
class Notif : public ::testing::Test {
 public:
  Log log;
  LogMgr a{&log};
  LogMgr b{&log};
  LogRecip r1{&log, "r1"};
  LogRecip r2{&log, "r2"};
  LogRecip r3{&log, "r3"};

  void RegisterAll(LogMgr& mgr) {
    for (LogRecip* r : {&r1, &r2, &r3}) mgr.Register(r);
  }
};

TEST_F(Notif, RegisterOnceAndMoveBetweenManagers) {
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_FALSE(a.Register(nullptr));
  EXPECT_FALSE(a.HasRegistered(nullptr));
  EXPECT_TRUE(a.Register(&r1));
  EXPECT_FALSE(a.Register(&r1));
  EXPECT_TRUE(a.HasRegistered(&r1));
  EXPECT_EQ(r1.GetNotifMgr(), &a);
  EXPECT_FALSE(a.IsEmpty());
  EXPECT_TRUE(log.empty());  // registering is no change to report

  // Moving tells the manager left, once the recipient is fully in the other.
  a.onChanged = [&] {
    EXPECT_TRUE(b.HasRegistered(&r1));
    EXPECT_TRUE(a.IsEmpty());
  };
  // True although r1 was registered before: what counts is that it is new to b.
  EXPECT_TRUE(b.Register(&r1));
  EXPECT_EQ(log, Log{"changed"});
  EXPECT_FALSE(a.HasRegistered(&r1));
  EXPECT_EQ(r1.GetNotifMgr(), &b);
  // The hook has to go before a.PerformNotif() below, which calls it again. By then b has told and
  // released r1, so the hook's expectations would fail.
  a.onChanged = nullptr;

  b.PerformNotif();
  a.PerformNotif();
  // The first "changed" is from the move. b adds "changed" and "r1"; a is empty and adds only
  // "changed".
  EXPECT_EQ(log, (Log{"changed", "changed", "r1", "changed"}));
}

TEST_F(Notif, NotifiesEachOnceInOrderAfterTheChange) {
  RegisterAll(a);
  a.PerformNotif();
  EXPECT_EQ(log, (Log{"changed", "r1", "r2", "r3"}));
  EXPECT_TRUE(a.IsEmpty());
  for (LogRecip* r : {&r1, &r2, &r3}) {
    // The recipients are out of the manager before the first one is told, which is what lets a
    // handler register again.
    EXPECT_FALSE(r->registeredAtNotif);
    EXPECT_FALSE(r->IsRegistered());
    EXPECT_EQ(r->GetNotifMgr(), nullptr);
  }
  log.clear();
  a.PerformNotif();
  EXPECT_EQ(log, Log{"changed"});
}

TEST_F(Notif, RegisteringFromInsideWaitsForTheNextNotification) {
  r1.onNotif = [&] {
    EXPECT_TRUE(a.Register(&r1));
    EXPECT_TRUE(a.Register(&r3));
  };
  a.Register(&r1);
  a.Register(&r2);
  a.PerformNotif();
  // r1 registers itself each time it is told, so a notification that also served new registrations
  // would never end.
  EXPECT_EQ(log, (Log{"changed", "r1", "r2"}));
  EXPECT_TRUE(a.HasRegistered(&r1));
  log.clear();
  // In the next notification r3 is itself waiting, and Register returns false for a waiting
  // recipient, so the hook's expectation would fail.
  r1.onNotif = nullptr;
  a.PerformNotif();
  EXPECT_EQ(log, (Log{"changed", "r1", "r3"}));
}

TEST_F(Notif, UnregisterAndDestructionTellTheManager) {
  r1.Unregister();  // not registered: nothing
  EXPECT_TRUE(log.empty());
  a.Register(&r1);
  r1.Unregister();
  EXPECT_FALSE(r1.IsRegistered());
  EXPECT_EQ(log, Log{"changed"});
  {
    LogRecip gone(&log, "gone");
    a.Register(&gone);
  }
  EXPECT_EQ(log, (Log{"changed", "changed"}));
  EXPECT_TRUE(a.IsEmpty());
}

TEST_F(Notif, ResetAndDestructionDropRecipientsSilently) {
  RegisterAll(a);
  a.Reset();
  EXPECT_TRUE(a.IsEmpty());
  {
    LogMgr temp(&log);
    // The Reset has freed the recipients, so joining temp is no move and logs nothing.
    RegisterAll(temp);
  }
  for (LogRecip* r : {&r1, &r2, &r3}) EXPECT_FALSE(r->IsRegistered());
  EXPECT_TRUE(log.empty());
}

// What r1's handler does to r2 while r2 still waits in the same notification.
struct PendingCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  // Gets the owning pointer by reference, so that a case can destroy or replace the recipient and
  // not just call it.
  std::function<void(Notif&, std::unique_ptr<LogRecip>&)> act;
  Log expected;
};

class NotifPending : public Notif, public ::testing::WithParamInterface<PendingCase> {};

TEST_P(NotifPending, AWaitingRecipientChangedByAHandlerIsNotToldByThisNotification) {
  auto second = std::make_unique<LogRecip>(&log, "r2");
  a.Register(&r1);
  a.Register(second.get());
  a.Register(&r3);
  r1.onNotif = [&] { GetParam().act(*this, second); };
  a.PerformNotif();
  EXPECT_EQ(log, GetParam().expected);
  EXPECT_TRUE(a.IsEmpty());
}

// A recipient that leaves while waiting adds a second "changed" and is skipped. A Reset changes
// nothing here, because the waiting recipients are no longer in the manager's own list and are
// still told.
INSTANTIATE_TEST_SUITE_P(
    Notif, NotifPending,
    ::testing::Values(PendingCase{"Destroyed",
                                  [](Notif&, std::unique_ptr<LogRecip>& r) { r.reset(); },
                                  {"changed", "r1", "changed", "r3"}},
                      PendingCase{"Unregistered",
                                  [](Notif&, std::unique_ptr<LogRecip>& r) { r->Unregister(); },
                                  {"changed", "r1", "changed", "r3"}},
                      PendingCase{
                          "MovedAway",
                          [](Notif& f, std::unique_ptr<LogRecip>& r) { f.b.Register(r.get()); },
                          {"changed", "r1", "changed", "r3"}},
                      // Already registered here: it stays and is told once.
                      PendingCase{"RegisteredAgain",
                                  [](Notif& f, std::unique_ptr<LogRecip>& r) {
                                    // Waiting counts as registered, hence false.
                                    EXPECT_FALSE(f.a.Register(r.get()));
                                  },
                                  {"changed", "r1", "r2", "r3"}},
                      // The copy takes over the place; the source is left out.
                      PendingCase{"TakenOverByACopy",
                                  [](Notif&, std::unique_ptr<LogRecip>& r) {
                                    // The copy is built while the source still lives. The
                                    // assignment then destroys the source, which has no
                                    // registration left, so no "changed" is logged.
                                    r = std::make_unique<LogRecip>(*r);
                                  },
                                  {"changed", "r1", "copy", "r3"}},
                      PendingCase{"ManagerReset",
                                  [](Notif& f, std::unique_ptr<LogRecip>&) { f.a.Reset(); },
                                  {"changed", "r1", "r2", "r3"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Notif, ARecipientMayDestroyItselfAndTheOthersWhenTold) {
  auto* self = new LogRecip(&log, "self");
  auto* next = new LogRecip(&log, "next");
  self->onNotif = [&] {
    // The order matters: deleting self also destroys this lambda with its captures, so next could
    // not be read afterwards.
    delete next;
    delete self;
  };
  a.Register(self);
  a.Register(next);
  a.Register(&r3);
  a.PerformNotif();
  EXPECT_EQ(log, (Log{"changed", "self", "changed", "r3"}));
}

TEST_F(Notif, AManagerDestroyedWhileNotifyingLeavesTheRestToldAndFree) {
  auto* mgr = new LogMgr(&log);
  mgr->Register(&r1);
  mgr->Register(&r2);
  mgr->Register(&r3);
  // Deletes the manager while its PerformNotif is still on the stack, so that call must go on
  // without touching the manager's members.
  r1.onNotif = [&] { delete mgr; };
  r2.onNotif = [&] {
    EXPECT_EQ(r3.GetNotifMgr(), nullptr);
    r3.Unregister();  // would tell the dead manager; it must just leave instead
  };
  mgr->PerformNotif();
  EXPECT_EQ(log, (Log{"changed", "r1", "r2"}));
}

TEST_F(Notif, AWaitingRecipientOfADeadManagerCanStillBeMovedOrDestroyed) {
  auto* mgr = new LogMgr(&log);
  auto gone = std::make_unique<LogRecip>(&log, "gone");
  mgr->Register(&r1);
  mgr->Register(&r2);
  mgr->Register(gone.get());
  r1.onNotif = [&] {
    delete mgr;
    EXPECT_TRUE(b.Register(&r2));
    gone.reset();
  };
  mgr->PerformNotif();
  // No second "changed": r2 and gone leave a manager that is dead. r2 is not told here either, as
  // it now waits for b.
  EXPECT_EQ(log, (Log{"changed", "r1"}));
  EXPECT_TRUE(b.HasRegistered(&r2));
}

TEST_F(Notif, AHandlerThatThrowsLeavesTheOthersRegisteredInOrder) {
  RegisterAll(a);
  r1.onNotif = [&] {
    // Puts r1 back before r2 and r3 return to the manager, which is what makes the order below
    // worth checking.
    a.Register(&r1);
    throw std::runtime_error("r1");
  };
  EXPECT_THROW(a.PerformNotif(), std::runtime_error);
  for (LogRecip* r : {&r1, &r2, &r3}) EXPECT_TRUE(a.HasRegistered(r));
  log.clear();
  r1.onNotif = nullptr;
  a.PerformNotif();
  // Recipients not yet told go back in front of new registrations, so r1 comes last.
  EXPECT_EQ(log, (Log{"changed", "r2", "r3", "r1"}));
}

TEST_F(Notif, AHandlerMayNotifyTheSameManagerAgain) {
  bool again = true;
  r1.onNotif = [&] {
    // The first call finds true, stores false and goes on; the second call, from the inner
    // notification, returns here and ends the recursion.
    if (!std::exchange(again, false)) return;
    a.Register(&r1);
    a.PerformNotif();
  };
  RegisterAll(a);
  a.PerformNotif();
  // The inner notification finds only r1, since r2 and r3 wait in the outer one. It logs the
  // second "changed" and "r1", then the outer one goes on with r2 and r3.
  EXPECT_EQ(log, (Log{"changed", "r1", "changed", "r1", "r2", "r3"}));
  EXPECT_TRUE(a.IsEmpty());
}

TEST_F(Notif, ACopyOrAssignmentTakesOverTheSourcesPlace) {
  RegisterAll(a);
  {
    LogRecip copy(r2);
    EXPECT_FALSE(r2.IsRegistered());
    EXPECT_TRUE(a.HasRegistered(&copy));
    EXPECT_TRUE(log.empty());
    a.PerformNotif();
    EXPECT_EQ(log, (Log{"changed", "r1", "copy", "r3"}));
  }
  log.clear();

  // The target leaves its own manager first, which is told.
  a.Register(&r1);
  b.Register(&r2);
  b.Register(&r3);
  r2 = r1;
  // This is b's entry. a swaps one recipient for another and reports nothing.
  EXPECT_EQ(log, Log{"changed"});
  EXPECT_FALSE(r1.IsRegistered());
  EXPECT_EQ(r2.GetNotifMgr(), &a);
  // Leaving the old manager first, as above, would lose the very registration to be taken over, so
  // an object assigned to itself has to keep its place.
  r2 = r2;  // harmless
  EXPECT_TRUE(a.HasRegistered(&r2));
  log.clear();
  b.PerformNotif();
  a.PerformNotif();
  EXPECT_EQ(log, (Log{"changed", "r3", "changed", "r2"}));
}

// --- entries and stores ------------------------------------------------------

// An entry that counts the living ones, so that a test sees which were freed.
class LiveEntry : public mrv_CUtilNotifEntry {
 public:
  LiveEntry() { ++s_live; }
  // The destructor counts down for copies too, so they must be counted up here.
  LiveEntry(LiveEntry& other) : mrv_CUtilNotifEntry(other) { ++s_live; }
  ~LiveEntry() override { --s_live; }
  inline static int s_live = 0;
};

class Waiter : public mrv_CUtilNotifStore {
 public:
  int notifs = 0;
  std::function<void()> onNotif;

  // One entry per manager, as an owner waits on several sources.
  mrv_CUtilNotifEntry* WaitFor(mrv_CUtilNotifMgr& mgr) {
    // Register has to come before AddNotifEntry, which ignores an entry that is not registered.
    // The store then holds the only reference, so the returned pointer is valid only until the
    // store lets go, unless the caller takes a reference too.
    auto* entry = new LiveEntry;
    mgr.Register(entry);
    AddNotifEntry(entry);
    return entry;
  }

 private:
  void HandleTargetNotif() override {
    ++notifs;
    if (onNotif) onNotif();
  }
};

// Counts the entries of the test's own time: one left by another test
// fails that test, not this one.
class NotifStore : public Notif {
 protected:
  int Live() const { return LiveEntry::s_live - m_liveAtStart; }
  // Runs after the test body, when its local stores and pointers are gone, so an entry still alive
  // has leaked.
  void TearDown() override { EXPECT_EQ(Live(), 0); }

 private:
  const int m_liveAtStart = LiveEntry::s_live;
};

TEST_F(NotifStore, EntriesBringEachManagersNotificationToTheStore) {
  {
    Waiter waiter;
    mrv_CUtilNotifEntry* fromA = waiter.WaitFor(a);
    waiter.WaitFor(b);
    EXPECT_EQ(fromA->GetNotifTarget(), &waiter);
    // Only the store counts as an owner; the manager's registration adds no reference.
    EXPECT_EQ(fromA->GetRefCnt(), 1);
    a.PerformNotif();
    b.PerformNotif();
    EXPECT_EQ(waiter.notifs, 2);
    EXPECT_FALSE(waiter.IsEmpty());  // told entries stay kept until reset
    EXPECT_EQ(Live(), 2);
    waiter.Reset();
    EXPECT_TRUE(waiter.IsEmpty());
    EXPECT_EQ(Live(), 0);

    waiter.WaitFor(a);
  }  // the store frees its entries, which leave the manager
  EXPECT_TRUE(a.IsEmpty());
}

TEST_F(NotifStore, OnlyRegisteredEntriesAreKept) {
  Waiter waiter;
  waiter.AddNotifEntry(nullptr);
  mrv_CUtilPtr<mrv_CUtilNotifEntry> loose(new LiveEntry);
  waiter.AddNotifEntry(loose);
  EXPECT_TRUE(waiter.IsEmpty());
  EXPECT_EQ(loose->GetNotifTarget(), nullptr);
  EXPECT_EQ(loose->GetRefCnt(), 1);
}

TEST_F(NotifStore, AnEntryThatOutlivesItsStoreDoesNothing) {
  mrv_CUtilPtr<mrv_CUtilNotifEntry> kept;
  {
    Waiter waiter;
    kept = waiter.WaitFor(a);
    Waiter copy(waiter);  // shares the entry, which still leads to waiter
    EXPECT_FALSE(copy.IsEmpty());
    // The three holders are kept, waiter and copy.
    EXPECT_EQ(kept->GetRefCnt(), 3);
  }
  EXPECT_EQ(kept->GetNotifTarget(), nullptr);
  EXPECT_EQ(kept->GetRefCnt(), 1);
  a.PerformNotif();
  kept->HandleNotif();
  // The single "changed" is from PerformNotif: the dying store cut the target but did not
  // unregister the entry.
  EXPECT_EQ(log, Log{"changed"});
  kept.Reset();
}

TEST_F(NotifStore, ADyingStoreIsNotReachedByNotificationsItsOwnReleasesCause) {
  auto* waiter = new Waiter;
  waiter->WaitFor(a);
  waiter->WaitFor(b);
  a.onChanged = [&] { b.PerformNotif(); };
  delete waiter;  // releasing a's entry notifies b's, whose store is half gone
  // The first "changed" is a losing its entry, the second is b's notification. That leaves b's
  // entry unregistered, so freeing it adds no third.
  EXPECT_EQ(log, (Log{"changed", "changed"}));
}

TEST_F(NotifStore, AStoreMayResetInsideItsOwnNotification) {
  Waiter waiter;
  waiter.WaitFor(a);
  waiter.WaitFor(a);  // waits in the same notification, freed before its turn
  waiter.WaitFor(b);
  // Drops the store's reference to the very entry whose notification is still running.
  waiter.onNotif = [&] { waiter.Reset(); };
  a.PerformNotif();
  EXPECT_EQ(waiter.notifs, 1);
  EXPECT_EQ(Live(), 0);
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_TRUE(b.IsEmpty());
  // a: the notification itself, the second entry freed; b: its entry freed.
  EXPECT_EQ(log, (Log{"changed", "changed", "changed"}));
}

TEST_F(NotifStore, ACopiedEntryTakesOverTheRegistrationAndTheTarget) {
  Waiter waiter;
  mrv_CUtilNotifEntry* source = waiter.WaitFor(a);
  // The cast is needed because WaitFor returns the base type, while LiveEntry copies only from a
  // LiveEntry.
  mrv_CUtilPtr<mrv_CUtilNotifEntry> copy(new LiveEntry(static_cast<LiveEntry&>(*source)));
  EXPECT_FALSE(source->IsRegistered());
  EXPECT_TRUE(a.HasRegistered(copy));
  EXPECT_EQ(copy->GetNotifTarget(), &waiter);
  EXPECT_EQ(copy->GetRefCnt(), 1);  // a new object, counted afresh

  mrv_CUtilPtr<mrv_CUtilNotifEntry> assigned(new LiveEntry);
  *assigned = *copy;
  EXPECT_TRUE(a.HasRegistered(assigned));
  EXPECT_EQ(assigned->GetNotifTarget(), &waiter);
  a.PerformNotif();
  // Told once, through assigned: source and copy have both handed their registration on.
  EXPECT_EQ(waiter.notifs, 1);
}

}  // namespace
