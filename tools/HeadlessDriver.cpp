/*
 * Joins the application, scheduler, HTTP clients and headless platform around a virtual clock, and
 * turns lines of JSON into calls on them. The constructor builds the parts in dependency order,
 * start() opens the first screen, and command() then handles one line at a time through
 * carryOut(). Output takes one path: log lines, requests, scripts, screen changes and dialogs
 * become JSON objects that emitEvent() stamps with the virtual time and hands to the emit
 * callback. The frame-end hook and afterStep() share the last reported dialog texts, so a dialog
 * is reported when it changes and not on each frame.
 */
#include "HeadlessDriver.h"

#include <boost/json.hpp>
#include <charconv>

#include "api/SecretMask.h"
#include "api/SignedHttpClient.h"
#include "core/ScreenNames.h"
#include "core/SessionEnd.h"
#include "core/Settings.h"
#include "game/GameScreens.h"
#include "platform/curl/CurlHttpClient.h"
#include "platform/posix/FileCredentialStore.h"
#include "platform/posix/PosixFiles.h"

namespace zaviro::tools {

namespace json = boost::json;

namespace {

// get_if gives null unless the variant holds exactly that type; a value that is none of the three
// becomes JSON null.
json::value propertyToJson(const platform::PropertyValue& v) {
  if (auto* b = std::get_if<bool>(&v)) return *b;
  if (auto* d = std::get_if<double>(&v)) return *d;
  if (auto* s = std::get_if<std::string>(&v)) return json::string(*s);
  return nullptr;
}

}  // namespace

// The parts refer to one another by reference, and the header declares their pointers in the order
// they are made here. Destruction runs backwards, so each part goes before the objects its
// constructor was given; keep both orders in step.
HeadlessDriver::HeadlessDriver(const HeadlessOptions& options, Emit emit) : emit_(std::move(emit)) {
  files_ = std::make_unique<platform::PosixFiles>(options.data, options.assets);
  credentials_ = std::make_unique<platform::FileCredentialStore>(
      options.data, credentialLog_, &api::SignedHttpClient::isTokenKey);
  curl_ = std::make_unique<platform::CurlHttpClient>();
  auto signedHttp = std::make_unique<api::SignedHttpClient>(*curl_, global_, *credentials_);
  // http_ holds only the base type, so this reference keeps the signing client's own methods
  // reachable below. Moving the pointer does not move the object, and the reference stays valid.
  api::SignedHttpClient& signer = *signedHttp;
  http_ = std::move(signedHttp);
  headless_ = std::make_unique<platform::HeadlessPlatform>(
      platform::QmlScreenCatalog::load(options.ui), *files_, *credentials_, *http_);
  scheduler_.addFrameStartHook([this] { headless_->deliver(); });
  signer.useSocialSignIn(headless_->google, headless_->facebook);
  // Every line from here on reaches the output, the ones written before the
  // log existed included.
  headless_->log.setObserver([this](const platform::Log::Entry& entry) {
    json::object e{{"event", "log"}, {"line", entry.text}};
    // The key is written for warnings only; its absence means an ordinary line.
    if (entry.warning) e["warning"] = true;
    emitEvent(std::move(e));
  });
  // Has to follow setObserver(): connect() replays the held lines at once, and without the
  // observer they would not become events.
  credentialLog_.connect(headless_->log);
  headless_->device.setOnline(!options.offline);
  // The catalog was loaded while headless_ was being built, before its log could be observed, so
  // its problems are written out here.
  for (const auto& problem : headless_->screens.catalog().problems()) {
    headless_->log.warning("Layout problem: " + problem);
  }

  // The server option is applied after this call, so that a loaded address cannot replace it.
  core::Settings::load(global_, options.assets, std::nullopt, headless_->log);
  if (options.server) {
    global_.WebApiServerURL = *options.server;
    // Paths are appended directly to this address, so it must end in a slash: "host/api" becomes
    // "host/api/". The empty check comes first because back() on an empty string is undefined.
    if (global_.WebApiServerURL.empty() || global_.WebApiServerURL.back() != '/') {
      global_.WebApiServerURL += '/';
    }
    // The lesson videos come from the same server: left at the packaged
    // address, every video would be asked of a server that is not there.
    global_.VideoServerPath = global_.WebApiServerURL + "ContentAuthorization/UpLoadFile/";
  }

  headless_->webView.setScriptObserver([this](const std::string& code) {
    emitEvent({{"event", "script"}, {"code", code}});
  });
  // The address and body pass through SecretMask before they are printed. Every method other than
  // Get is shown as POST.
  http_->setSendObserver([this](const platform::HttpRequestSpec& spec) {
    emitEvent({{"event", "request"},
               {"method", spec.method == platform::HttpMethod::Get ? "GET" : "POST"},
               {"url", api::SecretMask::url(spec.url)},
               {"body", api::SecretMask::json(spec.body)}});
  });

  app_ = std::make_unique<core::Application>(headless_->platform(), scheduler_, global_);
  // The registry is filled before start() asks for the Loading screen by name.
  game::registerGameScreens(app_->registry());
  core::SessionEnd::watch(signer, *app_);
  frames_ = std::make_unique<core::FrameDriver>(clock_, scheduler_, http_.get(), options.ioWait);
}

HeadlessDriver::~HeadlessDriver() = default;

// Puts the time in front by joining text: at 1.5 seconds, {"event":"screen"} goes out as
// {"t":1.5,"event":"screen"}.
void HeadlessDriver::emitEvent(json::object event) {
  // "t" first, in plain decimal notation (virtual time is whole microseconds).
  char t[32];
  // to_chars writes no terminating zero, so the text is cut at the pointer it returns.
  auto end = std::to_chars(t, t + sizeof t, seconds()).ptr;
  std::string line = "{\"t\":" + std::string(t, end);
  const std::string rest = json::serialize(event);
  // An empty object serialises to the two characters {}. Anything longer has fields, and dropping
  // its opening brace lets them follow the time.
  if (rest.size() > 2)
    line += "," + rest.substr(1);
  else
    line += "}";
  emit_(line);
}

void HeadlessDriver::start() {
  // The hook below takes its own copy and updates that, hence the mutable lambda. It starts empty,
  // so the first named screen counts as a change.
  std::string lastScreen;
  // The screen host tells the application; the driver reports every change.
  scheduler_.addFrameEndHook([this, lastScreen]() mutable {
    const std::string current = headless_->screens.currentScreen();
    if (current != lastScreen) {
      lastScreen = current;
      // Forgetting the dialogs makes one that is open on the new screen count as new, even with
      // the same text. The clearing comes before afterStep(), so the screen event precedes its
      // dialogs.
      lastDialog_.clear();
      lastConfirmation_.clear();
      emitEvent({{"event", "screen"}, {"name", current}});
    }
    afterStep();
  });
  // Comes after the hook is added, so that the very first frame can already report its screen.
  app_->start(core::screens::Loading);
  frames_->frame(0);  // opens the first screen
}

// Compares each of the two dialogs with what was last reported. A closed dialog is remembered as
// empty without an event, so opening it again with the same text is reported again. Commands that
// can change a dialog without running a frame call this themselves.
void HeadlessDriver::afterStep() {
  auto& screens = headless_->screens;
  // Returns the finished event as text, which serves both as the value to compare and as the event
  // to send. A hidden or absent panel gives an empty string; a missing heading or text element
  // only leaves its field empty.
  auto visibleText = [&](const char* panel, const char* heading, const char* text) -> std::string {
    auto* p = screens.find(panel);
    if (p == nullptr || !p->visible()) return {};
    auto* h = screens.find(heading);
    auto* t = screens.find(text);
    json::object e{{"event", "dialog"},
                   {"heading", h ? h->text() : std::string()},
                   {"text", t ? t->text() : std::string()}};
    return json::serialize(e);
  };
  const std::string message = visibleText("MessageDialoge", "txtAlertHeading", "txtUserMessage");
  if (message != lastDialog_) {
    lastDialog_ = message;
    if (!message.empty()) emitEvent(json::parse(message).as_object());
  }
  const std::string confirmation = visibleText(
      "ConfirmationMessageDialoge", "ConfirmationMessageHeading", "ConfirmationUserMessage");
  if (confirmation != lastConfirmation_) {
    lastConfirmation_ = confirmation;
    if (!confirmation.empty()) {
      auto e = json::parse(confirmation).as_object();
      // Added after the comparison, so lastConfirmation_ keeps the text without this mark and
      // matches the next snapshot.
      e["confirmation"] = true;
      emitEvent(std::move(e));
    }
  }
}

// Lists screen elements first, then the list items in use, keyed by name. If two share a name, the
// later one replaces the earlier in the output.
void HeadlessDriver::dump() {
  json::object elements;
  std::vector<platform::HeadlessElement*> all;
  for (const auto& e : headless_->screens.elements()) all.push_back(e.get());
  for (auto* e : headless_->listItems.elementsInUse()) all.push_back(e);
  for (const auto* e : all) {
    json::object props;
    for (const auto& [k, v] : e->properties()) {
      // A password input shows dots on screen: its text is masked here as
      // in request events (an empty one stays empty).
      const auto* text = std::get_if<std::string>(&v);
      if (e->hidesText() && k == platform::prop::text && text != nullptr && !text->empty()) {
        props[k] = json::string(api::SecretMask::kMask);
      } else {
        props[k] = propertyToJson(v);
      }
    }
    // Set after the properties, so the element's action wins over a property of the same name.
    if (!e->action().empty()) props["action"] = e->action();
    elements[e->name()] = std::move(props);
  }
  json::object event{{"event", "dump"},
                     {"screen", headless_->screens.currentScreen()},
                     {"elements", std::move(elements)}};
  // The web page the screen shows, if any: a script knows which page's
  // messages it may send.
  if (headless_->webView.isOpen()) event["page"] = headless_->webView.page();
  // The lesson video's player, while one lives; its access code masked as
  // passwords are.
  if (const auto* player = headless_->video.last()) {
    std::string url = player->url();
    if (const auto code = url.find("accesscode="); code != std::string::npos) {
      // The code runs from after the 11 characters of "accesscode=" to the next & or #, or to the
      // end. In "v.mp4?accesscode=abc&x=1" the match is at 6 and the end at 20, so 20 - 6 - 11 = 3
      // characters are replaced.
      const auto end = url.find_first_of("&#", code);
      url.replace(code + 11, (end == std::string::npos ? url.size() : end) - code - 11,
                  api::SecretMask::kMask);
    }
    event["video"] = json::object{{"url", url},
                                  {"prepared", player->isPrepared()},
                                  {"playing", player->isPlaying()},
                                  {"frame", player->frame()},
                                  {"frames", player->frameCount()}};
  }
  emitEvent(std::move(event));
}

namespace {

// A missing key and a value that is not a string both give an empty string; callers that must tell
// absence apart check contains() first.
std::string textOf(const json::object& o, const char* key) {
  const auto* v = o.if_contains(key);
  return (v && v->is_string()) ? std::string(v->get_string()) : std::string();
}

}  // namespace

// Builds a fresh outcome on each call, so nothing carries over from an earlier command except the
// availability flag, which changes only when a boolean is given.
void HeadlessDriver::scriptGoogle(const json::object& cmd) {
  using Outcome = platform::GoogleSignIn::Outcome;
  Outcome next;
  const std::string outcome = textOf(cmd, "outcome");
  if (outcome == "succeeded") {
    next.kind = Outcome::Kind::Succeeded;
    next.user = {textOf(cmd, "email"), textOf(cmd, "userId"), textOf(cmd, "displayName"),
                 textOf(cmd, "idToken")};
  } else if (outcome == "faulted") {
    next.kind = Outcome::Kind::Faulted;
    next.description = textOf(cmd, "description");
    if (const auto* f = cmd.if_contains("failures"); f && f->is_array()) {
      for (const auto& v : f->as_array()) {
        if (!v.is_object()) continue;
        platform::GoogleSignIn::Failure failure;
        // Without an integer status the failure keeps its default code but is still added.
        if (const auto* code = v.as_object().if_contains("status"); code && code->is_int64())
          failure.statusCode = static_cast<int>(code->as_int64());
        failure.message = textOf(v.as_object(), "message");
        failure.innerDescription = textOf(v.as_object(), "inner");
        next.failures.push_back(failure);
      }
    }
  } else {
    // A missing or unknown outcome ends here too.
    next.kind = Outcome::Kind::Cancelled;
  }
  if (const auto* a = cmd.if_contains("available"); a && a->is_bool())
    headless_->google.available = a->get_bool();
  headless_->google.nextOutcome = next;
}

// Edits the stored script in place: unlike scriptGoogle(), fields the command leaves out keep
// their earlier values.
void HeadlessDriver::scriptFacebook(const json::object& cmd) {
  auto& script = headless_->facebook.script;
  auto flag = [&](const char* key, bool& target) {
    if (const auto* v = cmd.if_contains(key); v && v->is_bool()) target = v->get_bool();
  };
  flag("initSucceeds", script.initSucceeds);
  flag("logInSucceeds", script.logInSucceeds);
  if (cmd.contains("userId")) script.userId = textOf(cmd, "userId");
  if (cmd.contains("accessToken")) script.accessToken = textOf(cmd, "accessToken");
  if (const auto* p = cmd.if_contains("profile"); p && p->is_object()) {
    // A given profile replaces the old one whole, its error included, which is why "error" is
    // applied after this block.
    script.profile = {};
    for (const auto& [key, value] : p->as_object())
      if (value.is_string()) script.profile.values[key] = std::string(value.get_string());
  }
  if (cmd.contains("error")) script.profile.error = textOf(cmd, "error");
}

// The done event follows failed commands and quit as well. A line that is not a JSON object gets
// only an error event, since no id could be read from it.
bool HeadlessDriver::command(const std::string& line) {
  std::optional<json::value> id;
  const bool more = carryOut(line, id);
  // A program that plays against the driver over pipes waits for this line:
  // everything the command caused has been printed before it.
  if (id) emitEvent({{"event", "done"}, {"id", *id}});
  return more;
}

bool HeadlessDriver::carryOut(const std::string& line, std::optional<json::value>& id) {
  boost::system::error_code ec;
  // With an error_code, malformed input is reported as an event instead of throwing.
  json::value parsed = json::parse(line, ec);
  if (ec || !parsed.is_object()) {
    emitEvent({{"event", "error"}, {"message", "not a JSON object: " + line}});
    return true;
  }
  const auto& cmd = parsed.as_object();
  // Taken before the command is looked at, so an unknown command is still answered with its id.
  // Any JSON type is echoed as it came.
  if (const auto* v = cmd.if_contains("id")) id = *v;
  auto str = [&](const char* key) -> std::string {
    const auto* v = cmd.if_contains(key);
    return (v && v->is_string()) ? std::string(v->get_string()) : std::string();
  };
  const std::string name = str("cmd");
  auto fail = [&](const std::string& message) {
    emitEvent({{"event", "error"}, {"cmd", name}, {"message", message}});
  };

  if (name == "advance") {
    const auto* s = cmd.if_contains("seconds");
    double seconds = 0;
    if (s && s->is_number()) seconds = s->to_number<double>();
    // fail() returns nothing; the comma supplies the true that keeps the driver running.
    if (seconds < 0) return fail("seconds must not be negative"), true;
    // Needs no afterStep(), because the frame-end hook already calls it.
    frames_->advance(seconds);
  } else if (name == "tap") {
    if (!headless_->screens.tap(str("element")))
      fail("no visible, tappable element " + str("element"));
    // No frame has run here, so a dialog the tap opened directly is reported now, ahead of the
    // done event.
    afterStep();
  } else if (name == "action") {
    core::Controller::Args args;
    if (const auto* a = cmd.if_contains("args"); a && a->is_array()) {
      for (const auto& v : a->as_array()) {
        // Controllers take text: a string is passed without quotes, anything else as its JSON
        // form, so 3 becomes "3".
        args.push_back(v.is_string() ? std::string(v.get_string()) : json::serialize(v));
      }
    }
    if (!app_->invoke(str("name"), args)) fail("no controller answers " + str("name"));
    afterStep();
  } else if (name == "type") {
    if (!headless_->screens.type(str("element"), str("text"))) fail("no element " + str("element"));
  } else if (name == "page") {
    headless_->webView.sendFromPage(str("message"));
  } else if (name == "pageLoaded") {
    headless_->webView.finishLoading();
  } else if (name == "video") {
    // The lesson video's player reports it is ready with that many frames,
    // or fails with "error".
    auto* player = headless_->video.last();
    if (player == nullptr) return fail("no video player"), true;
    if (cmd.contains("error")) {
      player->fail(str("error"));
    } else {
      const auto* f = cmd.if_contains("frames");
      player->becomePrepared(f && f->is_number() ? f->to_number<std::int64_t>() : 0);
    }
  } else if (name == "online") {
    const auto* v = cmd.if_contains("value");
    // A missing or non-boolean value counts as false, so a bare "online" command takes the device
    // offline.
    headless_->device.setOnline(v && v->is_bool() && v->get_bool());
  } else if (name == "back") {
    headless_->screens.pressBack();
    afterStep();
  } else if (name == "google") {
    scriptGoogle(cmd);
  } else if (name == "facebook") {
    scriptFacebook(cmd);
  } else if (name == "dump") {
    dump();
  } else if (name == "quit") {
    return false;
  } else {
    fail("unknown command");
  }
  return true;
}

}  // namespace zaviro::tools
