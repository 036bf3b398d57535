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
#include "SessionStore.h"
#include "Transaction.h"
#include "wire/AccountRecords.h"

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
    // Wrong codes: codes name no account, so they are counted per client
    // address. An address past its share is shed to a narrow lane that all
    // shed addresses share: the code space makes guessing hopeless at that
    // rate, and nobody else is ever refused a right code for it.
    int codeFailures = 10;
    std::int64_t codeWindowSeconds = 10 * 60;
    int shedCodeChecks = 20;  // wrong codes through the shared lane per window
    std::int64_t shedCodeWindowSeconds = 60;
    int codeMails = 5;  // mails of one kind to one account per window
    std::int64_t codeMailWindowSeconds = 15 * 60;
    int recipientMails = 8;  // mails to one address, whatever the account
    int clientMails = 20;    // mails caused by one client address
    std::int64_t mailWindowSeconds = 60 * 60;
    int registrations = 10;  // new accounts and conversions per client address
    std::int64_t registrationWindowSeconds = 60 * 60;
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
    bool converted = false;  // the code just turned a social account into an e-mail one
  };

  AccountService(Database& db, PasswordHasher& hasher, Outbox& outbox, const Clock& clock,
                 ServerLog& log, Policy policy);

  // Who sends a sign-in: the client address and the device mark it carried
  // (given at an earlier sign-in of the account from that device, or empty).
  struct Caller {
    std::string address;
    std::string device;
  };
  // What a successful sign-in leaves besides its answer.
  struct SignInNotes {
    std::string newDevice;     // the device mark to hand back, when none valid was carried
    bool opensSession = true;  // false: its session is good for the conversion's code alone
  };
  wire::AuthenticationResponse signIn(std::string_view email, std::string_view password,
                                      const Caller& caller = {}, SignInNotes* notes = nullptr);
  // A social account's sign-in, with the session it opens (`token`).
  wire::AuthenticationResponse socialSignIn(std::string_view socialUserId, std::int32_t socialType,
                                            SessionStore& sessions, std::string& token);
  // "RS/{RR}": a new e-mail or social account, or the conversion of a social one.
  // `emailClaim`: the e-mail the social network's proof carries ("" for none).
  wire::RegistrationResponse registerAccount(const wire::RegistrationRequest& request,
                                             const std::string& client = {},
                                             const std::string& emailClaim = {});
  // "RS/{USEL}": the new address of the caller's own account while it waits
  // for its verification code (`loginId` is the signed request's).
  wire::RegistrationResponse changeEmail(const wire::RegistrationRequest& request,
                                         std::int64_t loginId, const std::string& client = {});
  // On success `verified` (when given) names the account the code verified.
  // A conversion code counts only for the login whose pending password the
  // caller signed in with (`conversionLogin`, 0 for none).
  wire::VerificationResponse verify(std::string_view code, const std::string& client,
                                    Account* verified = nullptr, std::int64_t conversionLogin = 0);
  wire::ForgotPasswordResponse forgotPassword(std::string_view email,
                                              const std::string& client = {});
  wire::AuthenticationResponse codeSignIn(std::string_view code, const std::string& client);
  wire::ForgotPasswordResponse changePassword(const wire::ChangePasswordRequest& request);
  wire::UpdateModuleResponse updateModule(const wire::UpdateModuleRequest& request);

  // The key that codes and device marks are hashed under.
  void setCodeKey(std::string key) { codeKey_ = std::move(key); }
  // Guess and mail limits counted in the database, and the devices and
  // addresses that signed in to an account kept there, shared by every server
  // process on it (several processes on one PostgreSQL database).
  void shareLimitsIn(Database& db);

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

  static Row readRow(const Statement& s);
  static wire::UserLoginInfo loginInfo(const Row& row, std::string_view password);
  static wire::UserProfile profile(const Row& row);

  // A fresh code of `purpose` for the login (older ones of that purpose go);
  // empty when the mail limit for this account is reached.
  // Also empty when the recipient or the client address has had its share.
  std::string issueCode(Transaction& tx, std::int64_t loginId, int purpose,
                        std::int64_t lifetimeSeconds, const std::string& recipient,
                        const std::string& client);
  std::optional<Mail> verificationMail(Transaction& tx, const Row& row, bool onlyIfNoneOpen,
                                       const std::string& client);
  void deliver(const std::optional<Mail>& mail);
  // The open code of one of the purposes, or nullopt.
  std::optional<std::pair<std::int64_t, int>> findCode(Transaction& tx, std::string_view typed,
                                                       int purposeA, int purposeB);
  // Reserves a code check for the address: in its own share, in the shared
  // lane of shed addresses, or none (refused unchecked).
  enum class CodeLane { None, Own, Shed };
  CodeLane beginCodeGuess(const std::string& client);
  void finishCodeGuess(const std::string& client, CodeLane lane, bool failed);
  // Ends a code guess when it goes out of scope. Declared before the
  // request's transaction, it ends after it: the guess limiter's own
  // transaction never waits for a pool connection while this request still
  // holds one (enough such requests at once would hold every connection).
  struct CodeGuess {
    AccountService& service;
    const std::string& client;
    CodeLane lane;
    bool failed = false;
    ~CodeGuess() { service.finishCodeGuess(client, lane, failed); }
  };
  // Devices and addresses that signed in to an account (by its lower-case
  // e-mail): a few of each, newest kept.
  bool knownDevice(const std::string& account, const std::string& device);
  bool knownAddress(const std::string& account, const std::string& address);
  void remember(const std::string& account, const std::string& address, const std::string& device);

  wire::RegistrationResponse convertSocialAccount(const wire::RegistrationRequest& request,
                                                  const std::string& client);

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
  GuessLimiter shedCodeGuesses_;
  GuessLimiter codeMails_;
  GuessLimiter recipientMails_;
  GuessLimiter clientMails_;
  GuessLimiter registrations_;
  bool knownCaller(const std::string& account, int kind, const std::string& value);
  // The database that keeps the known devices and addresses when several
  // processes share it; otherwise they are kept here.
  Database* shared_ = nullptr;
  std::mutex knownMutex_;
  std::unordered_map<std::string, std::deque<std::string>> knownDevices_;  // keyed hashes
  std::unordered_map<std::string, std::deque<std::string>> knownAddresses_;
};

}  // namespace zaviro::devserver
