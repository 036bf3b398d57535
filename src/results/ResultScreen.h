#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Controller.h"
#include "core/requests/WebRequests.h"
#include "platform/Element.h"

namespace zaviro::results {

// What the result screens share: their request surface (loader, progress
// bar, message dialog), the alert, and the few reason codes each of them
// explains.
class ResultScreen : public core::Controller {
 public:
  explicit ResultScreen(core::Context& context) : Controller(context) {}

 protected:
  core::WebRequests::Screen requestScreen();
  // Shows `text` under Alert_Dialog_Heading, both shaped for display.
  void showAlert(const std::string& text,
                 core::WebRequests::Shaping shaping = core::WebRequests::Shaping::Default);
  // The screen's network check: shows `panel`; offline, hides it and says so.
  bool InternetAvailable(platform::Element* panel,
                         core::WebRequests::Shaping shaping = core::WebRequests::Shaping::Default);
  // The message of a refusal when `reason` is one of 13, 3 and 5 that the
  // screen handles (`withAttemptInProgress` adds 13); other reasons show
  // nothing.
  void showRefusal(std::int32_t reason, bool withAttemptInProgress = false);
  void hideDialogs();
  void closeWebView();
};

}  // namespace zaviro::results
