#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "ServerLog.h"

namespace zaviro::devserver {

// The limits of the HTTP layer. Idle and slow connections cost a socket and
// a buffer, never a request thread: requests are read whole by one event
// thread and only then handed to the threads.
struct HttpLimits {
  int threads = 256;
  std::size_t maxBodyBytes = 256 * 1024;
  std::size_t maxHeadBytes = 16 * 1024;
  int readTimeoutMs = 10'000;      // a whole request, from its first byte
  int keepAliveTimeoutMs = 5'000;  // a connection with no request under way
  int writeTimeoutMs = 10'000;     // one stalled write of an answer
  int maxConnections = 1024;
  int maxConnectionsPerAddress = 512;
};

// HTTP/1.1 on 127.0.0.1 with keep-alive, bodies by Content-Length or chunked
// (both bounded), one byte range per answer. Requests and answers are the
// HTTP library's records, so the routes see what they always saw. What the
// layer refuses itself (malformed, too large, too slow, at the connection
// cap) gets a status and the connection is closed.
class HttpServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  HttpServer(HttpLimits limits, Handler handler, ServerLog& log);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds 127.0.0.1:port (0: any free port); the bound port, or -1.
  int bind(int port, std::string& error);
  void start();
  void stop();

  // Connections held now (for the tests of the limits).
  int openConnections() const { return open_.load(); }

 private:
  struct Connection;
  struct Job {
    int fd = -1;
    httplib::Request request;
    bool keepAlive = true;
    bool head = false;
    std::string rangeHeader;
  };
  struct Done {
    int fd = -1;
    bool keepAlive = false;
  };

  void loop();
  void acceptAll();
  void refuseAtCap(int fd, const std::string& address);
  void readFrom(Connection& c);
  // Parses what `c` holds; true when a whole request went to the threads or
  // the connection was ended.
  bool advance(Connection& c);
  void refuse(Connection& c, int status, const char* why);
  void closeConnection(int fd);
  void sweep(std::int64_t nowMs);
  void takeBack();
  void work();
  void answer(Job& job);

  HttpLimits limits_;
  Handler handler_;
  ServerLog& log_;
  int listenFd_ = -1;
  int epollFd_ = -1;
  int wakeFd_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<int> open_{0};
  std::thread loop_;
  std::vector<std::thread> workers_;

  // Owned by the event thread.
  std::unordered_map<int, std::unique_ptr<Connection>> connections_;
  std::unordered_map<std::string, int> perAddress_;
  std::int64_t lastSweepMs_ = 0;
  std::int64_t lastCapLineMs_ = -1'000'000;
  long refusedAtCap_ = 0;

  std::mutex jobsMutex_;
  std::condition_variable jobsReady_;
  std::deque<Job> jobs_;
  std::mutex doneMutex_;
  std::vector<Done> done_;
};

}  // namespace zaviro::devserver
