#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Clock.h"
#include "Database.h"
#include "GuessLimiter.h"
#include "Outbox.h"
#include "PasswordHasher.h"
#include "ServerLog.h"
#include "Transaction.h"
#include "server/wire/AccountRecords.h"

namespace zaviro::devserver {

// The account controller: registration and verification, sign-in by password,
// by social identity and by a mailed code, password and e-mail changes, module
// choice. Passwords are kept only as hashes; an answer's Password field holds
// the password the request itself carried, or nothing.
class AccountService {
 public:
  struct Policy {
    std::int64_t verifyCodeSeconds = 24 * 3600;
    std::int64_t resetCodeSeconds = 30 * 60;
    std::int64_t resetGrantSeconds = 15 * 60;
    // Wrong passwords: free ones per account, then a delay that doubles
    // with each further one; the same per client address over all accounts.
    // A device that signed in to the account before is not held by the
    // account's delay, so strangers cannot lock the owner out.
    int passwordFailures = 10;
    std::int64_t passwordWindowSeconds = 60 * 60;
    std::int64_t passwordFirstDelaySeconds = 1;
    std::int64_t passwordMaxDelaySeconds = 15 * 60;
    int addressFailures = 10;
    // Wrong codes: per client address as above (codes name no account), and
    // a cap for all addresses together far above what one address reaches.
    int codeFailures = 10;
    std::int64_t codeWindowSeconds = 60 * 60;
    std::int64_t codeFirstDelaySeconds = 1;
    std::int64_t codeMaxDelaySeconds = 10 * 60;
    int codeFailuresAll = 1000;
    std::int64_t codeAllWindowSeconds = 10 * 60;
    int codeMails = 5;  // mails of one kind to one account per window
    std::int64_t codeMailWindowSeconds = 15 * 60;
  };

  // The parts of an account other services need.
  struct Account {
    std::int64_t loginId = 0;
    std::int64_t profileId = 0;
    std::int32_t module = 0;
    bool verified = false;
    std::int32_t authenticationType = 0;
    std::int32_t socialType = 0;
    std::string socialUserId;
  };

  AccountService(Database& db, PasswordHasher& hasher, Outbox& outbox, const Clock& clock,
                 ServerLog& log, Policy policy);

  // Who sends a sign-in: the client address and the device mark it carried
  // (given at an earlier sign-in of the account from that device, or empty).
  struct Caller {
    std::string address;
    std::string device;
  };
  // `newDevice` receives the device mark to hand back after a successful
  // sign-in that did not carry a valid one.
  wire::AuthenticationResponse signIn(std::string_view email, std::string_view password,
                                      const Caller& caller = {}, std::string* newDevice = nullptr);
  wire::AuthenticationResponse socialSignIn(std::string_view socialUserId, std::int32_t socialType);
  // "RS/{RR}": a new e-mail or social account, or the conversion of a social one.
  wire::RegistrationResponse registerAccount(const wire::RegistrationRequest& request);
  // "RS/{USEL}": the new address of the caller's own account while it waits
  // for its verification code (`loginId` is the signed request's).
  wire::RegistrationResponse changeEmail(const wire::RegistrationRequest& request,
                                         std::int64_t loginId);
  // On success `verified` (when given) names the account the code verified.
  wire::VerificationResponse verify(std::string_view code, const std::string& client,
                                    Account* verified = nullptr);
  wire::ForgotPasswordResponse forgotPassword(std::string_view email);
  wire::AuthenticationResponse codeSignIn(std::string_view code, const std::string& client);
  wire::ForgotPasswordResponse changePassword(const wire::ChangePasswordRequest& request);
  wire::UpdateModuleResponse updateModule(const wire::UpdateModuleRequest& request);

  // The key that codes and device marks are hashed under.
  void setCodeKey(std::string key) { codeKey_ = std::move(key); }

  // The demo account, made verified and without a module when its e-mail is
  // not registered yet.
  bool seedDemo(std::string_view email, std::string_view password, std::string& error);

  std::optional<Account> accountOfProfile(Transaction& tx, std::int64_t profileId);

 private:
  struct Row {
    std::int64_t loginId = 0;
    std::int64_t profileId = 0;
    std::string email;
    std::string passwordHash;
    std::string fullName;
    std::int32_t module = 0;
    std::int32_t gender = -1;
    bool verified = false;
    std::int32_t authenticationType = 0;
    std::int32_t socialType = 0;
    std::string socialUserId;
    std::optional<std::string> pendingHash;
    std::optional<std::string> pendingName;
  };
  struct Mail {
    std::string to, subject, body, purpose, code;
  };

  template <typename... Args>
  std::optional<Row> rowWhere(Transaction& tx, std::string_view condition, const Args&... args);
  std::optional<Row> byEmail(Transaction& tx, std::string_view email);
  std::optional<Row> byLogin(Transaction& tx, std::int64_t loginId);
  std::optional<Row> bySocial(Transaction& tx, std::string_view socialUserId, std::int32_t type);

  static wire::UserLoginInfo loginInfo(const Row& row, std::string_view password);
  static wire::UserProfile profile(const Row& row);

  // A fresh code of `purpose` for the login (older ones of that purpose go);
  // empty when the mail limit for this account is reached.
  std::string issueCode(Transaction& tx, std::int64_t loginId, int purpose,
                        std::int64_t lifetimeSeconds);
  std::optional<Mail> verificationMail(Transaction& tx, const Row& row, bool onlyIfNoneOpen);
  void deliver(const std::optional<Mail>& mail);
  // The open code of one of the purposes, or nullopt.
  std::optional<std::pair<std::int64_t, int>> findCode(Transaction& tx, std::string_view typed,
                                                       int purposeA, int purposeB);
  // Reserves a code check for the address; false when it must wait.
  bool beginCodeGuess(const std::string& client);
  void finishCodeGuess(const std::string& client, bool failed);
  // Devices and addresses that signed in to an account (by its lower-case
  // e-mail): a few of each, newest kept.
  bool knownDevice(const std::string& account, const std::string& device);
  bool knownAddress(const std::string& account, const std::string& address);
  void remember(const std::string& account, const std::string& address, const std::string& device);

  wire::RegistrationResponse convertSocialAccount(const wire::RegistrationRequest& request);

  Database& db_;
  PasswordHasher& hasher_;
  Outbox& outbox_;
  const Clock& clock_;
  ServerLog& log_;
  Policy policy_;
  std::string codeKey_;
  GuessLimiter passwordGuesses_;
  GuessLimiter addressGuesses_;
  GuessLimiter deviceGuesses_;
  GuessLimiter codeGuesses_;
  GuessLimiter allCodeGuesses_;
  GuessLimiter codeMails_;
  std::mutex knownMutex_;
  std::unordered_map<std::string, std::deque<std::string>> knownDevices_;  // keyed hashes
  std::unordered_map<std::string, std::deque<std::string>> knownAddresses_;
};

}  // namespace zaviro::devserver
