/*
 * Connects the HTTP endpoints to the services. The constructor registers routes, each a router
 * entry paired with a handler, and handle() takes one request from its raw target to its log line.
 * It gathers client address, token and device key into a Router::Request, runs the matched
 * handler, and turns exceptions or an unreachable store into 500 or 503. A typical handler for a
 * user's own data calls signedIn(), reads the body, passes the ids it names to owns(), and only
 * then calls a service; a step that fails has already written the answer, so the handler just
 * returns. The reason for the log line travels in a thread-local, so a request must stay on one
 * thread.
 */
#include "ApiRoutes.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "Answers.h"
#include "Database.h"
#include "HandBuiltBodies.h"
#include "OutboxPage.h"
#include "PasswordHasher.h"
#include "Secrets.h"
#include "wire/JsonMapper.h"

namespace zaviro::devserver {

namespace reasons = wire::Enumerations::WebRequestReasonList;

namespace {

// What the log line of the request on this thread says about its answer.
thread_local int tlReason = 0;

constexpr wire::ReadOptions kLenient{true};
// The sign-in route sets the cookie under this name and deviceCookie() looks for it, so a new name
// would leave the devices already marked without their mark.
constexpr std::string_view kDeviceCookie = "zaviro-device";

// The value of the device cookie among the request's cookies ("" when none).
std::string deviceCookie(const httplib::Request& request) {
  // A request can carry more than one Cookie header; they are searched in order and the first
  // match wins.
  for (std::size_t i = 0; i < request.get_header_value_count("Cookie"); ++i) {
    const std::string header = request.get_header_value("Cookie", i);
    std::string_view all = header;
    while (!all.empty()) {
      const auto end = all.find(';');
      // Without a further ';' the end is npos and the pair is the whole rest. From "a=1;
      // zaviro-device=xyz" the first round takes "a=1", the second " zaviro-device=xyz", which
      // loses its leading blank and yields "xyz".
      std::string_view pair = all.substr(0, end);
      while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
      // The size must be strictly greater, so that the character after the name exists before it
      // is compared with '='. That comparison keeps a longer name such as "zaviro-device2" from
      // matching. At most 64 characters of the value are kept.
      if (pair.size() > kDeviceCookie.size() &&
          pair.substr(0, kDeviceCookie.size()) == kDeviceCookie &&
          pair[kDeviceCookie.size()] == '=')
        return std::string(pair.substr(kDeviceCookie.size() + 1, 64));
      if (end == std::string_view::npos) break;
      all.remove_prefix(end + 1);
    }
  }
  return {};
}

// The installation's own key the app sends with a sign-in (it keeps no
// cookies), or else the device cookie a browser-like client keeps.
std::string deviceKey(const httplib::Request& request) {
  const std::string key = request.get_header_value("X-Device-Key");
  // Only 32 to 128 letters, digits, '-' or '_' count as a key. A missing header reads as an empty
  // string and fails the length test, so a missing and a malformed key both fall back to the
  // cookie instead of being refused.
  const bool wellFormed =
      key.size() >= 32 && key.size() <= 128 && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-' || c == '_';
      });
  return wellFormed ? key : deviceCookie(request);
}

template <typename T>
void reply(httplib::Response& response, const T& record) {
  // Decided at compile time: a record type without a Reason field leaves tlReason as it was, and
  // handle() has reset it to 0 at the start of the request.
  if constexpr (requires { record.Reason; }) tlReason = record.Reason;
  // Refusals of the services travel inside the body as Reason while the HTTP status stays 200. A
  // caller that wants another status must set it after reply(), or it is overwritten here.
  response.status = 200;
  response.set_content(wire::toJson(record), "application/json; charset=utf-8");
}

// Reads the body as T; when it cannot be read, answers EmptyParameters as
// Answer and gives nullopt.
template <typename T, typename Answer>
std::optional<T> body(const Router::Request& request, httplib::Response& response) {
  auto parsed = wire::fromJson<T>(*request.body, kLenient);
  if (!parsed) reply(response, Answers::with<Answer>(reasons::EmptyParameters));
  return parsed;
}

