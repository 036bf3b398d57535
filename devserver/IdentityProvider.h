#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Clock.h"

namespace zaviro::devserver {

class Database;

// A stand-in for the two social networks' sign-in services, at its own paths
// of this server, so that social sign-in runs on one machine: an OAuth 2.0
// authorization-code flow with PKCE (S256) for desktop programs, a consent
// page listing test identities, a token endpoint, user information, and ID
// tokens signed with Ed25519 (the key lives in the data folder). The account
// controller asks it whether a provider token proves a social identity.
class IdentityProvider {
 public:
  // Matches SocialType.
  enum class Network { Facebook = 1, Google = 2 };

  struct Identity {
    std::string key;  // the consent page's choice
    Network network;
    std::string userId, name, email;  // email may be empty
    bool refused = false;             // the provider refuses its sign-in
    std::string label;                // shown on the consent page
  };

  struct Authorization {
    std::string responseType, clientId, redirectUri, state, codeChallenge, method, scope;
    // "select_account" (or "login", "consent"): the chooser is shown, as it
    // always is here; "none": no silent sign-in, since no browser session is kept.
    std::string prompt;
  };

  struct Answer {
    int status = 200;
    std::string contentType;
    std::string body;
    std::string location;  // a redirect when not empty
  };

  static constexpr std::string_view kGoogleClientId = "zaviro-desktop.apps.zaviro.test";
  static constexpr std::string_view kFacebookAppId = "7410852963";
  static constexpr std::string_view kIssuer = "zaviro-devserver";
  static constexpr std::int64_t kCodeSeconds = 120;
  static constexpr std::int64_t kTokenSeconds = 3600;

  IdentityProvider(const Clock& clock, std::filesystem::path keyFile);
  // Codes and access tokens from now on in the database (under their hashes),
  // so that every server process on it takes the others' and a restart keeps
  // them; otherwise in memory.
  void storeIn(Database& db) { db_ = &db; }
  // Reads the signing key, or makes one (readable by the owner only).
  bool prepare(std::string& error);

  static std::optional<Network> network(std::string_view name);  // "google", "facebook"
  static const std::vector<Identity>& identities();

  // The consent page, or a refusal of a request that is not one.
  Answer authorize(Network network, const Authorization& request);
  // The choice on the consent page ("cancel" to decline): a redirect to the
  // program's loopback address with the code or the error.
  Answer consent(Network network, const Authorization& request, std::string_view choice);
  // The code for the tokens; once, with the verifier of its challenge.
  Answer token(Network network, std::string_view grantType, std::string_view code,
               std::string_view redirectUri, std::string_view clientId, std::string_view verifier);
  // "userinfo" (Google) or "me?fields=email,name" (Facebook) for an access token.
  Answer userInfo(Network network, std::string_view authorization);

  // Whether `token` proves the identity: an ID token of ours for this
  // client and user, unexpired, for Google; a live access token of the user
  // for Facebook.
  // `email` (when given) receives the identity's e-mail claim, "" for none.
  bool proves(std::int32_t socialType, std::string_view socialUserId, std::string_view token,
              std::string* email = nullptr);

  // Tokens for an identity of the test's choosing, as the flow would give
  // them (not reachable over HTTP).
  std::string idTokenFor(const Identity& identity);
  std::string accessTokenFor(const Identity& identity);

  // Base64url without padding, as tokens use it.
  static std::string base64Url(std::string_view bytes);
  static std::optional<std::string> fromBase64Url(std::string_view text);
  // The S256 challenge of a verifier.
  static std::string challengeOf(std::string_view verifier);

 private:
  struct Grant {
    Identity identity;
    std::string clientId, redirectUri, challenge;
    std::int64_t expiresAt = 0;
  };
  struct Access {
    Identity identity;
    std::int64_t expiresAt = 0;
  };
  static std::string clientIdOf(Network network);
  // Empty when the request is acceptable, else why not.
  static std::string problemOf(Network network, const Authorization& request);
  static Answer page(int status, std::string_view title, std::string_view body);

  void keepGrant(const std::string& code, const Grant& grant);
  std::optional<Grant> takeGrant(std::string_view code);
  std::optional<Access> access(std::string_view token);

  const Clock& clock_;
  Database* db_ = nullptr;
  std::filesystem::path keyFile_;
  std::string secretKey_, publicKey_;
  std::mutex mutex_;
  std::map<std::string, Grant> codes_;
  std::deque<std::pair<std::int64_t, std::string>> codeOrder_;  // expiry, code: oldest first
  std::map<std::string, Access> accessTokens_;
};

}  // namespace zaviro::devserver
