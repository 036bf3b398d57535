#pragma once

#include <string>

#include "core/Controller.h"
#include "server/WebRequests.h"

namespace zaviro::stages {

// The screen between opening a level and its exam: how long the level lasts
// or how much of an interrupted attempt is left, and the attempt start on
// the server before the exam screen opens.
class StartExam_Controller final : public core::Controller {
 public:
  explicit StartExam_Controller(core::Context& ctx);
  void opened() override;
  void backPressed() override { BackFromStartScene(); }

  void StartExam();
  void BackFromStartScene();
  bool InternetAvailable();
  void DisplayMessage(const std::string& detail, const std::string& heading);
  core::Task<> ProcessStartExamRequest();

 private:
  void openExam();
  server::WebRequests::Screen requestScreen();
};

}  // namespace zaviro::stages