// Accepts a text only when all of it is one number in range: "12" gives 12 and "-3" gives -3,
// while "", "12x", "+5" and a value too large for 64 bits give nullopt.
std::optional<std::int64_t> integer(std::string_view text) {
  std::int64_t value = 0;
  if (text.empty()) return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The path as the log may show it. A path that matched no route is not repeated, since it could
// contain anything, and a route registered with secretValues shows its pattern in place of the
// code or e-mail address in the path.
std::string logPath(const Router::Route* route, const RequestTarget& target) {
  std::string path;
  if (route == nullptr) {
    path = "(unknown path)";
  } else if (route->secretValues) {
    path = route->logPattern;
  } else {
    path = target.path();
  }
  // Query values are never logged, only that there was a query.
  if (target.hasQuery()) path += "?…";
  return path;
}

}  // namespace

// The handlers capture this, so the object must stay where it was built: a copy's handlers would
// still work on the first one. Services holds references and a pointer, so what they refer to must
// outlive this object as well.
ApiRoutes::ApiRoutes(Services services, ServerLog& log) : services_(services), log_(log) {
  addAccountRoutes();
  addGameRoutes();
  addProviderRoutes();
  add("GET", "ContentAuthorization/UpLoadFile/*", false,
      [this](const Router::Request& r, httplib::Response& res) { services_.videos.serve(r, res); });
  // A front that serves the videos from the folder itself asks here first
  // whether the request it holds may have one ("X-Original-URI").
  add("GET", "ContentAuthorization/Access", false,
      [this](const Router::Request& r, httplib::Response& res) { services_.videos.admit(r, res); });
  // The outbox page, only when the server was started with it.
  if (services_.outboxPage != nullptr) {
    // The folder is read again for each request, so the page shows the messages as they are now,
    // and no-store keeps a client from showing an old copy.
    add("GET", "outbox", false, [this](const Router::Request&, httplib::Response& res) {
      res.set_header("Cache-Control", "no-store");
      res.set_content(OutboxPage::html(OutboxPage::read(*services_.outboxPage)),
                      "text/html; charset=utf-8");
    });
  }
  add("GET", "", false, [](const Router::Request&, httplib::Response& res) {
    res.set_content("zaviro-devserver\n", "text/plain; charset=utf-8");
  });
}

// The router is not told about the handler; route->handler is used as an index into handlers_.
// Both lists must therefore grow together and in the same order, which holds as long as routes are
// registered through this method alone.
void ApiRoutes::add(const char* method, std::string_view pattern, bool secretValues,
                    Handler handler) {
  router_.add(method, pattern, secretValues);
  handlers_.push_back(std::move(handler));
}

