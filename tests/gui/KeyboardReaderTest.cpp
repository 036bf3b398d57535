// Every screen by keyboard and screen reader in the real window: Tab reaches
// each control that can be used, in turn, shown and named in Arabic; the
// dialogs hold the keyboard and Escape reaches them first; a list or map
// scrolls to the control that has the keyboard; the exam page takes the
// keyboard when it opens; texts grow with the text size. The walk over every
// screen also writes its findings as a table (keyboard-table.md).
#include <QAccessible>
#include <QFont>
#include <QQuickWindow>
#include <QScreen>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "GuiFixture.h"
#include "platform/TextShaper.h"

namespace zaviro::testsupport {
namespace {

bool hasArabicLetter(const QString& text) {
  for (QChar c : text) {
    if (c.unicode() >= 0x0621 && c.unicode() <= 0x064A) return true;
  }
  return false;
}

bool inside(const QQuickItem* item, const QQuickItem* ancestor) {
  for (; item != nullptr; item = item->parentItem()) {
    if (item == ancestor) return true;
  }
  return false;
}

std::vector<std::string> screenFiles() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::path(ZAVIRO_SOURCE_UI_DIR) / "screens")) {
    if (entry.path().extension() == ".qml") names.insert(entry.path().stem().string());
  }
  return {names.begin(), names.end()};
}

// A table whose rows come from many test processes (one per screen): each
// keeps its rows in a file of their own, and the table is made again from
// all of them.
void writeTable(const std::string& name, const std::string& header,
                const std::map<std::string, std::string>& rows) {
  const auto folder = std::filesystem::path(ZAVIRO_TEST_BINARY_DIR) / (name + "-rows");
  std::filesystem::create_directories(folder);
  for (const auto& [key, row] : rows) std::ofstream(folder / (key + ".md")) << row << "\n";
  std::set<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.insert(entry.path());
  std::ofstream out(std::filesystem::path(ZAVIRO_TEST_BINARY_DIR) / (name + ".md"));
  out << header << "\n";
  for (const auto& file : files) out << std::ifstream(file).rdbuf();
}

// One line of the table.
struct Walk {
  int objects = 0;
  int unnamed = 0;
  bool reachesAll = false;
  bool focusShown = false;
  bool shownOnScreen = false;
  bool readingOrder = false;
  std::vector<std::string> outOfOrder;
  std::string escape;
  std::vector<std::string> problems;
};

std::map<std::string, Walk>& table() {
  static std::map<std::string, Walk> rows;
  return rows;
}

class KeyboardWalk : public GuiFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  static void TearDownTestSuite() {
    std::map<std::string, std::string> rows;
    for (const auto& [screen, w] : table()) {
      std::ostringstream row;
      row << "| " << screen << " | " << w.objects << " | " << w.unnamed << " | "
          << (w.reachesAll ? "yes" : "no") << " | "
          << (w.readingOrder ? "yes" : ::testing::PrintToString(w.outOfOrder)) << " | "
          << (w.focusShown ? "yes" : "no") << " | " << (w.shownOnScreen ? "yes" : "no") << " | "
          << w.escape << " |";
      rows[screen] = row.str();
    }
    writeTable("keyboard-table",
               "| screen | objects | unnamed | Tab reaches all | reading order | focus visible | "
               "on screen | Escape |\n|---|---|---|---|---|---|---|---|",
               rows);
  }

  QQuickWindow& window() { return desktop->window(); }

  // What Tab can reach on the screen as it shows now: visible, enabled
  // controls that take the keyboard, outside hidden dialogs.
  std::vector<QQuickItem*> actionable() {
    std::vector<QQuickItem*> out;
    for (QQuickItem* i : screens().currentRoot()->findChildren<QQuickItem*>()) {
      if (i->activeFocusOnTab() && i->isVisible() && i->isEnabled()) out.push_back(i);
    }
    return out;
  }

  // Whether the whole control (with its ring) is inside the window and every
  // clipping item around it.
  bool onScreen(QQuickItem* item) {
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    QQuickItem* root = screens().currentRoot();
    const QRectF stage = root->mapRectToScene(QRectF(0, 0, root->width(), root->height()));
    if (!stage.adjusted(-1, -1, 1, 1).contains(box)) return false;
    for (QQuickItem* p = item->parentItem(); p != nullptr; p = p->parentItem()) {
      if (!p->clip()) continue;
      const QRectF view = p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
      if (!view.adjusted(-1, -1, 1, 1).contains(box)) return false;
    }
    return true;
  }

  // The items under a control that show now: the focus ring is one that
  // shows only while the control has the keyboard.
  std::set<QQuickItem*> shownParts(QQuickItem* item) {
    std::set<QQuickItem*> parts;
    for (QQuickItem* c : item->findChildren<QQuickItem*>()) {
      if (c->isVisible()) parts.insert(c);
    }
    return parts;
  }
  bool focusVisible(QQuickItem* item, const std::set<QQuickItem*>& unfocused) {
    if (item->metaObject()->indexOfProperty("cursorVisible") >= 0) {
      return item->property("cursorVisible").toBool();
    }
    for (QQuickItem* c : shownParts(item)) {
      if (unfocused.count(c) == 0) return true;
    }
    return false;
  }

  QString nameOf(QQuickItem* item) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
    return iface != nullptr ? iface->text(QAccessible::Name) : QString();
  }
};

