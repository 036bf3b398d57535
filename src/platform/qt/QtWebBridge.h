#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace zaviro::platform {

// The one object a page sees over the web channel: its send(message) lands
// here. Nothing else of the host is published to the page. The channel
// publishes every member QObject has; the two a page could act with are
// shadowed here, so a page can neither rename the bridge nor have it deleted.
class QtWebBridge final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString objectName READ bridgeName CONSTANT)

 public:
  explicit QtWebBridge(std::function<void(const QString&)> onMessage, QObject* parent = nullptr)
      : QObject(parent), onMessage_(std::move(onMessage)) {}

  Q_INVOKABLE void receive(const QString& message) { onMessage_(message); }
  // The host owns the bridge for the view's whole life.
  Q_INVOKABLE void deleteLater() {}

  QString bridgeName() const { return QStringLiteral("zaviroHost"); }

 private:
  std::function<void(const QString&)> onMessage_;
};

}  // namespace zaviro::platform
