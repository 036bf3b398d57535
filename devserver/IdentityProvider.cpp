/*
 * Runs a small sign-in provider with Google and Facebook accounts: an authorization-code flow with
 * PKCE that ends in an access token, plus an Ed25519-signed ID token for Google. authorize shows
 * the account choices, consent turns the chosen one into a single-use code on the loopback
 * redirect, token trades that code and its verifier for tokens, and userInfo and proves check
 * those tokens afterwards. Codes and access tokens live in the database when db_ is set, otherwise
 * in maps guarded by mutex_. prepare has to succeed before an ID token is signed or checked, since
 * it fills both halves of the key pair.
 */
#include "IdentityProvider.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <boost/describe.hpp>
#include <boost/json.hpp>
#include <cctype>
#include <fstream>
#include <iterator>

#include "HtmlText.h"
#include "Secrets.h"
#include "Transaction.h"
#include "wire/JsonMapper.h"
#include "wire/PercentEncoding.h"

namespace zaviro::devserver {

namespace {

// Codes and access tokens are kept under a hash, as session tokens are.
std::string hashOf(std::string_view token) {
  // The default digest is 32 bytes, so the result is 64 hex characters, and the buffer holds one
  // more for the zero that sodium_bin2hex writes. No key goes in: equal tokens give equal text,
  // which is what lets the database find a row by its hash.
  unsigned char out[crypto_generichash_BYTES];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(token.data()),
                     token.size(), nullptr, 0);
  char hex[sizeof out * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, out, sizeof out);
  return hex;
}

}  // namespace

namespace {

// The payload of an ID token: idTokenFor fills it and proves reads it back. iat and exp are in
// seconds of the same clock that proves later compares exp with.
struct IdClaims {
  std::string iss;
  std::string aud;
  std::string sub;
  std::string email;
  std::string name;
  std::int64_t iat = 0;
  std::int64_t exp = 0;
};
// Boost.Describe knows just the members listed here, so a new claim has to be added to this list
// as well as to the struct.
BOOST_DESCRIBE_STRUCT(IdClaims, (), (iss, aud, sub, email, name, iat, exp))

std::string json(std::string_view text) {
  // The result carries its own quotes and escapes, so callers splice it into a JSON body as it is.
  return boost::json::serialize(boost::json::string(text));
}

// Only the program's own loopback listener may receive a code: a real port,
// a path of plain visible characters, and none of this server's own paths.
bool isLoopback(std::string_view uri) {
  // The prefix runs up to the colon, so a URI without an explicit port fails, and so do
  // "localhost" and https.
  constexpr std::string_view prefix = "http://127.0.0.1:";
  if (uri.substr(0, prefix.size()) != prefix) return false;
  std::size_t i = prefix.size();
  const std::size_t digits = i;
  int port = 0;
  // At most five digits are read, which keeps port far from overflow. With ":123456" the loop
  // stops at 12345, and the leftover "6" then fails the test for '/' below.
  while (i < uri.size() && std::isdigit(static_cast<unsigned char>(uri[i])) && i - digits < 5)
    port = port * 10 + (uri[i++] - '0');
  if (i == digits || port < 1 || port > 65535) return false;
  // Host and port alone are enough; a path is optional.
  if (i == uri.size()) return true;
  if (uri[i] != '/') return false;
  const std::string_view path = uri.substr(i);
  for (char c : path) {
    const auto u = static_cast<unsigned char>(c);
    // Spaces, control characters, DEL and bytes above ASCII are refused. That also keeps line
    // breaks out of the Location that is later built from this URI.
    if (u <= 0x20 || u >= 0x7F) return false;
  }
  // A prefix counts only when the path ends there or goes on with '/', '?' or '#': "/user",
  // "/user/1" and "/user?x" are refused, while "/username" passes.
  for (std::string_view own : {"/outbox", "/user", "/Game", "/idp", "/ContentAuthorization"})
    if (path.substr(0, own.size()) == own &&
        (path.size() == own.size() ||
         std::string_view("/?#").find(path[own.size()]) != std::string_view::npos))
      return false;
  return true;
}

}  // namespace

