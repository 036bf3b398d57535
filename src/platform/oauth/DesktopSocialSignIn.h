#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/SocialSignIn.h"
#include "platform/oauth/DesktopAuthorization.h"

namespace zaviro::platform {

// Google sign-in on the desktop: the authorization flow with the ID token,
// whose claims are checked (this client, unexpired, the same user as the
// user information) before a user is handed out.
class DesktopGoogleSignIn final : public GoogleSignIn {
 public:
  // `endpoints.clientId` is used when the configuration names none.
  DesktopGoogleSignIn(DesktopAuthorization& flow, DesktopAuthorization::Endpoints endpoints,
                      std::function<std::int64_t()> nowSeconds);

  bool hasDefaultInstance() const override { return !endpoints_.authorization.empty(); }
  void setConfiguration(const Configuration& configuration) override {
    configuration_ = configuration;
  }
  void signIn(std::function<void(const Outcome&)> onFinished) override;
  // Forgets what the last sign-in left; the next one asks the network to let
  // the user choose the account (a shared computer's browser may still be
  // signed in as the previous student).
  void signOut() override { flow_.forget(); }
  void setOpenByHandObserver(std::function<void(const std::string&)> observer) override {
    flow_.setOpenByHandObserver(std::move(observer));
  }
  void cancelSignIn() override { flow_.cancel(); }
  void setVisibilityObserver(std::function<void(bool)> observer) {
    visibility_ = std::move(observer);
  }

  void pump() { flow_.pump(); }
  // A sign-in is under way: the frame loop must keep calling pump().
  bool busy() const { return flow_.running(); }

  // What a finished flow gives, checked: a user, or the failure.
  Outcome judge(const DesktopAuthorization::Outcome& finished, const std::string& clientId) const;

 private:
  DesktopAuthorization& flow_;
  DesktopAuthorization::Endpoints endpoints_;
  std::function<std::int64_t()> now_;
  std::optional<Configuration> configuration_;
  std::function<void(bool)> visibility_;
};

// Facebook log-in on the desktop: the same flow, asking only for the public
// profile and the e-mail address, then the profile query against the graph
// address with the access token.
class DesktopFacebookSdk final : public FacebookSdk {
 public:
  DesktopFacebookSdk(HttpClient& http, DesktopAuthorization& flow,
                     DesktopAuthorization::Endpoints endpoints);

  bool isInitialized() const override { return initialized_; }
  void init(std::function<void()> onInitialized, std::function<void(bool)> onVisibility) override;
  void activateApp() override {}
  bool isLoggedIn() const override { return !accessToken_.empty(); }
  // Whatever is asked, sign-in asks for no more than it needs.
  void logInWithPublishPermissions(const std::vector<std::string>& permissions,
                                   std::function<void()> onFinished) override;
  void api(const std::string& query, std::function<void(const GraphResult&)> onResult) override;
  std::string currentAccessTokenUserId() const override { return userId_; }
  std::string currentAccessToken() const override { return accessToken_; }
  void logOut() override {
    accessToken_.clear();
    userId_.clear();
  }
  std::string logInRefusal() const override { return refusal_; }
  void setOpenByHandObserver(std::function<void(const std::string&)> observer) override {
    flow_.setOpenByHandObserver(std::move(observer));
  }
  void cancelSignIn() override { flow_.cancel(); }

  void pump();
  // Something is under way: the frame loop must keep calling pump().
  bool busy() const { return flow_.running() || !pending_.empty() || !queries_.empty(); }

  static constexpr const char* kScope = "public_profile email";

 private:
  struct Query {
    std::unique_ptr<HttpRequest> request;
    std::function<void(const GraphResult&)> onResult;
  };

  HttpClient& http_;
  DesktopAuthorization& flow_;
  DesktopAuthorization::Endpoints endpoints_;
  bool initialized_ = false;
  std::string accessToken_, userId_;
  std::string refusal_;
  std::function<void(bool)> visibility_;
  std::deque<std::function<void()>> pending_;
  std::deque<Query> queries_;
};

}  // namespace zaviro::platform
