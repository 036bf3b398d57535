/*
 * Runs one browser sign-in at a time as a state machine driven by pump(). start() opens the
 * loopback listener, makes a fresh verifier and state and sends the browser to the authorization
 * address. pump() then moves from Browser, which waits for the redirect, to Token, which trades
 * the code for tokens, to UserInfo, which fetches the user's data. pending_ gathers the tokens
 * between steps, and pump() ends a sign-in through finish(), which resets the flow and calls back.
 */
#include "platform/oauth/DesktopAuthorization.h"

#include <sodium.h>

#include <boost/json.hpp>
#include <string_view>

#include "wire/PercentEncoding.h"

namespace zaviro::platform {

namespace {

std::string base64Url(const unsigned char* bytes, std::size_t n) {
  // The length counts the closing zero that sodium writes, so 32 bytes need 44 places; pop_back()
  // drops the zero and leaves 43 characters.
  std::string out(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, n, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.pop_back();
  return out;
}

// A missing key and a value that is no string both give empty text, so callers need only one test.
std::string text(const boost::json::object& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || !it->value().is_string()) return {};
  return std::string(it->value().as_string());
}

// A value in the authorization address or the token request's form.
std::string encode(std::string_view value) {
  return wire::PercentEncoding::encode(value);
}

using Outcome = DesktopAuthorization::Outcome;

Outcome failed(std::optional<int> status, std::string error) {
  Outcome o;
  o.kind = Outcome::Kind::Faulted;
  o.statusCode = status;
  o.error = std::move(error);
  return o;
}

Outcome cancelled() {
  Outcome o;
  o.kind = Outcome::Kind::Cancelled;
  return o;
}

}  // namespace

// The argument counts random bytes, not characters: 16 bytes become 22 characters. start() calls
// sodium_init() before it comes here.
std::string DesktopAuthorization::randomText(std::size_t bytes) {
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  return base64Url(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

// The hash is taken over the verifier's characters as they are later sent, not over the random
// bytes behind them, since the server repeats it on the text it receives.
std::string DesktopAuthorization::challengeOf(const std::string& verifier) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(verifier.data()),
                     verifier.size());
  return base64Url(digest, sizeof digest);
}

void DesktopAuthorization::start(const Endpoints& endpoints,
                                 std::function<void(const Outcome&)> onFinished,
                                 std::function<void(bool)> onVisibility) {
  // Whatever an earlier sign-in left is dropped first. Its onFinished_ is overwritten below, so a
  // replaced sign-in is never reported.
  request_.reset();
  loopback_.close();
  byHand_.clear();
  cancelling_ = false;
  endpoints_ = endpoints;
  onFinished_ = std::move(onFinished);
  onVisibility_ = std::move(onVisibility);
  if (sodium_init() < 0 || !loopback_.listen()) {
    step_ = Step::Browser;  // delivered by the next pump, like every outcome
    pending_ = failed(std::nullopt, "No local address for the sign-in answer");
    return;
  }
  verifier_ = randomText(32);  // 43 characters
  state_ = randomText(16);
  redirectUri_ = loopback_.redirectUri();
  // An authorization address that already has a query is extended with "&", otherwise the query
  // starts here with "?". The challenge goes in unencoded because URL-safe base64 needs no
  // escaping.
  const std::string url = endpoints_.authorization +
                          (endpoints_.authorization.find('?') == std::string::npos ? "?" : "&") +
                          "response_type=code&client_id=" + encode(endpoints_.clientId) +
                          "&redirect_uri=" + encode(redirectUri_) +
                          "&scope=" + encode(endpoints_.scope) + "&state=" + encode(state_) +
                          "&code_challenge=" + challengeOf(verifier_) +
                          "&code_challenge_method=S256" +
                          (endpoints_.prompt.empty() ? "" : "&prompt=" + encode(endpoints_.prompt));
  step_ = Step::Browser;
  pending_ = Outcome{};
  startedAt_ = now_ ? now_() : 0;
  url_ = url;
  // A browser that does not start is no failure: the step stays Browser and the listener keeps
  // waiting for the address opened by hand.
  if (!browser_.open(url)) return openByHand();
  covered_ = true;
  if (onVisibility_) onVisibility_(false);
}

void DesktopAuthorization::openByHand() {
  // A filled byHand_ marks this as done, so the observer hears of the address once per sign-in.
  if (!byHand_.empty()) return;
  byHand_ = url_;
  // No browser covers the program: it stays shown while the person opens the
  // address by hand.
  if (covered_ && onVisibility_) onVisibility_(true);
  covered_ = false;
  if (onByHand_) onByHand_(byHand_);
}

void DesktopAuthorization::forget() {
  // A running sign-in still needs its verifier for the token request and its state for checking
  // the answer.
  if (running()) return;
  pending_ = Outcome{};
  verifier_.clear();
  state_.clear();
}

// The outcome is taken by value because pump() may pass pending_ itself, which is cleared below
// before the callback gets the outcome.
void DesktopAuthorization::finish(Outcome outcome) {
  request_.reset();
  loopback_.close();
  step_ = Step::Idle;
  verifier_.clear();
  url_.clear();
  byHand_.clear();
  cancelling_ = false;
  // The tokens go to whoever asked; none stay here.
  pending_ = Outcome{};
  // The callback is moved out and run last, with the step already Idle: it may call start() again,
  // and a reset after it would wipe the new sign-in.
  auto done = std::move(onFinished_);
  onFinished_ = nullptr;
  if (covered_ && onVisibility_) onVisibility_(true);
  covered_ = false;
  if (done) done(outcome);
}

void DesktopAuthorization::pump() {
  // Tested before the step, so a cancel wins even over an answer that has already arrived.
  if (running() && cancelling_) return finish(cancelled());
  switch (step_) {
    case Step::Idle:
      return;
    case Step::Browser: {
      if (!loopback_.listening()) return finish(pending_);  // failed at the start
      // The launcher can also fail after open() reported success, so this is asked on each pump
      // until byHand_ is filled.
      if (byHand_.empty() && browser_.failed()) openByHand();
      auto answer = loopback_.poll();
      if (!answer) {
        // With a clock, 600 seconds of waiting still go on and 601 end as cancelled; without one
        // the wait has no limit.
        if (now_ && now_() - startedAt_ > kBrowserSeconds) finish(cancelled());
        return;
      }
      // The sizes are compared before the bytes because sodium_memcmp reads the same number from
      // both sides.
      const std::string state = (*answer)["state"];
      // An answer that does not carry this sign-in's state is not its answer.
      if (state.empty() || state.size() != state_.size() ||
          sodium_memcmp(state.data(), state_.data(), state.size()) != 0)
        return finish(failed(std::nullopt, "The sign-in answer does not belong to this sign-in"));
      if (const std::string error = (*answer)["error"]; !error.empty()) {
        // The person's refusal counts as a cancel; other errors are faults that carry the
        // network's text.
        if (error == "access_denied") return finish(cancelled());
        const std::string description = (*answer)["error_description"];
        return finish(
            failed(std::nullopt, description.empty() ? error : error + ": " + description));
      }
      const std::string code = (*answer)["code"];
      if (code.empty()) return finish(failed(std::nullopt, "The sign-in answer carries no code"));
      // The redirect address must be the same as in the authorization request. The plain verifier
      // goes out only now, and the server checks it against the challenge sent earlier.
      HttpRequestSpec spec{
          HttpMethod::Post,
          endpoints_.token,
          "grant_type=authorization_code&code=" + encode(code) +
              "&redirect_uri=" + encode(redirectUri_) +
              "&client_id=" + encode(endpoints_.clientId) + "&code_verifier=" + encode(verifier_),
          {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}}};
      request_ = http_.send(spec);
      step_ = Step::Token;
      return;
    }
    case Step::Token: {
      if (!request_->isDone()) return;
      boost::system::error_code ec;
      auto parsed = boost::json::parse(request_->text(), ec);
      // Stays null both for text that is not JSON and for JSON that is not an object, which is why
      // it is tested before each use below.
      const auto* o = ec ? nullptr : parsed.if_object();
      if (request_->statusCode() != 200 || o == nullptr || text(*o, "access_token").empty()) {
        std::string why = o != nullptr ? text(*o, "error") : "";
        // The reason is the server's own error if it gave one, then the request's error, then a
        // fixed text.
        if (why.empty()) why = request_->error().empty() ? "no access token" : request_->error();
        return finish(failed(static_cast<int>(request_->statusCode()),
                             "The sign-in code was not accepted: " + why));
      }
      // Kept in pending_ because the next assignment to request_ destroys the answer they were
      // read from.
      pending_.accessToken = text(*o, "access_token");
      pending_.idToken = text(*o, "id_token");
      request_ = http_.send(HttpRequestSpec{
          HttpMethod::Get,
          endpoints_.userInfo,
          "",
          {{"Authorization", "Bearer " + pending_.accessToken}, {"Accept", "application/json"}}});
      step_ = Step::UserInfo;
      return;
    }
    case Step::UserInfo: {
      if (!request_->isDone()) return;
      if (request_->statusCode() != 200)
        return finish(failed(static_cast<int>(request_->statusCode()),
                             "The user's information could not be read"));
      // The kind becomes Succeeded only here, once the user's information is in; until then
      // pending_ keeps its default, Faulted.
      Outcome done = pending_;
      done.kind = Outcome::Kind::Succeeded;
      done.userInfo = request_->text();
      return finish(done);
    }
  }
}

}  // namespace zaviro::platform
