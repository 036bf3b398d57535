/*
 * Queues each scripted answer as a closure and runs it from pump(), so no callback fires inside
 * the call that asked for it.
 */
#include "platform/headless/ScriptedSocialSignIn.h"

namespace zaviro::platform {

void ScriptedFacebookSdk::init(std::function<void()> onInitialized,
                               std::function<void(bool)> /*onVisibility*/) {
  pending_.push_back([this, onInitialized] {
    // The script is read when this runs, so a test can still change it between init() and pump();
    // signIn() below copies its outcome when asked.
    initialized_ = script.initSucceeds;
    if (onInitialized) onInitialized();
  });
}

void ScriptedFacebookSdk::logInWithPublishPermissions(const std::vector<std::string>& permissions,
                                                      std::function<void()> onFinished) {
  permissionsAsked = permissions;
  pending_.push_back([this, onFinished] {
    loggedIn_ = script.logInSucceeds;
    if (onFinished) onFinished();
  });
}

void ScriptedFacebookSdk::api(const std::string& query,
                              std::function<void(const GraphResult&)> onResult) {
  queries.push_back(query);
  pending_.push_back([this, onResult] {
    if (onResult) onResult(script.profile);
  });
}

void ScriptedFacebookSdk::pump() {
  // The queue is emptied before the callbacks run: one that asks for more adds to the fresh queue,
  // which the next pump answers.
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& f : pending) f();
}

void ScriptedGoogleSignIn::signIn(std::function<void(const Outcome&)> onFinished) {
  ++signIns;
  Outcome outcome = nextOutcome;
  pending_.push_back([outcome, onFinished] {
    if (onFinished) onFinished(outcome);
  });
}

void ScriptedGoogleSignIn::pump() {
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& f : pending) f();
}

}  // namespace zaviro::platform
