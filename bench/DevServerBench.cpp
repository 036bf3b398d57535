// Load on the dev server's question endpoint "GEAI/{EAIR}" against the same
// HTTP library answering a trivial JSON text, both on 127.0.0.1 in this run:
// 200 simulated exam takers, each on a keep-alive connection of its own,
// for a bounded time per phase. What it checks (printed at the end): the
// question endpoint sustains at least half the trivial rate, its p99 latency
// is under 20 ms, and no request fails.
//
//   bench_DevServerBench [--takers=N] [--load_seconds=S] [benchmark flags]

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
constexpr double kWarmUpSeconds = 0.5;

bench::LoadResult trivialResult, questionResult;

void report(benchmark::State& state, const bench::LoadResult& r) {
  state.counters["req_per_s"] = r.rate;
  state.counters["p50_ms"] = r.p50;
  state.counters["p99_ms"] = r.p99;
  state.counters["max_ms"] = r.max;
  state.counters["errors"] = static_cast<double>(r.errors);
  state.counters["takers"] = takers;
}

// The HTTP library alone (a thread per connection) answering a fixed text:
// the ceiling the dev server's own HTTP layer is measured against.
void TrivialJson(benchmark::State& state) {
  for (auto _ : state) {
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(256); };
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(1'000'000);
    server.Post(".*", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"Status":1,"Reason":2})", "application/json; charset=utf-8");
    });
    // A listening backlog as large as the dev server's.
    int listening = -1;
    server.set_socket_options([&listening](int sock) {
      int yes = 1;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      listening = sock;
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ::listen(listening, SOMAXCONN);
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string body = wire::toJson(wire::ExamAssessmentItemRequest{1, 2, 3, 4, 5, 6, 7, 2});
    trivialResult = bench::load(
        port, takers, kWarmUpSeconds, loadSeconds, [&](int, long, httplib::Client& client) {
          auto a = client.Post("/Game/GEAI/{EAIR}", body, "application/json");
          return bench::told(a, a && a->status == 200, "trivial");
        });
    server.stop();
    serving.join();
  }
  report(state, trivialResult);
}

// Each taker has started an exam of a 20-question level and walks through it
// again and again: every request reports the answer to the previous
// question and fetches the next one.
void QuestionEndpoint(benchmark::State& state) {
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
    state.ResumeTiming();
    questionResult =
        bench::load(server.port(), takers, kWarmUpSeconds, loadSeconds,
                    [&](int t, long n, httplib::Client& client) {
                      const auto& taker = all[static_cast<std::size_t>(t)];
                      auto a = client.Post("/Game/GEAI/{EAIR}", taker.signature,
                                           bench::questionBody(taker, n), "application/json");
                      return bench::told(a, bench::itemCame(a), "GEAI");
                    });
    state.PauseTiming();
    server.stop();
    std::filesystem::remove_all(data);
    state.ResumeTiming();
  }
  report(state, questionResult);
}

BENCHMARK(TrivialJson)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(QuestionEndpoint)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--takers=", 9) == 0) {
      takers = std::clamp(std::atoi(argv[i] + 9), 1, 1000);
    } else if (std::strncmp(argv[i], "--load_seconds=", 15) == 0) {
      loadSeconds = std::clamp(std::atof(argv[i] + 15), 0.5, 60.0);
    } else {
      rest.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (trivialResult.requests == 0 || questionResult.requests == 0) return 0;  // filtered out
  const double ratio = questionResult.rate / trivialResult.rate;
  const bool ok = ratio >= 0.5 && questionResult.p99 < 20.0 && questionResult.errors == 0;
  std::printf(
      "\n%d takers: GEAI %.0f req/s, trivial JSON %.0f req/s, ratio %.2f (needs >= 0.50); "
      "GEAI p50 %.2f ms, p99 %.2f ms (needs < 20), errors %ld of %ld (needs 0): %s\n",
      takers, questionResult.rate, trivialResult.rate, ratio, questionResult.p50,
      questionResult.p99, questionResult.errors, questionResult.requests, ok ? "met" : "NOT MET");
  return ok ? 0 : 1;
}
