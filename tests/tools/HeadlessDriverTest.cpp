/*
 * Runs the real zaviro-headless program as a child process and checks what it prints. Each test
 * writes its commands as JSON lines, runDriver feeds them to the program and collects the printed
 * JSON objects, and the test then picks events by kind and compares them. The driver's clock moves
 * with the advance commands, so a tap on a new screen needs an advance before it. Files in the
 * data folder are set up before runDriver and read after it, when the program has ended. Server
 * answers come from a scripted stub or from the reference server, and two runs on one data folder
 * stand for a restart.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ExamTaker.h"
#include "support/ReferenceServer.h"
#include "support/SqliteFile.h"
#include "support/StubServer.h"
#include "support/TempFolder.h"
#include "wire/JsonMapper.h"

namespace zaviro::tools {
namespace {

namespace json = boost::json;

// Runs zaviro-headless with `args`, feeds it the command lines and returns
// the events it printed.
std::vector<json::object> runDriver(const std::string& args,
                                    const std::vector<std::string>& commands) {
  // Lives until the function returns, which is after the child has ended, so the command file is
  // there for as long as the driver reads it.
  testsupport::TempFolder scratch;
  const auto input = scratch / "commands.jsonl";
  {
    // The inner block closes the stream, so every command is on disk before the shell opens the
    // file.
    std::ofstream out(input);
    for (const auto& c : commands) out << c << "\n";
  }
  // The shell splits args into words and does the redirection; end of file on the input is what
  // tells the driver that no more commands come.
  const std::string command =
      std::string(ZAVIRO_HEADLESS_BINARY) + " " + args + " < " + input.string();
  std::vector<json::object> events;
  int out[2];
  if (pipe(out) != 0) {
    ADD_FAILURE() << "no pipe for the driver";
    return events;
  }
  // fork and a pipe, not popen, because the timeout below needs the child's process id and a
  // descriptor it can poll.
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);  // the shell and the driver end together on a timeout
    // Only standard output goes into the pipe; the driver's standard error stays that of the test
    // program.
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    // Reached only if the shell cannot be started. _exit leaves without running the exit handlers
    // and stream flushes the child inherited from the test program.
    _exit(127);
  }
  // The parent has to give up its copy of the write end, or read() would never report end of file,
  // even after the driver has gone.
  close(out[1]);
  // The commands are all in the file: a driver that stays silent this long
  // (real time, however loaded the machine) has hung, and the test says so
  // instead of waiting for the runner's timeout.
  constexpr int kSilenceMs = 120000;
  std::string line;
  bool hung = false;
  char buffer[4096];
  while (true) {
    pollfd p{out[0], POLLIN, 0};
    // The wait starts anew for each chunk, so the limit is on silence and not on the whole run. A
    // timeout (0) and a failed poll (negative) both count as hung.
    if (poll(&p, 1, kSilenceMs) <= 0) {
      hung = true;
      break;
    }
    const auto n = read(out[0], buffer, sizeof buffer);
    // 0 means that the last writer has closed the pipe, the normal end of a run.
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
    // A read can end in the middle of a line. With one whole line and the start of a second in the
    // buffer, the first is parsed and the rest waits in line for the next read.
    for (auto nl = line.find('\n'); nl != std::string::npos; nl = line.find('\n')) {
      const std::string text = line.substr(0, nl + 1);
      line.erase(0, nl + 1);
      boost::system::error_code ec;
      auto value = json::parse(text, ec);
      // A line that is not JSON fails the test, but reading goes on, so the later events are still
      // there to look at.
      EXPECT_FALSE(ec) << "not JSON: " << text;
      if (!ec && value.is_object()) events.push_back(value.as_object());
    }
  }
  close(out[0]);
  if (hung) {
    // The negative id addresses the process group that setpgid made. This has to come before
    // waitpid, which would otherwise block on the hung driver.
    kill(-pid, SIGKILL);
    ADD_FAILURE() << "the driver printed nothing for " << kSilenceMs << " ms: " << command;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A killed driver ends by a signal and has been reported already, so its status is judged only
  // after a normal end. Error events do not excuse another status: a run with a bad command must
  // still exit with 0.
  if (!hung) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  return events;
}

// Keeps the printed order, so tests can index the result or take the last one. at() throws when an
// object has no "event" key, so each printed object needs one.
std::vector<json::object> only(const std::vector<json::object>& events, const char* kind) {
  std::vector<json::object> found;
  for (const auto& e : events) {
    if (e.at("event").as_string() == kind) found.push_back(e);
  }
  return found;
}

TEST(HeadlessDriver, FreshStartShowsTheLoadingScreenThenTheLoginOptions) {
  testsupport::TempFolder data;
  // The first dump, at 4.0 s, falls between the full bar (3.33 s) and the change of screen (about
  // 4.33 s): still Loading, already at 100%. The second, at 5.0 s, is past both.
  auto events = runDriver("--data " + data.path().string(),
                          {R"({"cmd":"advance","seconds":4.0})", R"({"cmd":"dump"})",
                           R"({"cmd":"advance","seconds":1.0})", R"({"cmd":"dump"})"});
  auto screens = only(events, "screen");
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0].at("name").as_string(), "Loading");
  // Times in events count the driver's own seconds from its start, so they do not depend on how
  // fast the machine is.
  EXPECT_EQ(screens[0].at("t").to_number<double>(), 0.0);
  EXPECT_EQ(screens[1].at("name").as_string(), "ZaviroLoginOptions");
  const double at = screens[1].at("t").to_number<double>();
  EXPECT_GT(at, 4.3);  // 3.33 s of bar and a second's pause
  EXPECT_LT(at, 4.45);

  auto dumps = only(events, "dump");
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ(dumps[0].at("screen").as_string(), "Loading");
  EXPECT_EQ(dumps[0].at("elements").at("Percentage").at("text").as_string(), "١٠٠%");
  EXPECT_EQ(dumps[1].at("screen").as_string(), "ZaviroLoginOptions");
  EXPECT_TRUE(dumps[1].at("elements").as_object().contains("btnLoginWithEmail"));

  // The folder was empty before the run, so the tables and rows counted here were put there by the
  // first start.
  testsupport::SqliteFile db(data / "ZAVIRO.s3db");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM RelationGameLevelandStage"), "272");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM UserPreferences"), "5");
}

TEST(HeadlessDriver, ReportsRequestsWithPasswordsMaskedAndTheDialogsThatFollow) {
  testsupport::StubServer stub;
  // The stub refuses the sign-in, which leads to the dialog checked below.
  stub.on("GET", "/user/?u", {200, R"({"Status":0,"Reason":6})"});
  testsupport::TempFolder data;
  auto events = runDriver(
      "--data " + data.path().string() + " --server " + stub.baseUrl(),
      {R"({"cmd":"advance","seconds":4.5})", R"({"cmd":"tap","element":"btnLoginWithEmail"})",
       R"({"cmd":"advance","seconds":1})",
       R"({"cmd":"type","element":"txtUserName","text":"sara@zaviro.test"})",
       R"({"cmd":"type","element":"Password","text":"s3cr&t pass"})",
       R"({"cmd":"tap","element":"btnLogin"})", R"({"cmd":"advance","seconds":1})",
       R"({"cmd":"tap","element":"NoSuchElement"})", R"({"cmd":"fly"})"});
  auto requests = only(events, "request");
  ASSERT_EQ(requests.size(), 1u);
  const std::string url(requests[0].at("url").as_string());
  // Searching for the first four characters catches the password in escaped form too: s3cr%26t
  // still contains s3cr.
  EXPECT_EQ(url.find("s3cr"), std::string::npos) << url;
  EXPECT_NE(url.find("?u=sara%40zaviro.test&p=***"), std::string::npos) << url;
  EXPECT_EQ(requests[0].at("method").as_string(), "GET");
  ASSERT_EQ(stub.requestCount(), 1u);
  // The ampersand and the space test the escaping: sent as it is, the ampersand would end the
  // parameter and p would arrive as s3cr.
  EXPECT_EQ(stub.received()[0].queryValue("p"), "s3cr&t pass");  // the server got the real one

  auto dialogs = only(events, "dialog");
  ASSERT_FALSE(dialogs.empty());
  EXPECT_EQ(dialogs.back().at("heading").as_string(), "تنبيه");
  EXPECT_EQ(dialogs.back().at("text").as_string(), " البريد الالكتروني او كلمة المرور غير صحيحة  ");

  EXPECT_EQ(only(events, "error").size(), 2u);  // the missing element, the unknown command
  // The log lines are checked as well, since a masked request event proves nothing about them.
  for (const auto& e : only(events, "log")) {
    EXPECT_EQ(std::string(e.at("line").as_string()).find("s3cr"), std::string::npos);
  }
}

// Registration, the access code and the new password: the passwords typed go
// to the server but never into an event.
TEST(HeadlessDriver, AccountRequestsNeverShowTheTypedPasswords) {
  testsupport::StubServer stub;
  stub.on("POST", "/user/RS/{RR}", {200, R"({"Status":1,"Reason":2})"});
  stub.on("GET", "/user/UFP/lama@zaviro.test/", {200, R"({"Status":1,"Reason":2})"});
  // The typed code is part of the path, so this answer is given only if the driver sends exactly
  // 4821.
  stub.on("GET", "/user/VACFP/4821",
          {200, R"({"Status":1,"Reason":2,"UserLoginInfo":{"Id":4,"UserProfileId":40,)"
                R"("Email":"lama@zaviro.test","IsVerified":true,"AuthenticationType":1}})"});
  stub.on("POST", "/user/CP/{CPR}", {200, R"({"Status":1,"Reason":2})"});
  testsupport::TempFolder data;
  auto events = runDriver("--data " + data.path().string() + " --server " + stub.baseUrl(),
                          {R"({"cmd":"advance","seconds":4.5})",
                           R"({"cmd":"tap","element":"btnRegisterUser"})",
                           R"({"cmd":"advance","seconds":1})",
                           R"({"cmd":"type","element":"txtFullName","text":"لمى"})",
                           R"({"cmd":"type","element":"txtUserName","text":"lama@zaviro.test"})",
                           R"({"cmd":"type","element":"Password","text":"first-S3cret"})",
                           R"({"cmd":"type","element":"ConfirmPassword","text":"first-S3cret"})",
                           R"({"cmd":"tap","element":"btnRegister"})",
                           R"({"cmd":"advance","seconds":1})",
                           R"({"cmd":"tap","element":"btnBack"})",
                           R"({"cmd":"advance","seconds":1})",
                           R"({"cmd":"tap","element":"btnForgotPassword"})",
                           R"({"cmd":"advance","seconds":1})",
                           R"({"cmd":"type","element":"txtUserName","text":"lama@zaviro.test"})",
                           R"({"cmd":"tap","element":"btnSendCode"})",
                           R"({"cmd":"advance","seconds":1})",
                           R"({"cmd":"type","element":"txtVerifyAccessCode","text":"4821"})",
                           R"({"cmd":"tap","element":"btnConfirmCode"})",
                           R"({"cmd":"advance","seconds":1})",
                           R"({"cmd":"type","element":"NewPassword","text":"second-S3cret"})",
                           R"({"cmd":"type","element":"ConfirmPassword","text":"second-S3cret"})",
                           R"({"cmd":"tap","element":"btnSavePassword"})",
                           R"({"cmd":"advance","seconds":1})"});
  auto requests = only(events, "request");
  // In order: registration, sending the code, confirming it, saving the new password. The bodies
  // at 0 and 3 are therefore the two that carry a password.
  ASSERT_EQ(requests.size(), 4u);
  ASSERT_EQ(stub.requestCount(), 4u);
  EXPECT_NE(stub.received()[0].body.find("first-S3cret"), std::string::npos);
  EXPECT_NE(stub.received()[3].body.find("second-S3cret"), std::string::npos);
  EXPECT_NE(std::string(requests[0].at("body").as_string()).find(R"("Password":"***")"),
            std::string::npos);
  // Both passwords end in S3cret, so one search over each whole event finds either of them,
  // whatever field it might turn up in.
  for (const auto& e : events) {
    const std::string text = json::serialize(e);
    EXPECT_EQ(text.find("S3cret"), std::string::npos) << text;
  }
  auto screens = only(events, "screen");
  ASSERT_FALSE(screens.empty());
  EXPECT_EQ(screens.back().at("name").as_string(), "CreateNewPassword");
}

// Everything the driver printed, as one text.
std::string allOutput(const std::vector<json::object>& events) {
  std::string text;
  // The events are serialised again, so quotes and control characters appear escaped; searches in
  // this text use plain fragments such as s3cret, which escaping leaves alone.
  for (const auto& e : events) text += json::serialize(e) + "\n";
  return text;
}

json::object dumpedElement(const std::vector<json::object>& events, const char* name) {
  auto dumps = only(events, "dump");
  // EXPECT and an early return, because ASSERT works only in functions returning void; without the
  // return, back() would run on an empty vector. The element comes from the last dump, and at()
  // throws if the screen has no such name.
  EXPECT_FALSE(dumps.empty());
  if (dumps.empty()) return {};
  return dumps.back().at("elements").at(name).as_object();
}

// 4.5 s is just past the end of the loading screen at about 4.33 s, so the button exists when it
// is tapped; the last second lets the sign-in screen open. Tests copy this list and add their own
// commands.
const std::vector<std::string> kOpenSignIn = {R"({"cmd":"advance","seconds":4.5})",
                                              R"({"cmd":"tap","element":"btnLoginWithEmail"})",
                                              R"({"cmd":"advance","seconds":1})"};

TEST(HeadlessDriver, DumpMasksTheTextOfPasswordInputs) {
  testsupport::TempFolder data;
  auto commands = kOpenSignIn;
  commands.push_back(R"({"cmd":"dump"})");
  commands.push_back(R"({"cmd":"type","element":"txtUserName","text":"sara@zaviro.test"})");
  commands.push_back(R"({"cmd":"type","element":"Password","text":"typed s3cret"})");
  commands.push_back(R"({"cmd":"dump"})");
  auto events = runDriver("--offline --data " + data.path().string(), commands);
  auto dumps = only(events, "dump");
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ(dumps[0].at("screen").as_string(), "zaviroLogin");
  // Before anything is typed the field is absent or empty, not masked: the asterisks must not
  // suggest a password where there is none.
  const auto& before = dumps[0].at("elements").at("Password").as_object();
  EXPECT_TRUE(!before.contains("text") || before.at("text").as_string().empty());
  const auto& elements = dumps[1].at("elements").as_object();
  EXPECT_EQ(elements.at("Password").at("text").as_string(), "***");
  // The other input keeps its text, so the mask is tied to the password field and not to inputs in
  // general.
  EXPECT_EQ(elements.at("txtUserName").at("text").as_string(), "sara@zaviro.test");
  EXPECT_EQ(allOutput(events).find("s3cret"), std::string::npos);
}

// The plain credential file holds no password: the fill-in gives the e-mail,
// and a password an older version left in the file is gone from it.
TEST(HeadlessDriver, TheNextStartFillsInTheEmailButNoPasswordFromThePlainFile) {
  testsupport::TempFolder data;
  // What an earlier sign-in with the fill-in box ticked leaves behind.
  std::filesystem::copy_file(std::filesystem::path(ZAVIRO_BUILD_ASSETS_DIR) / "ZAVIRO.s3db",
                             data / "ZAVIRO.s3db");
  {
    // The block closes the database before the driver opens the same file.
    testsupport::SqliteFile db(data / "ZAVIRO.s3db");
    db.exec("UPDATE UserPreferences SET Value = '1' WHERE CatPreferenceId = 5");
    // Id 7 ties this row to the key login/7 in the credential file below, and IsLastLogin is set
    // so that this user is the one filled in.
    db.exec(
        "INSERT INTO UserLoginInfo (Id, UserProfileId, Email, ActivationCode, IsVerified,"
        " CatExamModuleId, IsLastLogin, AuthenticationType) VALUES (7, 70, 'sara@zaviro.test', '',"
        " 1, 2, 1, 1)");
  }
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // driver starts.
  std::ofstream(data / "credentials.json") << R"({"login/7":"stored s3cret"})";
  auto commands = kOpenSignIn;
  commands.push_back(R"({"cmd":"dump"})");
  auto events = runDriver("--offline --data " + data.path().string(), commands);
  const auto password = dumpedElement(events, "Password");
  // The field must be dumped with an empty text; a stored password that had been filled in would
  // show as asterisks here.
  EXPECT_EQ(password.at("text").as_string(), "");
  EXPECT_EQ(dumpedElement(events, "txtUserName").at("text").as_string(), "sara@zaviro.test");
  EXPECT_EQ(allOutput(events).find("s3cret"), std::string::npos);
  // Read after the run: the old entry must be gone from the disk, not merely left unused.
  std::ifstream in(data / "credentials.json");
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(file.find("s3cret"), std::string::npos) << file;
}

// One state of the credential file at start-up: make() sets it up in the data folder, with a
// second folder for anything that has to lie outside it, and warning is a fragment of the log line
// expected for it. make is a plain function pointer, so the lambdas given for it cannot capture.
struct CredentialFileCase {
  const char* name;
  void (*make)(const std::filesystem::path& data, const std::filesystem::path& elsewhere);
  const char* warning;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct; without it a failing case would be shown as raw bytes.
void PrintTo(const CredentialFileCase& c, std::ostream* os) {
  *os << c.name;
}

class HeadlessDriverCredentialFile : public ::testing::TestWithParam<CredentialFileCase> {};

TEST_P(HeadlessDriverCredentialFile, ItsWarningReachesTheOutput) {
  testsupport::TempFolder data;
  testsupport::TempFolder elsewhere;
  // The file has to be in place before the driver starts; half a second of its time is then enough
  // for the warning to appear.
  GetParam().make(data.path(), elsewhere.path());
  auto events =
      runDriver("--offline --data " + data.path().string(), {R"({"cmd":"advance","seconds":0.5})"});
  bool warned = false;
  for (const auto& e : only(events, "log")) {
    // Both are required: the event carries a warning key and its line has the expected fragment.
    // The same words in an ordinary log line do not count.
    warned = warned ||
             (e.contains("warning") &&
              std::string(e.at("line").as_string()).find(GetParam().warning) != std::string::npos);
  }
  EXPECT_TRUE(warned) << allOutput(events);
  // The word stands only in the file behind the symbolic link, so finding it would mean that the
  // link's content had reached the output.
  EXPECT_EQ(allOutput(events).find("planted"), std::string::npos);
}

// The name function supplies the end of each test's name, where GoogleTest does not accept spaces
// or punctuation; hence names like SymbolicLink.
INSTANTIATE_TEST_SUITE_P(
    Files, HeadlessDriverCredentialFile,
    ::testing::Values(
        CredentialFileCase{"Damaged",
                           [](const std::filesystem::path& data, const std::filesystem::path&) {
                             std::ofstream(data / "credentials.json") << "{not json";
                           },
                           "Credential file is damaged"},
        CredentialFileCase{
            "SymbolicLink",
            [](const std::filesystem::path& data, const std::filesystem::path& elsewhere) {
              // The target is well-formed JSON, so the warning has to come from the link and not
              // from damaged content.
              std::ofstream(elsewhere / "other.json") << R"({"login/7":"planted"})";
              std::filesystem::create_symlink(elsewhere / "other.json", data / "credentials.json");
            },
            "symbolic link"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HeadlessDriver, OfflineDeviceSendsNothing) {
  testsupport::TempFolder data;
  auto events = runDriver(
      "--offline --data " + data.path().string(),
      {R"({"cmd":"advance","seconds":4.5})", R"({"cmd":"tap","element":"btnLoginWithEmail"})",
       R"({"cmd":"advance","seconds":1})",
       R"({"cmd":"type","element":"txtUserName","text":"sara@zaviro.test"})",
       R"({"cmd":"type","element":"Password","text":"pw"})",
       R"({"cmd":"tap","element":"btnLogin"})", R"({"cmd":"advance","seconds":1})"});
  // The sign-in is filled in and tapped as usual, so the missing request is due to the offline
  // device and not to an empty form.
  EXPECT_TRUE(only(events, "request").empty());
  auto dialogs = only(events, "dialog");
  ASSERT_FALSE(dialogs.empty());
  EXPECT_EQ(dialogs.back().at("text").as_string(),
            "لا يوجد اتصال بالإنترنت الآن يرجى المحاولة مرة أخرى في وقت لاحق");
}

// The social sign-in services answer as scripted: every branch of a Google
// sign-in and a Facebook log-in is reachable from the command line.
TEST(HeadlessDriver, ScriptsTheSocialSignInServices) {
  testsupport::StubServer stub;
  stub.on("GET", "/user/?ud", {200, R"({"Status":1,"Reason":5})"});
  testsupport::TempFolder data;
  // Each google or facebook command sets the answer before the tap that asks for it. The taps on
  // btnAlert close a dialog before the next attempt.
  auto events = runDriver(
      "--data " + data.path().string() + " --server " + stub.baseUrl(),
      {R"({"cmd":"advance","seconds":4.5})",
       R"({"cmd":"google","outcome":"faulted","failures":[{"status":12501,"message":"refused","inner":"disabled"}]})",
       R"({"cmd":"tap","element":"btnGoogle"})", R"({"cmd":"advance","seconds":1})",
       R"({"cmd":"tap","element":"btnAlert"})",
       R"({"cmd":"google","outcome":"succeeded","email":"","userId":"g-1","displayName":"أ"})",
       R"({"cmd":"tap","element":"btnGoogle"})", R"({"cmd":"advance","seconds":1})",
       R"({"cmd":"tap","element":"btnAlert"})", R"({"cmd":"google","outcome":"cancelled"})",
       R"({"cmd":"tap","element":"btnGoogle"})", R"({"cmd":"advance","seconds":1})",
       R"({"cmd":"facebook","userId":"777","accessToken":"fb-token","profile":{"name":"ب"}})",
       R"({"cmd":"tap","element":"btnFacebook"})", R"({"cmd":"advance","seconds":2})"});
  // No error event means that the driver accepted every scripting command and found every tapped
  // button.
  EXPECT_TRUE(only(events, "error").empty()) << allOutput(events);
  auto dialogs = only(events, "dialog");
  // Four attempts but three dialogs: the cancelled sign-in shows none, which is also why no
  // btnAlert tap follows it.
  ASSERT_EQ(dialogs.size(), 3u) << allOutput(events);
  EXPECT_EQ(dialogs[0].at("text").as_string(),
            "Login is faulted.\nGot Error: 12501 refused\nGot Error: disabled");
  EXPECT_EQ(dialogs[1].at("text").as_string(), "email is empty");
  // The Facebook user without an e-mail is asked for on the server, which
  // answers a database failure.
  EXPECT_EQ(dialogs[2].at("text").as_string(), "SQL Exception (Reason 5)");
  auto requests = only(events, "request");
  ASSERT_EQ(requests.size(), 1u);  // only the Facebook sign-in reached the server
  // %22 is an escaped double quote, so this looks for the user id as the JSON string "777" inside
  // the query.
  EXPECT_NE(std::string(requests[0].at("url").as_string()).find("%22777%22"), std::string::npos);
  ASSERT_EQ(stub.requestCount(), 1u);
  // The provider's token travels in a header of its own, taken from the scripted accessToken.
  EXPECT_EQ(stub.received()[0].header("X-Provider-Token"), "fb-token");
}

// The level list through the driver: its items are dumped and tapped by name
// like any element, and a refusal without a message leaves the question open.
TEST(HeadlessDriver, LevelItemsAreElementsOfTheScreen) {
  testsupport::StubServer stub;
  stub.on("GET", "/user/?u",
          {200, R"({"Status":1,"Reason":2,"UserLoginInfo":{"Id":7,"UserProfileId":70,)"
                R"("Email":"sara@zaviro.test","IsVerified":true,"CatExamModuleId":2}})"});
  stub.on("GET", "/user/?sud", {200, R"({"Status":1,"Reason":17})"});
  // The unlock is refused with a reason but no message text, the case the last checks are about.
  stub.on("POST", "/Game/UL/{ULR}", {200, R"({"Status":0,"Reason":16})"});
  testsupport::TempFolder data;
  // The action command goes straight to the algebra levels without tapping through the map. The
  // first dump shows the untouched list, the second the state after the refusal.
  auto events = runDriver(
      "--data " + data.path().string() + " --server " + stub.baseUrl(),
      {R"({"cmd":"advance","seconds":4.5})", R"({"cmd":"tap","element":"btnLoginWithEmail"})",
       R"({"cmd":"advance","seconds":1})",
       R"({"cmd":"type","element":"txtUserName","text":"sara@zaviro.test"})",
       R"({"cmd":"type","element":"Password","text":"pw"})",
       R"({"cmd":"tap","element":"btnLogin"})", R"({"cmd":"advance","seconds":2})",
       R"({"cmd":"action","name":"Navigate_To_QudratAlgebraSubjectLevels"})",
       R"({"cmd":"advance","seconds":2})", R"({"cmd":"dump"})",
       R"({"cmd":"tap","element":"Level7"})", R"({"cmd":"advance","seconds":1})",
       R"({"cmd":"tap","element":"btnConfirmLevelUnlock"})", R"({"cmd":"advance","seconds":2})",
       R"({"cmd":"dump"})"});
  auto screens = only(events, "screen");
  ASSERT_FALSE(screens.empty());
  EXPECT_EQ(screens.back().at("name").as_string(), "QudratSubjectLevels");
  auto dumps = only(events, "dump");
  ASSERT_EQ(dumps.size(), 2u);
  const auto& before = dumps[0].at("elements").as_object();
  // All thirty levels start locked, the first one included; the check after the loop makes sure
  // that the list ends there.
  for (int n = 1; n <= 30; ++n) {
    const std::string level = "Level" + std::to_string(n);
    ASSERT_TRUE(before.contains(level)) << level;
    EXPECT_EQ(before.at(level + "Lock").at("visible").as_bool(), true) << level;
    EXPECT_EQ(before.at(level + "AttemptStatus").at("image").as_string(), "LevelLockedSprite");
  }
  // The accessible name joins the subject, the level in Arabic-Indic digits and the locked state.
  EXPECT_EQ(before.at("Level7").at("accessibleName").as_string(), "جبر، المستوى ٧، مقفل");
  EXPECT_FALSE(before.contains("Level31"));

  auto requests = only(events, "request");
  ASSERT_FALSE(requests.empty());
  // The last request is the unlock. 70 and 2 come from the sign-in answer above; 1037 belongs to
  // algebra level 7, as level 1 has 1031 and 1031 + 6 = 1037.
  EXPECT_EQ(requests.back().at("body").as_string(),
            R"({"UserProfileId":70,"RelationGameLevelandStageId":1037,"CatExamModuleId":2})");
  const auto& after = dumps[1].at("elements").as_object();
  // The confirmation stays open with its level number, and no message dialog appears, since there
  // is no text to show in it.
  EXPECT_TRUE(after.at("LevelUnlockConfirmation").at("visible").as_bool());
  EXPECT_EQ(after.at("LevelNo").at("text").as_string(), "٧");
  EXPECT_FALSE(after.at("MessageDialoge").at("visible").as_bool());
}

}  // namespace
}  // namespace zaviro::tools

namespace zaviro::tools {
namespace {

// The question of the day through the driver against the reference server:
// asked, answered on its page, and shown again from the device.
TEST(HeadlessDriver, QuestionOfTheDayAnsweredAndShownAgainFromTheDevice) {
  testsupport::ReferenceServer server;
  testsupport::ExamTaker taker(server.baseUrl());
  taker.signIn(server.options().demoEmail, server.options().demoPassword);  // chooses a module
  testsupport::TempFolder data;
  // Both runs use these arguments. The shared data folder is what lets the second run sign in by
  // itself and find the stored question.
  const std::string args = "--data " + data.path().string() + " --server " + server.baseUrl();
  const std::vector<std::string> signIn = {
      R"({"cmd":"advance","seconds":4.5})",
      R"({"cmd":"tap","element":"btnLoginWithEmail"})",
      R"({"cmd":"advance","seconds":1})",
      R"({"cmd":"type","element":"txtUserName","text":")" + server.options().demoEmail + "\"}",
      R"({"cmd":"type","element":"Password","text":")" + server.options().demoPassword + "\"}",
      R"({"cmd":"tap","element":"btnLogin"})",
      R"({"cmd":"advance","seconds":3})"};
  // With a module chosen the game opens on the stage map; its top bar's
  // button calls this action.
  const std::vector<std::string> openQuestion = {
      R"({"cmd":"action","name":"QueastionOfTheDay","args":["QudratStages"]})",
      R"({"cmd":"advance","seconds":0.5})", R"({"cmd":"pageLoaded"})",
      R"({"cmd":"advance","seconds":1})"};
  // Collects the calls made to the page, in order; the tests below tell them apart by how the text
  // begins.
  auto scriptsOf = [](const std::vector<json::object>& events) {
    std::vector<std::string> out;
    for (const auto& e : only(events, "script")) out.emplace_back(e.at("code").as_string());
    return out;
  };

  // First run: the day's question arrives on the page.
  auto commands = signIn;
  commands.insert(commands.end(), openQuestion.begin(), openQuestion.end());
  auto firstEvents = runDriver(args, commands);
  auto first = scriptsOf(firstEvents);
  ASSERT_EQ(first.size(), 1u) << allOutput(firstEvents);
  // rfind with position 0 matches only at the start, so this is a starts-with check.
  ASSERT_EQ(first[0].rfind("displayItemSingle({", 0), 0u) << first[0];
  // The prefix up to and including the bracket has 18 characters and the closing bracket is one
  // more, hence size - 19. From displayItemSingle({"Id":1}), 27 characters long, substr(18, 8)
  // leaves {"Id":1}.
  auto question = json::parse(first[0].substr(18, first[0].size() - 19)).as_object();
  const auto& options = question.at("nAssessmentItemOption").as_array();
  ASSERT_EQ(options.size(), 4u);
  // Any of the four would do: the checks compare the id that was sent with the ids that come back,
  // not whether the answer was right.
  const std::int64_t pick = options[1].as_object().at("Id").as_int64();

  // Second run, signed in by itself: picked, sent, stored; opened again,
  // shown from the device.
  commands = {R"({"cmd":"advance","seconds":4.5})"};
  // The first run sent no answer, so opening the question here still shows it as unanswered.
  commands.insert(commands.end(), openQuestion.begin(), openQuestion.end());
  // The test plays the page's part: an option id of 12 becomes the message option-12, then submit,
  // and submitSuccess once the save has been reported to the page.
  for (std::string c : {R"({"cmd":"page","message":"option-)" + std::to_string(pick) + "\"}",
                        std::string(R"({"cmd":"page","message":"submit"})"),
                        std::string(R"({"cmd":"advance","seconds":1})"),
                        std::string(R"({"cmd":"page","message":"submitSuccess"})"),
                        std::string(R"({"cmd":"advance","seconds":1})")})
    commands.push_back(c);
  commands.insert(commands.end(), openQuestion.begin(), openQuestion.end());
  auto events = runDriver(args, commands);
  auto second = scriptsOf(events);
  // Two calls for each opening: the open question and the saved answer, then the view-only
  // question and its verdict.
  ASSERT_EQ(second.size(), 4u) << allOutput(events);
  EXPECT_EQ(second[0].rfind("displayItemSingle({", 0), 0u);
  // The reference server's saved answer names the right option, then the sent one.
  EXPECT_EQ(second[1].rfind("savedSuccessfulQOD(", 0), 0u) << second[1];
  // Compares the end of the call: for a pick of 12 the last 2 + 2 characters must be ,12).
  EXPECT_EQ(second[1].substr(second[1].size() - std::to_string(pick).size() - 2),
            "," + std::to_string(pick) + ")");
  EXPECT_EQ(second[2].rfind("displayItemSingleViewOnly({", 0), 0u) << second[2];
  EXPECT_EQ(second[2].substr(second[2].size() - std::to_string(pick).size() - 2),
            "," + std::to_string(pick) + ")");
  // The stored copy shows first; the server is then asked only for the
  // verdict, the same right option the save named.
  const std::string right = second[1].substr(19, second[1].find(',') - 19);
  EXPECT_EQ(second[3], "showAnswerVerdict(" + right + ")");
  std::size_t asked = 0;
  for (const auto& r : only(events, "request"))
    asked += std::string(r.at("url").as_string()).find("GQOTD") != std::string::npos;
  // Only the second run's events are counted: one request for the question when it is first
  // opened, one for the verdict when it is opened again.
  EXPECT_EQ(asked, 2u);
}

}  // namespace
}  // namespace zaviro::tools
