/*
 * Implements the array of counted references as a thin layer over ArrayStore, and builds the
 * records that both array kinds throw. Methods that reject bad arguments check them first, so a
 * throw leaves the array as it was; the others rely on the store to clamp. Reference counting
 * happens in the slot assignments inside the store.
 */
#include "util/cont/util_array.h"

#include <algorithm>

#include "util/base/util_strutil.h"

namespace {

// The records' codes and templates.
constexpr char c_codeIdxOutOfRange[] = "util/cont/util_array.idx_out_of_range";
constexpr char c_codeParamIsSelf[] = "util/cont/util_array.param_is_self";
// Info 0 is the empty context, so [1] is the function. FetchAt(5) on three elements fills in
// "FetchAt", "3" and "5".
constexpr char c_templPtrIdxOutOfRange[] =
    "Array of pointers. Function \"[1]\". Containing [2] elements. Index [3] is out of range.";
constexpr char c_templPtrParamIsSelf[] =
    "Array of pointers. Function \"[1]\". Containing [2] elements. Parameter is the array itself.";
// Here [1] is the element type, which moves function, count and index up by one compared with the
// pointer templates.
constexpr char c_templIdxOutOfRange[] =
    "Array of element type \"[1]\". Function \"[2]\". Containing [3] elements. Index [4] is out "
    "of range.";
constexpr char c_templParamIsSelf[] =
    "Array of element type \"[1]\". Function \"[2]\". Containing [3] elements. Parameter is the "
    "array itself.";
constexpr char c_unknownElemType[] = "?";

mrv_CUtilStr Dec(int value) { return mrv_CUtilStrUtil::StrOfInt(value); }

}  // namespace

mrv_CUtilPtrArrayOutOfRange::mrv_CUtilPtrArrayOutOfRange(const char* func, int cnt, int idx)
    : mrv_CUtilMsg(c_codeIdxOutOfRange, c_templPtrIdxOutOfRange, {"", func, Dec(cnt), Dec(idx)}) {}

mrv_CUtilPtrArrayParamIsSelf::mrv_CUtilPtrArrayParamIsSelf(const char* func, int cnt)
    : mrv_CUtilMsg(c_codeParamIsSelf, c_templPtrParamIsSelf, {"", func, Dec(cnt)}) {}

mrv_CUtilArrayOutOfRange::mrv_CUtilArrayOutOfRange(const char* func, int cnt, int idx)
    : mrv_CUtilMsg(c_codeIdxOutOfRange, c_templIdxOutOfRange,
                   {"", c_unknownElemType, func, Dec(cnt), Dec(idx)}) {}

mrv_CUtilArrayParamIsSelf::mrv_CUtilArrayParamIsSelf(const char* func, int cnt)
    : mrv_CUtilMsg(c_codeParamIsSelf, c_templParamIsSelf, {"", c_unknownElemType, func, Dec(cnt)}) {
}

// --- mrv_CUtilPtrArrayBase --------------------------------------------------

mrv_CUtilPtrArrayBase::mrv_CUtilPtrArrayBase() = default;
mrv_CUtilPtrArrayBase::mrv_CUtilPtrArrayBase(const mrv_CUtilPtrArrayBase& other) = default;
mrv_CUtilPtrArrayBase& mrv_CUtilPtrArrayBase::operator=(const mrv_CUtilPtrArrayBase& other) =
    default;
mrv_CUtilPtrArrayBase::~mrv_CUtilPtrArrayBase() = default;

void mrv_CUtilPtrArrayBase::SetAlloc(int n) { m_store.SetAlloc(n); }
void mrv_CUtilPtrArrayBase::SetMinAlloc(int n) { m_store.GrowFor(n); }
void mrv_CUtilPtrArrayBase::SetCnt(int n) { m_store.SetCnt(n); }
void mrv_CUtilPtrArrayBase::SetCntCompact(int n) { m_store.SetCntCompact(n); }
void mrv_CUtilPtrArrayBase::GrowCnt(int n) { m_store.GrowCnt(n); }
// SetAlloc raises the 0 to the count: three elements in a capacity of 8 end with capacity 3.
void mrv_CUtilPtrArrayBase::Compactify() { m_store.SetAlloc(0); }
void mrv_CUtilPtrArrayBase::Reset() { m_store.Reset(); }
void mrv_CUtilPtrArrayBase::Clear() { m_store.SetCnt(0); }

