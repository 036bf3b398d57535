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
#include "content/ContentBank.h"
#include "wire/AccountRecords.h"
#include "wire/GameRecords.h"
#include "wire/JsonMapper.h"

using namespace zaviro;
using Clock = std::chrono::steady_clock;

namespace {

int takers = 200;
double loadSeconds = 4.0;
constexpr double kWarmUpSeconds = 0.5;

struct LoadResult {
  double rate = 0;                   // requests per second
  double p50 = 0, p99 = 0, max = 0;  // milliseconds
  long requests = 0, errors = 0;
};
LoadResult trivialResult, questionResult;

// One request of a taker: the path, and the body for its n-th request.
struct Work {
  std::string path;
  std::function<std::string(int taker, long n)> body;
  std::function<bool(const httplib::Result&)> ok;
  // The taker's own headers (its signature), none when unset.
  std::function<httplib::Headers(int taker)> headers;
};

LoadResult load(int port, const Work& work) {
  std::atomic<bool> measuring{false}, stop{false};
  std::vector<std::vector<float>> latencies(static_cast<std::size_t>(takers));
  std::vector<long> errors(static_cast<std::size_t>(takers), 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < takers; ++t) {
    threads.emplace_back([&, t] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_read_timeout(10, 0);
      auto& mine = latencies[static_cast<std::size_t>(t)];
      mine.reserve(200000);
      const httplib::Headers headers = work.headers ? work.headers(t) : httplib::Headers{};
      for (long n = 0; !stop; ++n) {
        const std::string body = work.body(t, n);
        const auto started = Clock::now();
        auto answer = client.Post(work.path.c_str(), headers, body, "application/json");
        const float ms = std::chrono::duration<float, std::milli>(Clock::now() - started).count();
        if (!measuring) continue;
        mine.push_back(ms);
        if (!work.ok(answer)) {
          ++errors[static_cast<std::size_t>(t)];
          if (errors[static_cast<std::size_t>(t)] == 1)
            std::fprintf(stderr, "taker %d: %s after %.1f ms\n", t,
                         answer ? ("HTTP " + std::to_string(answer->status)).c_str()
                                : httplib::to_string(answer.error()).c_str(),
                         ms);
        }
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(kWarmUpSeconds));
  measuring = true;
  const auto from = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(loadSeconds));
  measuring = false;
  const double elapsed = std::chrono::duration<double>(Clock::now() - from).count();
  stop = true;
  for (auto& th : threads) th.join();

  std::vector<float> all;
  LoadResult r;
  for (std::size_t t = 0; t < latencies.size(); ++t) {
    all.insert(all.end(), latencies[t].begin(), latencies[t].end());
    r.errors += errors[t];
  }
  std::sort(all.begin(), all.end());
  r.requests = static_cast<long>(all.size());
  r.rate = static_cast<double>(all.size()) / elapsed;
  if (!all.empty()) {
    r.p50 = all[all.size() / 2];
    r.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    r.max = all.back();
  }
  return r;
}

void report(benchmark::State& state, const LoadResult& r) {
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
    trivialResult = load(port, Work{"/Game/GEAI/{EAIR}",
                                    [&](int, long) { return body; },
                                    [](const httplib::Result& a) { return a && a->status == 200; },
                                    {}});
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
    // The takers: social accounts (verified at once), Qudrat, one level each.
    httplib::Client setup("127.0.0.1", server.port());
    setup.set_tcp_nodelay(true);
    struct Taker {
      std::int64_t attempt = 0;
      std::vector<std::int64_t> items, options;
      httplib::Headers signature;  // the taker's session
    };
    std::vector<Taker> all(static_cast<std::size_t>(takers));
    for (int t = 0; t < takers; ++t) {
      wire::RegistrationRequest r;
      r.Email = "taker" + std::to_string(t) + "@bench.test";
      r.FullName = "N/A";
      r.IsVerify = true;
      r.AuthenticationType = 2;
      r.SocialType = 2;
      r.SocialUserId = "bench-" + std::to_string(t);
      // The stand-in network vouches for the taker's identity.
      const httplib::Headers proof = {
          {"X-Provider-Token",
           server.provider().idTokenFor({"", devserver::IdentityProvider::Network::Google,
                                         r.SocialUserId, "", r.Email, false, ""})}};
      setup.Post("/user/RS/{RR}", proof, wire::toJson(r), "application/json");
      auto signedIn = setup.Get(("/user/?ud=" + httplib::detail::encode_query_param(
                                                    "{\"SocialUserId\":\"bench-" +
                                                    std::to_string(t) + "\",\"SocialType\":2}"))
                                    .c_str(),
                                proof);
      auto in = wire::fromJson<wire::AuthenticationResponse>(signedIn ? signedIn->body : "");
      if (!in || !in->UserLoginInfo) {
        state.SkipWithError("a taker could not sign in");
        return;
      }
      const httplib::Headers signature = {
          {"Authorization", "Bearer " + signedIn->get_header_value("X-Session-Token")}};
      setup.Post("/user/UEP/{UEPR}", signature,
                 wire::toJson(wire::UpdateModuleRequest{in->UserLoginInfo->Id, 2}),
                 "application/json");
      const std::int64_t level = 1021 + (t % 10);  // 20 questions in two sections
      auto opened = wire::fromJson<wire::UnlockLevelResponse>(
          setup
              .Post("/Game/UL/{ULR}", signature,
                    wire::toJson(
                        wire::UnLockLevelRequest{in->UserLoginInfo->UserProfileId, level, 2}),
                    "application/json")
              ->body);
      auto started = wire::fromJson<wire::UnlockLevelResponse>(
          setup
              .Get(("/Game/SE/" + std::to_string(opened->ExamScopeMainId) + "/2/1").c_str(),
                   signature)
              ->body);
      if (!started || started->Reason != 2) {
        state.SkipWithError("a taker could not start an exam");
        return;
      }
      auto& taker = all[static_cast<std::size_t>(t)];
      taker.attempt = started->ExamAttemptId;
      taker.signature = signature;
      for (const auto& q : *started->ExamQuestions) {
        taker.items.push_back(q.nAssessmentItemId);
        taker.options.push_back(server.bank().correctOption(q.nAssessmentItemId));
      }
    }
    state.ResumeTiming();
    questionResult = load(
        server.port(),
        Work{"/Game/GEAI/{EAIR}",
             [&](int t, long n) {
               const auto& taker = all[static_cast<std::size_t>(t)];
               const std::size_t k = static_cast<std::size_t>(n) % taker.items.size();
               const std::size_t previous = (k + taker.items.size() - 1) % taker.items.size();
               wire::ExamAssessmentItemRequest r{taker.attempt,
                                                 taker.items[k],
                                                 n == 0 ? 0 : taker.items[previous],
                                                 n == 0 ? 0 : taker.options[previous],
                                                 0,
                                                 static_cast<std::int32_t>(n / 60 % 20),
                                                 static_cast<std::int32_t>(n % 60),
                                                 2};
               return wire::toJson(r);
             },
             [](const httplib::Result& a) {
               // An item came (a cheap check: the load program must not be
               // what limits the rate).
               return a && a->status == 200 && a->body.rfind("{\"nAssessmentItemId\":0,", 0) != 0 &&
                      a->body.find("\"Status\":1,\"Reason\":2") != std::string::npos;
             },
             [&](int t) { return all[static_cast<std::size_t>(t)].signature; }});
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
