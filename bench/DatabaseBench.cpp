// The two heaviest database writes, each as DatabaseManager runs it (one
// connection, one transaction) and as the same statements cost when every
// one of them is its own autocommit with its own open and close:
//   - the synchronisation of 272 levels (SyncUserExamInformation),
//   - storing a generated 100-question exam (DumpExamAttemptData).
// The files live beside this program (a real disk, not a memory file
// system), in a folder made for the run and removed afterwards.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/GlobalData.h"
#include "database/DatabaseManager.h"
#include "database/sqlite/SqliteConnection.h"
#include "database/sqlite/SqliteStatement.h"
#include "platform/headless/MemoryCredentialStore.h"
#include "platform/posix/PosixFiles.h"
#include "support/TestPlatform.h"

namespace {

namespace fs = std::filesystem;
using namespace zaviro;

// The synchronised levels, the exam and the hand-bound statements all use this one id. The DELETE
// by UserProfileId that opens each unbatched synchronisation therefore finds the rows the previous
// iteration inserted, and the table doesn't grow while it is being measured.
constexpr std::int64_t kUser = 501;

fs::path programFolder() {
  char buffer[4096];
  // readlink writes no terminating zero, so one byte of the buffer is held back for the one added
  // below. On failure the current folder stands in, which may lie on another disk and so change
  // the timings.
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return fs::current_path();
  buffer[n] = '\0';
  return fs::path(buffer).parent_path();
}

// The library calls SetUp and TearDown around each run of a benchmark, outside the timed loop.
// Every run thus starts from a fresh copy of the shipped database, and rows left by one benchmark
// can't slow down another.
class DatabaseBench : public benchmark::Fixture {
 public:
  void SetUp(const benchmark::State&) override {
    // On the build's disk, not in a memory-backed temporary folder.
    bench = std::make_unique<testsupport::TestPlatform>(programFolder());
    // copy_file fails if the target already exists, so this relies on the assets folder being new
    // for each SetUp. The copy has to be there before BuildSqlDB is called with the same name.
    fs::copy_file(fs::path(ZAVIRO_BUILD_ASSETS_DIR) / db::DatabaseManager::DatabaseName,
                  bench->assetsFolder() / db::DatabaseManager::DatabaseName);
    manager = std::make_unique<db::DatabaseManager>(bench->platform, global);
    manager->BuildSqlDB(db::DatabaseManager::DatabaseName);
  }
  void TearDown(const benchmark::State&) override {
    // The manager was constructed with bench->platform, so it goes first. The members are declared
    // in the order that gives the same sequence on plain destruction: manager, then bench, then
    // global.
    manager.reset();
    bench.reset();
  }

  // Valid only between SetUp and TearDown, since it reads through the manager.
  fs::path workingCopy() const { return manager->pathDB; }

