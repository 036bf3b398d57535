/*
 * Sends requests through an inner client, adding the session token to those for the web API and
 * renewing the session behind the caller's back after a 401. send wraps each request in a Signed,
 * a small state machine that registers itself in live_ and moves on by one step whenever advance
 * runs, be it from poll, settle or the caller's own isDone. Tokens travel from answer headers into
 * lastToken_ or the credential store, where sign picks them up for the next request. The inner
 * client, the session and the credential store are held by reference and must outlive this object.
 */
#include "api/SignedHttpClient.h"

#include <random>

#include "api/Endpoints.h"
#include "wire/AccountRecords.h"
#include "wire/Enumerations.h"
#include "wire/JsonMapper.h"
#include "wire/PercentEncoding.h"

namespace zaviro::api {

namespace {

constexpr long kUnauthorized = 401;

}  // namespace

// A request as the caller sees it: the original, and behind it, after a 401,
// the renewal sign-in and the repeat.
class SignedHttpClient::Signed final : public platform::HttpRequest {
 public:
  Signed(SignedHttpClient& client, platform::HttpRequestSpec spec, bool mayRenew)
      : client_(&client), spec_(std::move(spec)), mayRenew_(mayRenew) {
    client_->live_.insert(this);
    current_ = client_->sendInner(spec_);
  }
  ~Signed() override {
    if (client_ != nullptr) client_->live_.erase(this);
  }
  // Called when the client is destroyed first. The caller still owns the request and can read its
  // current answer, but no renewal follows any more.
  void detach() { client_ = nullptr; }

  // Moves on to the next step when the current one has ended; true when
  // something changed.
  bool advance() {
    if (client_ == nullptr || finished_) return false;
    // This step comes before the isDone check because current_ is the 401 already finished: going
    // further would treat that old answer as a new one.
    if (step_ == Step::Social) {
      // current_ is the refusal while the network's pages are up.
      if (!social_->finished) return false;
      if (social_->request) {
        refused_ = std::move(current_);
        current_ = client_->sendInner(*social_->request);
        step_ = Step::Renewal;
      } else {
        finished_ = true;  // cancelled or failed: the caller gets the refusal
      }
      social_.reset();
      return true;
    }
    if (!current_->isDone()) return false;
    // The token must be stored before the switch: the repeat is signed from the credential store
    // when somebody is signed in, and would otherwise carry the refused token again.
    client_->noteToken(*current_);
    if (step_ == Step::Renewal) client_->keepRenewal(*current_);
    switch (step_) {
      case Step::Original:
        // The stored password is tried first, then the social network. If neither can start, the
        // session is reported lost and the 401 in current_ goes to the caller.
        if (mayRenew_ && current_->statusCode() == kUnauthorized) {
          if (auto renewal = client_->renewal()) {
            refused_ = std::move(current_);
            // sendInner, not send: the renewal is not wrapped in a Signed of its own, so a refused
            // renewal cannot set off another one.
            current_ = client_->sendInner(*renewal);
            step_ = Step::Renewal;
            return true;
          }
          if ((social_ = client_->socialRenewal())) {
            step_ = Step::Social;
            return true;
          }
          client_->sessionLost();
        }
        break;
      case Step::Renewal:
        if (current_->statusCode() == 200 && !current_->header(kTokenHeader).empty()) {
          // spec_ still has the headers of the first signing; sign replaces them in the copy. A
          // 401 to the repeat is final, since that step starts nothing further, so one request
          // causes at most one renewal.
          platform::HttpRequestSpec again = spec_;
          client_->sign(again);
          current_ = client_->sendInner(again);
          step_ = Step::Repeat;
          return true;
        }
        // Refused (not merely unreachable): the kept password is no longer
        // the account's.
        if (current_->statusCode() == 200 || current_->statusCode() == kUnauthorized)
          client_->sessionLost();
        current_ = std::move(refused_);  // the caller gets the first refusal
        break;
      case Step::Social:
      case Step::Repeat:
        break;
    }
    finished_ = true;
    return true;
  }
  // True while only advance can move this request on: the network's pages are up, or an answer has
  // arrived and is not yet looked at. A request still on its way is left to the inner client's
  // count.
  bool waiting() const { return !finished_ && (step_ == Step::Social || current_->isDone()); }

