#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/ScreenHost.h"
#include "platform/qt/QtElement.h"
#include "platform/qt/QtIncubationController.h"
#include "platform/qt/QtScreenLoad.h"

class QQmlComponent;
class QQmlEngine;
class QQmlIncubator;
class QQuickItem;
class QQuickWindow;

namespace zaviro::platform {

// Screens as QML files: screen "X" is <screens folder>/X.qml, made into the
// screen layer of the window when it opens. Elements are the screen's items
// found by objectName (or by a name listed in an item's `elementAliases`).
// Clickable components call tapped() on this object, which QML sees as the
// context property "zaviroHost".
class QtScreenHost final : public QObject, public ScreenHost {
  Q_OBJECT
  Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
  // True while a loaded page lies over the screen: what the screen shows
  // beneath is then out of sight and out of the accessibility tree.
  Q_PROPERTY(bool pageShown READ pageShown NOTIFY pageShownChanged)

 public:
  // An argument written as this in a layout stands for the current screen's
  // name (shared components cannot know the screen they sit on).
  static constexpr const char* kScreenArgument = "$screen";

  QtScreenHost(QQmlEngine& engine, QQuickWindow& window, QQuickItem& screenLayer,
               std::filesystem::path screensFolder, Log& log, QObject* parent = nullptr);
  ~QtScreenHost() override;

  void setListener(ScreenListener* listener) override { listener_ = listener; }
  std::string currentScreen() const override { return current_; }
  bool hasScreen(std::string_view name) const override;
  void open(const std::string& name) override;
  std::shared_ptr<ScreenLoad> loadInBackground(const std::string& name) override;
  Element* find(std::string_view name) override;
  // The element of an item just made on the current screen (a list item),
  // registered under its objectName without searching the screen for it.
  Element* adopt(QObject* object);
  void setLandscapeLeft() override;
  void update() override;

  // How long each frame may spend making a background screen (4 ms unless
  // told): the frame loop gives it the share of its frame it can spare.
  void setBuildSlice(int milliseconds) { buildSliceMs_ = std::max(1, milliseconds); }
  // True while a screen change or a background load needs frames.
  bool busy() const;
  // Called whenever something outside a frame may have given tasks work.
  void setWake(std::function<void()> wake) { wake_ = std::move(wake); }
  // The text of a resource-file label, ready to show ("N/A" when missing).
  void setLabelProvider(std::function<std::string(const std::string& key)> provider) override {
    labelProvider_ = std::move(provider);
    labels_.clear();
  }
  // Told of every screen change before the old screen is closed.
  void addChangeObserver(std::function<void(const std::string& next)> observer) {
    changeObservers_.push_back(std::move(observer));
  }
  QQuickItem* currentRoot() const;
  QQmlEngine& engine() const { return engine_; }
  // Compiles every screen in the engine's loader thread, so that the first
  // opening of each only makes its items (later openings reuse the same
  // compiled screen).
  void prepareScreens();
  // Whether every screen prepareScreens began has finished compiling, and
  // how many of them compiled without an error.
  bool screensPrepared() const;
  int screensReady() const;
  // Makes one instance of each named screen in the background slices and
  // keeps it outside the window, never shown: the first real opening then
  // finds what only a first instance pays for (the types' caches, compiled
  // bindings, fonts) done, and every opening finds the screen's pictures
  // drawn (the picture cache keeps only a little of what nothing shows). A
  // screen opened or loaded meanwhile goes first.
  void makeAhead(const std::vector<std::string>& names);
  // Whether every screen makeAhead was given has been made (or failed).
  bool madeAhead() const { return ahead_.empty(); }
  int revision() const { return revision_; }
  bool pageShown() const { return pageShown_; }
  // Every text of every screen grows by `scale` (1 to 2); where its box
  // cannot hold it, it is fitted, never below its size at 1. A text sized
  // by its content grows as far as the screen has room for it.
  void setTextScale(double scale);
  double textScale() const { return textScale_; }
  void scaleTexts(QQuickItem* item);
  void setPageShown(bool shown);

  // --- QML side ---
  Q_INVOKABLE void tapped(const QString& objectName, const QString& action,
                          const QVariantList& args);
  Q_INVOKABLE QString localized(const QString& key, int revision) const;
  // The back key that nothing on the screen or page took.
  Q_INVOKABLE void back();

 Q_SIGNALS:
  void revisionChanged();
  void pageShownChanged();
  // After the listener has heard of the new screen.
  void screenShown(const QString& name);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Background;
  struct Ahead;

  std::filesystem::path fileFor(std::string_view name) const;
  QQuickItem* build(const std::string& name);
  void advanceBackground();
  void advanceAhead();
  void dropBackground();
  void change(QQuickItem* next, const std::string& name);
  bool moveFocusWithin(QQuickItem* trap, bool forward);
  // Sizes the current screen's free texts again once events are handled
  // (after a text, its size or its visibility changed).
  void scheduleGrowth();
  // Scrolls the list or map that holds the keyboard's control to show it.
  void revealFocus();
  void logErrors(const std::string& name, const QList<class QQmlError>& errors);
  void wake() {
    if (wake_) wake_();
  }

  QQmlEngine& engine_;
  QQuickWindow& window_;
  QQuickItem& layer_;
  std::filesystem::path screensFolder_;
  Log& log_;
  ScreenListener* listener_ = nullptr;
  QtIncubationController incubation_;

  std::string current_;
  QPointer<QQuickItem> root_;
  std::map<QObject*, std::unique_ptr<QtElement>> elements_;
  std::map<std::string, QtElement*, std::less<>> names_;

  std::optional<std::string> pendingOpen_;
  std::unique_ptr<Background> background_;
  std::vector<std::unique_ptr<QQmlComponent>> prepared_;
  std::vector<std::unique_ptr<Ahead>> ahead_;
  std::vector<std::unique_ptr<QObject>> made_;

  int buildSliceMs_ = 4;
  int revision_ = 0;
  bool pageShown_ = false;
  double textScale_ = 1.0;
  bool growing_ = false;
  bool growthQueued_ = false;
  bool delivering_ = false;
  std::function<void()> wake_;
  std::function<std::string(const std::string&)> labelProvider_;
  // The labels looked up since the screen last changed: every label of the
  // new screen (and of what is kept made ahead) is asked for again when the
  // revision moves, and each key is shaped once per revision.
  mutable std::map<QString, QString> labels_;
  mutable int labelsRevision_ = -1;
  std::vector<std::function<void(const std::string&)>> changeObservers_;
};

}  // namespace zaviro::platform
