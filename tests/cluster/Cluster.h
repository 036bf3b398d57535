#pragma once

// The reference server as several processes behind nginx, with the real
// programs on loopback: server processes the tests start, kill and start
// again, and the front that scripts/nginx-front describes.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zaviro::cluster {

// One zaviro-devserver process; its output is read line by line as it comes,
// so a test waits for a line instead of for time.
class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> args) : args_(std::move(args)) {}
  ~ServerProcess() { stop(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts it on `port` (0: a free one, then the same one at every later
  // start) and waits for its listening line. False when it ended instead.
  bool start();
  // SIGTERM (a stop) or SIGKILL (a crash), and waits for the end.
  void stop(int signal = 15);
  bool running() const { return pid_ > 0; }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }

  // Every line it printed since it was made (across restarts).
  std::vector<std::string> lines() const;
  // Lines that contain `text`.
  std::size_t count(const std::string& text) const;
  // Returns once every line of the requests answered so far has been read:
  // the server's own answer to a request sent after them has been logged.
  bool settle() const;
  // Waits until `done` holds for the lines (bounded: a safety net only).
  bool waitFor(const std::function<bool(const std::vector<std::string>&)>& done,
               std::chrono::seconds limit = std::chrono::seconds(60)) const;

 private:
  void read(int fd);

  std::vector<std::string> args_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::thread reader_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> lines_;
  bool ended_ = false;
};

// nginx on 127.0.0.1 in front of the given ports, configured by
// scripts/nginx-front. Its listening socket is made here and handed to it,
// so it takes connections from the first moment.
class Front {
 public:
  struct Options {
    int workers = 1;
    int connectionsPerAddress = 128;  // a load run from one address raises it
    // The secret it shows the servers (their --front-secret-file).
    std::filesystem::path secretFile;
  };
  Front(const std::filesystem::path& folder, const std::filesystem::path& videos,
        const std::vector<int>& ports, Options options);
  ~Front();
  Front(const Front&) = delete;
  Front& operator=(const Front&) = delete;

  bool ok() const { return ok_; }
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  std::string error() const { return error_; }

 private:
  bool ok_ = false;
  int listener_ = -1;
  int port_ = 0;
  pid_t pid_ = -1;
  std::string error_;
};

// A new random secret for a front and its servers, in `file` (mode 0600).
std::filesystem::path makeFrontSecret(const std::filesystem::path& file);

// The server program and the source tree, as the build placed them.
std::string serverProgram();
std::filesystem::path sourceDir();
// A folder the front's workers can read: as root they run as "nobody", so
// the folders on the way are opened for passing through (not for listing).
void openForTheFront(const std::filesystem::path& folder);

}  // namespace zaviro::cluster