  // Asking also advances by one step, so a caller that only watches isDone still drives the
  // renewal and the repeat. After detach the current answer alone decides.
  bool isDone() const override {
    const_cast<Signed*>(this)->advance();
    return finished_ || (client_ == nullptr && current_->isDone());
  }
  // Follows the original request, then stays at 0.5 through renewal and repeat until the end gives
  // 1.0.
  double progress() const override {
    if (step_ == Step::Original && !finished_) return current_->progress();
    return isDone() ? 1.0 : 0.5;
  }
  // These read whichever answer is current, which may be the renewal's own; only once isDone is
  // true is it the one meant for the caller.
  std::string text() const override { return current_->text(); }
  std::string error() const override { return current_->error(); }
  long statusCode() const override { return current_->statusCode(); }
  std::string header(std::string_view name) const override { return current_->header(name); }

 private:
  enum class Step { Original, Social, Renewal, Repeat };
  SignedHttpClient* client_;
  platform::HttpRequestSpec spec_;
  bool mayRenew_;
  Step step_ = Step::Original;
  bool finished_ = false;
  std::unique_ptr<platform::HttpRequest> current_;
  // The first 401, set aside while the renewal runs. During the social step it is still in
  // current_.
  std::unique_ptr<platform::HttpRequest> refused_;
  std::shared_ptr<SocialRenewal> social_;
};

SignedHttpClient::SignedHttpClient(platform::HttpClient& inner, const SignedSession& session,
                                   platform::CredentialStore& credentials)
    : inner_(inner), session_(session), credentials_(credentials) {}

SignedHttpClient::~SignedHttpClient() {
  for (Signed* request : live_) request->detach();
}

std::string SignedHttpClient::tokenKey(std::int64_t userProfileId) {
  return "session/" + std::to_string(userProfileId);
}

bool SignedHttpClient::isApi(const std::string& url) const {
  // An empty base is a prefix of every URL, so without the check the token would go out to any
  // address.
  const std::string base = session_.serverAddress().webApi;
  return !base.empty() && url.compare(0, base.size(), base) == 0;
}

bool SignedHttpClient::isSignIn(const std::string& url) const {
  const ServerAddress address = session_.serverAddress();
  const std::string root = address.webApi + address.userController;
  // 3 and 4 are the lengths of "?u=" and "?ud=". Only the start of the URL is compared, so the
  // parameter has to come first in the query.
  return url.compare(0, root.size() + 3, root + "?u=") == 0 ||
         url.compare(0, root.size() + 4, root + "?ud=") == 0;
}

std::string SignedHttpClient::tokenForNextRequest() {
  // A signed-in account without a kept token gets none at all: lastToken_ may have come from an
  // answer for another account.
  if (const wire::UserLoginInfo* login = session_.signedInLogin()) {
    if (auto kept = credentials_.get(tokenKey(login->UserProfileId))) return *kept;
    return {};
  }
  return lastToken_;
}

std::string SignedHttpClient::deviceKey() {
  if (auto kept = credentials_.get(kDeviceKeyName); kept && !kept->empty()) return *kept;
  std::random_device random;
  std::string key;
  constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 64; ++i) key += kHex[random() % 16];
  // 64 hex digits make 256 bits. A key that could not be stored is not used, because the next call
  // would make a different one.
  return credentials_.set(kDeviceKeyName, key) ? key : std::string();
}

