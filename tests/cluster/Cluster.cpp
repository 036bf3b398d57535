/*
 * Runs the server program and nginx as child processes on loopback and follows what the servers
 * print. A started server writes into a pipe, and a reader thread turns that pipe into the lines
 * which the counting and waiting methods look at, all under one mutex. The front needs its
 * upstream ports up front: it opens its own listening socket, has a script write the nginx
 * configuration, then hands the socket to nginx. Children are reaped in stop() and in the front's
 * destructor.
 */
#include "Cluster.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <httplib.h>
#include <fstream>
#include <regex>

#include "support/LoopbackListener.h"

extern char** environ;

namespace zaviro::cluster {

std::string serverProgram() {
  return ZAVIRO_DEVSERVER_PROGRAM;
}

std::filesystem::path sourceDir() {
  return ZAVIRO_SOURCE_DIR;
}

std::filesystem::path makeFrontSecret(const std::filesystem::path& file) {
  std::ifstream random("/dev/urandom", std::ios::binary);
  unsigned char bytes[32] = {};
  random.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  static const char* kHex = "0123456789abcdef";
  std::string secret;
  // Two digits a byte, high half first: 0xa7 becomes "a7", so 32 bytes give 64 characters.
  for (unsigned char b : bytes) secret += {kHex[b >> 4], kHex[b & 15]};
  std::filesystem::create_directories(file.parent_path());
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << secret << '\n';
  }
  std::filesystem::permissions(
      file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
      std::filesystem::perm_options::replace);
  return file;
}

void openForTheFront(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::filesystem::permissions(
      folder,
      std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
          std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
          std::filesystem::perms::others_exec,
      std::filesystem::perm_options::replace, ec);
  // Climbs from the parent up to, but not including, the root: for /tmp/a/videos it looks at
  // /tmp/a, then /tmp. A folder that can already be passed through is skipped, not the end of the
  // climb, since one above it may still be closed.
  for (auto p = folder.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) != 0) continue;
    ::chmod(p.c_str(), (st.st_mode & 07777) | S_IXOTH);
  }
}

namespace {

// argv borrows the strings of `args`, which must outlive the call. posix_spawn does not search
// PATH, so the first argument has to be a path.
pid_t spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t* actions,
            char* const* envp = environ) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), envp) != 0) return -1;
  return pid;
}

}  // namespace

bool ServerProcess::start() {
  if (running()) return true;
  int out[2];
  // Close-on-exec keeps the pipe out of other children. With the parent's write end closed after
  // the spawn too, the reader meets end of file once the server's own copies are gone.
  if (::pipe2(out, O_CLOEXEC) != 0) return false;
  std::vector<std::string> args = {serverProgram(), "--port", std::to_string(port_)};
  args.insert(args.end(), args_.begin(), args_.end());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  pid_ = spawn(args, &actions);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (pid_ <= 0) {
    ::close(out[0]);
    pid_ = -1;
    return false;
  }
  // Lines of earlier runs stay in the list. After a run that left 40 lines the search starts at
  // index 40, so an old listening line can't pass for the new one.
  std::size_t before = 0;
  {
    std::lock_guard lock(mutex_);
    ended_ = false;
    before = lines_.size();
  }
  reader_ = std::thread([this, fd = out[0]] { read(fd); });
  static const std::regex listening(R"(^listening http://127\.0\.0\.1:(\d+)/$)");
  int port = 0;
  std::unique_lock lock(mutex_);
  // Ends with a port, with the end of the output, or at the time limit; the last two leave `port`
  // at 0.
  changed_.wait_for(lock, std::chrono::seconds(120), [&] {
    for (std::size_t i = before; i < lines_.size(); ++i) {
      std::smatch m;
      if (std::regex_match(lines_[i], m, listening)) {
        port = std::stoi(m[1]);
        return true;
      }
    }
    return ended_;
  });
  // stop() joins the reader, which needs this mutex to finish; holding it here would deadlock.
  lock.unlock();
  if (port == 0) {
    stop(SIGKILL);
    return false;
  }
  port_ = port;
  return true;
}

