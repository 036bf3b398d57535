// The generation request of the start and end stages against a scripted
// server: the exact body, every reason code and its message, and answers that
// cannot be recorded. Only a recordable success changes the local records.

#include "StageFixture.h"
#include "support/StubServer.h"

namespace zaviro::stages::testing {
namespace {

// Plays one scripted server answer per case against both the start and the end stage, going
// through the same taps a user makes on the map. Each test then compares the request that arrived,
// the screen and message that followed, and the rows in the local database. The JSON bodies come
// from two small builders, and a placeholder in them is replaced by the id of the stage under test
// before the stub gets the answer. Two tests without parameters cover the paths where no request
// may go out: a stage that is already in progress, and a confirmation given offline.
struct StageAnswerCase {
  const char* name;
  std::string body;        // the server's answer
  std::string startShows;  // message text, "" for none
  // Differs from startShows in one case only: for reason 16 the start stage shows a message and
  // the end stage shows none.
  std::string endShows;
  bool recorded;  // opens "StartExam" with the level stored
};

void PrintTo(const StageAnswerCase& c, std::ostream* os) {
  *os << c.name;
}

// Status is 1 only for reason 2. The two questions are sent with every reason, so a refused answer
// that was stored by mistake would show up as ExamAttempt rows. Without a level the record's key
// is left out altogether.
std::string answer(int reason, const std::string& level = "") {
  return "{\"Status\":" + std::to_string(reason == 2 ? 1 : 0) +
         ",\"Reason\":" + std::to_string(reason) +
         ",\"ExamScopeMainId\":77,\"ExamQuestions\":[{\"nAssessmentItemId\":5,\"ItemOrder\":1},"
         "{\"nAssessmentItemId\":6,\"ItemOrder\":2}]" +
         (level.empty() ? "" : ",\"RelationGameLevelandStageData\":" + level) + "}";
}
// The level record of an answer; its id is the stage's (put in by each test).
std::string level(const std::string& totalTime) {
  // The duration is inserted without quotes, so "-5" and "1e12" arrive as valid JSON numbers and
  // have to be refused for their value. The status 1, the consumed 9:40 and the section 61 differ
  // on purpose from what the client must hold afterwards.
  return "{\"Id\":@ID,\"TotalTime\":" + totalTime +
         ",\"TotalNoofQuestion\":2,\"LevelStatus\":1,\"ConsumedTimeMinutePart\":9,"
         "\"ConsumedTimeSecondPart\":40,\"AttemptedSection\":61}";
}

const std::string kNotAvailable =
    GlobalData::NO_INTERNET_CONNECTION_OR_SERVER_NOT_AVAILABLE_MESSAGE;

class StageAnswer : public StageFixture, public ::testing::WithParamInterface<StageAnswerCase> {
 protected:
  // The address is set before a screen opens, so the request reaches the stub.
  void SetUp() override {
    signedIn(57);
    app.global.WebApiServerURL = stub.baseUrl();
  }
  // Taps the stage, its play button and the confirmation's yes.
  void request(const char* button) {
    // Shared by both stages, which therefore must show the same panel, the same confirmation text
    // and the same buttons. A failed assertion ends this helper only, and the calling test goes on
    // to its own checks.
    open(screens::QudratStages);
    tap(button);
    ASSERT_TRUE(visible("LevelDescription"));
    tap("btnPlayStage");
    ASSERT_TRUE(visible("StageConfirmationDialog"));
    EXPECT_FALSE(visible("LevelDescription"));
    EXPECT_EQ(text("txtMessage"), display(GlobalData::QudratEndStageConfirmationMessage));
    tap("btnConfirmStage");
    // Gives the request, its answer and a possible change of screen time to finish on top of the
    // second that tap() advances.
    app.advance(3);
  }
  // A new stub for every test, so received() holds the requests of that test alone.
  testsupport::StubServer stub;
};

TEST_P(StageAnswer, StartStage) {
  const StageAnswerCase& c = GetParam();
  std::string body = c.body;
  // Most refusals carry no level record and so no placeholder; replacing at npos would throw,
  // hence the test first. The 3 is the length of "@ID".
  if (body.find("@ID") != std::string::npos) body.replace(body.find("@ID"), 3, "1");
  stub.on("POST", "/Game/GCE/{CER}", {200, body});
  request("btnQudrat_StartStage");

  const auto received = stub.received();
  // Has to be fatal, because the next lines read the first element.
  ASSERT_EQ(received.size(), 1u);
  // The body is compared as text, so the spaces after the colons and before the closing brace
  // count too.
  EXPECT_EQ(received[0].body,
            "{\"UserProfileId\": 57, \"RelationGameLevelandStageId\": 1, \"CatExamModuleId\": 2 }");
  EXPECT_EQ(received[0].header("Content-Type"), "application/json");
  if (c.recorded) {
    EXPECT_EQ(app.screen(), screens::StartExam);
    // The answer's record says 1, but the opened stage is stored as 2, available.
    EXPECT_EQ(levelStatus(1), "2");
    // One row for each of the two questions in the answer.
    EXPECT_EQ(rowCount("ExamAttempt"), "2");
    EXPECT_EQ(app.global.StartExamPreviousScene, screens::QudratStages);
    // The duration is whole minutes; the consumed time starts afresh, in
    // memory too, whatever the server's record says.
    EXPECT_EQ(text("ExamMinutes"), display("45"));
    // Stops here if nothing was kept, since the next line dereferences it.
    ASSERT_TRUE(app.global.UnlockLevelResponse.has_value());
    const auto& L = *app.global.UnlockLevelResponse->RelationGameLevelandStageData;
    EXPECT_EQ(L.ConsumedTimeMinutePart, 0);
    EXPECT_EQ(L.ConsumedTimeSecondPart, 0);
    EXPECT_EQ(L.AttemptedSection, 0);
    EXPECT_EQ(L.LevelStatus, 2);
    // The stored duration loses its fraction as well: both 45 and 45.7 end up as 45.0.
    EXPECT_EQ(stored("SELECT TotalTime FROM RelationGameLevelandStage WHERE Id = 1"), "45.0");
  } else {
    EXPECT_EQ(app.screen(), screens::QudratStages);
    EXPECT_EQ(dialog(), c.startShows.empty() ? "" : alert(c.startShows));
    EXPECT_FALSE(visible("AsyncLoader"));
    // A message replaces the confirmation. For an answer without a message the state of the
    // confirmation is left unchecked.
    if (!c.startShows.empty()) EXPECT_FALSE(visible("StageConfirmationDialog"));
    // The start stage had no row before the request, so an empty result means that the refusal
    // wrote none.
    EXPECT_EQ(levelStatus(1), "");
    EXPECT_EQ(rowCount("ExamAttempt"), "0");
  }
}

TEST_P(StageAnswer, EndStage) {
  const StageAnswerCase& c = GetParam();
  std::string body = c.body;
  if (body.find("@ID") != std::string::npos) body.replace(body.find("@ID"), 3, "902");
  // The end stage is open to taps only after the start stage is completed; otherwise request()
  // would find no description panel.
  setLevel(GlobalData::QudratStartRealationGameStageId, 4, 10, 10, 1, 1);
  stub.on("POST", "/Game/GCE/{CER}", {200, body});
  request("btnQudrat_EndStage");

  const auto received = stub.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(
      received[0].body,
      "{\"UserProfileId\": 57, \"RelationGameLevelandStageId\": 902, \"CatExamModuleId\": 2 }");
  if (c.recorded) {
    EXPECT_EQ(app.screen(), screens::StartExam);
    EXPECT_EQ(levelStatus(902), "2");
  } else {
    EXPECT_EQ(app.screen(), screens::QudratStages);
    EXPECT_EQ(dialog(), c.endShows.empty() ? "" : alert(c.endShows));
    EXPECT_EQ(levelStatus(902), "");
    EXPECT_EQ(rowCount("ExamAttempt"), "0");
  }
}

// Every body is sent with HTTP status 200, so the client has to judge by the content alone. A
// success without a level, or with a duration it cannot use, gets the same message as a body that
// is not JSON, even though its reason is 2.
INSTANTIATE_TEST_SUITE_P(
    Reasons, StageAnswer,
    ::testing::Values(
        StageAnswerCase{"Success", answer(2, level("45")), "", "", true},
        StageAnswerCase{"SuccessWithAFractionOfAMinute", answer(2, level("45.7")), "", "", true},
        StageAnswerCase{"EmptyParameters", answer(1), GlobalData::EmptyParameters,
                        GlobalData::EmptyParameters, false},
        StageAnswerCase{"AlreadyUnlocked", answer(12), GlobalData::ExamAlreadyUnlockedMessage,
                        GlobalData::ExamAlreadyUnlockedMessage, false},
        StageAnswerCase{"InProgress", answer(13), GlobalData::ExamAttemptInProgressMessage,
                        GlobalData::ExamAttemptInProgressMessage, false},
        StageAnswerCase{"Completed", answer(14), GlobalData::ExamCompletedMessage,
                        GlobalData::ExamCompletedMessage, false},
        StageAnswerCase{"AlreadyGenerated", answer(16), GlobalData::ExamAlreadyGenereatedMessage,
                        "", false},
        StageAnswerCase{"Error", answer(3), GlobalData::ErrorOccurMessage,
                        GlobalData::ErrorOccurMessage, false},
        StageAnswerCase{"SQLException", answer(5), GlobalData::SQLExceptionMessage,
                        GlobalData::SQLExceptionMessage, false},
        StageAnswerCase{"UnnamedCode", answer(99), "", "", false},
        // Answers that cannot be recorded.
        StageAnswerCase{"SuccessWithoutLevel", answer(2), kNotAvailable, kNotAvailable, false},
        StageAnswerCase{"NegativeDuration", answer(2, level("-5")), kNotAvailable, kNotAvailable,
                        false},
        StageAnswerCase{"HugeDuration", answer(2, level("1e12")), kNotAvailable, kNotAvailable,
                        false},
        StageAnswerCase{"EmptyBody", "  ", kNotAvailable, kNotAvailable, false},
        StageAnswerCase{"NotJson", "<html>busy</html>", kNotAvailable, kNotAvailable, false},
        StageAnswerCase{"ReasonOfAnImpossibleType", "{\"Reason\":\"two\"}", kNotAvailable,
                        kNotAvailable, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StageFixture, AnOpenedStageGoesStraightToTheStartScreenWithItsStoredExam) {
  signedIn(57);
  testsupport::StubServer stub;
  app.global.WebApiServerURL = stub.baseUrl();
  // Status 3 with attempt 88, scope 77 and 12 minutes used. The question inserted below carries
  // the same attempt and scope ids, so it belongs to this exam.
  setLevel(GlobalData::QudratStartRealationGameStageId, 3, 0, 0, 88, 77, 12, 0);
  sql().exec(
      "INSERT INTO ExamAttempt (UserProfileId, RelationGameLevelandStageId, ExamScopeMainId, "
      "AssessmentItemId, ItemOrder, AssessmentItemVignetteId, IsPairedItem, ExamAttemptId, SrNo) "
      "VALUES (57, 1, 77, 5, 1, 0, 0, 88, 1)");
  open(screens::QudratStages);
  EXPECT_TRUE(visible("StartExamInProgress"));
  tap("btnQudrat_StartStage");
  app.advance(2);
  ASSERT_EQ(app.screen(), screens::StartExam);
  // The exam comes from the database alone; the stub has no answer scripted, and no request may
  // reach it.
  EXPECT_EQ(stub.requestCount(), 0u);
  ASSERT_TRUE(app.global.UnlockLevelResponse.has_value());
  EXPECT_EQ(app.global.UnlockLevelResponse->ExamAttemptId, 88);
  ASSERT_TRUE(app.global.UnlockLevelResponse->ExamQuestions.has_value());
  // Matches the single question row inserted above.
  EXPECT_EQ(app.global.UnlockLevelResponse->ExamQuestions->size(), 1u);
  // 45 minutes, 12 of them used.
  EXPECT_EQ(text("ExamMinutes"), display("33"));
}

TEST_F(StageFixture, OfflineConfirmationSendsNothing) {
  signedIn(57);
  testsupport::StubServer stub;
  app.global.WebApiServerURL = stub.baseUrl();
  open(screens::QudratStages);
  tap("btnQudrat_StartStage");
  tap("btnPlayStage");
  // The device goes offline only once the confirmation is open, so it is the confirming tap that
  // gets refused and not an earlier step.
  app.headless.device.setOnline(false);
  tap("btnConfirmStage");
  EXPECT_EQ(stub.requestCount(), 0u);
  EXPECT_EQ(dialog(), alert(GlobalData::NO_INTERNET_CONNECTION_AVAILABLE_MESSAGE));
  // The confirmation stays open under the message: once back online the same
  // confirmation sends the request.
  EXPECT_TRUE(visible("StageConfirmationDialog"));
  app.headless.device.setOnline(true);
  tap("btnConfirmStage");
  app.advance(3);
  // Exactly one request in total, so the offline tap was neither sent nor kept for later. The stub
  // has no answer scripted here; only the arrival counts.
  EXPECT_EQ(stub.requestCount(), 1u);
}

}  // namespace
}  // namespace zaviro::stages::testing