// Touches no file: the key is read or created in prepare.
IdentityProvider::IdentityProvider(const Clock& clock, std::filesystem::path keyFile)
    : clock_(clock), keyFile_(std::move(keyFile)) {}

// Loads the signing key, or creates it on the first run, then derives the public key from it.
// Keeping the key in a file lets ID tokens signed before a restart still verify after it. On
// failure it sets error and leaves both key members as they were.
bool IdentityProvider::prepare(std::string& error) {
  std::ifstream in(keyFile_, std::ios::binary);
  std::string key{std::istreambuf_iterator<char>(in), {}};
  // A file that opens but has the wrong length, an empty one included, is an error and is not
  // replaced: a new key would void the ID tokens signed with the old one.
  if (in.is_open() && key.size() != crypto_sign_SECRETKEYBYTES) {
    error = "the provider's signing key " + keyFile_.string() + " is damaged";
    return false;
  }
  if (!in.is_open()) {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    key.assign(reinterpret_cast<const char*>(sk), sizeof sk);
    sodium_memzero(sk, sizeof sk);
    // O_EXCL makes the open fail when the file already exists, so a key that could not be read
    // above, or that another process has just written, is not overwritten. Mode 0600 keeps it to
    // the owner.
    const int fd = ::open(keyFile_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, key.data(), key.size()) != static_cast<ssize_t>(key.size())) {
      if (fd >= 0) ::close(fd);
      error = "cannot write the provider's signing key " + keyFile_.string();
      return false;
    }
    ::close(fd);
  }
  secretKey_ = key;
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  // An Ed25519 secret key in libsodium's form contains its public key, so the file needs to hold
  // only the secret one.
  crypto_sign_ed25519_sk_to_pk(pk, reinterpret_cast<const unsigned char*>(secretKey_.data()));
  publicKey_.assign(reinterpret_cast<const char*>(pk), sizeof pk);
  return true;
}

// Matches exact lower-case names; other spellings give nullopt.
std::optional<IdentityProvider::Network> IdentityProvider::network(std::string_view name) {
  if (name == "google") return Network::Google;
  if (name == "facebook") return Network::Facebook;
  return std::nullopt;
}

// The fixed accounts of both networks. The list is built once and lives as long as the process, so
// consent may hold a pointer into it. An empty email means the account gives none, and the refused
// flag makes consent answer with an error.
const std::vector<IdentityProvider::Identity>& IdentityProvider::identities() {
  static const std::vector<Identity> all = {
      {"sara", Network::Google, "g-31415926", "سارة المطيري", "sara.g@zaviro.test", false,
       "سارة المطيري — حساب له بريد إلكتروني"},
      {"layla", Network::Google, "g-27182818", "ليلى الحربي", "", false,
       "ليلى الحربي — حساب بلا بريد إلكتروني"},
      {"google-refused", Network::Google, "g-00000000", "", "", true, "حساب يرفض المزوّد دخوله"},
      {"khalid", Network::Facebook, "16180339", "خالد العتيبي", "", false,
       "خالد العتيبي — حساب لا يعطي بريده الإلكتروني"},
      {"noura", Network::Facebook, "14142135", "نورة القحطاني", "noura.f@zaviro.test", false,
       "نورة القحطاني — حساب له بريد إلكتروني"},
      {"facebook-refused", Network::Facebook, "00000000", "", "", true, "حساب يرفض المزوّد دخوله"},
  };
  return all;
}

std::string IdentityProvider::clientIdOf(Network network) {
  return std::string(network == Network::Google ? kGoogleClientId : kFacebookAppId);
}

