// The dev server's per-request database work against the number of users it
// holds: for 1k, 10k and 100k users who each finished an attempt at the same
// level, the median time of sign-in, "UL" (open the level), "SE" (start an
// exam) and "GER" (the result), each for a few fresh players on one
// connection. What it checks (printed at the end): every median at the
// largest size stays within 1.5 times its value at the smallest.
//
//   bench_UserScaleBench [--players=N] [benchmark flags]

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DevServer.h"
#include "IdentityProvider.h"
#include "ServerLog.h"
#include "SystemClock.h"
#include "wire/AccountRecords.h"
#include "wire/GameRecords.h"
#include "wire/JsonMapper.h"

using namespace zaviro;
using Clock = std::chrono::steady_clock;

namespace {

// Written once by main before the benchmarks run and then read by Users, so each size gives this
// many samples per request.
int players = 100;
constexpr std::int64_t kLevel = 1021;
// These strings are also the keys under which Users files its timings; a spelling that differed
// there would leave the entry here with an empty list and a median of 0.
const char* const kRequests[] = {"sign-in", "UL", "SE", "GER"};

// Size -> request -> median milliseconds.
std::map<long, std::map<std::string, double>> medians;

// Both servers of a run are built from these options, so the second one opens the database file
// the first one created in the same folder.
devserver::ServerOptions optionsFor(const std::filesystem::path& data) {
  devserver::ServerOptions options;
  // Port 0 lets the system pick a free port; the client reads the chosen one back through
  // server.port().
  options.port = 0;
  options.dataDir = data;
  options.reducedPasswordCost = true;
  options.requestLog = false;
  options.pregenerateVideos = false;
  return options;
}

// SQLite allocates the message on failure, so it is released here with sqlite3_free and the caller
// only sees false.
bool exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  std::fprintf(stderr, "seed: %s\n", message != nullptr ? message : "?");
  sqlite3_free(message);
  return false;
}

// `users` accounts, each with a finished attempt at the level, written straight
// into the server's file (the server is stopped).
bool seed(const std::filesystem::path& file, long users) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
  // One transaction around all the inserts: without it each of the four rows per user would be
  // committed on its own, 400,000 commits at the largest size.
  bool ok = exec(db, "BEGIN");
  sqlite3_stmt *profile = nullptr, *login = nullptr, *scope = nullptr, *attempt = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO UserProfile(Id, FullName, CreatedAt) VALUES (?, 'N/A', 0)",
                     -1, &profile, nullptr);
  sqlite3_prepare_v2(db,
                     "INSERT INTO UserLogin(UserProfileId, Email, PasswordHash, FullName, "
                     "CatExamModuleId, IsVerified, AuthenticationType, SocialType, SocialUserId) "
                     "VALUES (?1, 'seed' || ?1 || '@bench.test', '', 'N/A', 2, 1, 2, 2, 'seed-' "
                     "|| ?1)",
                     -1, &login, nullptr);
  // The scope reuses the user's id as its own Id, which is why the attempt below can bind one
  // value for both ExamScopeMainId and UserProfileId.
  sqlite3_prepare_v2(db,
                     "INSERT INTO ExamScope(Id, UserProfileId, RelationGameLevelandStageId, "
                     "CreatedAt) VALUES (?1, ?1, ?2, 0)",
                     -1, &scope, nullptr);
  sqlite3_prepare_v2(db,
                     "INSERT INTO ExamAttempt(Id, ExamScopeMainId, UserProfileId, AttemptNumber, "
                     "StartedAt, FinishedAt, CorrectQuestions) VALUES (?1, ?2, ?2, 1, 0, 1, ?3)",
                     -1, &attempt, nullptr);
  for (long i = 0; ok && i < users; ++i) {
    // For i = 20 this makes user and scope 1000020 and attempt 90000020 with 20 % 19 = 1 correct
    // answer; the scores cycle through 0 to 18.
    const std::int64_t id = 1'000'000 + i;
    sqlite3_bind_int64(profile, 1, id);
    sqlite3_bind_int64(login, 1, id);
    sqlite3_bind_int64(scope, 1, id);
    sqlite3_bind_int64(scope, 2, kLevel);
    sqlite3_bind_int64(attempt, 1, 90'000'000 + i);
    sqlite3_bind_int64(attempt, 2, id);
    sqlite3_bind_int64(attempt, 3, i % 19);
    // The order matters: profile first, then the login and scope that carry its id, then the
    // attempt that names the scope. After a failure the remaining steps are skipped.
    for (sqlite3_stmt* s : {profile, login, scope, attempt}) {
      ok = ok && sqlite3_step(s) == SQLITE_DONE;
      // A stepped statement must be reset before it can take the next user's bindings.
      sqlite3_reset(s);
    }
  }
  if (!ok) std::fprintf(stderr, "seed: %s\n", sqlite3_errmsg(db));
  // Statements are finalized on failure too, because sqlite3_close refuses to close a connection
  // that still has some. Without the COMMIT below, closing rolls the open transaction back.
  for (sqlite3_stmt* s : {profile, login, scope, attempt}) sqlite3_finalize(s);
  // In WAL mode the checkpoint moves the seeded rows into the main file and empties the log, so
  // the measured server does not start with that backlog.
  ok = ok && exec(db, "COMMIT") && exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  sqlite3_close(db);
  return ok;
}

