/*
 * Builds a small class chain on the RTTI base and checks casts by descriptor, successful and
 * failed. A cast starts at the most derived RttiCast, which compares the descriptor with its own
 * and otherwise passes it to its base. CastOrReport puts the caller's side on top: it uses the
 * returned address, or hands both type names to the failure function, which reports through a
 * handler or throws without one.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/capture_eval.h"
#include "util/rtti/util_rtti.h"

namespace {

struct Plain : mrv_CUtilRttiBase {};

// Shape is not the first base of Circle, so casting must adjust the address.
struct Padding {
  virtual ~Padding() = default;
  int pad = 0;
};

class Shape : public mrv_CUtilRttiBase {
 public:
  static const mrv_CUtilRttiDesc s_desc;
  const char* RttiTypeName() const override { return "Shape"; }
  void* RttiCast(const mrv_CUtilRttiDesc* desc) override {
    // A type is identified by the address of its static descriptor, not by the name in it. The
    // returned pointer is this as a Shape, so inside a Circle it is the address of the Shape part.
    return desc == &s_desc ? this : mrv_CUtilRttiBase::RttiCast(desc);
  }
};
const mrv_CUtilRttiDesc Shape::s_desc{"Shape"};

class Circle : public Padding, public Shape {
 public:
  static const mrv_CUtilRttiDesc s_desc;
  const char* RttiTypeName() const override { return "Circle"; }
  void* RttiCast(const mrv_CUtilRttiDesc* desc) override {
    return desc == &s_desc ? this : Shape::RttiCast(desc);
  }
};
const mrv_CUtilRttiDesc Circle::s_desc{"Circle"};

// The cast every caller writes: the object as T, or a report and null.
template <class T>
T* CastOrReport(mrv_CUtilMsgHandler* handler, mrv_CUtilRttiBase& obj) {
  // The static_cast from void* is valid because RttiCast returned the address of exactly the T
  // part. Casting the address of another base part this way would give a wrong pointer.
  if (void* p = obj.RttiCast(&T::s_desc)) return static_cast<T*>(p);
  mrv_UtilRttiCastWrongType(handler, "scene.snk|3,1", obj.RttiTypeName(),
                            static_cast<const char*>(T::s_desc.Data));
  return nullptr;
}

TEST(Rtti, APlainObjectHasNoNameAndCastsToNothing) {
  Plain plain;
  EXPECT_EQ(plain.RttiTypeName(), nullptr);
  EXPECT_EQ(plain.RttiCast(&Shape::s_desc), nullptr);
  EXPECT_EQ(plain.RttiCast(nullptr), nullptr);
}

TEST(Rtti, CastsAlongTheChainToTheRightPartOfTheObject) {
  Circle circle;
  mrv_CUtilRttiBase& asBase = circle;
  EXPECT_STREQ(asBase.RttiTypeName(), "Circle");
  EXPECT_EQ(asBase.RttiCast(&Circle::s_desc), static_cast<void*>(&circle));
  EXPECT_EQ(asBase.RttiCast(&Shape::s_desc), static_cast<void*>(static_cast<Shape*>(&circle)));
  // Padding comes first in Circle, so the Shape part lies at a different address than the whole
  // object.
  EXPECT_NE(asBase.RttiCast(&Shape::s_desc), static_cast<void*>(&circle));

  Shape shape;
  EXPECT_EQ(shape.RttiCast(&Circle::s_desc), nullptr);
  // A descriptor equal in value is still another type.
  const mrv_CUtilRttiDesc lookalike = Shape::s_desc;
  EXPECT_EQ(shape.RttiCast(&lookalike), nullptr);
}

TEST(Rtti, AFailedCastIsReportedAsAnErrorWithAHandler) {
  ScopedCapture capture;
  Shape shape;
  EXPECT_EQ(CastOrReport<Circle>(capture.Handler(), shape), nullptr);
  ASSERT_EQ(capture.Reports().size(), 1u);
  const CaptureEval::Report& report = capture.Reports()[0];
  EXPECT_EQ(report.mode, c_mrvMsgModeError);
  EXPECT_EQ(report.Code(), "util/rtti/util_rtti.wrong_type");
  EXPECT_EQ(report.Text(),
            "scene.snk|3,1: Object has dynamic type \"Shape\" which cannot be casted to "
            "\"Circle\".");
}

TEST(Rtti, AFailedCastThrowsWithoutAHandlerEvenForANamelessObject) {
  Plain plain;
  try {
    CastOrReport<Shape>(nullptr, plain);
    FAIL() << "no exception";
  } catch (const mrv_CUtilMsg& msg) {
    EXPECT_STREQ(msg.Code.GetChars(), "util/rtti/util_rtti.wrong_type");
    EXPECT_STREQ(msg.CalcStdText().GetChars(),
                 "scene.snk|3,1: Object has dynamic type \"\" which cannot be casted to "
                 "\"Shape\".");
  }
}

}  // namespace
