#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Clock.h"
#include "DevServer.h"
#include "ServerLog.h"
#include "platform/Clock.h"
#include "wire/JsonMapper.h"

namespace zaviro::devserver::test {

// The server's clock driven by the tests' virtual clock: real calendar time at
// the start, then only what the test advances.
class VirtualServerClock final : public Clock {
 public:
  explicit VirtualServerClock(const platform::VirtualClock& clock);
  std::int64_t nowMicros() const override { return base_ + clock_.now(); }

 private:
  const platform::VirtualClock& clock_;
  std::int64_t base_;
};

// A dev server in this process, on 127.0.0.1 and a free port, in a data
// folder of its own that goes with it. Passwords are hashed at the reduced
// cost; lesson videos are made when first asked for, into a folder shared by
// the tests of the build.
class TestServer {
 public:
  explicit TestServer(ServerOptions options = defaults());
  // In the given data folder, which stays when the server goes (a restart
  // test starts a second server in it).
  TestServer(ServerOptions options, const std::filesystem::path& dataDir);
  ~TestServer();

  static ServerOptions defaults();

  // Requests as the app sends them (URL text as given: the caller encodes),
  // signed with `bearer`, or when it is not given with the session token the
  // server handed out last on this connection (as one app would).
  httplib::Result get(const std::string& path, const std::optional<std::string>& bearer = {});
  httplib::Result post(const std::string& path, const std::string& body,
                       const std::optional<std::string>& bearer = {});

  // The answer read as T; fails the test when it cannot be read.
  template <typename T>
  T getAs(const std::string& path, const std::optional<std::string>& bearer = {}) {
    return read<T>(get(path, bearer), path);
  }
  template <typename T>
  T postAs(const std::string& path, const std::string& body,
           const std::optional<std::string>& bearer = {}) {
    return read<T>(post(path, body, bearer), path);
  }
  // Signs the demo account in: later requests without a bearer of their own
  // are its.
  void signInDemo();
  // The next request carries this social network's proof ("X-Provider-Token").
  void proveNext(std::string token) { proof_ = std::move(token); }
  // A proof of the identity as the stand-in provider's flow would give it:
  // an ID token (Google, 2) or an access token (Facebook, 1).
  std::string proofFor(std::int32_t socialType, const std::string& socialUserId,
                       const std::string& email = "", const std::string& name = "");
  // The session token of the last answer ("" when it carried none).
  const std::string& lastIssuedToken() const { return lastIssued_; }
  void forgetToken() { jar_.clear(); }

  // Every answer received, in order, as it came.
  struct Answer {
    std::string path;
    int status = 0;
    std::string body;
  };
  const std::vector<Answer>& answers() const { return answers_; }

  // The code of the newest mail of `purpose` to `to` ("" when none).
  std::string lastCode(const std::string& to, const std::string& purpose) const;
  std::vector<std::filesystem::path> mails() const;

  std::vector<std::string> logLines() const;
  platform::VirtualClock& clock() { return clock_; }
  DevServer& server() { return *server_; }
  const std::filesystem::path& dataDir() const { return dataDir_; }

  // Percent-encoding of a URL value as the app does it (RFC 3986 unreserved
  // characters kept).
  static std::string encode(const std::string& value);

 private:
  template <typename T>
  T read(const httplib::Result& result, const std::string& path) {
    T record{};
    if (!result) {
      ADD_FAILURE() << path << ": no answer";
      return record;
    }
    auto parsed = wire::fromJson<T>(result->body);
    if (!parsed) {
      ADD_FAILURE() << path << ": answer not readable: " << result->body.substr(0, 300);
      return record;
    }
    return *parsed;
  }

  httplib::Result record(const std::string& path, httplib::Result result);

  std::vector<Answer> answers_;
  std::filesystem::path dataDir_;
  bool ownsData_ = false;
  platform::VirtualClock clock_;
  VirtualServerClock serverClock_{clock_};
  mutable std::mutex logMutex_;
  std::vector<std::string> log_;
  ServerLog serverLog_;
  std::unique_ptr<DevServer> server_;
  std::unique_ptr<httplib::Client> client_;
  std::string jar_;
  std::string lastIssued_;
  std::string proof_;

  httplib::Headers headersFor(const std::optional<std::string>& bearer);
  void keep(const httplib::Result& result);
};

}  // namespace zaviro::devserver::test
