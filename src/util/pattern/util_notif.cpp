#include "util/pattern/util_notif.h"

#include <utility>

namespace {
using CNode = mrv_CUtilListNode<mrv_CUtilNotifRecip*>;
}  // namespace

// --- mrv_CUtilNotifMgr ------------------------------------------------------

// One PerformNotif under way: the recipients it has still to tell. Runs nest
// when a handler notifies the same manager again; the manager knows them so
// that, when it dies, the recipients waiting in them forget it.
struct mrv_CUtilNotifMgr::CRun {
  explicit CRun(mrv_CUtilNotifMgr* mgr) : Mgr(mgr), Outer(mgr->m_runs) {
    Pending.MoveAllFrom(mgr->m_recips);
    mgr->m_runs = this;
  }
  ~CRun() {
    if (Mgr == nullptr) return;
    Mgr->m_runs = Outer;
    // Only after a handler threw: the recipients not told yet stay
    // registered, ahead of any that registered meanwhile.
    while (CNode* node = Pending.GetLast()) Mgr->m_recips.InsertFront(node);
  }
  CRun(const CRun&) = delete;
  CRun& operator=(const CRun&) = delete;

  mrv_CUtilList<mrv_CUtilNotifRecip*> Pending;
  mrv_CUtilNotifMgr* Mgr;
  CRun* Outer;
};

mrv_CUtilNotifMgr::~mrv_CUtilNotifMgr() {
  Reset();
  for (CRun* run = m_runs; run != nullptr; run = run->Outer) {
    run->Mgr = nullptr;
    for (mrv_CUtilNotifRecip* recip : run->Pending) recip->m_mgr = nullptr;
  }
}

bool mrv_CUtilNotifMgr::Register(mrv_CUtilNotifRecip* recip) {
  if (recip == nullptr || recip->m_mgr == this) return false;
  mrv_CUtilNotifMgr* left = std::exchange(recip->m_mgr, this);
  m_recips.InsertBack(&recip->m_node);
  // Told once the move is complete: whatever it does, it cannot find recip
  // between two managers.
  if (left != nullptr) left->RegistrationChanged();
  return true;
}

bool mrv_CUtilNotifMgr::HasRegistered(mrv_CUtilNotifRecip* recip) const {
  return recip != nullptr && recip->m_mgr == this;
}

void mrv_CUtilNotifMgr::PerformNotif() {
  CRun run(this);
  RegistrationChanged();
  // Taking the first anew each time: a handler may destroy, unregister or
  // move any recipient still waiting, or destroy the manager, and none of
  // that leaves anything behind here.
  while (CNode* node = run.Pending.GetFirst()) {
    mrv_CUtilNotifRecip* recip = node->GetValue();
    node->Extract();
    recip->m_mgr = nullptr;
    recip->HandleNotif();
  }
}

void mrv_CUtilNotifMgr::Reset() {
  while (CNode* node = m_recips.GetFirst()) {
    node->GetValue()->m_mgr = nullptr;
    node->Extract();
  }
}

// --- mrv_CUtilNotifRecip ----------------------------------------------------

mrv_CUtilNotifRecip::mrv_CUtilNotifRecip(mrv_CUtilNotifRecip& other) : m_node(this) {
  TakePlaceOf(other);
}

mrv_CUtilNotifRecip& mrv_CUtilNotifRecip::operator=(mrv_CUtilNotifRecip& other) {
  if (&other == this) return *this;
  mrv_CUtilNotifMgr* left = m_mgr;
  TakePlaceOf(other);
  if (left != nullptr) left->RegistrationChanged();
  return *this;
}

void mrv_CUtilNotifRecip::Unregister() {
  // The node may wait in a notification whose manager is gone, with no
  // manager to clear; it leaves all the same.
  m_node.Extract();
  if (mrv_CUtilNotifMgr* mgr = std::exchange(m_mgr, nullptr)) mgr->RegistrationChanged();
}

void mrv_CUtilNotifRecip::TakePlaceOf(mrv_CUtilNotifRecip& other) {
  // The node's value stays this recipient; only the links move over.
  m_node.InsertExtract(&other.m_node);
  m_mgr = std::exchange(other.m_mgr, nullptr);
}

// --- mrv_CUtilNotifEntry ----------------------------------------------------

mrv_CUtilNotifEntry::mrv_CUtilNotifEntry(mrv_CUtilNotifEntry& other)
    : mrv_CUtilPtrBase(other), mrv_CUtilNotifRecip(other), m_target(other.m_target) {}

mrv_CUtilNotifEntry& mrv_CUtilNotifEntry::operator=(mrv_CUtilNotifEntry& other) {
  m_target = other.m_target;
  // Last, since it may tell a manager, whose handler may release this entry.
  mrv_CUtilNotifRecip::operator=(other);
  return *this;
}

void mrv_CUtilNotifEntry::HandleNotif() {
  // The target may release this entry; nothing here touches it afterwards.
  if (mrv_CUtilNotifTarget* target = m_target.Get()) target->HandleTargetNotif();
}

// --- mrv_CUtilNotifStore ----------------------------------------------------

void mrv_CUtilNotifStore::AddNotifEntry(mrv_CUtilNotifEntry* entry) {
  if (entry == nullptr || !entry->IsRegistered()) return;
  entry->SetNotifTarget(this);
  m_entries.InsertBack(entry);
}
