#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "api/ServerAddress.h"
#include "platform/CredentialStore.h"
#include "platform/HttpClient.h"
#include "platform/SocialSignIn.h"
#include "wire/AccountRecords.h"

namespace zaviro::api {

// The one layer every request to the web API passes, below the request
// patterns: it signs requests and keeps the session.
//
//  - An answer that carries "X-Session-Token" (a sign-in) gives the token of
//    the account the answer names; it is kept in the credential store beside
//    the account's password, never in the database. The body that names the
//    account is read once, by whoever reads the answer: the request patterns
//    for the screens' sign-ins and registrations (keepSession), this layer
//    for its own renewals.
//  - Every request to WebApiServerURL carries "Authorization: Bearer <token>"
//    of the signed-in user (before anybody is signed in: the last token
//    received, as after a registration). Query texts and bodies stay as they
//    are; nothing is sent to other addresses.
//  - A 401 to a signed request is taken care of before any pattern sees it:
//    the layer signs in again once with the account's stored e-mail and
//    password -- or, for a social account without one, through its network
//    again ("?ud=" with the network's fresh proof) -- then repeats the request
//    with the new token. Only when that fails or is cancelled does the caller
//    get the 401.
//  - A sign-in carries "X-Device-Key", a random key of this installation kept
//    in the credential store: the server lets a device that signed in before
//    past the guess delay strangers cause, without cookies.
class SignedHttpClient final : public platform::HttpClient {
 public:
  SignedHttpClient(platform::HttpClient& inner, const SignedSession& session,
                   platform::CredentialStore& credentials);
  ~SignedHttpClient() override;

  std::unique_ptr<platform::HttpRequest> send(const platform::HttpRequestSpec& spec) override;
  void poll() override;
  void settle(std::chrono::milliseconds budget) override;
  std::size_t inFlight() const override;

  // The networks' services a social account renews its session through.
  // `onVisibility` is handed to the Facebook service if the renewal has to
  // initialise it (the application is covered while its pages are up).
  void useSocialSignIn(platform::GoogleSignIn& google, platform::FacebookSdk& facebook,
                       std::function<void(bool shown)> onVisibility = {});

  // Told (with the account's e-mail) when the server no longer accepts the
  // signed-in account's session and it cannot be renewed here: no password
  // is kept on this device, or the one kept is refused.
  void setSessionLostObserver(std::function<void(const std::string& email)> observer) {
    onSessionLost_ = std::move(observer);
  }

  // The credential-store key of a profile's session token.
  static std::string tokenKey(std::int64_t userProfileId);
  // The answer header a sign-in's session token comes in.
  static constexpr std::string_view kTokenHeader = "X-Session-Token";
  // The profile whose session a sign-in (by password, network or mailed code)
  // or a registration answer opens; 0 when it names none.
  static std::int64_t sessionProfile(const wire::AuthenticationResponse& answer) {
    return answer.UserLoginInfo ? answer.UserLoginInfo->UserProfileId : 0;
  }
  static std::int64_t sessionProfile(const wire::RegistrationResponse& answer) {
    return answer.UserProfileId;
  }
  // Keeps the token an answer carried under the profile its body names;
  // nothing without a token or a profile.
  static void keepSession(platform::CredentialStore& credentials, std::int64_t userProfileId,
                          const std::string& token);
  // The credential-store key of the installation's device key.
  static constexpr const char* kDeviceKeyName = "device-key";
  // Whether a credential may stay in a plain file: the session tokens and the
  // device key, never an account's password.
  static bool isTokenKey(const std::string& key) {
    return key.starts_with("session/") || key == kDeviceKeyName;
  }

  class Signed;
  struct SocialRenewal {
    bool finished = false;
    std::optional<platform::HttpRequestSpec> request;  // the "?ud=", when the network agreed
  };

 private:
  friend class Signed;
  bool isApi(const std::string& url) const;
  bool isSignIn(const std::string& url) const;
  std::string tokenForNextRequest();
  // Made on first use; empty when the credential store keeps nothing.
  std::string deviceKey();
  void sign(platform::HttpRequestSpec& spec);
  // Takes the token an answer carries as the one to sign with until somebody
  // is signed in (the header only: the body is its reader's).
  void noteToken(const platform::HttpRequest& answer);
  // A renewal's answer, which no caller reads: its token is kept under the
  // account it names.
  void keepRenewal(const platform::HttpRequest& answer);
  // The sign-in request that renews the session, or nullopt when the
  // signed-in account has no stored password.
  std::optional<platform::HttpRequestSpec> renewal();
  // Starts (or joins, when one is under way) a sign-in through the signed-in
  // social account's network; nullptr when the account has none to use.
  std::shared_ptr<SocialRenewal> socialRenewal();
  std::unique_ptr<platform::HttpRequest> sendInner(const platform::HttpRequestSpec& spec);
  void advanceAll();
  void sessionLost();

  platform::HttpClient& inner_;
  const SignedSession& session_;
  platform::CredentialStore& credentials_;
  std::string lastToken_;
  std::set<Signed*> live_;
  platform::GoogleSignIn* google_ = nullptr;
  platform::FacebookSdk* facebook_ = nullptr;
  std::function<void(bool)> onFacebookVisibility_;
  std::function<void(const std::string&)> onSessionLost_;
  std::weak_ptr<SocialRenewal> socialUnderWay_;
};

}  // namespace zaviro::api