TEST_P(KeyboardWalk, TabReachesEveryControlShownAndNamedAndEscapeGoesBack) {
  const std::string screen = GetParam();
  ASSERT_TRUE(openScreen(screen));
  ASSERT_TRUE(processUntil([&] { return window().isExposed(); }));
  Walk& w = table()[screen];
  // As the screen opens: one of the two result tabs shows.
  if (screen == "ExamResultSubjectWise")
    screens().find("LinguisticsResultSection")->setVisible(false);

  const std::vector<QQuickItem*> controls = actionable();
  w.objects = static_cast<int>(controls.size());
  std::map<QQuickItem*, std::set<QQuickItem*>> unfocused;
  for (QQuickItem* c : controls) {
    unfocused[c] = shownParts(c);
    if (!hasArabicLetter(nameOf(c))) {
      ++w.unnamed;
      w.problems.push_back(c->objectName().toStdString() + " has no Arabic name: \"" +
                           nameOf(c).toStdString() + "\"");
    }
  }

  std::vector<QQuickItem*> reached;
  w.focusShown = true;
  w.shownOnScreen = true;
  for (std::size_t i = 0; i < controls.size() * 2 + 2; ++i) {
    QTest::keyClick(&window(), Qt::Key_Tab);
    QQuickItem* now = window().activeFocusItem();
    // A screen without controls keeps the keyboard on itself.
    if (now == nullptr || !now->activeFocusOnTab()) break;
    if (!reached.empty() && now == reached.front()) break;
    reached.push_back(now);
    const std::string name = now->objectName().toStdString();
    if (unfocused.count(now) != 0 && !focusVisible(now, unfocused[now])) {
      w.focusShown = false;
      w.problems.push_back(name + ": nothing shows it has the keyboard");
    }
    if (!onScreen(now)) {
      w.shownOnScreen = false;
      w.problems.push_back(name + ": has the keyboard out of sight");
    }
  }
  // Reading order: right to left along a line, lines from the top. Two
  // controls share a line when their heights overlap by half.
  w.readingOrder = true;
  for (std::size_t i = 1; i < reached.size(); ++i) {
    const QRectF a = reached[i - 1]->mapRectToScene(
        QRectF(0, 0, reached[i - 1]->width(), reached[i - 1]->height()));
    const QRectF b =
        reached[i]->mapRectToScene(QRectF(0, 0, reached[i]->width(), reached[i]->height()));
    const double overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    const bool sameLine = overlap >= 0.5 * std::min(a.height(), b.height());
    const bool inOrder =
        sameLine ? b.center().x() < a.center().x() : b.center().y() > a.center().y();
    if (!inOrder) {
      w.readingOrder = false;
      w.outOfOrder.push_back(reached[i - 1]->objectName().toStdString() + " -> " +
                             reached[i]->objectName().toStdString());
    }
  }
  // The map's places follow its trail from start to end, not lines of text.
  if (!w.readingOrder && screen != "QudratStages") {
    w.problems.push_back("out of reading order: " + ::testing::PrintToString(w.outOfOrder));
  }
  std::set<QQuickItem*> seen(reached.begin(), reached.end());
  w.reachesAll = true;
  for (QQuickItem* c : controls) {
    if (seen.count(c) == 0) {
      w.reachesAll = false;
      w.problems.push_back(c->objectName().toStdString() + " is never reached by Tab");
    }
  }
  for (QQuickItem* r : reached) {
    if (std::find(controls.begin(), controls.end(), r) == controls.end()) {
      w.problems.push_back(r->objectName().toStdString() + " takes the keyboard unseen");
    }
  }

  // Escape: the open dialog first, else the screen's way back.
  if (screens().find("MessageDialoge") != nullptr) {
    screens().find("MessageDialoge")->setVisible(true);
    listener.actions.clear();
    const int backs = listener.backs;
    QTest::keyClick(&window(), Qt::Key_Escape);
    const bool closedDialog = listener.actions.size() == 1 &&
                              listener.actions[0].name == "CloseUserMessage" &&
                              listener.backs == backs;
    screens().find("MessageDialoge")->setVisible(false);
    QTest::keyClick(&window(), Qt::Key_Escape);
    const bool wentBack = listener.backs == backs + 1;
    w.escape = std::string(closedDialog ? "closes the dialog" : "DIALOG MISSED") + ", then " +
               (wentBack ? "back" : "NOTHING");
    if (!closedDialog) w.problems.push_back("Escape did not close the message dialog");
    if (!wentBack) w.problems.push_back("Escape without a dialog did not go back");
  } else {
    const int backs = listener.backs;
    QTest::keyClick(&window(), Qt::Key_Escape);
    w.escape = listener.backs == backs + 1 ? "back" : "NOTHING";
    if (listener.backs != backs + 1) w.problems.push_back("Escape did not go back");
  }
  EXPECT_TRUE(w.problems.empty()) << ::testing::PrintToString(w.problems);
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, KeyboardWalk, ::testing::ValuesIn(screenFiles()),
                         [](const auto& info) { return info.param; });

