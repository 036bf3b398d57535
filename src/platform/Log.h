#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zaviro::platform {

// The plain text log: one free-form line per event, plain or warning.
class Log {
 public:
  struct Entry {
    bool warning = false;
    std::string text;
  };

  virtual ~Log() = default;
  virtual void write(bool warning, std::string_view text) = 0;

  void line(std::string_view text) { write(false, text); }
  void warning(std::string_view text) { write(true, text); }
};

// Keeps every line in memory (tests read them back) and passes each on to an
// optional observer (the headless driver's event stream, stderr).
class MemoryLog final : public Log {
 public:
  void write(bool warning, std::string_view text) override;
  const std::vector<Entry>& entries() const { return entries_; }
  bool contains(std::string_view needle) const;
  void clear() { entries_.clear(); }
  void setObserver(std::function<void(const Entry&)> observer) { observer_ = std::move(observer); }

 private:
  std::vector<Entry> entries_;
  std::function<void(const Entry&)> observer_;
};

}  // namespace zaviro::platform
