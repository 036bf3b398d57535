#pragma once

// The real zaviro-headless over pipes, as a scripted player speaks to it:
// commands in, events out, and a player that answers an exam page with the
// page's own messages.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "wire/GameRecords.h"
#include "wire/JsonMapper.h"

namespace zaviro::testsupport {

namespace json = boost::json;

// One zaviro-headless process spoken to line by line: each command carries
// an id and its events are read up to the driver's "done" for it.
class DriverProcess {
 public:
  DriverProcess(const std::string& program, const std::vector<std::string>& args) {
    // A driver that ends early makes a write fail, not the test die.
    signal(SIGPIPE, SIG_IGN);
    // Made before the fork: the child of a process with threads may only
    // call what is safe between fork and exec.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[0]), close(in[1]), close(out[0]), close(out[1]);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]), close(out[1]);
    toDriver_ = fdopen(in[1], "w");
    fromDriver_ = fdopen(out[0], "r");
  }
  ~DriverProcess() {
    if (toDriver_ != nullptr) fclose(toDriver_);
    if (pid_ > 0) {
      int status = 0;
      if (!quit_) kill(pid_, SIGTERM);
      waitpid(pid_, &status, 0);
    }
    if (fromDriver_ != nullptr) fclose(fromDriver_);
  }
  bool running() const { return toDriver_ != nullptr && fromDriver_ != nullptr && pid_ > 0; }

  // Sends the command and returns what it caused; every event is kept too.
  std::vector<json::object> run(json::object command) {
    std::vector<json::object> caused;
    if (!running()) return caused;
    const auto id = ++lastId_;
    command["id"] = id;
    const std::string line = json::serialize(command) + "\n";
    fputs(line.c_str(), toDriver_);
    fflush(toDriver_);
    std::string text;
    char buffer[65536];
    while (fgets(buffer, sizeof buffer, fromDriver_) != nullptr) {
      text += buffer;
      if (text.back() != '\n') continue;
      boost::system::error_code ec;
      auto value = json::parse(text, ec);
      text.clear();
      EXPECT_FALSE(ec) << "not JSON";
      if (ec || !value.is_object()) continue;
      auto& event = value.as_object();
      if (event.at("event") == "done" && event.at("id") == id) return caused;
      if (event.at("event") == "error") ADD_FAILURE() << json::serialize(event);
      all_.push_back(event);
      caused.push_back(event);
    }
    ADD_FAILURE() << "the driver ended before answering " << line;
    return caused;
  }
  std::vector<json::object> advance(double seconds) {
    return run({{"cmd", "advance"}, {"seconds", seconds}});
  }
  std::vector<json::object> tap(const std::string& element, double then = 1) {
    auto caused = run({{"cmd", "tap"}, {"element", element}});
    auto more = advance(then);
    caused.insert(caused.end(), more.begin(), more.end());
    return caused;
  }
  // The page sends `message`; the next frames deliver it.
  std::vector<json::object> page(const std::string& message) {
    auto caused = run({{"cmd", "page"}, {"message", message}});
    auto more = advance(0.2);
    caused.insert(caused.end(), more.begin(), more.end());
    return caused;
  }
  json::object dump() {
    for (auto& e : run({{"cmd", "dump"}}))
      if (e.at("event") == "dump") return e;
    return {};
  }
  std::string screen() const {
    for (auto it = all_.rbegin(); it != all_.rend(); ++it)
      if (it->at("event") == "screen") return std::string(it->at("name").as_string());
    return {};
  }
  void quit() {
    run({{"cmd", "quit"}});
    quit_ = true;
  }
  const std::vector<json::object>& all() const { return all_; }

 private:
  pid_t pid_ = -1;
  FILE* toDriver_ = nullptr;
  FILE* fromDriver_ = nullptr;
  std::int64_t lastId_ = 0;
  bool quit_ = false;
  std::vector<json::object> all_;
};

inline std::vector<std::string> scripts(const std::vector<json::object>& events) {
  std::vector<std::string> out;
  for (const auto& e : events)
    if (e.at("event") == "script") out.emplace_back(e.at("code").as_string());
  return out;
}

inline bool calls(const std::vector<json::object>& events, const std::string& function) {
  for (const auto& s : scripts(events))
    if (s.starts_with(function + "(")) return true;
  return false;
}

// The question of the newest display call among `events`: "displayItemSingle(
// ITEM,NUMBER,SECTION)" or "displayItemPaired(ITEM)".
inline std::optional<wire::ExamAssessmentItemResponse> shownItem(
    const std::vector<json::object>& events, bool& paired) {
  const auto all = scripts(events);
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    for (const std::string call : {"displayItemSingle(", "displayItemPaired("}) {
      if (!it->starts_with(call)) continue;
      paired = call == "displayItemPaired(";
      // The item is the first argument; a single question's number and
      // section follow it.
      std::string item = it->substr(call.size(), it->size() - call.size() - 1);
      if (!paired) item = item.substr(0, item.rfind(',', item.rfind(',') - 1));
      return wire::fromJson<wire::ExamAssessmentItemResponse>(item);
    }
  }
  return std::nullopt;
}

inline std::string request(const std::vector<json::object>& events, const std::string& path) {
  for (auto it = events.rbegin(); it != events.rend(); ++it)
    if (it->at("event") == "request" &&
        std::string(it->at("url").as_string()).find(path) != std::string::npos)
      return std::string(it->at("body").as_string());
  return {};
}

// Plays the open exam page to its end: the passage is read on, each
// question answered with one of its options and left with next, a
// section's end goes on to the next one, the last question finishes.
// Returns item id → option chosen.
inline std::map<std::int64_t, std::int64_t> playExam(DriverProcess& driver,
                                                     std::vector<json::object> shown) {
  std::map<std::int64_t, std::int64_t> chosen;
  for (int step = 0; step < 200; ++step) {
    bool paired = false;
    auto item = shownItem(shown, paired);
    if (!item) {
      ADD_FAILURE() << "no question shown at step " << step << ": "
                    << ::testing::PrintToString(scripts(shown));
      break;
    }
    if (paired) {
      shown = driver.page("proceed");
      continue;
    }
    EXPECT_FALSE(chosen.contains(item->nAssessmentItemId)) << "shown twice";
    EXPECT_TRUE(item->nAssessmentItemOption && !item->nAssessmentItemOption->empty());
    if (!item->nAssessmentItemOption || item->nAssessmentItemOption->empty()) break;
    const auto& options = *item->nAssessmentItemOption;
    const auto option = options[chosen.size() % options.size()].Id;
    driver.page("option-" + std::to_string(option));
    chosen[item->nAssessmentItemId] = option;
    shown = driver.page("next");
    if (calls(shown, "summaryClickSecEndsTimeRemaining")) shown = driver.page("nextSection");
    if (calls(shown, "displayConfirmEndExam")) {
      driver.page("finishExam");
      driver.advance(3);
      return chosen;
    }
  }
  ADD_FAILURE() << "the exam did not end";
  return chosen;
}

// The attempt the exam page played: the one its first question request named.
inline std::int64_t attemptOf(const std::vector<json::object>& events) {
  const auto body = request(events, "Game/GEAI/");
  boost::system::error_code ec;
  auto v = json::parse(body, ec);
  if (ec || !v.is_object() || !v.as_object().contains("ExamAttemptId")) return 0;
  return v.as_object().at("ExamAttemptId").to_number<std::int64_t>();
}

}  // namespace zaviro::testsupport