// Sorts its own copy, leaving the caller's samples in order. For an even count it takes the upper
// middle value: with 100 samples, index 50, the 51st smallest.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The framework's timer is paused from the setup to the removal of the folder, so the figures that
// count are the medians put into the counters, not the time it reports itself.
void Users(benchmark::State& state) {
  const long users = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    // The process id and the size keep parallel runs and different sizes apart; the removal below
    // clears what an earlier process with the same id may have left.
    const auto data = std::filesystem::temp_directory_path() /
                      ("zaviro-scale-" + std::to_string(::getpid()) + "-" + std::to_string(users));
    std::filesystem::remove_all(data);
    devserver::SystemClock clock;
    devserver::ServerLog log([](std::string_view) {});
    std::string error;
    {
      devserver::DevServer first(optionsFor(data), clock, log);  // makes the schema
      if (!first.start(error)) {
        state.SkipWithError(error.c_str());
        return;
      }
      first.stop();
    }
    if (!seed(data / "devserver.sqlite", users)) {
      state.SkipWithError("seeding failed");
      return;
    }
    // Started only after seed has closed its connection, so the two never write to the file at
    // once.
    devserver::DevServer server(optionsFor(data), clock, log);
    if (!server.start(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    httplib::Client client("127.0.0.1", server.port());
    // Keeping the connection open keeps connection setup out of the samples, and disabling Nagle's
    // algorithm avoids delays on small packets.
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    std::map<std::string, std::vector<double>> times;
    // Takes only the duration of the call passed in and hands its answer back, so parsing and
    // checking the answer stay outside the sample.
    auto timed = [&](const char* name, auto&& request) {
      const auto from = Clock::now();
      auto answer = request();
      times[name].push_back(std::chrono::duration<double, std::milli>(Clock::now() - from).count());
      return answer;
    };
    for (int p = 0; p < players; ++p) {
      const std::string socialId = "player-" + std::to_string(p);
      const httplib::Headers proof = {
          {"X-Provider-Token",
           server.provider().idTokenFor(
               {"", devserver::IdentityProvider::Network::Google, socialId, "", "", false, ""})}};
      wire::RegistrationRequest r;
      r.Email = socialId + "@bench.test";
      r.FullName = "N/A";
      r.IsVerify = true;
      r.AuthenticationType = 2;
      r.SocialType = 2;
      r.SocialUserId = socialId;
      client.Post("/user/RS/{RR}", proof, wire::toJson(r), "application/json");
      const std::string signInPath =
          "/user/?ud=" + httplib::detail::encode_query_param("{\"SocialUserId\":\"" + socialId +
                                                             "\",\"SocialType\":2}");
      client.Get(signInPath.c_str(), proof);  // the first sign-in makes the account's rows
      auto signedIn = timed("sign-in", [&] { return client.Get(signInPath.c_str(), proof); });
      auto in = wire::fromJson<wire::AuthenticationResponse>(signedIn ? signedIn->body : "");
      if (!in || !in->UserLoginInfo) {
        state.SkipWithError("a player could not sign in");
        return;
      }
      // The session token from the timed sign-in's response header signs all of this player's
      // later requests.
      const httplib::Headers signature = {
          {"Authorization", "Bearer " + signedIn->get_header_value("X-Session-Token")}};
      client.Post("/user/UEP/{UEPR}", signature,
                  wire::toJson(wire::UpdateModuleRequest{in->UserLoginInfo->Id, 2}),
                  "application/json");
      const std::int64_t profile = in->UserLoginInfo->UserProfileId;
      auto opened = timed("UL", [&] {
        return client.Post("/Game/UL/{ULR}", signature,
                           wire::toJson(wire::UnLockLevelRequest{profile, kLevel, 2}),
                           "application/json");
      });
      auto level = wire::fromJson<wire::UnlockLevelResponse>(opened ? opened->body : "");
      if (!level || level->ExamScopeMainId == 0) {
        state.SkipWithError("a player could not open the level");
        return;
      }
      // Scope 57, for example, gives /Game/SE/57/2/1, so the level must have been opened first.
      const std::string startPath = "/Game/SE/" + std::to_string(level->ExamScopeMainId) + "/2/1";
      auto startAnswer = timed("SE", [&] { return client.Get(startPath.c_str(), signature); });
      auto started =
          wire::fromJson<wire::UnlockLevelResponse>(startAnswer ? startAnswer->body : "");
      if (!started || started->ExamAttemptId == 0) {
        state.SkipWithError("a player could not start");
        return;
      }
      // Finishing is not timed, but it has to come before the result is asked for.
      client.Post("/Game/FE/{FER}", signature,
                  wire::toJson(wire::FinishExamRequest{started->ExamAttemptId, 2, profile}),
                  "application/json");
      const std::string resultBody = "{ \"ExamAttemptId\": \"" +
                                     std::to_string(started->ExamAttemptId) +
                                     "\",\"CatExamModuleId\":\"2\" }";
      auto result = timed("GER", [&] {
        return client.Post("/Game/GER/{ERR}", signature, resultBody, "application/json");
      });
      // The check searches the raw text, so it relies on the server writing no space after the
      // colon.
      if (!result || result->body.find("\"Status\":1") == std::string::npos) {
        state.SkipWithError("a player got no result");
        return;
      }
    }
    // The server is stopped before its data folder is deleted from under it.
    server.stop();
    std::filesystem::remove_all(data);
    state.ResumeTiming();
    for (const char* name : kRequests) {
      medians[users][name] = median(times[name]);
      state.counters[std::string(name) + "_p50_ms"] = medians[users][name];
    }
  }
}

// One iteration per size, since each iteration rebuilds and seeds a whole database; the spread is
// covered by the number of players instead.
BENCHMARK(Users)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Iterations(1)->UseRealTime()->Unit(
    benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--players=", 10) == 0) {
      // Text that is not a number reads as 0 and becomes 5; 9999 becomes 2000.
      players = std::clamp(std::atoi(argv[i] + 10), 5, 2000);
    } else {
      // Everything else, the program name included, goes on to the benchmark library, which does
      // not know --players.
      rest.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (medians.size() < 2) return 0;  // filtered down to one size
  // The map is ordered by size, so its ends are the smallest and largest sizes that ran; a size in
  // between is reported but not compared.
  const auto& smallest = medians.begin()->second;
  const auto& largest = medians.rbegin()->second;
  bool ok = true;
  std::printf("\nmedian ms, %ld users -> %ld users:\n", medians.begin()->first,
              medians.rbegin()->first);
  for (const char* name : kRequests) {
    const double a = smallest.at(name), b = largest.at(name);
    // From 2.0 to 2.8 ms is x1.40 and passes; 3.2 ms would be x1.60 and fail the run, while the
    // remaining requests are still printed. The test on a avoids dividing by zero.
    const double ratio = a > 0 ? b / a : 0;
    ok = ok && ratio <= 1.5;
    std::printf("  %-8s %7.3f -> %7.3f  (x%.2f, needs <= 1.50)\n", name, a, b, ratio);
  }
  std::printf("%s\n", ok ? "met" : "NOT MET");
  return ok ? 0 : 1;
}
