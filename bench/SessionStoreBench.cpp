// The cost of issuing and checking a session with many live sessions in the
// server's SQLite store: each sign-in issues one, every signed request checks
// one.
//
//   bench_SessionStoreBench [benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Clock.h"
#include "Database.h"
#include "Schema.h"
#include "SessionStore.h"
#include "support/TempFolder.h"

using namespace zaviro::devserver;

namespace {

// A clock that stands still: nothing expires while measuring.
class StillClock final : public Clock {
 public:
  std::int64_t nowMicros() const override { return 1'800'000'000'000'000; }
};

constexpr std::int64_t kLifetime = 30 * 24 * 3600;

// An SQLite store with the server's schema, in a folder of its own.
struct BenchStore {
  zaviro::testsupport::TempFolder folder;
  std::unique_ptr<Database> db;
  BenchStore() {
    std::string error;
    db = Database::open("sqlite:" + (folder / "bench.sqlite").string(), {}, error);
    if (!db || !Schema::prepare(*db, error)) throw std::runtime_error(error);
  }
};

// `live` sessions over live / 4 accounts.
std::vector<std::string> fill(SessionStore& store, std::int64_t live) {
  std::vector<std::string> tokens;
  tokens.reserve(static_cast<std::size_t>(live));
  for (std::int64_t i = 0; i < live; ++i)
    tokens.push_back(store.issue(1 + i % (live / 4), 1 + i % (live / 4)));
  return tokens;
}

void Issue(benchmark::State& state) {
  StillClock clock;
  BenchStore db;
  SessionStore store(*db.db, clock, kLifetime);
  const std::int64_t live = state.range(0);
  fill(store, live);
  std::int64_t n = 0;
  for (auto _ : state) {
    // Accounts of their own: the live count stays as it was.
    benchmark::DoNotOptimize(store.issue(1 + n % (live / 4), 1));
    ++n;
  }
  state.counters["live"] = static_cast<double>(live);
}

void Check(benchmark::State& state) {
  StillClock clock;
  BenchStore db;
  SessionStore store(*db.db, clock, kLifetime);
  const auto tokens = fill(store, state.range(0));
  std::size_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.fromAuthorization("Bearer " + tokens[n % tokens.size()]));
    n += 7919;
  }
  state.counters["live"] = static_cast<double>(tokens.size());
}

}  // namespace

BENCHMARK(Issue)->Arg(1'000)->Arg(20'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Check)->Arg(1'000)->Arg(20'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
