// The stage map and a subject's levels in the real window, filled from what
// the reference server holds for the demo account: a new player, a player
// past the start stage, a player part way through several subjects. Real
// clicks and keys; the level items come from the Qt list-item pool.
#include <QAccessible>
#include <QQuickItem>

#include "FlowFixture.h"
#include "GuiFixture.h"
#include "api/SignedHttpClient.h"
#include "core/Application.h"
#include "core/FrameDriver.h"
#include "core/GlobalData.h"
#include "core/Scheduler.h"
#include "core/ScreenNames.h"
#include "game/GameScreens.h"
#include "game/desktop/DesktopPlatform.h"
#include "platform/Platform.h"
#include "platform/curl/CurlHttpClient.h"
#include "platform/headless/ScriptedSocialSignIn.h"
#include "platform/posix/FileCredentialStore.h"
#include "platform/posix/PosixFiles.h"
#include "stages/ServerSide.h"
#include "support/ReferenceServer.h"
#include "support/TempFolder.h"

namespace zaviro::testsupport {
namespace {

namespace screens = core::screens;
using stages::testing::levelId;

class StagesFlow : public WithReferenceServer, public FlowFixture {
 protected:
  StagesFlow() { global.WebApiServerURL = server.baseUrl(); }

  // The screen is current and laid out, so that a click lands where it aims.
  bool onScreen(const std::string& name) {
    if (!framesUntil([&] { return desktop.screens().currentScreen() == name; }, 30)) return false;
    processUntil([] { return false; }, 200);
    return true;
  }
  // A few frames, so that what was set is drawn.
  void settle() {
    framesUntil([] { return false; }, 1.5);
    processUntil([] { return false; }, 300);
  }
  void type(const std::string& text) { typeKeys(desktop, text); }
  void shoot(const std::string& name) {
    settle();
    EXPECT_TRUE(desktop.saveScreenshot(screenshotFolder() / ("StagesFlow-" + name + ".png")));
  }
  void signIn() {
    ASSERT_TRUE(onScreen(screens::zaviroLogin)) << desktop.screens().currentScreen();
    desktop.screens().find("txtUserName")->setText("");
    desktop.screens().find("Password")->setText("");
    ASSERT_TRUE(click("txtUserName"));
    type(server.options().demoEmail);
    ASSERT_TRUE(click("Password"));
    type(server.options().demoPassword);
    ASSERT_TRUE(click("btnLogin"));
  }
  // Out and in again: the sign-in synchronises what the server holds.
  void signInAgain() {
    client.invoke("LogoutUser", {});
    signIn();
    ASSERT_TRUE(onScreen(screens::QudratStages)) << desktop.screens().currentScreen();
  }
  stages::testing::ServerSide otherDevice() {
    return stages::testing::ServerSide(server.baseUrl(), server.options().demoEmail,
                                       server.options().demoPassword);
  }
};

TEST_F(StagesFlow, TheMapInThreeStatesAndALevelListWithEveryState) {
  client.start(screens::Loading);
  ASSERT_TRUE(onScreen(screens::ZaviroLoginOptions));
  ASSERT_TRUE(click("btnLoginWithEmail"));
  signIn();
  ASSERT_TRUE(onScreen(screens::ZaviroExams));
  ASSERT_TRUE(click("btnQudrat"));
  ASSERT_TRUE(onScreen(screens::QudratStages));
  ASSERT_TRUE(framesUntil([&] { return visible("MessageDialoge"); }, 5));
  shoot("Map-Introduction");
  ASSERT_TRUE(click("btnAlert"));
  EXPECT_EQ(desktop.screens().find("txt_Active_Qudrat_Stage_Detail")->text(),
            shaper.display("0/4"));
  shoot("Map-NewPlayer");
  // A screen reader says a world is locked before the student tries it.
  const auto spokenName = [&](const char* node) {
    QQuickItem* item = desktop.screens().currentRoot()->findChild<QQuickItem*>(node);
    QAccessibleInterface* iface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return iface ? iface->text(QAccessible::Name).toStdString() : std::string("(none)");
  };
  const std::string lockedMark = "، مقفل";
  for (const char* world : {"btnQudrat_QuantitativeStage", "btnQudrat_LinguisticsStage"}) {
    EXPECT_TRUE(spokenName(world).ends_with(lockedMark)) << world << ": " << spokenName(world);
  }
  EXPECT_FALSE(spokenName("btnQudrat_StartStage").ends_with(lockedMark));

  // The start stage, played on another device.
  auto elsewhere = otherDevice();
  elsewhere.play(core::GlobalData::QudratStartRealationGameStageId, true);
  signInAgain();
  EXPECT_TRUE(visible("LevelStartScoreDetail"));
  EXPECT_EQ(desktop.screens().find("txt_Active_Qudrat_Stage_Detail")->text(),
            shaper.display("1/4"));
  shoot("Map-StartStageDone");
  for (const char* world : {"btnQudrat_QuantitativeStage", "btnQudrat_LinguisticsStage"}) {
    EXPECT_FALSE(spokenName(world).ends_with(lockedMark)) << world << ": " << spokenName(world);
  }

  // Part way through several subjects.
  for (int n = 1; n <= 2; ++n) elsewhere.play(levelId(6, n));
  elsewhere.play(levelId(6, 3), false, false);
  ASSERT_EQ(elsewhere.openLevel(levelId(6, 4)).Reason, 2);
  for (int n = 1; n <= 12; ++n) elsewhere.play(levelId(7, n));
  for (int n = 1; n <= 5; ++n) elsewhere.play(levelId(10, n));
  signInAgain();
  EXPECT_EQ(desktop.screens().find("txt_Number_Level_Attempt_detail")->text(),
            shaper.display("2/30"));
  EXPECT_EQ(desktop.screens().find("txt_Algebra_Level_Attempt_detail")->text(),
            shaper.display("12/30"));
  shoot("Map-SubjectsUnderWay");

  // The quantitative world, then geometry's thirty levels.
  ASSERT_TRUE(click("btnQudrat_QuantitativeStage"));
  ASSERT_TRUE(framesUntil([&] { return visible("LevelDescription"); }, 2));
  ASSERT_TRUE(click("btnPlayStage"));
  ASSERT_TRUE(onScreen(screens::Qudrat_Quantitative_Subjects));
  shoot("QuantitativeSubjects");
  ASSERT_TRUE(click("btnSubjectGeometry"));
  ASSERT_TRUE(onScreen(screens::QudratSubjectLevels));
  settle();
  auto& pool = desktop.listItems();
  EXPECT_EQ(pool.created(), 30u);
  EXPECT_EQ(pool.inUse(), 30u);
  EXPECT_TRUE(visible("Level1ScoreDetail"));
  EXPECT_TRUE(visible("Level3Selected"));
  EXPECT_FALSE(visible("Level4Lock"));
  EXPECT_TRUE(visible("Level5Lock"));
  EXPECT_EQ(desktop.screens().find("Level4AttemptStatus")->image(), "LevelUnLockedSprite");
  EXPECT_EQ(item("Level1")->property("accessibleName").toString().toStdString(),
            shaper.display("هندسة، المستوى 1، مكتمل، نتيجتي: 0 %"));
  shoot("Levels-EveryState");

  // The list slides along with the keyboard: every level that gets it shows
  // whole inside the list's frame.
  const auto inFrame = [&](QQuickItem* level) {
    QQuickItem* frame = level->parentItem();
    while (frame != nullptr && !frame->clip()) frame = frame->parentItem();
    if (frame == nullptr) return false;
    const QRectF box = level->mapRectToItem(frame, QRectF(0, 0, level->width(), level->height()));
    return QRectF(0, 0, frame->width(), frame->height()).contains(box);
  };
  for (int n = 1; n <= 30; ++n) {
    QQuickItem* level = item("Level" + std::to_string(n));
    ASSERT_NE(level, nullptr) << n;
    level->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_TRUE(inFrame(level)) << "level " << n << " has the keyboard out of sight";
  }
  item("Level30")->forceActiveFocus(Qt::TabFocusReason);
  item("Level1")->forceActiveFocus(Qt::BacktabFocusReason);
  EXPECT_TRUE(inFrame(item("Level1"))) << "and back to the first";

  // Keys: from level 4 the left arrow moves on to level 5, Enter opens it.
  item("Level4")->forceActiveFocus();
  QTest::keyClick(&desktop.window(), Qt::Key_Left);
  EXPECT_TRUE(item("Level5")->hasActiveFocus());
  QTest::keyClick(&desktop.window(), Qt::Key_Return);
  ASSERT_TRUE(framesUntil([&] { return visible("LevelUnlockConfirmation"); }, 2));
  shoot("Levels-UnlockQuestion");
  QTest::keyClick(&desktop.window(), Qt::Key_Escape);
  ASSERT_TRUE(framesUntil([&] { return !visible("LevelUnlockConfirmation"); }, 2));

  // Unlocked on the reference server, then the start screen with its time.
  ASSERT_TRUE(click("Level5"));
  ASSERT_TRUE(framesUntil([&] { return visible("LevelUnlockConfirmation"); }, 2));
  ASSERT_TRUE(click("btnConfirmLevelUnlock"));
  ASSERT_TRUE(framesUntil([&] { return visible("LevelUnlockSuccessConfirmation"); }, 10));
  shoot("Levels-Unlocked");
  ASSERT_TRUE(click("btnStartUnlockedLevel"));
  ASSERT_TRUE(onScreen(screens::StartExam));
  EXPECT_EQ(desktop.screens().find("ExamMinutes")->text(), "١٢");
  shoot("StartExam");
  ASSERT_TRUE(click("btnBackFromStart"));
  ASSERT_TRUE(onScreen(screens::QudratSubjectLevels));
  settle();
  EXPECT_FALSE(visible("Level5Lock"));

  // Another subject fills the list again from the same items.
  ASSERT_TRUE(click("btnLevelsBack"));
  ASSERT_TRUE(onScreen(screens::Qudrat_Quantitative_Subjects));
  ASSERT_TRUE(click("btnSubjectAlgebra"));
  ASSERT_TRUE(onScreen(screens::QudratSubjectLevels));
  settle();
  EXPECT_EQ(pool.created(), 30u);
  EXPECT_EQ(pool.inUse(), 30u);
  EXPECT_TRUE(visible("Level12ScoreDetail"));
  EXPECT_TRUE(visible("Level13Lock"));
  EXPECT_FALSE(visible("Level3Selected"));
}

}  // namespace
}  // namespace zaviro::testsupport
