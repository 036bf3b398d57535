#pragma once

#include "core/Controller.h"

namespace zaviro::core {

// Plays the packaged help sound "01" once at volume 0.8 on screens that carry
// the element "HelpAudio".
class HelpAudioController final : public Controller {
 public:
  static constexpr const char* Name = "HelpAudioController";
  explicit HelpAudioController(Context& ctx) : Controller(ctx) {}
  void opened() override;
};

}  // namespace zaviro::core
