/*
 * Turns the command line and an optional "key = value" file into one checked set of options.
 * parse() starts from the defaults, applies the file through readConfig(), then runs
 * applyArguments() over the command line, so the later writes win. readConfig() hands its value
 * keys back to applyArguments() as a two-element command line, which gives both sources the same
 * checks and ranges. A failure travels up as false or nullopt with a message in `error`; a request
 * for help takes the same path with `help` set and no message. Rules about final values, whichever
 * source set them, are checked at the end of parse().
 */
#include "ServerOptions.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace zaviro::devserver {

namespace {

// Both bounds are inclusive. from_chars takes neither leading spaces nor a plus sign and ignores
// the locale, so " 80" and "+80" are refused.
std::optional<int> number(std::string_view text, int lo, int hi) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end pointer must reach the end of the text: "80x" parses as 80 but stops at the x and is
  // refused. Empty text and a number too large for int come back through `ec`.
  if (ec != std::errc{} || end != text.data() + text.size() || value < lo || value > hi)
    return std::nullopt;
  return value;
}

// The front's secret from its file: the whole file but a final line end,
// readable by its owner only (it lets a request name any client address).
bool readSecretFile(const std::string& file, std::string& secret, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  struct stat st {};
  if (!in || ::stat(file.c_str(), &st) != 0) {
    error = "cannot read the front's secret file " + file;
    return false;
  }
  // 077 covers each group and other bit, not just reading: 0640 leaves 040 and is refused, 0600
  // and 0400 leave 0 and pass.
  if ((st.st_mode & 077) != 0) {
    error = file +
            " holds the front's secret but others may read it: make it readable by its "
            "owner only (chmod 600)";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // Line ends of either style, even several, are stripped below, since an editor's final newline
  // would otherwise become part of the secret and never match what the front sends. `secret` is
  // filled before its check, so after a false return it may hold refused text; parse() then drops
  // the whole options object.
  secret = text.str();
  while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
  // The length is counted in bytes and after the stripping. A space, a tab or a line break left
  // anywhere in the text refuses the file, so a second line is an error and not silently ignored.
  if (secret.size() < 16 || secret.find_first_of(" \t\r\n") != std::string::npos) {
    error = file + " must hold the front's secret: 16 characters or more, on one line";
    return false;
  }
  return true;
}

}  // namespace

// An empty contentDir is resolved anew on each call; a folder that was set is returned as it is,
// without a check that it exists.
std::filesystem::path ServerOptions::content() const {
  return contentDir.empty() ? defaultContent() : contentDir;
}

// Goes two folders up from the program: /opt/z/bin/zaviro-devserver looks for
// /opt/z/share/zaviro-server/bank. If that is no directory, the source tree's bank is the answer.
std::filesystem::path ServerOptions::defaultContent(std::filesystem::path executable) {
  std::error_code ec;
  // The error_code overload keeps a failed read of the link from throwing; the failure leads to
  // the fallback at the end. With a path passed in, `ec` stays clear.
  if (executable.empty()) executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !executable.empty()) {
    const auto installed =
        executable.parent_path().parent_path() / "share" / "zaviro-server" / "bank";
    if (std::filesystem::is_directory(installed, ec)) return installed;
  }
  // A path fixed when the program is built, returned without a check that it exists.
  return ZAVIRO_SOURCE_BANK_DIR;
}

