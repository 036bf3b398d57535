/*
 * Judges whether the server can be reached, by its address first and by Qt's network information
 * second. The constructor loads a backend if the process has none yet, and internetReachable()
 * asks the shared instance afresh on each call. Doubt counts as reachable: only a reported
 * Disconnected gives false.
 */
#include "platform/qt/QtDevice.h"

#include <QHostAddress>
#include <QNetworkInformation>
#include <QUrl>

namespace zaviro::platform {

QtDevice::QtDevice(std::function<std::string()> serverAddress,
                   std::function<std::string()> uniqueId, Log& log)
    : serverAddress_(std::move(serverAddress)), uniqueId_(std::move(uniqueId)), log_(log) {
  haveBackend_ =
      QNetworkInformation::instance() != nullptr ||
      QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
  if (!haveBackend_) log_.line("No network information backend: reachability is assumed");
}

bool QtDevice::isLoopbackAddress(const std::string& url) {
  const QUrl parsed(QString::fromStdString(url));
  const QString host = parsed.host();
  if (host.isEmpty()) return false;
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  // Parses literal addresses without any name lookup; a host name other than localhost gives a
  // null address and so false.
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

bool QtDevice::internetReachable() {
  if (serverAddress_ && isLoopbackAddress(serverAddress_())) return true;
  const auto* info = QNetworkInformation::instance();
  if (info == nullptr) return true;
  switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
      return false;
    case QNetworkInformation::Reachability::Unknown:
    // Local and Site pass too, as a server on the same network needs no internet.
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
      return true;
  }
  return true;
}

}  // namespace zaviro::platform
