/*
 * Answers two questions for block readers: which stream can take back surplus bytes, and whether a
 * pause may be mistaken for the end. Both answers come from walking down through wrapping streams
 * to the one that supplies the bytes. Where bytes are still arriving, the reader gets a view that
 * turns partial reads into full, waiting ones.
 */
#include "util/stream/util_readahead.h"

#include <typeinfo>

#include "util/stream/util_aheadstream.h"
#include "util/stream/util_cachedfile.h"
#include "util/stream/util_file.h"
#include "util/stream/util_givenstream.h"
#include "util/stream/util_memstream.h"
#include "util/stream/util_streamcache.h"

namespace {

// Exact types: a derived stream may read or seek in its own way.
bool HasKnownPos(mrv_CUtilStream* stream) {
  // typeid throws on a dereferenced null pointer, so callers test for null first.
  const std::type_info& type = typeid(*stream);
  return type == typeid(mrv_CUtilMemStream) || type == typeid(mrv_CUtilGivenStream) ||
         type == typeid(mrv_CUtilStreamCache) || type == typeid(mrv_CUtilCachedFile) ||
         type == typeid(mrv_CUtilFile);
}

}  // namespace

mrv_CUtilStream* mrv_UtilReadAheadGiveBackOf(mrv_CUtilStream* stream, int blockSize) {
  if (stream == nullptr) return nullptr;
  if (HasKnownPos(stream)) return stream;
  if (auto* const passOn = dynamic_cast<mrv_CUtilStreamPassOn*>(stream)) {
    return mrv_UtilReadAheadGiveBackOf(passOn->DelegGetTarget(), blockSize);
  }
  if (typeid(*stream) != typeid(mrv_CUtilAheadStream)) return nullptr;
  auto* const ahead = static_cast<mrv_CUtilAheadStream*>(stream);
  mrv_CUtilStream* const child = ahead->GetChild();
  int pending = 0;
  const unsigned char* data = nullptr;
  ahead->QueryAhead(pending, data, 0);
  // With a blockSize of 4096, 4096 pending bytes still yield the child and 4097 yield null. The
  // child is tested directly, so a pass-on stream below an ahead stream yields null.
  return child != nullptr && HasKnownPos(child) && pending <= blockSize ? child : nullptr;
}

int mrv_detail::CStreamWaiting::ReadPartial(int size, unsigned char* data) {
  if (size <= 0) return 0;
  m_target->Read(size, data);
  // Read gives no count, so a failure is answered with 0 even if some bytes came before it.
  return m_target->IsValid() ? size : 0;
}

bool mrv_detail::CStreamWaiting::IsEnd() { return !m_target->IsValid(); }

mrv_CUtilPtr<mrv_CUtilStream> mrv_detail::ReaderViewOf(mrv_CUtilStream* stream) {
  if (!mrv_UtilStreamIsArriving(stream)) return stream;
  return mrv_UtilNewPtr<CStreamWaiting>(stream);
}

bool mrv_UtilStreamIsArriving(mrv_CUtilStream* stream) {
  if (stream == nullptr) return false;
  if (dynamic_cast<mrv_CUtilStreamArriving*>(stream) != nullptr) return true;
  // What a look ahead or a pass-on stream reads comes from its child.
  if (auto* const passOn = dynamic_cast<mrv_CUtilStreamPassOn*>(stream)) {
    return mrv_UtilStreamIsArriving(passOn->DelegGetTarget());
  }
  if (typeid(*stream) != typeid(mrv_CUtilAheadStream)) return false;
  return mrv_UtilStreamIsArriving(static_cast<mrv_CUtilAheadStream*>(stream)->GetChild());
}
