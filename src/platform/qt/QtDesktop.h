#pragma once

#include <QObject>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/qt/QtAudioPlayer.h"
#include "platform/qt/QtFrameLoop.h"
#include "platform/qt/QtListItemPool.h"
#include "platform/qt/QtScreenHost.h"
#include "platform/qt/QtVideoPlayerFactory.h"
#include "platform/qt/QtWebView.h"

class QQmlEngine;
class QQuickView;

namespace zaviro::platform {

// The desktop window and the Qt services that live in it: the screen host,
// the web view, video and sound, and the frame loop. The program, the GUI
// tests and the benchmarks all build the window through this one class.
class QtDesktop final : public QObject {
  Q_OBJECT

 public:
  struct Options {
    std::filesystem::path uiFolder;      // holds host/, screens/, components/, images/
    std::filesystem::path assetsFolder;  // the packaged assets (web pages)
    int width = 1280;                    // logical stage size; the window starts at it
    int height = 720;
  };

  // What the frame loop asks after each frame.
  struct FrameSource {
    // One frame of the application; it ends by letting the screen host
    // change screens (QtScreenHost::update), as core::Application does.
    std::function<void()> runFrame;
    std::function<bool()> wantsNextFrame;  // some task waits for the next frame
    std::function<std::optional<platform::Micros>()> nextDue;
  };

  // What the process must settle before its QGuiApplication exists: the web
  // engine's start, its sandbox (refused as root), its drawing (software,
  // which also works under Xvfb, where its GPU path draws nothing) and the
  // media backend.
  static void prepareProcess();
  // The small window a second program shows when the game is already open
  // on its data folder; returns the exit status once it is closed.
  // With a screenshot folder, its picture is saved there once drawn.
  static int showAlreadyOpen(const std::filesystem::path& uiFolder,
                             const std::filesystem::path& screenshotFolder, Log& log);

  QtDesktop(Options options, Log& log, platform::Clock& clock, QObject* parent = nullptr);
  ~QtDesktop() override;

  QQuickView& window() { return *window_; }
  QQmlEngine& engine();
  QtScreenHost& screens() { return *screens_; }
  QtWebView& webView() { return *webView_; }
  QtListItemPool& listItems() { return *listItems_; }
  QtVideoPlayerFactory& video() { return video_; }
  QtAudioPlayer& audio() { return audio_; }

  // Starts the frame loop; every frame first hands queued page messages and
  // video notices on, then runs the application's frame.
  void startFrames(FrameSource source);
  QtFrameLoop* frameLoop() { return loop_.get(); }
  // Wakes the frame loop (also what the platform pieces call).
  void wake();

  // Opens the window at the stage's size, or smaller to fit the screen.
  void show();
  // While the first screens show: compiles every screen, component and the
  // web view's component, and makes the screens and list items the window's
  // layout names (screensMadeAhead, listItemsMadeAhead) outside the window,
  // so that first openings cost about what later ones do. It starts the web
  // engine, which nothing before it does (the first frame does not wait for
  // it), and makes no page.
  void warmUp();
  // Whether what warmUp began has finished.
  bool warm() const;
  // The student's text size (1, 1.25, 1.5...): screens and pages alike.
  void setTextScale(double scale);
  // Writes the window's current picture as PNG; false on failure.
  bool saveScreenshot(const std::filesystem::path& file);
  // Saves a picture of every screen once it has been drawn (folder empty: off).
  void setScreenshotFolder(std::filesystem::path folder);

 Q_SIGNALS:
  // The first frame that holds a screen has been drawn (swapped).
  void screenDrawn(const QString& name);

 private:
  void onScreenShown(const QString& name);

  Options options_;
  Log& log_;
  platform::Clock& clock_;
  std::unique_ptr<QQuickView> window_;
  std::unique_ptr<QtScreenHost> screens_;
  std::unique_ptr<QtWebView> webView_;
  std::unique_ptr<QtListItemPool> listItems_;
  QtVideoPlayerFactory video_;
  QtAudioPlayer audio_;
  std::unique_ptr<QtFrameLoop> loop_;
  FrameSource source_;
  std::filesystem::path screenshotFolder_;
  QString awaitingDraw_;
  // Screens shown so far (the awaited one is the latest); the latest of them
  // that a synchronised frame held; and what the last swapped frame held. A
  // frame synchronised before the screen showed may still be swapped after
  // it: that is not its drawing.
  std::atomic<int> screensShown_{0};
  std::atomic<int> heldBySync_{0};
  std::atomic<int> heldBySwap_{0};
  int screenshotCount_ = 0;
};

}  // namespace zaviro::platform
