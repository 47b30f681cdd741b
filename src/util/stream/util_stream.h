#pragma once

#include <bit>
#include <cstdint>

#include "sys/sys_byteorder.h"
#include "util/base/util_config.h"
#include "util/base/util_msg.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"

// Every byte source and sink of the library. Positions and sizes are signed
// 64-bit byte counts, block sizes signed 32-bit. Streams are not
// synchronised: one thread at a time. Streams are counted: hold them by
// mrv_CUtilPtr, or by a raw pointer while someone else holds a reference.
//
// Concrete streams take, in this order, a message handler (may be null; the
// stream holds a reference), a context info (where the stream is used,
// always info 0 of its messages) and a name (info 1, shown by "[1]").
//
// A failure is reported through the handler as an error, and the operation
// goes on with its fallback: zeros for what a read could not deliver,
// nothing done for a write or a move. Without a handler it is thrown
// instead. Where going on would lose data unseen (reading more than a
// first-in first-out stream holds) it is reported as fatal and thrown in
// every case. A stream goes on working after a failure unless it says that
// a failure closes it or makes it invalid.
class MRV_UTIL_API mrv_CUtilStream : public mrv_CUtilPtrBase {
 public:
  mrv_CUtilStream() = default;
  mrv_CUtilStream(const mrv_CUtilStream&) = delete;
  mrv_CUtilStream& operator=(const mrv_CUtilStream&) = delete;
  ~mrv_CUtilStream() override;

  // As given at construction (a file given none has its path); an adaptor
  // without a name of its own gives its child's.
  virtual mrv_CUtilStr GetName() = 0;
  // False once closed, not opened, or (for streams that say so) failed once.
  virtual bool IsValid() = 0;
  // Lets go of what the stream stands on (a file, a socket; an adaptor
  // closes its child) after handing on what it buffers; a stream closed
  // that way is invalid afterwards. Streams without such a resource ignore
  // it.
  virtual void Close() = 0;
  // Exactly size bytes; nothing for 0 or less. What cannot be delivered is
  // a failure, whose fallback sets those bytes to 0.
  virtual void Read(int size, unsigned char* data) = 0;
  // Exactly size bytes, or a failure; nothing for 0 or less.
  virtual void Write(int size, const unsigned char* data) = 0;
  // Up to size bytes, as many as are at hand; returns the count. The end
  // is no failure: 0 there, and for a size of 0 or less.
  virtual int ReadPartial(int size, unsigned char* data) = 0;
  // Up to size bytes, as many as the stream takes; returns the count, 0 for
  // a size of 0 or less.
  virtual int WritePartial(int size, const unsigned char* data) = 0;
  // The offset of the next transfer from the start.
  virtual int64_t GetPos() = 0;
  // A position outside 0..GetSize() is a failure where the stream checks
  // positions; the others take it.
  virtual void SetPos(int64_t pos) = 0;
  virtual int64_t GetSize() = 0;
  // The position becomes the end. A stream of a fixed size reports that it
  // cannot change its size.
  virtual void Truncate() = 0;
  // GetSize() - GetPos(): what a Read can still deliver.
  virtual int64_t GetRest() = 0;
  // The position has reached the size. A stream whose resource is closed
  // is at its end (a destination file, which then has none, says false).
  virtual bool IsEnd() = 0;
  // Hands what is buffered to the medium beneath; a memory stream shrinks
  // its allocation to its data.
  virtual void Flush() = 0;

  // The name, or "" for a null stream.
  static mrv_CUtilStr GetNameOf(mrv_CUtilStream* stream);
};

// Stream error records, to catch stream failures by kind. Only the dynamic
// memory stream and the standard storage stream throw records of their
// own; the other streams throw a plain mrv_CUtilMsg. So a catch of
// mrv_CUtilStreamError catches both records, a catch of mrv_CUtilMsg every
// stream failure.
struct MRV_UTIL_API mrv_CUtilStreamError : mrv_CUtilMsg {
  using mrv_CUtilMsg::mrv_CUtilMsg;
  mrv_CUtilStreamError() = default;
  explicit mrv_CUtilStreamError(const mrv_CUtilMsg& msg) : mrv_CUtilMsg(msg) {}
  ~mrv_CUtilStreamError() override;
};