// The defaults here are written out by hand: a change to an initializer in ServerOptions or to an
// option in applyArguments() has to be repeated in this text.
std::string ServerOptions::usage() {
  return "usage: zaviro-devserver [options]\n"
         "  --port N                 loopback port to listen on (0: any free port; default 5080)\n"
         "  --data DIR               data folder: database, outbox/, videos/ (default "
         "./zaviro-data)\n"
         "  --videos DIR             folder of the lesson videos (default DIR/videos)\n"
         "  --database ADDRESS       sqlite:PATH (default DIR/devserver.sqlite) or\n"
         "                           postgresql://USER@HOST:PORT/NAME\n"
         "  --database-pool N        PostgreSQL connections per process (default 8)\n"
         "  --database-wait MS       longest wait for a free connection, then 503 (default "
         "2000)\n"
         "  --content DIR            the bank files (default: the installed bank)\n"
         "  --check-content DIR      check the bank files in DIR, print the content report\n"
         "                           and exit (non-zero on the first broken rule)\n"
         "  --access-code CODE       access code of the lesson videos (default 80716)\n"
         "  --demo-email EMAIL       e-mail of the demo account (default demo@zaviro.test)\n"
         "  --demo-password TEXT     password of the demo account (default zaviro-demo)\n"
         "  --no-demo                make no demo account\n"
         "  --threads N              request threads (default 64)\n"
         "  --read-timeout S         seconds a request may take to arrive whole (default 10)\n"
         "  --keep-alive-timeout S   seconds an idle connection is kept (default 5)\n"
         "  --max-connections N      connections held at once (default 1024)\n"
         "  --max-connections-per-address N\n"
         "                           connections held for one client address (default 128)\n"
         "  --registrations-per-address N\n"
         "                           new accounts from one client address per hour (default 10)\n"
         "  --front ADDRESS          requests from this address (a front such as nginx)\n"
         "                           name their client in X-Real-IP, believed only\n"
         "                           beside the secret of --front-secret-file\n"
         "  --front-secret-file FILE\n"
         "                           the front's secret (mode 0600), which it sends in\n"
         "                           X-Front-Secret; needed with --front\n"
         "  --quiet                  no line per request\n"
         "  --no-video-pregeneration make lesson videos only when first asked for\n"
         "  --ffmpeg PATH            ffmpeg program (default ffmpeg)\n"
         "  --font FILE              font of the video titles\n"
         "  --mail-from TEXT         sender of the mails\n"
         "  --outbox-page            serve the outbox as a page at /outbox (shows every code)\n"
         "  --reduced-password-cost  minimal Argon2id cost: tests and load runs only\n"
         "  --smtp-url URL           deliver mail through this SMTP server (smtp:// or smtps://)\n"
         "  --smtp-timeout S         seconds one delivery may take (default 30)\n"
         "  --config FILE            read settings from FILE first (\"key = value\" lines;\n"
         "                           smtp-user, smtp-password, smtp-starttls and\n"
         "                           smtp-ca-file are read only from there)\n"
         "  --help                   this text\n";
}