// Routes that establish who the caller is (sign-in, registration, mailed codes) work without a
// session and may hand one out, while those that change an existing account's address, password or
// module begin with signedIn(). Routes with a code, address or password in the URL pass true for
// secretValues.
void ApiRoutes::addAccountRoutes() {
  using Registration = wire::RegistrationResponse;
  // "?sud=", "?u=&p=" and "?ud=" share the controller's root.
  add("GET", "user", true, [this](const Router::Request& r, httplib::Response& res) {
    const auto& t = r.target;
    // The parameters are tried in the order sud, ud, u, and the first one present decides; a
    // request with none of them gets EmptyParameters.
    if (auto sud = t.query("sud")) {
      auto query = wire::fromJson<SyncQuery>(*sud, kLenient);
      // The session is checked before the unreadable query is reported, so an unsigned caller
      // learns nothing but the 401. For an unreadable query the claim below has id 0, which owns()
      // passes over, and the signed caller then gets EmptyParameters.
      const auto session = signedIn(r, res);
      if (!session ||
          !owns(*session, res, {{Claim::Kind::Profile, query ? query->UserProfileId : 0}}))
        return;
      if (!query)
        return reply(res, Answers::with<wire::SyncDataResponse>(reasons::EmptyParameters));
      return reply(res, services_.sync.check(*query));
    }
    if (auto ud = t.query("ud")) {
      auto query = wire::fromJson<SocialQuery>(*ud, kLenient);
      if (!query)
        return reply(res, Answers::with<wire::AuthenticationResponse>(reasons::EmptyParameters));
      // The social network vouches for the identity, or nobody signs in as it.
      if (!services_.provider.proves(query->SocialType, query->SocialUserId, r.providerToken))
        return refuse(res);
      std::string token;
      // The session store is passed in and the token comes back through the last argument, so this
      // path sets the header itself instead of calling signIn().
      auto answer = services_.accounts.socialSignIn(query->SocialUserId, query->SocialType,
                                                    services_.sessions, token);
      if (answer.Reason == reasons::Success) res.set_header("X-Session-Token", token);
      return reply(res, answer);
    }
    if (auto u = t.query("u")) {
      // Carries what the answer has no place for: a new device mark to set as a cookie, and
      // whether this sign-in opens a full session. If it does not, the token issued below is
      // marked as good for a conversion only.
      AccountService::SignInNotes notes;
      auto answer =
          services_.accounts.signIn(*u, t.query("p").value_or(""), {r.client, r.device}, &notes);
      // The device mark lets this device sign in while strangers are held
      // back by the account's guess delay.
      if (!notes.newDevice.empty())
        res.set_header("Set-Cookie", std::string(kDeviceCookie) + "=" + notes.newDevice +
                                         "; Path=/; Max-Age=31536000; HttpOnly; SameSite=Strict");
      // A sign-in is its session: without one stored it did not happen.
      if (!signIn(res, answer, !notes.opensSession))
        return reply(res, Answers::with<wire::AuthenticationResponse>(reasons::SQLException));
      return reply(res, answer);
    }
    reply(res, Answers::with<wire::ServerResponse>(reasons::EmptyParameters));
  });
  add("POST", "user/RS/{RR}", false, [this](const Router::Request& r, httplib::Response& res) {
    if (auto b = body<wire::RegistrationRequest, Registration>(r, res)) {
      // Stays empty unless proves() fills it. Proof is asked for only when AuthenticationType is 2
      // and the request is not an update of the social account's profile.
      std::string claim;
      if (b->AuthenticationType == 2 && !b->UpdateSocailAccountPrifileInfo &&
          !services_.provider.proves(b->SocialType, b->SocialUserId, r.providerToken, &claim))
        return refuse(res);
      auto answer = services_.accounts.registerAccount(*b, r.client, claim);
      // A new account is signed in, so that it may move its address while it
      // waits for the mailed code.
      if (answer.Reason == reasons::Success && answer.UserProfileId > 0) {
        // The result of signIn() is not tested, because the account exists by now: if no session
        // could be stored, the registration is still reported as a success, only without a token.
        if (auto login = services_.owners.loginOfProfile(answer.UserProfileId))
          signIn(res, *login, answer.UserProfileId);
      }
      reply(res, answer);
    }
  });
  add("POST", "user/RS/{USEL}", false, [this](const Router::Request& r, httplib::Response& res) {
    // The login whose address changes is taken from the session and not from the body, so no claim
    // has to be checked with owns().
    const auto session = signedIn(r, res);
    if (!session) return;
    if (auto b = body<wire::RegistrationRequest, Registration>(r, res))
      reply(res, services_.accounts.changeEmail(*b, session->loginId, r.client));
  });
  add("GET", "user/UV/*", true, [this](const Router::Request& r, httplib::Response& res) {
    AccountService::Account verified;
    // A caller who is converting a social account sends that session's token along; its login
    // tells verify() which account the code belongs with. Without such a session 0 is passed, and
    // the code is verified on its own.
    const auto conversion = services_.sessions.conversionOf(r.authorization);
    auto answer = services_.accounts.verify(r.values[0], r.client, &verified,
                                            conversion ? conversion->loginId : 0);
    if (answer.Reason == reasons::Success && verified.loginId > 0) {
      // The social account's sessions end with its conversion.
      if (verified.converted) services_.sessions.revokeOthers(verified.loginId);
      // Must come after revokeOthers(): that call names no session to keep, so in the other order
      // the session issued here would end at once.
      signIn(res, verified.loginId, verified.profileId);
    }
    reply(res, answer);
  });
  add("GET", "user/UFP/*", true, [this](const Router::Request& r, httplib::Response& res) {
    reply(res, services_.accounts.forgotPassword(r.values[0], r.client));
  });
  add("GET", "user/VACFP/*", true, [this](const Router::Request& r, httplib::Response& res) {
    auto answer = services_.accounts.codeSignIn(r.values[0], r.client);
    // False means only that a successful code sign-in got no stored session. A code that was
    // refused passes through signIn() untouched and its own answer goes out below.
    if (!signIn(res, answer))
      return reply(res, Answers::with<wire::AuthenticationResponse>(reasons::SQLException));
    reply(res, answer);
  });
  // The same paths without their value.
  add("GET", "user/UV", false, [](const Router::Request&, httplib::Response& res) {
    reply(res, Answers::with<wire::VerificationResponse>(reasons::EmptyParameters));
  });
  add("GET", "user/UFP", false, [](const Router::Request&, httplib::Response& res) {
    reply(res, Answers::with<wire::ForgotPasswordResponse>(reasons::EmptyParameters));
  });
  add("GET", "user/VACFP", false, [](const Router::Request&, httplib::Response& res) {
    reply(res, Answers::with<wire::AuthenticationResponse>(reasons::EmptyParameters));
  });
  add("POST", "user/CP/{CPR}", false, [this](const Router::Request& r, httplib::Response& res) {
    const auto session = signedIn(r, res);
    if (!session) return;
    if (auto b = body<wire::ChangePasswordRequest, wire::ForgotPasswordResponse>(r, res)) {
      if (owns(*session, res, {{Claim::Kind::Login, b->UserLoginInfoId}})) {
        auto answer = services_.accounts.changePassword(*b);
        // Whoever knew the old password (or holds a session from before a
        // reset) is signed out; this request's own session stays.
        if (answer.Reason == reasons::Success)
          services_.sessions.revokeOthers(b->UserLoginInfoId, r.authorization);
        reply(res, answer);
      }
    }
  });
  add("POST", "user/UEP/{UEPR}", false, [this](const Router::Request& r, httplib::Response& res) {
    const auto session = signedIn(r, res);
    if (!session) return;
    if (auto b = body<wire::UpdateModuleRequest, wire::UpdateModuleResponse>(r, res)) {
      if (owns(*session, res, {{Claim::Kind::Login, b->UserLoginInfoId}}))
        reply(res, services_.accounts.updateModule(*b));
    }
  });
}

