#pragma once

// What another device of the same user does on the reference server, sent
// straight over HTTP: opening levels and stages, starting and finishing their
// exams. The client under test then finds it all through its synchronisation.

#include <httplib.h>

#include <stdexcept>
#include <string>

#include "api/Endpoints.h"
#include "wire/AccountRecords.h"
#include "wire/GameRecords.h"
#include "wire/JsonMapper.h"

namespace zaviro::stages::testing {

// The catalogue's record id of level `n` (1 to 30) of the subject stage `stage` (6 to 14).
inline std::int64_t levelId(int stage, int n) {
  return 1001 + (stage - 6) * 30 + (n - 1);
}

class ServerSide {
 public:
  ServerSide(const std::string& baseUrl, const std::string& email, const std::string& password)
      : client_(baseUrl.substr(0, baseUrl.size() - 1)) {
    const std::string path = "/user/?u=" + api::Endpoints::encodeComponent(email) +
                             "&p=" + api::Endpoints::encodeComponent(password);
    auto answer = client_.Get(path);
    if (answer && answer->has_header("X-Session-Token"))
      token_ = answer->get_header_value("X-Session-Token");
    auto user = read<wire::AuthenticationResponse>(answer);
    if (!user.UserLoginInfo) throw std::runtime_error("sign-in refused");
    profileId = user.UserLoginInfo->UserProfileId;
    loginId = user.UserLoginInfo->Id;
  }

  void chooseQudrat() {
    wire::UpdateModuleRequest r;
    r.UserLoginInfoId = loginId;
    r.CatExamModuleId = 2;
    post<wire::UpdateModuleResponse>("/user/UEP/{UEPR}", wire::toJson(r));
  }

  wire::UnlockLevelResponse openStage(std::int64_t id) {
    return post<wire::UnlockLevelResponse>("/Game/GCE/{CER}",
                                           api::Endpoints::startEndStageJson(profileId, id, 2));
  }
  wire::UnlockLevelResponse openLevel(std::int64_t id) {
    wire::UnLockLevelRequest r;
    r.UserProfileId = profileId;
    r.RelationGameLevelandStageId = id;
    r.CatExamModuleId = 2;
    return post<wire::UnlockLevelResponse>("/Game/UL/{ULR}", wire::toJson(r));
  }
  wire::UnlockLevelResponse start(std::int64_t scope) {
    return read<wire::UnlockLevelResponse>(
        client_.Get("/Game/SE/" + std::to_string(scope) + "/2/1", signature()));
  }
  void finish(std::int64_t attempt) {
    wire::FinishExamRequest r;
    r.ExamAttemptId = attempt;
    r.CatExamModuleId = 2;
    r.UserProfileId = profileId;
    post<wire::ServerResponse>("/Game/FE/{FER}", wire::toJson(r));
  }
  // Opens, starts and finishes a level (a stage when `stage`).
  void play(std::int64_t id, bool stage = false, bool finished = true) {
    const auto opened = stage ? openStage(id) : openLevel(id);
    if (opened.Reason != 2)
      throw std::runtime_error("open refused: " + std::to_string(opened.Reason));
    const auto started = start(opened.ExamScopeMainId);
    if (started.Reason != 2) throw std::runtime_error("start refused");
    if (finished) finish(started.ExamAttemptId);
  }

  std::int64_t profileId = 0;
  std::int64_t loginId = 0;

 private:
  template <typename T>
  static T read(const httplib::Result& result) {
    if (!result || result->status != 200) throw std::runtime_error("no answer");
    auto record = wire::fromJson<T>(result->body);
    if (!record) throw std::runtime_error("unreadable answer: " + result->body);
    return *record;
  }
  template <typename T>
  T post(const std::string& path, const std::string& body) {
    return read<T>(client_.Post(path, signature(), body, "application/json"));
  }

  // Every request carries the session of the sign-in, as the app's do.
  httplib::Headers signature() const {
    if (token_.empty()) return {};
    return {{"Authorization", "Bearer " + token_}};
  }

  httplib::Client client_;
  std::string token_;
};

}  // namespace zaviro::stages::testing
