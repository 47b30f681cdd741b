#include "util/thread/util_threadmsg.h"

#include <algorithm>
#include <utility>

namespace {

// The lock of a scope.
class CLock {
 public:
  explicit CLock(mrv_CUtilMutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
  ~CLock() { m_mutex.Unlock(); }
  CLock(const CLock&) = delete;
  CLock& operator=(const CLock&) = delete;

 private:
  mrv_CUtilMutex& m_mutex;
};

}  // namespace

mrv_CUtilThreadMsgMgr::~mrv_CUtilThreadMsgMgr() = default;

int mrv_CUtilThreadMsgMgr::GetCnt() const {
  const int cap = m_ring.GetCnt();
  return cap == 0 ? 0 : (m_back - m_front + cap) % cap;
}

void mrv_CUtilThreadMsgMgr::MsgMgrReportMsg(int module, int mode, const mrv_CUtilMsg& msg) {
  mrv_CUtilThreadMsgEntry entry;
  entry.Module = module;
  entry.Mode = mode;
  entry.Msg = msg;
  MsgMgrReportEntry(entry);
}

// The copy is made private on the reporting thread, before it is shared.
void mrv_CUtilThreadMsgMgr::MsgMgrReportEntry(const mrv_CUtilThreadMsgEntry& entry) {
  mrv_CUtilThreadMsgEntry copy = entry;
  copy.Detach();
  const CLock lock(m_mutex);
  const int cnt = GetCnt();
  const int cap = m_ring.GetCnt();
  if (cnt + 2 > cap) {
    // Room for the new entry and the free slot: double, or what is needed.
    mrv_CUtilArray<mrv_CUtilThreadMsgEntry> grown;
    grown.SetCnt(std::max({2 * cap, cnt + 2, 1}));
    for (int i = 0; i < cnt; ++i) grown.GetAtRaw(i) = m_ring.GetAtRaw((m_front + i) % cap);
    m_ring = grown;
    m_front = 0;
    m_back = cnt;
  }
  // Swapped in, not copied: a copy would leave the local sharing the
  // queued strings, released after the lock by this thread while the
  // delivering one takes them.
  std::swap(m_ring.GetAtRaw(m_back), copy);
  m_back = (m_back + 1) % m_ring.GetCnt();
}

bool mrv_CUtilThreadMsgMgr::MsgMgrQueryModule(mrv_CUtilThreadMsgEntry& entry) {
  const CLock lock(m_mutex);
  if (GetCnt() == 0) return false;
  mrv_CUtilThreadMsgEntry& front = m_ring.GetAtRaw(m_front);
  entry = front;
  front = mrv_CUtilThreadMsgEntry();
  m_front = (m_front + 1) % m_ring.GetCnt();
  return true;
}

void mrv_CUtilThreadMsgMgr::MsgMgrDeliver(mrv_CUtilMsgHandler* handler) {
  for (mrv_CUtilThreadMsgEntry entry; MsgMgrQueryModule(entry);) {
    mrv_CUtilMsgHandler::ReportWith(handler, entry.Mode, entry.Msg);
  }
}

void mrv_CUtilThreadMsgEval::Assign(mrv_CUtilThreadMsgMgr* mgr, int module) {
  m_mgr = mgr;
  m_module = module;
}

void mrv_CUtilThreadMsgEval::MsgEvalReport(int mode, const mrv_CUtilMsg& msg) {
  if (m_mgr) m_mgr->MsgMgrReportMsg(m_module, mode, msg);
}