void ApiRoutes::addGameRoutes() {
  using Unlock = wire::UnlockLevelResponse;
  using Item = wire::ExamAssessmentItemResponse;
  using Result = wire::ExamResultResponse;
  using K = Claim::Kind;
  // Every game request is the signed-in user's own: the token is checked
  // before the body is read (its session looked up once for the request),
  // the ids the body names after, against that session.
  add("POST", "Game/UL/{ULR}", false, [this](const Router::Request& r, httplib::Response& res) {
    const auto session = signedIn(r, res);
    if (!session) return;
    if (auto b = body<wire::UnLockLevelRequest, Unlock>(r, res))
      if (owns(*session, res, {{K::Profile, b->UserProfileId}}))
        reply(res, services_.exams.openLevel(*b, false));
  });
  add("POST", "Game/GCE/{CER}", false, [this](const Router::Request& r, httplib::Response& res) {
    const auto session = signedIn(r, res);
    if (!session) return;
    if (auto b = body<wire::UnLockLevelRequest, Unlock>(r, res))
      if (owns(*session, res, {{K::Profile, b->UserProfileId}}))
        reply(res, services_.exams.openLevel(*b, true));
  });
  add("GET", "Game/SE/*/*/*", false, [this](const Router::Request& r, httplib::Response& res) {
    const auto session = signedIn(r, res);
    if (!session) return;
    const auto scope = integer(r.values[0]);
    const auto module = integer(r.values[1]);
    const auto flag = integer(r.values[2]);
    // Tests whether a number was read, not its value: "0" passes, while "abc" in one of the three
    // places gives EmptyParameters.
    if (!scope || !module || !flag)
      return reply(res, Answers::with<Unlock>(reasons::EmptyParameters));
    if (!owns(*session, res, {{K::Exam, *scope}})) return;
    reply(res, services_.exams.startExam(*scope, *module, *flag));
  });
  add("POST", "Game/GEAI/{EAIR}", false, [this](const Router::Request& r, httplib::Response& res) {
    // The busiest request: its session is checked by the statement that
    // records it (one round trip to the store), so it is looked up here
    // only when nothing was written. Either way the answer waits for it.
    ExamService::SessionCheck check{SessionStore::keyOf(r.authorization).value_or("")};
    // A request without a usable token must stop here, because a write in AnswerWriter.h takes an
    // empty session key to mean that there is no session to check.
    if (check.key.empty()) return refuse(res);
    const auto b = wire::fromJson<wire::ExamAssessmentItemRequest>(*r.body, kLenient);
    int reason = 0;
    std::string answer;
    if (b) answer = services_.exams.nextItemJson(*b, reason, check);
    // Three ways on. If the statement checked the session and it held, the answer goes out; if it
    // did not hold, the answer is dropped for a 401. If nothing was checked, as with an unreadable
    // body for which the service was not called, the usual session, body and ownership checks run
    // here, and the answer is sent only when they pass.
    if (check.checked) {
      if (!check.held) return refuse(res);
    } else {
      const auto session = signedIn(r, res);
      if (!session) return;
      if (!b) return reply(res, Answers::with<Item>(reasons::EmptyParameters));
      if (!owns(*session, res, {{K::Attempt, b->ExamAttemptId}})) return;
    }
    // An item's text comes ready-made.
    res.set_content(answer, "application/json; charset=utf-8");
    // This answer does not pass through reply(), so the reason for the log has to be set by hand.
    // The HTTP status is left unset too, which handle() allows for when it logs.
    tlReason = reason;
  });
  add("POST", "Game/UEAT/{UEATR}", false, [this](const Router::Request& r, httplib::Response& res) {
    const auto session = signedIn(r, res);
    if (!session) return;
    auto b = wire::fromJson<wire::ExamAssessmentItemRequest>(*r.body, kLenient);
    if (!b) return reply(res, wire::ExamAttemptTimeResponse{});
    if (!owns(*session, res, {{K::Attempt, b->ExamAttemptId}})) return;
    reply(res, services_.exams.updateTime(*b));
  });
  add("POST", "Game/FE/{FER}", false, [this](const Router::Request& r, httplib::Response& res) {
    const auto session = signedIn(r, res);
    if (!session) return;
    // The body names an attempt and a profile, and both must belong to the caller: one foreign id
    // is enough for a 401 even when the other is right.
    if (auto b = body<wire::FinishExamRequest, wire::ServerResponse>(r, res))
      if (owns(*session, res, {{K::Attempt, b->ExamAttemptId}, {K::Profile, b->UserProfileId}}))
        reply(res, services_.exams.finish(*b));
  });
  add("POST", "Game/GER/{ERR}", false, [this](const Router::Request& r, httplib::Response& res) {
    const auto session = signedIn(r, res);
    if (!session) return;
    if (auto b = body<AttemptScopeBody, Result>(r, res))
      if (owns(*session, res, {{K::Attempt, b->ExamAttemptId}}))
        reply(res, services_.results.result(*b));
  });
  add("POST", "Game/GQS/{QSR}", false, [this](const Router::Request& r, httplib::Response& res) {
    const auto session = signedIn(r, res);
    if (!session) return;
    if (auto b = body<AttemptScopeBody, Result>(r, res))
      if (owns(*session, res, {{K::Attempt, b->ExamAttemptId}}))
        reply(res, services_.results.summary(*b));
  });
  add("POST", "Game/GQSD/{QSDR}", false, [this](const Router::Request& r, httplib::Response& res) {
    const auto session = signedIn(r, res);
    if (!session) return;
    if (auto b = body<QuestionDetailBody, Item>(r, res))
      if (owns(*session, res, {{K::Attempt, b->ExamAttemptId}}))
        reply(res, services_.results.questionDetail(*b));
  });
  add("POST", "Game/GAA/{GAAR}", false, [this](const Router::Request& r, httplib::Response& res) {
    const auto session = signedIn(r, res);
    if (!session) return;
    if (auto b = body<AttemptsBody, wire::AllExamAttemptsResponse>(r, res))
      if (owns(*session, res, {{K::Profile, b->UserProfileId}}))
        reply(res, services_.results.attempts(*b));
  });
  add("POST", "Game/GRS/{RR}", false, [this](const Router::Request& r, httplib::Response& res) {
    const auto session = signedIn(r, res);
    if (!session) return;
    if (auto b = body<AttemptScopeBody, wire::RecommendationResponse>(r, res))
      if (owns(*session, res, {{K::Attempt, b->ExamAttemptId}}))
        reply(res, services_.results.recommendations(*b));
  });
  add("GET", "Game/GQOTD/*", false, [this](const Router::Request& r, httplib::Response& res) {
    const auto session = signedIn(r, res);
    if (!session) return;
    // The profile id in the path is no proof of identity; it is compared with the session's
    // profile just like an id in a body.
    const auto user = integer(r.values[0]);
    if (!user) return reply(res, Answers::with<Item>(reasons::EmptyParameters));
    if (!owns(*session, res, {{K::Profile, *user}})) return;
    reply(res, services_.questionOfTheDay.today(*user));
  });
  add("GET", "Game/GQOTD", false, [](const Router::Request&, httplib::Response& res) {
    reply(res, Answers::with<Item>(reasons::EmptyParameters));
  });
  add("POST", "Game/SQOTD/{SQOTDR}", false,
      [this](const Router::Request& r, httplib::Response& res) {
        const auto session = signedIn(r, res);
        if (!session) return;
        if (auto b = body<wire::QuestionOfTheDayAttemptRequest, Item>(r, res))
          if (owns(*session, res, {{K::Profile, b->UserProfileId}}))
            reply(res, services_.questionOfTheDay.answer(*b));
      });
}

