// The arrows under which the map and the level trail move: how far the
// content goes and which arrow pictures show at each end.

#include "StageFixture.h"

namespace zaviro::stages::testing {
namespace {

class ScrollingTest : public StageFixture {
 protected:
  void SetUp() override {
    signedIn(57);
    app.global.CurrentSubjectGameLevelStageId = 6;
  }
  double x() { return app.element("ScrollingContent")->x(); }
};

TEST_F(ScrollingTest, TheLevelTrailGreysTheArrowOfTheEndReached) {
  open(screens::QudratSubjectLevels);
  ASSERT_EQ(x(), 1710);
  EXPECT_EQ(app.global.ScrollContentMaxWidth, 1710);
  struct Step {
    const char* button;
    double x;
    const char* left;
    const char* right;
  };
  for (const Step& s : {Step{"MoveRightButton", 810, "LefttArrow1", "RightArrow1"},
                        Step{"MoveRightButton", -90, "LefttArrow1", "RightArrow1"},
                        Step{"MoveRightButton", -990, "LefttArrow1", "RightArrow1"},
                        Step{"MoveRightButton", -1890, "LefttArrow1", "RightArrowGrey1"},
                        Step{"MoveLeftButton", -990, "LefttArrow1", "RightArrow1"},
                        Step{"MoveLeftButton", -90, "LefttArrow1", "RightArrow1"},
                        Step{"MoveLeftButton", 810, "LefttArrow1", "RightArrow1"},
                        Step{"MoveLeftButton", 1710, "LefttArrowGrey1", "RightArrow1"}}) {
    SCOPED_TRACE(std::string(s.button) + " to " + std::to_string(s.x));
    tap(s.button);
    EXPECT_EQ(x(), s.x);
    EXPECT_EQ(image("MoveLeftButton"), s.left);
    EXPECT_EQ(image("MoveRightButton"), s.right);
  }
}

TEST_F(ScrollingTest, TheMapsBackArrowStepsThroughItsPicturesWhileThereIsMoreMap) {
  open(screens::QudratStages);
  ASSERT_EQ(x(), 260);
  struct Step {
    const char* button;
    double x;
    const char* left;
  };
  // Moving on animates the back arrow while the map is short of its far end;
  // moving back leaves the picture as it is.
  for (const Step& s :
       {Step{"MoveRightButton", 0, "LeftArrow2"}, Step{"MoveLeftButton", 260, "LeftArrow2"},
        Step{"MoveRightButton", 0, "LeftArrow3"}, Step{"MoveLeftButton", 260, "LeftArrow3"},
        Step{"MoveRightButton", 0, "LeftArrow4"}, Step{"MoveLeftButton", 260, "LeftArrow4"},
        Step{"MoveRightButton", 0, "LeftArrow2"}, Step{"MoveRightButton", -260, "LeftArrow1"},
        Step{"MoveRightButton", -520, "LeftArrow1"}}) {
    SCOPED_TRACE(std::string(s.button) + " to " + std::to_string(s.x));
    tap(s.button);
    EXPECT_EQ(x(), s.x);
    EXPECT_EQ(image("MoveLeftButton"), s.left);
  }
}

}  // namespace
}  // namespace zaviro::stages::testing