#define MRV_UTIL_STREAM_ERROR(name, base)                 \
  struct MRV_UTIL_API name : base {                       \
    using base::base;                                     \
    name() = default;                                     \
    explicit name(const mrv_CUtilMsg& msg) : base(msg) {} \
    ~name() override;                                     \
  }

MRV_UTIL_STREAM_ERROR(mrv_CUtilMemStreamError, mrv_CUtilStreamError);
MRV_UTIL_STREAM_ERROR(mrv_CUtilStorageError, mrv_CUtilStreamError);
MRV_UTIL_STREAM_ERROR(mrv_CUtilStdStorageError, mrv_CUtilStorageError);
MRV_UTIL_STREAM_ERROR(mrv_CUtilDecoupleStreamError, mrv_CUtilStreamError);
MRV_UTIL_STREAM_ERROR(mrv_CUtilNullStreamError, mrv_CUtilStreamError);
MRV_UTIL_STREAM_ERROR(mrv_CUtilOffsetStreamError, mrv_CUtilStreamError);
MRV_UTIL_STREAM_ERROR(mrv_CUtilStreamCacheError, mrv_CUtilStreamError);
MRV_UTIL_STREAM_ERROR(mrv_CUtilStreamReadBufError, mrv_CUtilStreamError);
MRV_UTIL_STREAM_ERROR(mrv_CUtilStreamRenameError, mrv_CUtilStreamError);
MRV_UTIL_STREAM_ERROR(mrv_CUtilStreamWriteBufError, mrv_CUtilStreamError);

#undef MRV_UTIL_STREAM_ERROR

// Forwards every operation to DelegGetTarget(). Without a target it is an
// invalid, empty stream at its end that reads zeros and ignores the rest.
class MRV_UTIL_API mrv_CUtilStreamDeleg : public mrv_CUtilStream {
 public:
  // The stream everything goes to, held by the derived class; none here.
  virtual mrv_CUtilStream* DelegGetTarget() { return nullptr; }

  mrv_CUtilStr GetName() override;
  bool IsValid() override;
  void Close() override;
  void Read(int size, unsigned char* data) override;
  void Write(int size, const unsigned char* data) override;
  int ReadPartial(int size, unsigned char* data) override;
  int WritePartial(int size, const unsigned char* data) override;
  int64_t GetPos() override;
  void SetPos(int64_t pos) override;
  int64_t GetSize() override;
  void Truncate() override;
  int64_t GetRest() override;
  bool IsEnd() override;
  void Flush() override;
};

namespace mrv_detail {

// One Read of the value's width, decoded by the byte-order helper. P is a
// pointer to the stream, raw or counted, as the caller holds it: a stream
// whose Read is final (the memory and given streams) then reads inline.
template <class T, T (*t_decode)(const unsigned char*), class P>
inline T StreamReadWith(const P& stream) {
  unsigned char buf[sizeof(T)];
  stream->Read(sizeof(T), buf);
  return t_decode(buf);
}

// One Write of the value's width, encoded by the byte-order helper.
template <class T, void (*t_encode)(unsigned char*, T), class P>
inline void StreamWriteWith(const P& stream, T value) {
  unsigned char buf[sizeof(T)];
  t_encode(buf, value);
  stream->Write(sizeof(T), buf);
}

}  // namespace mrv_detail

// Typed values in both byte orders, one Read or Write per value. Signed and
// unsigned forms of a width share the bytes; floats travel as their IEEE 754
// bit patterns. A value read past the end decodes from the zeros Read gives.
// The stream must not be null. Inline: readers call these once per value.
// Each takes the stream as the caller holds it (a raw or counted pointer to
// any stream type), so that a final Read or Write goes inline.
class mrv_CUtilStreamBin {
  template <class T, T (*t_decode)(const unsigned char*), class P>
  static T R(const P& s) {
    return mrv_detail::StreamReadWith<T, t_decode>(s);
  }
  template <class T, void (*t_encode)(unsigned char*, T), class P>
  static void W(const P& s, T v) {
    mrv_detail::StreamWriteWith<T, t_encode>(s, v);
  }

