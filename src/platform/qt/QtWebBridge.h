#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace zaviro::platform {

// The one object a page sees over the web channel: its send(message) lands
// here. Nothing else of the host is published to the page.
class QtWebBridge final : public QObject {
  Q_OBJECT

 public:
  explicit QtWebBridge(std::function<void(const QString&)> onMessage, QObject* parent = nullptr)
      : QObject(parent), onMessage_(std::move(onMessage)) {}

  Q_INVOKABLE void receive(const QString& message) { onMessage_(message); }

 private:
  std::function<void(const QString&)> onMessage_;
};

}  // namespace zaviro::platform