std::optional<SessionStore::Session> ApiRoutes::signedIn(const Router::Request& request,
                                                         httplib::Response& response) {
  auto session = services_.sessions.fromAuthorization(request.authorization);
  if (!session) refuse(response);
  return session;
}

// Profile, attempt and exam claims are each reduced to a profile id and compared with the
// session's. For a session of profile 7 with the claims attempt 40 and profile 7, where attempt 40
// belongs to profile 9, the first claim sets allowed to false and the matching second one does not
// set it back.
bool ApiRoutes::owns(const SessionStore::Session& session, httplib::Response& response,
                     std::initializer_list<Claim> claims) {
  bool allowed = true;
  for (const Claim& claim : claims) {
    if (claim.id <= 0) continue;  // names nothing: the service answers for it
    std::optional<std::int64_t> owner;
    switch (claim.kind) {
      case Claim::Kind::Profile:
        owner = claim.id;
        break;
      case Claim::Kind::Login:
        if (claim.id != session.loginId) allowed = false;
        // Continues the loop, not just the switch: a login has been compared already and has no
        // owner profile to look up.
        continue;
      case Claim::Kind::Attempt:
        owner = services_.owners.profileOfAttempt(claim.id);
        break;
      case Claim::Kind::Exam:
        owner = services_.owners.profileOfExam(claim.id);
        break;
    }
    // An attempt or exam for which no owner is found does not count as foreign; it is left to the
    // service, like an id of 0.
    if (owner && *owner != session.profileId) allowed = false;
  }
  if (allowed) return true;
  refuse(response);
  return false;
}

