/*
 * Adapts the shared browser flow to the Google and Facebook sign-in interfaces. Each class fills
 * in scope and client details, starts the flow and turns its outcome into its own result when
 * pump() delivers it. For Google, judge() compares the ID token's claims with the client, the
 * clock and the user information. For Facebook, the token and user id are stored, and api() then
 * uses the token for queries whose answers pump() hands out.
 */
#include "platform/oauth/DesktopSocialSignIn.h"

#include <sodium.h>

#include <boost/json.hpp>

namespace zaviro::platform {

namespace {

// Gives nothing for malformed JSON and also for valid JSON of another shape, such as a list.
std::optional<boost::json::object> object(std::string_view text) {
  boost::system::error_code ec;
  auto parsed = boost::json::parse(text, ec);
  if (ec || !parsed.is_object()) return std::nullopt;
  return parsed.as_object();
}

std::string text(const boost::json::object& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || !it->value().is_string()) return {};
  return std::string(it->value().as_string());
}

// Only a whole number counts: 100 is read, while 100.0 or "100" in quotes gives nothing.
std::optional<std::int64_t> number(const boost::json::object& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || !it->value().is_int64()) return std::nullopt;
  return it->value().as_int64();
}

// The claims of an ID token (its middle part), unread when malformed.
std::optional<boost::json::object> claimsOf(const std::string& idToken) {
  // In "a.b.c" the dots are at 1 and 3, so the part is one character from position 2, "b". With a
  // single dot both searches meet and nothing is returned; with more than three parts the middle
  // keeps a dot, which the decoder refuses.
  const auto first = idToken.find('.');
  const auto last = idToken.rfind('.');
  if (first == std::string::npos || last == first) return std::nullopt;
  const std::string part = idToken.substr(first + 1, last - first - 1);
  // Base64 turns four characters into three bytes, so the encoded size is always room enough;
  // resize() then cuts to the decoded length.
  std::string raw(part.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), part.data(),
                        part.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
    return std::nullopt;
  raw.resize(length);
  return object(raw);
}

GoogleSignIn::Outcome faulted(std::optional<int> status, std::string message) {
  GoogleSignIn::Outcome o;
  o.kind = GoogleSignIn::Outcome::Kind::Faulted;
  o.failures.push_back({status, std::move(message), ""});
  o.description = "The sign-in did not complete";
  return o;
}

}  // namespace

DesktopGoogleSignIn::DesktopGoogleSignIn(DesktopAuthorization& flow,
                                         DesktopAuthorization::Endpoints endpoints,
                                         std::function<std::int64_t()> nowSeconds)
    : flow_(flow), endpoints_(std::move(endpoints)), now_(std::move(nowSeconds)) {}

void DesktopGoogleSignIn::signIn(std::function<void(const Outcome&)> onFinished) {
  // A copy is changed, so the configured endpoints stay as given for the next sign-in.
  DesktopAuthorization::Endpoints endpoints = endpoints_;
  if (configuration_ && !configuration_->WebClientId.empty())
    endpoints.clientId = configuration_->WebClientId;
  endpoints.scope = "openid email profile";
  endpoints.prompt = "select_account";
  // The callback keeps the id that was really sent, so a later setConfiguration() cannot change
  // what the token is compared with. It also holds this object, which must outlive the sign-in.
  const std::string clientId = endpoints.clientId;
  flow_.start(
      endpoints,
      [this, clientId, onFinished = std::move(onFinished)](
          const DesktopAuthorization::Outcome& finished) { onFinished(judge(finished, clientId)); },
      visibility_);
}

GoogleSignIn::Outcome DesktopGoogleSignIn::judge(const DesktopAuthorization::Outcome& finished,
                                                 const std::string& clientId) const {
  using Kind = DesktopAuthorization::Outcome::Kind;
  if (finished.kind == Kind::Cancelled) return Outcome{};
  if (finished.kind == Kind::Faulted) return faulted(finished.statusCode, finished.error);
  auto claims = claimsOf(finished.idToken);
  if (!claims) return faulted(std::nullopt, "The sign-in gave no readable ID token");
  // text() reads a list of audiences as empty, so only a single string equal to the client id
  // matches.
  if (text(*claims, "aud") != clientId)
    return faulted(std::nullopt, "The ID token is for another program");
  // A token without a readable expiry is refused like an expired one. The limit itself is too
  // late: with exp 1000, a clock at 999 passes and one at 1000 does not.
  const auto expires = number(*claims, "exp");
  if (!expires || *expires <= now_()) return faulted(std::nullopt, "The ID token has expired");
  // The subject ties both answers together: e-mail and name come from the user information, and
  // are used only if it names the same user as the token.
  const std::string subject = text(*claims, "sub");
  auto info = object(finished.userInfo);
  if (subject.empty() || !info || text(*info, "sub") != subject)
    return faulted(std::nullopt, "The user's information does not match the sign-in");
  Outcome o;
  o.kind = Outcome::Kind::Succeeded;
  o.user.Email = text(*info, "email");
  o.user.UserId = subject;
  o.user.DisplayName = text(*info, "name");
  o.user.IdToken = finished.idToken;
  return o;
}