// The dialogs of a screen, each shown over a control that had the keyboard.
struct DialogCase {
  std::string screen;
  std::string dialog;
  std::string startsOn;      // the control that has the keyboard when it opens
  std::string escapeAction;  // what Escape does ("" : the screen's back)
};

void PrintTo(const DialogCase& c, std::ostream* os) {
  *os << c.screen << "/" << c.dialog;
}

class DialogFocus : public GuiFixture, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(DialogFocus, TakesTheKeyboardKeepsTabInsideAndGivesItBack) {
  const DialogCase& c = GetParam();
  ASSERT_TRUE(openScreen(c.screen));
  QQuickWindow& window = desktop->window();
  // The keyboard on the screen's first control.
  QTest::keyClick(&window, Qt::Key_Tab);
  QQuickItem* before = window.activeFocusItem();
  ASSERT_NE(before, nullptr);
  platform::Element* dialog = screens().find(c.dialog);
  ASSERT_NE(dialog, nullptr);
  QQuickItem* box = item(c.dialog);
  dialog->setVisible(true);
  ASSERT_NE(window.activeFocusItem(), nullptr);
  EXPECT_EQ(window.activeFocusItem()->objectName().toStdString(), c.startsOn);
  for (int i = 0; i < 12; ++i) {
    QTest::keyClick(&window, i % 3 == 2 ? Qt::Key_Backtab : Qt::Key_Tab);
    ASSERT_TRUE(inside(window.activeFocusItem(), box))
        << "Tab " << i << " left the dialog for "
        << window.activeFocusItem()->objectName().toStdString();
  }
  listener.actions.clear();
  const int backs = listener.backs;
  QTest::keyClick(&window, Qt::Key_Escape);
  if (c.escapeAction.empty()) {
    EXPECT_EQ(listener.backs, backs + 1) << "the screen's controller closes the panel";
  } else {
    ASSERT_EQ(listener.actions.size(), 1u);
    EXPECT_EQ(listener.actions[0].name, c.escapeAction);
    EXPECT_EQ(listener.backs, backs) << "Escape went to the dialog, not past it";
  }
  dialog->setVisible(false);
  EXPECT_EQ(window.activeFocusItem(), before) << "the keyboard is back where it was";
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogFocus,
    ::testing::Values(DialogCase{"zaviroLogin", "MessageDialoge", "btnAlert", "CloseUserMessage"},
                      DialogCase{"ZaviroExams", "ConfirmationMessageDialoge", "btnConfirmNo",
                                 "ConfirmationUserMessage_Controller.CloseUserMessage"},
                      DialogCase{"RegisterUser", "ConfirmationMessageDialoge", "btnConvertCancel",
                                 "ConfirmationUserMessage_Controller.CloseUserMessage"},
                      DialogCase{"QudratStages", "StageConfirmationDialog", "btnConfirmStage", ""},
                      DialogCase{"QudratStages", "LevelDescription", "btnPlayStage", ""},
                      DialogCase{"QudratSubjectLevels", "LevelDescription",
                                 "btnCloseLevelDescription", ""}),
    [](const auto& info) { return info.param.screen + "_" + info.param.dialog; });

