#pragma once

#include "core/ScreenRegistry.h"

namespace zaviro::game {

// Which controller serves each screen of the game, and the components every
// screen carries: the one place that knows every controller.
void registerGameScreens(core::ScreenRegistry& registry);

}  // namespace zaviro::game
