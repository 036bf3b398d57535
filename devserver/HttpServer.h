#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "ServerLog.h"

namespace zaviro::devserver {

// The limits of the HTTP layer. Idle and slow connections cost a socket and
// a buffer, never a request thread: the threads wait on one poll and each
// takes a connection only while bytes are there to read.
struct HttpLimits {
  int threads = 64;
  std::size_t maxBodyBytes = 256 * 1024;
  std::size_t maxHeadBytes = 16 * 1024;
  int readTimeoutMs = 10'000;      // a whole request, from its first byte
  int keepAliveTimeoutMs = 5'000;  // a connection with no request under way
  int writeTimeoutMs = 10'000;     // writing one answer
  int maxConnections = 1024;
  int maxConnectionsPerAddress = 128;
  // Requests of one connection answered in a row before the others get a
  // turn; an answer the client does not take goes back to the poll.
  int pipelinedPerTurn = 8;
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
    httplib::Request request;
    bool keepAlive = true;
    bool head = false;
    std::string rangeHeader;
  };
  enum class Step { Need, Ready, Refused };

  void serve();
  bool acceptAll();                                      // false when out of files
  void refuseAtCap(int fd, const std::string& address);  // under mutex_
  // Reads what came, answers every whole request, then gives the connection
  // back to the poll (or ends it).
  void handle(Connection& c);
  // Parses what `c` holds: a whole request in c.request, more to wait for,
  // or refused (answered, and the connection set to close).
  Step advance(Connection& c);
  void refuse(Connection& c, int status, const char* why);
  void release(Connection& c);
  void closeConnection(Connection& c);
  void eraseLocked(int fd);
  void sweep(std::int64_t nowMs);
  // The whole answer, appended to `out`.
  void answer(Job& job, std::string& out);
  // Writes what the socket takes now; false when the connection failed.
  bool flush(Connection& c);
  // Gives the connection back to the poll until it can take more output.
  void awaitWritable(Connection& c);
  // Arms the connection's registration for one event.
  void arm(const Connection& c, std::uint32_t events);
  // At a cap: closes the connection idle longest (of `address` when given)
  // to make room; false when every one is busy.
  bool evictIdleLocked(const std::string* address);
  int idleTimeoutMs() const;

  HttpLimits limits_;
  Handler handler_;
  ServerLog& log_;
  int listenFd_ = -1;
  int epollFd_ = -1;
  int wakeFd_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<int> open_{0};
  std::atomic<bool> listenPaused_{false};
  std::atomic<std::int64_t> lastFilesLineMs_{-1'000'000};
  std::vector<std::thread> threads_;
  std::thread sweeper_;
  std::mutex sweepMutex_;
  std::condition_variable sweepWake_;

  std::mutex mutex_;
  std::unordered_map<int, std::shared_ptr<Connection>> connections_;
  std::unordered_map<std::string, int> perAddress_;
  std::uint32_t generation_ = 0;
  std::size_t draining_ = 0;
  std::int64_t lastCapLineMs_ = -1'000'000;
  long refusedAtCap_ = 0;
};

}  // namespace zaviro::devserver
