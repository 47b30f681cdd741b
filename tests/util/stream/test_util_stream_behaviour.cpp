// What every stream promises, checked once for each kind of stream: the
// streams that hold bytes at positions (memory, files, caches, storage,
// and the adaptors that pass those on), and the streams that have nothing
// to reach (no file, no child, no buffer). Where a kind legitimately
// differs, its traits say how; each kind's own special cases stay in its
// own test file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/byte_seq.h"
#include "support/capture_eval.h"
#include "support/temp_dir.h"
#include "util/stream/util_aheadstream.h"
#include "util/stream/util_cachedfile.h"
#include "util/stream/util_decouplestream.h"
#include "util/stream/util_destfile.h"
#include "util/stream/util_file.h"
#include "util/stream/util_givenstream.h"
#include "util/stream/util_memstream.h"
#include "util/stream/util_offsetstream.h"
#include "util/stream/util_storage.h"
#include "util/stream/util_streambuf.h"
#include "util/stream/util_streamcache.h"
#include "util/stream/util_streamrename.h"
#include "util/stream/util_substream.h"

namespace {

// Bytes that differ from their neighbours for a long way.
unsigned char ByteAt(int i) { return static_cast<unsigned char>(i * 7 + (i >> 8)); }

std::vector<std::string> CodesOf(const ScopedCapture& capture) {
  std::vector<std::string> codes;
  for (const CaptureEval::Report& r : capture.Reports()) codes.push_back(r.Code());
  return codes;
}

// The text of a message of templ, "[1]" showing shown, with the context
// info "ctx" that every kind is made with.
std::string TextOf(const char* templ, const std::string& shown) {
  std::string text = templ;
  text.replace(text.find("[1]"), 3, shown);
  return "ctx: " + text;
}

// --- streams that hold bytes at positions ---------------------------------------

// A stream under test and what it lives on.
class Made {
 public:
  virtual ~Made() = default;
  // Nothing beyond the stream's own bytes has changed: the rest of a
  // caller's buffer, a child's bytes outside a window.
  virtual bool OutsideUntouched() const { return true; }
  // What the kind counts of its content agrees with content.
  virtual void ExpectAccountsFor(const Bytes& /*content*/) {}

  mrv_CUtilPtr<mrv_CUtilStream> stream;
  // What GetName gives, and what "[1]" shows in the messages that reach
  // the handler (an adaptor's child reports under its own name).
  std::string name = "s";
  std::string shown = "s";
};

// The byte that guards what a stream must not touch.
constexpr unsigned char c_guard = 0xEE;
constexpr int c_guardCnt = 3;

// A memory child for the adaptors, holding content between guard bytes,
// standing at the content's start.
mrv_CUtilPtr<mrv_CUtilMemStream> ChildOf(mrv_CUtilMsgHandler* handler, const Bytes& content,
                                         int before = 0, int after = 0) {
  mrv_CUtilPtr<mrv_CUtilMemStream> child = new mrv_CUtilMemStream(handler, "ctx", "child");
  Bytes all(before, c_guard);
  all.insert(all.end(), content.begin(), content.end());
  all.insert(all.end(), after, c_guard);
  child->Write(static_cast<int>(all.size()), all.data());
  child->SetPos(before);
  return child;
}

// The child's bytes before and after the part the stream shows are guards.
bool GuardsKept(mrv_CUtilMemStream& child, int before, int after) {
  const unsigned char* data = child.GetData();
  const int size = child.GetDataSize();
  if (size < before + after) return false;
  const Bytes head(data, data + before), tail(data + size - after, data + size);
  return head == Bytes(before, c_guard) && tail == Bytes(after, c_guard);
}

void FillThrough(mrv_CUtilStream* s, const Bytes& content) {
  s->Write(static_cast<int>(content.size()), content.data());
  s->SetPos(0);
}

std::unique_ptr<Made> MakeMem(mrv_CUtilMsgHandler* handler, const Bytes& content) {
  auto made = std::make_unique<Made>();
  made->stream = new mrv_CUtilMemStream(handler, "ctx", "s");
  FillThrough(made->stream, content);
  return made;
}

// The caller's buffer with guard bytes behind the window.
class GivenMade : public Made {
 public:
  GivenMade(mrv_CUtilMsgHandler* handler, const Bytes& content)
      : m_size(static_cast<int>(content.size())), m_buf(content) {
    m_buf.insert(m_buf.end(), c_guardCnt, c_guard);
    stream = new mrv_CUtilGivenStream(handler, "ctx", "s", m_size, m_buf.data());
  }
  bool OutsideUntouched() const override {
    return Bytes(m_buf.begin() + m_size, m_buf.end()) == Bytes(c_guardCnt, c_guard);
  }

 private:
  int m_size;
  Bytes m_buf;
};

std::unique_ptr<Made> MakeGiven(mrv_CUtilMsgHandler* handler, const Bytes& content) {
  return std::make_unique<GivenMade>(handler, content);
}

// Files are named by their paths. The stream goes before its folder.
class FileMade : public Made {
 public:
  FileMade() { name = shown = m_path; }
  ~FileMade() override { stream.Reset(); }