// Returns the first problem found, or an empty string when the request is acceptable. Both
// authorize and consent call it, because the fields reach consent again through the browser's form
// and may differ from those first checked.
std::string IdentityProvider::problemOf(Network network, const Authorization& r) {
  if (r.responseType != "code") return "response_type must be code";
  if (r.clientId != clientIdOf(network)) return "unknown client_id";
  if (!isLoopback(r.redirectUri)) return "redirect_uri must be the program's loopback address";
  // An S256 challenge is a 32-byte SHA-256 digest in unpadded base64url: 256 bits at 6 bits a
  // character take 43 characters.
  if (r.method != "S256" || r.codeChallenge.size() != 43)
    return "a code_challenge (S256) is needed";
  if (r.state.empty()) return "a state is needed";
  // Of the accepted values only "none" changes what authorize does; the others, and an empty
  // prompt, lead to the account page.
  if (!r.prompt.empty() && r.prompt != "none" && r.prompt != "select_account" &&
      r.prompt != "login" && r.prompt != "consent")
    return "unsupported prompt";
  return {};
}

// The title is escaped here but the body goes in as markup, so callers must escape any request
// text they put into it.
IdentityProvider::Answer IdentityProvider::page(int status, std::string_view title,
                                                std::string_view body) {
  Answer a;
  a.status = status;
  a.contentType = "text/html; charset=utf-8";
  a.body = std::string(
               "<!doctype html>\n<html lang=\"ar\" dir=\"rtl\"><head><meta "
               "charset=\"utf-8\"><title>") +
           escapeHtml(title) +
           "</title><style>body{font-family:'Noto Sans Arabic',sans-serif;background:#f4f1ea;"
           "color:#1d2b36;max-width:34rem;margin:3rem auto;padding:0 1rem}h1{font-size:1.4rem}"
           "form{margin:.6rem 0}button{font:inherit;width:100%;padding:.8rem;border-radius:.6rem;"
           "border:1px solid #2c6e8f;background:#fff;cursor:pointer;text-align:right}"
           "button:focus{outline:3px solid #e0a100}button.cancel{border-color:#888;color:#555}"
           "</style></head><body><main>" +
           std::string(body) + "</main></body></html>\n";
  return a;
}

// Answers with the account page, or at once with an error. A bad request gets a 400 page and no
// redirect, since its redirect_uri may be the very thing that failed.
IdentityProvider::Answer IdentityProvider::authorize(Network network, const Authorization& r) {
  if (auto problem = problemOf(network, r); !problem.empty())
    return page(400, "طلب دخول غير صالح",
                "<h1>طلب دخول غير صالح</h1><p>" + escapeHtml(problem) + "</p>");
  if (r.prompt == "none") {
    // Nobody is signed in at this stand-in: it never signs anyone in unasked.
    Answer a = page(302, "العودة إلى البرنامج", "<h1>يلزم اختيار حساب.</h1>");
    // The redirect URI may already have a query: "/cb" goes on with "?error=" and "/cb?x=1" with
    // "&error=". The state is encoded because it is the client's free text and could otherwise
    // break up the query.
    a.location = r.redirectUri + (r.redirectUri.find('?') == std::string::npos ? "?" : "&") +
                 "error=login_required&state=" + wire::PercentEncoding::encode(r.state);
    return a;
  }
  const bool google = network == Network::Google;
  const std::string name = google ? "Google" : "Facebook";
  // Nothing is stored between the page and the choice. The whole request travels in hidden fields
  // of each form and comes back to consent, so a parameter that consent needs has to be in this
  // list.
  std::string hidden;
  for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const std::string*>>{
           {"response_type", &r.responseType},
           {"client_id", &r.clientId},
           {"redirect_uri", &r.redirectUri},
           {"state", &r.state},
           {"code_challenge", &r.codeChallenge},
           {"code_challenge_method", &r.method},
           {"scope", &r.scope},
           {"prompt", &r.prompt}})
    hidden += "<input type=\"hidden\" name=\"" + std::string(key) + "\" value=\"" +
              escapeHtml(*value) + "\">";
  const std::string action = "/idp/" + std::string(google ? "google" : "facebook") + "/consent";
  std::string body = "<h1>الدخول إلى زافيرو عبر " + name + "</h1>" +
                     "<p>هذه صفحة تجريبية من الخادم المرجعي. اختر الحساب الذي تدخل به:</p>";
  // One form per account of this network. The button's value is the account key, which consent
  // receives as its choice.
  for (const Identity& identity : identities()) {
    if (identity.network != network) continue;
    body += "<form method=\"post\" action=\"" + action + "\">" + hidden +
            "<button name=\"identity\" value=\"" + escapeHtml(identity.key) + "\">" +
            escapeHtml(identity.label) + "</button></form>";
  }
  // "cancel" is no account's key, so consent treats it like any unknown choice and reports
  // access_denied.
  body += "<form method=\"post\" action=\"" + action + "\">" + hidden +
          "<button class=\"cancel\" name=\"identity\" value=\"cancel\">إلغاء والعودة إلى "
          "البرنامج</button></form>";
  return page(200, "الدخول عبر " + name, body);
}

