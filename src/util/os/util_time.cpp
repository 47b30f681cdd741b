/*
 * Keeps the state of an elapsed-time measurement in one integer that the system time layer
 * creates, updates and destroys, and separately writes the current time as text. The two fixed
 * stamp styles differ only in the separators they pass to the general formatter. That one reads
 * the clock once, so the parts of a stamp belong to the same moment.
 */
#include "util/os/util_time.h"

#include "sys/sys_time.h"
#include "util/base/util_strbuf.h"
#include "util/base/util_strnum.h"

namespace {

constexpr int c_maxFracDigits = 9;

void AppendZeroFilled(mrv_CUtilStrBuf& buf, int value, int width) {
  buf.AppendInt(value, width, mrv_CUtilStrNum::c_flagZeroFill);
}

}  // namespace

mrv_CUtilTimeState::mrv_CUtilTimeState() { mrv_SysTimeCreate(m_state); }

mrv_CUtilTimeState::mrv_CUtilTimeState(const mrv_CUtilTimeState& other) : m_state(other.m_state) {}

mrv_CUtilTimeState& mrv_CUtilTimeState::operator=(const mrv_CUtilTimeState& other) {
  if (this != &other) {
    mrv_SysTimeDestroy(m_state);
    m_state = other.m_state;
  }
  return *this;
}

mrv_CUtilTimeState::~mrv_CUtilTimeState() { mrv_SysTimeDestroy(m_state); }

float mrv_CUtilTimeState::Update() { return mrv_SysTimeUpdate(m_state); }

mrv_CUtilStr mrv_CUtilTimeUtil::GetTimeStampGen(char dateSep, char dateTimeSep, char timeSep,
                                                char fracSep, int fracDigits) {
  mrv_SysTimeStruct now{};
  mrv_SysGetTimeStruct(now);
  // AppendChar leaves a separator of 0 out.
  mrv_CUtilStrBuf buf;
  AppendZeroFilled(buf, now.year, 4);
  buf.AppendChar(dateSep);
  AppendZeroFilled(buf, now.month, 2);
  buf.AppendChar(dateSep);
  AppendZeroFilled(buf, now.day, 2);
  buf.AppendChar(dateTimeSep);
  AppendZeroFilled(buf, now.hour, 2);
  buf.AppendChar(timeSep);
  AppendZeroFilled(buf, now.minute, 2);
  buf.AppendChar(timeSep);
  AppendZeroFilled(buf, now.second, 2);
  if (fracDigits > 0) {
    if (fracDigits > c_maxFracDigits) fracDigits = c_maxFracDigits;
    // The cast makes bytes from 128 up negative even where plain char is unsigned, so they become
    // '.' too.
    buf.AppendChar(static_cast<signed char>(fracSep) <= 0 ? '.' : fracSep);
    int fraction = now.nanosecond;
    // One division per dropped digit: 123456789 with 3 digits is divided six times, giving 123.
    for (int i = fracDigits; i < c_maxFracDigits; ++i) fraction /= 10;
    // The width restores leading zeros: 5000000 ns with 3 digits leaves 5, written "005".
    AppendZeroFilled(buf, fraction, fracDigits);
  }
  return buf;
}

mrv_CUtilStr mrv_CUtilTimeUtil::GetTimeStampCompact(int fracDigits) {
  return GetTimeStampGen(0, 'T', 0, ',', fracDigits);
}

mrv_CUtilStr mrv_CUtilTimeUtil::GetTimeStampExtended(int fracDigits) {
  return GetTimeStampGen('-', 'T', ':', ',', fracDigits);
}
