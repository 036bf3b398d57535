#include "platform/qt/QtVideoPlayerFactory.h"

#include <QVideoSink>
#include <algorithm>

#include "platform/qt/QtElement.h"
#include "platform/qt/QtVideoPlayer.h"

namespace zaviro::platform {

std::unique_ptr<VideoPlayer> QtVideoPlayerFactory::create(Element* surface) {
  QVideoSink* sink = nullptr;
  if (auto* element = dynamic_cast<QtElement*>(surface); element != nullptr && element->object()) {
    // A VideoSurface publishes the sink of its video output.
    sink = element->object()->property("videoSink").value<QVideoSink*>();
    if (sink == nullptr) log_.warning("Element " + element->name() + " cannot show video");
  }
  return std::make_unique<QtVideoPlayer>(*this, sink);
}

void QtVideoPlayerFactory::detach(QtVideoPlayer* player) {
  players_.erase(std::remove(players_.begin(), players_.end(), player), players_.end());
}

void QtVideoPlayerFactory::deliver() {
  // A handler may destroy a player: walk a copy and skip those gone.
  const auto players = players_;
  for (QtVideoPlayer* player : players) {
    if (std::find(players_.begin(), players_.end(), player) != players_.end()) player->deliver();
  }
}

bool QtVideoPlayerFactory::hasPending() const {
  return std::any_of(players_.begin(), players_.end(),
                     [](const QtVideoPlayer* p) { return p->hasPending(); });
}

}  // namespace zaviro::platform
