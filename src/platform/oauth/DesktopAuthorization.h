#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/HttpClient.h"
#include "platform/oauth/LoopbackRedirect.h"
#include "platform/oauth/SystemBrowser.h"

namespace zaviro::platform {

// Sign-in at a social network the way desktop programs do it: an OAuth 2.0
// authorization-code flow with PKCE (S256) and a state check, through the
// user's browser and a one-shot loopback redirect, then the code is exchanged
// for tokens and the user's information is fetched. Everything moves on in
// pump(), called once per frame; the outcome is delivered from there.
class DesktopAuthorization {
 public:
  struct Endpoints {
    std::string authorization, token, userInfo;
    std::string clientId;
    std::string scope;
    std::string prompt;  // sent when not empty ("select_account")
  };
  struct Outcome {
    enum class Kind { Succeeded, Cancelled, Faulted } kind = Kind::Faulted;
    std::string accessToken, idToken;
    std::string userInfo;  // the user-information answer (JSON text)
    std::optional<int> statusCode;
    std::string error;  // why it failed
  };

  // `nowSeconds` bounds the wait for the browser (none when unset).
  DesktopAuthorization(HttpClient& http, SystemBrowser& browser,
                       std::function<std::int64_t()> nowSeconds = {})
      : http_(http), browser_(browser), now_(std::move(nowSeconds)) {}

  // A person who leaves the browser without an answer has given up.
  static constexpr std::int64_t kBrowserSeconds = 600;

  // Starts a sign-in (one at a time: a new one replaces a running one).
  // `onVisibility(false)` when the browser covers the program, true when the
  // program is back.
  void start(const Endpoints& endpoints, std::function<void(const Outcome&)> onFinished,
             std::function<void(bool shown)> onVisibility = {});
  void pump();
  bool running() const { return step_ != Step::Idle; }
  // Ends a running sign-in as cancelled, on the next pump (never from inside
  // the call); nothing when none runs.
  void cancel() {
    if (running()) cancelling_ = true;
  }
  // Called with the authorization address when the browser could not be
  // started (or its launcher failed): the person opens it by hand, and the
  // loopback address goes on waiting for the answer.
  void setOpenByHandObserver(std::function<void(const std::string& address)> observer) {
    onByHand_ = std::move(observer);
  }
  // That address while it is to be opened by hand, else empty.
  const std::string& addressToOpenByHand() const { return byHand_; }
  // Whether tokens of the last sign-in are still held here.
  bool holdsSession() const { return !pending_.accessToken.empty() || !pending_.idToken.empty(); }
  // Drops what the last sign-in left (a running one goes on).
  void forget();

  // Random text of the unreserved characters (PKCE verifiers, states).
  static std::string randomText(std::size_t bytes);
  static std::string challengeOf(const std::string& verifier);

 private:
  enum class Step { Idle, Browser, Token, UserInfo };
  void finish(Outcome outcome);
  void openByHand();

  HttpClient& http_;
  SystemBrowser& browser_;
  std::function<std::int64_t()> now_;
  std::int64_t startedAt_ = 0;
  Endpoints endpoints_;
  LoopbackRedirect loopback_;
  std::string verifier_, state_, redirectUri_;
  std::string url_;     // the authorization address of the running sign-in
  std::string byHand_;  // url_ once the browser failed
  bool cancelling_ = false;
  std::function<void(const std::string&)> onByHand_;
  Step step_ = Step::Idle;
  bool covered_ = false;  // the browser was opened over the program
  std::unique_ptr<HttpRequest> request_;
  Outcome pending_;
  std::function<void(const Outcome&)> onFinished_;
  std::function<void(bool)> onVisibility_;
};

}  // namespace zaviro::platform
