/*
 * Plays one user's path against a running test server: registration, verification, an exam, its
 * result pages, a recommended video, the question of the day and a synchronisation. It is a single
 * test because each step uses ids or state left by the one before, such as the scope id from
 * opening the stage and the attempt id from starting it. The replies are recorded while the exam
 * is answered, and the later responses are compared with that record and with the server's own
 * bank.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "Player.h"
#include "TestServer.h"
#include "content/ContentBank.h"

namespace zaviro::devserver::test {
namespace {

// A wrong option of an item (any one that is not the answer).
std::int64_t wrongOption(const ContentBank& bank, std::int64_t itemId) {
  // Takes the first option not marked as the answer, or 0 if there is none. The item is
  // dereferenced at once, so the id has to exist in the bank.
  for (const auto& o : bank.item(itemId)->options)
    if (!o.isAnswer) return o.id;
  return 0;
}

TEST(ExamJourney, FromRegistrationThroughTheStartStageToTheQuestionOfTheDay) {
  TestServer s;
  const ContentBank& bank = s.server().bank();
  Player p(s);
  const std::string email = "noura@example.com";
  const std::string password = "S3cret&+#pass";

  // Registration: unverified until the mailed code is given.
  auto registered = p.registerEmail(email, password, "نورة");
  ASSERT_EQ(registered.Reason, 2);
  EXPECT_GT(registered.UserProfileId, 0);
  EXPECT_EQ(registered.PasswordToUseForSocialLogin, "");
  // Signing in before verification is still answered with Reason 2; IsVerified is what shows the
  // difference.
  auto early = p.signIn(email, password);
  ASSERT_EQ(early.Reason, 2);
  EXPECT_FALSE(early.UserLoginInfo->IsVerified);
  // The code is taken from what the server last issued to this address for this purpose, so
  // registration has to come first.
  const std::string code = s.lastCode(email, "verify-email");
  ASSERT_FALSE(code.empty());
  EXPECT_EQ(p.verify(code).Reason, 2);

  auto signedIn = p.signIn(email, password);
  ASSERT_EQ(signedIn.Reason, 2);
  ASSERT_TRUE(signedIn.UserLoginInfo && signedIn.UserProfile);
  EXPECT_TRUE(signedIn.UserLoginInfo->IsVerified);
  EXPECT_EQ(signedIn.UserLoginInfo->Password, password);  // the one this request carried
  EXPECT_EQ(signedIn.UserLoginInfo->CatExamModuleId, 0);
  EXPECT_EQ(signedIn.UserLoginInfo->UserProfileId, registered.UserProfileId);
  EXPECT_EQ(signedIn.UserProfile->Id, registered.UserProfileId);
  ASSERT_EQ(p.chooseModule(2).Reason, 2);
  // Signing in again shows that the module was stored with the account: it was 0 at the previous
  // sign-in.
  EXPECT_EQ(p.signIn(email, password).UserLoginInfo->CatExamModuleId, 2);

  // Open the start stage: its exam is generated from the catalogue.
  auto opened = p.openStage(1);
  ASSERT_EQ(opened.Reason, 2);
  ASSERT_TRUE(opened.ExamQuestions && opened.RelationGameLevelandStageData);
  ASSERT_EQ(opened.ExamQuestions->size(), 36u);
  // Opening the stage fixes the exam but begins no attempt, so there is a scope id while the
  // attempt id is still 0.
  EXPECT_GT(opened.ExamScopeMainId, 0);
  EXPECT_EQ(opened.ExamAttemptId, 0);
  EXPECT_EQ(opened.RelationGameLevelandStageData->Id, 1);
  EXPECT_EQ(opened.RelationGameLevelandStageData->NoofSection, 3);
  EXPECT_EQ(opened.RelationGameLevelandStageData->LevelStatus, 2);
  EXPECT_EQ(opened.RelationGameLevelandStageData->ExamScopeMainId, opened.ExamScopeMainId);

  // Start; the app holds the items, so it asks without them, then (after
  // losing its local copy) with them: the same attempt both times.
  auto started = p.start(opened.ExamScopeMainId, 0);
  ASSERT_EQ(started.Reason, 2);
  EXPECT_GT(started.ExamAttemptId, 0);
  EXPECT_FALSE(started.ExamQuestions && !started.ExamQuestions->empty());
  auto again = p.start(opened.ExamScopeMainId, 1);
  ASSERT_EQ(again.ExamAttemptId, started.ExamAttemptId);
  ASSERT_TRUE(again.ExamQuestions);
  ASSERT_EQ(again.ExamQuestions->size(), 36u);
  // Compared position by position, so the order must survive as well as the set of items. The
  // answering below depends on positions.
  for (std::size_t i = 0; i < 36; ++i)
    EXPECT_EQ((*again.ExamQuestions)[i].nAssessmentItemId,
              (*opened.ExamQuestions)[i].nAssessmentItemId);

  // Answer every question: right on even positions, wrong on odd ones, the
  // sixth skipped.
  std::map<std::int64_t, std::int64_t> chosen;
  int expectedCorrect = 0;
  // The callback picks the option to send for each position and keeps it in `chosen`, which the
  // summary, detail and recommendation checks use later. It also confirms that no option gives the
  // answer away during the attempt.
  const auto attempt = p.answerAll(again, [&](std::size_t i, const auto& item) {
    EXPECT_EQ(item.nAssessmentItemOption->size(), 4u);
    for (const auto& o : *item.nAssessmentItemOption) EXPECT_FALSE(o.IsAnswer) << "answer shown";
    std::int64_t option = i % 2 == 0 ? bank.correctOption(item.nAssessmentItemId)
                                     : wrongOption(bank, item.nAssessmentItemId);
    // Index 5 is odd, so replacing its wrong option with 0 leaves the expected score alone. Even
    // positions 0 to 34 give 18 right answers out of 36.
    if (i == 5) option = 0;
    if (i % 2 == 0) ++expectedCorrect;
    chosen[item.nAssessmentItemId] = option;
    return option;
  });
  EXPECT_EQ(p.result(attempt).Reason, 13);  // not finished yet
  ASSERT_EQ(p.finish(attempt).Reason, 2);

  auto result = p.result(attempt);
  ASSERT_EQ(result.Status, 1);
  ASSERT_EQ(result.Reason, 2);
  EXPECT_EQ(result.TotalQuestions, 36);
  EXPECT_EQ(result.CorrectQuestions, expectedCorrect);
  // This is the player's first finished attempt, so the highest score is the score just made and
  // the scorer is the player.
  EXPECT_EQ(result.HighestScore, expectedCorrect);
  EXPECT_EQ(result.HighestScorer, p.profileId());
  EXPECT_FALSE(result.AttemptDateString.empty());
  EXPECT_EQ(result.TitleSLang, "اختبار نقطة البداية");
  ASSERT_TRUE(result.ResultDetails);
  std::int64_t totalOverCourses = 0;
  int correctOverCourses = 0;
  std::set<std::int32_t> courses;
  for (const auto& row : *result.ResultDetails) {
    // 65 to 73 is nine ids, which agrees with the nine distinct courses expected after the loop.
    EXPECT_TRUE(row.CourseId >= 65 && row.CourseId <= 73) << row.CourseId;
    EXPECT_FALSE(row.CourseTitleSlang.empty());
    EXPECT_EQ(row.ExamAttemptId, attempt);
    courses.insert(row.CourseId);
    totalOverCourses += row.TotalQuestions;
    correctOverCourses += row.CorrectQuestions;
  }
  EXPECT_EQ(courses.size(), 9u);  // the placement exam covers every subject
  // The course rows must split the exam without loss or overlap, so their totals add up to the 36
  // questions and to the overall score.
  EXPECT_EQ(totalOverCourses, 36);
  EXPECT_EQ(correctOverCourses, expectedCorrect);

  // Summary of the whole attempt, then of one course.
  auto summary = p.summary(attempt, 0);
  ASSERT_EQ(summary.Reason, 2);
  ASSERT_EQ(summary.QuestionsSummary->size(), 36u);
  for (const auto& q : *summary.QuestionsSummary) {
    EXPECT_EQ(q.ReplyOptionId, chosen[q.nAssessmentItemId]);
    // A skipped question has reply 0 and must be reported as not correct, hence the separate test
    // for 0.
    EXPECT_EQ(q.IsCorrect,
              q.ReplyOptionId != 0 && q.ReplyOptionId == bank.correctOption(q.nAssessmentItemId));
  }
  const auto& course = result.ResultDetails->front();
  // The scope id comes from a row of the result, so the narrowed summary must repeat that row's
  // totals and list that many questions.
  auto courseSummary = p.summary(attempt, course.ExamScopeCourseId);
  ASSERT_EQ(courseSummary.Reason, 2);
  EXPECT_EQ(courseSummary.TotalQuestions, course.TotalQuestions);
  EXPECT_EQ(courseSummary.CorrectQuestions, course.CorrectQuestions);
  EXPECT_EQ(static_cast<std::int64_t>(courseSummary.QuestionsSummary->size()),
            course.TotalQuestions);

  // The detail of an answered question shows the answer and the reply.
  const auto reviewed = (*summary.QuestionsSummary)[1].nAssessmentItemId;
  auto detail = p.detail(attempt, reviewed);
  ASSERT_EQ(detail.Status, 1);
  ASSERT_TRUE(detail.QuestionSummary && detail.nAssessmentItemOption);
  EXPECT_EQ(detail.QuestionSummary->ReplyOptionId, chosen[reviewed]);
  EXPECT_FALSE(detail.QuestionSummary->IsCorrect);
  // Counting the marked options catches a detail that reveals no answer as well as one that marks
  // several.
  int answers = 0;
  for (const auto& o : *detail.nAssessmentItemOption)
    if (o.IsAnswer) {
      ++answers;
      EXPECT_EQ(o.Id, bank.correctOption(reviewed));
    }
  EXPECT_EQ(answers, 1);

  // History of the level.
  auto history = p.attempts(1);
  ASSERT_EQ(history.Reason, 2);
  ASSERT_EQ(history.AttemptList->size(), 1u);
  EXPECT_EQ(history.AttemptList->front().ExamAttemptId, attempt);
  EXPECT_EQ(history.AttemptList->front().AttemptNumber, 1);
  EXPECT_EQ(history.AttemptList->front().CorrectQuestions, expectedCorrect);
  EXPECT_EQ(history.AttemptList->front().TotalQuestions, 36);

  // Recommendations: every question not answered right, under its
  // objective, with the objective's and the lesson's videos.
  auto recommended = p.recommendations(attempt, 0);
  ASSERT_EQ(recommended.Reason, 2);
  ASSERT_TRUE(recommended.RecommendationList);
  std::set<std::int64_t> listed;
  for (const auto& r : *recommended.RecommendationList) {
    EXPECT_GT(r.ObjectiveId, 0);
    EXPECT_FALSE(r.TitleSLang.empty());
    for (const auto& item : *r.nAssessmentItemList) {
      // Each listed item must belong to the objective it is grouped under, and its reply must be
      // the one recorded, including 0 for the skipped question.
      EXPECT_EQ(bank.item(item.nAssessmentItemId)->objectiveId, r.ObjectiveId);
      EXPECT_EQ(item.Reply, chosen[item.nAssessmentItemId]);
      listed.insert(item.nAssessmentItemId);
    }
    // Fatal, because the next lines index both entries. Their order matters too: section 1 comes
    // before section 12.
    ASSERT_EQ(r.Content->size(), 2u);
    EXPECT_EQ((*r.Content)[0].ContentSectionMainId, 1);
    EXPECT_EQ((*r.Content)[1].ContentSectionMainId, 12);
    for (const auto& c : *r.Content) {
      EXPECT_EQ(c.FileType, ".mp4");
      // Searching backwards from position 0 can match only at the very start, so this is a prefix
      // test.
      EXPECT_EQ(c.ContentPath.rfind("/ContentAuthorization/UpLoadFile/", 0), 0u) << c.ContentPath;
    }
  }
  // Worked out from the recorded replies alone: the 17 wrong answers and the skipped one make 18
  // items. Comparing sets reveals both missing and surplus recommendations.
  std::set<std::int64_t> notRight;
  for (const auto& [item, option] : chosen)
    if (option == 0 || option != bank.correctOption(item)) notRight.insert(item);
  EXPECT_EQ(listed, notRight);

  // The first recommended video, fetched as the player does, with a range.
  const std::string path = (*recommended.RecommendationList->front().Content)[0].ContentPath;
  // Only the name after the last slash is kept, so it can be encoded by itself and the directory's
  // slashes stay as they are.
  const std::string file = path.substr(path.rfind('/') + 1);
  auto video =
      s.get("/ContentAuthorization/UpLoadFile/" + TestServer::encode(file) + "?accesscode=80716");
  ASSERT_TRUE(video);
  ASSERT_EQ(video->status, 200);
  ASSERT_GT(video->body.size(), 1000u);
  // An MP4 file begins with a four-byte box size followed by the box type, so the type is read at
  // offset 4.
  EXPECT_EQ(video->body.substr(4, 4), "ftyp");
  httplib::Client ranged("127.0.0.1", s.server().port());
  auto part = ranged.Get(("/ContentAuthorization/UpLoadFile/" + file + "?accesscode=80716").c_str(),
                         {{"Range", "bytes=100-199"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  // Byte ranges include both ends, so 100-199 is 100 bytes starting at offset 100. Content-Range
  // must also state the size of the whole file.
  EXPECT_EQ(part->body, video->body.substr(100, 100));
  EXPECT_EQ(part->get_header_value("Content-Range"),
            "bytes 100-199/" + std::to_string(video->body.size()));

  // The question of the day, answered once.
  auto today =
      s.getAs<wire::ExamAssessmentItemResponse>("/Game/GQOTD/" + std::to_string(p.profileId()));
  ASSERT_EQ(today.Status, 1);
  ASSERT_EQ(today.Reason, 2);
  ASSERT_GT(today.nAssessmentItemId, 0);
  EXPECT_GT(today.QuestionOfTheDayId, 0);
  EXPECT_EQ(today.ReplyId, 0);
  ASSERT_EQ(today.nAssessmentItemOption->size(), 4u);
  for (const auto& o : *today.nAssessmentItemOption) EXPECT_FALSE(o.IsAnswer);
  // The third option is sent whether or not it is right; what is tested is that this reply is
  // kept.
  const std::int64_t reply = (*today.nAssessmentItemOption)[2].Id;
  wire::QuestionOfTheDayAttemptRequest answer{
      0, p.profileId(), today.QuestionOfTheDayId, today.nAssessmentItemId, reply, 2, ""};
  EXPECT_EQ(s.postAs<wire::ExamAssessmentItemResponse>("/Game/SQOTD/{SQOTDR}", wire::toJson(answer))
                .Status,
            1);
  // A second reply with another option must be refused with Status 0, and the next fetch must
  // still show the first one.
  answer.ReplyOptionId = (*today.nAssessmentItemOption)[1].Id;
  EXPECT_EQ(s.postAs<wire::ExamAssessmentItemResponse>("/Game/SQOTD/{SQOTDR}", wire::toJson(answer))
                .Status,
            0);
  auto answered =
      s.getAs<wire::ExamAssessmentItemResponse>("/Game/GQOTD/" + std::to_string(p.profileId()));
  EXPECT_EQ(answered.ReplyId, reply);
  int shown = 0;
  // IsAnswer adds 0 or 1, so the sum counts the marked options. None was marked before the reply;
  // now exactly one must be.
  for (const auto& o : *answered.nAssessmentItemOption) shown += o.IsAnswer;
  EXPECT_EQ(shown, 1);

  // The synchronisation now carries the completed start stage.
  auto synced = p.sync("device-1");
  ASSERT_EQ(synced.Reason, 2);
  // Without this flag the test would pass when the list holds no entry for the level, since the
  // checks inside the loop would not run.
  bool found = false;
  for (const auto& a : *synced.UserAttempts)
    if (a.RelationGamelevelStageId == 1) {
      found = true;
      EXPECT_EQ(a.Status, 2);
      EXPECT_EQ(a.ExamAttemptId, attempt);
      EXPECT_EQ(a.ExamScopeMainId, opened.ExamScopeMainId);
      EXPECT_EQ(a.Score, expectedCorrect);
    }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace zaviro::devserver::test