 protected:
  TempDir m_dir{"stream_behaviour"};
  std::string m_path = m_dir.Path("f");
};

// Open an existing file for reading and writing.
constexpr int c_modeExisting = 0x4E;

class PlainFileMade : public FileMade {
 public:
  PlainFileMade(mrv_CUtilMsgHandler* handler, const Bytes& content) {
    PutFile(m_path, std::string(content.begin(), content.end()));
    stream = new mrv_CUtilFile(handler, "ctx", "", m_path.c_str(), c_modeExisting);
  }
};

std::unique_ptr<Made> MakeFile(mrv_CUtilMsgHandler* handler, const Bytes& content) {
  return std::make_unique<PlainFileMade>(handler, content);
}

// A small window, so that even short runs move it.
class CachedFileMade : public FileMade {
 public:
  CachedFileMade(mrv_CUtilMsgHandler* handler, const Bytes& content) {
    PutFile(m_path, std::string(content.begin(), content.end()));
    stream = new mrv_CUtilCachedFile(handler, "ctx", "", m_path.c_str(), c_modeExisting, 64);
  }
};

std::unique_ptr<Made> MakeCachedFile(mrv_CUtilMsgHandler* handler, const Bytes& content) {
  return std::make_unique<CachedFileMade>(handler, content);
}

class DestFileMade : public FileMade {
 public:
  DestFileMade(mrv_CUtilMsgHandler* handler, const Bytes& content) {
    stream = new mrv_CUtilDestFile(handler, "ctx", "", m_path.c_str(), false, 64);
    FillThrough(stream, content);
  }
};

std::unique_ptr<Made> MakeDestFile(mrv_CUtilMsgHandler* handler, const Bytes& content) {
  return std::make_unique<DestFileMade>(handler, content);
}

// A window of 4 bytes over a memory child: nearly every transfer moves it.
std::unique_ptr<Made> MakeCache(mrv_CUtilMsgHandler* handler, const Bytes& content) {
  auto made = std::make_unique<Made>();
  made->stream = new mrv_CUtilStreamCache(ChildOf(handler, content), 4);
  made->name = made->shown = "child";
  return made;
}

// The manager's byte counters follow the stream's content.
class StorageMade : public Made {
 public:
  StorageMade(mrv_CUtilMsgHandler* handler, const Bytes& content, int blockSize)
      : m_mgr(new mrv_CUtilStdStorageMgr(blockSize)), m_blockSize(blockSize) {
    stream = m_mgr->CreateStream(handler, "ctx", "s");
    FillThrough(stream, content);
  }
  void ExpectAccountsFor(const Bytes& content) override {
    // A turn with no change since the last one reports the counters now.
    m_mgr->StatTurn();
    m_mgr->StatTurn();
    int allocated = 0, inUse = 0, used = 0;
    m_mgr->GetStat(allocated, inUse, used);
    const int size = static_cast<int>(content.size());
    const int blocks = (size + m_blockSize - 1) / m_blockSize;
    EXPECT_EQ(used, size);
    // A truncation at a block's start keeps that block, empty.
    EXPECT_GE(inUse, blocks * m_blockSize);
    EXPECT_LE(inUse, (blocks + 1) * m_blockSize);
    EXPECT_GE(allocated, inUse);
  }

 private:
  mrv_CUtilPtr<mrv_CUtilStorageMgr> m_mgr;
  int m_blockSize;
};

template <int t_blockSize>
std::unique_ptr<Made> MakeStorage(mrv_CUtilMsgHandler* handler, const Bytes& content) {
  return std::make_unique<StorageMade>(handler, content, t_blockSize);
}

// The adaptors over a memory child: what fails is the child's to report.
std::unique_ptr<Made> MakeDecouple(mrv_CUtilMsgHandler* handler, const Bytes& content) {
  auto made = std::make_unique<Made>();
  made->stream = new mrv_CUtilDecoupleStream(ChildOf(handler, content));
  made->name = made->shown = "child";
  return made;
}

std::unique_ptr<Made> MakeRename(mrv_CUtilMsgHandler* handler, const Bytes& content) {
  auto made = std::make_unique<Made>();
  made->stream = new mrv_CUtilStreamRename(ChildOf(handler, content), "s");
  made->shown = "child";
  return made;
}

// A child whose bytes before and after the adaptor's part are guards.
class GuardedChildMade : public Made {
 public:
  GuardedChildMade(mrv_CUtilMsgHandler* handler, const Bytes& content, int after)
      : m_child(ChildOf(handler, content, c_guardCnt, after)), m_after(after) {}
  bool OutsideUntouched() const override { return GuardsKept(*m_child, c_guardCnt, m_after); }

 protected:
  mrv_CUtilPtr<mrv_CUtilMemStream> m_child;
  int m_after;
};

// Shifted past the guards before the content; it grows at the end.
class OffsetMade : public GuardedChildMade {
 public:
  OffsetMade(mrv_CUtilMsgHandler* handler, const Bytes& content)
      : GuardedChildMade(handler, content, 0) {
    stream = new mrv_CUtilOffsetStream(handler, "ctx", m_child, "s", c_guardCnt);
    shown = "child";
  }
};

std::unique_ptr<Made> MakeOffset(mrv_CUtilMsgHandler* handler, const Bytes& content) {
  return std::make_unique<OffsetMade>(handler, content);
}

// The window over the content, between the guards.
class SubMade : public GuardedChildMade {
 public:
  SubMade(mrv_CUtilMsgHandler* handler, const Bytes& content)
      : GuardedChildMade(handler, content, c_guardCnt) {
    stream = new mrv_CUtilSubStream(handler, "ctx", "s", m_child, c_guardCnt,
                                    static_cast<int64_t>(content.size()));
  }
};

std::unique_ptr<Made> MakeSub(mrv_CUtilMsgHandler* handler, const Bytes& content) {
  return std::make_unique<SubMade>(handler, content);
}

// A message of a kind: its code and, where the text is fixed, its
// template. No code: the kind does not check, and nothing is reported.
struct Failure {
  const char* code = nullptr;
  const char* templ = nullptr;
};

// The record a kind throws without a handler.
enum class Thrown { Msg, MemStreamError, StdStorageError };

struct Traits {
  // A window of fixed size: writes past its end are cut, Truncate is refused.
  bool fixedSize = false;
  // The first failure makes the stream invalid and later ones are silent;
  // otherwise every failure is reported and the stream stays valid.
  bool failureInvalidates = true;
  // A failure closes the stream: its position and size are 0 from then on.
  bool failureCloses = false;
  // A failure closes the file beneath: what was not read is gone.
  bool failureLosesBytes = false;
  // A Read moves the position by the size asked for, also past the end.
  bool readMovesBySize = false;
  // Close lets go of a file or a child; the stream is invalid afterwards.
  bool closeReleases = false;
  // Without a handler the missing bytes of a Read are 0 before it throws.
  bool zerosBeforeThrow = false;
  // The valid flag follows the child after each call that returns: a child
  // that throws leaves it, and the window it was filling, as they were.
  bool validFlagSkipsAThrow = false;
  Thrown thrown = Thrown::Msg;
  Failure readPastEnd;
  Failure writePastEnd;  // a fixed size only
  Failure truncate;      // a fixed size only
  Failure negativePos;
  // One byte past the end, and far beyond it. A cached file moved to just
  // past its end reads the gap from the file, which fails as a read.
  Failure justPastEndPos;
  Failure pastEndPos;
};

struct Kind {
  const char* name;
  std::unique_ptr<Made> (*make)(mrv_CUtilMsgHandler* handler, const Bytes& content);
  Traits traits;
};

void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }

