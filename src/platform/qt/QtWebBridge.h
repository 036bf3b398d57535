#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace zaviro::platform {

// The one object a page sees over the web channel: its send(message) lands
// here. Nothing else of the host is published to the page. The channel
// publishes every member QObject has: objectName is shadowed read-only here,
// so a page cannot rename the bridge; deleteLater the channel itself refuses
// for a registered object.
class QtWebBridge final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString objectName READ bridgeName CONSTANT)

 public:
  explicit QtWebBridge(std::function<void(const QString&)> onMessage, QObject* parent = nullptr)
      : QObject(parent), onMessage_(std::move(onMessage)) {}

  Q_INVOKABLE void receive(const QString& message) { onMessage_(message); }
  QString bridgeName() const { return QStringLiteral("zaviroHost"); }

 private:
  std::function<void(const QString&)> onMessage_;
};

}  // namespace zaviro::platform