mrv_CUtilPtrBase* mrv_CUtilPtrArrayBase::FetchAt(int i) const {
  m_store.CheckIdx<mrv_CUtilPtrArrayOutOfRange>("FetchAt", i);
  return m_store.m_items[i];
}

mrv_CUtilPtrBase* mrv_CUtilPtrArrayBase::FetchFront() const {
  m_store.CheckIdx<mrv_CUtilPtrArrayOutOfRange>("FetchFront", 0);
  return m_store.m_items[0];
}

mrv_CUtilPtrBase* mrv_CUtilPtrArrayBase::FetchBack() const {
  // On an empty array the index is -1, which IsValidIdx compares as a huge unsigned number, so the
  // check throws.
  m_store.CheckIdx<mrv_CUtilPtrArrayOutOfRange>("FetchBack", m_store.GetCnt() - 1);
  return m_store.m_items[m_store.GetCnt() - 1];
}

void mrv_CUtilPtrArrayBase::SetAt(int i, mrv_CUtilPtrBase* p) {
  m_store.CheckIdx<mrv_CUtilPtrArrayOutOfRange>("SetAt", i);
  m_store.m_items[i] = p;
}

void mrv_CUtilPtrArrayBase::SetAtGrow(int i, mrv_CUtilPtrBase* p) {
  // With two elements, i = 5 lengthens the array to six and leaves slots 2 to 4 null.
  m_store.SetAtGrow<mrv_CUtilPtrArrayOutOfRange>(i, p);
}

void mrv_CUtilPtrArrayBase::CreateAt(int pos, int n) { m_store.CreateAt(pos, n); }
void mrv_CUtilPtrArrayBase::DeleteAt(int pos, int n) { m_store.DeleteAt(pos, n); }
void mrv_CUtilPtrArrayBase::DeleteBack() { m_store.DeleteBack(); }
void mrv_CUtilPtrArrayBase::Fill(int pos, int n, mrv_CUtilPtrBase* p) { m_store.Fill(pos, n, p); }

void mrv_CUtilPtrArrayBase::InsertAt(int pos, mrv_CUtilPtrBase* p) {
  // The store's CreateAt clamps its own copy of pos, but the store then writes at the unclamped
  // pos. This check keeps the two the same.
  m_store.CheckPos<mrv_CUtilPtrArrayOutOfRange>("InsertAt", pos);
  m_store.InsertAt(pos, p);
}

void mrv_CUtilPtrArrayBase::InsertAtArray(int pos, mrv_CUtilPtrArrayBase& other) {
  // Opening the gap shifts this array's slots before other's are read. Inserting {a, b} into
  // itself at 0 would copy the two new null slots.
  m_store.CheckNotSelf<mrv_CUtilPtrArrayParamIsSelf>("InsertAtArray", other.m_store);
  m_store.CheckPos<mrv_CUtilPtrArrayOutOfRange>("InsertArrayAr", pos);
  m_store.InsertArray(pos, other.m_store);
}

// Reached when InsertBack finds no room; its local slot still holds a reference to p during the
// growth. Capacity goes from none to 4, then 8, then 16.
void mrv_CUtilPtrArrayBase::InsertBackGrow(mrv_CUtilPtrBase* p) { m_store.InsertBack(p); }

void mrv_CUtilPtrArrayBase::InsertBackArray(const mrv_CUtilPtrArrayBase& other) {
  m_store.CheckNotSelf<mrv_CUtilPtrArrayParamIsSelf>("InsertBackArray", other.m_store);
  m_store.InsertArray(m_store.GetCnt(), other.m_store);
}

mrv_CUtilPtr<mrv_CUtilPtrBase> mrv_CUtilPtrArrayBase::ExtractBack() {
  // PopBack indexes count - 1 unchecked, so an empty array must be caught here.
  m_store.CheckIdx<mrv_CUtilPtrArrayOutOfRange>("ExtractBack", m_store.GetCnt() - 1);
  return m_store.PopBack();
}

// Bypass takes the reference out of the temporary, which therefore does not release it. On an
// empty array the record names "ExtractBack".
mrv_CUtilPtrBase* mrv_CUtilPtrArrayBase::BypassPopBack() { return ExtractBack().Bypass(); }

bool mrv_UtilIsEqual(const mrv_CUtilPtrArrayBase& a, const mrv_CUtilPtrArrayBase& b) {
  // With both ends given, std::equal also compares the lengths, so arrays of different counts are
  // unequal.
  return &a == &b || std::equal(a.begin(), a.end(), b.begin(), b.end());
}