constexpr Failure c_memReadPastEnd{"util/stream/util_memstream.read_exceed_eof",
                                   "Dynamic memory stream \"[1]\": Read exceeds end of file."};
constexpr Failure c_memSetPos{"util/stream/util_memstream.set_pos_range",
                              "Dynamic memory stream \"[1]\": SetPos out of range."};
constexpr Failure c_fileReadPastEnd{"util/stream/util_file.read_eof",
                                    "File \"[1]\": Reading exceeds end of file."};
// EINVAL; its text is the system's.
constexpr Failure c_fileNegativePos{"util/stream/util_file.os22"};
constexpr Failure c_storageReadPastEnd{"util/stream/util_storage.read_exceed_eof",
                                       "Storage stream \"[1]\": Read exceeds end of file."};
constexpr Failure c_storageSetPos{"util/stream/util_storage.set_pos_range",
                                  "Storage stream \"[1]\": SetPos is out of range."};

Traits MemTraits() {
  Traits t;
  t.thrown = Thrown::MemStreamError;
  t.readPastEnd = c_memReadPastEnd;
  t.negativePos = t.justPastEndPos = t.pastEndPos = c_memSetPos;
  return t;
}

Traits GivenTraits() {
  Traits t;
  t.fixedSize = true;
  t.readPastEnd = {"util/stream/util_givenstream.read_exceed_eof",
                   "Given memory stream \"[1]\": Read exceeds end of file."};
  t.writePastEnd = {"util/stream/util_givenstream.write_exceed_eof",
                    "Given memory stream \"[1]\": Write exceeds end of file."};
  t.truncate = {"util/stream/util_givenstream.set_size",
                "Fixed memory stream \"[1]\": SetSize is not possible."};
  t.negativePos = t.justPastEndPos =
      t.pastEndPos = {"util/stream/util_givenstream.set_pos_range",
                      "Fixed memory stream \"[1]\": SetPos out of range."};
  return t;
}

// The system takes any position from 0 on.
Traits FileTraits() {
  Traits t;
  t.failureCloses = t.failureLosesBytes = true;
  t.closeReleases = true;
  t.zerosBeforeThrow = true;
  t.readPastEnd = c_fileReadPastEnd;
  t.negativePos = c_fileNegativePos;
  return t;
}

// A cache moves its window to any position; below 0 counts as 0.
Traits CachedFileTraits() {
  Traits t;
  t.failureLosesBytes = true;
  t.closeReleases = true;
  t.readPastEnd = t.justPastEndPos = c_fileReadPastEnd;
  return t;
}

// Positions are not checked. Its window of 4 bytes is too small to read a
// gap: one byte past the end only moves it there.
Traits CacheTraits() {
  Traits t = MemTraits();
  t.closeReleases = true;
  t.negativePos = t.justPastEndPos = t.pastEndPos = {};
  return t;
}

Traits StorageTraits() {
  Traits t;
  t.failureInvalidates = false;
  t.zerosBeforeThrow = true;
  t.thrown = Thrown::StdStorageError;
  t.readPastEnd = c_storageReadPastEnd;
  t.negativePos = t.justPastEndPos = t.pastEndPos = c_storageSetPos;
  return t;
}

// Its own position takes any value; the child is moved there by transfers.
Traits DecoupleTraits() {
  Traits t = MemTraits();
  t.readMovesBySize = true;
  t.negativePos = t.justPastEndPos = t.pastEndPos = {};
  return t;
}

// Below 0 lie the child's bytes before the offset.
Traits OffsetTraits() {
  Traits t = MemTraits();
  t.negativePos = {};
  return t;
}

Traits SubTraits() {
  Traits t;
  t.fixedSize = true;
  t.failureInvalidates = false;
  t.readPastEnd = {"util/stream/util_substream.read_exceed_eof",
                   "Sub-stream \"[1]\": Read exceeds eof."};
  t.writePastEnd = {"util/stream/util_substream.write_exceed_eof",
                    "Sub-stream \"[1]\": Write exceeds eof."};
  t.truncate = {"util/stream/util_substream.set_size",
                "Sub-stream \"[1]\": SetSize is not possible."};
  t.negativePos = t.justPastEndPos = t.pastEndPos = {"util/stream/util_substream.set_pos_range",
                                                     "Sub-stream \"[1]\": SetPos out of range."};
  return t;
}

const Kind c_kinds[] = {
    {"MemStream", MakeMem, MemTraits()},
    {"GivenStream", MakeGiven, GivenTraits()},
    {"File", MakeFile, FileTraits()},
    {"CachedFile", MakeCachedFile, CachedFileTraits()},
    {"DestFile", MakeDestFile, CachedFileTraits()},
    {"StreamCache", MakeCache, CacheTraits()},
    // Blocks of one byte, of a few, and larger than most transfers here.
    {"StorageBlocksOf1", MakeStorage<1>, StorageTraits()},
    {"StorageBlocksOf3", MakeStorage<3>, StorageTraits()},
    {"StorageBlocksOf16", MakeStorage<16>, StorageTraits()},
    {"DecoupleStream", MakeDecouple, DecoupleTraits()},
    {"OffsetStream", MakeOffset, OffsetTraits()},
    {"StreamRename", MakeRename, MemTraits()},
    {"SubStream", MakeSub, SubTraits()},
};

