#pragma once

#include "util/base/util_config.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/base/util_str.h"
#include "util/cont/util_array.h"

// The arguments of a program's command line. Options are taken out by name
// one after the other; what is left are the positional arguments and
// whatever was not recognised. Wrong values and duplicates are reported as
// errors through the handler given with the arguments (thrown without one),
// each with the command line's info as its context info; the operation then
// goes on with its fallback.
//
// Usual order: assign, optionally ReportOrig, extract every known tag and
// option, ErrorUnknownOpt with a pattern of option syntax ("-*"), then read
// the positional arguments.
class MRV_UTIL_API mrv_CUtilCmdLine {
 public:
  // Each replaces the handler, the info and both the assigned and the
  // current arguments.
  void AssignArgArray(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
                      const mrv_CUtilArray<mrv_CUtilStr>& args);
  // Splits line at blanks (characters up to 32). An argument that starts
  // with a double quote runs to the next one, with literal escapes resolved
  // ("\"" for a quote); without a closing quote it runs to the end.
  void AssignLine(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info, const mrv_CUtilStr& line);
  // The first argc elements of argv: bytes as they are, UTF-8 or UTF-16.
  void AssignArgVecSysChar(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info, int argc,
                           const char* const* argv);
  void AssignArgVecInt8u(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info, int argc,
                         const unsigned char* const* argv);
  void AssignArgVecInt16u(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info, int argc,
                          const unsigned short* const* argv);

  // Notes of the number and of each of the assigned arguments, extracted
  // ones included; only with a handler.
  void ReportOrig() const;

  // The arguments not extracted yet. An index out of range gives "".
  int GetCurArgCnt() const { return m_curArgs.GetCnt(); }
  mrv_CUtilStr GetCurArgStr(int idx) const { return m_curArgs.GetAtDefault(idx, mrv_CUtilStr()); }
  // 0 for an empty or missing argument; a wrong one is reported and gives 0.
  int GetCurArgInt(int idx) const;
  float GetCurArgFloat(int idx) const;
  bool GetCurArgBool(int idx) const { return GetCurArgInt(idx) != 0; }

  // Removes every argument equal to name; true if there was one.
  bool ExtractOptTag(const mrv_CUtilStr& name);
  // Removes every occurrence of name with the argument after it (when the
  // option is last, its value is ""); value gets the value of the last one
  // and stays unchanged when there is none.
  bool ExtractOptStr(mrv_CUtilStr& value, const mrv_CUtilStr& name);
  mrv_CUtilStr ExtractOptStr(const mrv_CUtilStr& name);
  // A value that does not parse is reported, sets value to 0 and gives
  // false; a missing option gives false and leaves value unchanged.
  bool ExtractOptInt(int& value, const mrv_CUtilStr& name);
  int ExtractOptInt(const mrv_CUtilStr& name);
  bool ExtractOptFloat(float& value, const mrv_CUtilStr& name);
  float ExtractOptFloat(const mrv_CUtilStr& name);
  // An integer option, true when not 0; value changes only when it parses.
  bool ExtractOptBool(bool& value, const mrv_CUtilStr& name);
  bool ExtractOptBool(const mrv_CUtilStr& name);

  // Reports each current argument that matches the wildcard pattern as an
  // unknown option; removes nothing.
  void ErrorUnknownOpt(const mrv_CUtilStr& pattern) const;

 private:
  void Assign(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info,
              const mrv_CUtilArray<mrv_CUtilStr>& args);
  template <class Unit, class Conv>
  void AssignArgVec(mrv_CUtilMsgHandler* handler, const mrv_CUtilStr& info, int argc,
                    const Unit* const* argv, Conv conv);
  // Parses text with parse; on failure reports templ with where as info 1
  // and sets value to 0.
  template <class T>
  bool ParseValue(T& value, bool (*parse)(T&, const mrv_CUtilStr&), const char* templ,
                  const mrv_CUtilStr& where, const mrv_CUtilStr& text) const;

  mrv_CUtilPtr<mrv_CUtilMsgHandler> m_handler;
  mrv_CUtilStr m_info;
  mrv_CUtilArray<mrv_CUtilStr> m_origArgs;
  mrv_CUtilArray<mrv_CUtilStr> m_curArgs;
};