// Turns the choice into a redirect back to the program, which carries either a fresh code or an
// error, and the state in both cases.
IdentityProvider::Answer IdentityProvider::consent(Network network, const Authorization& r,
                                                   std::string_view choice) {
  if (auto problem = problemOf(network, r); !problem.empty())
    return page(400, "طلب دخول غير صالح",
                "<h1>طلب دخول غير صالح</h1><p>" + escapeHtml(problem) + "</p>");
  const std::string back =
      r.redirectUri + (r.redirectUri.find('?') == std::string::npos ? "?" : "&");
  Answer a =
      page(302, "العودة إلى البرنامج", "<h1>تمّ. يمكنك العودة إلى البرنامج وإغلاق هذه الصفحة.</h1>");
  const Identity* chosen = nullptr;
  // The network is compared too, so a key posted to the other network's form finds no account.
  for (const Identity& identity : identities())
    if (identity.network == network && identity.key == choice) chosen = &identity;
  if (chosen == nullptr) {
    a.location = back + "error=access_denied&state=" + wire::PercentEncoding::encode(r.state);
  } else if (chosen->refused) {
    a.location = back + "error=server_error&error_description=" +
                 wire::PercentEncoding::encode("This account may not sign in now (code 12501)") +
                 "&state=" + wire::PercentEncoding::encode(r.state);
  } else {
    const std::string code = Secrets::randomToken();
    // The grant keeps the client, redirect URI and challenge of this request, because token has to
    // compare them with what the program sends later. It is stored before the answer goes out, so
    // the code is already known when the browser delivers it.
    keepGrant(code, Grant{*chosen, r.clientId, r.redirectUri, r.codeChallenge,
                          clock_.nowSeconds() + kCodeSeconds});
    a.location = back + "code=" + code + "&state=" + wire::PercentEncoding::encode(r.state);
  }
  return a;
}