 public:
  template <class P>
  static uint8_t ReadInt8u(const P& s) {
    unsigned char byte;
    s->Read(1, &byte);
    return byte;
  }
  template <class P>
  static int8_t ReadInt8s(const P& s) {
    return static_cast<int8_t>(ReadInt8u(s));
  }
  template <class P>
  static void WriteInt8u(const P& s, uint8_t v) {
    s->Write(1, &v);
  }
  template <class P>
  static void WriteInt8s(const P& s, int8_t v) {
    WriteInt8u(s, static_cast<uint8_t>(v));
  }

  template <class P>
  static uint16_t ReadInt16uBigEndian(const P& s) {
    return R<uint16_t, mrv_SysReadInt16uBigEndian>(s);
  }
  template <class P>
  static int16_t ReadInt16sBigEndian(const P& s) {
    return static_cast<int16_t>(ReadInt16uBigEndian(s));
  }
  template <class P>
  static void WriteInt16uBigEndian(const P& s, uint16_t v) {
    W<uint16_t, mrv_SysWriteInt16uBigEndian>(s, v);
  }
  template <class P>
  static void WriteInt16sBigEndian(const P& s, int16_t v) {
    WriteInt16uBigEndian(s, static_cast<uint16_t>(v));
  }
  template <class P>
  static uint16_t ReadInt16uLitEndian(const P& s) {
    return R<uint16_t, mrv_SysReadInt16uLitEndian>(s);
  }
  template <class P>
  static int16_t ReadInt16sLitEndian(const P& s) {
    return static_cast<int16_t>(ReadInt16uLitEndian(s));
  }
  template <class P>
  static void WriteInt16uLitEndian(const P& s, uint16_t v) {
    W<uint16_t, mrv_SysWriteInt16uLitEndian>(s, v);
  }
  template <class P>
  static void WriteInt16sLitEndian(const P& s, int16_t v) {
    WriteInt16uLitEndian(s, static_cast<uint16_t>(v));
  }

  template <class P>
  static uint32_t ReadInt32uBigEndian(const P& s) {
    return R<uint32_t, mrv_SysReadInt32uBigEndian>(s);
  }
  template <class P>
  static int32_t ReadInt32sBigEndian(const P& s) {
    return static_cast<int32_t>(ReadInt32uBigEndian(s));
  }
  template <class P>
  static float ReadFloat32BigEndian(const P& s) {
    return std::bit_cast<float>(ReadInt32uBigEndian(s));
  }
  template <class P>
  static void WriteInt32uBigEndian(const P& s, uint32_t v) {
    W<uint32_t, mrv_SysWriteInt32uBigEndian>(s, v);
  }
  template <class P>
  static void WriteInt32sBigEndian(const P& s, int32_t v) {
    WriteInt32uBigEndian(s, static_cast<uint32_t>(v));
  }
  template <class P>
  static void WriteFloat32BigEndian(const P& s, float v) {
    WriteInt32uBigEndian(s, std::bit_cast<uint32_t>(v));
  }
  template <class P>
  static uint32_t ReadInt32uLitEndian(const P& s) {
    return R<uint32_t, mrv_SysReadInt32uLitEndian>(s);
  }
  template <class P>
  static int32_t ReadInt32sLitEndian(const P& s) {
    return static_cast<int32_t>(ReadInt32uLitEndian(s));
  }
  template <class P>
  static float ReadFloat32LitEndian(const P& s) {
    return std::bit_cast<float>(ReadInt32uLitEndian(s));
  }
  template <class P>
  static void WriteInt32uLitEndian(const P& s, uint32_t v) {
    W<uint32_t, mrv_SysWriteInt32uLitEndian>(s, v);
  }
  template <class P>
  static void WriteInt32sLitEndian(const P& s, int32_t v) {
    WriteInt32uLitEndian(s, static_cast<uint32_t>(v));
  }
  template <class P>
  static void WriteFloat32LitEndian(const P& s, float v) {
    WriteInt32uLitEndian(s, std::bit_cast<uint32_t>(v));
  }

