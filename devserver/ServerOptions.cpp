#include "ServerOptions.h"

#include <charconv>
#include <string_view>

namespace zaviro::devserver {

namespace {

std::optional<int> number(std::string_view text, int lo, int hi) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value < lo || value > hi)
    return std::nullopt;
  return value;
}

}  // namespace

std::string ServerOptions::usage() {
  return "usage: zaviro-devserver [options]\n"
         "  --port N                 loopback port to listen on (0: any free port; default 5080)\n"
         "  --data DIR               data folder: database, outbox/, videos/ (default "
         "./zaviro-data)\n"
         "  --videos DIR             folder of the lesson videos (default DIR/videos)\n"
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
         "  --quiet                  no line per request\n"
         "  --no-video-pregeneration make lesson videos only when first asked for\n"
         "  --ffmpeg PATH            ffmpeg program (default ffmpeg)\n"
         "  --font FILE              font of the video titles\n"
         "  --mail-from TEXT         sender of the mails\n"
         "  --outbox-page            serve the outbox as a page at /outbox (shows every code)\n"
         "  --reduced-password-cost  minimal Argon2id cost: tests and load runs only\n"
         "  --help                   this text\n";
}

std::optional<ServerOptions> ServerOptions::parse(int argc, const char* const* argv,
                                                  std::string& error, bool& help) {
  help = false;
  ServerOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&](std::string_view name) -> std::optional<std::string> {
      if (i + 1 >= argc) {
        error = std::string(name) + " needs a value";
        return std::nullopt;
      }
      return std::string(argv[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      help = true;
      return std::nullopt;
    } else if (arg == "--port") {
      auto v = value(arg);
      if (!v) return std::nullopt;
      auto n = number(*v, 0, 65535);
      if (!n) {
        error = "--port takes a number from 0 to 65535";
        return std::nullopt;
      }
      o.port = *n;
    } else if (arg == "--threads") {
      auto v = value(arg);
      if (!v) return std::nullopt;
      auto n = number(*v, 4, 4096);
      if (!n) {
        error = "--threads takes a number from 4 to 4096";
        return std::nullopt;
      }
      o.threads = *n;
    } else if (arg == "--read-timeout" || arg == "--keep-alive-timeout" ||
               arg == "--max-connections" || arg == "--max-connections-per-address" ||
               arg == "--registrations-per-address") {
      auto v = value(arg);
      if (!v) return std::nullopt;
      const bool seconds = arg == "--read-timeout" || arg == "--keep-alive-timeout";
      auto n = seconds ? number(*v, 1, 3600) : number(*v, 1, 100000);
      if (!n) {
        error = std::string(arg) +
                (seconds ? " takes seconds from 1 to 3600" : " takes a number from 1 to 100000");
        return std::nullopt;
      }
      if (arg == "--read-timeout") o.readTimeoutMs = *n * 1000;
      if (arg == "--keep-alive-timeout") o.keepAliveTimeoutMs = *n * 1000;
      if (arg == "--max-connections") o.maxConnections = *n;
      if (arg == "--max-connections-per-address") o.maxConnectionsPerAddress = *n;
      if (arg == "--registrations-per-address") o.registrationsPerAddress = *n;
    } else if (arg == "--data") {
      auto v = value(arg);
      if (!v) return std::nullopt;
      o.dataDir = *v;
    } else if (arg == "--videos") {
      auto v = value(arg);
      if (!v) return std::nullopt;
      o.videoDir = *v;
    } else if (arg == "--access-code") {
      auto v = value(arg);
      if (!v) return std::nullopt;
      o.accessCode = *v;
    } else if (arg == "--demo-email") {
      auto v = value(arg);
      if (!v) return std::nullopt;
      o.demoEmail = *v;
    } else if (arg == "--demo-password") {
      auto v = value(arg);
      if (!v) return std::nullopt;
      o.demoPassword = *v;
    } else if (arg == "--ffmpeg") {
      auto v = value(arg);
      if (!v) return std::nullopt;
      o.ffmpeg = *v;
    } else if (arg == "--font") {
      auto v = value(arg);
      if (!v) return std::nullopt;
      o.font = *v;
    } else if (arg == "--mail-from") {
      auto v = value(arg);
      if (!v) return std::nullopt;
      o.mailSender = *v;
    } else if (arg == "--no-demo") {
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
      error = "unknown option " + std::string(arg);
      return std::nullopt;
    }
  }
  if (o.dataDir.empty()) {
    error = "--data needs a folder";
    return std::nullopt;
  }
  if (o.accessCode.empty()) {
    error = "--access-code may not be empty";
    return std::nullopt;
  }
  return o;
}

}  // namespace zaviro::devserver
