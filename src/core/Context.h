#pragma once

#include "core/GlobalData.h"
#include "core/Scheduler.h"
#include "core/Task.h"
#include "platform/Platform.h"

namespace zaviro::core {

// What a screen's controller works with: the session state, the platform
// services, the frame loop and the scope its tasks belong to (which ends with
// the screen).
struct Context {
  GlobalData& global;
  platform::Platform& platform;
  Scheduler& scheduler;
  TaskScope& scope;
};

}  // namespace zaviro::core
