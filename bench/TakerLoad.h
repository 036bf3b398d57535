#pragma once

// What the load benchmarks of the reference server share: exam takers made
// through its own API, a bounded load of them on keep-alive connections and
// the figures of that load.

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "wire/AccountRecords.h"
#include "wire/GameRecords.h"
#include "wire/JsonMapper.h"

namespace zaviro::bench {

struct LoadResult {
  double rate = 0;                   // requests per second
  double p50 = 0, p99 = 0, max = 0;  // milliseconds
  long requests = 0, errors = 0;
};

// Whether the answer was as wanted; the first failure of a load says what
// failed (one line, not one per request).
inline std::atomic<bool> toldFailure{false};
inline bool told(const httplib::Result& a, bool ok, const char* what) {
  if (!ok && !toldFailure.exchange(true))
    std::fprintf(stderr, "  first failure (%s): %s\n", what,
                 a ? ("HTTP " + std::to_string(a->status) + " " + a->body.substr(0, 120)).c_str()
                   : httplib::to_string(a.error()).c_str());
  return ok;
}

// `takers` threads, each on a keep-alive connection of its own, asking
// `ask(taker, n, client)` again and again: a warm-up, then `seconds` measured.
// `window` (when given) is told when the measured time begins (true) and
// ends (false).
inline LoadResult load(int port, int takers, double warmUpSeconds, double seconds,
                       const std::function<bool(int, long, httplib::Client&)>& ask,
                       const std::function<void(bool)>& window = {}) {
  using Clock = std::chrono::steady_clock;
  std::atomic<bool> measuring{false}, stop{false};
  toldFailure = false;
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
      mine.reserve(100000);
      for (long n = 0; !stop; ++n) {
        const auto started = Clock::now();
        const bool ok = ask(t, n, client);
        const float ms = std::chrono::duration<float, std::milli>(Clock::now() - started).count();
        if (!measuring) continue;
        mine.push_back(ms);
        if (!ok) ++errors[static_cast<std::size_t>(t)];
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(warmUpSeconds));
  if (window) window(true);
  measuring = true;
  const auto from = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  measuring = false;
  const double elapsed = std::chrono::duration<double>(Clock::now() - from).count();
  if (window) window(false);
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

struct Taker {
  std::string socialUserId, proof;
  std::int64_t attempt = 0;
  std::vector<std::int64_t> items;    // the exam's questions, in order
  std::vector<std::int64_t> options;  // the option each taker picks for them (the caller's)
  httplib::Headers signature;         // the taker's session
};

// `count` takers: social accounts (verified at once) with Qudrat chosen and a
// 20-question level started, each signed in. `proofFor(socialUserId, email)`
// is the stand-in network's proof of the identity.
inline bool prepareTakers(
    int port, int count,
    const std::function<std::string(const std::string&, const std::string&)>& proofFor,
    std::vector<Taker>& takers, std::string& error) {
  httplib::Client setup("127.0.0.1", port);
  setup.set_tcp_nodelay(true);
  setup.set_keep_alive(true);
  takers.assign(static_cast<std::size_t>(count), {});
  for (int t = 0; t < count; ++t) {
    auto& taker = takers[static_cast<std::size_t>(t)];
    taker.socialUserId = "bench-" + std::to_string(t);
    wire::RegistrationRequest r;
    r.Email = "taker" + std::to_string(t) + "@bench.test";
    r.FullName = "N/A";
    r.IsVerify = true;
    r.AuthenticationType = 2;
    r.SocialType = 2;
    r.SocialUserId = taker.socialUserId;
    taker.proof = proofFor(r.SocialUserId, r.Email);
    const httplib::Headers proof = {{"X-Provider-Token", taker.proof}};
    setup.Post("/user/RS/{RR}", proof, wire::toJson(r), "application/json");
    auto signedIn = setup.Get(
        ("/user/?ud=" + httplib::detail::encode_query_param(
                            "{\"SocialUserId\":\"" + taker.socialUserId + "\",\"SocialType\":2}"))
            .c_str(),
        proof);
    auto in = wire::fromJson<wire::AuthenticationResponse>(signedIn ? signedIn->body : "");
    if (!in || !in->UserLoginInfo) {
      error = "taker " + std::to_string(t) + " could not sign in";
      return false;
    }
    taker.signature = {
        {"Authorization", "Bearer " + signedIn->get_header_value("X-Session-Token")}};
    setup.Post("/user/UEP/{UEPR}", taker.signature,
               wire::toJson(wire::UpdateModuleRequest{in->UserLoginInfo->Id, 2}),
               "application/json");
    const std::int64_t level = 1021 + (t % 10);  // 20 questions in two sections
    auto openedAnswer = setup.Post(
        "/Game/UL/{ULR}", taker.signature,
        wire::toJson(wire::UnLockLevelRequest{in->UserLoginInfo->UserProfileId, level, 2}),
        "application/json");
    auto opened = wire::fromJson<wire::UnlockLevelResponse>(openedAnswer ? openedAnswer->body : "");
    if (!opened) {
      error = "taker " + std::to_string(t) + " could not open a level";
      return false;
    }
    auto startedAnswer = setup.Get(
        ("/Game/SE/" + std::to_string(opened->ExamScopeMainId) + "/2/1").c_str(), taker.signature);
    auto started =
        wire::fromJson<wire::UnlockLevelResponse>(startedAnswer ? startedAnswer->body : "");
    if (!started || started->Reason != 2 || !started->ExamQuestions) {
      error = "taker " + std::to_string(t) + " could not start an exam";
      return false;
    }
    taker.attempt = started->ExamAttemptId;
    for (const auto& q : *started->ExamQuestions) taker.items.push_back(q.nAssessmentItemId);
    taker.options.assign(taker.items.size(), 0);
  }
  return true;
}

// The n-th question request of a taker walking its exam again and again: it
// reports the answer to the previous question (none on the first, none at
// all without `answer`) and asks for the next one.
inline std::string questionBody(const Taker& taker, long n, bool answer = true) {
  const std::size_t k = static_cast<std::size_t>(n) % taker.items.size();
  const std::size_t previous = (k + taker.items.size() - 1) % taker.items.size();
  const bool reports = answer && n != 0;
  wire::ExamAssessmentItemRequest r{taker.attempt,
                                    taker.items[k],
                                    reports ? taker.items[previous] : 0,
                                    reports ? taker.options[previous] : 0,
                                    0,
                                    static_cast<std::int32_t>(n / 60 % 20),
                                    static_cast<std::int32_t>(n % 60),
                                    2};
  return wire::toJson(r);
}

// An item came with a question answer (a cheap check: the load program must
// not be what limits the rate).
inline bool itemCame(const httplib::Result& a) {
  return a && a->status == 200 && a->body.rfind("{\"nAssessmentItemId\":0,", 0) != 0 &&
         a->body.find("\"Status\":1,\"Reason\":2") != std::string::npos;
}

}  // namespace zaviro::bench
