/*
 * Plays exams against a test server and checks the life of an attempt: starting, fetching
 * questions, reporting answers and time, resuming, finishing, retaking and reading the results.
 * One request carries both the next question wanted and the answer to an earlier one, so most
 * tests drive the attempt through the player's fetch. Started brings a new player to the first
 * question of level 1021 and is the common starting point. Some tests go past the player: they
 * read the database, count SQL statements, send requests with another token or move the test clock
 * forward.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Player.h"
#include "StatementLog.h"
#include "TestServer.h"
#include "Transaction.h"
#include "content/ContentBank.h"

namespace zaviro::devserver::test {
namespace {

// Sends the time used so far without asking for a question. The reply carries the time the server
// now holds, which is not the reported one if that was turned down.
wire::ExamAttemptTimeResponse reportTime(TestServer& s, std::int64_t attempt, int minutes,
                                         int seconds) {
  wire::ExamAssessmentItemRequest r{};
  r.ExamAttemptId = attempt;
  r.CatExamModuleId = 2;
  r.ConsumedTimeMinutePart = minutes;
  r.ConsumedTimeSecondPart = seconds;
  return s.postAs<wire::ExamAttemptTimeResponse>("/Game/UEAT/{UEATR}", wire::toJson(r));
}

// A player with an exam of a two-section level started.
struct Started {
  // The order matters: opening the level yields the exam's id, and starting needs that id. Nothing
  // is checked here, as gtest's ASSERT macros cannot be used in a constructor.
  explicit Started(TestServer& s, const std::string& email = "exam@example.com")
      : player(Player::ready(s, email)) {
    opened = player.openLevel(1021);
    started = player.start(opened.ExamScopeMainId, 1);
  }
  Player player;
  wire::UnlockLevelResponse opened, started;
  std::int64_t attempt() const { return started.ExamAttemptId; }
  // Counts from 0 in the order of the exam. It reads the question list without a check, so the
  // start must have succeeded.
  std::int64_t item(std::size_t i) const { return (*started.ExamQuestions)[i].nAssessmentItemId; }
};

TEST(ExamAttempt, ResumesWithTheAnswersAndTheTimeSoFar) {
  TestServer s;
  Started e(s);
  const ContentBank& bank = s.server().bank();
  ASSERT_EQ(e.started.ExamQuestions->size(), 20u);
  // The first fetch reports no answer. Each later one asks for question i and answers question i -
  // 1, so after the loop questions 0 to 4 are answered and question 5 is the one on screen.
  e.player.fetch(e.attempt(), e.item(0));
  for (std::size_t i = 1; i <= 5; ++i)
    e.player.fetch(e.attempt(), e.item(i), e.item(i - 1), bank.correctOption(e.item(i - 1)),
                   (*e.started.ExamQuestions)[i].CourseExpertyId);
  auto time = reportTime(s, e.attempt(), 7, 30);
  EXPECT_EQ(time.Status, 1);
  EXPECT_EQ(time.ExamScopeMainId, e.opened.ExamScopeMainId);
  EXPECT_EQ(time.ConsumedTimeMinutePart, 7);
  EXPECT_EQ(time.ConsumedTimeSecondPart, 30);
  EXPECT_EQ(time.TotalInterval, 24);

  // Starting an exam whose attempt still runs leads back to that attempt, which the equal id below
  // confirms.
  auto resumed = e.player.start(e.opened.ExamScopeMainId, 1);
  ASSERT_EQ(resumed.Reason, 2);
  EXPECT_EQ(resumed.ExamAttemptId, e.attempt());
  // Both parts are optional in the reply and are dereferenced right after this.
  ASSERT_TRUE(resumed.ExamAttempt && resumed.ExamAttemptDetails);
  EXPECT_EQ(resumed.ExamAttempt->ConsumedTimeMinutePart, 7);
  EXPECT_EQ(resumed.ExamAttempt->ConsumedTimeSecondPart, 30);
  // The section comes from the last question fetched, number 5, and not from the last one
  // answered.
  EXPECT_EQ(resumed.ExamAttempt->AttemptedSection, (*e.started.ExamQuestions)[5].CourseExpertyId);
  ASSERT_EQ(resumed.ExamAttemptDetails->size(), 5u);
  for (const auto& d : *resumed.ExamAttemptDetails) {
    EXPECT_EQ(d.ReplyOptionId, bank.correctOption(d.nAssessmentItemId));
    EXPECT_FALSE(d.IsCorrect);  // not told before the finish
  }
  // The same answers have to show up in the question list too: the first five carry their option,
  // the other fifteen 0.
  for (std::size_t i = 0; i < 20; ++i)
    EXPECT_EQ((*resumed.ExamQuestions)[i].ReplyOptionId, i < 5 ? bank.correctOption(e.item(i)) : 0);
  EXPECT_EQ(resumed.RelationGameLevelandStageData->LevelStatus, 3);
  EXPECT_EQ(resumed.RelationGameLevelandStageData->ConsumedTimeMinutePart, 7);
}

// The busiest request, once its attempt is known: one statement that checks
// its session and records it, without BEGIN/COMMIT and without a session
// read of its own; only SQLite needs a transaction to take an answer with
// the time.
TEST(ExamAttempt, AQuestionCostsOneWriteThatChecksItsSession) {
  TestServer s;
  Started e(s);
  const ContentBank& bank = s.server().bank();
  // Created after the exam has started, so the statements of registering and opening the level are
  // not in it.
  StatementLog log(s.server().database());
  // The first one reads the attempt once, for the ownership check and the
  // request alike; it and its exam are remembered from then on.
  e.player.fetch(e.attempt(), e.item(0));
  EXPECT_EQ(StatementLog::count(log.take(), "FROM ExamAttempt WHERE Id"), 1);
  // The two databases reach the same result with different statements, so the expected lists
  // depend on the kind in use.
  const bool postgresql = s.server().database().kind() == Database::Kind::Postgresql;
  // PostgreSQL takes the batch's times and answers in one statement.
  const std::string takeBatch = "WITH w AS (SELECT * FROM unnest(";
  using Texts = std::vector<std::string>;
  const struct {
    const char* name;
    std::int64_t reported;
    // An entry is compared with the beginning of a statement, so the rest of the SQL may change
    // without breaking the test. The length of the list is the number of statements allowed.
    Texts expected;  // how each statement begins
  } cases[] = {
      {"time only", 0, {postgresql ? takeBatch : "UPDATE ExamAttempt"}},
      {"with an answer", e.item(1),
       postgresql ? Texts{takeBatch}
                  : Texts{"BEGIN", "UPDATE ExamAttempt", "INSERT INTO ExamAnswer", "COMMIT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops what earlier requests logged, so that the next take holds this request alone.
    log.take();
    const auto answer =
        e.player.fetch(e.attempt(), e.item(2), c.reported,
                       c.reported != 0 ? bank.correctOption(c.reported) : 0, 0, 1, 5);
    EXPECT_EQ(answer.Reason, 2);
    const Texts run = log.take();
    // ASSERT, because the loop below uses the same index in both lists. On failure the statements
    // that ran are printed.
    ASSERT_EQ(run.size(), c.expected.size()) << ::testing::PrintToString(run);
    for (std::size_t i = 0; i < run.size(); ++i)
      EXPECT_EQ(run[i].rfind(c.expected[i], 0), 0u) << run[i];
    // The session is checked by the write itself.
    EXPECT_EQ(StatementLog::count(run, "FROM Session"), 1);
    // A separate look at the session would show up as this query; the one mention of Session
    // counted above belongs to the write.
    EXPECT_EQ(StatementLog::count(run, "SELECT UserLoginId"), 0);
  }
  // Shows that the cheap requests did their work: the answer of the second case and the time of
  // 1:05 are both there on resuming.
  auto resumed = e.player.start(e.opened.ExamScopeMainId, 1);
  ASSERT_EQ(resumed.Reason, 2);
  EXPECT_EQ((*resumed.ExamQuestions)[1].ReplyOptionId, bank.correctOption(e.item(1)));
  EXPECT_EQ(resumed.ExamAttempt->ConsumedTimeSecondPart, 5);
}

// The session checked inside the write holds the write back whole: a
// question with an answer and a later time from anybody but the attempt's
// user, while it runs and just after its finish (a late answer), is 401
// and changes nothing.
TEST(ExamAttempt, AQuestionFromAnybodyButItsUserWritesNothing) {
  TestServer s;
  Started e(s);
  Started other(s, "other@example.com");
  const ContentBank& bank = s.server().bank();
  // Gives the attempt a known state to compare with: one answer and 1:05, which is 65 seconds.
  e.player.fetch(e.attempt(), e.item(1), e.item(0), bank.correctOption(e.item(0)), 0, 1, 5);
  // Reads the database directly, so the check does not depend on what a refused reply claims. A
  // missing row gives -1, which cannot be mistaken for a real count or time.
  auto stored = [&] {
    Transaction tx(s.server().database());
    const auto answers = tx.scalar(
        "SELECT COUNT(*) FROM ExamAnswer WHERE AttemptSeq = (SELECT Seq FROM ExamAttempt WHERE Id "
        "= ?)",
        e.attempt());
    const auto seconds = tx.scalar(
        "SELECT ConsumedTimeMinutePart * 60 + ConsumedTimeSecondPart FROM ExamAttempt WHERE Id = ?",
        e.attempt());
    return std::pair{answers.value_or(-1), seconds.value_or(-1)};
  };
  ASSERT_EQ(stored(), (std::pair<std::int64_t, std::int64_t>{1, 65}));
  auto ask = [&](const std::string& bearer, std::int64_t next) {
    // Answers the second question and reports 9:30 used.
    const wire::ExamAssessmentItemRequest r{
        e.attempt(), next, e.item(1), bank.correctOption(e.item(1)), 0, 9, 30, 2};
    // The report would be valid if it came from the right user: an open question, its correct
    // option and 9:30, or 570 seconds, well past the stored 65. If any of it got through, the
    // stored pair would change.
    return s.post("/Game/GEAI/{EAIR}", wire::toJson(r), bearer);
  };
  const std::string forged = std::string(64, 'a');
  const struct {
    const char* name;
    // A reference, so the table must not outlive the tokens it names.
    const std::string& bearer;
  } strangers[] = {
      {"a made-up token", forged}, {"another user's token", other.player.token}, {"no token", ""}};
  // The running attempt comes first because a finish cannot be undone. The finish is sent by the
  // attempt's own user and must succeed, otherwise the second round would test a running attempt
  // again.
  for (const bool finished : {false, true}) {
    if (finished) ASSERT_EQ(e.player.finish(e.attempt()).Reason, 2);
    for (const auto& stranger : strangers) {
      SCOPED_TRACE(std::string(stranger.name) + (finished ? ", finished" : ", running"));
      // After the finish no further question is wanted, so -100 sends the answer alone.
      const auto answer = ask(stranger.bearer, finished ? -100 : e.item(2));
      ASSERT_TRUE(answer);
      EXPECT_EQ(answer->status, 401);
      EXPECT_EQ(answer->get_header_value("WWW-Authenticate"), "Bearer");
      // The body is the same for the three strangers and in both states, so it does not tell them
      // why they were refused.
      EXPECT_EQ(answer->body, R"({"Status":0,"Reason":0})");
      EXPECT_EQ(stored(), (std::pair<std::int64_t, std::int64_t>{1, 65}));
    }
  }
  // The user's own session once it has expired: refused the same way.
  s.clock().advance(31 * 86400 * platform::kMicrosPerSecond);
  // The token is the right one, but 31 days have passed on the test clock.
  const auto expired = ask(e.player.token, -100);
  ASSERT_TRUE(expired);
  EXPECT_EQ(expired->status, 401);
  EXPECT_EQ(stored(), (std::pair<std::int64_t, std::int64_t>{1, 65}));
}

TEST(ExamAttempt, ImplausibleTimesAreNotKept) {
  TestServer s;
  Started e(s);
  reportTime(s, e.attempt(), 5, 10);
  // Too many minutes, a negative minute and too many seconds. The reply has to show the 5:10
  // stored before.
  for (auto [m, sec] : {std::pair{999, 0}, std::pair{-1, 10}, std::pair{3, 61}}) {
    auto t = reportTime(s, e.attempt(), m, sec);
    EXPECT_EQ(t.ConsumedTimeMinutePart, 5);
    EXPECT_EQ(t.ConsumedTimeSecondPart, 10);
  }
  // 60 seconds is the highest value accepted; 61 above was not.
  EXPECT_EQ(reportTime(s, e.attempt(), 6, 60).ConsumedTimeSecondPart, 60);
  // No attempt has this id.
  EXPECT_EQ(reportTime(s, 12345, 1, 1).Status, 0);
}

TEST(ExamAttempt, TimeUsedNeverFlowsBack) {
  TestServer s;
  Started e(s);
  reportTime(s, e.attempt(), 12, 30);
  // 3:00 is less than the 12:30 on record, so the reply repeats the stored time instead of the
  // reported one.
  auto back = reportTime(s, e.attempt(), 3, 0);
  EXPECT_EQ(back.ConsumedTimeMinutePart, 12);
  EXPECT_EQ(back.ConsumedTimeSecondPart, 30);
  EXPECT_EQ(reportTime(s, e.attempt(), 11, 60).ConsumedTimeSecondPart, 30) << "12:00 is less";
  // 13:05 is 785 seconds against 750, so time still moves forward after the refused reports.
  auto on = reportTime(s, e.attempt(), 13, 5);
  EXPECT_EQ(on.ConsumedTimeMinutePart, 13);
  EXPECT_EQ(on.ConsumedTimeSecondPart, 5);
}

TEST(ExamAttempt, ANextItemOfMinusHundredOnlyRecordsTheAnswer) {
  TestServer s;
  Started e(s);
  const auto option = s.server().bank().correctOption(e.item(3));
  // Reports the answer to question 3 and asks for nothing, so the reply holds neither a question
  // nor options.
  auto answer = e.player.fetch(e.attempt(), -100, e.item(3), option);
  EXPECT_EQ(answer.Status, 1);
  EXPECT_EQ(answer.nAssessmentItemId, 0);
  EXPECT_FALSE(answer.nAssessmentItemOption);
  e.player.finish(e.attempt());
  // The single correct answer proves that the report was stored although no question came back.
  EXPECT_EQ(e.player.result(e.attempt()).CorrectQuestions, 1);
}

TEST(ExamAttempt, QuestionsAndOptionsOutsideTheExamAreRefused) {
  TestServer s;
  Started e(s);
  Started other(s, "other@example.com");
  const std::int64_t foreign = 999999;
  // The wanted question and the reported one are checked separately: here the wanted one is
  // foreign, in the next line the reported one.
  EXPECT_EQ(e.player.fetch(e.attempt(), foreign).Reason, 3);
  EXPECT_EQ(e.player.fetch(e.attempt(), e.item(1), foreign, 0).Reason, 3);
  // An option of another question.
  EXPECT_EQ(e.player.fetch(e.attempt(), e.item(1), e.item(0), e.item(1) * 10 + 1).Reason, 3);
  // An attempt id that was never given out is refused with the same reason, even though the
  // question itself exists.
  EXPECT_EQ(e.player.fetch(424242, e.item(0)).Reason, 3);
  // The refused reports left nothing behind.
  e.player.finish(e.attempt());
  // An option id is the item's id times ten plus its order, so the option tried above is real but
  // belongs to question 1. Had any refused report been stored, a question here would show a reply
  // other than 0.
  auto summary = e.player.summary(e.attempt(), 0);
  for (const auto& q : *summary.QuestionsSummary) EXPECT_EQ(q.ReplyOptionId, 0);
}

TEST(ExamAttempt, AnotherUsersAttemptCannotBeFinished) {
  TestServer s;
  Started mine(s);
  Started theirs(s, "theirs@example.com");
  // Posted by hand because the parts have to be mixed: my token and my profile with the id of
  // their attempt.
  auto answer =
      s.post("/Game/FE/{FER}",
             wire::toJson(wire::FinishExamRequest{theirs.attempt(), 2, mine.player.profileId()}),
             mine.player.token);
  EXPECT_EQ(answer->status, 401);
  EXPECT_EQ(theirs.player.result(theirs.attempt()).Reason, 13);  // still running
}

TEST(ExamAttempt, LateAnswersCountOnlyJustAfterTheFinishAndOnlyForOpenQuestions) {
  TestServer s;
  Started e(s);
  const ContentBank& bank = s.server().bank();
  // Question 0 is answered before the finish, question 1 just after it, and question 2 when it is
  // too late.
  e.player.fetch(e.attempt(), e.item(1), e.item(0), bank.correctOption(e.item(0)));
  ASSERT_EQ(e.player.finish(e.attempt()).Reason, 2);
  EXPECT_EQ(e.player.finish(e.attempt()).Reason, 2);  // the app may send it again

  // The last answers and the finish are sent together and may cross.
  EXPECT_EQ(e.player.fetch(e.attempt(), -100, e.item(1), bank.correctOption(e.item(1))).Status, 1);
  // An answer given before cannot be changed afterwards.
  for (const auto& o : bank.item(e.item(0))->options)
    if (!o.isAnswer) e.player.fetch(e.attempt(), -100, e.item(0), o.id);
  // A minute and one second after the finish, answers are no longer taken.
  s.clock().advance(61 * platform::kMicrosPerSecond);
  EXPECT_EQ(e.player.fetch(e.attempt(), -100, e.item(2), bank.correctOption(e.item(2))).Status, 0);
  // Questions 0 and 1 count. The attempts to change question 0 and the late answer to question 2
  // leave no trace.
  EXPECT_EQ(e.player.result(e.attempt()).CorrectQuestions, 2);
}

TEST(ExamAttempt, ARetakeIsANewAttemptOfTheSameExam) {
  TestServer s;
  Started e(s);
  ASSERT_EQ(e.player.finish(e.attempt()).Reason, 2);
  // The same call that resumes a running attempt opens a new one here, because the first is
  // finished.
  auto retake = e.player.start(e.opened.ExamScopeMainId, 1);
  ASSERT_EQ(retake.Reason, 2);
  EXPECT_NE(retake.ExamAttemptId, e.attempt());
  // The list exists but is empty: the answers of the first attempt are not carried over.
  EXPECT_EQ(retake.ExamAttemptDetails->size(), 0u);
  EXPECT_EQ(e.player.openLevel(1021).Reason, 13);
  e.player.fetch(retake.ExamAttemptId, -100, e.item(0), s.server().bank().correctOption(e.item(0)));
  ASSERT_EQ(e.player.finish(retake.ExamAttemptId).Reason, 2);
  auto history = e.player.attempts(1021);
  ASSERT_EQ(history.AttemptList->size(), 2u);
  // Oldest first, numbered from 1 within the exam.
  EXPECT_EQ((*history.AttemptList)[0].ExamAttemptId, e.attempt());
  EXPECT_EQ((*history.AttemptList)[1].ExamAttemptId, retake.ExamAttemptId);
  EXPECT_EQ((*history.AttemptList)[1].AttemptNumber, 2);
  EXPECT_EQ((*history.AttemptList)[1].CorrectQuestions, 1);
}

TEST(ExamAttempt, TheHistoryHoldsOnlyTheUsersOwnFinishedAttempts) {
  TestServer s;
  Started mine(s);
  Started theirs(s, "theirs@example.com");
  theirs.player.finish(theirs.attempt());
  // At this point the other user's attempt is finished and mine still runs, so neither may appear.
  EXPECT_EQ(mine.player.attempts(1021).AttemptList->size(), 0u);
  mine.player.finish(mine.attempt());
  auto history = mine.player.attempts(1021);
  ASSERT_EQ(history.AttemptList->size(), 1u);
  EXPECT_EQ(history.AttemptList->front().ExamAttemptId, mine.attempt());
}

TEST(ExamAttempt, ResultsNeedAFinishedAttemptAndItsOwnQuestions) {
  TestServer s;
  Started e(s);
  Started other(s, "other@example.com");
  // Reason 13 stands for an attempt that is still running; the results must not be readable before
  // the finish.
  EXPECT_EQ(e.player.summary(e.attempt(), 0).Reason, 13);
  EXPECT_EQ(e.player.recommendations(e.attempt(), 0).Reason, 13);
  EXPECT_EQ(e.player.detail(e.attempt(), e.item(0)).Status, 0);
  e.player.finish(e.attempt());
  other.player.finish(other.attempt());
  // Taken from the other player's result, so the course id is a real one that merely belongs to
  // another exam.
  auto otherResult = other.player.result(other.attempt());
  const auto otherCourse = otherResult.ResultDetails->front().ExamScopeCourseId;
  EXPECT_EQ(e.player.summary(e.attempt(), otherCourse).Reason, 3);
  EXPECT_EQ(e.player.recommendations(e.attempt(), otherCourse).Reason, 3);
  // A question of the other exam that this one does not hold.
  std::int64_t foreign = 0;
  // Two exams of the same level may share questions, so one that is missing from this exam has to
  // be searched for.
  for (const auto& q : *other.started.ExamQuestions) {
    bool mine = false;
    for (const auto& m : *e.started.ExamQuestions)
      mine = mine || m.nAssessmentItemId == q.nAssessmentItemId;
    if (!mine) foreign = q.nAssessmentItemId;
  }
  // If the exams were identical, the id would still be 0 and the refusal below would prove
  // nothing.
  ASSERT_NE(foreign, 0);
  EXPECT_EQ(e.player.detail(e.attempt(), foreign).Reason, 3);
  // The same request for a question of the exam succeeds, so the refusal before it is due to the
  // question.
  EXPECT_EQ(e.player.detail(e.attempt(), e.item(3)).Reason, 2);
  EXPECT_EQ(e.player.result(777777).Reason, 3);
}

TEST(ExamAttempt, StartRefusesBadSegments) {
  TestServer s;
  Started e(s);
  const std::string scope = std::to_string(e.opened.ExamScopeMainId);
  // Each path has one thing wrong: text instead of a number, a last segment out of range, another
  // value in the middle segment, an unknown exam, and a missing segment. The real exam id is used
  // where the exam is not the mistake.
  const std::vector<std::pair<std::string, int>> cases = {{"/Game/SE/abc/2/1", 1},
                                                          {"/Game/SE/" + scope + "/2/7", 1},
                                                          {"/Game/SE/" + scope + "/1/0", 9},
                                                          {"/Game/SE/55/2/0", 3},
                                                          {"/Game/SE/" + scope + "/2", 404}};
  for (const auto& [path, reason] : cases) {
    auto answer = s.get(path);
    ASSERT_TRUE(answer);
    // A path with a segment missing fits no route, so 404 is the HTTP status; the other numbers
    // are the Reason in the reply's body.
    if (reason == 404) {
      EXPECT_EQ(answer->status, 404) << path;
    } else {
      EXPECT_EQ(wire::fromJson<wire::UnlockLevelResponse>(answer->body)->Reason, reason) << path;
    }
  }
}

}  // namespace
}  // namespace zaviro::devserver::test
