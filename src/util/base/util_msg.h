#pragma once

#include <initializer_list>

#include "util/base/util_config.h"
#include "util/base/util_seq.h"
#include "util/base/util_str.h"
#include "util/base/util_strbuf.h"

// The record of every note, error and exception: a code, an English text
// template with numbered placeholders and the encoded list of infos. Info 0
// is the context info that locates the problem; "[1]", "[2]" ... insert the
// infos after it.
//
// Info list: each info is its characters, with '#' before every '$' and
// '#', followed by a '$'. Templates: "[n]" inserts info n escaped as in a
// literal, "[#n]" inserts it with unprintable characters removed, "[]" and
// "[#]" mean info 0, '#' makes the next character plain, a malformed
// placeholder is dropped up to its ']', and control characters are dropped.
struct MRV_UTIL_API mrv_CUtilMsg {
  mrv_CUtilMsg() = default;
  // The one way to build a message: code, template, then the infos in
  // order, the context info first.
  mrv_CUtilMsg(const char* code, const char* templ, std::initializer_list<mrv_CUtilStr> infos = {});
  mrv_CUtilMsg(const mrv_CUtilMsg&) = default;
  mrv_CUtilMsg& operator=(const mrv_CUtilMsg&) = default;
  virtual ~mrv_CUtilMsg();

  void Reset();
  // Makes the three strings private, before the record goes to another thread.
  void Detach();
  void AddInfo(const char* text);
  void AddInfo(const mrv_CUtilStr& text) { AddInfo(text.GetChars()); }
  // The readable text: the head (context info and ": ") and the filled template.
  mrv_CUtilStr CalcStdText() const;

  static void AddInfoTo(mrv_CUtilSeqPut<int>& out, mrv_CUtilSeqGet<int>& info);
  static void AddInfoTo(mrv_CUtilStrBuf& out, const char* info);
  static int GetInfoCntOf(const char* infos);
  // Writes info index; true when it had at least one character.
  static bool GetInfoFrom(mrv_CUtilSeqPut<int>& out, const char* infos, int index);
  static bool GetInfoFrom(mrv_CUtilStrBuf& out, const char* infos, int index);
  static void CalcHead(mrv_CUtilSeqPut<int>& out, const char* infos);
  static void CalcHead(mrv_CUtilStrBuf& out, const char* infos);
  static mrv_CUtilStr CalcHead(const mrv_CUtilStr& infos);
  static void CalcNakedTextFromTempl(mrv_CUtilSeqPut<int>& out, mrv_CUtilSeqGet<int>& templ,
                                     const char* infos);
  static void CalcNakedTextFromTempl(mrv_CUtilStrBuf& out, const char* templ, const char* infos);
  static mrv_CUtilStr CalcNakedTextFromTempl(const mrv_CUtilStr& templ, const mrv_CUtilStr& infos);
  static void CalcTextFromTempl(mrv_CUtilSeqPut<int>& out, mrv_CUtilSeqGet<int>& templ,
                                const char* infos);
  static void CalcTextFromTempl(mrv_CUtilStrBuf& out, const char* templ, const char* infos);
  static mrv_CUtilStr CalcTextFromTempl(const mrv_CUtilStr& templ, const mrv_CUtilStr& infos);

  // Splitting a message text at its first ": ", and a context info at its
  // first '|'.
  static int CalcPrimInfoEndOfText(const mrv_CUtilStr& text);
  static mrv_CUtilStr CalcPrimInfoOfText(const mrv_CUtilStr& text);
  static mrv_CUtilStr CalcPrimInfoFollowOfText(const mrv_CUtilStr& text);
  static int CalcHeadEndOfText(const mrv_CUtilStr& text);
  static mrv_CUtilStr CalcHeadOfText(const mrv_CUtilStr& text);
  static mrv_CUtilStr CalcHeadFollowOfText(const mrv_CUtilStr& text);
  static int CalcPathEndOfCtxInfo(const mrv_CUtilStr& info);
  static mrv_CUtilStr CalcPathOfCtxInfo(const mrv_CUtilStr& info);
  static mrv_CUtilStr CalcPathFollowOfCtxInfo(const mrv_CUtilStr& info);

  mrv_CUtilStr Code;
  mrv_CUtilStr Templ;
  mrv_CUtilStr Infos;
};
