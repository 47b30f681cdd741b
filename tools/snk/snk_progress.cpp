/*
 * Wraps a large input so that reading it draws a progress line on a terminal. Reads go to the
 * wrapped stream first and then redraw the line from its new position, so the figure shown is what
 * has really been passed. Closing or destroying the wrapper wipes the line.
 */
#include "snk_progress.h"

#include <string>

#include "sys/sys_console.h"
#include "util/stream/util_readahead.h"

namespace {

constexpr int64_t c_mib = int64_t{1} << 20;

// A pass-on stream, so that the readers still read ahead in blocks.
class SnkProgressStream : public mrv_CUtilStreamPassOn {
 public:
  explicit SnkProgressStream(mrv_CUtilStream* target)
      : m_target(target), m_name(target->GetName().GetChars()), m_size(target->GetSize()) {}
  ~SnkProgressStream() override { Clear(); }
  SnkProgressStream(const SnkProgressStream&) = delete;
  SnkProgressStream& operator=(const SnkProgressStream&) = delete;

  mrv_CUtilStream* DelegGetTarget() override { return m_target; }

  void Read(int size, unsigned char* data) override {
    m_target->Read(size, data);
    Show();
  }
  int ReadPartial(int size, unsigned char* data) override {
    const int done = m_target->ReadPartial(size, data);
    Show();
    return done;
  }
  void Close() override {
    Clear();
    m_target->Close();
  }

 private:
  // Redrawn once per percent, not per read.
  void Show() {
    const int64_t pos = m_target->GetPos();
    // Multiplying first keeps the fraction: 16 MiB of 64 MiB gives 25. The size cannot be 0 here,
    // since SnkWithProgress wraps only inputs of at least c_snkProgressMinSize.
    const int percent = static_cast<int>(pos * 100 / m_size);
    if (percent == m_percent) return;
    m_percent = percent;
    const std::string line = "\rsnk: reading " + m_name + ": " + std::to_string(pos / c_mib) +
                             " of " + std::to_string(m_size / c_mib) + " MiB (" +
                             std::to_string(percent) + "%)\033[K";
    mrv_SysStdErrWrite(line.c_str());
    mrv_SysStdErrFlush();
    m_shown = true;
  }
  // Runs from both Close and the destructor; m_shown makes the second call do nothing, so text
  // written to the terminal in between is not erased.
  void Clear() {
    if (!m_shown) return;
    mrv_SysStdErrWrite("\r\033[K");
    mrv_SysStdErrFlush();
    m_shown = false;
  }

  mrv_CUtilPtr<mrv_CUtilStream> m_target;
  std::string m_name;
  int64_t m_size;
  int m_percent = -1;
  bool m_shown = false;
};

}  // namespace

mrv_CUtilPtr<mrv_CUtilStream> SnkWithProgress(mrv_CUtilStream* input) {
  if (!mrv_SysStdErrIsTerminal() || input->GetSize() < c_snkProgressMinSize) return input;
  return mrv_UtilNewPtr<SnkProgressStream>(input);
}