// The S256 transform of PKCE: SHA-256 of the verifier, then unpadded base64url. Its 43 characters
// compare directly with the stored challenge.
std::string IdentityProvider::challengeOf(std::string_view verifier) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(verifier.data()),
                     verifier.size());
  return base64Url(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// Exchanges a code for tokens. The grant type is checked before the code is touched, so a wrong
// type does not use the code up; each later failure does, and the user must then sign in again.
IdentityProvider::Answer IdentityProvider::token(Network network, std::string_view grantType,
                                                 std::string_view code,
                                                 std::string_view redirectUri,
                                                 std::string_view clientId,
                                                 std::string_view verifier) {
  auto refuse = [](std::string_view error) {
    return Answer{400, "application/json", "{\"error\":" + json(error) + "}", ""};
  };
  if (grantType != "authorization_code") return refuse("unsupported_grant_type");
  const std::optional<Grant> grant = takeGrant(code);  // one try, right or wrong
  // The expiry second itself is already too late: a grant with expiresAt 100 is refused when the
  // clock reads 100. takeGrant does not check this, so the test here is needed.
  if (!grant || grant->expiresAt <= clock_.nowSeconds()) return refuse("invalid_grant");
  // The code must come back to the network, client and redirect URI it was issued for. These
  // failures share one error text, so the answer does not tell which part was wrong.
  if (grant->identity.network != network || grant->clientId != clientId ||
      grant->redirectUri != redirectUri)
    return refuse("invalid_grant");
  // The length is tested before hashing. Comparing the hash with the challenge ties the exchange
  // to whoever started the request, so a code alone gets no token.
  if (verifier.size() < 43 || verifier.size() > 128 ||
      !Secrets::equalConstantTime(challengeOf(verifier), grant->challenge))
    return refuse("invalid_grant");
  std::string body = "{\"access_token\":" + json(accessTokenFor(grant->identity)) +
                     ",\"token_type\":\"Bearer\",\"expires_in\":" + std::to_string(kTokenSeconds);
  // Google sign-ins later prove themselves with this signed token, Facebook ones with the access
  // token; see proves.
  if (network == Network::Google) body += ",\"id_token\":" + json(idTokenFor(grant->identity));
  body += "}";
  return Answer{200, "application/json", body, ""};
}

IdentityProvider::Answer IdentityProvider::userInfo(Network network,
                                                    std::string_view authorization) {
  constexpr std::string_view scheme = "Bearer ";
  std::optional<Access> held;
  // The scheme must match exactly, with its capital B and one space. Otherwise held stays empty
  // and the answer is 401, as for an unknown or expired token.
  if (authorization.substr(0, scheme.size()) == scheme)
    held = access(authorization.substr(scheme.size()));
  if (!held || held->identity.network != network)
    return Answer{401, "application/json", "{\"error\":\"invalid_token\"}", ""};
  const Identity& who = held->identity;
  // The networks name the user id differently: "sub" for Google, "id" for Facebook.
  std::string body =
      network == Network::Google ? "{\"sub\":" + json(who.userId) : "{\"id\":" + json(who.userId);
  body += ",\"name\":" + json(who.name);
  // An account without an address leaves the field out instead of sending an empty string.
  if (!who.email.empty()) body += ",\"email\":" + json(who.email);
  body += "}";
  return Answer{200, "application/json", body, ""};
}

// Creates and stores an access token that lasts kTokenSeconds. Expired tokens are removed on each
// call, so the store does not grow with old sign-ins.
std::string IdentityProvider::accessTokenFor(const Identity& identity) {
  const std::string token = "at-" + Secrets::randomToken() + Secrets::randomToken();
  const std::int64_t now = clock_.nowSeconds();
  if (db_ != nullptr) {
    Transaction tx(*db_);
    tx.exec("DELETE FROM ProviderToken WHERE ExpiresAt <= ?", now);
    // Only the hash is written, so the token cannot be read back from the table. The account's
    // data is copied into the row, and access needs no lookup in identities().
    tx.exec(
        "INSERT INTO ProviderToken(TokenHash, Network, UserId, Name, Email, ExpiresAt) VALUES (?, "
        "?, ?, ?, ?, ?)",
        hashOf(token), static_cast<std::int64_t>(identity.network), identity.userId, identity.name,
        identity.email, now + kTokenSeconds);
    tx.commit();
    return token;
  }
  std::lock_guard lock(mutex_);
  std::erase_if(accessTokens_, [now](const auto& entry) { return entry.second.expiresAt <= now; });
  accessTokens_[token] = Access{identity, now + kTokenSeconds};
  return token;
}

// Builds a compact JWT: header, payload and signature, each in base64url and joined by dots. The
// signature covers the encoded text with its dot, not the raw JSON, so proves can check the bytes
// exactly as they arrive.
std::string IdentityProvider::idTokenFor(const Identity& identity) {
  IdClaims claims;
  claims.iss = kIssuer;
  claims.aud = clientIdOf(identity.network);
  claims.sub = identity.userId;
  claims.email = identity.email;
  claims.name = identity.name;
  claims.iat = clock_.nowSeconds();
  claims.exp = claims.iat + kTokenSeconds;
  const std::string signedPart =
      base64Url(R"({"alg":"EdDSA","typ":"JWT"})") + "." + base64Url(wire::toJson(claims));
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr,
                       reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size(),
                       reinterpret_cast<const unsigned char*>(secretKey_.data()));
  return signedPart + "." +
         base64Url(std::string_view(reinterpret_cast<const char*>(signature), sizeof signature));
}