void ServerProcess::read(int fd) {
  FILE* in = ::fdopen(fd, "r");
  char buffer[8192];
  std::string partial;
  while (in != nullptr && std::fgets(buffer, sizeof buffer, in) != nullptr) {
    // fgets hands over at most 8191 characters, so a longer line is gathered over several rounds.
    // Text after the last newline is not kept.
    partial += buffer;
    if (partial.back() != '\n') continue;
    partial.pop_back();
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(partial));
    partial.clear();
    changed_.notify_all();
  }
  if (in != nullptr) std::fclose(in);
  std::lock_guard lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}

// Also needed after a process died by other means: pid_ stays set until it is reaped here, and
// start() would take it for running. The join comes last, as the reader ends when the output does.
void ServerProcess::stop(int signal) {
  if (pid_ > 0) {
    ::kill(pid_, signal);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  if (reader_.joinable()) reader_.join();
}

std::vector<std::string> ServerProcess::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::size_t ServerProcess::count(const std::string& text) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& l : lines_) n += l.find(text) != std::string::npos;
  return n;
}

bool ServerProcess::settle() const {
  if (!running()) return true;
  // Each request's line is written before its answer is sent.
  const std::string mark = " GET / 200";
  // Counted before the request goes out: with 3 such lines so far, the wait is for a fourth.
  const std::size_t before = count(mark);
  httplib::Client c("127.0.0.1", port_);
  if (!c.Get("/")) return false;
  return waitFor([&](const std::vector<std::string>& lines) {
    // Counted by hand because waitFor() holds the mutex here, and count() would lock it again.
    std::size_t n = 0;
    for (const auto& l : lines) n += l.find(mark) != std::string::npos;
    return n > before;
  });
}

// `done` runs under the mutex, so it must not call lines() or count(). The end of the process does
// not cut the wait short.
bool ServerProcess::waitFor(const std::function<bool(const std::vector<std::string>&)>& done,
                            std::chrono::seconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return done(lines_); });
}

Front::Front(const std::filesystem::path& folder, const std::filesystem::path& videos,
             const std::vector<int>& ports, Options options) {
  std::filesystem::create_directories(folder);
  const auto listener = testsupport::listenOnLoopback(512);
  listener_ = listener.fd;
  port_ = listener.port;
  if (listener_ < 0) {
    error_ = "no loopback socket for the front";
    return;
  }
  // nginx's workers take inherited sockets as they take their own: non-blocking.
  ::fcntl(listener_, F_SETFL, ::fcntl(listener_, F_GETFL) | O_NONBLOCK);

  // The configuration people run, from the script that writes it; it holds
  // the secret, so only its owner reads it.
  std::string command =
      "umask 077 && '" + (sourceDir() / "scripts/nginx-front").string() + "' --folder '" +
      folder.string() + "' --listen 127.0.0.1:" + std::to_string(port_) + " --videos '" +
      videos.string() + "' --secret-file '" + options.secretFile.string() + "' --workers " +
      std::to_string(options.workers) + " --connections-per-address " +
      std::to_string(options.connectionsPerAddress);
  for (int p : ports) command += " --server " + std::to_string(p);
  command += " > '" + (folder / "nginx.conf").string() + "'";
  if (std::system(command.c_str()) != 0) {
    error_ = "scripts/nginx-front failed: " + command;
    return;
  }

  // The socket goes to the child as descriptor 3, named in NGINX.
  constexpr int kInherited = 3;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, listener_, kInherited);
  // nginx reads the inherited descriptors from this variable, each number closed by a semicolon,
  // and matches them to its listen addresses; the port given to the script must therefore be this
  // socket's.
  std::vector<std::string> env = {"NGINX=" + std::to_string(kInherited) + ";",
                                  "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_ = spawn({"/usr/sbin/nginx", "-p", folder.string(), "-c", (folder / "nginx.conf").string()},
               &actions, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // Says that the process was spawned, not that nginx accepted its configuration.
  ok_ = pid_ > 0;
  if (!ok_) error_ = "nginx did not start";
}

Front::~Front() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  if (listener_ >= 0) ::close(listener_);
}

}  // namespace zaviro::cluster
