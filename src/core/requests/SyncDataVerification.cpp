/*
 * Builds an address from the user and the device identity, polls it in a task of the context's
 * scope, and acts on the reason in the answer. Only a Success answer is written to the local
 * database. The variant decides whether a Screen is filled in: for Loading it stays empty, so the
 * shared request code finds no loader, slider or dialog to use.
 */
#include "core/requests/SyncDataVerification.h"

#include "api/Endpoints.h"
#include "core/DisplayUserMessage_Controller.h"
#include "core/requests/WebRequests.h"
#include "database/DatabaseManager.h"

namespace zaviro::core {

namespace Reason = wire::Enumerations::WebRequestReasonList;

std::string SyncDataVerification::deviceIdentity(core::Context& ctx) {
  std::string id = ctx.platform.device.uniqueId();
  const std::string installation = db::DatabaseManager(ctx.platform, ctx.global).installationId();
  // An empty installation id adds no dot either: "abc" with "7" becomes "abc.7", while "abc" with
  // nothing stays "abc".
  if (!installation.empty()) id += "." + installation;
  return id;
}

void SyncDataVerification::start(core::Context& ctx, std::int64_t userProfileId, Variant variant,
                                 std::function<void()> navigate) {
  const std::string url = api::Endpoints(ctx.global.serverAddress())
                              .syncDataVerification(userProfileId, deviceIdentity(ctx));
  // The address and the callback are handed over by value because the task outlives this call; ctx
  // goes by reference and must outlast the task.
  ctx.scope.spawn(ProcessSyncDataVerification(ctx, url, variant, std::move(navigate)));
}

core::Task<> SyncDataVerification::ProcessSyncDataVerification(core::Context& ctx,
                                                               std::string ServerURLToProcess,
                                                               Variant variant,
                                                               std::function<void()> navigate) {
  const bool signIn = variant == Variant::SignIn;
  WebRequests web(ctx);
  WebRequests::Screen screen;
  if (signIn) {
    // The loading screen shows nothing at all: it has no loader for this and
    // never a message.
    screen.AsyncLoader = ctx.platform.screens.find("AsyncLoader");
    screen.SceneLoadingBar = ctx.platform.screens.find("SceneLoadingBar");
    screen.showMessage = [&ctx](const std::string& heading, const std::string& text) {
      core::DisplayUserMessage_Controller::show(ctx, text, heading, false);
    };
  }

  WebRequests::Answer answer =
      co_await web.polledAnswer(WebRequests::get(std::move(ServerURLToProcess)), screen);
  auto response = web.readAnswer<wire::SyncDataResponse>(answer, screen);
  // Without a readable record the task ends here, and navigate is not called.
  if (!response) co_return;

  switch (response->Reason) {
    case Reason::Success:
      // The data is stored before navigate runs, so the next screen opens after the update.
      db::DatabaseManager(ctx.platform, ctx.global).SyncUserExamInformation(response);
      if (signIn && navigate) navigate();
      break;
    case Reason::SameDevice:
      if (signIn && navigate) navigate();
      break;
    case Reason::Error:
    case Reason::SQLException:
      if (signIn) web.showReasonMessage(response->Reason, screen);
      break;
    default:
      break;
  }
  if (signIn) platform::setVisible(screen.AsyncLoader, false);
}

}  // namespace zaviro::core
