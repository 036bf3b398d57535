#include "qotd/QuestionOfTheDay.h"

#include <charconv>

#include "api/Endpoints.h"
#include "core/ScreenNames.h"
#include "core/requests/WebRequests.h"
#include "database/DatabaseManager.h"
#include "wire/JsonMapper.h"

namespace zaviro::qotd {

namespace {

namespace Status = wire::Enumerations::WebRequestStatusList;
namespace Reason = wire::Enumerations::WebRequestReasonList;

// The option id of an "option-<id>[-...]" message; nullopt when the piece is
// not a 32-bit integer.
std::optional<std::int32_t> optionIdOf(const std::string& message) {
  std::size_t dash = message.find('-');
  if (dash == std::string::npos) return std::nullopt;
  std::size_t end = message.find('-', dash + 1);
  std::string piece =
      message.substr(dash + 1, end == std::string::npos ? std::string::npos : end - dash - 1);
  std::int32_t value = 0;
  const char* first = piece.data();
  const char* last = piece.data() + piece.size();
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (piece.empty() || ec != std::errc() || ptr != last) return std::nullopt;
  return value;
}

// The stored question belongs to this user's stored reply when the reply is
// one of its options (option ids are unique across items).
bool holdsOption(const wire::ItemForQuestionOfTheDayResponse& item, std::int64_t option) {
  return option != 0 && (item.Option1Id == option || item.Option2Id == option ||
                         item.Option3Id == option || item.Option4Id == option);
}

// The option the answer marks as right; 0 when it marks none (a server that
// keeps the right option to itself).
std::int64_t rightOptionOf(const wire::ExamAssessmentItemResponse& answer) {
  if (!answer.nAssessmentItemOption) return 0;
  for (const auto& option : *answer.nAssessmentItemOption) {
    if (option.IsAnswer) return option.Id;
  }
  return 0;
}

}  // namespace

QuestionOfTheDay::QuestionOfTheDay(core::Context& context) : Controller(context) {
  bind("onReadyQuestionOfTheDay", [this] { onReadyQuestionOfTheDay(); });
  bind("browserAction", [this] { browserAction(); });
  bind("setOption", [this](const Args& a) { setOption(core::argAsInteger(a, 0)); });
  bind("backButton", [this] { leave(); });
}

void QuestionOfTheDay::opened() {
  auto& view = ctx.platform.webView;
  browserAction();
  view.setMessageHandler(whileAlive([this](const std::string& m) { onPageMessage(m); }));
  view.setLoadedHandler(whileAlive([this] { onReadyQuestionOfTheDay(); }));
  view.open(PagePath);
}

void QuestionOfTheDay::browserAction() {
  ctx.platform.webView.clearCache();
  if (ctx.platform.webView.isOpen()) ctx.platform.webView.close();
}

void QuestionOfTheDay::callPage(const std::string& code) {
  if (ctx.platform.webView.isOpen()) ctx.platform.webView.runScript(code);
}

void QuestionOfTheDay::onReadyQuestionOfTheDay() {
  try {
    const wire::UserLoginInfo* login = global().signedInLogin();
    if (login == nullptr) return;
    db::DatabaseManager dm(ctx.platform, global());
    auto attempt = dm.getQuestionOfTheDayAttempt(login->UserProfileId);
    // An answer from an earlier day gives way to the new day's question.
    auto date = attempt ? dm.getQuestionOfTheDayReplyDate(login->UserProfileId) : std::nullopt;
    bool today = date && *date == ctx.platform.device.localDate();
    if (attempt && today) {
      auto item = dm.getItemForQuestionOfTheDay();
      // Another user's later answer may have replaced the device's stored
      // question: then this user's reply is not paired with it.
      if (item && holdsOption(*item, attempt->ReplyOptionId)) {
        callPage("displayItemSingleViewOnly(" + wire::toJson(*item) + "," +
                 std::to_string(attempt->ReplyOptionId) + ")");
        if (ctx.platform.device.internetReachable()) spawn(fetchVerdict(attempt->ReplyOptionId));
        return;
      }
    }
    spawn(fetchQuestion());
  } catch (const std::exception& e) {
    log().line(std::string("onReadyQuestionOfTheDay: ") + e.what());
  }
}

core::Task<> QuestionOfTheDay::fetchQuestion() {
  if (!ctx.platform.device.internetReachable()) {
    callPage("showInternetDisConnectivity()");
    co_return;
  }
  const wire::UserLoginInfo* login = global().signedInLogin();
  if (login == nullptr) co_return;
  core::WebRequests requests(ctx);
  std::string url = api::Endpoints(global().serverAddress()).questionOfTheDay(login->UserProfileId);
  auto answer = co_await requests.awaited<wire::ExamAssessmentItemResponse>(
      core::WebRequests::get(std::move(url)));
  if (!answer) {
    // Left without a call the page would say "loading" for ever.
    log().line("Question of the day: the answer cannot be read");
    callPage("showInternetDisConnectivity()");
    co_return;
  }
  currentQuestion_ = *answer;
  if (answer->Status != Status::Success || answer->Reason != Reason::Success) co_return;
  std::string json = wire::toJson(*answer);
  if (answer->nAssessmentItemId == 0) {
    callPage("showQODNotFound()");
  } else if (answer->ReplyId != 0) {
    callPage("displayItemSingleReadOnly(" + json + ")");
  } else {
    callPage("displayItemSingle(" + json + ")");
  }
}

core::Task<> QuestionOfTheDay::fetchVerdict(std::int64_t reply) {
  const wire::UserLoginInfo* login = global().signedInLogin();
  if (login == nullptr) co_return;
  core::WebRequests requests(ctx);
  auto answer = co_await requests.awaited<wire::ExamAssessmentItemResponse>(core::WebRequests::get(
      api::Endpoints(global().serverAddress()).questionOfTheDay(login->UserProfileId)));
  // Only the server's record of this same reply can say whether it was right.
  if (!answer || answer->Status != Status::Success || answer->ReplyId != reply) co_return;
  const std::int64_t right = rightOptionOf(*answer);
  if (right != 0) callPage("showAnswerVerdict(" + std::to_string(right) + ")");
}

core::Task<> QuestionOfTheDay::submitReply() {
  if (!ctx.platform.device.internetReachable()) {
    callPage("showInternetDisConnectivity()");
    co_return;
  }
  // Nothing fetched in this visit, already saved, or a reply on its way.
  if (!currentQuestion_ || submitting_) co_return;
  const wire::UserLoginInfo* login = global().signedInLogin();
  if (login == nullptr) co_return;
  wire::QuestionOfTheDayAttemptRequest request;
  request.UserProfileId = login->UserProfileId;
  request.QuestionOfTheDayId = currentQuestion_->QuestionOfTheDayId;
  request.nAssessmentItemId = currentQuestion_->nAssessmentItemId;
  request.ReplyOptionId = replyOptionId;
  request.ReplyDate = ctx.platform.device.localDate();
  request.CatExamModuleId = login->CatExamModuleId;

  submitting_ = true;
  core::WebRequests requests(ctx);
  auto answer = co_await requests.awaited<wire::ExamAssessmentItemResponse>(core::WebRequests::post(
      api::Endpoints(global().serverAddress()).saveQuestionOfTheDay(), wire::toJson(request)));
  submitting_ = false;
  if (!answer || answer->Status != Status::Success || !currentQuestion_) co_return;

  db::DatabaseManager dm(ctx.platform, global());
  dm.insertQuestionOfTheDayAttempt(request);
  wire::ItemForQuestionOfTheDayRequest item;
  if (currentQuestion_->nAssessmentQuestion) {
    item.Question = currentQuestion_->nAssessmentQuestion->RtfQuestion;
  }
  if (currentQuestion_->nAssessmentItemStem) {
    item.Stem = currentQuestion_->nAssessmentItemStem->RtfStem;
  }
  if (currentQuestion_->nAssessmentItemOption) {
    const auto& options = *currentQuestion_->nAssessmentItemOption;
    std::string* texts[] = {&item.Option1Text, &item.Option2Text, &item.Option3Text,
                            &item.Option4Text};
    std::int64_t* ids[] = {&item.Option1Id, &item.Option2Id, &item.Option3Id, &item.Option4Id};
    for (std::size_t i = 0; i < 4 && i < options.size(); ++i) {
      *texts[i] = options[i].OptionRtfText;
      *ids[i] = options[i].Id;
    }
  }
  dm.insertItemForQuestionOfTheDay(item);
  // The saved answer tells which option was right; the page then shows the
  // student's choice against it. Without that the page only says it is saved.
  std::int64_t right = rightOptionOf(*answer);
  if (right == 0) right = rightOptionOf(*currentQuestion_);
  currentQuestion_.reset();
  const std::int64_t sent = replyOptionId;
  replyOptionId = 0;
  callPage(right != 0
               ? "savedSuccessfulQOD(" + std::to_string(right) + "," + std::to_string(sent) + ")"
               : std::string("savedSuccessfulQOD()"));
}

void QuestionOfTheDay::onPageMessage(const std::string& message) {
  if (message == "submit") {
    spawn(submitReply());
  } else if (message.find("option-") != std::string::npos) {
    if (auto id = optionIdOf(message)) replyOptionId = *id;
  } else if (message == "submitSuccess" || message == "backButton") {
    leave();
  }
}

void QuestionOfTheDay::leave() {
  browserAction();
  std::string previous =
      global().QueastionOfTheDayPreviousScene.value_or(core::screens::ZaviroExams);
  ctx.platform.screens.open(previous);
}

}  // namespace zaviro::qotd
