#pragma once

// What every test of server processes behind the nginx front starts from.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Cluster.h"
#include "support/Journey.h"
#include "support/TempFolder.h"

namespace zaviro::cluster {

// The driver's steps, as the cluster tests play them.
using testsupport::driverArgs;
using testsupport::DriverProcess;
using testsupport::heldByServer;
using testsupport::kDemoEmail;
using testsupport::kDemoPassword;
using testsupport::openStartStage;
using testsupport::signInToTheModuleChoice;
namespace json = boost::json;

// A folder of the test's own, with the videos folder the processes share
// opened for the front's workers; skipped where nginx is not installed.
class FrontFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/usr/sbin/nginx")) GTEST_SKIP() << "nginx is not installed";
    openForTheFront(videos);
    makeFrontSecret(secret);
  }
  // A front before `ports`, with the servers' secret.
  Front::Options frontOptions() const {
    Front::Options o;
    o.secretFile = secret;
    return o;
  }
  // A server process on the data folder `data` with the shared videos,
  // trusting the front's address for the client's.
  std::vector<std::string> serverArgs(const std::filesystem::path& data) const {
    return {"--data",
            data.string(),
            "--videos",
            videos.string(),
            "--front",
            "127.0.0.1",
            "--front-secret-file",
            secret.string(),
            "--no-video-pregeneration",
            "--reduced-password-cost"};
  }

  testsupport::TempFolder folder;
  std::filesystem::path videos = folder.path() / "videos";
  std::filesystem::path secret = folder.path() / "front-secret";
};

}  // namespace zaviro::cluster
