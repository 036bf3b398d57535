/*
 * Joins the window's parts and the caller's services into one Platform.
 */
#include "game/desktop/DesktopPlatform.h"

#include <utility>

namespace zaviro::game {

// device_ and shaper_ are declared before platform_, so they exist when it binds to them.
DesktopPlatform::DesktopPlatform(platform::QtDesktop& desktop, Services services)
    : device_(std::move(services.serverAddress), std::move(services.deviceId), services.log),
      platform_{desktop.screens(),    services.files,    device_,
                services.credentials, services.log,      shaper_,
                desktop.webView(),    desktop.video(),   desktop.audio(),
                desktop.listItems(),  services.facebook, services.google,
                services.http} {}

}  // namespace zaviro::game
