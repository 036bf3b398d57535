#pragma once

#include <functional>
#include <string>

namespace zaviro::platform {

// The embedded web view that shows the local exam pages. Page messages and
// the loaded notice are delivered on the UI thread between frames, never from
// inside an I/O callback.
class WebView {
 public:
  virtual ~WebView() = default;
  // Opens a local page of the packaged assets, e.g. "/Conduction/ExamConduction.html".
  virtual void open(const std::string& pagePath) = 0;
  virtual bool isOpen() const = 0;
  virtual void runScript(const std::string& code) = 0;
  virtual void clearCache() = 0;
  virtual void close() = 0;
  virtual void setMessageHandler(std::function<void(const std::string&)> handler) = 0;
  virtual void setLoadedHandler(std::function<void()> handler) = 0;
};

}  // namespace zaviro::platform
