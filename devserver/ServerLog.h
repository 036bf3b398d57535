#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zaviro::devserver {

// One line per event, whole lines only (requests come from many threads).
// Nothing written here may carry a password, a code or an answer body; the
// callers redact before they write.
class ServerLog {
 public:
  using Sink = std::function<void(std::string_view line)>;

  // Lines go to standard output.
  ServerLog();
  explicit ServerLog(Sink sink);

  // Control characters are written escaped ("\x0A"), never raw.
  void line(std::string_view text);
  static std::string printable(std::string_view text);
  // Request lines can be switched off (a quiet server still reports start-up,
  // mail and failures).
  void request(std::string_view text);
  void setRequestLines(bool on) { requestLines_ = on; }
  bool requestLines() const { return requestLines_; }

  // Lines wait until release(), which writes `first` (unless empty) before them.
  void hold();
  void release(std::string_view first);

 private:
  Sink sink_;
  std::mutex mutex_;
  std::atomic<bool> requestLines_{true};
  bool held_ = false;
  std::vector<std::string> waiting_;
};

}  // namespace zaviro::devserver
