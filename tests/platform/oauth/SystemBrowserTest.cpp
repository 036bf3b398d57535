#include "platform/oauth/SystemBrowser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "support/TempFolder.h"

namespace zaviro::platform {
namespace {

// The launcher the program starts is whatever "xdg-open" PATH names: here a
// script of ours that records its address and ends as told.
class SystemBrowserTest : public ::testing::Test {
 protected:
  SystemBrowserTest() : oldPath_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    ::setenv("PATH", bin_.path().c_str(), 1);
  }
  ~SystemBrowserTest() override { ::setenv("PATH", oldPath_.c_str(), 1); }

  void launcherEndsWith(int status) {
    const auto script = bin_ / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\necho \"$1\" > '" << (bin_ / "asked").string()
                          << ".tmp' && /bin/mv '" << (bin_ / "asked").string() << ".tmp' '"
                          << (bin_ / "asked").string() << "'\nexit " << status << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  std::string asked() const {
    std::ifstream in(bin_ / "asked");
    std::string line;
    std::getline(in, line);
    return line;
  }
  // Asks failed() until it says yes or the launcher is gone (reaped: this
  // process has no child left). Bounded: a launcher that never ends fails.
  static bool failedOnceEnded(XdgOpenBrowser& browser) {
    const auto children = "/proc/self/task/" + std::to_string(::getpid()) + "/children";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (browser.failed()) return true;
      std::ifstream in(children);
      std::string pid;
      if (!(in >> pid)) return browser.failed();
    }
    ADD_FAILURE() << "the launcher did not end";
    return false;
  }

  testsupport::TempFolder bin_;
  std::string oldPath_;
};

TEST_F(SystemBrowserTest, ALauncherThatEndsUnsuccessfullyIsAFailedBrowser) {
  const std::string url = "http://127.0.0.1:9/authorize?state=x";
  for (const int status : {3, 0}) {
    SCOPED_TRACE(status);
    std::filesystem::remove(bin_ / "asked");
    launcherEndsWith(status);
    XdgOpenBrowser browser;
    ASSERT_TRUE(browser.open(url));
    EXPECT_EQ(failedOnceEnded(browser), status != 0);
    EXPECT_EQ(asked(), url);
  }
}

TEST_F(SystemBrowserTest, NoLauncherOrNoWebAddressOpensNothing) {
  XdgOpenBrowser browser;
  EXPECT_FALSE(browser.open("http://127.0.0.1:9/authorize"));  // no xdg-open on PATH
  launcherEndsWith(0);
  for (const char* url : {"file:///etc/passwd", "--help", ""}) EXPECT_FALSE(browser.open(url));
  EXPECT_FALSE(std::filesystem::exists(bin_ / "asked"));
}

}  // namespace
}  // namespace zaviro::platform