void SignedHttpClient::sign(platform::HttpRequestSpec& spec) {
  // Old headers go first: the repeat signs a spec that was signed before, and would otherwise
  // carry two Authorization headers.
  std::erase_if(spec.headers, [](const auto& header) {
    return header.first == "Authorization" || header.first == "X-Device-Key";
  });
  const std::string token = tokenForNextRequest();
  if (!token.empty()) spec.headers.emplace_back("Authorization", "Bearer " + token);
  if (isSignIn(spec.url)) {
    if (const std::string key = deviceKey(); !key.empty())
      spec.headers.emplace_back("X-Device-Key", key);
  }
}

void SignedHttpClient::keepSession(platform::CredentialStore& credentials,
                                   std::int64_t userProfileId, const std::string& token) {
  if (userProfileId > 0 && !token.empty()) credentials.set(tokenKey(userProfileId), token);
}

void SignedHttpClient::noteToken(const platform::HttpRequest& answer) {
  if (std::string token = answer.header(kTokenHeader); !token.empty())
    lastToken_ = std::move(token);
}

void SignedHttpClient::keepRenewal(const platform::HttpRequest& answer) {
  const std::string token = answer.header(kTokenHeader);
  if (token.empty()) return;
  // The token is filed under the profile the answer names. An answer that does not parse, or names
  // no profile, leaves the store unchanged.
  if (auto renewed = wire::fromJson<wire::AuthenticationResponse>(answer.text()))
    keepSession(credentials_, sessionProfile(*renewed), token);
}

void SignedHttpClient::sessionLost() {
  const wire::UserLoginInfo* login = session_.signedInLogin();
  if (login == nullptr || !onSessionLost_) return;
  onSessionLost_(login->Email);
}

std::optional<platform::HttpRequestSpec> SignedHttpClient::renewal() {
  const wire::UserLoginInfo* login = session_.signedInLogin();
  if (login == nullptr || login->Email.empty()) return std::nullopt;
  // The password held with the login wins over the one in the credential store; with neither there
  // is no renewal by password.
  std::string password = login->Password;
  if (password.empty()) password = credentials_.get(platform::passwordKey(login->Id)).value_or("");
  if (password.empty()) return std::nullopt;
  const ServerAddress address = session_.serverAddress();
  platform::HttpRequestSpec spec{platform::HttpMethod::Get,
                                 address.webApi + address.userController +
                                     "?u=" + wire::PercentEncoding::encode(login->Email) +
                                     "&p=" + wire::PercentEncoding::encode(password),
                                 "",
                                 {}};
  if (const std::string key = deviceKey(); !key.empty())
    spec.headers.emplace_back("X-Device-Key", key);
  return spec;
}

void SignedHttpClient::useSocialSignIn(platform::GoogleSignIn& google,
                                       platform::FacebookSdk& facebook,
                                       std::function<void(bool)> onVisibility) {
  google_ = &google;
  facebook_ = &facebook;
  onFacebookVisibility_ = std::move(onVisibility);
}

