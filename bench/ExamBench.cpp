// The exam engine's "next" onto a question already loaded: from the page's
// message to the page's display call, and in how many frames (it must be the
// same one). The scripted server answers at once; the report it sends is
// not waited for.
#include <benchmark/benchmark.h>

#include "database/DatabaseManager.h"
#include "exam/ExamConduction.h"
#include "support/SqliteFile.h"
#include "support/StubServer.h"
#include "support/TestApp.h"
#include "wire/JsonMapper.h"

namespace {

using namespace zaviro;

// One body serves every question: four options with ids 11 to 14, only the second flagged true.
// The questions look alike, so the benchmark recognises a display by the script call, not by its
// content.
std::string item() {
  wire::ExamAssessmentItemResponse r;
  r.nAssessmentQuestion = wire::nAssessmentQuestion{1, "<p>ما ناتج ٢ + ٣؟</p>"};
  r.nAssessmentItemOption = std::vector<wire::nAssessmentItemOption>{};
  for (int n = 1; n <= 4; ++n) r.nAssessmentItemOption->push_back({10 + n, "خيار", n, n == 2});
  return wire::toJson(r);
}

void BM_NextOntoCachedQuestion(benchmark::State& state) {
  testsupport::StubServer stub;
  stub.on("POST", "/Game/GEAI/{EAIR}", {200, item()});
  stub.on("POST", "/Game/UEAT/{UEATR}", {200, R"({"Status":1})"});
  testsupport::TestApp app;
  app.global.WebApiServerURL = stub.baseUrl();
  wire::AuthenticationResponse a;
  a.UserLoginInfo = wire::UserLoginInfo{};
  a.UserLoginInfo->UserProfileId = 30;
  a.UserLoginInfo->CatExamModuleId = 2;
  app.global.LoggedInUserDetail = a;
  wire::UnlockLevelResponse u;
  u.ExamAttemptId = 800;
  u.ExamScopeMainId = 700;
  u.ExamQuestions = std::vector<wire::ExamQuestion>{};
  for (int i = 0; i < 30; ++i) {
    wire::ExamQuestion q;
    q.nAssessmentItemId = 5000 + i;
    u.ExamQuestions->push_back(q);
  }
  wire::RelationGameLevelandStage L;
  L.Id = 1001;
  L.TotalNoofQuestion = 30;
  L.TotalTime = 60;
  u.RelationGameLevelandStageData = L;
  app.global.UnlockLevelResponse = u;
  // The same exam goes into the global and the database, and both are filled before the exam page
  // starts.
  db::DatabaseManager(app.headless.platform(), app.global).DumpExamAttemptData(u);
  app.start(exam::ExamConduction::Name);
  auto& web = app.headless.webView;
  web.finishLoading();
  app.advance(0.1);
  // Every question loaded once.
  for (int i = 0; i < 29; ++i) {
    web.sendFromPage("next");
    app.advance(0.05);
  }
  for (int i = 0; i < 29; ++i) {
    web.sendFromPage("previous");
    app.advance(0.01);
  }
  std::int64_t frames = 0, moves = 0;
  int position = 0;
  for (auto _ : state) {
    const bool forward = position < 28;
    // Only scripts added after this point count, or an earlier display call would end the wait at
    // once.
    const auto before = web.scripts().size();
    web.sendFromPage(forward ? "next" : "previous");
    int used = 0;
    while (true) {
      app.frames.frame();
      ++used;
      bool shown = false;
      for (auto i = before; i < web.scripts().size(); ++i)
        shown |= web.scripts()[i].starts_with("displayItemSingle(");
      // Gives up after 101 frames, so a display that never comes shows as a high average instead
      // of a hang.
      if (shown || used > 100) break;
    }
    frames += used;
    ++moves;
    position = forward ? position + 1 : 0;
    // 28 timed "next" moves lead from 0 to 28, then one timed "previous" leads to 27. The
    // remaining 27 steps back are untimed and uncounted. The 28 above and this 27 must change
    // together.
    if (!forward) {
      state.PauseTiming();
      for (int i = 0; i < 27; ++i) {
        web.sendFromPage("previous");
        app.frames.frame();
      }
      position = 0;
      state.ResumeTiming();
    }
  }
  // Averaged over all timed moves, the single "previous" of each round included; 1.0 means that
  // every display came in the first frame.
  state.counters["frames_to_display"] = benchmark::Counter(static_cast<double>(frames) / moves);
}
BENCHMARK(BM_NextOntoCachedQuestion)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
