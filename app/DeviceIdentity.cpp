#include "DeviceIdentity.h"

#include <QUuid>

namespace zaviro::app {

namespace {

bool plausible(const std::string& id) {
  if (id.size() < 16 || id.size() > 64) return false;
  for (char c : id) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

const std::string& DeviceIdentity::id() {
  if (!id_.empty()) return id_;
  const auto file = files_.dataFolder() / "device-id";
  if (auto stored = files_.readFile(file)) {
    std::string text = *stored;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (plausible(text)) return id_ = text;
    log_.line("The stored device id is unreadable; a new one is made");
  }
  id_ = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  std::string error;
  if (!files_.writeFile(file, id_ + "\n", error)) {
    log_.warning("Could not keep the device id: " + error);
  }
  return id_;
}

}  // namespace zaviro::app
