// The reference server past one process: GEAI (the question endpoint, each
// request reporting the previous answer) and sign-in under 200 and 1,000
// simulated takers, for SQLite in one process and for PostgreSQL with 1, 2
// and 4 processes behind the nginx front of scripts/cluster. Every server is
// a real zaviro-devserver process on loopback; PostgreSQL is a private one
// (tests/support/private-postgres). Also the database round trips per
// request, counted on the wire between a server and PostgreSQL.
//
//   bench_ClusterBench [--load_seconds=S] [--only=sqlite|postgresql|trips]
//                      [--loads=both|signin|geai]
//
// Prints one table; the goals (throughput at least 0.7x linear in the
// processes up to the core count, no errors, GEAI p99 <= 20 ms at 200
// takers, one round trip per request) are printed beside the figures. Also
// the CPU each sign-in cost the servers, PostgreSQL, nginx and the takers'
// own clients: what the machine's cores allow in all.

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "IdentityProvider.h"
#include "SystemClock.h"
#include "TakerLoad.h"
#include "cluster/Cluster.h"
#include "support/PrivatePostgres.h"
#include "support/TempFolder.h"
#include "wire/AccountRecords.h"
#include "wire/GameRecords.h"
#include "wire/JsonMapper.h"

using namespace zaviro;
using bench::load;
using bench::LoadResult;
using bench::questionBody;
using bench::Taker;
using bench::told;

namespace {

double loadSeconds = 4.0;
// Which loads run (a profile of one of them wants it alone).
bool questionLoads = true, signInLoads = true;
constexpr double kWarmUpSeconds = 0.5;
constexpr int kMostTakers = 1000;

// A relay between the servers and PostgreSQL that counts round trips: each
// time the database answers after the server has sent something, one trip.
class CountingRelay {
 public:
  explicit CountingRelay(int target) : target_(target) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), length);
    ::listen(listener_, 128);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] {
      for (;;) {
        const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        std::lock_guard lock(mutex_);
        relays_.emplace_back([this, c] { relay(c); });
      }
    });
  }
  ~CountingRelay() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    acceptor_.join();
    std::lock_guard lock(mutex_);
    for (auto& r : relays_) r.join();
  }
  int port() const { return port_; }
  long trips() const { return trips_; }
  // While tracing, the statements of each round trip, one line a trip.
  void trace(bool on) {
    std::lock_guard lock(mutex_);
    tracing_ = on;
    if (on) traced_.clear();
  }
  std::vector<std::string> traced() {
    std::lock_guard lock(mutex_);
    return traced_;
  }

 private:
  void relay(int client) {
    const int db = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(target_));
    if (::connect(db, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(db);
      ::close(client);
      return;
    }
    bool asked = false;
    char buffer[65536];
    pollfd fds[2] = {{client, POLLIN, 0}, {db, POLLIN, 0}};
    // The server's messages: Parse names a statement's text, Bind runs one,
    // Query runs a text.
    std::map<std::string, std::string> named;
    std::string trip;
    auto note = [&](const char* at, const char* end) {
      while (end - at >= 5) {
        const char type = at[0];
        const std::uint32_t length = (std::uint32_t(std::uint8_t(at[1])) << 24) |
                                     (std::uint32_t(std::uint8_t(at[2])) << 16) |
                                     (std::uint32_t(std::uint8_t(at[3])) << 8) |
                                     std::uint32_t(std::uint8_t(at[4]));
        if (length < 4 || end - at < static_cast<std::ptrdiff_t>(length) + 1) return;
        const std::string body(at + 5, length - 4);
        const std::string first = body.c_str();
        const std::string second =
            body.size() > first.size() ? body.c_str() + first.size() + 1 : "";
        if (type == 'P') named[first] = second;
        if (type == 'B') trip += "[" + named[second] + "] ";
        if (type == 'Q') trip += "[" + first + "] ";
        at += length + 1;
      }
    };
    while (!stopping_) {
      if (::poll(fds, 2, 200) < 0) break;
      bool closed = false;
      for (int i = 0; i < 2 && !closed; ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        const auto n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n <= 0) {
          closed = true;
          break;
        }
        if (i == 0) {
          asked = true;
          note(buffer, buffer + n);
        }
        if (i == 1 && asked) {
          ++trips_;
          asked = false;
          std::lock_guard lock(mutex_);
          if (tracing_ && !trip.empty()) traced_.push_back(trip);
          trip.clear();
        }
        const int to = fds[1 - i].fd;
        for (ssize_t sent = 0; sent < n;) {
          const auto w = ::write(to, buffer + sent, static_cast<std::size_t>(n - sent));
          if (w <= 0) {
            closed = true;
            break;
          }
          sent += w;
        }
      }
      if (closed) break;
    }
    ::close(db);
    ::close(client);
  }

  int target_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<long> trips_{0};
  bool tracing_ = false;
  std::vector<std::string> traced_;
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> relays_;
};