// Tells whether the token shows that its bearer is socialUserId on the given network. Facebook
// tokens are looked up in the store; Google ID tokens are checked by signature and claims alone.
// The email, if asked for, is written only on success and may be empty.
bool IdentityProvider::proves(std::int32_t socialType, std::string_view socialUserId,
                              std::string_view token, std::string* email) {
  if (socialUserId.empty() || token.empty()) return false;
  if (socialType == static_cast<std::int32_t>(Network::Facebook)) {
    const auto held = access(token);
    const bool proven = held && held->identity.network == Network::Facebook &&
                        held->identity.userId == socialUserId;
    if (proven && email != nullptr) *email = held->identity.email;
    return proven;
  }
  if (socialType != static_cast<std::int32_t>(Network::Google)) return false;
  const auto firstDot = token.find('.');
  const auto lastDot = token.rfind('.');
  // At least two dots are needed. For "aa.bb.cc" they stand at 2 and 5: the signed part is
  // "aa.bb", the payload "bb" and the signature "cc".
  if (firstDot == std::string_view::npos || lastDot == firstDot) return false;
  const std::string_view signedPart = token.substr(0, lastDot);
  const auto signature = fromBase64Url(token.substr(lastDot + 1));
  // The verify call below reads crypto_sign_BYTES bytes without being told a length, so a shorter
  // signature must be stopped here.
  if (!signature || signature->size() != crypto_sign_BYTES) return false;
  // The signature is checked before the payload is decoded. The algorithm named in the header is
  // not consulted: Ed25519 with this provider's own key is the one method accepted.
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                  reinterpret_cast<const unsigned char*>(signedPart.data()),
                                  signedPart.size(),
                                  reinterpret_cast<const unsigned char*>(publicKey_.data())) != 0)
    return false;
  const auto payload = fromBase64Url(token.substr(firstDot + 1, lastDot - firstDot - 1));
  if (!payload) return false;
  const auto claims = wire::fromJson<IdClaims>(*payload);
  // A good signature alone is not enough: the token must also be meant for the Google client, name
  // this very user and not have expired.
  const bool proven = claims && claims->iss == kIssuer && claims->aud == kGoogleClientId &&
                      claims->sub == socialUserId && claims->exp > clock_.nowSeconds();
  if (proven && email != nullptr) *email = claims->email;
  return proven;
}

std::string IdentityProvider::base64Url(std::string_view bytes) {
  // The macro's length includes the terminating zero: 32 bytes need 44, and 43 characters remain
  // after the pop.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING),
                  '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.pop_back();  // the terminating zero
  return out;
}

// Returns nullopt for characters outside the URL alphabet and for '=' padding. Empty text decodes
// to an empty string, which is not a failure.
std::optional<std::string> IdentityProvider::fromBase64Url(std::string_view text) {
  // Decoding makes text shorter, so the input's size is room enough; the resize below cuts it to
  // the real length.
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  // With no end pointer given, libsodium fails when it cannot consume the whole text, so trailing
  // junk is not silently dropped.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
    return std::nullopt;
  out.resize(length);
  return out;
}