class StreamBehaviour : public testing::TestWithParam<Kind> {
 protected:
  const Traits& T() const { return GetParam().traits; }
  // A stream holding content at position 0, reporting to capture_, or
  // throwing without a handler.
  mrv_CUtilStream* Make(const Bytes& content, bool withHandler = true) {
    made_.push_back(GetParam().make(withHandler ? capture_.Handler() : nullptr, content));
    return made_.back()->stream;
  }
  Made& Last() const { return *made_.back(); }

  static Bytes Read(mrv_CUtilStream* s, int n) {
    Bytes b(n, c_guard);
    s->Read(n, b.data());
    return b;
  }
  static void Write(mrv_CUtilStream* s, const Bytes& b) {
    s->Write(static_cast<int>(b.size()), b.data());
  }
  static Bytes AllOf(mrv_CUtilStream* s) {
    s->SetPos(0);
    return Read(s, static_cast<int>(s->GetSize()));
  }
  void ExpectReported(const Failure& failure, size_t index = 0) const {
    ASSERT_GT(capture_.Reports().size(), index);
    const CaptureEval::Report& report = capture_.Reports()[index];
    EXPECT_EQ(report.mode, c_mrvMsgModeError);
    EXPECT_EQ(report.Code(), failure.code);
    if (failure.templ) {
      EXPECT_EQ(report.Text(), TextOf(failure.templ, Last().shown));
    }
  }
  // After a reported failure: one more of the same is reported only by the
  // kinds that stay valid.
  size_t ReportsAfterTwo() const { return T().failureInvalidates ? 1u : 2u; }
  // A failure of a move that is not refused but fails reading the gap.
  bool FailsAsARead(const Failure& failure) const {
    return failure.code && std::string(failure.code) == T().readPastEnd.code;
  }

  ScopedCapture capture_;
  std::vector<std::unique_ptr<Made>> made_;
};

template <class K>
std::string NameOf(const testing::TestParamInfo<K>& param) {
  return param.param.name;
}

std::vector<Kind> KindsWhere(bool fixedSize) {
  std::vector<Kind> kinds;
  for (const Kind& kind : c_kinds) {
    if (kind.traits.fixedSize == fixedSize) kinds.push_back(kind);
  }
  return kinds;
}

INSTANTIATE_TEST_SUITE_P(Kinds, StreamBehaviour, testing::ValuesIn(c_kinds), NameOf<Kind>);

// Those that grow at the end and truncate, and those of a fixed size.
class GrowingStreamBehaviour : public StreamBehaviour {};
INSTANTIATE_TEST_SUITE_P(Kinds, GrowingStreamBehaviour, testing::ValuesIn(KindsWhere(false)),
                         NameOf<Kind>);
class FixedSizeStreamBehaviour : public StreamBehaviour {};
INSTANTIATE_TEST_SUITE_P(Kinds, FixedSizeStreamBehaviour, testing::ValuesIn(KindsWhere(true)),
                         NameOf<Kind>);

TEST_P(StreamBehaviour, ReadsAndWritesAtPositions) {
  mrv_CUtilStream* s = Make(Seq(10));
  EXPECT_EQ(s->GetName(), Last().name.c_str());
  EXPECT_TRUE(s->IsValid());
  EXPECT_EQ(s->GetSize(), 10);
  EXPECT_EQ(s->GetPos(), 0);
  EXPECT_EQ(s->GetRest(), 10);
  EXPECT_FALSE(s->IsEnd());
  EXPECT_EQ(Read(s, 1), Bytes{1});
  EXPECT_EQ(Read(s, 2), (Bytes{2, 3}));
  EXPECT_EQ(s->GetPos(), 3);
  EXPECT_EQ(s->GetRest(), 7);
  s->SetPos(6);
  EXPECT_EQ(Read(s, 4), Seq(4, 7));
  EXPECT_TRUE(s->IsEnd());
  EXPECT_EQ(s->GetRest(), 0);

  // Inside the bytes a write overwrites, one byte or more.
  s->SetPos(2);
  Write(s, {0xAA});
  Write(s, {0xB0, 0xB1});
  EXPECT_EQ(s->GetPos(), 5);
  EXPECT_EQ(s->GetSize(), 10);
  EXPECT_FALSE(s->IsEnd());
  EXPECT_EQ(AllOf(s), (Bytes{1, 2, 0xAA, 0xB0, 0xB1, 6, 7, 8, 9, 10}));
  if (!T().fixedSize) {
    // At the end it extends the stream.
    Write(s, {0xC0, 0xC1, 0xC2});
    EXPECT_EQ(s->WritePartial(2, Bytes{0xD0, 0xD1}.data()), 2);
    EXPECT_EQ(s->GetPos(), 15);
    EXPECT_EQ(s->GetSize(), 15);
    EXPECT_TRUE(s->IsEnd());
    EXPECT_EQ(AllOf(s),
              (Bytes{1, 2, 0xAA, 0xB0, 0xB1, 6, 7, 8, 9, 10, 0xC0, 0xC1, 0xC2, 0xD0, 0xD1}));
  }
  EXPECT_TRUE(s->IsValid());
  EXPECT_TRUE(capture_.Reports().empty());
  EXPECT_TRUE(Last().OutsideUntouched());
}

