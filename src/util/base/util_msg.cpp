/*
 * Encodes message infos into one '$'-terminated list and fills templates from it. AddInfoTo writes
 * the list; SkipInfo, FindInfo and ForInfo read it back, undoing the '#' escapes. Head and Naked
 * build the text from it, and as templates over small input and output types they run the same
 * walk for character sequences and for plain buffers. The public functions choose those types, and
 * the forms that return a string go through StrOf. A full text is the head first, then the filled
 * template, which is why the functions at the end can split it again at ": ".
 */
#include "util/base/util_msg.h"

#include "util/base/util_strlit.h"
#include "util/base/util_strrevise.h"
#include "util/base/util_unicodestr.h"

namespace {

constexpr int c_infoEnd = '$';
constexpr int c_escape = '#';

// Inputs and outputs of the walks below. Text walks decode with an inline
// shortcut for ASCII; buffer outputs append printable ASCII directly, which
// is what the two filters do with it anyway.
constexpr bool IsPlainAscii(int ch) { return ch >= 32 && ch < 127; }

// Holds a reference to the caller's pointer, so reading moves that pointer. At the terminator it
// stays put, so a further Get gives 0 again instead of running past the end.
struct TextIn {
  const char*& cursor;
  int Get() {
    const auto unit = static_cast<unsigned char>(*cursor);
    if (unit >= 0x80) return mrv_CUtilUnicodeStr::Parse(cursor);
    if (unit) ++cursor;
    return unit;
  }
};

struct SeqIn {
  mrv_CUtilSeqGet<int>& source;
  int Get() { return source.SeqGet(); }
};

struct SinkOut {
  mrv_CUtilSeqPut<int>& sink;
  void Put(int ch) { sink.SeqPut(ch); }
  void Revise(int ch) { mrv_CUtilStrRevise::ReviseChar(sink, ch, true); }
  void Escape(int ch) { mrv_CUtilStrLit::ExpandChar(sink, ch, true, '"', '\''); }
};

struct BufOut {
  mrv_CUtilStrBuf& buf;
  void Put(int ch) { mrv_CUtilUnicodeStr::Expand(buf, ch); }
  void Revise(int ch) {
    if (IsPlainAscii(ch)) return buf.AppendChar(static_cast<char>(ch));
    mrv_CUtilStrRevise::ReviseChar(buf, ch, true);
  }
  void Escape(int ch) {
    // Backslash and both quotes must not take the shortcut, which would append them without an
    // escape.
    if (IsPlainAscii(ch) && ch != '\\' && ch != '"' && ch != '\'') {
      return buf.AppendChar(static_cast<char>(ch));
    }
    mrv_CUtilStrLit::ExpandChar(buf, ch, true, '"', '\'');
  }
};

// Just behind the '$' that ends the info at p, or null when the list ends
// first. '$' and '#' are ASCII, and no byte of a longer UTF-8 sequence
// equals them, so this runs over bytes.
const char* SkipInfo(const char* p) {
  for (; *p; ++p) {
    // '#' takes the next byte with it, so that byte cannot end the info: for "a#$b$c$" the result
    // points at "c$". A '#' right before the terminator leaves the info without an end.
    if (*p == c_escape) {
      if (*++p == 0) return nullptr;
    } else if (*p == c_infoEnd) {
      return p + 1;
    }
  }
  return nullptr;
}

// Start of info index in infos, or null.
const char* FindInfo(const char* infos, int index) {
  if (index < 0 || infos == nullptr) return nullptr;
  // An index equal to the number of infos ends at the terminator, not at null: index 2 in "a$b$"
  // gives an empty rest, in which ForInfo finds no character and so returns false as well.
  for (; index > 0 && infos; --index) infos = SkipInfo(infos);
  return infos;
}

// Calls put with each character of info index; true when there was one.
template <class Put>
bool ForInfo(const char* infos, int index, Put put) {
  const char* info = FindInfo(infos, index);
  if (info == nullptr) return false;
  TextIn in{info};
  bool any = false;
  // The test for '$' sees the character before its escape is undone, so "#$" passes on a '$' while
  // a bare '$' ends the info.
  for (int ch; (ch = in.Get()) > 0 && ch != c_infoEnd;) {
    if (ch == c_escape && (ch = in.Get()) <= 0) break;
    put(ch);
    any = true;
  }
  return any;
}

template <class Out>
void Head(Out out, const char* infos) {
  // The separator depends on the result of ForInfo, so a missing or empty info 0 gives no head at
  // all instead of a lone ": ".
  if (ForInfo(infos, 0, [&](int ch) { out.Revise(ch); })) {
    out.Put(':');
    out.Put(' ');
  }
}

// Copies the template through Revise and replaces placeholders on the way. It reads one character
// at a time and never goes back, because a sequence input cannot be rewound.
template <class Out, class In>
void Naked(Out out, In templ, const char* infos) {
  for (int ch; (ch = templ.Get()) > 0;) {
    if (ch == c_escape) {
      // The character after '#' skips the placeholder test, so "#[1]" comes out as "[1]".
      if ((ch = templ.Get()) <= 0) return;
      out.Revise(ch);
      continue;
    }
    if (ch != '[') {
      out.Revise(ch);
      continue;
    }
    ch = templ.Get();
    // A '#' here belongs to the placeholder and selects Revise over Escape: "[#12]" sets raw, then
    // index runs 0, 1, 12. With no digits index stays 0.
    const bool raw = ch == c_escape;
    if (raw) ch = templ.Get();
    int index = 0;
    for (; ch >= '0' && ch <= '9'; ch = templ.Get()) {
      // Once above 100000000 the index stops growing while its digits are still consumed. The
      // largest value it can reach is 1000000009, which fits a 32-bit int.
      index = index > 100000000 ? index : index * 10 + (ch - '0');  // huge: no such info
    }
    if (ch == ']') {
      // An index without an info calls the lambda for no character, so the placeholder simply
      // vanishes from the text.
      ForInfo(infos, index, [&](int c) { raw ? out.Revise(c) : out.Escape(c); });
      continue;
    }
    // A malformed placeholder: drop it up to and including its ']'.
    while (ch > 0 && ch != ']') ch = templ.Get();
    // The template ended before a ']' came, so the rest is dropped with the placeholder: "abc [1"
    // gives "abc ".
    if (ch <= 0) return;
  }
}

// Builds a string by running fill on a buffer.
template <class Fill>
mrv_CUtilStr StrOf(Fill fill) {
  mrv_CUtilStrBuf buf;
  fill(buf);
  return mrv_CUtilStr(buf);
}

// Position of the first ": " in text, or -1.
int FindHeadSep(const mrv_CUtilStr& text) { return text.Search(": ", 0); }

}  // namespace

