#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/WebView.h"
#include "platform/qt/QtWebBridge.h"

class QQmlEngine;
class QQuickItem;

class QQmlComponent;

namespace zaviro::platform {

// The web view on Qt WebEngine. Pages come from the packaged assets folder;
// the host publishes one bridge script to every page, which defines the
// global send(message) over Qt WebChannel. Scripts the host runs call the
// global functions of the page's classic scripts. Messages and the loaded
// notice are queued and handed on between frames (deliver()).
class QtWebView final : public QObject, public WebView {
  Q_OBJECT

 public:
  // `pageComponent` is the QML file of the view item (ui/host/WebPage.qml).
  QtWebView(QQmlEngine& engine, QQuickItem& layer, std::filesystem::path assetsFolder,
            std::filesystem::path pageComponent, Log& log, QObject* parent = nullptr);
  ~QtWebView() override;

  void open(const std::string& pagePath) override;
  // Starts the web engine and compiles the view's component ahead of the
  // first page. Until then (or the first page) the engine is not started:
  // the program's first frame does not wait for it.
  void warmUp();
  bool warm() const;
  bool isOpen() const override { return view_ != nullptr; }
  void runScript(const std::string& code) override;
  void clearCache() override;
  void close() override;
  void setMessageHandler(std::function<void(const std::string&)> handler) override {
    messageHandler_ = std::move(handler);
  }
  void setLoadedHandler(std::function<void()> handler) override {
    loadedHandler_ = std::move(handler);
  }

  // Item images are shown only from this server's origin (and inline).
  void setContentServer(const std::string& address);

  // Hands queued page messages and loaded notices to their handlers.
  void deliver();
  bool hasPending() const { return !events_.empty(); }
  void setWake(std::function<void()> wake) { wake_ = std::move(wake); }
  // Told true when a page has loaded over the screen, false when it closes.
  // Pages are drawn this much larger (the student's text size).
  void setZoom(double zoom) { zoom_ = zoom; }
  void setShownHandler(std::function<void(bool)> handler) { shownHandler_ = std::move(handler); }
  QQuickItem* item() const { return view_.data(); }
  const QObject& bridge() const { return bridge_; }

 private Q_SLOTS:
  void onPageLoaded(bool ok, const QString& url);
  void onPageConsole(const QString& text);

 private:
  struct Event {
    bool loaded = false;
    std::string message;
  };

  void queue(Event event);
  void startEngine();

  QQmlEngine& engine_;
  QQuickItem& layer_;
  std::filesystem::path assetsFolder_;
  std::filesystem::path pageComponent_;
  Log& log_;
  QtWebBridge bridge_;
  QPointer<QQuickItem> view_;
  std::unique_ptr<QQmlComponent> pageTemplate_;
  QUrl page_;
  QString pageFolder_;
  QString contentOrigin_;
  bool loaded_ = false;
  // Whether the profile's HTTP cache may hold anything: a page has been open
  // since it was last cleared, or it lives on disk from an earlier run.
  // Clearing an empty cache wakes the engine's network and cache threads for
  // nothing, and every screen change asks for it.
  bool cacheMayHold_ = true;
  bool engineStarted_ = false;
  bool clearOnStart_ = false;
  std::vector<QString> scriptsBeforeLoad_;
  std::deque<Event> events_;
  std::function<void(const std::string&)> messageHandler_;
  std::function<void()> loadedHandler_;
  std::function<void()> wake_;
  std::function<void(bool)> shownHandler_;
  double zoom_ = 1.0;
  class FileGuard;
  std::unique_ptr<FileGuard> fileGuard_;
};

}  // namespace zaviro::platform
