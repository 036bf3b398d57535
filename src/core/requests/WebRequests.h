#pragma once

// The three ways a screen talks to the web API server, as tasks of the
// screen's scope (they end where they stand when the screen ends, and the
// request is cancelled with them):
//
//  - polled: loader shown, up to APIServerRequestWaitTime one-second polls
//    (a poll ends early when the answer arrives, so the answer is acted on in
//    the frame it arrives), the not-available message at the limit;
//  - awaited: no loader, waits for the answer however long it takes;
//  - form: a FormRequest of the request built by get or post (or by
//    GetRequestToProcess from a request kind) + WaitForRequest, which shows
//    the loader, follows progress every frame and raises
//    WWWWRequestCompleated as it ends.
//
// Plus what every request screen shares: judging an answer (one rule for
// HTTP error statuses in all three patterns: api/HttpStatusRule.h), the
// messages of reason codes, and the internet check run before a request.
// Answer bodies are never written to the log: account answers carry
// passwords.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "api/HttpStatusRule.h"
#include "api/SignedHttpClient.h"
#include "core/Task.h"
#include "core/requests/FormRequest.h"
#include "platform/HttpClient.h"
#include "wire/JsonMapper.h"

namespace zaviro::platform {
class CredentialStore;
class Device;
class Element;
class Log;
class TextShaper;
}  // namespace zaviro::platform

namespace zaviro::core {

class GlobalData;
struct Context;

class WebRequests {
 public:
  // What a request touches on the calling screen.
  struct Screen {
    platform::Element* AsyncLoader = nullptr;      // may be null
    platform::Element* SceneLoadingBar = nullptr;  // the slider; may be null
    // Shows a message text under a heading in the screen's message dialog;
    // both arrive shaped for display. Unset when the screen has no dialog
    // (then nothing is shown).
    std::function<void(const std::string& heading, const std::string& text)> showMessage;
    // False for screens that hide the loader themselves at the very end.
    bool hideLoaderWhenAnswered = true;
  };

  // How a shown text is shaped: the default form hides diacritics.
  enum class Shaping { Default, WithTashkeel };

  // What came back, for screens that read the body themselves.
  struct Answer {
    std::string text;
    std::string error;  // transport error or "HTTP <status>"; empty otherwise
    long statusCode = 0;
    bool timedOut = false;     // polled only: the wait limit was reached first
    std::string sessionToken;  // a sign-in's "X-Session-Token"; never shown or logged
  };

  // Without `credentials` the session token of a sign-in's answer is not kept.
  WebRequests(core::GlobalData& global, platform::HttpClient& http, platform::Log& log,
              platform::TextShaper& shaper, platform::Device& device,
              platform::CredentialStore* credentials = nullptr)
      : global_(&global),
        http_(&http),
        log_(&log),
        shaper_(&shaper),
        device_(&device),
        credentials_(credentials) {}
  explicit WebRequests(core::Context& context);

  // A GET to `url`; a POST of the UTF-8 JSON text with "Content-Type" set to
  // "application/json".
  // The current screen's loader, loading bar and message dialog, the way
  // every screen that sends requests has them.
  static Screen screenOf(core::Context& ctx);

  static platform::HttpRequestSpec get(std::string url);
  static platform::HttpRequestSpec post(std::string url, std::string json);

  // --- Polled request --------------------------------------------------------
  // The record, or nullopt when the body was empty or unreadable (the
  // not-available message has been shown). The caller judges Reason.
  template <typename T>
  core::Task<std::optional<T>> polled(platform::HttpRequestSpec spec, Screen screen) const {
    return polledRecord<T>(*this, std::move(spec), std::move(screen));
  }
  core::Task<Answer> polledAnswer(platform::HttpRequestSpec spec, Screen screen) const {
    return pollTask(*this, std::move(spec), std::move(screen));
  }

  // --- Awaited request -------------------------------------------------------
  // The record, or nullopt when the body cannot be read as one (nothing is
  // shown: the screen decides).
  template <typename T>
  core::Task<std::optional<T>> awaited(platform::HttpRequestSpec spec) const {
    return awaitedRecord<T>(*this, std::move(spec));
  }
  core::Task<Answer> awaitedAnswer(platform::HttpRequestSpec spec) const {
    return awaitTask(*this, std::move(spec));
  }

  // --- Form request ----------------------------------------------------------
  // A GET of the URL alone or a POST of `JsonToProcess`; null for any other
  // request kind (WebAPIRequestTypes).
  static std::shared_ptr<FormRequest> GetRequestToProcess(const std::string& ServerURLToProcess,
                                                          const std::string& JsonToProcess,
                                                          std::int32_t RequestType);
  // Sends `data`, shows the loader and the progress until it ends, then sets
  // WWWWRequestCompleated and writes one log line. A null request does
  // nothing.
  core::Task<> WaitForRequest(std::shared_ptr<FormRequest> data, platform::Element* AsyncLoader,
                              platform::Element* SceneLoadingBar) const {
    return waitForRequestTask(*this, std::move(data), AsyncLoader, SceneLoadingBar);
  }
  // The whole pattern for the request `spec` (from get or post, sent as it
  // was built): nullopt when the request failed without a readable record
  // (the not-available message under Error_Dialog_Heading) or the body was
  // empty or unreadable (the same message under Alert_Dialog_Heading). A
  // record in an error answer is handed on (HttpStatusRule.h).
  template <typename T>
  core::Task<std::optional<T>> form(platform::HttpRequestSpec spec, Screen screen) const {
    return formRecord<T>(*this, std::move(spec), std::move(screen));
  }

