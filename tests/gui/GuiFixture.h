#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/QtElement.h"

namespace zaviro::testsupport {

// Everything the screen host tells its listener, in order.
class RecordingListener final : public platform::ScreenListener {
 public:
  struct Action {
    std::string name;
    std::vector<std::string> args;
  };

  void screenClosing(const std::string& name) override { events.push_back("closing " + name); }
  void screenOpened(const std::string& name) override { events.push_back("opened " + name); }
  void layoutAction(const std::string& action, const std::vector<std::string>& args) override {
    actions.push_back({action, args});
  }
  void backPressed() override { ++backs; }

  std::vector<std::string> events;
  std::vector<Action> actions;
  int backs = 0;
};

// Processes real events until `done` holds, for at most `budgetMs` of real
// time: what I/O (file loads, a web page, a decoder) needs, never a sleep.
inline bool processUntil(const std::function<bool()>& done, int budgetMs = 15000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > budgetMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Runs game frames until `done`, for at most `seconds` of virtual time. The
// frames run while Qt still loads a screen in the background do not count:
// that load takes real time, however busy the machine, and would otherwise
// use up a wait that is about the game's own time. The real-time bound only
// stops a hang: a loaded machine may take far longer than usual to draw the
// frames of a few game seconds, and that must not fail the wait.
template <typename Clock, typename Frames>
bool framesUntilWhileLoading(platform::QtDesktop& desktop, Clock& clock, Frames& frames,
                             const std::function<bool()>& done, double seconds) {
  platform::Micros limit = clock.now() + platform::secondsToMicros(seconds);
  return processUntil(
             [&] {
               const bool loading = desktop.screens().busy();
               const platform::Micros before = clock.now();
               frames.frame();
               if (loading) limit += clock.now() - before;
               return done() || clock.now() >= limit;
             },
             120000) &&
         done();
}

inline std::filesystem::path screenshotFolder() {
  return std::filesystem::path(ZAVIRO_TEST_BINARY_DIR) / "screenshots";
}

// The labels of the shipped resource file, as the program shows them.
inline std::map<std::string, std::string> shippedLabels() {
  std::map<std::string, std::string> labels;
  QFile file(QString::fromStdString(
      (std::filesystem::path(ZAVIRO_BUILD_ASSETS_DIR) / "zavirodata_ar.json").string()));
  if (!file.open(QIODevice::ReadOnly)) return labels;
  const auto items = QJsonDocument::fromJson(file.readAll()).object().value("LocalizationItems");
  for (const auto& item : items.toArray()) {
    const auto object = item.toObject();
    labels.emplace(object.value("key").toString().toStdString(),
                   object.value("value").toString().toStdString());
  }
  return labels;
}

// The Quick item behind a screen element of the window, if it has one.
inline QQuickItem* itemOf(platform::QtDesktop& desktop, const std::string& element) {
  auto* e = dynamic_cast<platform::QtElement*>(desktop.screens().find(element));
  return e != nullptr ? qobject_cast<QQuickItem*>(e->object()) : nullptr;
}

// A real mouse click through the window at a point of a shown item, given as
// fractions of its width and height (the middle unless told).
inline bool clickAt(platform::QtDesktop& desktop, QQuickItem* target, double fx = 0.5,
                    double fy = 0.5) {
  if (target == nullptr || !target->isVisible()) return false;
  const QPointF point = target->mapToScene(QPointF(target->width() * fx, target->height() * fy));
  QTest::mouseClick(&desktop.window(), Qt::LeftButton, Qt::NoModifier, point.toPoint());
  return true;
}

inline bool clickOn(platform::QtDesktop& desktop, const std::string& element) {
  return clickAt(desktop, itemOf(desktop, element));
}

// Types into whatever has the keyboard focus, key by key.
inline void typeKeys(platform::QtDesktop& desktop, const std::string& text) {
  for (char c : text) QTest::keyClick(&desktop.window(), c);
}

// The real window with its screen host, web view and players, on the
// program's own layouts.
class GuiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop = std::make_unique<platform::QtDesktop>(
        platform::QtDesktop::Options{ZAVIRO_SOURCE_UI_DIR, assetsFolder()}, log, clock);
    desktop->screens().setListener(&listener);
    desktop->screens().setLabelProvider([labels = shippedLabels()](const std::string& key) {
      auto it = labels.find(key);
      return it != labels.end() ? it->second : std::string("N/A");
    });
    desktop->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&desktop->window()));
  }
  void TearDown() override {
    if (desktop == nullptr) return;
    desktop->screens().setListener(nullptr);
    // Closed pages are deleted later, by an event loop the tests never
    // enter: end them here, while their engine still exists, rather than
    // leave live pages to the browser's shutdown at the process's end.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    desktop.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  virtual std::filesystem::path assetsFolder() const { return ZAVIRO_BUILD_ASSETS_DIR; }

  platform::QtScreenHost& screens() { return desktop->screens(); }

  // Opens a screen directly, as the program does between frames.
  bool openScreen(const std::string& name) {
    screens().open(name);
    screens().update();
    return screens().currentScreen() == name;
  }

  QQuickItem* item(const std::string& element) { return itemOf(*desktop, element); }
  // A real mouse click at the middle of an element, through the window.
  bool click(const std::string& element) { return clickOn(*desktop, element); }
  void typeText(const std::string& text) { typeKeys(*desktop, text); }

  std::vector<std::string> warnings() const {
    std::vector<std::string> out;
    for (const auto& e : log.entries()) {
      if (e.warning) out.push_back(e.text);
    }
    return out;
  }

  platform::MemoryLog log;
  platform::SteadyClock clock;
  RecordingListener listener;
  std::unique_ptr<platform::QtDesktop> desktop;
};

}  // namespace zaviro::testsupport