void ApiRoutes::refuse(httplib::Response& response) {
  // Clears a reason that may have been set earlier in the request, so that the log line of a 401
  // shows none.
  tlReason = 0;
  response.status = 401;
  response.set_header("WWW-Authenticate", "Bearer");
  response.set_content(wire::toJson(wire::ServerResponse{}), "application/json; charset=utf-8");
}

void ApiRoutes::addProviderRoutes() {
  using Network = IdentityProvider::Network;
  // These helpers are locals, so the handlers capture them by value; a reference would dangle once
  // this method returns, long before the first request.
  auto send = [](httplib::Response& res, const IdentityProvider::Answer& a) {
    res.status = a.status;
    if (!a.location.empty()) res.set_header("Location", a.location);
    res.set_header("Cache-Control", "no-store");
    res.set_content(a.body, a.contentType);
  };
  // Parameters that are missing become empty strings, which leaves it to the provider to judge
  // them. The same helper serves the authorize query and the consent form.
  auto authorization = [](const RequestTarget& t) {
    IdentityProvider::Authorization a;
    a.responseType = t.query("response_type").value_or("");
    a.clientId = t.query("client_id").value_or("");
    a.redirectUri = t.query("redirect_uri").value_or("");
    a.state = t.query("state").value_or("");
    a.codeChallenge = t.query("code_challenge").value_or("");
    a.method = t.query("code_challenge_method").value_or("");
    a.scope = t.query("scope").value_or("");
    a.prompt = t.query("prompt").value_or("");
    return a;
  };
  // Form bodies read as a query.
  auto form = [](const Router::Request& r) { return RequestTarget::parse("/?" + *r.body); };
  add("GET", "idp/*/authorize", false,
      [this, send, authorization](const Router::Request& r, httplib::Response& res) {
        auto network = IdentityProvider::network(r.values[0]);
        if (!network) return refuse(res);
        send(res, services_.provider.authorize(*network, authorization(r.target)));
      });
  add("POST", "idp/*/consent", false,
      [this, send, authorization, form](const Router::Request& r, httplib::Response& res) {
        auto network = IdentityProvider::network(r.values[0]);
        if (!network) return refuse(res);
        // The consent form carries the authorization parameters again next to the chosen identity,
        // so they are read from the body and not from the request's own query.
        const RequestTarget f = form(r);
        send(res, services_.provider.consent(*network, authorization(f),
                                             f.query("identity").value_or("")));
      });
  add("POST", "idp/*/token", true,
      [this, send, form](const Router::Request& r, httplib::Response& res) {
        auto network = IdentityProvider::network(r.values[0]);
        if (!network) return refuse(res);
        const RequestTarget f = form(r);
        send(res, services_.provider.token(
                      *network, f.query("grant_type").value_or(""), f.query("code").value_or(""),
                      f.query("redirect_uri").value_or(""), f.query("client_id").value_or(""),
                      f.query("code_verifier").value_or("")));
      });
  add("GET", "idp/google/userinfo", false,
      [this, send](const Router::Request& r, httplib::Response& res) {
        // Here the Authorization header holds a token for the provider to judge, not one of our
        // sessions, so signedIn() has no part in it.
        send(res, services_.provider.userInfo(Network::Google, r.authorization));
      });
  add("GET", "idp/facebook/me", false,
      [this, send](const Router::Request& r, httplib::Response& res) {
        send(res, services_.provider.userInfo(Network::Facebook, r.authorization));
      });
}

