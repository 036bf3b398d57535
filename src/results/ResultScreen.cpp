/*
 * Gives the result screens one route to alerts, the network check and refusal messages. The alert
 * and the network check build a short-lived WebRequests on the shared context and pass it the
 * surface that requestScreen() looks up at the time of the call.
 */
#include "results/ResultScreen.h"

#include "core/DisplayUserMessage_Controller.h"

namespace zaviro::results {

namespace Reason = wire::Enumerations::WebRequestReasonList;
using core::GlobalData;

core::WebRequests::Screen ResultScreen::requestScreen() {
  return core::WebRequests::screenOf(ctx);
}

void ResultScreen::showAlert(const std::string& text, core::WebRequests::Shaping shaping) {
  core::WebRequests(ctx).showMessage(requestScreen(), GlobalData::Alert_Dialog_Heading, text,
                                     shaping);
}

bool ResultScreen::InternetAvailable(platform::Element* panel, core::WebRequests::Shaping shaping) {
  return core::WebRequests(ctx).InternetAvailable(requestScreen(), panel, shaping);
}

void ResultScreen::showRefusal(std::int32_t reason, bool withAttemptInProgress) {
  // Without withAttemptInProgress, an ExamAttemptInProgress refusal matches none of the later
  // branches either, so the call returns silently.
  if (reason == Reason::ExamAttemptInProgress && withAttemptInProgress) {
    showAlert(GlobalData::ExamAttemptInProgress);
  } else if (reason == Reason::Error) {
    showAlert(GlobalData::ErrorOccurMessage);
  } else if (reason == Reason::SQLException) {
    showAlert(GlobalData::SQLExceptionMessage);
  }
}

void ResultScreen::hideDialogs() {
  // Both dialogs are hidden, whichever was open.
  platform::setVisible(find("MessageDialoge"), false);
  platform::setVisible(find("ConfirmationMessageDialoge"), false);
}

void ResultScreen::closeWebView() {
  ctx.platform.webView.clearCache();
  ctx.platform.webView.close();
}

}  // namespace zaviro::results