  // --- Shared by request screens ---------------------------------------------
  // What a form request that has ended brought back.
  static Answer answerOf(const FormRequest& data);
  // Reads an answer body as T. An empty (after trimming white space) or
  // unreadable body shows the not-available message and gives nullopt.
  template <typename T>
  std::optional<T> readAnswer(std::string_view body, const Screen& screen) const {
    return readAnswer<T>(Answer{std::string(body), "", 0, false, {}}, screen);
  }
  // The same for a whole answer of the polled pattern: a transport error
  // without a readable record shows the same message (HttpStatusRule.h).
  // A sign-in's or registration's session is kept as for every pattern.
  template <typename T>
  std::optional<T> readAnswer(const Answer& answer, const Screen& screen) const {
    api::JudgedAnswer<T> judged = api::judgeAnswer<T>(answer.text, answer.error);
    if (judged.outcome != api::AnswerOutcome::Record) answerUnreadable(screen);
    keepSession(judged.record, answer.sessionToken);
    return std::move(judged.record);
  }
  // Shows the message of a reason code under Alert_Dialog_Heading; false when
  // the code has none (Success, SameDevice, unknown codes such as 0).
  bool showReasonMessage(std::int32_t reason, const Screen& screen) const;
  // Shapes the heading and the text for display and shows them.
  void showMessage(const Screen& screen, std::string_view heading, std::string_view text,
                   Shaping shaping = Shaping::Default) const;
  // The internet check before a request: shows `panel`; offline, hides it
  // again and, when the screen has a message dialog, shows
  // NO_INTERNET_CONNECTION_AVAILABLE_MESSAGE and answers false. A screen
  // without a dialog is answered true.
  bool InternetAvailable(const Screen& screen, platform::Element* panel = nullptr,
                         Shaping shaping = Shaping::Default) const;

 private:
  void answerUnreadable(const Screen& screen) const;

  // The coroutines take a copy of the service set, never `this`: a
  // WebRequests made for one call may be gone before its task ends.
  static core::Task<Answer> pollTask(WebRequests self, platform::HttpRequestSpec spec,
                                     Screen screen);
  static core::Task<Answer> awaitTask(WebRequests self, platform::HttpRequestSpec spec);
  static core::Task<> waitForRequestTask(WebRequests self, std::shared_ptr<FormRequest> data,
                                         platform::Element* AsyncLoader,
                                         platform::Element* SceneLoadingBar);
  // Sends and waits as the form pattern does (WaitForRequest).
  static core::Task<> formTask(WebRequests self, std::shared_ptr<FormRequest> data, Screen screen);
  void transportError(const Screen& screen) const;

  template <typename T>
  static core::Task<std::optional<T>> polledRecord(WebRequests self, platform::HttpRequestSpec spec,
                                                   Screen screen) {
    Answer answer = co_await pollTask(self, std::move(spec), screen);
    co_return self.readAnswer<T>(answer, screen);
  }

  template <typename T>
  static core::Task<std::optional<T>> awaitedRecord(WebRequests self,
                                                    platform::HttpRequestSpec spec) {
    Answer answer = co_await awaitTask(self, std::move(spec));
    api::JudgedAnswer<T> judged = api::judgeAnswer<T>(answer.text, answer.error);
    if (judged.outcome != api::AnswerOutcome::Record) self.answerUnreadableLog();
    self.keepSession(judged.record, answer.sessionToken);
    co_return std::move(judged.record);
  }

  template <typename T>
  static core::Task<std::optional<T>> formRecord(WebRequests self, platform::HttpRequestSpec spec,
                                                 Screen screen) {
    auto data = std::make_shared<FormRequest>(std::move(spec));
    co_await formTask(self, data, screen);
    const Answer answer = answerOf(*data);
    api::JudgedAnswer<T> judged = api::judgeAnswer<T>(answer.text, answer.error);
    switch (judged.outcome) {
      case api::AnswerOutcome::Record:
        break;
      case api::AnswerOutcome::TransportError:
        self.transportError(screen);
        break;
      case api::AnswerOutcome::Unreadable:
        self.answerUnreadable(screen);
        break;
    }
    self.keepSession(judged.record, answer.sessionToken);
    co_return std::move(judged.record);
  }

  // The session a sign-in or a registration opens is handed to the signing
  // here, from the record just read: its body is read once.
  template <typename T>
  void keepSession(const std::optional<T>& record, const std::string& token) const {
    if constexpr (std::is_same_v<T, wire::AuthenticationResponse> ||
                  std::is_same_v<T, wire::RegistrationResponse>) {
      if (record && credentials_ != nullptr && !token.empty())
        api::SignedHttpClient::keepSession(*credentials_,
                                           api::SignedHttpClient::sessionProfile(*record), token);
    }
  }

  void answerUnreadableLog() const;

  core::GlobalData* global_;
  platform::HttpClient* http_;
  platform::Log* log_;
  platform::TextShaper* shaper_;
  platform::Device* device_;
  platform::CredentialStore* credentials_;
};

}  // namespace zaviro::core
