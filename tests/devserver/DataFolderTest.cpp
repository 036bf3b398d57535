/*
 * Checks what the server leaves in its data folder: file modes, stored access codes and the key
 * they are hashed with. Each test starts from a folder that is deliberately open to others and
 * runs the server inside this process. A registration then makes the server write a mail and a
 * code, and the helpers read the files and the database directly, past the server. The code test
 * runs two servers one after the other on the same folder, so the first has to be gone before the
 * second starts.
 */
#include <gtest/gtest.h>
#include <sodium.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "Player.h"
#include "SystemClock.h"
#include "TestServer.h"

namespace zaviro::devserver::test {
namespace {

namespace fs = std::filesystem;

// Looks at the entry itself and does not follow a link. On failure it returns 07777, a value the
// masked result can never have, so a missing file cannot pass for one with the right mode.
unsigned modeOf(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 07777;
  return st.st_mode & 0777;
}

// A file that cannot be opened gives an empty string, which the size checks of the callers catch.
std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opens the database read-only, so that looking cannot change it. If the query cannot be prepared,
// the statement stays null, the loop is skipped and the list comes back empty.
std::vector<std::string> storedCodeHashes(const fs::path& database) {
  std::vector<std::string> out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT CodeHash FROM AccessCode", -1, &s, nullptr);
    while (s != nullptr && sqlite3_step(s) == SQLITE_ROW)
      out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
  }
  // SQLite may hand out a handle even when opening fails, so it is closed in either case; closing
  // null does nothing.
  sqlite3_close(db);
  return out;
}

std::string hex(const unsigned char* bytes, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    // High half first: the byte 0xAF becomes "af".
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
  }
  return out;
}