namespace {

// Applies command-line style arguments to `o`; false with `error` on a bad one.
bool applyArguments(const std::vector<std::string>& argv, ServerOptions& o, std::string& error,
                    bool& help) {
  const int argc = static_cast<int>(argv.size());
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Takes the next argument as the value and moves `i` onto it, so the loop's own ++i then goes
    // past it. The value is taken whatever it looks like, which lets a configuration value begin
    // with dashes. Call it once per option: a second call would swallow the following argument.
    auto value = [&](std::string_view name) -> std::optional<std::string> {
      if (i + 1 >= argc) {
        error = std::string(name) + " needs a value";
        return std::nullopt;
      }
      return std::string(argv[++i]);
    };
    // Returns false with `error` untouched, so a caller must look at `help` before it reports an
    // error. Arguments are handled in order: "--port x --help" fails on the port, "--help --port
    // x" gives help.
    if (arg == "--help" || arg == "-h") {
      help = true;
      return false;
    } else if (arg == "--config") {
      ++i;  // read before the other options
    } else if (arg == "--smtp-url") {
      auto v = value(arg);
      if (!v) return false;
      // Only the scheme is checked here. An empty value fails too, so the command line can't clear
      // an address that the file has set.
      if (!(v->starts_with("smtp://") || v->starts_with("smtps://"))) {
        error = "--smtp-url takes an smtp:// or smtps:// address";
        return false;
      }
      o.smtpUrl = *v;
    } else if (arg == "--smtp-timeout") {
      auto v = value(arg);
      if (!v) return false;
      auto n = number(*v, 1, 600);
      if (!n) {
        error = "--smtp-timeout takes seconds from 1 to 600";
        return false;
      }
      o.smtpTimeoutSeconds = *n;
    } else if (arg == "--port") {
      auto v = value(arg);
      if (!v) return false;
      auto n = number(*v, 0, 65535);
      if (!n) {
        error = "--port takes a number from 0 to 65535";
        return false;
      }
      o.port = *n;
    } else if (arg == "--threads") {
      auto v = value(arg);
      if (!v) return false;
      auto n = number(*v, 4, 4096);
      if (!n) {
        error = "--threads takes a number from 4 to 4096";
        return false;
      }
      o.threads = *n;
    } else if (arg == "--read-timeout" || arg == "--keep-alive-timeout" ||
               arg == "--max-connections" || arg == "--max-connections-per-address" ||
               arg == "--registrations-per-address") {
      auto v = value(arg);
      if (!v) return false;
      // The two timeouts share one range and the three counts another; the message below must name
      // the same bounds as this choice.
      const bool seconds = arg == "--read-timeout" || arg == "--keep-alive-timeout";
      auto n = seconds ? number(*v, 1, 3600) : number(*v, 1, 100000);
      if (!n) {
        error = std::string(arg) +
                (seconds ? " takes seconds from 1 to 3600" : " takes a number from 1 to 100000");
        return false;
      }
      // `arg` equals just one of these names, so one field is written. Seconds become
      // milliseconds: 10 is stored as 10000, and the upper bound of 3600 gives 3600000, well
      // within int.
      if (arg == "--read-timeout") o.readTimeoutMs = *n * 1000;
      if (arg == "--keep-alive-timeout") o.keepAliveTimeoutMs = *n * 1000;
      if (arg == "--max-connections") o.maxConnections = *n;
      if (arg == "--max-connections-per-address") o.maxConnectionsPerAddress = *n;
      if (arg == "--registrations-per-address") o.registrationsPerAddress = *n;
    } else if (arg == "--database") {
      auto v = value(arg);
      if (!v) return false;
      // rfind with position 0 tests for a prefix without searching the rest. A bare file path is
      // refused: it needs "sqlite:" in front.
      if (v->rfind("sqlite:", 0) != 0 && v->rfind("postgresql://", 0) != 0 &&
          v->rfind("postgres://", 0) != 0) {
        error = "--database takes sqlite:PATH or postgresql://…";
        return false;
      }
      o.database = *v;
    } else if (arg == "--database-pool" || arg == "--database-wait") {
      auto v = value(arg);
      if (!v) return false;
      // Both fields are int, so the conditional below can stand on the left of the assignment and
      // choose the one to write.
      const bool pool = arg == "--database-pool";
      auto n = pool ? number(*v, 1, 256) : number(*v, 1, 60000);
      if (!n) {
        error = std::string(arg) +
                (pool ? " takes a number from 1 to 256" : " takes milliseconds from 1 to 60000");
        return false;
      }
      (pool ? o.databasePool : o.databaseWaitMs) = *n;
    } else if (arg == "--data") {
      auto v = value(arg);
      if (!v) return false;
      // An empty folder passes here and is refused at the end of parse(), once the final value is
      // known.
      o.dataDir = *v;
    } else if (arg == "--videos") {
      auto v = value(arg);
      if (!v) return false;
      // An empty value brings back the default, the videos folder inside the data folder.
      o.videoDir = *v;
    } else if (arg == "--check-content") {
      error = "--check-content comes alone: zaviro-devserver --check-content DIR";
      return false;
    } else if (arg == "--content") {
      auto v = value(arg);
      if (!v) return false;
      o.contentDir = *v;
    } else if (arg == "--access-code") {
      auto v = value(arg);
      if (!v) return false;
      o.accessCode = *v;
    } else if (arg == "--demo-email") {
      auto v = value(arg);
      if (!v) return false;
      o.demoEmail = *v;
    } else if (arg == "--demo-password") {
      auto v = value(arg);
      if (!v) return false;
      o.demoPassword = *v;
    } else if (arg == "--front") {
      auto v = value(arg);
      if (!v) return false;
      o.frontAddress = *v;
    } else if (arg == "--front-secret-file") {
      auto v = value(arg);
      if (!v) return false;
      // The file is read at once and just the secret is kept, not the path. If both the
      // configuration file and the command line name one, each must pass the checks, and the
      // command line's secret stays.
      if (!readSecretFile(*v, o.frontSecret, error)) return false;
    } else if (arg == "--ffmpeg") {
      auto v = value(arg);
      if (!v) return false;
      o.ffmpeg = *v;
    } else if (arg == "--font") {
      auto v = value(arg);
      if (!v) return false;
      o.font = *v;
    } else if (arg == "--mail-from") {
      auto v = value(arg);
      if (!v) return false;
      o.mailSender = *v;
    } else if (arg == "--no-demo") {
      // The flags on the command line work in one direction: this can switch the demo account off,
      // but no option turns it on again after "demo = false" in the file.
      o.seedDemo = false;
    } else if (arg == "--outbox-page") {
      o.outboxPage = true;
    } else if (arg == "--quiet") {
      o.requestLog = false;
    } else if (arg == "--no-video-pregeneration") {
      o.pregenerateVideos = false;
    } else if (arg == "--reduced-password-cost") {
      o.reducedPasswordCost = true;
    } else {
      // A plain word without dashes ends up here too, as there are no positional arguments.
      error = "unknown option " + std::string(arg);
      return false;
    }
  }
  return true;
}

