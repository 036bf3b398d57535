#pragma once

// A scripted HTTP server for tests: listens on 127.0.0.1 on a port of its
// own choosing, answers each route (method and exact decoded path) with the
// reply the test set, and records every request it receives. A reply can be
// held until the test releases it, or never be sent at all, so tests decide
// exactly when an answer exists.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace zaviro::testsupport {

class StubServer {
 public:
  enum class Delivery {
    Now,           // answer at once
    WhenReleased,  // answer once the test calls release() for the route
    Never,         // keep the connection open and never answer
  };

  struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
    Delivery delivery = Delivery::Now;
    bool chunked = false;  // sent without a length
    // With WhenReleased: when non-zero, the status, headers and this many
    // bytes of the body go at once and only the rest waits for release().
    std::size_t sendFirst = 0;
    std::vector<std::pair<std::string, std::string>> headers = {};  // beside Content-Type
  };

  struct Received {
    std::string method;
    std::string path;    // percent-decoded
    std::string target;  // as it arrived: path and query, encoding intact
    std::string rawQuery;
    std::multimap<std::string, std::string> query;  // decoded values
    std::string body;
    std::multimap<std::string, std::string> headers;

    // The first value of a header (names compare without case); "" if absent.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
    // The first decoded value of a query key; nullopt if absent.
    std::optional<std::string> queryValue(const std::string& key) const;
  };

  StubServer();
  ~StubServer();
  StubServer(const StubServer&) = delete;
  StubServer& operator=(const StubServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>/"
  std::string baseUrl() const;

  // Sets the reply of a route; requests to other routes get 404. A path
  // "PATH?KEY" is a route for the requests to PATH that carry the query key KEY.
  void on(const std::string& method, const std::string& path, Reply reply);
  // Lets the held answers of a route go (those waiting and those to come).
  void release(const std::string& method, const std::string& path);

  std::vector<Received> received() const;
  std::size_t requestCount() const;
  // Waits (at most `limit` of real time) until `count` requests have arrived.
  bool waitForRequests(std::size_t count, std::chrono::milliseconds limit) const;
  // Whether the answer to the request at `index` (in arrival order) was
  // written whole to the connection; nullopt while it is not finished.
  std::optional<bool> delivered(std::size_t index) const;
  // Waits (at most `limit`) until the answer to request `index` is finished.
  bool waitForDelivery(std::size_t index, std::chrono::milliseconds limit) const;

 private:
  struct Route {
    Reply reply;
    bool released = false;
  };

  static std::string key(const std::string& method, const std::string& path);
  // Blocks until the route is released; false when the server stops first.
  bool awaitRelease(std::unique_lock<std::mutex>& lock, const std::string& routeKey, bool never);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  std::map<std::string, Route> routes_;
  std::vector<Received> received_;
  std::vector<std::optional<bool>> delivered_;
};

}  // namespace zaviro::testsupport
