/*
 * Exercises the accessors that check a field's shape, fetch its values with a default, look it up
 * by name and replace its content. The fixture parses one small document whose fields each have a
 * different shape, one per line, so the line number in an expected position identifies the field.
 * Tests fetch fields with F, call the accessor under test and then look at both the result and the
 * reports gathered in capture_. Reports pile up over a test, so their expected number and order
 * depend on the calls made before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/capture_eval.h"
#include "support/snk_text.h"
#include "util/snake/util_snk_access.h"

namespace {

using Field = mrv_CUtilPtr<mrv_CUtilSnkField>;
using Chunk = mrv_CUtilPtr<mrv_CUtilSnkChunk>;
using A = mrv_CUtilSnkAccess;

// The fields of a small document, by name; each carries its position.
class SnkAccessTest : public testing::Test {
 protected:
  // Returns the field object that root_ itself holds, not a copy. A change made through one result
  // is therefore seen by the next call with the same name, which the setter test relies on.
  Field F(const char* name) const { return A::GetField(nullptr, root_, name, true); }
  std::vector<std::string> Codes() const {
    std::vector<std::string> codes;
    for (const auto& r : capture_.Reports()) codes.push_back(r.Code());
    return codes;
  }

  // Positions count lines from 1: "empty" is at t.snk|1,1 and "boolTwo" at t.snk|8,1. Inserting a
  // line here shifts the expected texts of the tests below.
  Chunk root_ = ParseSnk(
      "empty\n"
      "ints 1 2 3\n"
      "one 7\n"
      "flt 2.5\n"
      "str \"s\"\n"
      "mixed 1 2.0\n"
      "chunks { a 1 } { b 2 }\n"
      "boolTwo 2\n"
      "boolZero 0\n");
  ScopedCapture capture_;
};

TEST_F(SnkAccessTest, ShapePredicates) {
  // An empty field passes the four "only" checks, because it has no value of another kind, but it
  // is not a single value. "mixed" fails them all, since it holds both an integer and a float.
  const struct {
    const char* name;
    bool onlyInt, onlyFloat, onlyStr, onlyChunk, singleInt, multiInt3, empty;
  } cases[] = {
      {"empty", true, true, true, true, false, false, true},
      {"ints", true, false, false, false, false, true, false},
      {"one", true, false, false, false, true, false, false},
      {"flt", false, true, false, false, false, false, false},
      {"str", false, false, true, false, false, false, false},
      {"mixed", false, false, false, false, false, false, false},
      {"chunks", false, false, false, true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Field f = F(c.name);
    EXPECT_EQ(A::IsOnlyInt(f), c.onlyInt);
    EXPECT_EQ(A::IsOnlyFloat(f), c.onlyFloat);
    EXPECT_EQ(A::IsOnlyStr(f), c.onlyStr);
    EXPECT_EQ(A::IsOnlyChunk(f), c.onlyChunk);
    EXPECT_EQ(A::IsSingleInt(f), c.singleInt);
    EXPECT_EQ(A::IsMultiInt(f, 3), c.multiInt3);
    EXPECT_EQ(A::IsEmpty(f), c.empty);
  }
  EXPECT_TRUE(A::IsSingleFloat(F("flt")));
  EXPECT_TRUE(A::IsSingleStr(F("str")));
  EXPECT_TRUE(A::IsMultiChunk(F("chunks"), 2));
  EXPECT_FALSE(A::IsSingleChunk(F("chunks")));
  // A null field is no shape at all, and nothing to report.
  EXPECT_FALSE(A::IsEmpty(nullptr));
  EXPECT_FALSE(A::IsOnlyInt(nullptr));
  // A check on a null field fails without a report even though a handler is given, which the empty
  // report list below confirms.
  EXPECT_FALSE(A::CheckOnlyInt(capture_.Handler(), nullptr));
  EXPECT_TRUE(capture_.Reports().empty());
}

// Each check names the field and points at it; the multi checks add the count.
TEST_F(SnkAccessTest, ChecksReportTheFieldAtItsPosition) {
  mrv_CUtilMsgHandler* h = capture_.Handler();
  // The checks run while this table is being built. A braced list is evaluated from left to right,
  // so report i belongs to row i, which the loop below depends on.
  const struct {
    bool result;
    const char* text;
  } cases[] = {
      {A::CheckSingleInt(h, F("empty")), "t.snk|1,1: Field \"empty\" has not exacly one integer."},
      {A::CheckMultiInt(h, F("ints"), 2), "t.snk|2,1: Field \"ints\" has not exactly 2 integers."},
      {A::CheckOnlyFloat(h, F("mixed")), "t.snk|6,1: Field \"mixed\" has not only floats."},
      {A::CheckMultiStr(h, F("str"), 3), "t.snk|5,1: Field \"str\" has not extactly 3 strings."},
      {A::CheckSingleChunk(h, F("chunks")),
       "t.snk|7,1: Field \"chunks\" has not exactly one chunk."},
      {A::CheckOnlyStr(h, F("one")), "t.snk|3,1: Field \"one\" has not only strings."},
      {A::CheckSingleFloat(h, F("str")), "t.snk|5,1: Field \"str\" has not exactly one float."},
  };
  ASSERT_EQ(capture_.Reports().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_FALSE(cases[i].result);
    EXPECT_EQ(capture_.Reports()[i].Text(), cases[i].text);
    EXPECT_EQ(capture_.Reports()[i].mode, c_mrvMsgModeError);
  }
  EXPECT_EQ(capture_.Reports()[1].Code(), "util/snake/util_snk_access.field_multi_int");
  // The expected count travels as an info of its own beside being part of the text.
  EXPECT_EQ(capture_.Reports()[1].Info(2), "2");
  EXPECT_TRUE(A::CheckOnlyChunk(h, F("chunks")));
  EXPECT_TRUE(A::CheckMultiFloat(h, F("flt"), 1));

  try {
    // With a null handler the same failed check throws instead of returning false.
    A::CheckSingleStr(nullptr, F("one"));
    FAIL() << "no throw";
  } catch (const mrv_CUtilSnkError& e) {
    EXPECT_EQ(e.Code, "util/snake/util_snk_access.field_single_str");
  }
}

TEST_F(SnkAccessTest, GettersGiveTheValueOrTheDefault) {
  mrv_CUtilMsgHandler* h = capture_.Handler();
  // The starting text shows whether a getter writes the position; it must be replaced as soon as a
  // field is given.
  mrv_CUtilStr info = "untouched";
  int i = 0;
  A::GetInt(info, i, h, F("one"), -1);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(info, "t.snk|3,1");
  // "mixed" has one integer but also a float, so it is not a single integer: the default comes
  // back with a report, yet info still receives the field's position.
  A::GetInt(info, i, h, F("mixed"), -1);
  EXPECT_EQ(i, -1);
  EXPECT_EQ(info, "t.snk|6,1");
  EXPECT_EQ(Codes(), std::vector<std::string>{"util/snake/util_snk_access.field_single_int"});

  EXPECT_EQ(A::GetFloat(h, F("flt"), 0), 2.5f);
  EXPECT_EQ(A::GetStr(h, F("str"), "d"), "s");
  EXPECT_EQ(A::GetStr(h, F("ints"), "d"), "d");
  EXPECT_EQ(A::GetChunk(h, F("ints")), nullptr);
  // Boolean: 0 is false, anything else true, but only 0 and 1 are silent.
  EXPECT_FALSE(A::GetBool(h, F("boolZero"), true));
  // The value 2 gives true and a report as well, so the result differs from the default false
  // although the field is faulted.
  EXPECT_TRUE(A::GetBool(h, F("boolTwo"), false));
  EXPECT_EQ(Codes().back(), "util/snake/util_snk_access.field_boolval");
  EXPECT_EQ(capture_.Reports().back().Text(),
            "t.snk|8,1: Field \"boolTwo\" is not valid boolean value 0 or 1.");
  // A null field: the default, info as it was, no report.
  const size_t reports = capture_.Reports().size();
  info = "kept";
  A::GetInt(info, i, h, nullptr, 5);
  EXPECT_EQ(i, 5);
  EXPECT_EQ(info, "kept");
  EXPECT_EQ(capture_.Reports().size(), reports);
}

TEST_F(SnkAccessTest, ArrayGettersEmptyTheResultFirst) {
  mrv_CUtilMsgHandler* h = capture_.Handler();
  mrv_CUtilArray<int> ints;
  // A leftover element that must be gone after the getter, whether it succeeds or fails.
  ints.InsertBack(99);
  A::GetIntArray(ints, h, F("ints"));
  ASSERT_EQ(ints.GetCnt(), 3);
  EXPECT_EQ(ints.GetAt(2), 3);
  A::GetIntArray(ints, h, F("flt"));
  EXPECT_EQ(ints.GetCnt(), 0);
  // The failed getter also gives up the array's memory, not just its elements.
  EXPECT_EQ(ints.GetAlloc(), 0);
  EXPECT_EQ(Codes(), std::vector<std::string>{"util/snake/util_snk_access.field_only_int"});

  mrv_CUtilPtrArray<mrv_CUtilSnkChunk> chunks;
  A::GetChunkArray(chunks, h, F("chunks"));
  ASSERT_EQ(chunks.GetCnt(), 2);
  EXPECT_EQ(chunks.FetchAt(1), F("chunks")->ChunkArray.FetchAt(1));  // shared
  mrv_CUtilArray<float> floats;
  // An empty field counts as only floats, so this yields an empty array and adds no report.
  A::GetFloatArray(floats, h, F("empty"));
  EXPECT_EQ(floats.GetCnt(), 0);
  mrv_CUtilArray<mrv_CUtilStr> strs;
  A::GetStrArray(strs, h, F("str"));
  ASSERT_EQ(strs.GetCnt(), 1);
  EXPECT_EQ(strs.GetAt(0), "s");
}

TEST_F(SnkAccessTest, GetFieldTakesTheFirstAndReportsEveryFurther) {
  const Chunk root = ParseSnk("a 1\nb 2\na 3\na 4\n");
  mrv_CUtilStr info;
  Field field;
  A::GetField(info, field, capture_.Handler(), root, "a", true);
  ASSERT_TRUE(field);
  EXPECT_EQ(field->IntArray.GetAt(0), 1);
  EXPECT_EQ(info, "t.snk|1,1");
  ASSERT_EQ(capture_.Reports().size(), 2u);
  EXPECT_EQ(capture_.Reports()[0].Code(), "util/snake/util_snk_access.field_multiple");
  EXPECT_EQ(capture_.Reports()[0].Text(), "t.snk|3,1: Field \"a\" already defined at 't.snk|1,1'.");
  EXPECT_EQ(capture_.Reports()[1].Text(), "t.snk|4,1: Field \"a\" already defined at 't.snk|1,1'.");

  ScopedCapture missing;
  // A missing field has no position of its own, so the chunk's position is what info and the
  // report get.
  root->Info = "root|1,1";
  A::GetField(info, field, missing.Handler(), root, "x", false);
  // The variable still held "a" from the lookup above; a failed lookup must set it to null and not
  // leave the old field in place.
  EXPECT_FALSE(field);
  EXPECT_EQ(info, "root|1,1");
  EXPECT_TRUE(missing.Reports().empty());
  A::GetField(info, field, missing.Handler(), root, "x", true);
  ASSERT_EQ(missing.Reports().size(), 1u);
  EXPECT_EQ(missing.Reports()[0].Text(), "root|1,1: Required field \"x\" not found in this chunk.");

  // Null entries, as growing the field array leaves them, are passed over.
  root->FieldArray.SetAtGrow(6, nullptr);
  // The empty name must not match the null entries, though a null field compares like an empty
  // name elsewhere.
  EXPECT_FALSE(A::GetField(nullptr, root, "", false));
  EXPECT_TRUE(A::GetField(missing.Handler(), root, "b", true));
  EXPECT_FALSE(A::GetField(nullptr, nullptr, "a", true));
}

TEST_F(SnkAccessTest, SettersReplaceTheWholeContent) {
  const Field f = F("chunks");
  // The field now holds a string besides its two chunks, so SetInt has to clear more than one kind
  // to leave a single integer.
  f->StrArray.InsertBack("s");
  A::SetInt(f, 3);
  EXPECT_TRUE(A::IsSingleInt(f));
  // Replacing the content keeps the field's name and position.
  EXPECT_EQ(f->Name, "chunks");
  EXPECT_EQ(f->Info, "t.snk|7,1");
  A::SetBool(f, true);
  EXPECT_EQ(f->IntArray.GetAt(0), 1);
  A::SetFloat(f, 1.5f);
  EXPECT_TRUE(A::IsSingleFloat(f));
  A::SetStr(f, "x");
  EXPECT_EQ(A::GetStr(nullptr, f, ""), "x");

  // A field's own values may be given back to it.
  A::SetStr(f, f->StrArray.GetAt(0));
  EXPECT_EQ(A::GetStr(nullptr, f, ""), "x");
  const Field ints = F("ints");
  // The source is the field's own array. A setter that emptied the field before taking the values
  // would end with none instead of 3.
  A::SetIntArray(ints, ints->IntArray);
  EXPECT_EQ(ints->IntArray.GetCnt(), 3);
  const Chunk only(new mrv_CUtilSnkChunk);
  A::SetChunk(f, only);
  // FetchAt yields the chunk that the field itself is holding while its content is replaced.
  A::SetChunk(f, f->ChunkArray.FetchAt(0));
  EXPECT_EQ(A::GetChunk(nullptr, f), only);
  // F returns the same object as f, so this hands the field its own chunk array; the single chunk
  // set above must survive.
  A::SetChunkArray(f, F("chunks")->ChunkArray);
  EXPECT_EQ(f->ChunkArray.GetCnt(), 1);

  mrv_CUtilArray<float> floats;
  floats.InsertBack(1);
  floats.InsertBack(2);
  A::SetFloatArray(f, floats);
  EXPECT_TRUE(A::IsMultiFloat(f, 2));
  mrv_CUtilArray<mrv_CUtilStr> strs;
  strs.InsertBack("a");
  A::SetStrArray(f, strs);
  EXPECT_TRUE(A::IsSingleStr(f));
  A::Clear(f);
  EXPECT_TRUE(A::IsEmpty(f));
  A::SetInt(nullptr, 1);  // nothing to do
}

TEST(SnkAccess, BoolIntoProp) {
  int props = 1;
  // The mask 6 covers two bits: true sets both, 1 | 6 = 7, and false clears both, 7 & ~6 = 1,
  // leaving the bit outside the mask alone.
  mrv_CUtilSnkAccess::BoolIntoProp(props, 6, true);
  EXPECT_EQ(props, 7);
  mrv_CUtilSnkAccess::BoolIntoProp(props, 6, false);
  EXPECT_EQ(props, 1);
}

}  // namespace
