/*
 * Runs HTTP requests as coroutines and brings their outcome back as an Answer or in a shared
 * FormRequest. The polled and form patterns take their wait limit from GlobalData and drive the
 * loader and slider they are given, either of which may be null; the awaited pattern touches no
 * screen element. Messages go through showMessage, which shapes the text and passes it to the
 * screen's callback. The templates in the header build on these tasks to turn an answer into a
 * typed record.
 */
#include "core/requests/WebRequests.h"

#include "core/Context.h"
#include "core/DisplayUserMessage_Controller.h"
#include "core/GlobalData.h"
#include "core/requests/ReasonCodes.h"
#include "platform/Device.h"
#include "platform/Element.h"
#include "platform/Log.h"
#include "platform/TextShaper.h"
#include "wire/Enumerations.h"

namespace zaviro::core {

namespace {

using core::MessageTexts;

void setSlider(platform::Element* slider, double value) {
  if (slider != nullptr) slider->setValue(value);
}

}  // namespace

WebRequests::WebRequests(core::Context& context)
    : WebRequests(context.global, context.platform.http, context.platform.log,
                  context.platform.shaper, context.platform.device, &context.platform.credentials) {
}

WebRequests::Screen WebRequests::screenOf(core::Context& ctx) {
  Screen screen;
  screen.AsyncLoader = ctx.platform.screens.find("AsyncLoader");
  screen.SceneLoadingBar = ctx.platform.screens.find("SceneLoadingBar");
  // The callback is set only when the dialog exists, because InternetAvailable and showMessage
  // read an unset callback as having nowhere to show text. It holds ctx by reference, so the
  // Screen must not be used after ctx is gone.
  if (ctx.platform.screens.find("MessageDialoge") != nullptr) {
    screen.showMessage = [&ctx](const std::string& heading, const std::string& text) {
      core::DisplayUserMessage_Controller::show(ctx, text, heading, false);
    };
  }
  return screen;
}

platform::HttpRequestSpec WebRequests::get(std::string url) {
  return platform::HttpRequestSpec{platform::HttpMethod::Get, std::move(url), "", {}};
}

platform::HttpRequestSpec WebRequests::post(std::string url, std::string json) {
  return platform::HttpRequestSpec{platform::HttpMethod::Post,
                                   std::move(url),
                                   std::move(json),
                                   {{"Content-Type", "application/json"}}};
}

void WebRequests::answerUnreadableLog() const {
  log_->warning("The server's answer was empty or could not be read");
}

// Writes the log line even when the screen has no dialog. The awaited pattern calls only the
// logging half, since it shows nothing.
void WebRequests::answerUnreadable(const Screen& screen) const {
  answerUnreadableLog();
  showMessage(screen, MessageTexts::Alert_Dialog_Heading,
              MessageTexts::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE);
}

// Callers pass unshaped text, as shaping happens here and should not be applied twice. The shaping
// choice affects the text alone; the heading takes the default form.
void WebRequests::showMessage(const Screen& screen, std::string_view heading, std::string_view text,
                              Shaping shaping) const {
  if (!screen.showMessage) return;
  const std::string shapedText = shaping == Shaping::WithTashkeel
                                     ? shaper_->displayWithTashkeel(text)
                                     : shaper_->display(text);
  screen.showMessage(shaper_->display(heading), shapedText);
}

// Uses the general table, so a screen's own texts or its list of told codes play no part here.
bool WebRequests::showReasonMessage(std::int32_t reason, const Screen& screen) const {
  const std::string* text = ReasonCodes::messageFor(reason);
  if (text == nullptr) return false;
  showMessage(screen, MessageTexts::Alert_Dialog_Heading, *text);
  return true;
}

bool WebRequests::InternetAvailable(const Screen& screen, platform::Element* panel,
                                    Shaping shaping) const {
  // The panel stays visible after a successful check, and hiding it then is left to the caller;
  // only the offline path hides it here.
  platform::setVisible(panel, true);
  if (device_->internetReachable()) return true;
  platform::setVisible(panel, false);
  if (!screen.showMessage) return true;  // nowhere to say it: let the request run
  showMessage(screen, MessageTexts::Alert_Dialog_Heading,
              MessageTexts::NO_INTERNET_CONNECTION_AVAILABLE_MESSAGE, shaping);
  return false;
}

core::Task<WebRequests::Answer> WebRequests::pollTask(WebRequests self,
                                                      platform::HttpRequestSpec spec,
                                                      Screen screen) {
  platform::setVisible(screen.AsyncLoader, true);
  setSlider(screen.SceneLoadingBar, 0);
  std::unique_ptr<platform::HttpRequest> request = self.http_->send(spec);
  // The raw pointer is valid for the whole task because request, its owner, lives in the same
  // coroutine frame.
  platform::HttpRequest* inFlight = request.get();

  Answer answer;
  std::int32_t polls = 0;
  while (!inFlight->isDone()) {
    // The limit counts waits, not clock time: with a limit of 30 and no answer, thirty waits of up
    // to one second run and the next pass times out. The loop condition comes first, so an answer
    // that arrives during the last wait still counts.
    if (polls >= self.global_->APIServerRequestWaitTime) {
      answer.timedOut = true;
      break;
    }
    setSlider(screen.SceneLoadingBar, inFlight->progress());
    ++polls;
    // A poll ends early when the answer arrives: it is acted on in that frame.
    co_await core::waitUntilOrSeconds([inFlight] { return inFlight->isDone(); }, 1.0);
  }
  if (answer.timedOut) {
    self.showMessage(screen, MessageTexts::Alert_Dialog_Heading,
                     MessageTexts::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE);
  }
  if (screen.hideLoaderWhenAnswered) platform::setVisible(screen.AsyncLoader, false);
  // The results are copied out by value, since inFlight must not be used once this coroutine ends.
  answer.text = inFlight->text();
  answer.error = inFlight->error();
  answer.statusCode = inFlight->statusCode();
  answer.sessionToken = inFlight->header(api::SignedHttpClient::kTokenHeader);
  co_return answer;  // the request goes with this frame: a late answer is dropped
}

core::Task<WebRequests::Answer> WebRequests::awaitTask(WebRequests self,
                                                       platform::HttpRequestSpec spec) {
  std::unique_ptr<platform::HttpRequest> request = self.http_->send(spec);
  platform::HttpRequest* inFlight = request.get();
  co_await core::waitUntil([inFlight] { return inFlight->isDone(); });
  co_return Answer{inFlight->text(), inFlight->error(), inFlight->statusCode(), false,
                   inFlight->header(api::SignedHttpClient::kTokenHeader)};
}

// For a request that was given up, the text is empty, the status is 0 and the error holds the
// reason. timedOut stays false, so a form timeout is recognised by its error.
WebRequests::Answer WebRequests::answerOf(const FormRequest& data) {
  return Answer{data.text(), data.error(), data.statusCode(), false,
                data.header(api::SignedHttpClient::kTokenHeader)};
}

std::shared_ptr<FormRequest> WebRequests::GetRequestToProcess(const std::string& ServerURLToProcess,
                                                              const std::string& JsonToProcess,
                                                              std::int32_t RequestType) {
  namespace Types = wire::Enumerations::WebAPIRequestTypes;
  switch (RequestType) {
    case Types::GET:
      return std::make_shared<FormRequest>(get(ServerURLToProcess));
    case Types::POST:
      return std::make_shared<FormRequest>(post(ServerURLToProcess, JsonToProcess));
    default:
      return nullptr;
  }
}

core::Task<> WebRequests::waitForRequestTask(WebRequests self, std::shared_ptr<FormRequest> data,
                                             platform::Element* AsyncLoader,
                                             platform::Element* SceneLoadingBar) {
  // A null request returns before the completion flag is touched, so the flag keeps its earlier
  // value.
  if (data == nullptr) co_return;
  platform::setVisible(AsyncLoader, true);
  // Lowered before sending, so that a true left by an earlier request is not taken for this one's
  // end.
  self.global_->WWWWRequestCompleated = false;
  data->send(*self.http_);
  // Bounded like a polled request: a server that accepts and never answers
  // (or answers a byte at a time) must not hold the loader over the screen.
  const std::int32_t limit = self.global_->APIServerRequestWaitTime;
  // A clock deadline is used because this loop wakes every frame, where counting passes would
  // depend on the frame rate. With a limit of 30, a request sent at second 5 is given up at the
  // first frame from second 35 on.
  const platform::Micros deadline = co_await core::currentTime() + platform::secondsToMicros(limit);
  while (!data->isDone()) {
    if (co_await core::currentTime() >= deadline) {
      // Giving up drops the transfer and makes error() return this reason, so the warning branch
      // below logs it.
      data->giveUp("no answer within " + std::to_string(limit) + " seconds");
      break;
    }
    setSlider(SceneLoadingBar, data->progress());
    co_await core::nextFrame();
  }
  platform::setVisible(AsyncLoader, false);
  self.global_->WWWWRequestCompleated = true;
  // A failure is only logged here; formRecord judges the answer afterwards and picks the message
  // for the user.
  if (!data->error().empty()) {
    self.log_->warning("There was an error sending request: " + data->error());
  } else {
    self.log_->line("Request completed (HTTP " + std::to_string(data->statusCode()) + ")");
  }
}

// The request is shared with the caller, which reads the outcome from its own pointer once this
// task has finished.
core::Task<> WebRequests::formTask(WebRequests self, std::shared_ptr<FormRequest> data,
                                   Screen screen) {
  // WaitForRequest raises WWWWRequestCompleated as it ends, and nothing runs
  // between its end and this task's going on: there is nothing more to wait for.
  co_await self.WaitForRequest(data, screen.AsyncLoader, screen.SceneLoadingBar);
}

// Used when a form request ends in a transport error without a record; unlike answerUnreadable it
// adds no log line, as the waiting task has already written one.
void WebRequests::transportError(const Screen& screen) const {
  showMessage(screen, MessageTexts::Error_Dialog_Heading,
              MessageTexts::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE);
}

}  // namespace zaviro::core