std::shared_ptr<SignedHttpClient::SocialRenewal> SignedHttpClient::socialRenewal() {
  // Several requests refused at once share one trip to the network.
  if (auto underWay = socialUnderWay_.lock(); underWay && !underWay->finished) return underWay;
  const wire::UserLoginInfo* login = session_.signedInLogin();
  if (login == nullptr || login->SocialUserId.empty()) return nullptr;
  // Copied because the callbacks below may run after the login record has changed or gone.
  const std::string socialUserId = login->SocialUserId;
  const std::int32_t socialType = login->SocialType;
  using wire::Enumerations::SocialType::Facebook;
  using wire::Enumerations::SocialType::Google;
  if (socialType != Google && socialType != Facebook) return nullptr;
  if (socialType == Google && (google_ == nullptr || !google_->hasDefaultInstance()))
    return nullptr;
  if (socialType == Facebook && facebook_ == nullptr) return nullptr;

  auto renewal = std::make_shared<SocialRenewal>();
  // Held only weakly here: the waiting requests own the renewal. When the last of them is gone, it
  // expires and a late answer from the network is dropped.
  socialUnderWay_ = renewal;
  const platform::HttpRequestSpec request{
      platform::HttpMethod::Get,
      Endpoints(session_.serverAddress()).socialSignIn(socialUserId, socialType),
      "",
      {}};
  // The callbacks may outlive the request that asked: they hold it weakly.
  std::weak_ptr<SocialRenewal> weak = renewal;
  // Captures no this, so it may run after the client is gone. An empty proof finishes the renewal
  // without a request, which advance takes as a failure.
  auto conclude = [weak, request](const std::string& proof) {
    auto waiting = weak.lock();
    if (!waiting) return;
    waiting->finished = true;
    if (proof.empty()) return;
    waiting->request = request;
    waiting->request->headers.emplace_back("X-Provider-Token", proof);
  };
  // Only the account's own identity renews it: another one picked in the
  // network's pages counts as a failed renewal.
  if (socialType == Google) {
    google_->signIn([conclude, socialUserId](const platform::GoogleSignIn::Outcome& outcome) {
      const bool same = outcome.kind == platform::GoogleSignIn::Outcome::Kind::Succeeded &&
                        outcome.user.UserId == socialUserId;
      conclude(same ? outcome.user.IdToken : std::string());
    });
    return renewal;
  }
  platform::FacebookSdk* facebook = facebook_;
  auto logIn = [facebook, conclude, socialUserId] {
    // init runs this callback too, so a Facebook service that did not come up ends here as a
    // failed renewal instead of leaving the requests waiting.
    if (!facebook->isInitialized()) {
      conclude({});
      return;
    }
    facebook->logInWithPublishPermissions({"public_profile", "email"}, [=] {
      const bool same =
          facebook->isLoggedIn() && facebook->currentAccessTokenUserId() == socialUserId;
      conclude(same ? facebook->currentAccessToken() : std::string());
    });
  };
  if (facebook->isInitialized())
    logIn();
  else
    facebook->init(logIn, onFacebookVisibility_);
  return renewal;
}

std::unique_ptr<platform::HttpRequest> SignedHttpClient::sendInner(
    const platform::HttpRequestSpec& spec) {
  // Each request that leaves passes here, so notifySent is also called for renewals and repeats.
  notifySent(spec);
  return inner_.send(spec);
}

std::unique_ptr<platform::HttpRequest> SignedHttpClient::send(
    const platform::HttpRequestSpec& spec) {
  platform::HttpRequestSpec signedSpec = spec;
  const bool api = isApi(spec.url);
  bool mayRenew = false;
  if (api) {
    sign(signedSpec);
    // A refused sign-in means wrong credentials, so its 401 goes straight to the caller. Requests
    // to other addresses are wrapped as well, but neither signed nor renewed.
    mayRenew = !isSignIn(spec.url);
  }
  return std::make_unique<Signed>(*this, std::move(signedSpec), mayRenew);
}

void SignedHttpClient::advanceAll() {
  // A step may start a request: copy first.
  const std::set<Signed*> now = live_;
  // Advancing one request can run an observer that destroys another, so each pointer is looked up
  // in live_ again before use.
  for (Signed* request : now)
    if (live_.count(request) != 0) request->advance();
}

void SignedHttpClient::poll() {
  inner_.poll();
  advanceAll();
}

void SignedHttpClient::settle(std::chrono::milliseconds budget) {
  // A renewal and a repeat are requests of their own: each gets the budget.
  for (int step = 0; step < 3; ++step) {
    advanceAll();
    inner_.settle(budget);
  }
  advanceAll();
}

std::size_t SignedHttpClient::inFlight() const {
  std::size_t waiting = 0;
  for (const Signed* request : live_)
    if (request->waiting()) ++waiting;
  return inner_.inFlight() + waiting;
}

}  // namespace zaviro::api