bool ApiRoutes::signIn(httplib::Response& response, std::int64_t loginId, std::int64_t profileId,
                       bool conversionOnly) {
  const std::string token = services_.sessions.issue(loginId, profileId, conversionOnly);
  if (token.empty()) return false;
  response.set_header("X-Session-Token", token);
  return true;
}

bool ApiRoutes::signIn(httplib::Response& response, const wire::AuthenticationResponse& answer,
                       bool conversionOnly) {
  // An answer that is no success has no session to store, and true lets the caller send it
  // unchanged. Callers can thus take false to mean that storing failed.
  if (answer.Reason != reasons::Success || !answer.UserLoginInfo) return true;
  return signIn(response, answer.UserLoginInfo->Id, answer.UserLoginInfo->UserProfileId,
                conversionOnly);
}

void ApiRoutes::handle(const httplib::Request& request, httplib::Response& response) {
  const auto started = std::chrono::steady_clock::now();
  tlReason = 0;
  // Called only to clear a mark that earlier work on this thread may have left behind; otherwise
  // the check after the handler would turn this request into a 503 for someone else's failure.
  Database::takeUnavailable();
  Router::Request r;
  r.method = request.method;
  r.target = RequestTarget::parse(request.target);
  // Points into the library's request and is valid only during this call, so a handler must not
  // keep it for later work.
  r.body = &request.body;
  // The connection's own address stands unless every condition below holds. Leaving either the
  // front's address or its secret unconfigured switches the override off, and X-Real-IP is then
  // ignored.
  r.client = request.remote_addr;
  // Anyone on the machine can connect from the front's address: only the
  // front knows its secret.
  if (!services_.front.empty() && request.remote_addr == services_.front &&
      request.has_header("X-Real-IP") && !services_.frontSecret.empty() &&
      Secrets::equalConstantTime(request.get_header_value("X-Front-Secret"), services_.frontSecret))
    r.client = request.get_header_value("X-Real-IP");
  r.originalTarget = request.get_header_value("X-Original-URI");
  r.authorization = request.get_header_value("Authorization");
  r.providerToken = request.get_header_value("X-Provider-Token");
  r.device = deviceKey(request);
  // Set by match() when nothing fits: it separates a path that does not exist (404) from one that
  // exists under another method (405).
  bool methodAllowed = true;
  auto match = router_.match(r.method, r.target.segments(), methodAllowed);
  const Router::Route* route = match ? match->first : nullptr;
  if (!match) {
    response.status = methodAllowed ? 404 : 405;
    reply(response, Answers::with<wire::ServerResponse>(reasons::Error));
    // Has to follow reply(), which sets 200. The 503 and 500 below are set after it for the same
    // reason.
    response.status = methodAllowed ? 404 : 405;
  } else {
    r.values = std::move(match->second);
    try {
      handlers_[route->handler](r, response);
    } catch (const PasswordHasher::Busy&) {
      // Too many password hashes waiting: the client tries again shortly.
      reply(response, Answers::with<wire::ServerResponse>(reasons::Error));
      response.status = 503;
      response.set_header("Retry-After", "1");
    } catch (const std::exception& e) {
      // The exception's text goes to the log only, while the client gets the general Error. The
      // pattern is logged in place of the real path, which may hold a code or an e-mail address.
      log_.line("failure in " + route->logPattern + ": " + e.what());
      reply(response, Answers::with<wire::ServerResponse>(reasons::Error));
      response.status = 500;
    }
  }
  // Checked after the exception handlers, so that a 500 caused by the lost store also becomes a
  // 503 the client can retry.
  if (Database::takeUnavailable()) {
    // The store could not be reached (no connection in time, the database
    // server gone): whatever the handler made of that is not an answer.
    response = httplib::Response();
    // The fresh response has dropped headers as well as the body, so a session token or device
    // cookie set before the failure does not reach the client.
    tlReason = reasons::Error;
    reply(response, Answers::with<wire::ServerResponse>(reasons::Error));
    response.status = 503;
    response.set_header("Retry-After", "1");
  }
  if (!log_.requestLines()) return;
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - started)
                          .count();
  // Milliseconds with one decimal: 12345 microseconds are printed as "12.3ms".
  char timing[32];
  std::snprintf(timing, sizeof timing, "%.1fms", static_cast<double>(micros) / 1000.0);
  // A status of -1 means the handler set only content and the library will choose the code when it
  // sends: 200, or 206 when the client asked for ranges. The log names that code in advance.
  const int status = response.status == -1 ? (request.ranges.empty() ? 200 : 206) : response.status;
  // A reason of 0 is left out. A successful answer ends in "200 reason 2 12.3ms", one refused for
  // its session in "401 12.3ms".
  log_.request(r.client + " " + request.method + " " + logPath(route, r.target) + " " +
               std::to_string(status) +
               (tlReason != 0 ? " reason " + std::to_string(tlReason) : "") + " " + timing);
}

}  // namespace zaviro::devserver
