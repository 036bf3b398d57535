/*
 * Carries a lost session from the HTTP client's observer to a frame-start hook through a shared
 * optional e-mail, which keeps the first report until the hook takes it.
 */
#include "core/SessionEnd.h"

#include <memory>
#include <optional>

#include "core/ScreenNames.h"
#include "core/SignOut.h"

namespace zaviro::core {

void SessionEnd::watch(api::SignedHttpClient& http, Application& app) {
  auto ended = std::make_shared<std::optional<std::string>>();
  http.setSessionLostObserver([ended](const std::string& email) {
    if (!*ended) *ended = email;
  });
  app.scheduler().addFrameStartHook([ended, &app] {
    if (!*ended) return;
    Context* ctx = app.context();
    // Without a context the e-mail stays stored, and the next frame tries again.
    if (ctx == nullptr) return;
    std::string email = std::move(**ended);
    ended->reset();
    if (app.global().signedInLogin() == nullptr) return;  // already signed out
    app.global().sessionEndedEmail = email;
    SignOut::run(*ctx, {});
  });
}

}  // namespace zaviro::core
