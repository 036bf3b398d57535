/*
 * Gives a test one object holding the services its code under test expects from the platform.
 * TestPlatform makes its temporary folder first, puts the file service on top of it, and joins all
 * the services in its platform member last. Apart from the device, the inert classes ignore what
 * they are told, answer with null, false or empty values, and drop callbacks without calling them.
 * The HTTP client hands back a request that has already finished with an error. The services are
 * public members, so a test can prepare them or look at them directly.
 */
#pragma once

// A platform for tests: real files in a fresh temporary folder (removed
// afterwards), credentials and log in memory, and inert stand-ins for the
// services a test does not exercise. A test that needs its own stand-in for
// one service builds a Platform from these pieces and its own object.

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Platform.h"
#include "platform/headless/MemoryCredentialStore.h"
#include "platform/posix/PosixFiles.h"
#include "support/TempFolder.h"

namespace zaviro::testsupport {

class InertScreenHost final : public platform::ScreenHost {
 public:
  // The listener is dropped, so this host never reports a screen event to it.
  void setListener(platform::ScreenListener*) override {}
  std::string currentScreen() const override { return {}; }
  bool hasScreen(std::string_view) const override { return false; }
  void open(const std::string&) override {}
  // There is no load object to wait for, so a caller has to cope with null here.
  std::shared_ptr<platform::ScreenLoad> loadInBackground(const std::string&) override {
    return nullptr;
  }
  platform::Element* find(std::string_view) override { return nullptr; }
  void setLandscapeLeft() override {}
  void setLabelProvider(std::function<std::string(const std::string&)>) override {}
  void update() override {}
};

class InertDevice final : public platform::Device {
 public:
  std::string uniqueId() override { return "test-device"; }
  // Reachable on purpose of the answer: code that checks first goes on to its request and meets
  // InertHttpClient's error, not its own offline branch.
  bool internetReachable() override { return true; }
};

class InertWebView final : public platform::WebView {
 public:
  void open(const std::string&) override {}
  bool isOpen() const override { return false; }
  void runScript(const std::string&) override {}
  void clearCache() override {}
  void close() override {}
  void setMessageHandler(std::function<void(const std::string&)>) override {}
  void setLoadedHandler(std::function<void()>) override {}
};

class InertVideoPlayerFactory final : public platform::VideoPlayerFactory {
 public:
  std::unique_ptr<platform::VideoPlayer> create(platform::Element*) override { return nullptr; }
};

class InertAudioPlayer final : public platform::AudioPlayer {
 public:
  void playOnce(const std::string&, double) override {}
};

class InertListItemPool final : public platform::ListItemPool {
 public:
  platform::Element* take(const std::string&, const std::string&) override { return nullptr; }
  platform::Element* takeNamed(const std::string&, const std::string&,
                               const std::string&) override {
    return nullptr;
  }
  void giveBack(platform::Element*) override {}
};

class InertFacebookSdk final : public platform::FacebookSdk {
 public:
  bool isInitialized() const override { return false; }
  // Neither callback is kept or called, so code that waits for one of them keeps waiting.
  void init(std::function<void()>, std::function<void(bool)>) override {}
  void activateApp() override {}
  bool isLoggedIn() const override { return false; }
  void logInWithPublishPermissions(const std::vector<std::string>&,
                                   std::function<void()>) override {}
  void api(const std::string&, std::function<void(const GraphResult&)>) override {}
  std::string currentAccessTokenUserId() const override { return {}; }
  void logOut() override {}
};

class InertGoogleSignIn final : public platform::GoogleSignIn {
 public:
  bool hasDefaultInstance() const override { return false; }
  void setConfiguration(const Configuration&) override {}
  void signIn(std::function<void(const Outcome&)>) override {}
  void signOut() override {}
};

// Every request fails at once: tests that talk HTTP bring a real client.
class InertHttpClient final : public platform::HttpClient {
 public:
  std::unique_ptr<platform::HttpRequest> send(const platform::HttpRequestSpec& spec) override {
    // The base class is told of the send although nothing leaves the program.
    notifySent(spec);
    return std::make_unique<FailedRequest>();
  }
  void poll() override {}
  // Returns without waiting: a request from send() is finished from the start, so nothing is ever
  // in flight.
  void settle(std::chrono::milliseconds) override {}
  std::size_t inFlight() const override { return 0; }

 private:
  class FailedRequest final : public platform::HttpRequest {
   public:
    bool isDone() const override { return true; }
    double progress() const override { return 1.0; }
    std::string text() const override { return {}; }
    std::string error() const override { return "no network in this test"; }
    // 0 is no HTTP status, so the failure shows in error() and cannot pass for a server's answer.
    long statusCode() const override { return 0; }
  };
};

class TestPlatform {
 public:
  TestPlatform() : TestPlatform(std::filesystem::temp_directory_path()) {}
  explicit TestPlatform(const std::filesystem::path& parent)
      : root(parent),
        files(root.path() / "data", root.path() / "assets"),
        platform{screens, files, device,    credentials, log,    shaper, webView,
                 video,   audio, listItems, facebook,    google, http} {
    // The error code overload keeps a failure here from throwing out of the constructor.
    std::error_code ec;
    std::filesystem::create_directories(root.path() / "assets", ec);
  }
  // A copied platform member would still have been built from the first object's services, so
  // copying is ruled out.
  TestPlatform(const TestPlatform&) = delete;
  TestPlatform& operator=(const TestPlatform&) = delete;

  // The same platform with other social sign-in services.
  platform::Platform withSocial(platform::FacebookSdk& otherFacebook,
                                platform::GoogleSignIn& otherGoogle) {
    // The list is positional: it has to keep the same order as the constructor's, with only the
    // two social services replaced.
    return platform::Platform{screens,       files,       device, credentials, log,
                              shaper,        webView,     video,  audio,       listItems,
                              otherFacebook, otherGoogle, http};
  }

  std::filesystem::path dataFolder() const { return files.dataFolder(); }
  std::filesystem::path assetsFolder() const { return files.assetsFolder(); }

  // Declared first because files takes its paths from it, and so also destroyed last, after the
  // services that work in the folder.
  TempFolder root;
  platform::PosixFiles files;
  platform::MemoryCredentialStore credentials;
  platform::MemoryLog log;
  InertScreenHost screens;
  InertDevice device;
  platform::LogicalOrderShaper shaper;
  InertWebView webView;
  InertVideoPlayerFactory video;
  InertAudioPlayer audio;
  InertListItemPool listItems;
  InertFacebookSdk facebook;
  InertGoogleSignIn google;
  InertHttpClient http;
  // Declared last: members are built in declaration order, and this one is built from all the
  // services above.
  platform::Platform platform;
};

}  // namespace zaviro::testsupport
