#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zaviro::devserver {

// The server's settings; every one has a command-line option.
struct ServerOptions {
  int port = 5080;  // 0: any free port
  std::filesystem::path dataDir = "zaviro-data";
  std::filesystem::path videoDir;  // empty: <data>/videos
  // The bank files; empty: the installed bank beside the program, or the
  // source tree's when the program runs from its build.
  std::filesystem::path contentDir;
  std::string accessCode = "80716";
  bool seedDemo = true;
  std::string demoEmail = "demo@zaviro.test";
  std::string demoPassword = "zaviro-demo";
  // Argon2id at its minimum cost instead of the interactive one: for tests and
  // load runs only, never for a server people use.
  bool reducedPasswordCost = false;
  // Requests answered at once; idle connections hold none. More threads than
  // requests under way only cost wake-ups.
  int threads = 64;
  // Connection limits: a whole request must arrive within the read timeout
  // of its first byte; a connection without a request goes after the
  // keep-alive timeout; beyond the caps a connection is answered 503.
  int readTimeoutMs = 10'000;
  int keepAliveTimeoutMs = 5'000;
  int maxConnections = 1024;
  int maxConnectionsPerAddress = 128;
  // New accounts (and conversions) per client address per hour: each costs
  // a slow hash and may send a mail.
  int registrationsPerAddress = 10;
  // The address of a front (nginx) that passes on requests: those arriving
  // from it name their client in "X-Real-IP", so the limits per client
  // address hold behind it. Empty: every peer is its own client. Any local
  // program can connect from that address too, so the name is believed only
  // beside the front's secret in "X-Front-Secret" (read from the file
  // --front-secret-file names; never logged).
  std::string frontAddress;
  std::string frontSecret;
  bool requestLog = true;
  bool pregenerateVideos = true;
  std::string ffmpeg = "ffmpeg";
  // Arabic and the signs of the worked examples (+ = / × — ²) in one font:
  // ffmpeg's drawtext takes no second font for what the first lacks.
  std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  std::string mailSender = "Zaviro <no-reply@zaviro.test>";
  // Serve the outbox as a page at /outbox: it shows every account's codes, so
  // only a developer's own server turns it on.
  bool outboxPage = false;
  // Mail leaves through this SMTP server when set (smtp:// or smtps://);
  // otherwise it stays in the outbox folder. User and password come from the
  // configuration file only, never from the command line.
  std::string smtpUrl;
  bool smtpStartTls = true;  // smtp:// must upgrade to TLS before logging in
  std::string smtpUser;
  std::string smtpPassword;
  int smtpTimeoutSeconds = 30;
  // An extra certificate authority for the SMTP server's certificate.
  std::string smtpCertificateAuthorities;
  // Deliver in a thread of the server's own (tests turn it off and deliver
  // on their clock).
  bool smtpBackground = true;
  std::filesystem::path configFile;  // the file these were read from, if any
  // The store: empty for the SQLite file in the data folder, "sqlite:PATH",
  // or "postgresql://…" (a password may come from PGPASSWORD or ~/.pgpass
  // instead of the address). Several servers may share one PostgreSQL
  // database and one data folder.
  std::string database;
  int databasePool = 8;       // PostgreSQL connections per process
  int databaseWaitMs = 2000;  // longest wait for one; then 503

  // The store's address as Database::open takes it.
  std::string databaseAddress() const {
    return database.empty() ? "sqlite:" + (dataDir / "devserver.sqlite").string() : database;
  }
  bool sqliteStore() const { return databaseAddress().rfind("sqlite:", 0) == 0; }

  std::filesystem::path videos() const { return videoDir.empty() ? dataDir / "videos" : videoDir; }
  std::filesystem::path content() const;
  // The bank a program at `executable` (empty: this one) uses by default.
  static std::filesystem::path defaultContent(std::filesystem::path executable = {});

  // nullopt with `error`, or with `help` set when the usage was asked for.
  // `--config FILE` reads the file's settings first; options on the command
  // line win over them.
  static std::optional<ServerOptions> parse(int argc, const char* const* argv, std::string& error,
                                            bool& help);
  // The settings of a configuration file: one "key = value" a line, "#"
  // comments, each key an option's name without its dashes. An unknown key, a
  // value of the wrong type, or a password in a file that others may read is
  // an error naming the file and line.
  static bool readConfig(const std::filesystem::path& file, ServerOptions& options,
                         std::string& error);
  static std::string usage();
};

}  // namespace zaviro::devserver
