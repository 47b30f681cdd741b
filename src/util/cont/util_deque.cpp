/*
 * Runs the pointer deque's out-of-line operations and builds the records that a bad index throws.
 * Each deque method forwards to the ring, which does the checking, wrapping and releasing.
 * Accessors also pass a function name, which ends up in the thrown record's text.
 */
#include "util/cont/util_deque.h"

#include "util/base/util_strutil.h"

namespace {

// The records' code and templates.
constexpr char c_codeIdxOutOfRange[] = "util/cont/util_deque.idx_out_of_range";
// Placeholder numbers count the info list from 0, where the empty context info sits, so [1] is the
// function.
constexpr char c_templPtrIdxOutOfRange[] =
    "Deque of pointers. Function \"[1]\". Containing [2] elements. Index [3] is out of range.";
constexpr char c_templIdxOutOfRange[] =
    "Deque of element type \"[1]\". Function \"[2]\". Containing [3] elements. Index [4] is out "
    "of range.";
constexpr char c_unknownElemType[] = "?";

mrv_CUtilStr Dec(int value) { return mrv_CUtilStrUtil::StrOfInt(value); }

}  // namespace

mrv_CUtilPtrDequeOutOfRange::mrv_CUtilPtrDequeOutOfRange(const char* func, int cnt, int idx)
    : mrv_CUtilMsg(c_codeIdxOutOfRange, c_templPtrIdxOutOfRange, {"", func, Dec(cnt), Dec(idx)}) {}

// The element type comes before the function here, so the later infos sit one place further on
// than in the pointer record.
mrv_CUtilDequeOutOfRange::mrv_CUtilDequeOutOfRange(const char* func, int cnt, int idx)
    : mrv_CUtilMsg(c_codeIdxOutOfRange, c_templIdxOutOfRange,
                   {"", c_unknownElemType, func, Dec(cnt), Dec(idx)}) {}

// --- mrv_CUtilPtrDequeBase --------------------------------------------------

mrv_CUtilPtrDequeBase::mrv_CUtilPtrDequeBase() = default;
mrv_CUtilPtrDequeBase::mrv_CUtilPtrDequeBase(mrv_CUtilPtrDequeBase&& other) noexcept = default;
mrv_CUtilPtrDequeBase& mrv_CUtilPtrDequeBase::operator=(mrv_CUtilPtrDequeBase&& other) noexcept =
    default;
mrv_CUtilPtrDequeBase::~mrv_CUtilPtrDequeBase() = default;

// Can shrink too: with 3 elements, n = 0 gives capacity 4. A rebuild invalidates references from
// the Ref functions.
void mrv_CUtilPtrDequeBase::SetAlloc(int n) { m_ring.SetAlloc(n); }
void mrv_CUtilPtrDequeBase::SetMinAlloc(int n) { m_ring.SetMinAlloc(n); }

void mrv_CUtilPtrDequeBase::DeleteBack(int n) { m_ring.DeleteBack(n); }
void mrv_CUtilPtrDequeBase::DeleteFront(int n) { m_ring.DeleteFront(n); }

// With capacity 8 and front at slot 6, position 3 wraps to slot 1.
mrv_CUtilPtrBase* mrv_CUtilPtrDequeBase::FetchAt(int i) const { return m_ring.At("GetAt", i); }
void mrv_CUtilPtrDequeBase::SetAt(int i, mrv_CUtilPtrBase* p) { m_ring.At("SetAt", i) = p; }
mrv_CUtilPtrDequeBase::Slot& mrv_CUtilPtrDequeBase::RefAt(int i) { return m_ring.At("RefAt", i); }
mrv_CUtilPtrBase* mrv_CUtilPtrDequeBase::FetchFront() const { return m_ring.Front("GetFront"); }
mrv_CUtilPtrDequeBase::Slot& mrv_CUtilPtrDequeBase::RefFront() { return m_ring.Front("RefFront"); }
// An empty deque reports index -1 here, but 0 from the front accessors.
mrv_CUtilPtrBase* mrv_CUtilPtrDequeBase::FetchBack() const { return m_ring.Back("GetBack"); }
mrv_CUtilPtrDequeBase::Slot& mrv_CUtilPtrDequeBase::RefBack() { return m_ring.Back("RefBack"); }

// Releases elements one by one from the front.
void mrv_CUtilPtrDequeBase::Clear() { m_ring.Clear(); }
void mrv_CUtilPtrDequeBase::Reset() { m_ring.Reset(); }