// CPU time (user and system) of the programs a load keeps busy, by kind:
// the server processes, PostgreSQL's, nginx's and this program's own (the
// takers' clients), read from /proc at both ends of a measured window.
struct Cpu {
  double server = 0, database = 0, front = 0, takers = 0;  // seconds
  double all() const { return server + database + front + takers; }
};
pid_t postmaster = -1;  // PostgreSQL's, when it runs

Cpu cpuNow() {
  struct Process {
    pid_t parent = 0;
    std::string name;
    double seconds = 0;
  };
  std::map<pid_t, Process> processes;
  const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::FILE* f = std::fopen((entry.path() / "stat").c_str(), "r");
    if (f == nullptr) continue;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!read) continue;
    // pid (comm) state ppid ... utime stime: fields 14 and 15.
    const char* open = std::strchr(line, '(');
    const char* close = std::strrchr(line, ')');
    if (open == nullptr || close == nullptr) continue;
    Process p;
    p.name.assign(open + 1, close);
    char state = 0;
    long parent = 0;
    unsigned long long user = 0, system = 0;
    if (std::sscanf(close + 2, "%c %ld %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &state,
                    &parent, &user, &system) != 4)
      continue;
    p.parent = static_cast<pid_t>(parent);
    p.seconds = static_cast<double>(user + system) / tick;
    processes[static_cast<pid_t>(std::stol(name))] = p;
  }
  Cpu cpu;
  const pid_t self = ::getpid();
  for (const auto& [pid, p] : processes) {
    if (pid == self) {
      cpu.takers += p.seconds;
      continue;
    }
    for (pid_t up = pid; up > 1;) {
      if (up == postmaster) {
        cpu.database += p.seconds;
        break;
      }
      const auto it = processes.find(up);
      if (it == processes.end()) break;
      if (it->second.parent == self) {
        // The bench's own children: the servers, and nginx with its workers.
        (processes[up].name.rfind("nginx", 0) == 0 ? cpu.front : cpu.server) += p.seconds;
        break;
      }
      up = it->second.parent;
    }
  }
  return cpu;
}

// The CPU a load used per request, in milliseconds.
struct CpuWindow {
  Cpu from, used;
  void operator()(bool starts) {
    const Cpu now = cpuNow();
    if (starts) {
      from = now;
      return;
    }
    used = {now.server - from.server, now.database - from.database, now.front - from.front,
            now.takers - from.takers};
  }
  Cpu perRequest(long requests) const {
    const double k = requests > 0 ? 1000.0 / static_cast<double>(requests) : 0;
    return {used.server * k, used.database * k, used.front * k, used.takers * k};
  }
};

std::string withPort(const std::string& url, int port) {
  // postgresql://user:password@127.0.0.1:PORT/name
  const auto at = url.rfind('@');
  const auto colon = url.find(':', at);
  const auto slash = url.find('/', colon);
  return url.substr(0, colon + 1) + std::to_string(port) + url.substr(slash);
}

