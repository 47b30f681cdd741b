/*
 * Checks the fixed texts of the abort record and two helpers that raise a message. Without a
 * handler both throw; with one, the fatal helper reports and still throws, while the other just
 * reports.
 */
#include <gtest/gtest.h>

#include "support/capture_eval.h"
#include "util/base/util_msgutil.h"

namespace {

struct SpecialRecord : mrv_CUtilMsg {
  // A type of its own shows that the helpers throw the record as passed; a copy cut down to the
  // base would not match the expected type.
  SpecialRecord() : mrv_CUtilMsg("util/test.special", "Special [1].", {"ctx", "x"}) {}
};

TEST(MsgAbort, CodeAndText) {
  const mrv_CUtilMsgAbort abort;
  EXPECT_EQ(abort.Code, "util/base/util_msgutil.abort");
  EXPECT_EQ(abort.Templ, "Aborted due to previous errors.");
  EXPECT_TRUE(abort.Infos.IsEmpty());
  // Without infos there is no context, hence no head.
  EXPECT_EQ(abort.CalcStdText(), "Aborted due to previous errors.");
  const mrv_CUtilMsgAbort copy(abort);
  EXPECT_EQ(copy.Code, abort.Code);
  EXPECT_THROW(mrv_CUtilMsgAbort::FatalErrorMsgAbort(), mrv_CUtilMsgAbort);
}

TEST(MsgUtil, FatalRaiseReportsThenAlwaysThrowsTheRecord) {
  EXPECT_THROW(mrv_UtilMsgFatalRaise(nullptr, SpecialRecord()), SpecialRecord);
  ScopedCapture capture;
  EXPECT_THROW(mrv_UtilMsgFatalRaise(capture.Handler(), SpecialRecord()), SpecialRecord);
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].mode, 3);
  EXPECT_EQ(capture.Reports()[0].Code(), "util/test.special");
}

TEST(MsgUtil, ReportOrThrow) {
  EXPECT_THROW(mrv_UtilMsgReportOrThrow(nullptr, SpecialRecord()), SpecialRecord);
  ScopedCapture capture;
  EXPECT_NO_THROW(mrv_UtilMsgReportOrThrow(capture.Handler(), SpecialRecord()));
  ASSERT_EQ(capture.Reports().size(), 1u);
  // Mode 2 here, against mode 3 from the fatal helper.
  EXPECT_EQ(capture.Reports()[0].mode, 2);
  EXPECT_EQ(capture.Reports()[0].Text(), "ctx: Special x.");
}

}  // namespace