  template <class P>
  static uint64_t ReadInt64uBigEndian(const P& s) {
    return R<uint64_t, mrv_SysReadInt64uBigEndian>(s);
  }
  template <class P>
  static int64_t ReadInt64sBigEndian(const P& s) {
    return static_cast<int64_t>(ReadInt64uBigEndian(s));
  }
  template <class P>
  static double ReadFloat64BigEndian(const P& s) {
    return std::bit_cast<double>(ReadInt64uBigEndian(s));
  }
  template <class P>
  static void WriteInt64uBigEndian(const P& s, uint64_t v) {
    W<uint64_t, mrv_SysWriteInt64uBigEndian>(s, v);
  }
  template <class P>
  static void WriteInt64sBigEndian(const P& s, int64_t v) {
    WriteInt64uBigEndian(s, static_cast<uint64_t>(v));
  }
  template <class P>
  static void WriteFloat64BigEndian(const P& s, double v) {
    WriteInt64uBigEndian(s, std::bit_cast<uint64_t>(v));
  }
  template <class P>
  static uint64_t ReadInt64uLitEndian(const P& s) {
    return R<uint64_t, mrv_SysReadInt64uLitEndian>(s);
  }
  template <class P>
  static int64_t ReadInt64sLitEndian(const P& s) {
    return static_cast<int64_t>(ReadInt64uLitEndian(s));
  }
  template <class P>
  static double ReadFloat64LitEndian(const P& s) {
    return std::bit_cast<double>(ReadInt64uLitEndian(s));
  }
  template <class P>
  static void WriteInt64uLitEndian(const P& s, uint64_t v) {
    W<uint64_t, mrv_SysWriteInt64uLitEndian>(s, v);
  }
  template <class P>
  static void WriteInt64sLitEndian(const P& s, int64_t v) {
    WriteInt64uLitEndian(s, static_cast<uint64_t>(v));
  }
  template <class P>
  static void WriteFloat64LitEndian(const P& s, double v) {
    WriteInt64uLitEndian(s, std::bit_cast<uint64_t>(v));
  }
};

// Copying, skipping, filling and comparing streams in blocks of 4096 bytes
// through local buffers; nothing allocates. Each works from the streams'
// positions and moves them; the failures are the streams' own (a Read past
// the end gives zeros). The functions that move bytes do nothing for a
// null stream or a size of 0 or less.
class MRV_UTIL_API mrv_CUtilStreamWork {
 public:
  static constexpr int c_blockSize = 4096;

  // size bytes from src to dest, Read then Write, whether or not the
  // streams are valid.
  static void Copy(mrv_CUtilStream* dest, int64_t size, mrv_CUtilStream* src);
  // Moves src to its start, then copies all of it when src is valid.
  static void CopyComplete(mrv_CUtilStream* dest, mrv_CUtilStream* src);
  // Reads and drops size bytes.
  static void Ignore(int64_t size, mrv_CUtilStream* stream);
  // Reads to the end in partial blocks, until one comes short or the stream
  // turns invalid; returns the bytes skipped, 0 for a null or invalid one.
  static int64_t IgnorePartial(mrv_CUtilStream* stream);
  // Writes size copies of value.
  static void Fill(int64_t size, mrv_CUtilStream* stream, unsigned char value);
  // The next size bytes of both, as unsigned bytes: -1, 0 or 1, at the
  // first block that differs; 0 for a size of 0 or less. Neither may be
  // null.
  static int CompareBlk(mrv_CUtilStream* a, mrv_CUtilStream* b, int64_t size);
  // The same size and bytes: true for two nulls, false for one null or an
  // invalid stream, also one that failed while compared. Streams compared
  // byte by byte are left at position 0.
  static bool IsEqual(mrv_CUtilStream* a, mrv_CUtilStream* b);
  // A total order: null first, then the bytes, then the size. 0 when either
  // is invalid, before or after the comparison. Streams compared byte by
  // byte are left at position 0.
  static int CompareStreams(mrv_CUtilStream* a, mrv_CUtilStream* b);
};

// A bool member that is false without being initialised. Assignment
// returns the stored bool.
class mrv_CUtilInitBool {
 public:
  mrv_CUtilInitBool() = default;
  mrv_CUtilInitBool(bool value) : m_value(value) {}
  mrv_CUtilInitBool(const mrv_CUtilInitBool&) = default;
  bool& operator=(bool value) { return m_value = value; }
  bool& operator=(const mrv_CUtilInitBool& other) { return m_value = other.m_value; }
  operator bool() const { return m_value; }

 private:
  bool m_value = false;
};