// The takers, proved by the stand-in network's own key in the shared data
// folder; each picks the first option of every question, as its page shows
// it.
bool prepareTakers(int port, const std::filesystem::path& data, std::vector<Taker>& takers,
                   std::string& error) {
  devserver::SystemClock clock;
  devserver::IdentityProvider provider(clock, data / "provider-signing.key");
  if (!provider.prepare(error)) return false;
  auto proof = [&](const std::string& socialUserId, const std::string& email) {
    return provider.idTokenFor(
        {"", devserver::IdentityProvider::Network::Google, socialUserId, "", email, false, ""});
  };
  if (!bench::prepareTakers(port, kMostTakers, proof, takers, error)) return false;
  httplib::Client setup("127.0.0.1", port);
  setup.set_tcp_nodelay(true);
  setup.set_keep_alive(true);
  for (std::size_t t = 0; t < takers.size(); ++t) {
    auto& taker = takers[t];
    for (std::size_t k = 0; k < taker.items.size(); ++k) {
      const wire::ExamAssessmentItemRequest ask{taker.attempt, taker.items[k], 0, 0, 0, 0, 0, 2};
      auto shown =
          setup.Post("/Game/GEAI/{EAIR}", taker.signature, wire::toJson(ask), "application/json");
      auto item = wire::fromJson<wire::ExamAssessmentItemResponse>(shown ? shown->body : "");
      if (!item || !item->nAssessmentItemOption || item->nAssessmentItemOption->empty()) {
        error = "taker " + std::to_string(t) + " could not see question " + std::to_string(k);
        return false;
      }
      taker.options[k] = item->nAssessmentItemOption->front().Id;
    }
  }
  return true;
}

bool askQuestion(const std::vector<Taker>& takers, int t, long n, httplib::Client& client) {
  const auto& taker = takers[static_cast<std::size_t>(t)];
  auto a =
      client.Post("/Game/GEAI/{EAIR}", taker.signature, questionBody(taker, n), "application/json");
  return told(a, bench::itemCame(a), "GEAI");
}

bool signIn(const std::vector<Taker>& takers, int t, long, httplib::Client& client) {
  const auto& taker = takers[static_cast<std::size_t>(t)];
  auto a = client.Get(
      ("/user/?ud=" + httplib::detail::encode_query_param(
                          "{\"SocialUserId\":\"" + taker.socialUserId + "\",\"SocialType\":2}"))
          .c_str(),
      {{"X-Provider-Token", taker.proof}});
  return told(a,
              a && a->status == 200 && a->has_header("X-Session-Token") &&
                  a->body.find("\"Reason\":2") != std::string::npos,
              "sign-in");
}

struct Row {
  std::string setup;
  int processes = 0;
  int takers = 0;
  LoadResult question, signIn;
  Cpu signInCpu;  // ms per sign-in
};

std::vector<std::string> serverArgs(const std::filesystem::path& data,
                                    const std::filesystem::path& videos) {
  return {"--data", data.string(), "--videos", videos.string(), "--quiet",
          "--no-video-pregeneration", "--reduced-password-cost",
          // Every taker comes from 127.0.0.1: a load run, not the shares
          // of a server people use.
          "--max-connections", "4096", "--max-connections-per-address", "4096",
          "--registrations-per-address", "100000"};
}

