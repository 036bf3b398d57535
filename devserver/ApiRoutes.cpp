#include "ApiRoutes.h"

#include <charconv>
#include <chrono>

#include "Answers.h"
#include "HandBuiltBodies.h"
#include "server/wire/JsonMapper.h"

namespace zaviro::devserver {

namespace reasons = wire::Enumerations::WebRequestReasonList;

namespace {

// What the log line of the request on this thread says about its answer.
thread_local int tlReason = 0;

constexpr wire::ReadOptions kLenient{true};
constexpr std::string_view kDeviceCookie = "zaviro-device";

// The value of the device cookie among the request's cookies ("" when none).
std::string deviceCookie(const httplib::Request& request) {
  for (std::size_t i = 0; i < request.get_header_value_count("Cookie"); ++i) {
    const std::string header = request.get_header_value("Cookie", i);
    std::string_view all = header;
    while (!all.empty()) {
      const auto end = all.find(';');
      std::string_view pair = all.substr(0, end);
      while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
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

template <typename T>
void reply(httplib::Response& response, const T& record) {
  if constexpr (requires { record.Reason; }) tlReason = record.Reason;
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

std::optional<std::int64_t> integer(std::string_view text) {
  std::int64_t value = 0;
  if (text.empty()) return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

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

ApiRoutes::ApiRoutes(Services services, ServerLog& log) : services_(services), log_(log) {
  addAccountRoutes();
  addGameRoutes();
  add("GET", "ContentAuthorization/UpLoadFile/*", false,
      [this](const Router::Request& r, httplib::Response& res) { services_.videos.serve(r, res); });
  add("GET", "", false, [](const Router::Request&, httplib::Response& res) {
    res.set_content("zaviro-devserver\n", "text/plain; charset=utf-8");
  });
}

void ApiRoutes::add(const char* method, std::string_view pattern, bool secretValues,
                    Handler handler) {
  router_.add(method, pattern, secretValues);
  handlers_.push_back(std::move(handler));
}

void ApiRoutes::addAccountRoutes() {
  using Registration = wire::RegistrationResponse;
  // "?sud=", "?u=&p=" and "?ud=" share the controller's root.
  add("GET", "user", true, [this](const Router::Request& r, httplib::Response& res) {
    const auto& t = r.target;
    if (auto sud = t.query("sud")) {
      auto query = wire::fromJson<SyncQuery>(*sud, kLenient);
      if (!query)
        return reply(res, Answers::with<wire::SyncDataResponse>(reasons::EmptyParameters));
      return reply(res, services_.sync.check(*query));
    }
    if (auto ud = t.query("ud")) {
      auto query = wire::fromJson<SocialQuery>(*ud, kLenient);
      if (!query)
        return reply(res, Answers::with<wire::AuthenticationResponse>(reasons::EmptyParameters));
      return reply(res, services_.accounts.socialSignIn(query->SocialUserId, query->SocialType));
    }
    if (auto u = t.query("u")) {
      std::string newDevice;
      auto answer = services_.accounts.signIn(*u, t.query("p").value_or(""), {r.client, r.device},
                                              &newDevice);
      // The device mark lets this device sign in while strangers are held
      // back by the account's guess delay.
      if (!newDevice.empty())
        res.set_header("Set-Cookie", std::string(kDeviceCookie) + "=" + newDevice +
                                         "; Path=/; Max-Age=31536000; HttpOnly; SameSite=Strict");
      return reply(res, answer);
    }
    reply(res, Answers::with<wire::ServerResponse>(reasons::EmptyParameters));
  });
  add("POST", "user/RS/{RR}", false, [this](const Router::Request& r, httplib::Response& res) {
    if (auto b = body<wire::RegistrationRequest, Registration>(r, res))
      reply(res, services_.accounts.registerAccount(*b));
  });
  add("POST", "user/RS/{USEL}", false, [this](const Router::Request& r, httplib::Response& res) {
    if (auto b = body<wire::RegistrationRequest, Registration>(r, res))
      reply(res, services_.accounts.changeEmail(*b));
  });
  add("GET", "user/UV/*", true, [this](const Router::Request& r, httplib::Response& res) {
    reply(res, services_.accounts.verify(r.values[0], r.client));
  });
  add("GET", "user/UFP/*", true, [this](const Router::Request& r, httplib::Response& res) {
    reply(res, services_.accounts.forgotPassword(r.values[0]));
  });
  add("GET", "user/VACFP/*", true, [this](const Router::Request& r, httplib::Response& res) {
    reply(res, services_.accounts.codeSignIn(r.values[0], r.client));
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
    if (auto b = body<wire::ChangePasswordRequest, wire::ForgotPasswordResponse>(r, res))
      reply(res, services_.accounts.changePassword(*b));
  });
  add("POST", "user/UEP/{UEPR}", false, [this](const Router::Request& r, httplib::Response& res) {
    if (auto b = body<wire::UpdateModuleRequest, wire::UpdateModuleResponse>(r, res))
      reply(res, services_.accounts.updateModule(*b));
  });
}

void ApiRoutes::addGameRoutes() {
  using Unlock = wire::UnlockLevelResponse;
  using Item = wire::ExamAssessmentItemResponse;
  using Result = wire::ExamResultResponse;
  add("POST", "Game/UL/{ULR}", false, [this](const Router::Request& r, httplib::Response& res) {
    if (auto b = body<wire::UnLockLevelRequest, Unlock>(r, res))
      reply(res, services_.exams.openLevel(*b, false));
  });
  add("POST", "Game/GCE/{CER}", false, [this](const Router::Request& r, httplib::Response& res) {
    if (auto b = body<wire::UnLockLevelRequest, Unlock>(r, res))
      reply(res, services_.exams.openLevel(*b, true));
  });
  add("GET", "Game/SE/*/*/*", false, [this](const Router::Request& r, httplib::Response& res) {
    const auto scope = integer(r.values[0]);
    const auto module = integer(r.values[1]);
    const auto flag = integer(r.values[2]);
    if (!scope || !module || !flag)
      return reply(res, Answers::with<Unlock>(reasons::EmptyParameters));
    reply(res, services_.exams.startExam(*scope, *module, *flag));
  });
  add("POST", "Game/GEAI/{EAIR}", false, [this](const Router::Request& r, httplib::Response& res) {
    if (auto b = body<wire::ExamAssessmentItemRequest, Item>(r, res)) {
      // The busiest answer: an item's text comes ready-made.
      int reason = 0;
      res.set_content(services_.exams.nextItemJson(*b, reason), "application/json; charset=utf-8");
      tlReason = reason;
    }
  });
  add("POST", "Game/UEAT/{UEATR}", false, [this](const Router::Request& r, httplib::Response& res) {
    auto b = wire::fromJson<wire::ExamAssessmentItemRequest>(*r.body, kLenient);
    if (!b) return reply(res, wire::ExamAttemptTimeResponse{});
    reply(res, services_.exams.updateTime(*b));
  });
  add("POST", "Game/FE/{FER}", false, [this](const Router::Request& r, httplib::Response& res) {
    if (auto b = body<wire::FinishExamRequest, wire::ServerResponse>(r, res))
      reply(res, services_.exams.finish(*b));
  });
  add("POST", "Game/GER/{ERR}", false, [this](const Router::Request& r, httplib::Response& res) {
    if (auto b = body<AttemptScopeBody, Result>(r, res)) reply(res, services_.results.result(*b));
  });
  add("POST", "Game/GQS/{QSR}", false, [this](const Router::Request& r, httplib::Response& res) {
    if (auto b = body<AttemptScopeBody, Result>(r, res)) reply(res, services_.results.summary(*b));
  });
  add("POST", "Game/GQSD/{QSDR}", false, [this](const Router::Request& r, httplib::Response& res) {
    if (auto b = body<QuestionDetailBody, Item>(r, res))
      reply(res, services_.results.questionDetail(*b));
  });
  add("POST", "Game/GAA/{GAAR}", false, [this](const Router::Request& r, httplib::Response& res) {
    if (auto b = body<AttemptsBody, wire::AllExamAttemptsResponse>(r, res))
      reply(res, services_.results.attempts(*b));
  });
  add("POST", "Game/GRS/{RR}", false, [this](const Router::Request& r, httplib::Response& res) {
    if (auto b = body<AttemptScopeBody, wire::RecommendationResponse>(r, res))
      reply(res, services_.results.recommendations(*b));
  });
  add("GET", "Game/GQOTD/*", false, [this](const Router::Request& r, httplib::Response& res) {
    const auto user = integer(r.values[0]);
    if (!user) return reply(res, Answers::with<Item>(reasons::EmptyParameters));
    reply(res, services_.questionOfTheDay.today(*user));
  });
  add("GET", "Game/GQOTD", false, [](const Router::Request&, httplib::Response& res) {
    reply(res, Answers::with<Item>(reasons::EmptyParameters));
  });
  add("POST", "Game/SQOTD/{SQOTDR}", false,
      [this](const Router::Request& r, httplib::Response& res) {
        if (auto b = body<wire::QuestionOfTheDayAttemptRequest, Item>(r, res))
          reply(res, services_.questionOfTheDay.answer(*b));
      });
}

void ApiRoutes::handle(const httplib::Request& request, httplib::Response& response) {
  const auto started = std::chrono::steady_clock::now();
  tlReason = 0;
  Router::Request r;
  r.method = request.method;
  r.target = RequestTarget::parse(request.target);
  r.body = &request.body;
  r.client = request.remote_addr;
  r.device = deviceCookie(request);
  bool methodAllowed = true;
  auto match = router_.match(r.method, r.target.segments(), methodAllowed);
  const Router::Route* route = match ? match->first : nullptr;
  if (!match) {
    response.status = methodAllowed ? 404 : 405;
    reply(response, Answers::with<wire::ServerResponse>(reasons::Error));
    response.status = methodAllowed ? 404 : 405;
  } else {
    r.values = std::move(match->second);
    try {
      handlers_[route->handler](r, response);
    } catch (const std::exception& e) {
      log_.line("failure in " + route->logPattern + ": " + e.what());
      reply(response, Answers::with<wire::ServerResponse>(reasons::Error));
      response.status = 500;
    }
  }
  if (!log_.requestLines()) return;
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - started)
                          .count();
  char timing[32];
  std::snprintf(timing, sizeof timing, "%.1fms", static_cast<double>(micros) / 1000.0);
  const int status = response.status == -1 ? (request.ranges.empty() ? 200 : 206) : response.status;
  log_.request(request.remote_addr + " " + request.method + " " + logPath(route, r.target) + " " +
               std::to_string(status) +
               (tlReason != 0 ? " reason " + std::to_string(tlReason) : "") + " " + timing);
}

}  // namespace zaviro::devserver
