/*
 * Checks how single characters and fixed-size float groups are read out of parsed text fields.
 * Each case parses a short line, takes its first field and passes it to an accessor together with
 * a default value. A field of the wrong shape must give that default back and leave one report
 * with a fixed code in the capture. With a null handler the same failure arrives as an exception
 * instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/capture_eval.h"
#include "support/snk_text.h"
#include "util/snake/util_snk/accessutil.h"
#include "util/snake/util_snk_access.h"

namespace {

using U = mrv_CUtilSnkAccessUtil;

// Needs text with at least one field, since entry 0 is fetched without a check. The local root
// pointer ends with the call, so callers hold on to the field alone.
mrv_CUtilPtr<mrv_CUtilSnkField> FieldOf(const std::string& text) {
  const mrv_CUtilPtr<mrv_CUtilSnkChunk> root = ParseSnk(text);
  return root->FieldArray.FetchAt(0);
}

TEST(SnkAccessUtil, GetCharDecodesOneCharacter) {
  // The default passed below is -7, which no decoded character equals, so a fallback can be told
  // from a real result. The empty string is a valid input that gives 0, not the default.
  const struct {
    const char* text;
    int value;
    const char* code;  // nullptr: no report
  } cases[] = {
      {"c \"x\"", 120, nullptr},
      {"c \"\\u00e9\"", 233, nullptr},
      {"c \"\\l0001F600\"", 0x1F600, nullptr},
      {"c \"\"", 0, nullptr},
      {"c \"xy\"", -7, "util/snake/util_snk/accessutil.char_not_single"},
      {"c 1", -7, "util/snake/util_snk/accessutil.char_type"},
      {"c \"x\" \"y\"", -7, "util/snake/util_snk/accessutil.char_type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ScopedCapture capture;
    EXPECT_EQ(U::GetChar(capture.Handler(), FieldOf(c.text), -7), c.value);
    if (c.code == nullptr) {
      EXPECT_TRUE(capture.Reports().empty());
    } else {
      // Asserted, not expected, because the next line indexes the first report.
      ASSERT_EQ(capture.Reports().size(), 1u);
      EXPECT_EQ(capture.Reports()[0].Code(), c.code);
    }
  }
  // The message names the field, not the string.
  ScopedCapture capture;
  U::GetChar(capture.Handler(), FieldOf("key \"xy\""), 0);
  EXPECT_EQ(capture.Reports()[0].Text(), "t.snk|1,1: String \"key\" has not a single character. ");
  // A null field gives the caller's default back, here 5.
  EXPECT_EQ(U::GetChar(capture.Handler(), nullptr, 5), 5);
}

TEST(SnkAccessUtil, GeometryIsItsFloatsInStorageOrder) {
  ScopedCapture capture;
  mrv_CUtilMsgHandler* h = capture.Handler();
  const mrv_CUtilVec3<float> v = U::GetVec3f(h, FieldOf("p 1.0 2.0 3.0"), {0, 0, 0});
  EXPECT_EQ(v.x, 1);
  EXPECT_EQ(v.z, 3);
  const mrv_CUtilQuat<float> q = U::GetQuatf(h, FieldOf("q 0.0 0.0 0.5 1.0"), {});
  EXPECT_EQ(q.z, 0.5f);
  EXPECT_EQ(q.w, 1);
  const mrv_CUtilVec4<float> v4 = U::GetVec4f(h, FieldOf("v 1.0 2.0 3.0 4.0"), {});
  EXPECT_EQ(v4.w, 4);
  // Builds "m 0.0 1.0 ... 8.0", so each value equals its storage index. Row 1, column 2 is then 1
  // * 3 + 2 = 5, and a column-first layout would give 7.
  std::string nine = "m";
  for (int i = 0; i < 9; ++i) nine += " " + std::to_string(i) + ".0";
  const mrv_CUtilMat3x3<float> m3 = U::GetMat3x3f(h, FieldOf(nine), {});
  EXPECT_EQ(m3.m[5], 5);  // row 1, column 2
  std::string all = "m";
  for (int i = 0; i < 16; ++i) all += " " + std::to_string(i) + ".0";
  const mrv_CUtilMat4x4<float> m4 = U::GetMat4x4f(h, FieldOf(all), {});
  // Row 2, column 3 of a matrix with four columns: 4 * 2 + 3 = 11.
  EXPECT_EQ(m4.m[4 * 2 + 3], 11);
  EXPECT_TRUE(capture.Reports().empty());

  // A wrong shape keeps the default, whatever is wrong about it.
  const struct {
    const char* text;
    const char* code;
  } wrong[] = {
      {"p 1.0 2.0", "util/snake/util_snk/accessutil.vec3f_type"},
      {"p 1 2 3", "util/snake/util_snk/accessutil.vec3f_type"},
      {"p 1.0 2.0 3.0 \"x\"", "util/snake/util_snk/accessutil.vec3f_type"},
  };
  // Too few values, integers in place of floats and a surplus value share one code. The default
  // {7, 8, 9} must come back without parsed parts: a partial read of "p 1.0 2.0" would show as x =
  // 1.
  for (const auto& c : wrong) {
    SCOPED_TRACE(c.text);
    ScopedCapture one;
    const mrv_CUtilVec3<float> got = U::GetVec3f(one.Handler(), FieldOf(c.text), {7, 8, 9});
    EXPECT_EQ(got.x, 7);
    EXPECT_EQ(got.z, 9);
    ASSERT_EQ(one.Reports().size(), 1u);
    EXPECT_EQ(one.Reports()[0].Code(), c.code);
  }
  // The rows stand in the order of the calls below, because report i is compared with row i. Keep
  // both in step when adding an accessor.
  const struct {
    const char* code;
    const char* text;
  } codes[] = {
      {"util/snake/util_snk/accessutil.mat3x3f_type", "Field \"p\" has not nine float values."},
      {"util/snake/util_snk/accessutil.quatf_type", "Field \"p\" has not four float values."},
      {"util/snake/util_snk/accessutil.vec4f_comp", "Field \"p\" has not four float values."},
      {"util/snake/util_snk/accessutil.mat4x4f_comp", "Field \"p\" has not sixteen float values."},
  };
  ScopedCapture each;
  // A single float is the wrong count for all four accessors, so one field serves them all.
  const auto p = FieldOf("p 1.0");
  U::GetMat3x3f(each.Handler(), p, {});
  U::GetQuatf(each.Handler(), p, {});
  U::GetVec4f(each.Handler(), p, {});
  U::GetMat4x4f(each.Handler(), p, {});
  ASSERT_EQ(each.Reports().size(), std::size(codes));
  for (size_t i = 0; i < std::size(codes); ++i) {
    EXPECT_EQ(each.Reports()[i].Code(), codes[i].code);
    EXPECT_EQ(each.Reports()[i].Text(), std::string("t.snk|1,1: ") + codes[i].text);
  }
  // Without a handler there is nowhere to report to, so the error is thrown and carries the same
  // code as the report above.
  try {
    U::GetQuatf(nullptr, p, {});
    FAIL() << "no throw";
  } catch (const mrv_CUtilSnkError& e) {
    EXPECT_EQ(e.Code, "util/snake/util_snk/accessutil.quatf_type");
  }
}

}  // namespace
