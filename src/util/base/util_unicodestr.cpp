#include "util/base/util_unicodestr.h"

#include <cstring>

#include "sys/sys_unicode.h"
#include "util/base/util_strdetail.h"

namespace {

// Decodes one character from units that next() yields (0 at the end).
template <class Next>
int Decode(Next next) {
  int state = 0;
  int result = 0;
  while (mrv_SysUnicodeParseChar(state, result, next())) {
  }
  return result;
}

// The unit that breaks a sequence is not part of it: when it starts a
// character, it is read again as the start of the next one, so nothing is lost.
// first .. end are the units the failed decoding consumed.
bool IsBreakingUnit(int result, const char* first, const char* end) {
  return result < 0 && end - first > 1 && mrv_SysUnicodeIsFirstChar(end[-1]);
}

int ParseAt(int len, const char* chars, int& pos) {
  if (pos < 0 || pos >= len) return 0;  // what the codec makes of a 0 unit
  const int start = pos;
  const int result = Decode([&] { return pos < len ? chars[pos++] : char{0}; });
  if (IsBreakingUnit(result, chars + start, chars + pos)) --pos;
  return result;
}

template <class Put>
void Encode(int ch, Put put) {
  int state = 0;
  char unit = 0;
  while (mrv_SysUnicodeExpandChar(state, unit, ch)) put(unit);
}

// Makes a string of the cnt units at data with conv (a sys array
// conversion), measuring first so the entry is allocated once at its size.
template <class Unit, class Conv>
mrv_CUtilStr StrOfUnits(int cnt, const Unit* data, Conv conv) {
  if (cnt <= 0 || data == nullptr) return mrv_CUtilStr();
  const int len = conv(0, nullptr, cnt, data);
  if (len <= 0) return mrv_CUtilStr();
  mrv_CUtilStrEntry* entry = mrv_CUtilStrEntry::Alloc(1, len);
  char* chars = mrv_CUtilStrEntry::GetChars(entry);
  conv(len, chars, cnt, data);
  chars[len] = 0;
  mrv_CUtilStr str(entry);
  // A 0 unit ends the text: a string never holds a NUL.
  if (const void* nul = std::memchr(chars, 0, len)) {
    return str.GetHead(static_cast<int>(static_cast<const char*>(nul) - chars));
  }
  return str;
}

}  // namespace

int mrv_CUtilUnicodeStr::Parse(mrv_CUtilSeqGet<int>& units) {
  return Decode([&] { return static_cast<char>(units.SeqGet()); });
}

int mrv_CUtilUnicodeStr::Parse(const char*& cursor) {
  if (cursor == nullptr) return 0;
  if (static_cast<unsigned char>(*cursor) < 0x80) return *cursor ? *cursor++ : 0;
  const char* start = cursor;
  const int result = Decode([&] { return *cursor ? *cursor++ : char{0}; });
  if (IsBreakingUnit(result, start, cursor)) --cursor;
  return result;
}

int mrv_CUtilUnicodeStr::Parse(const mrv_CUtilStr& text, int& pos) {
  return ParseAt(text.GetLen(), text.GetChars(), pos);
}

int mrv_CUtilUnicodeStr::Parse(const mrv_CUtilStrBuf& text, int& pos) {
  return ParseAt(text.GetLen(), text.GetChars(), pos);
}

void mrv_CUtilUnicodeStr::Expand(mrv_CUtilSeqPut<int>& units, int ch) {
  Encode(ch, [&](char unit) { units.SeqPut(static_cast<unsigned char>(unit)); });
}

void mrv_CUtilUnicodeStr::Expand(mrv_CUtilStrBuf& out, int ch) {
  if (ch > 0 && ch < 0x80) return out.AppendChar(static_cast<char>(ch));
  Encode(ch, [&](char unit) { out.AppendChar(unit); });
}

mrv_CUtilStr mrv_CUtilUnicodeStr::StrOfChar(int ch) {
  char units[8];
  int n = 0;
  bool tooLong = false;
  Encode(ch, [&](char unit) {
    if (n < 7) {
      units[n++] = unit;
    } else {
      tooLong = true;
    }
  });
  if (tooLong) return mrv_CUtilStr();
  units[n] = 0;
  return mrv_CUtilStr(units);
}

int mrv_CUtilUnicodeStr::GetUnicodeLen(const char* text) {
  int len = 0;
  while (Parse(text) > 0) ++len;
  return len;
}

int mrv_CUtilUnicodeStr::GetUnicodeCharAt(const char* text, int index) {
  if (text == nullptr) return 0;
  for (int counted = 0; counted < index;) {
    if (*text == 0) return 0;
    if (Parse(text) > 0) ++counted;
  }
  return Parse(text);
}

void mrv_CUtilUnicodeStr::GetUnicodeSub(mrv_CUtilStrBuf& out, const char* text, int start,
                                        int count) {
  if (text == nullptr) return;
  for (int skipped = 0; skipped < start && *text != 0;) {
    if (Parse(text) > 0) ++skipped;
  }
  for (int i = 0; i < count && *text != 0; ++i) {
    const int ch = Parse(text);
    if (ch > 0) Expand(out, ch);
  }
}

void mrv_CUtilUnicodeStr::Utf8OfStr(int& cnt, mrv_CUtilOwnArray<unsigned char>& out,
                                    const char* text) {
  const int len = mrv_detail::StrLenOf(text);
  cnt = mrv_SysUnicodeArray8uOfChar(0, nullptr, len, text);
  out.Alloc(cnt + 1);
  mrv_SysUnicodeArray8uOfChar(cnt, out.Get(), len, text);
  out[cnt] = 0;
}

void mrv_CUtilUnicodeStr::Utf16OfStr(int& cnt, mrv_CUtilOwnArray<unsigned short>& out,
                                     const char* text) {
  // UTF-16 never needs more units than the UTF-8 text has bytes, so one pass
  // into an array of that bound converts and counts at once.
  const int len = mrv_detail::StrLenOf(text);
  out.Alloc(len + 1);
  cnt = mrv_SysUnicodeArray16uOfChar(len, out.Get(), len, text);
  out[cnt] = 0;
}

mrv_CUtilStr mrv_CUtilUnicodeStr::StrOfUtf8Cnt(int cnt, const unsigned char* data) {
  return StrOfUnits(cnt, data, mrv_SysUnicodeArrayCharOf8u);
}

mrv_CUtilStr mrv_CUtilUnicodeStr::StrOfUtf16Cnt(int cnt, const unsigned short* data) {
  return StrOfUnits(cnt, data, mrv_SysUnicodeArrayCharOf16u);
}

mrv_CUtilStr mrv_CUtilUnicodeStr::StrOfUtf8Null(const unsigned char* data) {
  return StrOfUtf8Cnt(mrv_detail::UnitCntToNull(data), data);
}

mrv_CUtilStr mrv_CUtilUnicodeStr::StrOfUtf16Null(const unsigned short* data) {
  return StrOfUtf16Cnt(mrv_detail::UnitCntToNull(data), data);
}
