/*
 * Starts a sound when the screen opens, with an element's presence as the switch.
 */
#include "core/HelpAudioController.h"

namespace zaviro::core {

void HelpAudioController::opened() {
  if (find("HelpAudio") == nullptr) return;
  ctx.platform.audio.playOnce(ctx.platform.files.audioResource("01").string(), 0.8);
}

}  // namespace zaviro::core
