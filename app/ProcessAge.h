#pragma once

namespace zaviro::app {

// How long this process has existed, from the kernel's record of its start:
// what the first frame is measured against.
class ProcessAge {
 public:
  // Milliseconds since the process started; negative when unknown.
  static double milliseconds();
};

}  // namespace zaviro::app