// A wrong password: Enter in the password field sends the form, the loader
// and then the message take the keyboard, and once the message is closed the
// keyboard is in the password field again, whichever of the two hid first.
TEST_F(DialogFocus, AfterTheLoaderAndTheMessageTheKeyboardIsBackInThePasswordField) {
  for (const bool loaderFirst : {true, false}) {
    ASSERT_TRUE(openScreen("zaviroLogin"));
    ASSERT_TRUE(click("Password"));
    QQuickItem* password = desktop->window().activeFocusItem();
    ASSERT_NE(password, nullptr);
    typeText("wrong");
    listener.actions.clear();
    QTest::keyClick(&desktop->window(), Qt::Key_Return);
    ASSERT_EQ(listener.actions.size(), 1u);
    EXPECT_EQ(listener.actions[0].name, "AuthenticateUser");
    screens().find("AsyncLoader")->setVisible(true);
    if (loaderFirst) screens().find("AsyncLoader")->setVisible(false);
    screens().find("MessageDialoge")->setVisible(true);
    if (!loaderFirst) screens().find("AsyncLoader")->setVisible(false);
    EXPECT_EQ(desktop->window().activeFocusItem()->objectName().toStdString(), "btnAlert");
    screens().find("MessageDialoge")->setVisible(false);
    EXPECT_EQ(desktop->window().activeFocusItem(), password) << "loader first: " << loaderFirst;
    EXPECT_EQ(screens().find("Password")->text(), "wrong");
  }
}

// A screen reader hears the message dialog's heading and text, not only its
// button.
TEST_F(DialogFocus, TheMessageDialogSaysItsHeadingAndText) {
  platform::LogicalOrderShaper shaper;
  ASSERT_TRUE(openScreen("zaviroLogin"));
  platform::setText(screens().find("txtAlertHeading"), "تنبيه");
  platform::setText(screens().find("txtUserMessage"), "يرجى إدخال البريد الإلكتروني");
  screens().find("MessageDialoge")->setVisible(true);
  QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(item("MessageDialoge"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->role(), QAccessible::Dialog);
  EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("تنبيه"));
  EXPECT_EQ(dialog->text(QAccessible::Description), QStringLiteral("يرجى إدخال البريد الإلكتروني"));
  std::set<QString> heard;
  std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
    heard.insert(node->text(QAccessible::Name));
    for (int i = 0; i < node->childCount(); ++i) {
      if (QAccessibleInterface* child = node->child(i)) walk(child);
    }
  };
  walk(dialog);
  EXPECT_TRUE(heard.count(QStringLiteral("تنبيه")));
  EXPECT_TRUE(heard.count(QStringLiteral("يرجى إدخال البريد الإلكتروني")));
}

// The map slides to a place that gets the keyboard beyond its edge.
TEST_F(DialogFocus, TheMapScrollsToThePlaceWithTheKeyboard) {
  ASSERT_TRUE(openScreen("QudratStages"));
  QQuickItem* end = item("btnQudrat_EndStage");
  ASSERT_NE(end, nullptr);
  QQuickItem* viewport = end;
  while (viewport != nullptr && !viewport->clip()) viewport = viewport->parentItem();
  ASSERT_NE(viewport, nullptr);
  const auto shown = [&] {
    const QRectF box = end->mapRectToItem(viewport, QRectF(0, 0, end->width(), end->height()));
    return QRectF(0, 0, viewport->width(), viewport->height()).contains(box);
  };
  ASSERT_FALSE(shown()) << "the end stage starts beyond the map's edge";
  end->forceActiveFocus(Qt::TabFocusReason);
  EXPECT_TRUE(shown());
}