TEST_P(StreamBehaviour, PartialTransfersStopAtTheEndWithoutAFailure) {
  mrv_CUtilStream* s = Make(Seq(10));
  s->SetPos(7);
  Bytes got(6, c_guard);
  EXPECT_EQ(s->ReadPartial(6, got.data()), 3);
  EXPECT_EQ(got, (Bytes{8, 9, 10, c_guard, c_guard, c_guard}));
  EXPECT_EQ(s->ReadPartial(6, got.data()), 0);
  EXPECT_TRUE(s->IsEnd());

  // A fixed size takes what fits; anything else grows.
  s->SetPos(8);
  const int taken = T().fixedSize ? 2 : 6;
  EXPECT_EQ(s->WritePartial(6, Seq(6, 0x40).data()), taken);
  EXPECT_EQ(s->GetPos(), 8 + taken);
  EXPECT_EQ(s->GetSize(), 8 + taken);
  if (T().fixedSize) {
    EXPECT_EQ(s->WritePartial(6, got.data()), 0);
  }
  Bytes all = Seq(8);
  const Bytes written = Seq(taken, 0x40);
  all.insert(all.end(), written.begin(), written.end());
  EXPECT_EQ(AllOf(s), all);
  EXPECT_TRUE(s->IsValid());
  EXPECT_TRUE(capture_.Reports().empty());
  EXPECT_TRUE(Last().OutsideUntouched());
}

TEST_P(StreamBehaviour, TransfersOfNoBytesChangeNothing) {
  mrv_CUtilStream* s = Make(Seq(10));
  s->SetPos(5);
  Bytes got(4, c_guard);
  s->Read(0, got.data());
  s->Read(-3, got.data());
  EXPECT_EQ(got, Bytes(4, c_guard));
  s->Write(0, got.data());
  s->Write(-5, got.data());
  EXPECT_EQ(s->ReadPartial(0, got.data()), 0);
  EXPECT_EQ(s->ReadPartial(-1, got.data()), 0);
  EXPECT_EQ(s->WritePartial(0, got.data()), 0);
  EXPECT_EQ(s->WritePartial(-1, got.data()), 0);
  EXPECT_EQ(got, Bytes(4, c_guard));
  EXPECT_EQ(s->GetPos(), 5);
  EXPECT_EQ(s->GetSize(), 10);
  EXPECT_EQ(AllOf(s), Seq(10));
  EXPECT_TRUE(s->IsValid());
  EXPECT_TRUE(capture_.Reports().empty());
}

TEST_P(StreamBehaviour, TruncateMakesThePositionTheEnd) {
  mrv_CUtilStream* s = Make(Seq(10));
  s->SetPos(3);
  s->Truncate();
  if (T().fixedSize) {
    ASSERT_EQ(capture_.Reports().size(), 1u);
    ExpectReported(T().truncate);
    EXPECT_EQ(s->GetSize(), 10);
    EXPECT_EQ(s->GetPos(), 3);
    EXPECT_EQ(s->IsValid(), !T().failureInvalidates);
    s->Truncate();
    EXPECT_EQ(capture_.Reports().size(), ReportsAfterTwo());
    EXPECT_TRUE(Last().OutsideUntouched());
    return;
  }
  EXPECT_EQ(s->GetSize(), 3);
  EXPECT_EQ(s->GetPos(), 3);
  EXPECT_EQ(s->GetRest(), 0);
  EXPECT_TRUE(s->IsEnd());
  EXPECT_EQ(AllOf(s), Seq(3));
  // The next write appends to what is left.
  Write(s, {9});
  EXPECT_EQ(AllOf(s), (Bytes{1, 2, 3, 9}));
  EXPECT_TRUE(s->IsValid());
  EXPECT_TRUE(capture_.Reports().empty());
  EXPECT_TRUE(Last().OutsideUntouched());
}

TEST_P(StreamBehaviour, ReadPastTheEndFillsZerosAndReports) {
  mrv_CUtilStream* s = Make(Seq(10));
  s->SetPos(8);
  Bytes got(6, c_guard);
  s->Read(5, got.data());
  EXPECT_EQ(got, (Bytes{9, 10, 0, 0, 0, c_guard}));
  ASSERT_EQ(capture_.Reports().size(), 1u);
  ExpectReported(T().readPastEnd);
  EXPECT_EQ(s->IsValid(), !T().failureInvalidates);
  EXPECT_TRUE(s->IsEnd());
  if (T().failureCloses) {
    EXPECT_EQ(s->GetSize(), 0);
    EXPECT_EQ(s->GetPos(), 0);
  } else {
    EXPECT_EQ(s->GetPos(), T().readMovesBySize ? 13 : s->GetSize());
  }

  // Still what there is, then zeros, single bytes too; reported again only
  // while valid.
  s->SetPos(8);
  EXPECT_EQ(Read(s, 5), T().failureLosesBytes ? Bytes(5, 0) : (Bytes{9, 10, 0, 0, 0}));
  EXPECT_EQ(Read(s, 3), Bytes(3, 0));
  Bytes one(2, c_guard);
  s->Read(1, one.data());
  EXPECT_EQ(one, (Bytes{0, c_guard}));
  EXPECT_EQ(capture_.Reports().size(), T().failureInvalidates ? 1u : 4u);
  EXPECT_TRUE(Last().OutsideUntouched());
}