// Starts the servers (and the front), runs both loads at both taker counts.
bool measure(const std::string& setup, const std::string& database, int processes,
             std::vector<Row>& rows) {
  testsupport::TempFolder folder;
  const auto data = folder.path() / "data";
  const auto videos = folder.path() / "videos";
  cluster::openForTheFront(videos);
  const auto secret = cluster::makeFrontSecret(folder.path() / "front-secret");
  std::vector<std::unique_ptr<cluster::ServerProcess>> servers;
  std::vector<int> ports;
  for (int i = 0; i < processes; ++i) {
    auto args = serverArgs(data, videos);
    if (!database.empty()) {
      args.insert(args.end(), {"--database", database, "--front", "127.0.0.1",
                               "--front-secret-file", secret.string()});
    }
    servers.push_back(std::make_unique<cluster::ServerProcess>(args));
    if (!servers.back()->start()) {
      std::fprintf(stderr, "%s: server %d did not start:\n", setup.c_str(), i + 1);
      for (const auto& l : servers.back()->lines()) std::fprintf(stderr, "  %s\n", l.c_str());
      return false;
    }
    ports.push_back(servers.back()->port());
  }
  std::unique_ptr<cluster::Front> front;
  int port = ports.front();
  if (!database.empty()) {
    // As many nginx workers as server processes: the front is not what
    // limits the figures.
    front = std::make_unique<cluster::Front>(folder.path() / "nginx", videos, ports,
                                             cluster::Front::Options{processes, 60000, secret});
    if (!front->ok()) {
      std::fprintf(stderr, "%s: %s\n", setup.c_str(), front->error().c_str());
      return false;
    }
    port = front->port();
  }
  std::vector<Taker> takers;
  std::string error;
  if (!prepareTakers(port, data, takers, error)) {
    std::fprintf(stderr, "%s: %s\n", setup.c_str(), error.c_str());
    return false;
  }
  // Every question load before any sign-in load: a sign-in ends the
  // account's oldest session (16 at most), the one the questions carry.
  std::vector<Row> mine;
  for (const int count : {200, kMostTakers}) {
    Row row{setup, processes, count, {}, {}, {}};
    if (questionLoads)
      row.question =
          load(port, count, kWarmUpSeconds, loadSeconds,
               [&](int t, long n, httplib::Client& c) { return askQuestion(takers, t, n, c); });
    mine.push_back(row);
  }
  for (auto& row : mine) {
    if (signInLoads) {
      CpuWindow cpu;
      row.signIn = load(
          port, row.takers, kWarmUpSeconds, loadSeconds,
          [&](int t, long n, httplib::Client& c) { return signIn(takers, t, n, c); },
          [&](bool starts) { cpu(starts); });
      row.signInCpu = cpu.perRequest(row.signIn.requests);
    }
    std::fprintf(stderr, "%s x%d, %d takers: GEAI %.0f/s p99 %.1f ms, sign-in %.0f/s p99 %.1f ms\n",
                 setup.c_str(), processes, row.takers, row.question.rate, row.question.p99,
                 row.signIn.rate, row.signIn.p99);
    rows.push_back(row);
  }
  return true;
}

