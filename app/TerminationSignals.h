#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace zaviro::app {

// Turns SIGTERM, SIGINT and SIGHUP into an orderly quit on the UI thread, so
// that whoever started the program can stop it and nothing is cut off half
// way (the signal handler only writes a byte to a pipe).
class TerminationSignals final : public QObject {
  Q_OBJECT

 public:
  explicit TerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
  ~TerminationSignals() override;

 private:
  std::function<void()> onSignal_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zaviro::app
