// The screen host on real QML: background loads with held activation, taps,
// the back key, element properties and labels.
#include <QQmlProperty>
#include <QQuickItem>
#include <map>
#include <string>

#include "GuiFixture.h"
#include "platform/qt/QtScreenLoad.h"

namespace zaviro::testsupport {
namespace {

using ScreenHostTest = GuiFixture;

// Runs host updates (the program does one per frame) until `done`.
bool updateUntil(platform::QtScreenHost& host, const std::function<bool()>& done,
                 int budgetMs = 15000) {
  // Each poll runs one host update before asking `done`, so the condition is judged on the state
  // that update left. The result passes on whether the condition was met within the budget, and
  // the callers assert it.
  return processUntil(
      [&] {
        host.update();
        return done();
      },
      budgetMs);
}

TEST_F(ScreenHostTest, BackgroundLoadHoldsAtNinetyUntilActivationIsAllowed) {
  ASSERT_TRUE(openScreen("Loading"));
  auto load = screens().loadInBackground("zaviroLogin");
  double last = 0;
  bool monotonic = true;
  // Each poll compares with the previous reading before overwriting it. `monotonic` can only turn
  // false, so a single step back, say 0.5 to 0.4, fails the test even if progress climbs again
  // afterwards.
  ASSERT_TRUE(updateUntil(screens(), [&] {
    monotonic = monotonic && load->progress() >= last;
    last = load->progress();
    // The comparison is exact: the load has to land on kHeld itself, as a value merely near it
    // would use up the whole budget.
    return load->progress() == platform::QtScreenLoad::kHeld;
  }));
  EXPECT_TRUE(monotonic);
  for (int i = 0; i < 30; ++i) screens().update();  // held: nothing moves on
  EXPECT_EQ(load->progress(), 0.9);
  EXPECT_FALSE(load->isDone());
  EXPECT_EQ(screens().currentScreen(), "Loading");
  EXPECT_TRUE(screens().busy());

  // Permission alone is not expected to switch anything. The switch is checked after one further
  // update, and that single update has to complete it.
  load->allowActivation();
  screens().update();
  EXPECT_TRUE(load->isDone());
  EXPECT_EQ(screens().currentScreen(), "zaviroLogin");
  EXPECT_FALSE(screens().busy());
  // The whole list is compared, so the old screen must close before the new one opens, and nothing
  // may be announced while the load was held.
  EXPECT_EQ(listener.events,
            (std::vector<std::string>{"opened Loading", "closing Loading", "opened zaviroLogin"}));
  EXPECT_NE(screens().find("txtUserName"), nullptr);
  EXPECT_EQ(screens().find("FillBar"), nullptr) << "the old screen's elements are gone";
}

TEST_F(ScreenHostTest, LoadAllowedBeforeItIsReadyActivatesWhenReady) {
  ASSERT_TRUE(openScreen("Loading"));
  auto load = screens().loadInBackground("ZaviroExams");
  // Permission comes before any update has run, so the load must remember it and go past the
  // holding point without a second call.
  load->allowActivation();
  ASSERT_TRUE(updateUntil(screens(), [&] { return load->isDone(); }));
  EXPECT_EQ(screens().currentScreen(), "ZaviroExams");
}

TEST_F(ScreenHostTest, NewerLoadOrDirectOpenReplacesAPendingLoad) {
  ASSERT_TRUE(openScreen("Loading"));
  auto first = screens().loadInBackground("zaviroLogin");
  auto second = screens().loadInBackground("ZaviroExams");
  // A replaced load reports done although its screen never showed. Done therefore means that
  // nothing more will happen, and a caller that needs to know the outcome has to look at
  // currentScreen().
  EXPECT_TRUE(first->isDone());
  EXPECT_FALSE(second->isDone());
  screens().open("ZaviroLoginOptions");
  screens().update();
  EXPECT_TRUE(second->isDone());
  EXPECT_EQ(screens().currentScreen(), "ZaviroLoginOptions");
  // A dropped load that was still preparing could surface some updates later, so ten more are run
  // before the screen is checked again.
  for (int i = 0; i < 10; ++i) screens().update();
  EXPECT_EQ(screens().currentScreen(), "ZaviroLoginOptions");
}

TEST_F(ScreenHostTest, UnknownOrUnsafeScreenNamesChangeNothing) {
  ASSERT_TRUE(openScreen("Loading"));
  // One name matches no screen, two contain a path and one is empty. "screens/Loading" ends in a
  // real screen's name and must still be refused.
  for (const std::string name : {"NoSuchScreen", "../host/Window", "screens/Loading", ""}) {
    EXPECT_FALSE(screens().hasScreen(name)) << name;
    auto load = screens().loadInBackground(name);
    // A refused load is done at once, before any update, so a caller that polls isDone() does not
    // wait for a screen that cannot come.
    EXPECT_TRUE(load->isDone()) << name;
    screens().open(name);
    screens().update();
    EXPECT_EQ(screens().currentScreen(), "Loading") << name;
  }
  EXPECT_FALSE(warnings().empty());
}

TEST_F(ScreenHostTest, TapHandlerSetByCodeReplacesTheLayoutAction) {
  ASSERT_TRUE(openScreen("zaviroLogin"));
  int taps = 0;
  screens().find("btnLogin")->setTapHandler([&] { ++taps; });
  ASSERT_TRUE(click("btnLogin"));
  EXPECT_EQ(taps, 1);
  // Without the handler this tap would reach the listener as AuthenticateUser, as the stage test
  // at the end expects. The handler takes the action's place rather than running beside it.
  EXPECT_TRUE(listener.actions.empty());
  ASSERT_TRUE(click("btnForgotPassword"));  // others keep their layout action
  ASSERT_EQ(listener.actions.size(), 1u);
  EXPECT_EQ(listener.actions[0].name, "NavigateToForgotPassword");
}

TEST_F(ScreenHostTest, EscapeIsTheBackKeyEvenWhileTyping) {
  ASSERT_TRUE(openScreen("zaviroLogin"));
  // The first press comes before any input has been tapped, the second while one is being typed
  // into. The text field must neither swallow the key nor lose its text to it.
  QTest::keyClick(&desktop->window(), Qt::Key_Escape);
  EXPECT_EQ(listener.backs, 1);
  ASSERT_TRUE(click("txtUserName"));
  typeText("a@b");
  QTest::keyClick(&desktop->window(), Qt::Key_Escape);
  EXPECT_EQ(listener.backs, 2);
  EXPECT_EQ(screens().find("txtUserName")->text(), "a@b");
}

TEST_F(ScreenHostTest, TypedTextIsTheInputsTextUnderBothItsNames) {
  ASSERT_TRUE(openScreen("zaviroLogin"));
  ASSERT_TRUE(click("txtUserName"));
  typeText("demo@zaviro.test");
  // Text goes in under one name and is read under both, then is written under the second and read
  // under the first. A copy made in one direction only would fail one of the two halves.
  EXPECT_EQ(screens().find("txtUserName")->text(), "demo@zaviro.test");
  EXPECT_EQ(screens().find("UserName")->text(), "demo@zaviro.test");
  screens().find("UserName")->setText("other@zaviro.test");
  EXPECT_EQ(screens().find("txtUserName")->text(), "other@zaviro.test");
}

TEST_F(ScreenHostTest, PasswordInputMasksWhatIsTyped) {
  ASSERT_TRUE(openScreen("zaviroLogin"));
  ASSERT_TRUE(click("Password"));
  typeText("s3cret");
  EXPECT_EQ(screens().find("Password")->text(), "s3cret");
  QQuickItem* textInput = nullptr;
  // The element is a wrapper, so the inner input is recognised by having a displayText property,
  // which holds what is drawn rather than what was typed. If several descendants have one, the
  // last is used.
  for (auto* child : item("Password")->findChildren<QQuickItem*>()) {
    if (child->metaObject()->indexOfProperty("displayText") >= 0) textInput = child;
  }
  ASSERT_NE(textInput, nullptr);
  const QString shown = textInput->property("displayText").toString();
  // "s3cret" has six characters, so six mask characters are expected. The missing 's' shows that
  // they are not the typed ones.
  EXPECT_EQ(shown.size(), 6);
  EXPECT_FALSE(shown.contains('s'));
}

// One write and read-back: `value` goes into `property` of `element` while `screen` is open. The
// rows cover text, numbers and a flag.
struct PropertyCase {
  std::string screen;
  std::string element;
  std::string property;
  platform::PropertyValue value;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PropertyCase. It makes a failure read like "Loading/FillBar.fillAmount".
void PrintTo(const PropertyCase& c, std::ostream* os) {
  *os << c.screen << "/" << c.element << "." << c.property;
}

class ElementProperties : public GuiFixture, public ::testing::WithParamInterface<PropertyCase> {};

TEST_P(ElementProperties, SetValueReadsBack) {
  const PropertyCase& c = GetParam();
  ASSERT_TRUE(openScreen(c.screen));
  auto* element = screens().find(c.element);
  ASSERT_NE(element, nullptr);
  element->set(c.property, c.value);
  // Values are compared exactly. The numbers in the rows (0.25, 0.75, 12, 100) all have exact
  // binary forms, so rounding cannot cause a mismatch; 0.1 might.
  EXPECT_EQ(element->get(c.property), c.value);
  EXPECT_TRUE(warnings().empty()) << ::testing::PrintToString(warnings());
}

// Test names are built from element and property, as in "btnLogin_color", and must be unique. The
// screen is not part of them, so the same pair on two screens would clash.
INSTANTIATE_TEST_SUITE_P(
    RealItems, ElementProperties,
    ::testing::Values(PropertyCase{"Loading", "Percentage", "text", std::string("٥٧٪")},
                      PropertyCase{"Loading", "FillBar", "fillAmount", 0.25},
                      PropertyCase{"Loading", "txtError", "visible", true},
                      PropertyCase{"zaviroLogin", "chkFillLoginCheckBox", "image",
                                   std::string("OnSprite_CheckBox")},
                      PropertyCase{"zaviroLogin", "btnAlert", "image",
                                   std::string("SuccessMessageSprite")},
                      PropertyCase{"zaviroLogin", "btnLogin", "color", std::string("#1F9E8980")},
                      PropertyCase{"zaviroLogin", "SceneLoadingBar", "value", 0.75},
                      PropertyCase{"zaviroLogin", "btnLogin", "x", 12.0},
                      PropertyCase{"zaviroLogin", "txtUserMessage", "height", 100.0}),
    [](const auto& info) { return info.param.element + "_" + info.param.property; });

TEST_F(ScreenHostTest, FillAmountShowsThatShareOfTheImage) {
  ASSERT_TRUE(openScreen("Loading"));
  auto* bar = item("FillBar");
  ASSERT_NE(bar, nullptr);
  screens().find("FillBar")->setFillAmount(0.5);
  QQuickItem* clip = nullptr;
  // The visible share is cut out by a direct child that clips. At 0.5 that child must be half as
  // wide as the bar.
  for (auto* child : bar->childItems()) {
    if (child->clip()) clip = child;
  }
  ASSERT_NE(clip, nullptr);
  EXPECT_DOUBLE_EQ(clip->width(), bar->width() * 0.5);
  screens().find("FillBar")->setFillAmount(1.7);  // past full stays full
  EXPECT_DOUBLE_EQ(clip->width(), bar->width());
}

TEST_F(ScreenHostTest, MissingPropertyIsReportedOnceAndIgnored) {
  ASSERT_TRUE(openScreen("Loading"));
  auto* text = screens().find("Percentage");
  text->setFillAmount(0.5);
  text->setFillAmount(0.6);
  // Two writes to a property the element lacks give one warning, not two. The count is taken
  // before the read below, so it covers the writes alone.
  EXPECT_EQ(warnings().size(), 1u);
  EXPECT_EQ(text->get("fillAmount"), platform::PropertyValue{});
}

TEST_F(ScreenHostTest, LabelsComeFromTheProviderEachTimeAScreenOpens) {
  screens().setLabelProvider([](const std::string& key) { return "first:" + key; });
  ASSERT_TRUE(openScreen("zaviroLogin"));
  QStringList shown;
  auto labelTexts = [&] {
    shown.clear();
    // A label is recognised as an object with a non-empty `key` property, whatever its type.
    // `shown` is cleared first, so it holds the texts of the current screen alone.
    for (auto* object : screens().currentRoot()->findChildren<QObject*>()) {
      if (object->metaObject()->indexOfProperty("key") >= 0 &&
          !object->property("key").toString().isEmpty()) {
        shown << object->property("text").toString();
      }
    }
  };
  labelTexts();
  EXPECT_TRUE(shown.contains("first:SignInTitle")) << shown.join(",").toStdString();
  screens().setLabelProvider([](const std::string& key) { return "second:" + key; });
  ASSERT_TRUE(openScreen("ZaviroLoginOptions"));
  labelTexts();
  EXPECT_TRUE(shown.contains("second:LoginOptionsTitle")) << shown.join(",").toStdString();
  // Joining the texts checks every label at once: none may still carry the first provider's
  // prefix.
  EXPECT_FALSE(shown.join(",").contains("first:"));
}

// The provider's texts may change between screens (a new resource file):
// each screen opening looks every label up again, but within one opening a
// key is looked up once, however many elements show it.
TEST_F(ScreenHostTest, ALabelIsLookedUpOncePerScreenOpening) {
  std::map<std::string, int> asked;
  int edition = 1;
  screens().setLabelProvider([&](const std::string& key) {
    ++asked[key];
    return std::to_string(edition) + ":" + key;
  });
  ASSERT_TRUE(openScreen("zaviroLogin"));
  // The opening did look-ups of its own, so the counts start afresh here. Of the two calls below,
  // the first asks the provider and the second is answered without it.
  asked.clear();
  const int revision = screens().revision();
  EXPECT_EQ(screens().localized("Back", revision), "1:Back");
  EXPECT_EQ(screens().localized("Back", revision), "1:Back");
  EXPECT_EQ(asked["Back"], 1);

  edition = 2;
  ASSERT_TRUE(openScreen("ZaviroLoginOptions"));
  EXPECT_EQ(screens().localized("Back", screens().revision()), "2:Back");
  // The count was 1 before this opening, so 2 means one new look-up, whether the layout or the
  // call above made it.
  EXPECT_EQ(asked["Back"], 2);
  for (auto* object : screens().currentRoot()->findChildren<QObject*>()) {
    if (object->metaObject()->indexOfProperty("key") < 0) continue;
    const QString key = object->property("key").toString();
    if (!key.isEmpty()) EXPECT_EQ(object->property("text").toString(), "2:" + key);
  }
}

TEST_F(ScreenHostTest, LabelsWithoutAProviderShowNotAvailable) {
  // An empty function takes the provider away, and every key then has to give the fixed text.
  screens().setLabelProvider({});
  ASSERT_TRUE(openScreen("ZaviroLoginOptions"));
  EXPECT_EQ(screens().localized("LoginOptionsTitle", screens().revision()), "N/A");
}

}  // namespace
}  // namespace zaviro::testsupport

namespace zaviro::testsupport {
namespace {

TEST_F(ScreenHostTest, StageScalesWithTheWindowAndTapsStillLand) {
  ASSERT_TRUE(openScreen("zaviroLogin"));
  auto* stage = desktop->window().rootObject()->findChild<QQuickItem*>("stage");
  ASSERT_NE(stage, nullptr);
  EXPECT_DOUBLE_EQ(stage->scale(), 1.0);
  desktop->window().resize(640, 360);
  // The logical width is 1280, so a window 640 wide gives 640 / 1280 = 0.5, which is exact in
  // binary and can be compared with ==. The resize takes effect through events, hence the wait.
  ASSERT_TRUE(processUntil([&] { return stage->scale() == 0.5; })) << stage->scale();
  EXPECT_DOUBLE_EQ(stage->width(), 1280.0) << "the layout keeps its logical size";
  ASSERT_TRUE(click("btnLogin"));
  ASSERT_EQ(listener.actions.size(), 1u);
  EXPECT_EQ(listener.actions[0].name, "AuthenticateUser");
}

}  // namespace
}  // namespace zaviro::testsupport