// The exam page has the keyboard as soon as it opens: Enter and Space go to
// the page, never to the start button of the screen beneath; Escape with the
// summary open closes only the summary.
class ExamPageKeys : public GuiFixture {};

TEST_F(ExamPageKeys, ThePageTakesTheKeyboardAndEscapeClosesItsSummaryFirst) {
  ASSERT_TRUE(openScreen("StartExam"));
  ASSERT_TRUE(openScreen("ExamConduction"));
  auto& web = desktop->webView();
  std::vector<std::string> messages;
  bool loaded = false;
  web.setMessageHandler([&](const std::string& m) { messages.push_back(m); });
  web.setLoadedHandler([&] { loaded = true; });
  web.open("/Conduction/ExamConduction.html");
  ASSERT_TRUE(processUntil([&] {
    web.deliver();
    return loaded;
  }));
  QQuickItem* focused = desktop->window().activeFocusItem();
  ASSERT_NE(focused, nullptr);
  EXPECT_TRUE(
      inside(focused,
             screens().currentRoot()->window()->contentItem()->findChild<QQuickItem*>("webLayer")))
      << "the keyboard is on the page, not on " << focused->objectName().toStdString();
  EXPECT_TRUE(screens().pageShown());
  QQuickItem* waiting = screens().currentRoot()->findChild<QQuickItem*>("txtExamLoading");
  ASSERT_NE(waiting, nullptr);
  EXPECT_FALSE(waiting->isVisible()) << "the wait label stays in the tree over the shown page";

  // What a screen reader finds in the page: its document, with the page's
  // controls by their Arabic names (built whether or not a reader announced
  // itself).
  web.runScript(R"(updateQSrNo(1, 1, 2))");
  QQuickItem* page =
      desktop->window().contentItem()->findChild<QQuickItem*>("webLayer")->childItems().value(0);
  ASSERT_NE(page, nullptr);
  std::set<QString> names;
  std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node,
                                                             int depth) {
    if (node == nullptr || depth > 40) return;
    names.insert(node->text(QAccessible::Name));
    for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), depth + 1);
  };
  EXPECT_TRUE(processUntil(
      [&] {
        names.clear();
        walk(QAccessible::queryAccessibleInterface(page), 0);
        return names.count(QStringLiteral("التالي")) != 0;
      },
      10000))
      << "the page's tree has no button \"التالي\": " << names.size() << " names";

  listener.actions.clear();
  QTest::keyClick(&desktop->window(), Qt::Key_Return);
  QTest::keyClick(&desktop->window(), Qt::Key_Space);
  web.runScript(R"(summaryPopupCreation({"ExamQuestions": []}, 0); send("summary-open"))");
  ASSERT_TRUE(processUntil([&] {
    web.deliver();
    return std::find(messages.begin(), messages.end(), "summary-open") != messages.end();
  }));
  const int backs = listener.backs;
  QTest::keyClick(&desktop->window(), Qt::Key_Escape);
  // The page hears the key on its own time: ask until it answers closed.
  const auto closed = [&] {
    return std::find(messages.begin(), messages.end(), "closed") != messages.end();
  };
  std::size_t asked = 0;
  EXPECT_TRUE(processUntil(
      [&] {
        web.deliver();
        if (messages.size() >= asked) {
          asked = messages.size() + 1;
          web.runScript(
              R"(send(document.getElementById("summaryDialog").open ? "still-open" : "closed"))");
        }
        return closed();
      },
      5000))
      << "the summary is still open: " << ::testing::PrintToString(messages);
  EXPECT_EQ(listener.backs, backs) << "Escape closed the summary, not the exam";
  EXPECT_TRUE(listener.actions.empty()) << "no key reached the screen beneath";
  EXPECT_TRUE(web.isOpen());

  web.close();
  EXPECT_FALSE(screens().pageShown());
  EXPECT_TRUE(waiting->isVisible()) << "without its page the screen says what it waits for";
}

// The window fits the screen, whatever the stage's size; at a larger text
// size every text grows, and one in a box too small for it is fitted, never
// smaller than at the usual size.
class LargerText : public GuiFixture {};

