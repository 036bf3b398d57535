#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/Controller.h"
#include "wire/GameRecords.h"

namespace zaviro::qotd {

// The question-of-the-day screen: the day's question on its local page,
// answered once; the answer and the question are kept on the device so that
// a later visit the same day shows them read-only without the network.
class QuestionOfTheDay final : public core::Controller {
 public:
  static constexpr const char* PagePath = "/Conduction/QuestionOfTheDay.html";

  explicit QuestionOfTheDay(core::Context& ctx);

  void opened() override;
  void backPressed() override { leave(); }

  void onReadyQuestionOfTheDay();
  void browserAction();
  void setOption(std::int64_t optId) { replyOptionId = optId; }
  void onPageMessage(const std::string& message);

  std::int64_t chosenOption() const { return replyOptionId; }

 private:
  core::Task<> fetchQuestion();
  core::Task<> submitReply();
  // The right option of a stored answer, asked of the server while the stored
  // copy shows: the device keeps only the options and the reply.
  core::Task<> fetchVerdict(std::int64_t reply);
  void leave();
  void callPage(const std::string& code);

  std::int64_t replyOptionId = 0;
  std::optional<wire::ExamAssessmentItemResponse> currentQuestion_;
  bool submitting_ = false;
};

}  // namespace zaviro::qotd