  core::GlobalData global;
  std::unique_ptr<testsupport::TestPlatform> bench;
  std::unique_ptr<db::DatabaseManager> manager;
};

// 272 levels as the server reports them: every catalogue level, mixed states.
std::optional<wire::SyncDataResponse> syncOf272Levels(const fs::path& workingCopy) {
  wire::SyncDataResponse sync;
  sync.UserData.emplace();
  sync.UserData->UserProfileId = kUser;
  sync.UserData->AuthenticationType = 1;
  sync.UserAttempts.emplace();
  db::SqliteConnection connection(workingCopy);
  // The ids come from the catalogue itself, so each attempt refers to an existing level. The
  // number of attempts is whatever this table holds; nothing here enforces 272.
  db::SqliteStatement levels = connection.prepare("SELECT Id FROM RelationGameLevelandStage");
  int n = 0;
  while (levels.step()) {
    wire::UserAttempts& e = sync.UserAttempts->emplace_back();
    e.RelationGamelevelStageId = levels.integer("Id");
    // The values derive from n alone, so each run writes the same data. For n = 4: Status 1,
    // ExamAttemptId 10004, ExamScopeMainId 20004, Score 4, 4 minutes 28 seconds, section 0. Status
    // 0 (n = 0, 3, 6...) goes with attempt id 0.
    e.Status = n % 3;
    e.ExamAttemptId = n % 3 == 0 ? 0 : 10'000 + n;
    e.ExamScopeMainId = 20'000 + n;
    e.Score = n % 101;
    e.ConsumedTimeMinutePart = n % 60;
    e.ConsumedTimeSecondPart = (n * 7) % 60;
    e.AttemptedSection = n % 4;
    ++n;
  }
  return sync;
}

wire::UnlockLevelResponse examOf100Questions() {
  wire::UnlockLevelResponse exam;
  exam.UserProfileId = kUser;
  exam.RelationGameLevelandStageId = 902;
  exam.ExamScopeMainId = 777;
  exam.ExamQuestions.emplace();
  for (int i = 0; i < 100; ++i) {
    wire::ExamQuestion& q = exam.ExamQuestions->emplace_back();
    q.SrNo = i + 1;
    q.nAssessmentItemId = 50'000 + i;
    q.ItemOrder = i + 1;
    q.IsPairedItem = i % 5 == 0;
    // Every fifth question is paired and gets a vignette id of its own, the others 0: i = 5 gives
    // 901, i = 95 gives 919, twenty in all. CourseExpertyId cycles through 65 to 73.
    q.nAssessmentItemVignetteId = i % 5 == 0 ? 900 + i / 5 : 0;
    q.CourseExpertyId = 65 + i % 9;
  }
  return exam;
}

// One statement in its own connection and its own (automatic) transaction.
void runAlone(const fs::path& file, const char* sql,
              const std::function<void(db::SqliteStatement&)>& bind) {
  // Opening, preparing and closing are meant to be part of the measured cost. The statement is
  // declared after the connection so that it is destroyed before it.
  db::SqliteConnection connection(file);
  db::SqliteStatement statement = connection.prepare(sql);
  bind(statement);
  // A failed write ends the program, because a statement that did nothing would otherwise count as
  // a fast one.
  if (!statement.run()) std::abort();
}

BENCHMARK_DEFINE_F(DatabaseBench, Sync272Levels_OneTransaction)(benchmark::State& state) {
  // Built before the loop, so reading the catalogue isn't timed.
  auto sync = syncOf272Levels(workingCopy());
  for (auto _ : state) manager->SyncUserExamInformation(sync);
  // Failures are looked for in the platform's log once the loop is done. A single entry marks the
  // whole run as failed, with that entry's text in place of a result.
  if (!bench->log.entries().empty()) state.SkipWithError(bench->log.entries()[0].text.c_str());
  state.counters["statements"] = 274;
}

BENCHMARK_DEFINE_F(DatabaseBench, Sync272Levels_OpenClosePerStatement)(benchmark::State& state) {
  auto sync = syncOf272Levels(workingCopy());
  const fs::path file = workingCopy();
  for (auto _ : state) {
    for (const char* sql : {"DELETE FROM UserAttempts WHERE UserProfileId = ?1",
                            "DELETE FROM ExamAttempt WHERE UserProfileId = ?1"}) {
      runAlone(file, sql, [](db::SqliteStatement& s) { s.bindInt(1, kUser); });
    }
    for (const auto& e : *sync->UserAttempts) {
      runAlone(file,
               "INSERT INTO UserAttempts (UserProfileId, MyScore, LevelStatus, "
               "ConsumedTimeMinutePart, ConsumedTimeSecondPart, AttemptedSection, ExamAttemptId, "
               "ExamScopeMainId, RelationGameLevelandStageId) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
               [&](db::SqliteStatement& s) {
                 // Parameters count from 1 in the order of the column list. LevelStatus isn't the
                 // wire Status: 1 is stored as 3, 2 as 4 and anything else as 2, so the level with
                 // n = 4 (Status 1) gets 3.
                 s.bindInt(1, kUser)
                     .bindReal(2, e.Score)
                     .bindInt(3, e.Status == 1   ? 3
                                 : e.Status == 2 ? 4
                                                 : 2)
                     .bindInt(4, e.ConsumedTimeMinutePart)
                     .bindInt(5, e.ConsumedTimeSecondPart)
                     .bindInt(6, e.AttemptedSection)
                     .bindInt(7, e.ExamAttemptId)
                     .bindInt(8, e.ExamScopeMainId)
                     .bindInt(9, e.RelationGamelevelStageId);
               });
    }
  }
  // Two deletes and 272 inserts. The figure is fixed by hand and must follow the catalogue if its
  // number of levels changes.
  state.counters["statements"] = 274;
}

BENCHMARK_DEFINE_F(DatabaseBench, Exam100Questions_OneTransaction)(benchmark::State& state) {
  // The manager was given global at construction, and the call below gets the exam held there, so
  // the two can't differ.
  global.UnlockLevelResponse = examOf100Questions();
  for (auto _ : state) manager->DumpExamAttemptData(*global.UnlockLevelResponse);
  if (!bench->log.entries().empty()) state.SkipWithError(bench->log.entries()[0].text.c_str());
  state.counters["statements"] = 101;
}

BENCHMARK_DEFINE_F(DatabaseBench, Exam100Questions_OpenClosePerStatement)
(benchmark::State& state) {
  const wire::UnlockLevelResponse exam = examOf100Questions();
  const fs::path file = workingCopy();
  for (auto _ : state) {
    // Deletes by exam, not by user. The id is 777 in every iteration, so from the second one on
    // this removes the 100 rows just written.
    runAlone(file, "DELETE FROM ExamAttempt WHERE ExamScopeMainId = ?1",
             [&](db::SqliteStatement& s) { s.bindInt(1, exam.ExamScopeMainId); });
    for (const auto& q : *exam.ExamQuestions) {
      runAlone(file,
               "INSERT INTO ExamAttempt (UserProfileId, RelationGameLevelandStageId, "
               "ExamScopeMainId, AssessmentItemId, ItemOrder, AssessmentItemVignetteId, "
               "IsPairedItem, ExamAttemptId, SrNo, ReplyOptionId, CourseExpertyId) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, ?8, NULL, ?9)",
               [&](db::SqliteStatement& s) {
                 // ExamAttemptId and ReplyOptionId are literals in the SQL and take no parameter,
                 // so the numbering falls behind the columns there: SrNo is the ninth column but
                 // ?8, CourseExpertyId the eleventh but ?9.
                 s.bindInt(1, exam.UserProfileId)
                     .bindInt(2, exam.RelationGameLevelandStageId)
                     .bindInt(3, exam.ExamScopeMainId)
                     .bindInt(4, q.nAssessmentItemId)
                     .bindInt(5, q.ItemOrder)
                     .bindInt(6, q.nAssessmentItemVignetteId)
                     .bindInt(7, q.IsPairedItem ? 1 : 0)
                     .bindInt(8, q.SrNo)
                     .bindInt(9, q.CourseExpertyId);
               });
    }
  }
  state.counters["statements"] = 101;
}

// BENCHMARK_DEFINE_F only defines a benchmark; without its registration here it would not run. All
// four share one unit so that each pair can be compared directly.
BENCHMARK_REGISTER_F(DatabaseBench, Sync272Levels_OneTransaction)->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(DatabaseBench, Sync272Levels_OpenClosePerStatement)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(DatabaseBench, Exam100Questions_OneTransaction)->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(DatabaseBench, Exam100Questions_OpenClosePerStatement)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