// The words are case-sensitive: "True" is refused. `out` keeps its value when the text is none of
// them.
bool boolean(std::string_view text, bool& out) {
  if (text == "true" || text == "yes" || text == "on" || text == "1") {
    out = true;
    return true;
  }
  if (text == "false" || text == "no" || text == "off" || text == "0") {
    out = false;
    return true;
  }
  return false;
}

// "\r" is in the set so that files with CRLF line ends work; getline has already removed the "\n".
std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  // Blank text has to leave here, because substr() throws when it starts at npos.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

// Settings are written to `o` as lines are read, so a failure leaves the earlier lines applied;
// parse() discards the object then. For a key given twice the later line wins.
bool ServerOptions::readConfig(const std::filesystem::path& file, ServerOptions& o,
                               std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot read the configuration file " + file.string();
    return false;
  }
  struct stat st {};
  const bool othersMayRead = ::stat(file.c_str(), &st) == 0 && (st.st_mode & 077) != 0;
  // Keys that take a value, as the command line's options; and the flags.
  static const std::vector<std::string> valued = {"port",
                                                  "data",
                                                  "videos",
                                                  "database",
                                                  "database-pool",
                                                  "database-wait",
                                                  "content",
                                                  "access-code",
                                                  "demo-email",
                                                  "demo-password",
                                                  "threads",
                                                  "read-timeout",
                                                  "keep-alive-timeout",
                                                  "max-connections",
                                                  "max-connections-per-address",
                                                  "registrations-per-address",
                                                  "front",
                                                  "front-secret-file",
                                                  "ffmpeg",
                                                  "font",
                                                  "mail-from",
                                                  "smtp-url",
                                                  "smtp-timeout"};
  std::string line;
  // Counts lines from 1 for the messages, blank and comment lines included. Within this function
  // the name hides the number() parser.
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string where = file.string() + ":" + std::to_string(number) + ": ";
    const std::string text = trim(line);
    // "#" starts a comment only at the beginning of a line; after a value it belongs to the value.
    if (text.empty() || text[0] == '#') continue;
    // Splits at the first "=", so a value may contain more of them: "smtp-password = a=b" gives
    // "a=b".
    const auto equals = text.find('=');
    if (equals == std::string::npos) {
      error = where + "expected \"key = value\"";
      return false;
    }
    const std::string key = trim(std::string_view(text).substr(0, equals));
    const std::string value = trim(std::string_view(text).substr(equals + 1));
    // A database address with its password in it ("postgresql://user:secret@…").
    const auto at = value.find('@');
    const bool secretAddress =
        key == "database" && at != std::string::npos &&
        value.substr(0, at).find(':', value.find("//") + 2) != std::string::npos;
    // The file's mode matters only once a line holds a password; a file without one may be
    // readable by others.
    if ((key == "smtp-password" || key == "demo-password" || secretAddress) && othersMayRead) {
      error = file.string() + " holds a password (" + key +
              ") but others may read it: make it readable by its owner only (chmod 600)";
      return false;
    }
    bool flag = false;
    std::string unused;
    bool help = false;
    if (std::find(valued.begin(), valued.end(), key) != valued.end()) {
      // The value travels as its own element, so spaces in it need no quoting. Despite its name
      // `unused` brings back the message, which gets the file and line in front, as in
      // "server.conf:3: --port takes a number from 0 to 65535".
      if (!applyArguments({"--" + key, value}, o, unused, help)) {
        error = where + unused;
        return false;
      }
    } else if (key == "smtp-user") {
      o.smtpUser = value;
    } else if (key == "smtp-password") {
      o.smtpPassword = value;
    } else if (key == "smtp-ca-file") {
      o.smtpCertificateAuthorities = value;
    } else if (key == "demo" || key == "outbox-page" || key == "request-log" ||
               key == "video-pregeneration" || key == "reduced-password-cost" ||
               key == "smtp-starttls") {
      if (!boolean(value, flag)) {
        error = where + key + " takes true or false";
        return false;
      }
      // These keys are in the positive form, unlike some options: "demo = false" does what
      // --no-demo does, and "request-log = false" what --quiet does.
      if (key == "demo") o.seedDemo = flag;
      if (key == "outbox-page") o.outboxPage = flag;
      if (key == "request-log") o.requestLog = flag;
      if (key == "video-pregeneration") o.pregenerateVideos = flag;
      if (key == "reduced-password-cost") o.reducedPasswordCost = flag;
      if (key == "smtp-starttls") o.smtpStartTls = flag;
    } else {
      error = where + "unknown setting \"" + key + "\"";
      return false;
    }
  }
  o.configFile = file;
  return true;
}

