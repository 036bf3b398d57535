/*
 * Plays a web page in memory: scripts are kept and shown to an observer, while the page's loaded
 * notice and messages wait until pump() hands them to the screen's handlers.
 */
#include "platform/headless/RecordingWebView.h"

namespace zaviro::platform {

void RecordingWebView::open(const std::string& pagePath) {
  open_ = true;
  page_ = pagePath;
  inbox_.clear();
  loadPending_ = false;
}

void RecordingWebView::runScript(const std::string& code) {
  scripts_.push_back(code);
  if (scriptObserver_) scriptObserver_(code);
}

void RecordingWebView::close() {
  open_ = false;
  inbox_.clear();
  loadPending_ = false;
  messageHandler_ = nullptr;
  loadedHandler_ = nullptr;
}

void RecordingWebView::pump() {
  if (!open_) return;
  if (loadPending_) {
    loadPending_ = false;
    if (loadedHandler_) {
      // Called through a copy, because the handler may call close(), which empties loadedHandler_
      // while it runs.
      auto handler = loadedHandler_;
      handler();
    }
  }
  while (open_ && !inbox_.empty()) {
    std::string message = std::move(inbox_.front());
    inbox_.pop_front();
    if (messageHandler_) {
      auto handler = messageHandler_;
      handler(message);
    }
  }
}

}  // namespace zaviro::platform
