/*
 * Builds the request addresses and the hand-written JSON texts for the account, game and content
 * servers. Methods that return an address pass a short path to account() or game(), which put the
 * configured base in front; lessonVideo() joins its own base instead. Values that go into an
 * address pass through encodeComponent() first, while fixed path text is added untouched. The
 * static Json methods need no address: two of them feed query values here, and the others return a
 * text separate from the address. Nothing is sent or changed here, so calls can come in any order.
 */
#include "api/Endpoints.h"

#include <boost/json.hpp>
#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>

namespace zaviro::api {

namespace {

// The text of a JSON string without its quotes: for values placed inside a
// hand-built JSON text.
std::string jsonEscaped(std::string_view text) {
  // The serializer returns the text with its surrounding quotes, so a"b becomes "a\"b" with six
  // characters, and the cut below keeps the inner four. An empty text serializes to two quotes and
  // gives an empty result.
  std::string quoted = boost::json::serialize(boost::json::string_view(text.data(), text.size()));
  return quoted.substr(1, quoted.size() - 2);
}

std::string decimal(std::int64_t value) {
  return std::to_string(value);
}

}  // namespace

std::string Endpoints::encodeComponent(std::string_view value) {
  // Not params().append: it leaves "+" as is, which the server reads as a space.
  return boost::urls::encode(boost::urls::string_view(value.data(), value.size()),
                             boost::urls::unreserved_chars);
}

// The three parts are joined with no separator added, so the configured parts must bring their own
// slashes. This also lets a path start with "?" and attach a query directly to the controller
// address.
std::string Endpoints::account(std::string_view path) const {
  return address_.webApi + address_.userController + std::string(path);
}

std::string Endpoints::game(std::string_view path) const {
  return address_.webApi + address_.gameController + std::string(path);
}

// --- Account controller -------------------------------------------------------

std::string Endpoints::syncDataJson(std::int64_t userProfileId, std::string_view deviceId) {
  return "{ \"UserProfileId\": " + decimal(userProfileId) + ",\"DeviceId\":\"" +
         jsonEscaped(deviceId) + "\" }";
}

std::string Endpoints::syncDataVerification(std::int64_t userProfileId,
                                            std::string_view deviceId) const {
  // The order matters: the device id is JSON-escaped first, then the whole object is
  // percent-encoded. Braces, quotes and commas of the JSON thus stay inside the one query value
  // and decode back to the same text.
  return account("?sud=" + encodeComponent(syncDataJson(userProfileId, deviceId)));
}

std::string Endpoints::socialSignInJson(std::string_view socialUserId, std::int32_t socialType) {
  // The spaces around the braces are part of the text and travel as %20 in socialSignIn().
  return " { \"SocialUserId\": \"" + jsonEscaped(socialUserId) +
         "\",\"SocialType\":" + decimal(socialType) + " } ";
}

std::string Endpoints::socialSignIn(std::string_view socialUserId, std::int32_t socialType) const {
  return account("?ud=" + encodeComponent(socialSignInJson(socialUserId, socialType)));
}

std::string Endpoints::signIn(std::string_view email, std::string_view password) const {
  // The two values are encoded separately so that the literal "&p=" still divides them. A password
  // a&b goes out as a%26b and does not start a third parameter.
  return account("?u=" + encodeComponent(email) + "&p=" + encodeComponent(password));
}

std::string Endpoints::registration() const {
  return account("RS/{RR}");
}

// Shares the RS/ path with registration(); only the text in braces tells the two addresses apart.
std::string Endpoints::updateEmail() const {
  return account("RS/{USEL}");
}

std::string Endpoints::verifyEmail(std::string_view code) const {
  // Encoding keeps the code in one path segment: a/b becomes a%2Fb.
  return account("UV/" + encodeComponent(code));
}

std::string Endpoints::forgotPassword(std::string_view email) const {
  return account("UFP/" + encodeComponent(email) + "/");
}

std::string Endpoints::verifyAccessCode(std::string_view code) const {
  return account("VACFP/" + encodeComponent(code));
}

std::string Endpoints::changePassword() const {
  return account("CP/{CPR}");
}

std::string Endpoints::updateExamModule() const {
  return account("UEP/{UEPR}");
}

// --- Game controller ----------------------------------------------------------

std::string Endpoints::unlockLevel() const {
  return game("UL/{ULR}");
}

std::string Endpoints::startEndStage() const {
  return game("GCE/{CER}");
}

std::string Endpoints::startEndStageJson(std::int64_t userProfileId,
                                         std::int64_t relationGameLevelandStageId,
                                         std::int64_t catExamModuleId) {
  // The ids are written as bare JSON numbers here, unlike the quoted ids in examResultJson().
  return "{\"UserProfileId\": " + decimal(userProfileId) +
         ", \"RelationGameLevelandStageId\": " + decimal(relationGameLevelandStageId) +
         ", \"CatExamModuleId\": " + decimal(catExamModuleId) + " }";
}

std::string Endpoints::startExam(std::int64_t examScopeMainId, std::int64_t catExamModuleId,
                                 bool noLocalQuestions) const {
  // For example, scope 12, module 3 and no local questions give SE/12/3/1. Encoding leaves digits
  // and a minus sign as they are.
  return game("SE/" + encodeComponent(decimal(examScopeMainId)) + "/" +
              encodeComponent(decimal(catExamModuleId)) + "/" + (noLocalQuestions ? "1" : "0"));
}

std::string Endpoints::examAssessmentItem() const {
  return game("GEAI/{EAIR}");
}

std::string Endpoints::updateExamAttemptTime() const {
  return game("UEAT/{UEATR}");
}

std::string Endpoints::finishExam() const {
  return game("FE/{FER}");
}

std::string Endpoints::examResult() const {
  return game("GER/{ERR}");
}

std::string Endpoints::examResultJson(std::int64_t examAttemptId, std::int64_t catExamModuleId) {
  // The ids are written as JSON strings: attempt 5 and module 2 give "5" and "2" with their
  // quotes.
  return "{ \"ExamAttemptId\": \"" + decimal(examAttemptId) + "\",\"CatExamModuleId\":\"" +
         decimal(catExamModuleId) + "\" }";
}

std::string Endpoints::resultSummary() const {
  return game("GQS/{QSR}");
}

std::string Endpoints::resultSummaryJson(std::int64_t examAttemptId, std::int64_t catExamModuleId,
                                         std::int64_t examScopeCourseId) {
  return "{ \"ExamAttemptId\": \"" + decimal(examAttemptId) + "\",\"CatExamModuleId\":\"" +
         decimal(catExamModuleId) + "\",\"ExamScopeCourseId\":\"" + decimal(examScopeCourseId) +
         "\" }";
}

std::string Endpoints::questionDetail() const {
  return game("GQSD/{QSDR}");
}

std::string Endpoints::questionDetailJson(std::int64_t examAttemptId,
                                          std::int64_t nAssessmentItemId,
                                          std::int64_t catExamModuleId) {
  return "{ \"ExamAttemptId\": \"" + decimal(examAttemptId) + "\",\"nAssessmentItemId\": \"" +
         decimal(nAssessmentItemId) + "\", \"CatExamModuleId\":\"" + decimal(catExamModuleId) +
         "\" }";
}

std::string Endpoints::allAttempts() const {
  return game("GAA/{GAAR}");
}

std::string Endpoints::allAttemptsJson(std::int64_t relationGameLevelandStageId,
                                       std::int64_t catExamModuleId, std::int64_t userProfileId) {
  return "{ \"RelationGameLevelandStageId\": " + decimal(relationGameLevelandStageId) +
         " ,\"CatExamModuleId\":" + decimal(catExamModuleId) +
         ",\"UserProfileId\":" + decimal(userProfileId) + " }";
}

std::string Endpoints::recommendations() const {
  return game("GRS/{RR}");
}

std::string Endpoints::recommendationJson(std::int64_t examAttemptId, std::int64_t catExamModuleId,
                                          std::int64_t examScopeCourseId) {
  return "{ \"ExamAttemptId\": \"" + decimal(examAttemptId) + "\",\"CatExamModuleId\":\"" +
         decimal(catExamModuleId) + "\",\"ExamScopeCourseId\":\"" + decimal(examScopeCourseId) +
         "\"  }";
}

std::string Endpoints::questionOfTheDay(std::int64_t userProfileId) const {
  return game("GQOTD/" + encodeComponent(decimal(userProfileId)));
}

std::string Endpoints::saveQuestionOfTheDay() const {
  return game("SQOTD/{SQOTDR}");
}

// --- Content server -----------------------------------------------------------

std::string Endpoints::lessonVideo(std::string_view contentPath) const {
  // Only the file name travels: the content server keeps its own folders.
  const auto slash = contentPath.find_last_of("/\\");
  // Both slash kinds count, and the last one wins: a\b/c d.mp4 gives c d.mp4, sent as c%20d.mp4. A
  // path that ends in a slash gives an empty name.
  const std::string_view fileName =
      slash == std::string_view::npos ? contentPath : contentPath.substr(slash + 1);
  return address_.videoServerPath + encodeComponent(fileName) +
         "?accesscode=" + encodeComponent(address_.contentAccessCode);
}

}  // namespace zaviro::api
