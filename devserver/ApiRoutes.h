#pragma once

#include <httplib.h>

#include <functional>
#include <vector>

#include "AccountService.h"
#include "Clock.h"
#include "ExamService.h"
#include "QuestionOfTheDayService.h"
#include "ResultService.h"
#include "Router.h"
#include "ServerLog.h"
#include "SyncService.h"
#include "VideoRoute.h"

namespace zaviro::devserver {

// Every endpoint of the account controller "user/", the game controller
// "Game/" and the content route, bound to the services. Bodies are read
// leniently (numbers inside quotes too); a body that cannot be read, like a
// missing value, answers EmptyParameters. One log line per request: method,
// path (codes, e-mail addresses and query values left out), HTTP status,
// reason, time; never a body.
class ApiRoutes {
 public:
  struct Services {
    AccountService& accounts;
    SyncService& sync;
    ExamService& exams;
    ResultService& results;
    QuestionOfTheDayService& questionOfTheDay;
    VideoRoute& videos;
  };

  ApiRoutes(Services services, ServerLog& log);

  // The entry for every request the HTTP library receives.
  void handle(const httplib::Request& request, httplib::Response& response);

 private:
  using Handler = std::function<void(const Router::Request&, httplib::Response&)>;
  void add(const char* method, std::string_view pattern, bool secretValues, Handler handler);
  void addAccountRoutes();
  void addGameRoutes();

  Services services_;
  ServerLog& log_;
  Router router_;
  std::vector<Handler> handlers_;
};

}  // namespace zaviro::devserver