TEST_F(LargerText, TheWindowFitsTheScreenAndTextsGrowWithoutLeavingTheirBoxes) {
  const QSize room = desktop->window().screen()->availableGeometry().size();
  EXPECT_LE(desktop->window().width(), room.width());
  EXPECT_LE(desktop->window().height(), room.height());

  desktop->setTextScale(1.5);
  for (const std::string& screen :
       std::vector<std::string>{"zaviroLogin", "RegisterUser", "ForgotPassword"}) {
    ASSERT_TRUE(openScreen(screen));
    if (screen == "zaviroLogin") {
      platform::setText(screens().find("txtAlertHeading"), "تنبيه");
      platform::setText(screens().find("txtUserMessage"),
                        "البريد الإلكتروني أو كلمة المرور غير صحيحة، حاول مرة أخرى.");
      screens().find("MessageDialoge")->setVisible(true);
    }
    ASSERT_TRUE(processUntil([&] { return desktop->window().isExposed(); }));
    // Fitted texts settle when the frame is drawn.
    bool drawn = false;
    auto once =
        QObject::connect(&desktop->window(), &QQuickWindow::frameSwapped, [&] { drawn = true; });
    desktop->window().update();
    ASSERT_TRUE(processUntil([&] { return drawn; }));
    QObject::disconnect(once);
    int grown = 0;
    for (QQuickItem* text : screens().currentRoot()->findChildren<QQuickItem*>()) {
      const QVariant base = text->property("zaviroBasePixelSize");
      if (!base.isValid() || base.toInt() == 0 || !text->isVisible()) continue;
      const QFont font = text->property("font").value<QFont>();
      EXPECT_EQ(font.pixelSize(), std::lround(base.toInt() * 1.5)) << screen;
      ++grown;
      if (text->metaObject()->indexOfProperty("fontSizeMode") < 0 ||
          text->property("text").toString().isEmpty() || text->width() <= 0) {
        continue;
      }
      // What is drawn: within the box, and never below the usual size (or the
      // smallest the layout allowed at the usual size).
      EXPECT_LE(text->property("contentHeight").toDouble(), text->height() + 1)
          << screen << " " << text->property("text").toString().toStdString();
      EXPECT_LE(text->property("contentWidth").toDouble(), text->width() + 1)
          << screen << " " << text->property("text").toString().toStdString() << " mode "
          << text->property("fontSizeMode").toInt() << " px " << font.pixelSize();
      EXPECT_GE(text->property("minimumPixelSize").toInt(),
                text->property("zaviroLeastPixelSize").toInt());
    }
    // Texts sized by their content grow too, where there is room.
    for (QQuickItem* text : screens().currentRoot()->findChildren<QQuickItem*>()) {
      const int usual = text->property("zaviroFreePixelSize").toInt();
      if (usual > 0 && text->isVisible() &&
          text->property("font").value<QFont>().pixelSize() > usual)
        ++grown;
    }
    EXPECT_GE(grown, 3) << screen;
    if (screen == "zaviroLogin" || screen == "RegisterUser") {
      EXPECT_TRUE(desktop->saveScreenshot(screenshotFolder() / ("TextSize150-" + screen + ".png")));
    }
  }
}

// At 1.5× text every screen keeps its layout: the texts sized by their
// content grow where there is room, and none runs into a text or a control
// it did not touch at the usual size or is pushed out of the screen or of a
// clipping view. Each screen's counts go into text-size-table.md.
struct Growth {
  int free = 0;
  int grown = 0;
};

std::map<std::string, Growth>& growthTable() {
  static std::map<std::string, Growth> rows;
  return rows;
}

