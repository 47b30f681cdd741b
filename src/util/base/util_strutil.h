#pragma once

#include <cstdint>

#include "util/base/util_config.h"
#include "util/base/util_str.h"

// Trimming, repetition, case mapping and number forms on mrv_CUtilStr.
class MRV_UTIL_API mrv_CUtilStrUtil {
 public:
  // Blanks are the characters 1 .. 32. A text of blanks only trims to "".
  static mrv_CUtilStr TrimLeft(const mrv_CUtilStr& text);
  static mrv_CUtilStr TrimRight(const mrv_CUtilStr& text);
  static mrv_CUtilStr Trim(const mrv_CUtilStr& text);
  static mrv_CUtilStr Duplicate(char ch, int count);
  // Exactly count characters of text repeated, the last repetition cut.
  static mrv_CUtilStr Duplicate(const mrv_CUtilStr& text, int count);
  // ASCII letters only; every other byte is kept.
  static mrv_CUtilStr UpperCase(const mrv_CUtilStr& text);
  static mrv_CUtilStr LowerCase(const mrv_CUtilStr& text);

  // The conversions of mrv_CUtilStrNum on the string's characters.
  static bool IsFloatSpecific(const mrv_CUtilStr& text);
  [[nodiscard]] static bool ParseInt(int& value, const mrv_CUtilStr& text);
  [[nodiscard]] static bool ParseInt64s(int64_t& value, const mrv_CUtilStr& text);
  [[nodiscard]] static bool ParseDouble(double& value, const mrv_CUtilStr& text);
  [[nodiscard]] static bool ParseFloat(float& value, const mrv_CUtilStr& text);
  // Empty when the conversion fails.
  static mrv_CUtilStr StrOfInt(int value, int width = 0, int flags = 0);
  static mrv_CUtilStr StrOfIntps(int value, int width = 0, int flags = 0) {
    return StrOfInt(value, width, flags);
  }
  static mrv_CUtilStr StrOfInt64s(int64_t value, int width = 0, int flags = 0);
  static mrv_CUtilStr StrOfDouble(double value, int width = 0, int flags = 0, int precision = -1);
  static mrv_CUtilStr StrOfFloat(float value, int width = 0, int flags = 0, int precision = -1);
  // Always exactly "true" or "false"; width and flags are not used.
  static mrv_CUtilStr StrOfBool(bool value, int width = 0, int flags = 0);
  static mrv_CUtilStr StrOfAddr(int value);
  static mrv_CUtilStr StrOfPtr(const void* ptr);
};
