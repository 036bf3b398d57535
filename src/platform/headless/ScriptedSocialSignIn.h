#pragma once

// Social sign-in services without a vendor behind them: they answer as the
// test or the headless run scripts them. Callbacks are queued and delivered by
// pump(), once per frame, as a real service's completions would be.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/SocialSignIn.h"

namespace zaviro::platform {

class ScriptedFacebookSdk final : public FacebookSdk {
 public:
  struct Script {
    bool initSucceeds = true;
    bool logInSucceeds = true;
    std::string userId = "100200300";
    std::string accessToken = "scripted-access-token";
    GraphResult profile;  // the answer of the profile query
    std::string refusal;  // the network's reason when a log-in fails
  };

  bool isInitialized() const override { return initialized_; }
  void init(std::function<void()> onInitialized, std::function<void(bool)> onVisibility) override;
  void activateApp() override { ++activations_; }
  bool isLoggedIn() const override { return loggedIn_; }
  void logInWithPublishPermissions(const std::vector<std::string>& permissions,
                                   std::function<void()> onFinished) override;
  void api(const std::string& query, std::function<void(const GraphResult&)> onResult) override;
  std::string currentAccessTokenUserId() const override { return loggedIn_ ? script.userId : ""; }
  std::string currentAccessToken() const override { return loggedIn_ ? script.accessToken : ""; }
  void logOut() override { loggedIn_ = false; }
  std::string logInRefusal() const override { return loggedIn_ ? "" : script.refusal; }

  void pump();

  Script script;
  std::vector<std::string> permissionsAsked;
  std::vector<std::string> queries;
  int activations() const { return activations_; }

 private:
  bool initialized_ = false;
  bool loggedIn_ = false;
  int activations_ = 0;
  std::deque<std::function<void()>> pending_;
};

class ScriptedGoogleSignIn final : public GoogleSignIn {
 public:
  bool available = true;
  Outcome nextOutcome;  // what the next sign-in ends with
  std::optional<Configuration> configuration;
  int signOuts = 0;
  int signIns = 0;  // sign-ins asked for

  bool hasDefaultInstance() const override { return available; }
  void setConfiguration(const Configuration& c) override { configuration = c; }
  void signIn(std::function<void(const Outcome&)> onFinished) override;
  void signOut() override { ++signOuts; }

  void pump();

 private:
  std::deque<std::function<void()>> pending_;
};

}  // namespace zaviro::platform