// An empty info still writes its '$' and keeps its place, so the numbers in the template stay
// right: the infos "" and "x" become "$x$".
mrv_CUtilMsg::mrv_CUtilMsg(const char* code, const char* templ,
                           std::initializer_list<mrv_CUtilStr> infos)
    : Code(code), Templ(templ) {
  mrv_CUtilStrBuf buf;
  for (const mrv_CUtilStr& info : infos) AddInfoTo(buf, info.GetChars());
  Infos = mrv_CUtilStr(buf);
}

mrv_CUtilMsg::~mrv_CUtilMsg() = default;

void mrv_CUtilMsg::Reset() {
  Code.Reset();
  Templ.Reset();
  Infos.Reset();
}

void mrv_CUtilMsg::Detach() {
  Code.Detach();
  Templ.Detach();
  Infos.Detach();
}

// Appending at the end leaves the numbers of the earlier infos as they were.
void mrv_CUtilMsg::AddInfo(const char* text) {
  mrv_CUtilStrBuf buf(Infos);
  AddInfoTo(buf, text);
  Infos = mrv_CUtilStr(buf);
}

mrv_CUtilStr mrv_CUtilMsg::CalcStdText() const { return CalcTextFromTempl(Templ, Infos); }

// Reads info until a value of 0 or less, then closes it with a bare '$': "a$b" is written as
// "a#$b$".
void mrv_CUtilMsg::AddInfoTo(mrv_CUtilSeqPut<int>& out, mrv_CUtilSeqGet<int>& info) {
  for (int ch; (ch = info.SeqGet()) > 0;) {
    if (ch == c_infoEnd || ch == c_escape) out.SeqPut(c_escape);
    out.SeqPut(ch);
  }
  out.SeqPut(c_infoEnd);
}

void mrv_CUtilMsg::AddInfoTo(mrv_CUtilStrBuf& out, const char* info) {
  // '$' and '#' are ASCII, so the escaping works on bytes.
  for (const char* p = info ? info : ""; *p; ++p) {
    if (*p == c_infoEnd || *p == c_escape) out.AppendChar(c_escape);
    out.AppendChar(*p);
  }
  out.AppendChar(c_infoEnd);
}

// Counts closed infos only: "a$b" gives 1, since SkipInfo finds no '$' after the 'b'. A null list
// gives 0.
int mrv_CUtilMsg::GetInfoCntOf(const char* infos) {
  int cnt = 0;
  for (const char* p = infos; p && (p = SkipInfo(p)); ++cnt) {
  }
  return cnt;
}

bool mrv_CUtilMsg::GetInfoFrom(mrv_CUtilSeqPut<int>& out, const char* infos, int index) {
  return ForInfo(infos, index, [&](int ch) { out.SeqPut(ch); });
}