// A data folder left open to others by an older server, its database
// already there.
class OpenedUpFolder {
 public:
  OpenedUpFolder() {
    char pattern[] = "/tmp/zaviro-devserver-modes-XXXXXX";
    root_ = ::mkdtemp(pattern);
    data_ = root_ / "data";
    fs::create_directories(data_ / "outbox");
    // Set explicitly because the umask may have narrowed the mode when the folder was created.
    fs::permissions(data_, fs::perms(0755));
    fs::permissions(data_ / "outbox", fs::perms(0755));
    // SQLite takes an empty file for a new database, so the server can use it while the file keeps
    // its old, wide mode.
    std::ofstream(data_ / "devserver.sqlite").close();
    fs::permissions(data_ / "devserver.sqlite", fs::perms(0644));
  }
  ~OpenedUpFolder() {
    // With an error code remove_all reports trouble without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& data() const { return data_; }

 private:
  fs::path root_, data_;
};

ServerOptions optionsFor(const fs::path& data) {
  ServerOptions o = TestServer::defaults();
  o.dataDir = data;
  return o;
}

std::string registrationBody(const std::string& email) {
  wire::RegistrationRequest r;
  r.Email = email;
  r.Password = "pass-word";
  r.FullName = "طالب";
  r.Gender = -1;
  r.AuthenticationType = 1;
  return wire::toJson(r);
}

TEST(DataFolder, IsReadableByItsOwnerOnly) {
  OpenedUpFolder folder;
  SystemClock clock;
  ServerLog log([](std::string_view) {});
  DevServer server(optionsFor(folder.data()), clock, log);
  std::string error;
  ASSERT_TRUE(server.start(error)) << error;
  httplib::Client client("127.0.0.1", server.port());
  auto answer =
      client.Post("/user/RS/{RR}", registrationBody("modes@example.com"), "application/json");
  ASSERT_TRUE(answer);

  const fs::path& d = folder.data();
  // SQLite keeps the -wal and -shm files while the database is open and usually deletes them on
  // the last close, so the modes are read before the server stops.
  std::vector<std::pair<fs::path, unsigned>> expected = {{d, 0700},
                                                         {d / "outbox", 0700},
                                                         {d / "devserver.sqlite", 0600},
                                                         {d / "devserver.sqlite-wal", 0600},
                                                         {d / "devserver.sqlite-shm", 0600},
                                                         {d / "code.key", 0600},
                                                         {d / "devserver.lock", 0600}};
  // The names of the mails are not known beforehand, so they are taken from the outbox.
  for (const auto& entry : fs::directory_iterator(d / "outbox"))
    expected.emplace_back(entry.path(), 0600);
  // Seven entries are fixed, so an eighth proves that the registration produced a mail; otherwise
  // the mode of mails would go unchecked.
  EXPECT_GT(expected.size(), 7u) << "no mail was written";
  for (const auto& [path, mode] : expected) {
    SCOPED_TRACE(path.string());
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(modeOf(path), mode);
  }
  server.stop();
}

TEST(DataFolder, CodesAreStoredAsHashesUnderTheFoldersKey) {
  OpenedUpFolder folder;
  SystemClock clock;
  ServerLog log([](std::string_view) {});
  std::string code;
  {
    // The inner block destroys this server before the database is read and before another server
    // takes the same folder.
    DevServer server(optionsFor(folder.data()), clock, log);
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    httplib::Client client("127.0.0.1", server.port());
    ASSERT_TRUE(
        client.Post("/user/RS/{RR}", registrationBody("keyed@example.com"), "application/json"));
    for (const auto& entry : fs::directory_iterator(folder.data() / "outbox")) {
      const std::string mail = fileText(entry.path());
      const auto at = mail.find("X-Zaviro-Code: ");
      // 15 is the length of the header name with its colon and space; 9 covers two groups of four
      // characters and the hyphen between them.
      if (at != std::string::npos) code = mail.substr(at + 15, 9);
    }
    server.stop();
  }
  ASSERT_EQ(code.size(), 9u);
  // ABCD-EFGH becomes ABCDEFGH, the form that is hashed.
  const std::string typed = code.substr(0, 4) + code.substr(5);  // without the hyphen
  const std::string key = fileText(folder.data() / "code.key");
  ASSERT_EQ(key.size(), 32u);

  // The expected hash is computed here with libsodium, from the key file and the code, and not by
  // asking the server.
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()),
                              key.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(typed.data()),
                                typed.size());
  crypto_auth_hmacsha256_final(&state, mac);
  // The same code hashed without a key. Both results are 32 bytes long, so the comparison below
  // tells a keyed hash from an unkeyed one by content and not by length.
  unsigned char plain[crypto_generichash_BYTES];
  crypto_generichash(plain, sizeof plain, reinterpret_cast<const unsigned char*>(typed.data()),
                     typed.size(), nullptr, 0);
  const auto stored = storedCodeHashes(folder.data() / "devserver.sqlite");
  // One registration must have stored exactly one code.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0], hex(mac, sizeof mac));
  EXPECT_NE(stored[0], hex(plain, sizeof plain));
  EXPECT_EQ(stored[0].find(typed), std::string::npos);

  // The key stays with the folder: a code mailed before a restart still works.
  DevServer again(optionsFor(folder.data()), clock, log);
  std::string error;
  ASSERT_TRUE(again.start(error)) << error;
  // A new key on the second start would leave the stored hash without a match for the mailed code.
  EXPECT_EQ(fileText(folder.data() / "code.key"), key);
  httplib::Client client("127.0.0.1", again.port());
  // Sent with its hyphen, as it stands in the mail, although the hash is made without it.
  auto verified = client.Get("/user/UV/" + code);
  ASSERT_TRUE(verified);
  EXPECT_NE(verified->body.find("\"Reason\":2"), std::string::npos) << verified->body;
  again.stop();
}

TEST(DataFolder, ADamagedKeyStopsTheStart) {
  OpenedUpFolder folder;
  // Five bytes where the code test finds a key of 32. The start has to fail and name the file,
  // since codes hashed under one key cannot be matched under another.
  std::ofstream(folder.data() / "code.key") << "short";
  SystemClock clock;
  ServerLog log([](std::string_view) {});
  DevServer server(optionsFor(folder.data()), clock, log);
  std::string error;
  EXPECT_FALSE(server.start(error));
  EXPECT_NE(error.find("code.key"), std::string::npos) << error;
}

}  // namespace
}  // namespace zaviro::devserver::test