// Without a handler each failure throws the kind's record. The reads of
// the table deliver into got.
TEST_P(StreamBehaviour, FailuresThrowWithoutAHandler) {
  struct Case {
    const char* what;
    Failure failure;
    void (*fail)(mrv_CUtilStream*, Bytes& got);
    Bytes delivered = {};  // of a read, by the kinds that fill zeros first
    bool refusesPos = false;
  };
  const Case cases[] = {
      {"read past the end",
       T().readPastEnd,
       [](mrv_CUtilStream* s, Bytes& got) {
         got.assign(5, c_guard);
         s->SetPos(2);
         s->Read(5, got.data());
       },
       {3, 4, 0, 0, 0}},
      {"one byte at the end",
       T().readPastEnd,
       [](mrv_CUtilStream* s, Bytes& got) {
         got.assign(1, c_guard);
         s->SetPos(4);
         s->Read(1, got.data());
       },
       {0}},
      {"SetPos past the end",
       T().justPastEndPos,
       [](mrv_CUtilStream* s, Bytes&) { s->SetPos(5); },
       {},
       !T().failureCloses && !FailsAsARead(T().justPastEndPos)},
      {"SetPos before the start",
       T().negativePos,
       [](mrv_CUtilStream* s, Bytes&) { s->SetPos(-1); },
       {},
       !T().failureCloses},
      {"write past the end", T().writePastEnd,
       [](mrv_CUtilStream* s, Bytes&) {
         s->SetPos(2);
         Write(s, Seq(5, 0x40));
       }},
      {"truncate", T().truncate, [](mrv_CUtilStream* s, Bytes&) { s->Truncate(); }},
  };
  for (const Case& c : cases) {
    if (c.failure.code == nullptr) continue;
    SCOPED_TRACE(c.what);
    mrv_CUtilStream* s = Make(Seq(4), false);
    Bytes got;
    try {
      c.fail(s, got);
      ADD_FAILURE() << "no throw";
    } catch (const mrv_CUtilStdStorageError& e) {
      EXPECT_EQ(T().thrown, Thrown::StdStorageError);
      EXPECT_EQ(e.Code, c.failure.code);
    } catch (const mrv_CUtilMemStreamError& e) {
      EXPECT_EQ(T().thrown, Thrown::MemStreamError);
      EXPECT_EQ(e.Code, c.failure.code);
    } catch (const mrv_CUtilStreamError&) {
      ADD_FAILURE() << "a stream error record of another kind";
    } catch (const mrv_CUtilMsg& e) {
      EXPECT_EQ(T().thrown, Thrown::Msg);
      EXPECT_EQ(e.Code, c.failure.code);
      if (c.failure.templ) {
        EXPECT_EQ(mrv_CUtilMsg::GetInfoCntOf(e.Infos.GetChars()), 2);
        EXPECT_EQ(e.CalcStdText(), TextOf(c.failure.templ, Last().shown).c_str());
      }
    }
    if (T().zerosBeforeThrow) {
      EXPECT_EQ(got, c.delivered);
    }
    if (c.refusesPos) {
      EXPECT_EQ(s->GetPos(), 0);
    }
    if (T().validFlagSkipsAThrow) continue;
    EXPECT_EQ(s->IsValid(), !T().failureInvalidates);
    if (T().failureInvalidates) {
      EXPECT_NO_THROW(c.fail(s, got));
    } else {
      EXPECT_THROW(c.fail(s, got), mrv_CUtilMsg);
    }
  }
}

TEST_P(StreamBehaviour, SetPosTakesZeroToTheSize) {
  mrv_CUtilStream* s = Make(Seq(10));
  s->SetPos(10);
  EXPECT_EQ(s->GetPos(), 10);
  EXPECT_TRUE(s->IsEnd());
  s->SetPos(0);
  EXPECT_EQ(s->GetPos(), 0);
  s->SetPos(7);
  EXPECT_EQ(s->GetPos(), 7);
  EXPECT_FALSE(s->IsEnd());
  EXPECT_EQ(s->GetRest(), 3);
  EXPECT_EQ(Read(s, 3), Seq(3, 8));
  EXPECT_TRUE(s->IsValid());
  EXPECT_TRUE(capture_.Reports().empty());
}

// Each position from a stream standing at 2.
TEST_P(StreamBehaviour, SetPosOutsideTheStream) {
  struct Case {
    int64_t pos;
    Failure failure;
  };
  const Case cases[] = {
      {-1, T().negativePos}, {11, T().justPastEndPos}, {int64_t{1} << 40, T().pastEndPos}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    ScopedCapture capture;
    const std::unique_ptr<Made> made = GetParam().make(capture.Handler(), Seq(10));
    mrv_CUtilStream* s = made->stream;
    s->SetPos(2);
    s->SetPos(c.pos);
    if (c.failure.code == nullptr) {
      EXPECT_TRUE(capture.Reports().empty());
      EXPECT_TRUE(s->IsValid());
      continue;
    }
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].Code(), c.failure.code);
    if (c.failure.templ) {
      EXPECT_EQ(capture.Reports()[0].Text(), TextOf(c.failure.templ, made->shown));
    }
    EXPECT_EQ(s->IsValid(), !T().failureInvalidates);
    // Refused, not failed while moving there: the position stays.
    if (T().failureCloses || FailsAsARead(c.failure)) continue;
    EXPECT_EQ(s->GetPos(), 2);
    s->SetPos(c.pos);
    EXPECT_EQ(s->GetPos(), 2);
    EXPECT_EQ(capture.Reports().size(), ReportsAfterTwo());
    // A position inside is still taken.
    s->SetPos(3);
    EXPECT_EQ(s->GetPos(), 3);
    EXPECT_EQ(Read(s, 2), (Bytes{4, 5}));
  }
}

TEST_P(FixedSizeStreamBehaviour, WritePastTheEndStoresWhatFits) {
  mrv_CUtilStream* s = Make(Seq(10));
  s->SetPos(7);
  Write(s, Seq(5, 0x40));
  EXPECT_EQ(s->GetPos(), 10);
  ASSERT_EQ(capture_.Reports().size(), 1u);
  ExpectReported(T().writePastEnd);
  EXPECT_EQ(s->IsValid(), !T().failureInvalidates);

  s->SetPos(9);
  Write(s, {0x50, 0x51});
  Write(s, {0x60});  // at the end: dropped
  EXPECT_EQ(s->GetSize(), 10);
  EXPECT_EQ(capture_.Reports().size(), T().failureInvalidates ? 1u : 3u);
  EXPECT_EQ(AllOf(s), (Bytes{1, 2, 3, 4, 5, 6, 7, 0x40, 0x41, 0x50}));
  EXPECT_TRUE(Last().OutsideUntouched());
}