// Needs argc of at least 1, since argv[0] is skipped as the program's name.
std::optional<ServerOptions> ServerOptions::parse(int argc, const char* const* argv,
                                                  std::string& error, bool& help) {
  help = false;
  ServerOptions o;
  std::vector<std::string> args(argv + 1, argv + argc);
  // A pass of its own, before the options are applied: the file's settings go in first wherever
  // --config stands, so "--port 1 --config f" still ends with port 1. An unreadable or faulty file
  // is therefore reported even when --help was given.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--config") continue;
    if (i + 1 >= args.size()) {
      error = "--config needs a file";
      return std::nullopt;
    }
    if (!readConfig(args[i + 1], o, error)) return std::nullopt;
    // The first --config is the one read; applyArguments() steps over the option and its file
    // name.
    break;
  }
  if (!applyArguments(args, o, error, help)) return std::nullopt;
  // Checked on the merged result: an empty "data =" in the file does no harm when the command line
  // names a folder.
  if (o.dataDir.empty()) {
    error = "--data needs a folder";
    return std::nullopt;
  }
  if (o.accessCode.empty()) {
    error = "--access-code may not be empty";
    return std::nullopt;
  }
  // Waiting until the end lets the address and the secret come in either order, or one from the
  // file and one from the command line. A secret without an address is accepted.
  if (!o.frontAddress.empty() && o.frontSecret.empty()) {
    error =
        "--front needs --front-secret-file FILE: the secret that shows a request came "
        "through the front";
    return std::nullopt;
  }
  return o;
}

}  // namespace zaviro::devserver
