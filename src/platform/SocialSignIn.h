#pragma once

// The two social sign-in services, as the account screens use them. On this
// desktop build no vendor SDK is present; the implementations behind these
// interfaces are our own.

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zaviro::platform {

class FacebookSdk {
 public:
  struct GraphResult {
    // The answer of "me?fields=email,name": keys "email" (may be missing), "name".
    std::map<std::string, std::string> values;
    std::string error;  // empty on success
  };

  virtual ~FacebookSdk() = default;
  virtual bool isInitialized() const = 0;
  // `onInitialized` runs when initialisation ends; `onVisibility` reports
  // whether the application is shown while the SDK's own screens cover it.
  virtual void init(std::function<void()> onInitialized,
                    std::function<void(bool shown)> onVisibility) = 0;
  virtual void activateApp() = 0;
  virtual bool isLoggedIn() const = 0;
  // Success is read from isLoggedIn() afterwards, not from the callback.
  virtual void logInWithPublishPermissions(const std::vector<std::string>& permissions,
                                           std::function<void()> onFinished) = 0;
  virtual void api(const std::string& query, std::function<void(const GraphResult&)> onResult) = 0;
  virtual std::string currentAccessTokenUserId() const = 0;
  // The access token itself: the server is shown it as the network's proof
  // of the identity.
  virtual std::string currentAccessToken() const { return {}; }
  virtual void logOut() = 0;
  // The network's reason when it refused the last log-in; empty when the
  // log-in succeeded or the user cancelled it.
  virtual std::string logInRefusal() const { return {}; }
  // A log-in whose browser cannot be started calls `observer` at once with
  // the address to open by hand, and goes on waiting for the answer.
  virtual void setOpenByHandObserver(std::function<void(const std::string& address)>) {}
  // Ends a log-in under way as cancelled: its own callback tells so.
  virtual void cancelSignIn() {}
};

class GoogleSignIn {
 public:
  struct Configuration {
    std::string WebClientId;
    bool RequestEmail = false;
    bool RequestIdToken = false;
    bool RequestProfile = false;
    bool RequestAuthCode = false;
    bool UseGameSignIn = false;
  };
  struct User {
    std::string Email;
    std::string UserId;
    std::string DisplayName;
    std::string IdToken;  // the network's signed proof of the identity
  };
  struct Failure {
    std::optional<int> statusCode;  // sign-in status code, when there is one
    std::string message;
    std::string innerDescription;  // description of a wrapped failure, when there is one
  };
  struct Outcome {
    enum class Kind { Succeeded, Cancelled, Faulted } kind = Kind::Cancelled;
    User user;
    std::vector<Failure> failures;  // inner failures of a faulted sign-in
    std::string description;        // the task's own failure description
  };

  virtual ~GoogleSignIn() = default;
  // The sign-in object exists (the service is available).
  virtual bool hasDefaultInstance() const = 0;
  virtual void setConfiguration(const Configuration& configuration) = 0;
  virtual void signIn(std::function<void(const Outcome&)> onFinished) = 0;
  virtual void signOut() = 0;
  // A sign-in whose browser cannot be started calls `observer` at once with
  // the address to open by hand, and goes on waiting for the answer.
  virtual void setOpenByHandObserver(std::function<void(const std::string& address)>) {}
  // Ends a sign-in under way as cancelled: its own callback tells so.
  virtual void cancelSignIn() {}
};

}  // namespace zaviro::platform