// More bytes than any window or block here, one call per byte.
TEST_P(StreamBehaviour, OneByteTransfersAcrossManyBlocks) {
  constexpr int c_size = 10000;
  // A fixed size is given its bytes to overwrite; the rest grows.
  mrv_CUtilStream* s = Make(T().fixedSize ? Bytes(c_size, 0) : Bytes());
  for (int i = 0; i < c_size; ++i) {
    const unsigned char b = ByteAt(i);
    s->Write(1, &b);
  }
  EXPECT_EQ(s->GetSize(), c_size);
  EXPECT_TRUE(s->IsEnd());
  s->SetPos(0);
  for (int i = 0; i < c_size; ++i) {
    unsigned char b = 0;
    s->Read(1, &b);
    ASSERT_EQ(b, ByteAt(i)) << i;
  }
  EXPECT_TRUE(s->IsEnd());
  EXPECT_TRUE(s->IsValid());
  EXPECT_TRUE(capture_.Reports().empty());
  EXPECT_TRUE(Last().OutsideUntouched());
}

// Random writes, reads, moves and truncations against a plain byte vector.
TEST_P(GrowingStreamBehaviour, MatchesAByteVectorModel) {
  mrv_CUtilStream* s = Make({});
  Bytes model;
  size_t pos = 0;
  std::mt19937 rng(3);
  for (int step = 0; step < 3000; ++step) {
    const auto op = rng() % 10;
    if (op < 4) {
      const Bytes piece = Seq(static_cast<int>(rng() % 40), step);
      Write(s, piece);
      if (model.size() < pos + piece.size()) model.resize(pos + piece.size());
      std::copy(piece.begin(), piece.end(), model.begin() + static_cast<ptrdiff_t>(pos));
      pos += piece.size();
    } else if (op < 7) {
      Bytes got(rng() % 40);
      const int n = s->ReadPartial(static_cast<int>(got.size()), got.data());
      const size_t expect = std::min(got.size(), model.size() - pos);
      ASSERT_EQ(n, static_cast<int>(expect)) << step;
      ASSERT_TRUE(std::equal(got.begin(), got.begin() + n, model.begin() + pos)) << step;
      pos += expect;
    } else if (op < 9) {
      pos = rng() % (model.size() + 1);
      s->SetPos(static_cast<int64_t>(pos));
    } else if (rng() % 4 == 0) {
      s->Truncate();
      model.resize(pos);
    }
    ASSERT_EQ(s->GetPos(), static_cast<int64_t>(pos)) << step;
    ASSERT_EQ(s->GetSize(), static_cast<int64_t>(model.size())) << step;
    ASSERT_EQ(s->IsEnd(), pos == model.size()) << step;
  }
  EXPECT_EQ(AllOf(s), model);
  EXPECT_TRUE(s->IsValid());
  EXPECT_TRUE(capture_.Reports().empty());
  Last().ExpectAccountsFor(model);
}

