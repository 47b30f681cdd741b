/*
 * Runs the snake extractor over small parsed texts and compares both the values it hands out and
 * the reports it sends. An extractor is assigned a handler and a chunk, gives up its fields by
 * name, and finally reports the leftovers and lets go of the chunk. Further tests cover missing,
 * duplicate and null fields, the typed and sorted getters, and the enum helper, which gathers the
 * names it is asked about to list them in its error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/capture_eval.h"
#include "support/snk_text.h"
#include "util/snake/util_snk_extract.h"

namespace {

using Chunk = mrv_CUtilPtr<mrv_CUtilSnkChunk>;
using Field = mrv_CUtilPtr<mrv_CUtilSnkField>;

// Flattens the reports to their texts, so that one comparison covers their number, order and
// wording.
std::vector<std::string> Texts(const ScopedCapture& capture) {
  std::vector<std::string> texts;
  for (const auto& r : capture.Reports()) texts.push_back(r.Text());
  return texts;
}

TEST(SnkExtract, TakesKnownFieldsAndReportsTheRestAsUnknown) {
  // The names are deliberately not in alphabetical order. Lookup goes by name, while positions
  // still refer to the text: a is on the second line, hence "t.snk|2,1" below.
  const Chunk root = ParseSnk("b 2\na 1\nc \"x\"\nd 1.5\n");
  ScopedCapture capture;
  mrv_CUtilSnkExtract ex;
  ex.Assign(capture.Handler(), root);
  EXPECT_EQ(ex.GetInfo(), "t.snk");  // the root is named after its stream
  mrv_CUtilStr info;
  int a = 0;
  ex.ExtractInt(info, a, "a", true, -1);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(info, "t.snk|2,1");
  EXPECT_EQ(ex.ExtractInt("b", true, -1), 2);
  // Taken twice: the second time reports and gives the default.
  EXPECT_EQ(ex.ExtractInt("b", true, -1), -1);
  EXPECT_EQ(ex.ExtractFloat("d", false, 0), 1.5f);
  ex.CheckForUnknown();
  // A repeated take is located by the chunk's info, an unknown field by its own position. Only c
  // is left over, because a, b and d were taken.
  EXPECT_EQ(Texts(capture), (std::vector<std::string>{"t.snk: Field \"b\" already extracted.",
                                                      "t.snk|3,1: Unknown field name \"c\"."}));
  EXPECT_EQ(capture.Reports()[0].Code(), "util/snk/util_snk_extract.field_already_extracted");
  EXPECT_EQ(capture.Reports()[1].Code(), "util/snake/util_snk_extract.field_unknown");
  // Detached now: nothing more to report.
  ex.CheckForUnknown();
  EXPECT_EQ(capture.Reports().size(), 2u);
}

TEST(SnkExtract, MissingFieldsReportOnlyWhenRequiredAndAttached) {
  const Chunk root = ParseSnk("a 1\n");
  ScopedCapture capture;
  mrv_CUtilSnkExtract ex;
  ex.Assign(capture.Handler(), root);
  // An optional field that is missing gives the default without a report; the same request made as
  // required reports, yet still gives the default.
  EXPECT_EQ(ex.ExtractInt("x", false, 9), 9);
  EXPECT_TRUE(capture.Reports().empty());
  EXPECT_EQ(ex.ExtractInt("x", true, 9), 9);
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].Code(), "util/snk/util_snk_extract.field_not_found");
  EXPECT_EQ(capture.Reports()[0].Text(), "t.snk: Required field \"x\" not found in this chunk.");
  EXPECT_EQ(ex.ExtractInt("", true, 3), 3);  // no name, nothing asked

  // Never attached, or attached to nothing: defaults, silently.
  ScopedCapture silent;
  mrv_CUtilSnkExtract never;
  EXPECT_EQ(never.ExtractStr("a", true, "d"), "d");
  // A null chunk counts as not attached, so even a required field and the final check stay silent
  // although a handler is there.
  never.Assign(silent.Handler(), nullptr);
  EXPECT_FALSE(never.ExtractChunk("a", true));
  never.CheckForUnknown();
  EXPECT_TRUE(silent.Reports().empty());
}

// Every further field of a name is a pair of messages against the one that
// stays; the duplicates can then not be taken, nor are they unknown.
TEST(SnkExtract, DuplicatesAreReportedOnAssignAsPairs) {
  const Chunk root = ParseSnk("a 1\na 2\nb 0\na 3\n");
  ScopedCapture capture;
  mrv_CUtilSnkExtract ex;
  ex.Assign(capture.Handler(), root);
  // Three fields named a make two duplicates of the one kept, and each yields two messages. The
  // single b adds none.
  ASSERT_EQ(capture.Reports().size(), 4u);
  EXPECT_EQ(capture.Reports()[0].Code(), "util/snake/util_snk_extract.field_multiple");
  EXPECT_EQ(capture.Reports()[1].Code(), "util/snake/util_snk_extract.field_multiple");
  // The survivor is whichever the heap order leaves first.
  const std::string kept = capture.Reports()[0].Info(1);
  // Each step takes one pair: the even index is located at the dropped field and points to the
  // kept one, the odd index says the same the other way round.
  for (size_t i = 0; i < 4; i += 2) {
    const std::string later = capture.Reports()[i].Info(0);
    EXPECT_EQ(capture.Reports()[i].Info(1), kept);
    EXPECT_EQ(capture.Reports()[i].Text(),
              later + ": Field \"a\" is also defined at \"" + kept + "\".");
    EXPECT_EQ(capture.Reports()[i + 1].Text(),
              kept + ": Sic: Field \"a\" is also defined at \"" + later + "\".");
  }
  mrv_CUtilStr info;
  mrv_CUtilPtr<mrv_CUtilSnkField> field;
  ex.ExtractField(info, field, "a", true);
  ASSERT_TRUE(field);
  EXPECT_EQ(info, kept.c_str());
  EXPECT_FALSE(ex.ExtractField("a", true));
  EXPECT_EQ(capture.Reports().back().Code(), "util/snk/util_snk_extract.field_already_extracted");
  // Counted after the "already extracted" report just provoked. Once b is taken, a dropped
  // duplicate of a would be the only thing left to report, and the count must not move.
  const size_t before = capture.Reports().size();
  ex.ExtractInt("b", true, 0);
  ex.CheckForUnknown();
  EXPECT_EQ(capture.Reports().size(), before);

  // Without a handler the first message throws.
  mrv_CUtilSnkExtract thrown;
  // The same root still holds its duplicates, so the assignment alone is enough to throw.
  EXPECT_THROW(thrown.Assign(nullptr, root), mrv_CUtilSnkError);
}

// Null entries, as growing a field array leaves them, are no fields.
TEST(SnkExtract, NullEntriesAreNeitherTakenNorUnknown) {
  const Chunk root = ParseSnk("a 1\n");
  // The array holds one field at index 0; setting index 3 grows it to four entries, with 1 to 3
  // null.
  root->FieldArray.SetAtGrow(3, nullptr);
  ScopedCapture capture;
  mrv_CUtilSnkExtract ex;
  ex.Assign(capture.Handler(), root);
  EXPECT_EQ(ex.ExtractInt("a", true, 0), 1);
  ex.CheckForUnknown();
  EXPECT_TRUE(capture.Reports().empty());
}

TEST(SnkExtract, TypedExtractionUsesTheGetters) {
  const Chunk root = ParseSnk(
      "flag 1\nname \"n\"\nsub { x 1 }\nints 1 2\nfloats 1.0\nstrs \"c\" \"a\" \"b\"\n"
      "subs { } { }\nwrong \"w\"\nch \"q\"\npos 1.0 2.0 3.0\nq 0.0 0.0 0.0 1.0\n"
      "v 1.0 2.0 3.0 4.0\natom \"x\"\natoms \"y\" \"x\" \"y\"\n");
  ScopedCapture capture;
  mrv_CUtilSnkExtract ex;
  ex.Assign(capture.Handler(), root);
  EXPECT_TRUE(ex.ExtractBool("flag", true, false));
  EXPECT_EQ(ex.ExtractStr("name", true, ""), "n");
  EXPECT_TRUE(ex.ExtractChunk("sub", true));
  mrv_CUtilArray<int> ints;
  ex.ExtractIntArray(ints, "ints", true);
  EXPECT_EQ(ints.GetCnt(), 2);
  mrv_CUtilArray<float> floats;
  ex.ExtractFloatArray(floats, "floats", true);
  EXPECT_EQ(floats.GetCnt(), 1);
  mrv_CUtilArray<mrv_CUtilStr> strs;
  // The field lists "c" "a" "b"; the result comes in text order, not in the order of the field.
  mrv_CUtilSnkExtractUtil::ExtractStrSortedArray(strs, ex, "strs", true);
  ASSERT_EQ(strs.GetCnt(), 3);
  EXPECT_EQ(strs.GetAt(0), "a");
  EXPECT_EQ(strs.GetAt(1), "b");
  EXPECT_EQ(strs.GetAt(2), "c");
  mrv_CUtilPtrArray<mrv_CUtilSnkChunk> subs;
  ex.ExtractChunkArray(subs, "subs", true);
  EXPECT_EQ(subs.GetCnt(), 2);
  EXPECT_EQ(mrv_CUtilSnkExtractUtil::ExtractChar(ex, "ch", true, 0), 'q');
  EXPECT_EQ(mrv_CUtilSnkExtractUtil::ExtractVec3f(ex, "pos", true, {}).z, 3);
  EXPECT_EQ(mrv_CUtilSnkExtractUtil::ExtractQuatf(ex, "q", true, {}).w, 1);
  mrv_CUtilStr info;
  mrv_CUtilVec4<float> v{};
  mrv_CUtilSnkExtractUtil::ExtractVec4f(info, v, ex, "v", true, {});
  EXPECT_EQ(v.w, 4);
  // v is on the twelfth line of the text, and the position handed out is that of the field, not of
  // the chunk.
  EXPECT_EQ(info, "t.snk|12,1");
  // Everything so far must have been silent; the reports looked at further down come from the
  // wrong shape provoked on purpose.
  EXPECT_TRUE(capture.Reports().empty());

  const mrv_CUtilPtr<mrv_CUtilAtomMgr> atoms(new mrv_CUtilAtomMgr);
  const mrv_CUtilPtr<mrv_CUtilAtom> x =
      mrv_CUtilSnkExtractUtil::ExtractAtom(atoms, ex, "atom", true, "");
  ASSERT_TRUE(x);
  mrv_CUtilPtrArray<mrv_CUtilAtom> sorted;
  mrv_CUtilSnkExtractUtil::ExtractAtomSortedArray(sorted, atoms, ex, "atoms", true);
  // The field holds "y" "x" "y": duplicates are kept, so three atoms come back.
  ASSERT_EQ(sorted.GetCnt(), 3);
  // Atoms are sorted by address, not by text, so the order of x and y can differ from run to run.
  // Equal atoms share an address, hence less-or-equal.
  for (int i = 1; i < 3; ++i) {
    EXPECT_LE(reinterpret_cast<uintptr_t>(sorted.FetchAt(i - 1)),
              reinterpret_cast<uintptr_t>(sorted.FetchAt(i)));
  }
  // Only two different addresses occur, and x occurs once, so it is either first or last. Finding
  // it also shows that the manager gives the same atom for the same text.
  EXPECT_TRUE(sorted.FetchAt(0) == x.Get() || sorted.FetchAt(2) == x.Get());

  // A wrongly shaped field gives the getter's message and the default; a
  // missing one the default and the atom of the default.
  EXPECT_EQ(ex.ExtractInt("wrong", true, 5), 5);
  EXPECT_EQ(capture.Reports().back().Code(), "util/snake/util_snk_access.field_single_int");
  EXPECT_EQ(capture.Reports().back().Text(),
            "t.snk|8,1: Field \"wrong\" has not exacly one integer.");
  const mrv_CUtilPtr<mrv_CUtilAtom> d =
      mrv_CUtilSnkExtractUtil::ExtractAtom(atoms, ex, "none", false, "x");
  EXPECT_EQ(d, x);
}

TEST(SnkExtractEnum, ReportsTheAllowedNamesWhenItKnowsWhere) {
  const struct {
    const char* info;
    const char* code;
    const char* text;
  } cases[] = {
      {"cfg|2,5", "util/snake/util_snk_extract.enum_unknown_allowed",
       "cfg|2,5: Unknown enumeration value \"medium\". Allowed values are: 'low' 'high'."},
      {"", "util/snake/util_snk_extract.enum_unknown", "Unknown enumeration value \"medium\". "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.info);
    ScopedCapture capture;
    mrv_CUtilSnkExtractEnum e;
    e.Assign(capture.Handler(), c.info, "medium");
    // Each failed check also records the name asked for; the order of the checks is the order in
    // the list of allowed values.
    EXPECT_FALSE(e.Check("low"));
    EXPECT_FALSE(e.Check("high"));
    e.ErrorUnknown();
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].Code(), c.code);
    EXPECT_EQ(capture.Reports()[0].Text(), c.text);
  }
  mrv_CUtilSnkExtractEnum quoted;
  ScopedCapture capture;
  quoted.Assign(capture.Handler(), "p", "x");
  // A name that matches is recorded as well, which is why 'x' shows up in the list below.
  EXPECT_TRUE(quoted.Check("x"));
  quoted.Check("it's \"q\"");
  quoted.ErrorUnknown();
  // Inside the quoted list both kinds of quotes get a backslash, so it's "q" appears as it\'s
  // \"q\".
  EXPECT_NE(capture.Reports()[0].Text().find("'x' 'it\\'s \\\"q\\\"'"), std::string::npos)
      << capture.Reports()[0].Text();
}

}  // namespace
