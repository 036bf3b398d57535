// Load on the dev server's question endpoint "GEAI/{EAIR}" against the same
// HTTP library answering a trivial JSON text, both on 127.0.0.1 in this run:
// 200 simulated exam takers, each on a keep-alive connection of its own,
// for a bounded time per phase. What it checks (printed at the end): the
// question endpoint sustains at least half the trivial rate, its p99 latency
// is under 20 ms, and no request fails.
//
// With --rounds=N both servers stay up and the phases alternate, trivial
// first in every round, so that each pair sees the same machine: on a shared
// machine the load of others moves more between runs than the code does. The
// check then holds only if it holds in every round.
//
//   bench_DevServerBench [--takers=N] [--load_seconds=S] [--rounds=N] [benchmark flags]

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "DevServer.h"
#include "IdentityProvider.h"
#include "ServerLog.h"
#include "SystemClock.h"
#include "TakerLoad.h"
#include "content/ContentBank.h"
#include "wire/AccountRecords.h"
#include "wire/GameRecords.h"
#include "wire/JsonMapper.h"

using namespace zaviro;

namespace {

int takers = 200;
double loadSeconds = 4.0;
int rounds = 1;
constexpr double kWarmUpSeconds = 0.5;

struct Round {
  bench::LoadResult trivial, question;
};
std::vector<Round> results;

void report(benchmark::State& state, const char* name, const bench::LoadResult& r) {
  const std::string n(name);
  state.counters[n + "_req_per_s"] = r.rate;
  state.counters[n + "_p50_ms"] = r.p50;
  state.counters[n + "_p99_ms"] = r.p99;
  state.counters[n + "_errors"] = static_cast<double>(r.errors);
}

// The HTTP library alone (a thread per connection) answering a fixed text:
// the ceiling the dev server's own HTTP layer is measured against.
class TrivialServer {
 public:
  TrivialServer() {
    server_.new_task_queue = [] { return new httplib::ThreadPool(256); };
    server_.set_tcp_nodelay(true);
    server_.set_keep_alive_max_count(1'000'000);
    server_.Post(".*", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"Status":1,"Reason":2})", "application/json; charset=utf-8");
    });
    // A listening backlog as large as the dev server's.
    int listening = -1;
    server_.set_socket_options([&listening](int sock) {
      int yes = 1;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      listening = sock;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    ::listen(listening, SOMAXCONN);
    serving_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~TrivialServer() {
    server_.stop();
    serving_.join();
  }

  bench::LoadResult load() {
    const std::string body = wire::toJson(wire::ExamAssessmentItemRequest{1, 2, 3, 4, 5, 6, 7, 2});
    return bench::load(port_, takers, kWarmUpSeconds, loadSeconds,
                       [&](int, long, httplib::Client& client) {
                         auto a = client.Post("/Game/GEAI/{EAIR}", body, "application/json");
                         return bench::told(a, a && a->status == 200, "trivial");
                       });
  }

 private:
  httplib::Server server_;
  int port_ = -1;
  std::thread serving_;
};

// Each taker has started an exam of a 20-question level and walks through it
// again and again: every request reports the answer to the previous
// question and fetches the next one. Each phase goes on from where the last
// one stopped.
void Phases(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const auto data =
        std::filesystem::temp_directory_path() / ("zaviro-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    devserver::ServerOptions options;
    options.port = 0;
    options.dataDir = data;
    options.reducedPasswordCost = true;  // only the set-up signs in
    options.requestLog = false;
    options.pregenerateVideos = false;
    // Every taker comes from 127.0.0.1: a load run, not the shares of a
    // server people use.
    options.maxConnectionsPerAddress = options.maxConnections;
    options.registrationsPerAddress = 100000;
    devserver::SystemClock clock;
    devserver::ServerLog log([](std::string_view) {});
    devserver::DevServer server(options, clock, log);
    std::string error;
    if (!server.start(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    // Each taker answers every question right.
    std::vector<bench::Taker> all;
    auto proof = [&](const std::string& socialUserId, const std::string& email) {
      return server.provider().idTokenFor(
          {"", devserver::IdentityProvider::Network::Google, socialUserId, "", email, false, ""});
    };
    if (!bench::prepareTakers(server.port(), takers, proof, all, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    for (auto& taker : all)
      for (std::size_t k = 0; k < taker.items.size(); ++k)
        taker.options[k] = server.bank().correctOption(taker.items[k]);
    std::vector<long> asked(all.size(), 0);  // requests each taker has made
    TrivialServer trivial;
    state.ResumeTiming();
    results.clear();
    for (int r = 0; r < rounds; ++r) {
      Round round;
      round.trivial = trivial.load();
      std::vector<long> from = asked;
      round.question = bench::load(server.port(), takers, kWarmUpSeconds, loadSeconds,
                                   [&](int t, long n, httplib::Client& client) {
                                     const auto k = static_cast<std::size_t>(t);
                                     const auto& taker = all[k];
                                     asked[k] = from[k] + n + 1;
                                     auto a = client.Post("/Game/GEAI/{EAIR}", taker.signature,
                                                          bench::questionBody(taker, from[k] + n),
                                                          "application/json");
                                     return bench::told(a, bench::itemCame(a), "GEAI");
                                   });
      results.push_back(round);
    }
    state.PauseTiming();
    server.stop();
    std::filesystem::remove_all(data);
    state.ResumeTiming();
  }
  if (results.empty()) return;
  report(state, "trivial", results.back().trivial);
  report(state, "geai", results.back().question);
  state.counters["takers"] = takers;
}

BENCHMARK(Phases)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--takers=", 9) == 0) {
      takers = std::clamp(std::atoi(argv[i] + 9), 1, 1000);
    } else if (std::strncmp(argv[i], "--load_seconds=", 15) == 0) {
      loadSeconds = std::clamp(std::atof(argv[i] + 15), 0.5, 60.0);
    } else if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
      rounds = std::clamp(std::atoi(argv[i] + 9), 1, 20);
    } else {
      rest.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (results.empty()) return 0;  // filtered out
  bool ok = true;
  std::printf("\n");
  for (std::size_t r = 0; r < results.size(); ++r) {
    const auto& [trivial, question] = results[r];
    if (trivial.requests == 0 || question.requests == 0) return 1;
    const double ratio = question.rate / trivial.rate;
    const bool met = ratio >= 0.5 && question.p99 < 20.0 && question.errors == 0;
    ok = ok && met;
    std::printf(
        "%s%d takers: GEAI %.0f req/s, trivial JSON %.0f req/s, ratio %.2f (needs >= 0.50); "
        "GEAI p50 %.2f ms, p99 %.2f ms (needs < 20), errors %ld of %ld (needs 0): %s\n",
        results.size() > 1 ? ("round " + std::to_string(r + 1) + ", ").c_str() : "", takers,
        question.rate, trivial.rate, ratio, question.p50, question.p99, question.errors,
        question.requests, met ? "met" : "NOT MET");
  }
  if (results.size() > 1) std::printf("every round: %s\n", ok ? "met" : "NOT MET");
  return ok ? 0 : 1;
}