// Round trips between one server and PostgreSQL per request, one request at
// a time: a question alone, a question with an answer report, a sign-in.
struct Trips {
  double question = 0, answer = 0, signIn = 0;
};
bool countTrips(const std::string& database, Trips& out) {
  CountingRelay relay(std::stoi(database.substr(database.rfind(':') + 1)));
  testsupport::TempFolder folder;
  const auto data = folder.path() / "data";
  const auto videos = folder.path() / "videos";
  auto args = serverArgs(data, videos);
  args.insert(args.end(), {"--database", withPort(database, relay.port())});
  cluster::ServerProcess server(args);
  if (!server.start()) return false;
  std::vector<Taker> takers;
  std::string error;
  if (!prepareTakers(server.port(), data, takers, error)) {
    std::fprintf(stderr, "round trips: %s\n", error.c_str());
    return false;
  }
  httplib::Client c("127.0.0.1", server.port());
  c.set_keep_alive(true);
  constexpr int kRequests = 200;
  auto per = [&](const std::function<void(int)>& ask) {
    for (int i = 0; i < 5; ++i) ask(i);  // the pool's connections are open
    const long before = relay.trips();
    for (int i = 0; i < kRequests; ++i) ask(i);
    return static_cast<double>(relay.trips() - before) / kRequests;
  };
  const auto& taker = takers.front();
  out.question = per([&](int i) {
    c.Post("/Game/GEAI/{EAIR}", taker.signature, questionBody(taker, i, false), "application/json");
  });
  out.answer = per([&](int i) {
    c.Post("/Game/GEAI/{EAIR}", taker.signature, questionBody(taker, i + 1, true),
           "application/json");
  });
  // What one question with an answer report asks of the database.
  relay.trace(true);
  c.Post("/Game/GEAI/{EAIR}", taker.signature, questionBody(taker, 3, true), "application/json");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // work left after the answer
  relay.trace(false);
  std::printf("\nthe round trips of one question with an answer report:\n");
  for (const auto& t : relay.traced()) std::printf("  %s\n", t.c_str());
  // Sign-ins last: each ends the taker's oldest session.
  out.signIn = per([&](int i) { signIn(takers, 0, i, c); });
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--load_seconds=", 15) == 0)
      loadSeconds = std::clamp(std::atof(argv[i] + 15), 0.5, 60.0);
    else if (std::strncmp(argv[i], "--only=", 7) == 0)
      only = argv[i] + 7;
    else if (std::strncmp(argv[i], "--loads=", 8) == 0) {
      questionLoads = std::strcmp(argv[i] + 8, "signin") != 0;
      signInLoads = std::strcmp(argv[i] + 8, "geai") != 0;
    }
  }
  const unsigned cores = std::thread::hardware_concurrency();
  std::printf("cores: %u\n", cores);
  std::vector<Row> rows;
  if (only.empty() || only == "sqlite") measure("SQLite", "", 1, rows);
  Trips trips;
  bool counted = false;
  if (only.empty() || only == "postgresql" || only == "trips") {
    testsupport::PrivatePostgres pg;
    if (!pg.installed() || !pg.running()) {
      std::fprintf(stderr, "PostgreSQL: %s\n", pg.error().c_str());
    } else {
      std::ifstream pid(std::filesystem::path(pg.folder()) / "data" / "postmaster.pid");
      if (!(pid >> postmaster)) postmaster = -1;
      for (const int processes : {1, 2, 4}) {
        if (only == "trips") break;
        const std::string database = pg.createDatabase("bench" + std::to_string(processes));
        if (database.empty() || !measure("PostgreSQL", database, processes, rows)) break;
      }
      const std::string database = pg.createDatabase("trips");
      counted = !database.empty() && countTrips(database, trips);
    }
  }

  std::printf(
      "\n| back end | processes | takers | GEAI req/s | GEAI p99 ms | GEAI errors | "
      "sign-in req/s | sign-in p99 ms | sign-in errors |\n|---|---|---|---|---|---|---|---|---|\n");
  for (const auto& r : rows) {
    std::printf("| %s | %d | %d | %.0f | %.1f | %ld of %ld | %.0f | %.1f | %ld of %ld |\n",
                r.setup.c_str(), r.processes, r.takers, r.question.rate, r.question.p99,
                r.question.errors, r.question.requests, r.signIn.rate, r.signIn.p99,
                r.signIn.errors, r.signIn.requests);
  }
  if (signInLoads) {
    std::printf(
        "\nCPU per sign-in, ms (%ld clock ticks a second):\n| back end | processes | takers | "
        "server | PostgreSQL | nginx | takers' clients | all |\n|---|---|---|---|---|---|---|---|\n",
        ::sysconf(_SC_CLK_TCK));
    for (const auto& r : rows)
      std::printf("| %s | %d | %d | %.3f | %.3f | %.3f | %.3f | %.3f |\n", r.setup.c_str(),
                  r.processes, r.takers, r.signInCpu.server, r.signInCpu.database,
                  r.signInCpu.front, r.signInCpu.takers, r.signInCpu.all());
  }
  // Growth with processes: PostgreSQL rows of the same takers against one process.
  std::printf("\nscaling (needs >= 0.7 x processes, up to %u cores):\n", cores);
  for (const auto& r : rows) {
    if (r.setup != "PostgreSQL" || r.processes == 1) continue;
    for (const auto& one : rows) {
      if (one.setup != r.setup || one.processes != 1 || one.takers != r.takers) continue;
      std::printf("  %d processes, %d takers: GEAI %.2fx, sign-in %.2fx\n", r.processes, r.takers,
                  r.question.rate / one.question.rate, r.signIn.rate / one.signIn.rate);
    }
  }
  if (counted)
    std::printf(
        "\nround trips to PostgreSQL per request (goal 1): question %.2f, question with an "
        "answer report %.2f, sign-in %.2f\n",
        trips.question, trips.answer, trips.signIn);
  return 0;
}