class LargerTextScreens : public GuiFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  static void TearDownTestSuite() {
    std::map<std::string, std::string> rows;
    for (const auto& [screen, g] : growthTable())
      rows[screen] =
          "| " + screen + " | " + std::to_string(g.free) + " | " + std::to_string(g.grown) + " |";
    writeTable("text-size-table",
               "| screen | texts sized by their content | grown at 1.5× |\n|---|---|---|", rows);
  }

  struct Shown {
    QQuickItem* item;
    QRectF box;
    bool contained;
  };
  static QRectF box(const QQuickItem* i) {
    return i->mapRectToScene(QRectF(0, 0, i->width(), i->height()));
  }
  // The texts and controls that show, where they are.
  std::vector<Shown> shown() {
    QQuickItem* root = screens().currentRoot();
    std::vector<Shown> out;
    for (QQuickItem* i : root->findChildren<QQuickItem*>()) {
      const bool text = i->metaObject()->indexOfProperty("font") >= 0 &&
                        i->metaObject()->indexOfProperty("text") >= 0 &&
                        !i->property("text").toString().isEmpty();
      if (!(text || i->activeFocusOnTab()) || !i->isVisible() || i->opacity() < 0.01 ||
          i->width() < 1 || i->height() < 1)
        continue;
      const QRectF b = box(i).adjusted(0.5, 0.5, -0.5, -0.5);
      bool in = box(root).contains(b);
      for (QQuickItem* p = i->parentItem(); in && p != nullptr && p != root; p = p->parentItem())
        in = !p->clip() || box(p).contains(b);
      out.push_back({i, box(i), in});
    }
    return out;
  }
  void drawn() {
    bool done = false;
    auto once =
        QObject::connect(&desktop->window(), &QQuickWindow::frameSwapped, [&] { done = true; });
    desktop->window().update();
    ASSERT_TRUE(processUntil([&] { return done; }));
    QObject::disconnect(once);
  }
};

TEST_P(LargerTextScreens, TextsGrowWhereThereIsRoomAndRunIntoNothingNew) {
  const std::string screen = GetParam();
  ASSERT_TRUE(openScreen(screen));
  ASSERT_TRUE(processUntil([&] { return desktop->window().isExposed(); }));
  drawn();
  const std::vector<Shown> before = shown();
  desktop->setTextScale(1.5);
  drawn();
  drawn();
  Growth& g = growthTable()[screen];
  for (QQuickItem* i : screens().currentRoot()->findChildren<QQuickItem*>()) {
    const int usual = i->property("zaviroFreePixelSize").toInt();
    if (usual <= 0) continue;
    ++g.free;
    const int now = i->property("font").value<QFont>().pixelSize();
    EXPECT_GE(now, usual) << i->objectName().toStdString() << " became smaller";
    if (now > usual) ++g.grown;
  }
  std::map<QQuickItem*, Shown> after;
  for (const Shown& s : shown()) after[s.item] = s;
  const auto common = [](const QRectF& a, const QRectF& b) {
    const QRectF c = a.intersected(b);
    return c.width() > 0.5 && c.height() > 0.5 ? c.width() * c.height() : 0.0;
  };
  const auto inside = [](const QRectF& a, const QRectF& b) {
    return b.adjusted(-0.5, -0.5, 0.5, 0.5).contains(a);
  };
  const auto name = [](const QQuickItem* i) {
    return i->objectName().isEmpty() ? i->property("text").toString().toStdString()
                                     : i->objectName().toStdString();
  };
  for (std::size_t i = 0; i < before.size(); ++i) {
    auto a = after.find(before[i].item);
    if (a == after.end()) continue;
    EXPECT_TRUE(!before[i].contained || a->second.contained)
        << screen << ": " << name(before[i].item) << " is pushed out of sight";
    for (std::size_t j = i + 1; j < before.size(); ++j) {
      auto b = after.find(before[j].item);
      if (b == after.end()) continue;
      const QRectF& wasA = before[i].box;
      const QRectF& wasB = before[j].box;
      const QRectF& nowA = a->second.box;
      const QRectF& nowB = b->second.box;
      // A label stays inside its button; two things apart stay apart; an
      // overlap there was may shrink but not grow.
      if (inside(wasA, wasB) || inside(wasB, wasA)) {
        EXPECT_TRUE(inside(wasA, wasB) ? inside(nowA, nowB) : inside(nowB, nowA))
            << screen << ": " << name(before[i].item) << " and " << name(before[j].item)
            << " no longer lie one inside the other";
        continue;
      }
      if (before[i].item->isAncestorOf(before[j].item) ||
          before[j].item->isAncestorOf(before[i].item))
        continue;
      EXPECT_LE(common(nowA, nowB), common(wasA, wasB) + 1.0)
          << screen << ": " << name(before[i].item) << " runs into " << name(before[j].item);
    }
  }
  if (screen == "ZaviroExams" || screen == "QudratStages" || screen == "AllAttempts") {
    EXPECT_TRUE(desktop->saveScreenshot(screenshotFolder() / ("TextSize150-" + screen + ".png")));
  }
  desktop->setTextScale(1.0);
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, LargerTextScreens, ::testing::ValuesIn(screenFiles()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace zaviro::testsupport
