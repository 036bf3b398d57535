#include "core/SignOut.h"

#include "core/CommonFunctions.h"
#include "core/ScreenNames.h"
#include "database/DatabaseManager.h"

namespace zaviro::core {

namespace {

// Logs Facebook out and keeps looking, once a second, until the service says
// nobody is logged in; ends with its screen.
Task<> facebookLogOut(platform::FacebookSdk& facebook) {
  facebook.logOut();
  while (facebook.isLoggedIn()) co_await waitSeconds(1.0);
}

}  // namespace

void SignOut::run(Context& ctx, const Form& form) {
  GlobalData& g = ctx.global;
  try {
    db::DatabaseManager(ctx.platform, g).UpdateRememberMe(false);
    g.LoggedInUserDetail.reset();
    if (form.resetResultDisplay) {
      g.CoursetWiseResultDisplay = false;
      g.CourseIdToDisplayResult = 0;
      g.LevelResultToDisplay = false;
    }
    if (form.googleSignOut && CommonFunctions::IsGoogleLogged(g)) {
      ctx.platform.google.signOut();
      g.googlesigninuser.reset();
      g.googlesignInconfiguration.reset();
    }
    if (form.facebookLogOut) {
      try {
        if (ctx.platform.facebook.isLoggedIn()) {
          g.fbResult.reset();
          ctx.scope.spawn(facebookLogOut(ctx.platform.facebook));
        }
      } catch (const std::exception&) {
        // a failing log-out does not stop the sign-out
      }
    }
    switch (form.open) {
      case Open::Directly:
        ctx.platform.screens.open(screens::zaviroLogin);
        break;
      case Open::LoaderWhenPresent:
        CommonFunctions::openScreen(ctx, screens::zaviroLogin);
        break;
      case Open::None:
        break;
    }
  } catch (const std::exception& e) {
    ctx.platform.log.line(e.what());
  }
}

}  // namespace zaviro::core
