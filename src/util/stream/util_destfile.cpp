/*
 * Collects the output in a temporary cached file and decides in Close whether it replaces the
 * destination. Open creates m_temp, the stream methods forward to it, and Close either commits it
 * or drops it through Abort. A null m_temp means that nothing is open, which is the state before
 * Open, after Close or Abort, and with an empty path.
 */
#include "util/stream/util_destfile.h"

#include <cstring>

#include "util/base/util_msgutil.h"

namespace {

// Infos: context info, destination path.
constexpr char c_codeRead[] = "util/stream/util_destfile.read";
constexpr char c_templRead[] =
    "Destination stream \"[1]\": Cannot read from stream because stream is not open.";

// Existing only, read; a missing destination is silent.
constexpr int c_modeCompare = 0x4A;

}  // namespace

mrv_CUtilDestFile::mrv_CUtilDestFile(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                                     const mrv_CUtilStr& name, const mrv_CUtilStr& path,
                                     bool compareFirst, int cacheSize) {
  Open(handler, ctxInfo, name, path, compareFirst, cacheSize);
}

// Only an explicit Close commits. Leaving the scope early, for example through an exception,
// therefore keeps a half-written file from replacing the destination.
mrv_CUtilDestFile::~mrv_CUtilDestFile() { Abort(); }

void mrv_CUtilDestFile::Open(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& ctxInfo,
                             const mrv_CUtilStr& name, const mrv_CUtilStr& path, bool compareFirst,
                             int cacheSize) {
  // Must come before the members are overwritten: finishing the previous destination still uses
  // its own handler, path and compare setting.
  Close();
  m_handler = handler;
  m_ctxInfo = ctxInfo;
  m_name = name.IsEmpty() ? path : name;
  m_path = path;
  m_compareFirst = compareFirst;
  if (!path.IsEmpty()) {
    m_temp = mrv_UtilNewPtr<mrv_CUtilCachedFile>();
    m_temp->OpenTemp(handler, ctxInfo, name, path, cacheSize);
  }
  // Cleared last, since the Close above may have set it for the previous destination.
  m_wasWritten = false;
}

bool mrv_CUtilDestFile::IsDestEqual() {
  const auto dest = mrv_UtilNewPtr<mrv_CUtilCachedFile>(m_handler, m_ctxInfo, m_name, m_path,
                                                        c_modeCompare, m_temp->GetCacheSize());
  const bool equal = mrv_CUtilStreamWork::IsEqual(dest, m_temp);
  // The comparison's stream on the destination is closed before Close goes on to a possible
  // replacement.
  dest->Close();
  return equal;
}

void mrv_CUtilDestFile::Close() {
  // A second Close ends here and leaves the result of WasWritten as it was.
  if (!m_temp) return;
  // Validity comes first, so a failed temporary file is never compared. When the contents are
  // equal, the drop leaves m_wasWritten false as Open set it.
  if (!m_temp->IsValid() || (m_compareFirst && IsDestEqual())) {
    Abort();
    return;
  }
  // Writes still held in the cache may fail only now, so validity is tested again after the flush.
  m_temp->Flush();
  if (!m_temp->IsValid()) {
    Abort();
    return;
  }
  // On the disk before the rename, so that a crash leaves either the old
  // destination or the complete new one; a failure leaves nothing behind.
  m_wasWritten = m_temp->CommitTemp();
  m_temp.Reset();
}

// The temporary file goes with its stream, which only this object holds.
void mrv_CUtilDestFile::Abort() { m_temp.Reset(); }

bool mrv_CUtilDestFile::IsValid() { return m_temp && m_temp->IsValid(); }

void mrv_CUtilDestFile::Read(int size, unsigned char* data) {
  if (size <= 0) return;
  if (m_temp) {
    m_temp->Read(size, data);
    return;
  }
  // Zeros are stored before the report because the report can throw. A caller that goes on
  // afterwards finds defined bytes.
  std::memset(data, 0, static_cast<size_t>(size));
  mrv_UtilMsgReportOrThrow(m_handler, mrv_CUtilMsg(c_codeRead, c_templRead, {m_ctxInfo, m_path}));
}

void mrv_CUtilDestFile::Write(int size, const unsigned char* data) {
  // Returns no result: a failed write shows in IsValid of m_temp, which Close checks before
  // committing.
  if (m_temp) m_temp->Write(size, data);
}

int mrv_CUtilDestFile::ReadPartial(int size, unsigned char* data) {
  return m_temp ? m_temp->ReadPartial(size, data) : 0;
}

int mrv_CUtilDestFile::WritePartial(int size, const unsigned char* data) {
  return m_temp ? m_temp->WritePartial(size, data) : 0;
}

int64_t mrv_CUtilDestFile::GetPos() { return m_temp ? m_temp->GetPos() : 0; }

void mrv_CUtilDestFile::SetPos(int64_t pos) {
  if (m_temp) m_temp->SetPos(pos);
}

int64_t mrv_CUtilDestFile::GetSize() { return m_temp ? m_temp->GetSize() : 0; }

void mrv_CUtilDestFile::Truncate() {
  if (m_temp) m_temp->Truncate();
}

int64_t mrv_CUtilDestFile::GetRest() { return m_temp ? m_temp->GetRest() : 0; }

bool mrv_CUtilDestFile::IsEnd() { return m_temp ? m_temp->IsEnd() : false; }

void mrv_CUtilDestFile::Flush() {
  if (m_temp) m_temp->Flush();
}