TEST_P(StreamBehaviour, FlushKeepsBytesAndPosition) {
  mrv_CUtilStream* s = Make(Seq(10));
  s->SetPos(4);
  Write(s, {0xAA});
  s->Flush();
  EXPECT_EQ(s->GetPos(), 5);
  EXPECT_EQ(s->GetSize(), 10);
  EXPECT_TRUE(s->IsValid());
  EXPECT_EQ(AllOf(s), (Bytes{1, 2, 3, 4, 0xAA, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(capture_.Reports().empty());
}

// Streams without a resource ignore Close; the others let it go.
TEST_P(StreamBehaviour, CloseReleasesOnlyAResource) {
  mrv_CUtilStream* s = Make(Seq(10));
  s->SetPos(4);
  s->Close();
  EXPECT_EQ(s->IsValid(), !T().closeReleases);
  if (!T().closeReleases) {
    EXPECT_EQ(s->GetPos(), 4);
    EXPECT_EQ(AllOf(s), Seq(10));
  }
  EXPECT_TRUE(capture_.Reports().empty());
}

// --- streams with nothing to reach ------------------------------------------------

struct EmptyKind {
  const char* name;
  mrv_CUtilPtr<mrv_CUtilStream> (*make)(mrv_CUtilMsgHandler* handler);
  // What GetName gives.
  const char* streamName = "";
  // A destination without a file is not at its end: there is none.
  bool isEnd = true;
  // A cache keeps moving its window over nothing: its partial writes take
  // the bytes, and positions are taken.
  bool windowOverNothing = false;
  // The codes that the operations report, in the order of the test.
  std::vector<std::string> reports = {};
};

mrv_CUtilPtr<mrv_CUtilStream> ClosedFile(mrv_CUtilMsgHandler* handler) {
  const TempDir dir("stream_behaviour");
  PutFile(dir.Path("f"), "abc");
  mrv_CUtilPtr<mrv_CUtilStream> file =
      new mrv_CUtilFile(handler, "ctx", "s", dir.Path("f").c_str(), c_modeExisting);
  file->Close();
  return file;
}

// Missing; silently, by 0x40.
mrv_CUtilPtr<mrv_CUtilStream> CachedFileNotOpened(mrv_CUtilMsgHandler* handler) {
  return new mrv_CUtilCachedFile(handler, "ctx", "s", "/nonexistent/f", 0x4A, -1);
}

const std::string c_subReadPastEnd = "util/stream/util_substream.read_exceed_eof";
const std::string c_subWritePastEnd = "util/stream/util_substream.write_exceed_eof";
const std::string c_aheadNotPossible = "util/stream/util_aheadstream.cannot_write";
const std::string c_destFileRead = "util/stream/util_destfile.read";

const EmptyKind c_emptyKinds[] = {
    {"StreamDelegWithoutTarget",
     [](mrv_CUtilMsgHandler*) -> mrv_CUtilPtr<mrv_CUtilStream> {
       return new mrv_CUtilStreamDeleg;
     }},
    {"StreamRenameUnassigned",
     [](mrv_CUtilMsgHandler*) -> mrv_CUtilPtr<mrv_CUtilStream> {
       return new mrv_CUtilStreamRename;
     }},
    {"FileNotOpened",
     [](mrv_CUtilMsgHandler*) -> mrv_CUtilPtr<mrv_CUtilStream> { return new mrv_CUtilFile; }},
    {"FileClosed", ClosedFile, "s"},
    {"CachedFileUnassigned",
     [](mrv_CUtilMsgHandler*) -> mrv_CUtilPtr<mrv_CUtilStream> { return new mrv_CUtilCachedFile; },
     "", true, true},
    {"CachedFileNotOpened", CachedFileNotOpened, "s", true, true},
    {"StreamCacheUnassigned",
     [](mrv_CUtilMsgHandler*) -> mrv_CUtilPtr<mrv_CUtilStream> { return new mrv_CUtilStreamCache; },
     "", true, true},
    {"DecoupleStreamWithoutChild",
     [](mrv_CUtilMsgHandler*) -> mrv_CUtilPtr<mrv_CUtilStream> {
       return new mrv_CUtilDecoupleStream(nullptr);
     }},
    {"OffsetStreamWithoutChild",
     [](mrv_CUtilMsgHandler* handler) -> mrv_CUtilPtr<mrv_CUtilStream> {
       return new mrv_CUtilOffsetStream(handler, "ctx", nullptr, "s", 100);
     },
     "s"},
    // An empty window: every transfer past it is reported.
    {"SubStreamWithoutChild",
     [](mrv_CUtilMsgHandler* handler) -> mrv_CUtilPtr<mrv_CUtilStream> {
       return new mrv_CUtilSubStream(handler, "ctx", "s", nullptr, 10, 5);
     },
     "s",
     true,
     false,
     {c_subReadPastEnd, c_subReadPastEnd, c_subWritePastEnd, c_subWritePastEnd,
      "util/stream/util_substream.set_pos_range", "util/stream/util_substream.set_size"}},
    // Writing and positions are never possible, with or without a child.
    {"AheadStreamWithoutChild",
     [](mrv_CUtilMsgHandler* handler) -> mrv_CUtilPtr<mrv_CUtilStream> {
       return new mrv_CUtilAheadStream(handler, "ctx", nullptr);
     },
     "", true, false, std::vector<std::string>(9, c_aheadNotPossible)},
    {"StreamReadBufWithoutChild",
     [](mrv_CUtilMsgHandler* handler) -> mrv_CUtilPtr<mrv_CUtilStream> {
       return new mrv_CUtilStreamReadBuf(handler, "ctx", nullptr, 16, false);
     }},
    {"StreamWriteBufWithoutChild",
     [](mrv_CUtilMsgHandler* handler) -> mrv_CUtilPtr<mrv_CUtilStream> {
       return new mrv_CUtilStreamWriteBuf(handler, "ctx", nullptr, 16, false);
     }},
    // Invalid from the start, so that nothing is ever reported.
    {"GivenStreamWithoutBuffer",
     [](mrv_CUtilMsgHandler* handler) -> mrv_CUtilPtr<mrv_CUtilStream> {
       return new mrv_CUtilGivenStream(handler, "ctx", "s", 4, nullptr);
     },
     "s"},
    {"GivenStreamWithoutBufferOrSize",
     [](mrv_CUtilMsgHandler* handler) -> mrv_CUtilPtr<mrv_CUtilStream> {
       return new mrv_CUtilGivenStream(handler, "ctx", "s", 0, nullptr);
     },
     "s"},
    {"GivenStreamWithNegativeSize",
     [](mrv_CUtilMsgHandler* handler) -> mrv_CUtilPtr<mrv_CUtilStream> {
       static unsigned char s_buf[4];
       return new mrv_CUtilGivenStream(handler, "ctx", "s", -1, s_buf);
     },
     "s"},
    {"DestFileWithoutPath",
     [](mrv_CUtilMsgHandler* handler) -> mrv_CUtilPtr<mrv_CUtilStream> {
       return new mrv_CUtilDestFile(handler, "ctx", "s", "", false, -1);
     },
     "s",
     false,
     false,
     {c_destFileRead, c_destFileRead}},
};

void PrintTo(const EmptyKind& kind, std::ostream* os) { *os << kind.name; }

class EmptyStreamBehaviour : public testing::TestWithParam<EmptyKind> {};

INSTANTIATE_TEST_SUITE_P(Kinds, EmptyStreamBehaviour, testing::ValuesIn(c_emptyKinds),
                         NameOf<EmptyKind>);

// Reads give zeros, the rest does nothing; the stream stays invalid and,
// but for a cache's window, empty throughout.
TEST_P(EmptyStreamBehaviour, ReadsZerosAndDoesNothingElse) {
  const EmptyKind& kind = GetParam();
  ScopedCapture capture;
  const mrv_CUtilPtr<mrv_CUtilStream> s = kind.make(capture.Handler());
  EXPECT_FALSE(s->IsValid());
  EXPECT_EQ(s->IsEnd(), kind.isEnd);
  EXPECT_EQ(s->GetName(), kind.streamName);
  EXPECT_EQ(s->GetSize(), 0);
  EXPECT_EQ(s->GetPos(), 0);

  Bytes got(4, c_guard);
  s->Read(3, got.data());
  EXPECT_EQ(got, (Bytes{0, 0, 0, c_guard}));
  got.assign(4, c_guard);
  s->Read(1, got.data());
  EXPECT_EQ(got[0], 0);
  EXPECT_EQ(s->ReadPartial(3, got.data()), 0);
  EXPECT_EQ(s->GetRest(), 0);

  s->Write(1, got.data());
  s->Write(3, got.data());
  EXPECT_EQ(s->WritePartial(3, got.data()), kind.windowOverNothing ? 3 : 0);
  s->SetPos(2);
  s->Truncate();
  if (kind.windowOverNothing) {
    EXPECT_EQ(s->GetPos(), 2);
  } else {
    EXPECT_EQ(s->GetPos(), 0);
    EXPECT_EQ(s->GetSize(), 0);
  }
  s->Flush();
  s->Close();
  EXPECT_FALSE(s->IsValid());
  EXPECT_EQ(s->IsEnd(), kind.isEnd);
  EXPECT_EQ(CodesOf(capture), kind.reports);
}

}  // namespace
