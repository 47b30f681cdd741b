/*
 * Checks how a message record packs its info texts into one string, unpacks them by index and
 * expands a template into the finished text. Infos enter through AddInfo or the constructor's
 * list, and bracketed numbers in the template pull them out again. Info 0 doubles as the context:
 * it becomes the head, such as "ctx: ", in front of the expanded template. Further cases go the
 * other way, from a finished text back to its head and from a context to its path.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/alloc_counter.h"
#include "util/base/util_msg.h"
#include "util/base/util_seqadapt.h"

namespace {

std::string Info(const char* infos, int index, bool* found = nullptr) {
  mrv_CUtilStrBuf out;
  const bool ok = mrv_CUtilMsg::GetInfoFrom(out, infos, index);
  if (found) *found = ok;
  return out.GetChars();
}

// Only the encoded infos of msg are used; its own Templ is ignored and no head is put in front.
std::string Naked(const char* templ, const mrv_CUtilMsg& msg) {
  return mrv_CUtilMsg::CalcNakedTextFromTempl(mrv_CUtilStr(templ), msg.Infos).GetChars();
}

TEST(Msg, InfoEncoding) {
  mrv_CUtilMsg msg;
  msg.AddInfo("a$b");
  msg.AddInfo("");
  msg.AddInfo(mrv_CUtilStr("c#"));
  // '$' ends an info and '#' protects the character after it: "a$b" is stored as "a#$b$", the
  // empty info as a lone "$", and "c#" as "c##$".
  EXPECT_EQ(msg.Infos, "a#$b$$c##$");
  EXPECT_EQ(mrv_CUtilMsg::GetInfoCntOf(msg.Infos.GetChars()), 3);
  bool found = false;
  EXPECT_EQ(Info(msg.Infos.GetChars(), 0, &found), "a$b");
  EXPECT_TRUE(found);
  EXPECT_EQ(Info(msg.Infos.GetChars(), 1, &found), "");
  // An empty info gives false just like an index out of range, although it is included in the
  // count of 3.
  EXPECT_FALSE(found);
  EXPECT_EQ(Info(msg.Infos.GetChars(), 2, &found), "c#");
  EXPECT_TRUE(found);
  Info(msg.Infos.GetChars(), 3, &found);
  EXPECT_FALSE(found);
  Info(msg.Infos.GetChars(), -1, &found);
  EXPECT_FALSE(found);
  // Null is stored like an empty text, so the string grows by one more "$".
  msg.AddInfo(static_cast<const char*>(nullptr));
  EXPECT_EQ(msg.Infos, "a#$b$$c##$$");
  EXPECT_EQ(mrv_CUtilMsg::GetInfoCntOf("a$b#"), 1);  // a '#' at the very end stops the count
  EXPECT_EQ(mrv_CUtilMsg::GetInfoCntOf(nullptr), 0);
}

TEST(Msg, CharacterFormsEncodeAndDecodeCodePoints) {
  mrv_CUtilStrBuf encoded;
  mrv_detail::BufSink sink(encoded);
  const char* text = "\xc3\xa9$#";
  mrv_detail::TextSource source(text);
  mrv_CUtilMsg::AddInfoTo(sink, source);
  // The two bytes of the accented letter pass unchanged; just '$' and '#' get a '#' in front, and
  // the final '$' closes the info.
  EXPECT_EQ(encoded, "\xc3\xa9#$##$");
  mrv_CUtilStrBuf decoded;
  mrv_detail::BufSink out(decoded);
  EXPECT_TRUE(mrv_CUtilMsg::GetInfoFrom(out, encoded.GetChars(), 0));
  EXPECT_EQ(decoded, "\xc3\xa9$#");
}

TEST(Msg, BuiltInOneStepAndShared) {
  const mrv_CUtilMsg msg("util/x.y", "T [1]", {"ctx", "v"});
  EXPECT_EQ(msg.Code, "util/x.y");
  EXPECT_EQ(msg.Templ, "T [1]");
  EXPECT_EQ(msg.Infos, "ctx$v$");
  mrv_CUtilMsg copy(msg);
  // Entry pointers are compared because equal texts alone would not show whether the storage is
  // shared.
  EXPECT_EQ(copy.Code.GetEntry(), msg.Code.GetEntry());
  copy.Detach();
  EXPECT_NE(copy.Code.GetEntry(), msg.Code.GetEntry());
  EXPECT_NE(copy.Infos.GetEntry(), msg.Infos.GetEntry());
  EXPECT_EQ(copy.Infos, msg.Infos);
  copy.Reset();
  EXPECT_TRUE(copy.Code.IsEmpty() && copy.Templ.IsEmpty() && copy.Infos.IsEmpty());
}

TEST(Msg, StdTextEscapesQuotedInfosAndRevisesRawOnes) {
  const mrv_CUtilMsg msg("util/stream/util_file.os5", "File \"[1]\": OS error [2]: [#3]",
                         {"ctx", "C:\\dir\\\"q\".txt", "5", "No such file\n\tor directory"});
  // [1] is inserted with backslashes before quotes and backslashes. [#3] is inserted raw but loses
  // its control characters, so "file\n\tor" closes up to "fileor".
  EXPECT_EQ(std::string(msg.CalcStdText().GetChars()),
            "ctx: File \"C:\\\\dir\\\\\\\"q\\\".txt\": OS error 5: No such fileor directory");
}

TEST(Msg, TemplateRules) {
  const mrv_CUtilMsg msg("c", "", {"zero", "one", "t\tab\x7f", "\xe2\x98\xba"});
  struct Case {
    const char* templ;
    const char* expected;
  };
  // An empty number means info 0, and an index without an info yields nothing. A malformed bracket
  // vanishes up to its ']', while an unclosed one swallows the rest. Outside brackets '#' makes
  // the next character literal. The "tab" from [#2] is the letters t, a and b left over once the
  // tab and \x7f are dropped.
  const Case cases[] = {
      {"[]", "zero"},
      {"[#]", "zero"},
      {"[1] [#1]", "one one"},
      {"[7]", ""},
      {"[99999999999999]", ""},
      {"a[x]b", "ab"},
      {"a[1x]b", "ab"},
      {"a[#x]b", "ab"},
      {"a[12", "a"},
      {"a[", "a"},
      {"#[1]", "[1]"},
      {"##", "#"},
      {"end#", "end"},
      {"line\nfeed\r", "linefeed"},
      {"[2]", "t\\tab\\x7f"},
      {"[#2]", "tab"},
      {"'[3]' \"[1]\"", "'\xe2\x98\xba' \"one\""},
      {"[001]", "one"},
  };
  for (const Case& c : cases) EXPECT_EQ(Naked(c.templ, msg), c.expected) << c.templ;
  const mrv_CUtilMsg quotes("c", "", {"", "a\"b'c\\"});
  EXPECT_EQ(Naked("[1]", quotes), "a\\\"b\\'c\\\\");
}

TEST(Msg, HeadIsTheRevisedContextInfo) {
  EXPECT_EQ(mrv_CUtilMsg::CalcHead(mrv_CUtilStr("a\tb$x$")), "ab: ");
  // An empty context gives no head at all, not a bare ": ".
  EXPECT_TRUE(mrv_CUtilMsg::CalcHead(mrv_CUtilStr("$x$")).IsEmpty());
  const mrv_CUtilMsg noCtx("c", "starts here [1]", {"", "x"});
  EXPECT_EQ(noCtx.CalcStdText(), "starts here x");
  mrv_CUtilStrBuf buf("> ");
  mrv_CUtilMsg::CalcTextFromTempl(buf, "t[1]", "c$1$");
  // Head and text are appended, so what the buffer held before stays in front.
  EXPECT_EQ(buf, "> c: t1");
}

TEST(Msg, TemplateFromASource) {
  mrv_CUtilStrBuf out;
  mrv_detail::BufSink sink(out);
  const char* templ = "v=[1]";
  mrv_detail::TextSource source(templ);
  mrv_CUtilMsg::CalcTextFromTempl(sink, source, "ctx$7$");
  EXPECT_EQ(out, "ctx: v=7");
}

TEST(Msg, SplittingTexts) {
  const mrv_CUtilStr text("ctx: a: b");
  // Only the first ": " splits the text. The info ends before the colon, at 3, and the head after
  // the space, at 5.
  EXPECT_EQ(mrv_CUtilMsg::CalcPrimInfoEndOfText(text), 3);
  EXPECT_EQ(mrv_CUtilMsg::CalcPrimInfoOfText(text), "ctx");
  EXPECT_EQ(mrv_CUtilMsg::CalcPrimInfoFollowOfText(text), ": a: b");
  EXPECT_EQ(mrv_CUtilMsg::CalcHeadEndOfText(text), 5);
  EXPECT_EQ(mrv_CUtilMsg::CalcHeadOfText(text), "ctx: ");
  EXPECT_EQ(mrv_CUtilMsg::CalcHeadFollowOfText(text), "a: b");
  const mrv_CUtilStr none("no head");
  // Without a ": " both ends are 0, so the whole text counts as what follows.
  EXPECT_EQ(mrv_CUtilMsg::CalcPrimInfoEndOfText(none), 0);
  EXPECT_TRUE(mrv_CUtilMsg::CalcPrimInfoOfText(none).IsEmpty());
  EXPECT_EQ(mrv_CUtilMsg::CalcPrimInfoFollowOfText(none), "no head");
  EXPECT_EQ(mrv_CUtilMsg::CalcHeadEndOfText(none), 0);
  EXPECT_TRUE(mrv_CUtilMsg::CalcHeadOfText(none).IsEmpty());
  EXPECT_EQ(mrv_CUtilMsg::CalcHeadFollowOfText(none), "no head");

  const mrv_CUtilStr ctx("a/b.txt|3,7");
  EXPECT_EQ(mrv_CUtilMsg::CalcPathEndOfCtxInfo(ctx), 7);
  EXPECT_EQ(mrv_CUtilMsg::CalcPathOfCtxInfo(ctx), "a/b.txt");
  EXPECT_EQ(mrv_CUtilMsg::CalcPathFollowOfCtxInfo(ctx), "|3,7");
  const mrv_CUtilStr path("a/b.txt");
  // With no '|' the path is the whole text, unlike a missing head, which is empty.
  EXPECT_EQ(mrv_CUtilMsg::CalcPathEndOfCtxInfo(path), 7);
  EXPECT_EQ(mrv_CUtilMsg::CalcPathOfCtxInfo(path), "a/b.txt");
  EXPECT_TRUE(mrv_CUtilMsg::CalcPathFollowOfCtxInfo(path).IsEmpty());
}

TEST(Msg, NothingLeaks) {
  AllocCounter counter;
  {
    mrv_CUtilMsg msg("c", "t [1] [#2]", {"x", "y", "z"});
    msg.AddInfo("w");
    const mrv_CUtilStr text = msg.CalcStdText();
    // "x" is the context, so [1] is "y" and [#2] is "z"; the added "w" has no place in the
    // template.
    EXPECT_EQ(text, "x: t y z");
  }
  EXPECT_EQ(counter.Live(), 0);
}

}  // namespace
