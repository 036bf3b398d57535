#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "LessonVideos.h"
#include "TestServer.h"
#include "VideoRoute.h"

namespace zaviro::devserver::test {
namespace {

constexpr const char* kVideo = "/ContentAuthorization/UpLoadFile/objective-701.mp4";

struct AccessCase {
  const char* name;
  std::string target;
  int status;
};

// The case by its name in test listings.
void PrintTo(const AccessCase& c, std::ostream* os) {
  *os << c.name;
}

class VideoAccessTest : public ::testing::TestWithParam<AccessCase> {};

TEST_P(VideoAccessTest, ServesOnlyLessonVideosWithTheAccessCode) {
  TestServer s;
  auto answer = s.get(GetParam().target);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, GetParam().status);
  if (answer->status == 200) {
    EXPECT_EQ(answer->get_header_value("Content-Type"), "video/mp4");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, VideoAccessTest,
    ::testing::Values(
        AccessCase{"WithTheCode", std::string(kVideo) + "?accesscode=80716", 200},
        AccessCase{"WithoutACode", kVideo, 403},
        AccessCase{"WithAWrongCode", std::string(kVideo) + "?accesscode=80717", 403},
        AccessCase{"UnknownFile", "/ContentAuthorization/UpLoadFile/x.mp4?accesscode=80716", 404},
        AccessCase{"PathOutOfTheFolder",
                   "/ContentAuthorization/UpLoadFile/..%2Fdevserver.sqlite?accesscode=80716", 404},
        AccessCase{"TwoSegments",
                   "/ContentAuthorization/UpLoadFile/videos/objective-701.mp4?accesscode=80716",
                   404}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VideoRoute, TheAccessCodeIsASetting) {
  ServerOptions o = TestServer::defaults();
  o.accessCode = "s3cr3t";
  TestServer s(o);
  EXPECT_EQ(s.get(std::string(kVideo) + "?accesscode=80716")->status, 403);
  EXPECT_EQ(s.get(std::string(kVideo) + "?accesscode=s3cr3t")->status, 200);
}

struct RangeCase {
  const char* name;
  const char* range;
  int status;
  long first;  // first byte expected, -1: counted from the end
  long length;
};

// The case by its name in test listings.
void PrintTo(const RangeCase& c, std::ostream* os) {
  *os << c.name;
}

class VideoRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(VideoRangeTest, AnswersTheBytesAsked) {
  TestServer s;
  const std::string target = std::string(kVideo) + "?accesscode=80716";
  const std::string whole = s.get(target)->body;
  httplib::Client c("127.0.0.1", s.server().port());
  const auto& r = GetParam();
  auto part = c.Get(target.c_str(), {{"Range", r.range}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, r.status);
  if (r.status != 206) return;
  const auto first = r.first >= 0 ? static_cast<std::size_t>(r.first) : whole.size() - r.length;
  EXPECT_EQ(part->body, whole.substr(first, static_cast<std::size_t>(r.length)));
}

INSTANTIATE_TEST_SUITE_P(Ranges, VideoRangeTest,
                         ::testing::Values(RangeCase{"FirstByte", "bytes=0-0", 206, 0, 1},
                                           RangeCase{"Middle", "bytes=1000-1999", 206, 1000, 1000},
                                           RangeCase{"LastTen", "bytes=-10", 206, -1, 10},
                                           RangeCase{"PastTheEnd", "bytes=99999999-", 416, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The video itself, as a player sees it: H.264 with a sound track, at the
// length and frame rate the server promises.
TEST(VideoRoute, TheVideoIsAPlayableMp4WithASoundTrack) {
  TestServer s;
  ASSERT_EQ(s.get(std::string(kVideo) + "?accesscode=80716")->status, 200);
  const auto file = s.server().options().videos() / "objective-701.mp4";
  const std::string command =
      "ffprobe -v error -show_entries stream=codec_type,codec_name,nb_frames -of csv=p=0 '" +
      file.string() + "'";
  FILE* probe = popen(command.c_str(), "r");
  ASSERT_NE(probe, nullptr);
  std::string out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, probe)) out += buffer;
  ASSERT_EQ(pclose(probe), 0) << out;
  const auto slides = LessonVideos::objectiveSlides(*s.server().bank().objective(701), "جبر");
  EXPECT_GE(slides.size(), 4u);  // title, idea, example steps, mistake
  EXPECT_NE(out.find("h264,video," +
                     std::to_string(static_cast<int>(slides.size()) * LessonVideos::kSlideSeconds *
                                    LessonVideos::kFramesPerSecond)),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("aac,audio"), std::string::npos) << out;

  // Two of its slides as a person sees them: the idea and the first step of
  // the worked example.
  const auto shots = std::filesystem::path(ZAVIRO_SCREENSHOTS_DIR);
  std::filesystem::create_directories(shots);
  for (const auto& [slide, name] : {std::pair{1, "idea"}, std::pair{2, "example-step-1"}}) {
    const auto png = shots / ("LessonVideo-objective-701-" + std::string(name) + ".png");
    std::filesystem::remove(png);
    const std::string extract =
        "ffmpeg -v error -y -ss " +
        std::to_string(slide * LessonVideos::kSlideSeconds + LessonVideos::kSlideSeconds / 2) +
        " -i '" + file.string() + "' -frames:v 1 '" + png.string() + "'";
    EXPECT_EQ(std::system(extract.c_str()), 0) << extract;
    EXPECT_GT(std::filesystem::file_size(png), 5000u);
  }
}

}  // namespace
}  // namespace zaviro::devserver::test

namespace zaviro::devserver::test {
namespace {

TEST(VideoCaptions, EachLessonHasWebVttBesideItWithTheSameAccessCheck) {
  TestServer s;
  const std::string vtt = "/ContentAuthorization/UpLoadFile/objective-701.vtt";
  auto answer = s.get(vtt + "?accesscode=80716");
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->status, 200);
  EXPECT_EQ(answer->get_header_value("Content-Type"), "text/vtt; charset=utf-8");
  EXPECT_EQ(answer->body.rfind("WEBVTT\n\n", 0), 0u);
  // One cue a slide, in step with them: the title first, then the script.
  const BankObjective& objective = *s.server().bank().objective(701);
  const auto slides = LessonVideos::objectiveSlides(objective, "جبر");
  EXPECT_EQ(answer->body.rfind("WEBVTT\n\n1\n00:00:00.000 --> 00:00:05.000\n" + objective.title +
                                   "\n\n2\n00:00:05.000 --> 00:00:10.000\n",
                               0),
            0u)
      << answer->body;
  const std::string last = std::to_string(slides.size()) +
                           "\n00:00:" + (slides.size() * 5 - 5 < 10 ? "0" : "") +
                           std::to_string(slides.size() * 5 - 5) + ".000 --> ";
  EXPECT_NE(answer->body.find(last), std::string::npos) << answer->body;
  EXPECT_NE(answer->body.find(objective.lesson.mistake.substr(0, 20)), std::string::npos);
  EXPECT_EQ(s.get(vtt)->status, 403);
  EXPECT_EQ(s.get("/ContentAuthorization/UpLoadFile/x.vtt?accesscode=80716")->status, 404);
}

}  // namespace
}  // namespace zaviro::devserver::test

namespace zaviro::devserver::test {
namespace {

// A front that serves the videos folder itself asks the server whether the
// request it holds may have its file: with the request's address in
// "X-Original-URI", as nginx's auth_request sends it.
struct AdmitCase {
  const char* name;
  const char* original;  // nullptr: no header
  int status;
};

void PrintTo(const AdmitCase& c, std::ostream* os) {
  *os << c.name;
}

class VideoAdmitTest : public ::testing::TestWithParam<AdmitCase> {};

TEST_P(VideoAdmitTest, AdmitsOnlyAVideoAddressWithTheAccessCode) {
  TestServer s;
  httplib::Client c("127.0.0.1", s.server().port());
  httplib::Headers headers;
  if (GetParam().original != nullptr) headers.emplace("X-Original-URI", GetParam().original);
  auto answer = c.Get("/ContentAuthorization/Access", headers);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, GetParam().status);
  EXPECT_EQ(answer->body.find("80716"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, VideoAdmitTest,
    ::testing::Values(
        AdmitCase{"Video", "/ContentAuthorization/UpLoadFile/objective-701.mp4?accesscode=80716",
                  204},
        AdmitCase{"Captions", "/ContentAuthorization/UpLoadFile/objective-701.vtt?accesscode=80716",
                  204},
        AdmitCase{"WrongCode",
                  "/ContentAuthorization/UpLoadFile/objective-701.mp4?accesscode=80717", 403},
        AdmitCase{"NoCode", "/ContentAuthorization/UpLoadFile/objective-701.mp4", 403},
        AdmitCase{"NoHeader", nullptr, 403},
        AdmitCase{"AnotherAddress", "/Game/GEAI/%7BEAIR%7D?accesscode=80716", 403},
        AdmitCase{"APathBelowTheFolder",
                  "/ContentAuthorization/UpLoadFile/a/objective-701.mp4?accesscode=80716", 403}),
    [](const auto& info) { return std::string(info.param.name); });

// Wrong codes from one client behind the front use up that client's share
// and then the lane all guessers share; another client behind the same
// front still gets in. The client named in X-Real-IP counts only beside the
// front's secret: any local program can connect from the front's address
// and name any client, and without the secret every request is the
// connecting address's own.
TEST(VideoAdmit, WrongCodesCountPerClientBehindTheFrontOnly) {
  constexpr const char* kSecret = "a-front-secret-of-thirty-two-chars";
  struct Case {
    const char* name;
    bool front;
    const char* secretSent;  // null: no X-Front-Secret
    bool perClient;
  };
  for (const Case& k :
       {Case{"the front, with its secret", true, kSecret, true},
        Case{"no secret", true, nullptr, false},
        Case{"a wrong secret", true, "a-front-secret-of-thirty-two-chart", false},
        Case{"an empty secret", true, "", false}, Case{"without --front", false, kSecret, false}}) {
    SCOPED_TRACE(k.name);
    ServerOptions o = TestServer::defaults();
    if (k.front) {
      o.frontAddress = "127.0.0.1";
      o.frontSecret = kSecret;
    }
    TestServer s(o);
    httplib::Client c("127.0.0.1", s.server().port());
    auto check = [&](const char* client, const char* code) {
      httplib::Headers headers{
          {"X-Real-IP", client},
          {"X-Original-URI",
           std::string("/ContentAuthorization/UpLoadFile/objective-701.mp4?accesscode=") + code}};
      if (k.secretSent != nullptr) headers.emplace("X-Front-Secret", k.secretSent);
      auto answer = c.Get("/ContentAuthorization/Access", headers);
      return answer ? answer->status : 0;
    };
    for (int i = 0; i < VideoRoute::kWrongCodesPerAddress + VideoRoute::kWrongCodesShed; ++i)
      ASSERT_EQ(check("192.0.2.1", "00000"), 403);
    EXPECT_EQ(check("192.0.2.1", "80716"), 403) << "the guesser is held out";
    EXPECT_EQ(check("192.0.2.2", "80716"), k.perClient ? 204 : 403);
  }
}

// Each video made has its captions beside it in the folder, for a front that
// serves the folder itself; they are what the server answers.
TEST(VideoCaptions, AreWrittenBesideTheVideoInTheFolder) {
  TestServer s;
  ASSERT_EQ(s.get(std::string(kVideo) + "?accesscode=80716")->status, 200);
  const auto file = s.server().options().videos() / "objective-701.vtt";
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << file;
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written,
            s.get("/ContentAuthorization/UpLoadFile/objective-701.vtt?accesscode=80716")->body);
}

}  // namespace
}  // namespace zaviro::devserver::test
