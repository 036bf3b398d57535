#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/WebView.h"

namespace zaviro::platform {

// A web view without a browser: it records what the screen does with it and
// lets a test (or the headless driver) play the page: page messages and the
// loaded notice are queued and delivered by pump(), once per frame, as a real
// page's would be.
class RecordingWebView final : public WebView {
 public:
  void open(const std::string& pagePath) override;
  bool isOpen() const override { return open_; }
  void runScript(const std::string& code) override;
  void clearCache() override { ++cacheClears_; }
  void close() override;
  void setMessageHandler(std::function<void(const std::string&)> handler) override {
    messageHandler_ = std::move(handler);
  }
  void setLoadedHandler(std::function<void()> handler) override {
    loadedHandler_ = std::move(handler);
  }

  // The page's side.
  void sendFromPage(const std::string& message) { inbox_.push_back(message); }
  void finishLoading() { loadPending_ = true; }
  // Delivers what the page sent since the last frame.
  void pump();

  void setScriptObserver(std::function<void(const std::string&)> observer) {
    scriptObserver_ = std::move(observer);
  }
  const std::vector<std::string>& scripts() const { return scripts_; }
  const std::string& page() const { return page_; }
  int cacheClears() const { return cacheClears_; }

 private:
  bool open_ = false;
  bool loadPending_ = false;
  std::string page_;
  int cacheClears_ = 0;
  std::vector<std::string> scripts_;
  std::deque<std::string> inbox_;
  std::function<void(const std::string&)> messageHandler_;
  std::function<void()> loadedHandler_;
  std::function<void(const std::string&)> scriptObserver_;
};

}  // namespace zaviro::platform