DesktopFacebookSdk::DesktopFacebookSdk(HttpClient& http, DesktopAuthorization& flow,
                                       DesktopAuthorization::Endpoints endpoints)
    : http_(http), flow_(flow), endpoints_(std::move(endpoints)) {}

// The flag is set at once and only says whether an address and a client id are configured; the
// callback waits for pump().
void DesktopFacebookSdk::init(std::function<void()> onInitialized,
                              std::function<void(bool)> onVisibility) {
  initialized_ = !endpoints_.authorization.empty() && !endpoints_.clientId.empty();
  visibility_ = std::move(onVisibility);
  if (onInitialized) pending_.push_back(std::move(onInitialized));
}

// A fault without a reason is stored as "unknown", so an empty refusal_ means that the flow did
// not fault.
void DesktopFacebookSdk::logInWithPublishPermissions(const std::vector<std::string>&,
                                                     std::function<void()> onFinished) {
  DesktopAuthorization::Endpoints endpoints = endpoints_;
  endpoints.scope = kScope;
  flow_.start(
      endpoints,
      [this, onFinished = std::move(onFinished)](const DesktopAuthorization::Outcome& finished) {
        // Success is read from isLoggedIn(): a failed log-in leaves nobody.
        refusal_ = finished.kind == DesktopAuthorization::Outcome::Kind::Faulted
                       ? (finished.error.empty() ? "unknown" : finished.error)
                       : "";
        if (finished.kind == DesktopAuthorization::Outcome::Kind::Succeeded) {
          // Token and id are stored together, because isLoggedIn() looks at the token alone.
          if (auto me = object(finished.userInfo); me && !text(*me, "id").empty()) {
            accessToken_ = finished.accessToken;
            userId_ = text(*me, "id");
          }
        }
        if (onFinished) onFinished();
      },
      visibility_);
}

void DesktopFacebookSdk::api(const std::string& query,
                             std::function<void(const GraphResult&)> onResult) {
  if (!isLoggedIn()) {
    // Queued rather than called here, so the caller gets its answer from pump() in this case too.
    pending_.push_back([onResult] { onResult(GraphResult{{}, "Nobody is logged in"}); });
    return;
  }
  // The graph address is the user-information address up to its "me".
  const std::string& me = endpoints_.userInfo;
  // The query is cut off first, since a slash inside it would mislead rfind(). For
  // "g/v1/me?fields=id" that leaves "g/v1/me", whose last slash is at 4, so the base is "g/v1/".
  // The caller's query is appended directly and should not start with a slash.
  const std::string base = me.substr(0, me.substr(0, me.find('?')).rfind('/') + 1);
  queries_.push_back({http_.send(HttpRequestSpec{HttpMethod::Get,
                                                 base + query,
                                                 "",
                                                 {{"Authorization", "Bearer " + accessToken_},
                                                  {"Accept", "application/json"}}}),
                      std::move(onResult)});
}

void DesktopFacebookSdk::pump() {
  // The flow goes first, so a callback queued by a log-in that finishes now still runs in this
  // pump.
  flow_.pump();
  while (!pending_.empty()) {
    auto next = std::move(pending_.front());
    // Removed before it runs, so the callback may queue more; the loop goes on until those are
    // done too.
    pending_.pop_front();
    next();
  }
  // Answers are handed out in the order asked: a finished query waits while an earlier one is
  // still running.
  while (!queries_.empty() && queries_.front().request->isDone()) {
    Query done = std::move(queries_.front());
    queries_.pop_front();
    GraphResult result;
    auto answer = object(done.request->text());
    if (done.request->statusCode() != 200 || !answer) {
      result.error = "The profile query failed";
    } else {
      // Only these two fields are passed on, and only as strings. A missing e-mail is accepted,
      // while a missing name sets the error below.
      for (const char* key : {"email", "name"}) {
        auto it = answer->find(key);
        if (it != answer->end() && it->value().is_string())
          result.values[key] = std::string(it->value().as_string());
      }
      if (result.values.count("name") == 0) result.error = "The profile answer has no name";
    }
    done.onResult(result);
  }
}

}  // namespace zaviro::platform
