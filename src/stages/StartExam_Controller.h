#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/Controller.h"
#include "core/requests/WebRequests.h"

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

  // The four lines about the level: the start and end stages' own sentence,
  // as one paragraph, or a subject level's words about its subject.
  static std::array<std::string, 4> introduction(std::int64_t levelId, const std::string& subject);

 private:
  void openExam();
  core::WebRequests::Screen requestScreen();
};

}  // namespace zaviro::stages