// Stores a grant under its code and drops expired ones on the way, in the database or in memory.
void IdentityProvider::keepGrant(const std::string& code, const Grant& grant) {
  const std::int64_t now = clock_.nowSeconds();
  if (db_ != nullptr) {
    Transaction tx(*db_);
    tx.exec("DELETE FROM ProviderGrant WHERE ExpiresAt <= ?", now);
    tx.exec(
        "INSERT INTO ProviderGrant(CodeHash, Network, UserId, Name, Email, ClientId, RedirectUri, "
        "Challenge, ExpiresAt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        hashOf(code), static_cast<std::int64_t>(grant.identity.network), grant.identity.userId,
        grant.identity.name, grant.identity.email, grant.clientId, grant.redirectUri,
        grant.challenge, grant.expiresAt);
    tx.commit();
    return;
  }
  std::lock_guard lock(mutex_);
  // Expired codes go in the order they were made: a consent costs no scan.
  while (!codeOrder_.empty() && codeOrder_.front().first <= now) {
    // takeGrant leaves codeOrder_ alone, so the front may name a code that is already used;
    // erasing a missing key does nothing.
    codes_.erase(codeOrder_.front().second);
    codeOrder_.pop_front();
  }
  codes_[code] = grant;
  // The queue stays sorted because consent gives each grant the same lifetime. With mixed
  // lifetimes, a long one at the front would hold back the removal of shorter ones behind it.
  codeOrder_.emplace_back(grant.expiresAt, code);
}

// Hands out a grant once and forgets it. Expired grants can be returned too; the caller checks
// expiresAt.
std::optional<IdentityProvider::Grant> IdentityProvider::takeGrant(std::string_view code) {
  if (db_ != nullptr) {
    // Taken and deleted in one statement: of two processes given the same
    // code, one gets it.
    Transaction tx(*db_);
    Statement& s = tx.query(
        "DELETE FROM ProviderGrant WHERE CodeHash = ? RETURNING Network, UserId, Name, Email, "
        "ClientId, RedirectUri, Challenge, ExpiresAt",
        hashOf(code));
    std::optional<Grant> grant;
    if (s.next()) {
      // The row has no account key, label or refused flag, so those fields of the identity are not
      // restored here. token and its helpers use only the network, user id, name and email.
      Grant g;
      g.identity.network = static_cast<Network>(s.i64(0));
      g.identity.userId = s.text(1);
      g.identity.name = s.text(2);
      g.identity.email = s.text(3);
      g.clientId = s.text(4);
      g.redirectUri = s.text(5);
      g.challenge = s.text(6);
      g.expiresAt = s.i64(7);
      grant = std::move(g);
    }
    // The grant is given out only once its deletion is committed; otherwise the same code could
    // still be used again.
    if (!tx.commit()) return std::nullopt;
    return grant;
  }
  std::lock_guard lock(mutex_);
  auto it = codes_.find(std::string(code));
  if (it == codes_.end()) return std::nullopt;
  // Copied before the erase, which destroys the stored grant.
  Grant grant = it->second;
  codes_.erase(it);
  return grant;
}

// Looks up an access token that has not expired. Unlike a code it is not used up, so one token
// serves repeated calls until it expires.
std::optional<IdentityProvider::Access> IdentityProvider::access(std::string_view token) {
  const std::int64_t now = clock_.nowSeconds();
  if (db_ != nullptr) {
    Transaction tx(*db_);
    Statement& s = tx.query(
        "SELECT Network, UserId, Name, Email, ExpiresAt FROM ProviderToken WHERE TokenHash = ? "
        "AND ExpiresAt > ?",
        hashOf(token), now);
    if (!s.next()) return std::nullopt;
    Access a;
    a.identity.network = static_cast<Network>(s.i64(0));
    a.identity.userId = s.text(1);
    a.identity.name = s.text(2);
    a.identity.email = s.text(3);
    a.expiresAt = s.i64(4);
    if (!tx.commit()) return std::nullopt;
    return a;
  }
  std::lock_guard lock(mutex_);
  auto it = accessTokens_.find(std::string(token));
  // An expired token may still be in the map, since it is removed only when accessTokenFor next
  // runs, so its time is tested here as the query above does.
  if (it == accessTokens_.end() || it->second.expiresAt <= now) return std::nullopt;
  return it->second;
}

}  // namespace zaviro::devserver
