// A full disk at the start of an exam: the data folder lies on a small
// filesystem of its own that is filled to the last byte, so that storing the
// exam's questions fails the way it fails on a student's full disk. The exam
// does not start, the student is told why, and it starts once there is room.

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "StageFixture.h"
#include "support/StubServer.h"

namespace zaviro::stages::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kLevel = 1040;

class FullDiskTest : public StageFixture {
 protected:
  void SetUp() override {
    if (::mount("tmpfs", app.data.path().c_str(), "tmpfs", 0, "size=1m") != 0)
      GTEST_SKIP() << "a small filesystem of the test's own cannot be mounted here ("
                   << std::strerror(errno) << ")";
    mounted_ = true;
    signedIn(57);
    app.global.WebApiServerURL = stub.baseUrl();
  }
  void TearDown() override {
    if (mounted_) ::umount2(app.data.path().c_str(), MNT_DETACH);
  }
  // Writes a filler file until the filesystem has no byte left.
  void fillTheDisk() {
    std::ofstream filler(app.data / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) filler.flush();
    filler.clear();
    const std::string byte(1, 'x');
    while (filler.write(byte.data(), 1) && filler.flush()) {
    }
  }
  std::string startAnswer() {
    std::string items;
    for (int i = 1; i <= 30; ++i)
      items += (i > 1 ? "," : "") + std::string("{\"nAssessmentItemId\":") +
               std::to_string(70000 + i) + ",\"ItemOrder\":" + std::to_string(i) + "}";
    return "{\"Reason\":2,\"ExamAttemptId\":654,\"ExamQuestions\":[" + items + "]}";
  }
  void levelToStart() {
    setLevel(kLevel, 2, 0, 0, 0, 321);
    wire::UnlockLevelResponse e;
    e.RelationGameLevelandStageId = kLevel;
    e.ExamScopeMainId = 321;
    wire::RelationGameLevelandStage level;
    level.Id = kLevel;
    level.LevelStatus = 2;
    level.TotalTime = 30;
    e.RelationGameLevelandStageData = level;
    app.global.UnlockLevelResponse = e;
  }

  testsupport::StubServer stub;
  bool mounted_ = false;
};

TEST_F(FullDiskTest, AnExamWhoseQuestionsCannotBeStoredDoesNotStartAndSaysSo) {
  levelToStart();
  stub.on("GET", "/Game/SE/321/2/1", {200, startAnswer()});
  fillTheDisk();
  open(screens::StartExam);
  tap("btnBeginYourJourny");
  app.advance(2);
  EXPECT_EQ(dialog(), alert(GlobalData::ExamNotStoredMessage));
  EXPECT_NE(dialog(), alert(GlobalData::SQLExceptionMessage));
  EXPECT_EQ(app.screen(), screens::StartExam) << "no exam that keeps nothing";
  EXPECT_FALSE(app.global.UnlockLevelResponse->ExamQuestions &&
               !app.global.UnlockLevelResponse->ExamQuestions->empty());

  // Room again: the same begin starts the exam with its questions stored.
  fs::remove(app.data / "filler");
  platform::setVisible(app.element("MessageDialoge"), false);
  tap("btnBeginYourJourny");
  app.advance(2);
  EXPECT_EQ(app.screen(), screens::ExamConduction);
  EXPECT_EQ(stored("SELECT COUNT(*) FROM ExamAttempt WHERE ExamAttemptId = 654"), "30");
}

}  // namespace
}  // namespace zaviro::stages::testing
