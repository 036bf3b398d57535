/*
 * Holds the accounts of the server: registration, password, social and code sign-in, e-mail
 * verification, password reset, and the conversion of a social account into an e-mail one. Account
 * rows are read with one fixed column list into a Row, from which the answers are built. Where a
 * slow password hash is needed, an account is first read in a short transaction, the hash runs
 * with none open, and writing methods then open a second one. Mailed codes are stored as keyed
 * hashes inside the caller's transaction, and their mails leave only after the commit. Guess and
 * mail limiters, together with the remembered devices and addresses, are shared by the methods and
 * can be moved into a database.
 */
#include "AccountService.h"

#include <algorithm>
#include <vector>

#include "Answers.h"
#include "EmailAddress.h"
#include "Secrets.h"

namespace zaviro::devserver {

namespace reasons = wire::Enumerations::WebRequestReasonList;
namespace auth = wire::Enumerations::UserAuthenticationType;

namespace {

// These numbers are stored in AccessCode.Purpose and are part of the mail limiter's key, so
// changing one would orphan the codes already stored under it.
constexpr int kVerifyEmail = 1;
constexpr int kResetPassword = 2;
constexpr int kConvertSocial = 3;

// Counted in bytes and checked before any hashing, so an oversized input never reaches the slow
// hash.
constexpr std::size_t kMaxPasswordBytes = 1024;
// Bytes, not letters: an Arabic letter takes two bytes in UTF-8, so a purely Arabic name may have
// about 100 letters.
constexpr std::size_t kMaxNameBytes = 200;

// The order here is the contract with readRow, which reads by position: Id is 0 and
// PendingFullName is 12. A new column belongs at the end, with a matching line there. The text
// stops after WHERE so that a condition can be appended.
constexpr std::string_view kColumns =
    "SELECT Id, UserProfileId, Email, PasswordHash, FullName, CatExamModuleId, Gender, "
    "IsVerified, AuthenticationType, SocialType, SocialUserId, PendingPasswordHash, "
    "PendingFullName FROM UserLogin WHERE ";

// Folds ASCII letters only, independent of the locale: 'Q' (81) becomes 81 - 65 + 97 = 113, 'q'.
// Bytes of multi-byte UTF-8 characters lie outside A to Z and pass through unchanged.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Whether a social registration's e-mail is one the network vouches for:
// its claim, or, for an identity without one, the app's placeholder of that
// very identity ("f_<id>@...").
bool socialEmailFits(const std::string& email, const std::string& socialUserId,
                     const std::string& claim) {
  // With a claim present the placeholder is no longer accepted: the address must equal the claim
  // apart from ASCII case and the blanks trimmed off the claim.
  if (!claim.empty()) return lower(email) == lower(EmailAddress::trimmed(claim));
  const std::string placeholder = "f_" + socialUserId + "@";
  return lower(email).rfind(lower(placeholder), 0) == 0;
}

}  // namespace

// The three password limiters share one window and one pair of delays; the address limiter has a
// failure count of its own, since many accounts may be tried from one address. The limiters are
// built from the parameter policy and not from the member policy_, so they do not depend on the
// order in which the members are declared.
AccountService::AccountService(Database& db, PasswordHasher& hasher, Outbox& outbox,
                               const Clock& clock, ServerLog& log, Policy policy)
    : db_(db),
      hasher_(hasher),
      outbox_(outbox),
      clock_(clock),
      log_(log),
      policy_(policy),
      passwordGuesses_({policy.passwordFailures, policy.passwordWindowSeconds,
                        policy.passwordFirstDelaySeconds, policy.passwordMaxDelaySeconds}),
      addressGuesses_({policy.addressFailures, policy.passwordWindowSeconds,
                       policy.passwordFirstDelaySeconds, policy.passwordMaxDelaySeconds}),
      deviceGuesses_({policy.passwordFailures, policy.passwordWindowSeconds,
                      policy.passwordFirstDelaySeconds, policy.passwordMaxDelaySeconds}),
      codeGuesses_(policy.codeFailures, policy.codeWindowSeconds),
      shedCodeGuesses_(policy.shedCodeChecks, policy.shedCodeWindowSeconds),
      codeMails_(policy.codeMails, policy.codeMailWindowSeconds),
      recipientMails_(policy.recipientMails, policy.mailWindowSeconds),
      clientMails_(policy.clientMails, policy.mailWindowSeconds),
      registrations_(policy.registrations, policy.registrationWindowSeconds) {}

// Runs the shared column list with the given condition and returns the first row. The condition is
// pasted into the SQL and must therefore be fixed text; values go in as bound args. An empty
// result can also stem from a failed query, which is why callers that must tell the two apart ask
// tx.ok() afterwards.
template <typename... Args>
std::optional<AccountService::Row> AccountService::rowWhere(Transaction& tx,
                                                            std::string_view condition,
                                                            const Args&... args) {
  const std::string sql = std::string(kColumns) + std::string(condition);
  Statement& s = tx.query(sql, args...);
  if (!s.next()) return std::nullopt;
  // Read before the reset, because the columns belong to the statement's current row.
  Row r = readRow(s);
  s.reset();
  return r;
}

// Reads by position in kColumns, so the two must change together. socialSignIn also uses it as the
// reader of its own query, which starts with the same list.
AccountService::Row AccountService::readRow(const Statement& s) {
  Row r;
  r.loginId = s.i64(0);
  r.profileId = s.i64(1);
  r.email = s.text(2);
  r.passwordHash = s.text(3);
  r.fullName = s.text(4);
  r.module = static_cast<std::int32_t>(s.i64(5));
  r.gender = static_cast<std::int32_t>(s.i64(6));
  r.verified = s.i64(7) != 0;
  r.authenticationType = static_cast<std::int32_t>(s.i64(8));
  r.socialType = static_cast<std::int32_t>(s.i64(9));
  r.socialUserId = s.text(10);
  // NULL means that no conversion is waiting. The optional stays empty then, and signIn tests it
  // before it checks a password against it.
  if (!s.isNull(11)) r.pendingHash = s.text(11);
  if (!s.isNull(12)) r.pendingName = s.text(12);
  return r;
}

// The address is bound as given, without lower(): whether case matters is left to the column's
// comparison. Callers trim it first.
std::optional<AccountService::Row> AccountService::byEmail(Transaction& tx,
                                                           std::string_view email) {
  return rowWhere(tx, "Email = ?", email);
}

std::optional<AccountService::Row> AccountService::byLogin(Transaction& tx, std::int64_t loginId) {
  return rowWhere(tx, "Id = ?", loginId);
}

std::optional<AccountService::Row> AccountService::bySocial(Transaction& tx,
                                                            std::string_view socialUserId,
                                                            std::int32_t type) {
  // The condition of the partial index UserLoginSocial, spelled out so the
  // lookup can use it: an empty social id names no account.
  return rowWhere(tx, "SocialUserId = ? AND SocialType = ? AND SocialUserId <> ''", socialUserId,
                  type);
}

// Looks up by profile id rather than login id. The last member of Account, which verify sets for a
// conversion, is not given here and takes its default.
std::optional<AccountService::Account> AccountService::accountOfProfile(Transaction& tx,
                                                                        std::int64_t profileId) {
  auto row = rowWhere(tx, "UserProfileId = ?", profileId);
  if (!row) return std::nullopt;
  return Account{row->loginId,     row->profileId,          row->module,
                 row->verified,    row->authenticationType, row->socialType,
                 row->socialUserId};
}

// The password is whatever the caller hands in: the one just typed or chosen, or an empty text
// when the sign-in used none. The stored hash is not copied into the answer.
wire::UserLoginInfo AccountService::loginInfo(const Row& row, std::string_view password) {
  wire::UserLoginInfo info;
  info.Id = row.loginId;
  info.UserProfileId = row.profileId;
  info.Password = std::string(password);
  info.FullName = row.fullName;
  info.Email = row.email;
  info.CatExamModuleId = row.module;
  info.Gender = row.gender;
  info.IsVerified = row.verified;
  info.AuthenticationType = row.authenticationType;
  info.SocialType = row.socialType;
  info.SocialUserId = row.socialUserId;
  return info;
}

wire::UserProfile AccountService::profile(const Row& row) {
  wire::UserProfile p;
  p.Id = row.profileId;
  p.ContactEmail = row.email;
  p.FullName = row.fullName;
  return p;
}

// Replaces the account's code of this purpose with a new one and returns its plain text, which
// exists only here and in the mail, since the table gets the hash. An empty result means that no
// code was issued, either because a limit was reached or because no unused code was found; callers
// then send nothing. The caller must commit before mailing, or the mailed code may not exist.
std::string AccountService::issueCode(Transaction& tx, std::int64_t loginId, int purpose,
                                      std::int64_t lifetimeSeconds, const std::string& recipient,
                                      const std::string& client) {
  // One count for each account and purpose: login 7 asking for a reset uses the key 7:2, so its
  // verification mails, under 7:1, are counted apart.
  const std::string mailKey = std::to_string(loginId) + ":" + std::to_string(purpose);
  // Folded so that spelling an address in other letter case does not open a fresh count for the
  // same mailbox.
  const std::string recipientKey = lower(recipient);
  const std::int64_t now = clock_.nowSeconds();
  // Per account and kind, per mailbox (an address can be moved from account
  // to account) and per client: nobody floods a mailbox by any route.
  if (codeMails_.blocked(mailKey, now) || recipientMails_.blocked(recipientKey, now) ||
      clientMails_.blocked(client, now)) {
    // Returning before the DELETE below leaves a code mailed earlier usable, so asking too often
    // does not take away the code the user already has.
    log_.line("code for login " + std::to_string(loginId) + " not sent: too many asked for");
    return {};
  }
  // These count mails, not failures.
  codeMails_.failed(mailKey, now);
  // The shares are used up before the code is stored, so a request that then fails to find a free
  // code still counts as a mail.
  recipientMails_.failed(recipientKey, now);
  clientMails_.failed(client, now);
  // At most one code is left for each account and purpose: a newer code makes the older mail
  // worthless.
  tx.exec("DELETE FROM AccessCode WHERE UserLoginId = ? AND Purpose = ?", loginId, purpose);
  // findCode learns the account from the hash alone, so two rows must not share one. A clash draws
  // a new code, up to eight times; the check covers all rows, expired ones and other purposes
  // included.
  for (int tries = 0; tries < 8; ++tries) {
    std::string code = Secrets::code();
    const std::string hash = Secrets::codeHash(codeKey_, Secrets::normaliseCode(code));
    if (tx.scalar("SELECT 1 FROM AccessCode WHERE CodeHash = ?", hash)) continue;
    tx.exec("INSERT INTO AccessCode(UserLoginId, Purpose, CodeHash, ExpiresAt) VALUES (?, ?, ?, ?)",
            loginId, purpose, hash, now + lifetimeSeconds);
    return code;
  }
  return {};
}

// Prepares the mail without sending it, so that the caller can commit the code first. With
// onlyIfNoneOpen an unexpired code suppresses a new one; sign-ins use this, because a new code
// would delete the one the user may be about to type. Registration and a change of address pass
// false.
std::optional<AccountService::Mail> AccountService::verificationMail(Transaction& tx,
                                                                     const Row& row,
                                                                     bool onlyIfNoneOpen,
                                                                     const std::string& client) {
  if (onlyIfNoneOpen &&
      tx.scalar("SELECT 1 FROM AccessCode WHERE UserLoginId = ? AND Purpose = ? AND ExpiresAt > ?",
                row.loginId, kVerifyEmail, clock_.nowSeconds()))
    return std::nullopt;
  const std::string code =
      issueCode(tx, row.loginId, kVerifyEmail, policy_.verifyCodeSeconds, row.email, client);
  if (code.empty()) return std::nullopt;
  // The text promises 24 hours in words while the real lifetime comes from
  // policy_.verifyCodeSeconds, so the two must be changed together.
  return Mail{row.email, "رمز التحقق من بريدك الإلكتروني",
              "مرحبًا " + row.fullName + "،\r\n\r\nرمز التحقق من بريدك الإلكتروني: " + code +
                  "\r\nأدخله في شاشة التحقق. تنتهي صلاحية الرمز بعد 24 ساعة.\r\n\r\n"
                  "إن لم تطلب هذا الرمز فتجاهل هذه الرسالة.",
              "verify-email", code};
}

// To be called after a successful commit. No mail is a normal case: the account is verified, a
// code is still open, or a limit was reached.
void AccountService::deliver(const std::optional<Mail>& mail) {
  if (mail) outbox_.send(mail->to, mail->subject, mail->body, mail->purpose, mail->code);
}

// Moves the limiters and the remembered callers into the given database, whose address is kept, so
// it must outlive this service. Callers remembered in memory until then are not copied, so this
// belongs before the first sign-in.
void AccountService::shareLimitsIn(Database& db) {
  shared_ = &db;
  // Each limiter needs a name of its own: two under one name would mix their counts, and a changed
  // name would start again from nothing.
  passwordGuesses_.storeIn(db, "password");
  addressGuesses_.storeIn(db, "address");
  deviceGuesses_.storeIn(db, "device");
  codeGuesses_.storeIn(db, "code");
  shedCodeGuesses_.storeIn(db, "code-shed");
  codeMails_.storeIn(db, "code-mail");
  recipientMails_.storeIn(db, "recipient-mail");
  clientMails_.storeIn(db, "client-mail");
  registrations_.storeIn(db, "registration");
}

// Reserves one code check and tells which count carries it. The caller's own share is tried first,
// then the common one; None means the code must not be looked up at all.
AccountService::CodeLane AccountService::beginCodeGuess(const std::string& client) {
  const std::int64_t now = clock_.nowSeconds();
  if (codeGuesses_.begin("client:" + client, now)) return CodeLane::Own;
  // Past its share the address is shed to the lane all shed addresses
  // share; everybody else keeps their own share untouched.
  if (shedCodeGuesses_.begin("shed", now)) return CodeLane::Shed;
  return CodeLane::None;
}

// Must get the same client and lane as beginCodeGuess, since together they name the reservation to
// settle. For None nothing was reserved and nothing is settled.
void AccountService::finishCodeGuess(const std::string& client, CodeLane lane, bool failed) {
  const std::int64_t now = clock_.nowSeconds();
  // A right code does not wipe the address's failures: whoever guesses
  // could otherwise reset them with a code of their own.
  const auto outcome = failed ? GuessLimiter::Outcome::Failed : GuessLimiter::Outcome::NotChecked;
  if (lane == CodeLane::Own) codeGuesses_.finish("client:" + client, now, outcome);
  if (lane == CodeLane::Shed) shedCodeGuesses_.finish("shed", now, outcome);
}

namespace {
// Applies to devices and addresses separately, so an account can have up to 16 of each.
constexpr std::size_t kKnownPerAccount = 16;
// These two are written to KnownCaller.Kind and must keep their values for stored rows to stay
// readable.
constexpr int kKnownDevice = 1;
constexpr int kKnownAddress = 2;

bool holds(const std::deque<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Drops the oldest entry when a seventeenth arrives. A value already present keeps its place, so
// the order is that of first use, not of last use.
void keep(std::deque<std::string>& list, const std::string& value) {
  if (value.empty() || holds(list, value)) return;
  list.push_back(value);
  if (list.size() > kKnownPerAccount) list.pop_front();
}
}  // namespace

// The database form of the lookup. It dereferences shared_, so callers test that for null first.
// The account is the lower-cased e-mail, as signIn passes it to remember.
bool AccountService::knownCaller(const std::string& account, int kind, const std::string& value) {
  Transaction tx(*shared_);
  return tx
      .scalar("SELECT 1 FROM KnownCaller WHERE Account = ? AND Kind = ? AND Value = ?", account,
              kind, value)
      .has_value();
}

// Devices are kept and compared only as keyed hashes, so neither the table nor the map contains
// the mark itself. A caller without a mark is never a known device.
bool AccountService::knownDevice(const std::string& account, const std::string& device) {
  if (device.empty()) return false;
  const std::string hashed = Secrets::codeHash(codeKey_, device);
  if (shared_ != nullptr) return knownCaller(account, kKnownDevice, hashed);
  // One mutex guards both maps, because remember changes them together.
  std::lock_guard lock(knownMutex_);
  auto it = knownDevices_.find(account);
  return it != knownDevices_.end() && holds(it->second, hashed);
}

// Addresses are stored as plain text, unlike devices, so the value is compared directly.
bool AccountService::knownAddress(const std::string& account, const std::string& address) {
  if (address.empty()) return false;
  if (shared_ != nullptr) return knownCaller(account, kKnownAddress, address);
  std::lock_guard lock(knownMutex_);
  auto it = knownAddresses_.find(account);
  return it != knownAddresses_.end() && holds(it->second, address);
}

// Records the address and device of a sign-in made with the account's own password. Later attempts
// from them are counted differently in signIn, so nothing weaker than that password may lead here.
void AccountService::remember(const std::string& account, const std::string& address,
                              const std::string& device) {
  // An empty mark stays empty instead of being hashed: a hash of nothing would pass the emptiness
  // checks below and be stored like a real device.
  const std::string hashed = device.empty() ? std::string() : Secrets::codeHash(codeKey_, device);
  if (shared_ != nullptr) {
    Transaction tx(*shared_);
    for (const auto& [kind, value] : {std::pair{kKnownAddress, address}, {kKnownDevice, hashed}}) {
      if (value.empty()) continue;
      // A known value keeps its row and its Seq, so repeated sign-ins neither add rows nor make an
      // entry younger.
      tx.exec(
          "INSERT INTO KnownCaller(Account, Kind, Value) VALUES (?, ?, ?) ON CONFLICT(Account, "
          "Kind, Value) DO NOTHING",
          account, kind, value);
      // Keeps the 16 rows with the highest Seq. OFFSET 16 lands on the seventeenth from the top:
      // with Seq 1 to 17 that is 1, and only row 1 goes. With 16 rows or fewer the subselect is
      // NULL, the comparison is not true, and nothing is deleted.
      tx.exec(
          "DELETE FROM KnownCaller WHERE Account = ?1 AND Kind = ?2 AND Seq <= (SELECT Seq FROM "
          "KnownCaller WHERE Account = ?1 AND Kind = ?2 ORDER BY Seq DESC LIMIT 1 OFFSET ?3)",
          account, kind, static_cast<std::int64_t>(kKnownPerAccount));
    }
    // The result is not passed on: if the commit fails, the sign-in still goes ahead and the
    // caller is simply not known next time.
    tx.commit();
    return;
  }
  std::lock_guard lock(knownMutex_);
  keep(knownAddresses_[account], address);
  keep(knownDevices_[account], hashed);
}

// Returns the login and purpose of an unexpired code without using it up; deleting it is the
// caller's part, in the same transaction. Two purposes are accepted, and a caller wanting one
// passes it twice. Empty means no match or a failed query, so callers check tx.ok().
std::optional<std::pair<std::int64_t, int>> AccountService::findCode(Transaction& tx,
                                                                     std::string_view typed,
                                                                     int purposeA, int purposeB) {
  const std::string normalised = Secrets::normaliseCode(typed);
  // Codes have eight characters once normalised; any other length cannot match and is spared the
  // query.
  if (normalised.size() != 8) return std::nullopt;
  // The expiry is exclusive: a code issued at second 1000 for 600 seconds is stored with 1600,
  // matches at 1599 and no longer at 1600.
  Statement& s = tx.query(
      "SELECT UserLoginId, Purpose FROM AccessCode WHERE CodeHash = ? AND ExpiresAt > ? "
      "AND Purpose IN (?, ?)",
      Secrets::codeHash(codeKey_, normalised), clock_.nowSeconds(), purposeA, purposeB);
  if (!s.next()) return std::nullopt;
  std::pair<std::int64_t, int> found{s.i64(0), static_cast<int>(s.i64(1))};
  s.reset();
  return found;
}

// Checks a password in four steps: reserve the limiters, read the account, run the slow check with
// no transaction open, then settle the reservations. An unknown e-mail, a wrong password and a
// reached limit give the same answer. A throw of PasswordHasher::Busy goes on to the caller after
// the reservations are released.
wire::AuthenticationResponse AccountService::signIn(std::string_view emailText,
                                                    std::string_view password, const Caller& caller,
                                                    SignInNotes* notes) {
  using Answer = wire::AuthenticationResponse;
  using Outcome = GuessLimiter::Outcome;
  const std::string email = EmailAddress::trimmed(emailText);
  if (email.empty() || password.empty()) return Answers::with<Answer>(reasons::EmptyParameters);
  // Answered like a wrong password, and before anything is reserved, since no password is checked.
  if (password.size() > kMaxPasswordBytes)
    return Answers::with<Answer>(reasons::InvalidEmailAddress);
  const std::string account = lower(email);
  const std::int64_t now = clock_.nowSeconds();

  // Every limiter that holds this attempt is reserved before the check and
  // told its outcome after it, so concurrent guesses are counted as they
  // run. A device of the account answers only to its own count; an address
  // that signed in before is spared the account's count, not its own.
  struct Held {
    GuessLimiter* limiter;
    std::string key;
    // False for the address count: a success on one account must not wipe the failures the same
    // address collected on others. settle turns the success into NotChecked there.
    bool clearsOnSuccess;
  };
  std::vector<Held> held;
  // Keeps the key with the limiter, because finish must name exactly what begin reserved. A
  // refusal adds nothing to held, but reservations made before it stay there for settle.
  auto reserve = [&](GuessLimiter& limiter, std::string key, bool clearsOnSuccess) {
    if (!limiter.begin(key, now)) return false;
    held.push_back({&limiter, std::move(key), clearsOnSuccess});
    return true;
  };
  // Has to run on each way out once something is reserved, or a reservation would stay open.
  // Clearing the list makes a second call harmless.
  auto settle = [&](Outcome outcome) {
    for (const auto& h : held)
      h.limiter->finish(
          h.key, now,
          outcome == Outcome::Succeeded && !h.clearsOnSuccess ? Outcome::NotChecked : outcome);
    held.clear();
  };
  const bool device = knownDevice(account, caller.device);
  // The order of evaluation matters. A known device reserves its own count and nothing else.
  // Otherwise the address is reserved first; if that fails, the account's count is not touched,
  // and if the address is known, the account's count is skipped. An unknown address needs both.
  const bool allowed =
      device ? reserve(deviceGuesses_, "device:" + Secrets::codeHash(codeKey_, caller.device), true)
             : reserve(addressGuesses_, "address:" + caller.address, false) &&
                   (knownAddress(account, caller.address) ||
                    reserve(passwordGuesses_, "email:" + account, true));
  if (!allowed) {
    // The address may have been reserved before the account's count refused. No password was
    // checked, so it is given back without counting as a failure.
    settle(Outcome::NotChecked);
    return Answers::with<Answer>(reasons::InvalidEmailAddress);
  }

  std::optional<Row> row;
  {
    // The inner block ends the transaction before the hash check, so the database is not held
    // while that slow work runs.
    Transaction tx(db_);
    row = byEmail(tx, email);
    // Asked before the empty row is read as an unknown e-mail: a database failure must neither
    // count as a guess nor look like a wrong password.
    if (!tx.ok()) {
      settle(Outcome::NotChecked);
      return Answers::with<Answer>(reasons::SQLException);
    }
  }
  bool right = false;
  bool pendingConversion = false;
  try {
    if (!row) {
      hasher_.verify(hasher_.decoyHash(), password);  // same time as for a known e-mail
    } else if (hasher_.verify(row->passwordHash, password)) {
      right = true;
    } else {
      // Tried only after the account's own password has failed, so if both are the same, the
      // ordinary sign-in wins and the pending conversion stays as it is.
      pendingConversion = row->pendingHash && hasher_.verify(*row->pendingHash, password);
    }
  } catch (const PasswordHasher::Busy&) {
    settle(Outcome::NotChecked);  // not a guess: the server was too busy to check
    throw;
  }
  if (!right && !pendingConversion) {
    settle(Outcome::Failed);
    return Answers::with<Answer>(reasons::InvalidEmailAddress);
  }
  settle(Outcome::Succeeded);
  // Only the account's own password makes a device known: a conversion
  // password can be set by anyone who names the e-mail.
  if (!pendingConversion) {
    // A device that brings a mark of its own (the app's installation key)
    // keeps it; one without gets a fresh one to keep as a cookie.
    const std::string mark = caller.device.empty() ? Secrets::randomToken() : caller.device;
    remember(account, caller.address, mark);
    // Reported only when the mark was made here, as the caller has to store it; without it the
    // next attempt from this device would not be recognised. Callers that pass no notes do not
    // learn the mark.
    if (notes != nullptr && caller.device.empty()) notes->newDevice = mark;
  }

  std::optional<Mail> mail;
  if (pendingConversion) {
    // The new password works only once the mailed code confirms the mailbox:
    // until then the account reads as an e-mail account waiting for it, and
    // the answer opens no session and tells nothing the request did not say
    // (anybody who names the e-mail can set a conversion password).
    row->authenticationType = auth::InApp;
    row->socialType = 0;
    row->socialUserId.clear();
    row->verified = false;
    row->module = 0;
    row->gender = -1;
    if (row->pendingName) row->fullName = *row->pendingName;
    if (notes != nullptr) notes->opensSession = false;
  } else if (!row->verified) {
    // An unverified account still signs in and gets success with IsVerified false. A new code is
    // issued only if none is open. This needs a transaction of its own, since the reading one has
    // ended.
    Transaction tx(db_);
    mail = verificationMail(tx, *row, true, caller.address);
    if (!tx.commit()) return Answers::with<Answer>(reasons::SQLException);
  }
  deliver(mail);
  Answer answer = Answers::success<Answer>();
  // Carries the password as the user typed it, not anything read from the account.
  answer.UserLoginInfo = loginInfo(*row, password);
  answer.UserProfile = profile(*row);
  return answer;
}

// Looks up a social identity and opens its session in one step through SessionStore. The token is
// written only on success and otherwise left as the caller had it.
wire::AuthenticationResponse AccountService::socialSignIn(std::string_view socialUserId,
                                                          std::int32_t socialType,
                                                          SessionStore& sessions,
                                                          std::string& token) {
  using Answer = wire::AuthenticationResponse;
  if (socialUserId.empty() || socialType <= 0)
    return Answers::with<Answer>(reasons::EmptyParameters);
  // Only a social account signs in so; the read and the session it opens
  // go to the database together. The condition of the partial index
  // UserLoginSocial is spelled out so the read can use it.
  static const std::string account =
      std::string(kColumns) +
      "SocialUserId = ? AND SocialType = ? AND SocialUserId <> '' AND AuthenticationType = ?";
  // Filled by the callback, so it means something only after found has been checked.
  Row row;
  const auto signedIn = sessions.signIn(
      account, [&](const Statement& s) { row = readRow(s); }, socialUserId, socialType,
      auth::Scoial);
  if (!signedIn.ok) return Answers::with<Answer>(reasons::SQLException);
  if (!signedIn.found) return Answers::with<Answer>(reasons::InvalidEmailAddress);
  token = signedIn.token;
  Answer answer = Answers::success<Answer>();
  answer.UserLoginInfo = loginInfo(row, "");
  answer.UserProfile = profile(row);
  return answer;
}

// Creates an e-mail or social account, or passes the request on as a conversion. The request is
// validated first, then the address is checked, the password hashed, and the address checked again
// in the transaction that writes. An e-mail account starts unverified with a mailed code; a social
// one is verified from the start.
wire::RegistrationResponse AccountService::registerAccount(const wire::RegistrationRequest& request,
                                                           const std::string& client,
                                                           const std::string& emailClaim) {
  using Answer = wire::RegistrationResponse;
  // Each registration costs a slow hash and may send a mail: a share per
  // client address.
  const std::int64_t now = clock_.nowSeconds();
  if (registrations_.blocked(client, now)) {
    log_.line("registration from " + client + " refused: too many from that address");
    return Answers::with<Answer>(reasons::Error);
  }
  // Counted before validation and before the branch, so conversions and requests refused further
  // down use up the client's share too.
  registrations_.failed(client, now);  // counts registrations, not failures
  if (request.UpdateSocailAccountPrifileInfo) return convertSocialAccount(request, client);

  const std::string email = EmailAddress::trimmed(request.Email);
  const std::string name = EmailAddress::trimmed(request.FullName);
  // Decides several later steps: which fields are required, whose password is hashed, and whether
  // a code is mailed. Values other than the two known types are refused just below.
  const bool social = request.AuthenticationType == auth::Scoial;
  if (request.AuthenticationType != auth::InApp && !social)
    return Answers::with<Answer>(reasons::EmptyParameters);
  if (email.empty() || name.empty()) return Answers::with<Answer>(reasons::EmptyParameters);
  if (social && (request.SocialUserId.empty() || request.SocialType <= 0))
    return Answers::with<Answer>(reasons::EmptyParameters);
  if (!social && request.Password.empty()) return Answers::with<Answer>(reasons::EmptyParameters);
  if (request.Password.size() > kMaxPasswordBytes || name.size() > kMaxNameBytes)
    return Answers::with<Answer>(reasons::Error);
  if (!EmailAddress::plausible(email)) return Answers::with<Answer>(reasons::InvalidEmailAddress);
  if (!EmailAddress::displayable(name)) return Answers::with<Answer>(reasons::Error);
  // A social account is verified at once, so its e-mail must be the one the
  // network vouches for; an identity without one gets only its placeholder.
  if (social && !socialEmailFits(email, request.SocialUserId, emailClaim))
    return Answers::with<Answer>(reasons::InvalidEmailAddress);

  // The e-mail is looked up before the slow hash: a taken address costs no
  // hash. Looked up again in the writing transaction, so that two at once
  // cannot both register it.
  auto taken = [&](Transaction& tx) -> std::optional<Answer> {
    auto existing = byEmail(tx, email);
    if (!existing && social) existing = bySocial(tx, request.SocialUserId, request.SocialType);
    if (!existing) return std::nullopt;
    // Which kind of account holds it, so the app can offer the conversion;
    // not its id.
    Answer answer = Answers::with<Answer>(reasons::RecordAlreadyExist);
    answer.ExistingUserAuthenticationType = existing->authenticationType;
    answer.ExistingUserSocialType = existing->socialType;
    return answer;
  };
  {
    Transaction tx(db_);
    if (auto answer = taken(tx)) return *answer;
    // An empty result from taken may also be a failed read, so this check has to come before the
    // hash is paid for.
    if (!tx.ok()) return Answers::with<Answer>(reasons::SQLException);
  }

  // A social account never keeps the password the app sends (a shipped
  // default): it gets one of its own, handed back once.
  const std::string password = social ? Secrets::randomPassword() : request.Password;
  auto hash = hasher_.hash(password);
  if (!hash) return Answers::with<Answer>(reasons::Error);

  // Profile, login and verification code are written in one transaction, so a failure leaves no
  // login without its profile and no code without its account.
  Transaction tx(db_);
  if (auto answer = taken(tx)) return *answer;
  const std::int64_t profileId =
      tx.scalar("INSERT INTO UserProfile(FullName, CreatedAt) VALUES (?, ?) RETURNING Id", name,
                now)
          .value_or(0);
  // The module is left to the column's default. E-mail accounts get SocialType 0 and an empty
  // SocialUserId, which bySocial excludes, so they can never be found as a social account.
  const std::int64_t loginId =
      tx.scalar(
            "INSERT INTO UserLogin(UserProfileId, Email, PasswordHash, FullName, Gender, "
            "IsVerified, AuthenticationType, SocialType, SocialUserId) VALUES (?, ?, ?, ?, ?, ?, ?, "
            "?, ?) RETURNING Id",
            profileId, email, *hash, name, request.Gender, social ? 1 : 0,
            social ? auth::Scoial : auth::InApp, social ? request.SocialType : 0,
            social ? request.SocialUserId : std::string())
          .value_or(0);
  std::optional<Mail> mail;
  if (!social) {
    // An e-mail account is verified by its mailbox, whatever the request says.
    auto row = byLogin(tx, loginId);
    if (row) mail = verificationMail(tx, *row, false, client);
  }
  if (!tx.commit()) return Answers::with<Answer>(reasons::SQLException);
  deliver(mail);
  Answer answer = Answers::success<Answer>();
  answer.UserProfileId = profileId;
  // The only time this password is given out; afterwards the account has only its hash.
  if (social) answer.PasswordToUseForSocialLogin = password;
  return answer;
}

// Stores a new password beside the old one and mails a code to the account's address. Until verify
// receives that code, the account stays a social one and its social sign-in goes on working.
wire::RegistrationResponse AccountService::convertSocialAccount(
    const wire::RegistrationRequest& request, const std::string& client) {
  using Answer = wire::RegistrationResponse;
  const std::string email = EmailAddress::trimmed(request.Email);
  const std::string name = EmailAddress::trimmed(request.FullName);
  if (email.empty() || request.Password.empty() || name.empty())
    return Answers::with<Answer>(reasons::EmptyParameters);
  if (request.Password.size() > kMaxPasswordBytes || name.size() > kMaxNameBytes ||
      !EmailAddress::displayable(name))
    return Answers::with<Answer>(reasons::Error);
  // Only a social account is converted, and that is known before the slow
  // hash; the writing transaction looks again.
  auto refusal = [&](const std::optional<Row>& row) -> std::optional<Answer> {
    if (!row) return Answers::with<Answer>(reasons::Error);
    if (row->authenticationType == auth::Scoial) return std::nullopt;
    Answer answer = Answers::with<Answer>(reasons::RecordAlreadyExist);
    answer.ExistingUserAuthenticationType = row->authenticationType;
    return answer;
  };
  {
    Transaction tx(db_);
    auto row = byEmail(tx, email);
    // Must come before refusal: a failed read also gives an empty row and would otherwise be
    // answered as an unknown account.
    if (!tx.ok()) return Answers::with<Answer>(reasons::SQLException);
    if (auto answer = refusal(row)) return *answer;
  }
  auto hash = hasher_.hash(request.Password);
  if (!hash) return Answers::with<Answer>(reasons::Error);

  Transaction tx(db_);
  auto row = byEmail(tx, email);
  if (!tx.ok()) return Answers::with<Answer>(reasons::SQLException);
  if (auto answer = refusal(row)) return *answer;
  // Anyone can name an e-mail: the new password waits until the owner of the
  // mailbox confirms it with the mailed code.
  tx.exec("UPDATE UserLogin SET PendingPasswordHash = ?, PendingFullName = ? WHERE Id = ?", *hash,
          name, row->loginId);
  const std::string code =
      issueCode(tx, row->loginId, kConvertSocial, policy_.verifyCodeSeconds, row->email, client);
  if (!tx.commit()) return Answers::with<Answer>(reasons::SQLException);
  // No code means no mail, yet the answer below is still success, so it does not tell whether a
  // mail went out.
  if (!code.empty())
    outbox_.send(row->email, "تأكيد تحويل حسابك إلى حساب بالبريد الإلكتروني",
                 "مرحبًا " + name +
                     "،\r\n\r\nطُلب تحويل حسابك المرتبط بشبكة اجتماعية إلى حساب بالبريد "
                     "الإلكتروني وكلمة مرور.\r\nرمز التأكيد: " +
                     code +
                     "\r\nأدخله في شاشة التحقق بعد تسجيل الدخول بكلمة المرور الجديدة.\r\n\r\n"
                     "إن لم تطلب ذلك فتجاهل هذه الرسالة، ويبقى حسابك كما هو.",
                 "convert-account", code);
  return Answers::success<Answer>();
}

// Moves an unverified e-mail account to another address and mails a new code there. The account is
// the loginId the caller passes in, not one named in the request.
wire::RegistrationResponse AccountService::changeEmail(const wire::RegistrationRequest& request,
                                                       std::int64_t loginId,
                                                       const std::string& client) {
  using Answer = wire::RegistrationResponse;
  const std::string email = EmailAddress::trimmed(request.Email);
  const std::string name = EmailAddress::trimmed(request.FullName);
  if (email.empty() || name.empty()) return Answers::with<Answer>(reasons::EmptyParameters);
  if (!EmailAddress::plausible(email)) return Answers::with<Answer>(reasons::InvalidEmailAddress);
  if (name.size() > kMaxNameBytes || !EmailAddress::displayable(name))
    return Answers::with<Answer>(reasons::Error);

  Transaction tx(db_);
  auto own = byLogin(tx, loginId);
  if (!tx.ok()) return Answers::with<Answer>(reasons::SQLException);
  // Only an e-mail account still waiting for its code may move its address.
  if (!own || own->verified || own->authenticationType != auth::InApp)
    return Answers::with<Answer>(reasons::Error);
  // The account itself may be the holder: entering the same address again is allowed and serves to
  // ask for another code.
  if (auto holder = byEmail(tx, email); holder && holder->loginId != own->loginId) {
    Answer answer = Answers::with<Answer>(reasons::RecordAlreadyExist);
    answer.ExistingUserAuthenticationType = holder->authenticationType;
    answer.ExistingUserSocialType = holder->socialType;
    return answer;
  }
  tx.exec("UPDATE UserLogin SET Email = ? WHERE Id = ?", email, own->loginId);
  std::optional<Mail> mail;
  // The row must be read again after the UPDATE: own still has the former address, and the code
  // would be mailed there.
  if (auto row = byLogin(tx, own->loginId)) mail = verificationMail(tx, *row, false, client);
  if (!tx.commit()) return Answers::with<Answer>(reasons::SQLException);
  deliver(mail);
  return Answers::success<Answer>();
}

// Accepts a verification or a conversion code and applies what it stands for. conversionLogin is
// the login allowed to confirm a conversion and matters for that purpose only. If verified is not
// null, it receives the account as it stands after the commit.
wire::VerificationResponse AccountService::verify(std::string_view code, const std::string& client,
                                                  Account* verified, std::int64_t conversionLogin) {
  using Answer = wire::VerificationResponse;
  // Checked before a lane is taken, so an empty input does not cost a guess.
  if (Secrets::normaliseCode(code).empty()) return Answers::with<Answer>(reasons::EmptyParameters);
  // A wrong code answers Error: the verification screen reads that as a
  // wrong code.
  const CodeLane lane = beginCodeGuess(client);
  if (lane == CodeLane::None) return Answers::with<Answer>(reasons::Error);
  CodeGuess guess{*this, client, lane};
  Transaction tx(db_);
  auto found = findCode(tx, code, kVerifyEmail, kConvertSocial);
  // Only a lookup that worked and found nothing counts as a wrong guess; a database failure must
  // not use up the client's share.
  guess.failed = tx.ok() && !found;
  if (!tx.ok()) return Answers::with<Answer>(reasons::SQLException);
  if (!found) return Answers::with<Answer>(reasons::Error);
  const auto [loginId, purpose] = *found;
  // Whoever set the pending password must be the one confirming it: a
  // stranger's conversion cannot ride on the owner typing the mailed code.
  if (purpose == kConvertSocial && loginId != conversionLogin)
    return Answers::with<Answer>(reasons::Error);
  if (purpose == kConvertSocial) {
    // The right-hand sides of an UPDATE see the row as it was, so the pending hash is copied
    // before the same statement clears it. The last condition keeps a missing pending hash from
    // overwriting the password with NULL. Clearing SocialUserId ends the social sign-in.
    tx.exec(
        "UPDATE UserLogin SET PasswordHash = PendingPasswordHash, FullName = COALESCE("
        "PendingFullName, FullName), AuthenticationType = ?, SocialType = 0, SocialUserId = '', "
        "IsVerified = 1, PendingPasswordHash = NULL, PendingFullName = NULL WHERE Id = ? AND "
        "PendingPasswordHash IS NOT NULL",
        auth::InApp, loginId);
    // Has to follow the update above, as it copies the name from the login row into the profile.
    tx.exec(
        "UPDATE UserProfile SET FullName = (SELECT FullName FROM UserLogin WHERE Id = ?) WHERE Id "
        "= (SELECT UserProfileId FROM UserLogin WHERE Id = ?)",
        loginId, loginId);
  } else {
    tx.exec("UPDATE UserLogin SET IsVerified = 1 WHERE Id = ?", loginId);
  }
  // Makes the code usable once. Both purposes go, because either way the account is now verified
  // and an open verification code has no further use.
  tx.exec("DELETE FROM AccessCode WHERE UserLoginId = ? AND Purpose IN (?, ?)", loginId,
          kVerifyEmail, kConvertSocial);
  auto row = byLogin(tx, loginId);
  if (!tx.commit() || !row) return Answers::with<Answer>(reasons::SQLException);
  // The literal true matches both branches above, each of which sets IsVerified. The last member
  // tells the caller that this was a conversion and not a plain verification.
  if (verified != nullptr)
    *verified = Account{row->loginId,
                        row->profileId,
                        row->module,
                        true,
                        row->authenticationType,
                        row->socialType,
                        row->socialUserId,
                        purpose == kConvertSocial};
  return Answers::success<Answer>();
}

// Mails a reset code for codeSignIn. Social accounts are refused, since their owner did not choose
// the password stored for them.
wire::ForgotPasswordResponse AccountService::forgotPassword(std::string_view emailText,
                                                            const std::string& client) {
  using Answer = wire::ForgotPasswordResponse;
  const std::string email = EmailAddress::trimmed(emailText);
  if (email.empty()) return Answers::with<Answer>(reasons::EmptyParameters);
  if (!EmailAddress::plausible(email)) return Answers::with<Answer>(reasons::InvalidEmailAddress);
  Transaction tx(db_);
  auto row = byEmail(tx, email);
  if (!tx.ok()) return Answers::with<Answer>(reasons::SQLException);
  if (!row) return Answers::with<Answer>(reasons::InvalidEmailAddress);
  if (row->authenticationType == auth::Scoial)
    return Answers::with<Answer>(reasons::SocialUserCannotUseForgotPassword);
  const std::string code =
      issueCode(tx, row->loginId, kResetPassword, policy_.resetCodeSeconds, row->email, client);
  if (!tx.commit()) return Answers::with<Answer>(reasons::SQLException);
  // Nothing is sent when a mail limit stopped the code, and the answer stays the same. The text
  // names 30 minutes in words, so it has to follow any change of policy_.resetCodeSeconds.
  if (!code.empty())
    outbox_.send(row->email, "رمز استعادة كلمة المرور",
                 "مرحبًا " + row->fullName + "،\r\n\r\nرمز الدخول لاستعادة كلمة المرور: " + code +
                     "\r\nأدخله في شاشة الرمز ثم اختر كلمة مرور جديدة. تنتهي صلاحية الرمز بعد 30 "
                     "دقيقة ولا يُستخدم إلا مرة واحدة.\r\n\r\n"
                     "إن لم تطلب هذا الرمز فتجاهل هذه الرسالة، وتبقى كلمة مرورك كما هي.",
                 "reset-password", code);
  // The answer carries no account data: anybody may ask for any e-mail.
  return Answers::success<Answer>();
}

// Exchanges a mailed reset code for a short-lived grant, which lets changePassword skip the old
// password. The code, the grant and a possible verification mail's code are committed together. It
// does not mark the account as verified.
wire::AuthenticationResponse AccountService::codeSignIn(std::string_view code,
                                                        const std::string& client) {
  using Answer = wire::AuthenticationResponse;
  if (Secrets::normaliseCode(code).empty()) return Answers::with<Answer>(reasons::EmptyParameters);
  const CodeLane lane = beginCodeGuess(client);
  if (lane == CodeLane::None) return Answers::with<Answer>(reasons::InvalidAccessCode);
  CodeGuess guess{*this, client, lane};
  Transaction tx(db_);
  auto found = findCode(tx, code, kResetPassword, kResetPassword);
  guess.failed = tx.ok() && !found;
  if (!tx.ok()) return Answers::with<Answer>(reasons::SQLException);
  if (!found) return Answers::with<Answer>(reasons::InvalidAccessCode);
  const std::int64_t loginId = found->first;
  tx.exec("DELETE FROM AccessCode WHERE UserLoginId = ? AND Purpose = ?", loginId, kResetPassword);
  // One grant for each login: another code sign-in renews its expiry instead of adding a row. The
  // ON CONFLICT clause needs UserLoginId to be unique.
  tx.exec(
      "INSERT INTO PasswordResetGrant(UserLoginId, ExpiresAt) VALUES (?, ?) ON "
      "CONFLICT(UserLoginId) DO UPDATE SET ExpiresAt = excluded.ExpiresAt",
      loginId, clock_.nowSeconds() + policy_.resetGrantSeconds);
  auto row = byLogin(tx, loginId);
  // The empty row alone does not tell why, so tx.ok() separates a missing account from a failed
  // read. Returning here skips the commit, so the grant is not kept.
  if (!row) return Answers::with<Answer>(tx.ok() ? reasons::Error : reasons::SQLException);
  std::optional<Mail> mail;
  if (!row->verified) mail = verificationMail(tx, *row, true, client);
  if (!tx.commit()) return Answers::with<Answer>(reasons::SQLException);
  deliver(mail);
  Answer answer = Answers::success<Answer>();
  // The password is left empty: the user signed in with a code, and only a hash is stored.
  answer.UserLoginInfo = loginInfo(*row, "");
  answer.UserProfile = profile(*row);
  return answer;
}

// Replaces the password after one of two proofs: the old password when CheckOldPassword is set,
// otherwise an unexpired grant left by codeSignIn. Both the check and the new hash are slow and
// run between the reading and the writing transaction.
wire::ForgotPasswordResponse AccountService::changePassword(
    const wire::ChangePasswordRequest& request) {
  using Answer = wire::ForgotPasswordResponse;
  if (request.UserLoginInfoId <= 0 || request.NewPassword.empty())
    return Answers::with<Answer>(reasons::EmptyParameters);
  if (request.NewPassword.size() > kMaxPasswordBytes) return Answers::with<Answer>(reasons::Error);
  std::optional<Row> row;
  bool granted = false;
  {
    Transaction tx(db_);
    row = byLogin(tx, request.UserLoginInfoId);
    // Read in the same transaction as the account. The expiry is exclusive here too: a grant that
    // ends at this very second no longer counts.
    granted = tx.scalar("SELECT 1 FROM PasswordResetGrant WHERE UserLoginId = ? AND ExpiresAt > ?",
                        request.UserLoginInfoId, clock_.nowSeconds())
                  .has_value();
    if (!tx.ok()) return Answers::with<Answer>(reasons::SQLException);
  }
  if (!row) return Answers::with<Answer>(reasons::Error);
  if (request.CheckOldPassword) {
    // Uses the limiter of signIn, but under a login: key instead of an email: key, so the two are
    // counted apart.
    const std::string key = "login:" + std::to_string(row->loginId);
    const std::int64_t now = clock_.nowSeconds();
    if (!passwordGuesses_.begin(key, now))
      return Answers::with<Answer>(reasons::InvalidOldPassword);
    bool right = false;
    try {
      right = hasher_.verify(row->passwordHash, request.OldPassword);
    } catch (const PasswordHasher::Busy&) {
      // The reservation is returned as not checked before the exception goes on; a busy server
      // must not cost the user an attempt.
      passwordGuesses_.finish(key, now, GuessLimiter::Outcome::NotChecked);
      throw;
    }
    passwordGuesses_.finish(
        key, now, right ? GuessLimiter::Outcome::Succeeded : GuessLimiter::Outcome::Failed);
    if (!right) return Answers::with<Answer>(reasons::InvalidOldPassword);
  } else if (!granted) {
    // Without the old password only a fresh code sign-in allows a change.
    return Answers::with<Answer>(reasons::Error);
  }
  auto hash = hasher_.hash(request.NewPassword);
  if (!hash) return Answers::with<Answer>(reasons::Error);
  Transaction tx(db_);
  tx.exec("UPDATE UserLogin SET PasswordHash = ? WHERE Id = ?", *hash, row->loginId);
  // Deleted together with the update, so a grant allows one change only. An open reset code goes
  // too, even after a change made with the old password, so an older mail cannot be used to start
  // another reset.
  tx.exec("DELETE FROM PasswordResetGrant WHERE UserLoginId = ?", row->loginId);
  tx.exec("DELETE FROM AccessCode WHERE UserLoginId = ? AND Purpose = ?", row->loginId,
          kResetPassword);
  auto updated = byLogin(tx, row->loginId);
  if (!tx.commit() || !updated) return Answers::with<Answer>(reasons::SQLException);
  Answer answer = Answers::success<Answer>();
  // Built from the row read after the update and carrying the new password just as the request
  // gave it.
  answer.UserLoginInfo = loginInfo(*updated, request.NewPassword);
  answer.UserProfile = profile(*updated);
  return answer;
}

// Stores the chosen exam module. Module 0 stands for none chosen and counts as a missing
// parameter, while another unknown value gets an answer of its own.
wire::UpdateModuleResponse AccountService::updateModule(const wire::UpdateModuleRequest& request) {
  using Answer = wire::UpdateModuleResponse;
  namespace modules = wire::Enumerations::CatModules;
  if (request.UserLoginInfoId <= 0 || request.CatExamModuleId == 0)
    return Answers::with<Answer>(reasons::EmptyParameters);
  if (request.CatExamModuleId != modules::TAHSILI && request.CatExamModuleId != modules::QUDRAT)
    return Answers::with<Answer>(reasons::InvalidExamModuleId);
  Transaction tx(db_);
  const int changed = tx.exec("UPDATE UserLogin SET CatExamModuleId = ? WHERE Id = ?",
                              request.CatExamModuleId, request.UserLoginInfoId);
  if (!tx.ok()) return Answers::with<Answer>(reasons::SQLException);
  // No row matched, so the login id does not exist. A failed statement has already been answered
  // above and is not mistaken for this.
  if (changed == 0) return Answers::with<Answer>(reasons::Error);
  if (!tx.commit()) return Answers::with<Answer>(reasons::SQLException);
  return Answers::success<Answer>();
}

// Makes sure the demo account exists and may be called on each start. Returns false with error
// filled in on failure; on success error is left as it was.
bool AccountService::seedDemo(std::string_view emailText, std::string_view password,
                              std::string& error) {
  const std::string email = EmailAddress::trimmed(emailText);
  if (!EmailAddress::plausible(email) || password.empty()) {
    error = "the demo account needs an e-mail address and a password";
    return false;
  }
  {
    Transaction tx(db_);
    // An existing account is left exactly as it is, even if the given password differs from its
    // own.
    if (byEmail(tx, email)) return true;
    if (!tx.ok()) {
      error = tx.error();
      return false;
    }
  }
  auto hash = hasher_.hash(password);
  if (!hash) {
    error = "cannot hash the demo password";
    return false;
  }
  Transaction tx(db_);
  const std::int64_t profileId =
      tx.scalar("INSERT INTO UserProfile(FullName, CreatedAt) VALUES (?, ?) RETURNING Id",
                "حساب تجريبي", clock_.nowSeconds())
          .value_or(0);
  // IsVerified is written as 1, so no code is issued and no mail is sent. Social fields and module
  // are left to the column defaults.
  tx.exec(
      "INSERT INTO UserLogin(UserProfileId, Email, PasswordHash, FullName, IsVerified, "
      "AuthenticationType) VALUES (?, ?, ?, ?, 1, ?)",
      profileId, email, *hash, "حساب تجريبي", auth::InApp);
  if (!tx.commit()) {
    error = tx.error();
    return false;
  }
  log_.line("demo account " + email + " made (verified, no module chosen)");
  return true;
}

}  // namespace zaviro::devserver