bool mrv_CUtilMsg::GetInfoFrom(mrv_CUtilStrBuf& out, const char* infos, int index) {
  return ForInfo(infos, index, [&](int ch) { BufOut{out}.Put(ch); });
}

void mrv_CUtilMsg::CalcHead(mrv_CUtilSeqPut<int>& out, const char* infos) {
  Head(SinkOut{out}, infos);
}

void mrv_CUtilMsg::CalcHead(mrv_CUtilStrBuf& out, const char* infos) { Head(BufOut{out}, infos); }

mrv_CUtilStr mrv_CUtilMsg::CalcHead(const mrv_CUtilStr& infos) {
  return StrOf([&](mrv_CUtilStrBuf& buf) { CalcHead(buf, infos.GetChars()); });
}

void mrv_CUtilMsg::CalcNakedTextFromTempl(mrv_CUtilSeqPut<int>& out, mrv_CUtilSeqGet<int>& templ,
                                          const char* infos) {
  Naked(SinkOut{out}, SeqIn{templ}, infos);
}

void mrv_CUtilMsg::CalcNakedTextFromTempl(mrv_CUtilStrBuf& out, const char* templ,
                                          const char* infos) {
  Naked(BufOut{out}, TextIn{templ}, infos);
}

mrv_CUtilStr mrv_CUtilMsg::CalcNakedTextFromTempl(const mrv_CUtilStr& templ,
                                                  const mrv_CUtilStr& infos) {
  return StrOf([&](mrv_CUtilStrBuf& buf) {
    CalcNakedTextFromTempl(buf, templ.GetChars(), infos.GetChars());
  });
}

void mrv_CUtilMsg::CalcTextFromTempl(mrv_CUtilSeqPut<int>& out, mrv_CUtilSeqGet<int>& templ,
                                     const char* infos) {
  Head(SinkOut{out}, infos);
  Naked(SinkOut{out}, SeqIn{templ}, infos);
}

void mrv_CUtilMsg::CalcTextFromTempl(mrv_CUtilStrBuf& out, const char* templ, const char* infos) {
  CalcHead(out, infos);
  CalcNakedTextFromTempl(out, templ, infos);
}

mrv_CUtilStr mrv_CUtilMsg::CalcTextFromTempl(const mrv_CUtilStr& templ, const mrv_CUtilStr& infos) {
  return StrOf(
      [&](mrv_CUtilStrBuf& buf) { CalcTextFromTempl(buf, templ.GetChars(), infos.GetChars()); });
}

// The position of the separator itself, 5 for "a.xml: bad". Without a separator it is 0, so the
// primary info is empty.
int mrv_CUtilMsg::CalcPrimInfoEndOfText(const mrv_CUtilStr& text) {
  const int pos = FindHeadSep(text);
  return pos < 0 ? 0 : pos;
}

mrv_CUtilStr mrv_CUtilMsg::CalcPrimInfoOfText(const mrv_CUtilStr& text) {
  return text.GetHead(CalcPrimInfoEndOfText(text));
}

mrv_CUtilStr mrv_CUtilMsg::CalcPrimInfoFollowOfText(const mrv_CUtilStr& text) {
  return text.GetTail(CalcPrimInfoEndOfText(text));
}

// Two further than CalcPrimInfoEndOfText, behind the colon and the blank: 7 for "a.xml: bad".
// Without a separator both give 0.
int mrv_CUtilMsg::CalcHeadEndOfText(const mrv_CUtilStr& text) {
  const int pos = FindHeadSep(text);
  return pos < 0 ? 0 : pos + 2;
}

mrv_CUtilStr mrv_CUtilMsg::CalcHeadOfText(const mrv_CUtilStr& text) {
  return text.GetHead(CalcHeadEndOfText(text));
}

mrv_CUtilStr mrv_CUtilMsg::CalcHeadFollowOfText(const mrv_CUtilStr& text) {
  return text.GetTail(CalcHeadEndOfText(text));
}

// Unlike the splits of a text, a missing '|' makes the whole info the path: "a.xml|x" and "a.xml"
// both give 5.
int mrv_CUtilMsg::CalcPathEndOfCtxInfo(const mrv_CUtilStr& info) {
  const int pos = info.SearchChar('|', 0);
  return pos < 0 ? info.GetLen() : pos;
}

mrv_CUtilStr mrv_CUtilMsg::CalcPathOfCtxInfo(const mrv_CUtilStr& info) {
  return info.GetHead(CalcPathEndOfCtxInfo(info));
}

mrv_CUtilStr mrv_CUtilMsg::CalcPathFollowOfCtxInfo(const mrv_CUtilStr& info) {
  return info.GetTail(CalcPathEndOfCtxInfo(info));
}
