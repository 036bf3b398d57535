#pragma once

#include <filesystem>

#include <httplib.h>

#include <functional>
#include <vector>

#include "AccountService.h"
#include "Clock.h"
#include "ExamService.h"
#include "IdentityProvider.h"
#include "Ownership.h"
#include "QuestionOfTheDayService.h"
#include "ResultService.h"
#include "Router.h"
#include "ServerLog.h"
#include "SessionStore.h"
#include "SyncService.h"
#include "VideoRoute.h"

namespace zaviro::devserver {

// Every endpoint of the account controller "user/", the game controller
// "Game/" and the content route, bound to the services. Bodies are read
// leniently (numbers inside quotes too); a body that cannot be read, like a
// missing value, answers EmptyParameters. One log line per request: method,
// path (codes, e-mail addresses and query values left out), HTTP status,
// reason, time; never a body.
//
// Requests of a user's own data are signed: they carry the session token that
// the user's sign-in answer handed out ("X-Session-Token"), and may name only
// that user's profile, login, exams and attempts. Anything else is answered
// 401 before a service sees it.
class ApiRoutes {
 public:
  struct Services {
    AccountService& accounts;
    SyncService& sync;
    ExamService& exams;
    ResultService& results;
    QuestionOfTheDayService& questionOfTheDay;
    VideoRoute& videos;
    SessionStore& sessions;
    Ownership& owners;
    IdentityProvider& provider;
    // The outbox folder when its page is served; null: the page is absent.
    const std::filesystem::path* outboxPage = nullptr;
    // A front's address: its requests name their client in "X-Real-IP",
    // when they carry its secret in "X-Front-Secret".
    std::string front;
    std::string frontSecret;
  };

  ApiRoutes(Services services, ServerLog& log);

  // The entry for every request the HTTP library receives.
  void handle(const httplib::Request& request, httplib::Response& response);

 private:
  using Handler = std::function<void(const Router::Request&, httplib::Response&)>;
  void add(const char* method, std::string_view pattern, bool secretValues, Handler handler);
  void addAccountRoutes();
  void addGameRoutes();
  void addProviderRoutes();

  // What a signed request may name.
  struct Claim {
    enum class Kind { Profile, Login, Attempt, Exam } kind;
    std::int64_t id;
  };
  // The session the request carries, looked up once and kept for the whole
  // request; none (and the 401 answered) when it carries no valid one.
  std::optional<SessionStore::Session> signedIn(const Router::Request& request,
                                                httplib::Response& response);
  // True when the session's user owns every claimed id (ids that name
  // nothing are left to the service); otherwise answers 401 and gives false.
  bool owns(const SessionStore::Session& session, httplib::Response& response,
            std::initializer_list<Claim> claims);
  // The 401 answer of an unsigned or foreign request.
  static void refuse(httplib::Response& response);
  // Hands a session of the account out with the answer; false when none
  // could be stored.
  bool signIn(httplib::Response& response, std::int64_t loginId, std::int64_t profileId,
              bool conversionOnly = false);
  bool signIn(httplib::Response& response, const wire::AuthenticationResponse& answer,
              bool conversionOnly = false);

  Services services_;
  ServerLog& log_;
  Router router_;
  std::vector<Handler> handlers_;
};

}  // namespace zaviro::devserver
