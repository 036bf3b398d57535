// The web view on Qt WebEngine with a trivial local page: a script call goes
// in, messages come out through the bridge's send(), the loaded notice
// arrives, and everything reaches the handlers only between frames.
#include <unistd.h>

#include <QUrl>
#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "GuiFixture.h"

namespace zaviro::testsupport {
namespace {

constexpr const char* kEchoPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>echo</title>
<script>
  send("early");
  function ping(n) { send("pong-" + n); }
  function add(a, b) { send("sum-" + (a + b)); }
  function greet(record) { send("hello " + record.name); }
</script></head><body dir="rtl" style="font-family: 'Noto Naskh Arabic'; font-size: 40px;
  background: #FFFDF7; color: #2D3047; text-align: center; padding-top: 200px">
  صفحة تجريبية: ٢ + ٣ = ٥</body></html>
)";

// A page that tries what a hostile item text would: read a local file,
// change or delete the program's bridge through its own channel, and leave
// for another address.
constexpr const char* kProbePage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>probe</title>
<script>
  function readFile(address) {
    var request = new XMLHttpRequest();
    try {
      request.open("GET", address, false);
      request.send();
      send(request.responseText.length > 0 ? "read" : "read-nothing");
    } catch (e) {
      send("read-refused");
    }
  }
  function tamper() {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      var host = channel.objects.zaviroHost;
      var names = Object.keys(host).filter(function (k) {
        return typeof host[k] === "function" && k.indexOf("__") !== 0 && k !== "unwrapQObject" &&
               k !== "unwrapProperties" && k !== "propertyUpdate" && k !== "signalEmitted";
      });
      send("members-" + names.sort().join(","));
      host.objectName = "renamed";
      if (typeof host.deleteLater === "function") host.deleteLater();
      setTimeout(function () { send("after-tamper"); }, 50);
    });
  }
  function leave(address) { window.location.href = address; }
  function ping(n) { send("pong-" + n); }
</script></head><body>probe</body></html>
)";

class WebViewTest : public GuiFixture {
 protected:
  WebViewTest() {
    folder_ = std::filesystem::temp_directory_path() /
              ("zaviro-web-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_ / "bridge");
    std::ofstream(folder_ / "bridge" / "echo.html") << kEchoPage;
    std::ofstream(folder_ / "bridge" / "probe.html") << kProbePage;
    std::ofstream(folder_ / "secret.txt") << "a local file no page may read";
    std::ofstream(folder_.parent_path() / (folder_.filename().string() + "-outside.html"))
        << kEchoPage;
  }
  ~WebViewTest() override {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    std::filesystem::remove(folder_.parent_path() / (folder_.filename().string() + "-outside.html"),
                            ec);
  }

  std::filesystem::path assetsFolder() const override { return folder_; }

  void SetUp() override {
    GuiFixture::SetUp();
    web().setMessageHandler([this](const std::string& m) { messages.push_back(m); });
    web().setLoadedHandler([this] { ++loaded; });
  }

  platform::QtWebView& web() { return desktop->webView(); }

  // What a frame does: hand queued events on.
  bool deliverUntil(const std::function<bool()>& done) {
    return processUntil([&] {
      web().deliver();
      return done();
    });
  }

  bool received(const std::string& message) const {
    return std::find(messages.begin(), messages.end(), message) != messages.end();
  }

  std::filesystem::path folder_;
  std::vector<std::string> messages;
  int loaded = 0;
};

TEST_F(WebViewTest, ScriptCallsGoInAndMessagesComeOut) {
  ASSERT_TRUE(openScreen("Loading"));
  web().open("/bridge/echo.html");
  ASSERT_TRUE(web().isOpen());
  ASSERT_TRUE(deliverUntil([&] { return loaded == 1; })) << ::testing::PrintToString(warnings());
  ASSERT_TRUE(deliverUntil([&] { return received("early"); }))
      << "a message sent before the channel was up is not lost";

  web().runScript("ping(7)");
  web().runScript("add(2, 3)");
  web().runScript(R"(greet({"name": "زافيرو"}))");
  ASSERT_TRUE(deliverUntil([&] { return messages.size() >= 4; }));
  EXPECT_EQ(messages, (std::vector<std::string>{"early", "pong-7", "sum-5", "hello زافيرو"}));
  EXPECT_EQ(loaded, 1);

  // The page is drawn over its screen: its background covers the map.
  const QColor pageBackground(0xFF, 0xFD, 0xF7);
  EXPECT_TRUE(processUntil([&] {
    return desktop->window().grabWindow().pixelColor(640, 650) == pageBackground;
  })) << "the web view draws nothing";
  EXPECT_TRUE(desktop->saveScreenshot(screenshotFolder() / "WebPage.png"));
}

TEST_F(WebViewTest, APageReadsNoFileKeepsTheBridgeAndCannotLeave) {
  ASSERT_TRUE(openScreen("Loading"));
  web().open("/bridge/probe.html");
  ASSERT_TRUE(deliverUntil([&] { return loaded == 1; }));

  const std::string secret =
      QUrl::fromLocalFile(QString::fromStdString((folder_ / "secret.txt").string()))
          .toString()
          .toStdString();
  web().runScript("readFile(" + boost::json::serialize(boost::json::value(secret)) + ")");
  ASSERT_TRUE(deliverUntil([&] { return messages.size() >= 1; }));
  EXPECT_EQ(messages.back(), "read-refused");

  web().runScript("tamper()");
  ASSERT_TRUE(deliverUntil([&] { return received("after-tamper"); }));
  // What the page can call: the message entry, and deleteLater, which the
  // channel refuses for a registered object (the bridge still answers below).
  EXPECT_TRUE(received("members-deleteLater,deleteLater(),receive,receive(QString)"))
      << ::testing::PrintToString(messages);
  EXPECT_EQ(web().bridge().objectName(), "") << "renamed from the page";
  EXPECT_EQ(web().bridge().property("objectName").toString(), "zaviroHost");

  // The echo page beside it says "early" as soon as it loads: were the
  // navigation let through, its message would arrive.
  const std::string outside =
      QUrl::fromLocalFile(QString::fromStdString((folder_ / "bridge" / "echo.html").string()))
          .toString()
          .toStdString();
  for (const std::string& address :
       {outside, std::string("file:///etc/hostname"), std::string("http://127.0.0.1:9/")}) {
    web().runScript("leave(" + boost::json::serialize(boost::json::value(address)) + ")");
  }
  web().runScript("ping(9)");
  ASSERT_TRUE(deliverUntil([&] { return received("pong-9"); }))
      << "the page was replaced: " << ::testing::PrintToString(messages);
  web().runScript("ping(10)");
  ASSERT_TRUE(deliverUntil([&] { return received("pong-10"); }));
  EXPECT_FALSE(received("early"));
  EXPECT_EQ(loaded, 1);
}

TEST_F(WebViewTest, EventsWaitForTheNextFrame) {
  ASSERT_TRUE(openScreen("Loading"));
  web().open("/bridge/echo.html");
  ASSERT_TRUE(processUntil([&] { return web().hasPending(); }));
  EXPECT_EQ(loaded, 0);
  EXPECT_TRUE(messages.empty());
  ASSERT_TRUE(deliverUntil([&] { return loaded == 1; }));
}

TEST_F(WebViewTest, ScriptRunBeforeTheLoadRunsOnceLoaded) {
  ASSERT_TRUE(openScreen("Loading"));
  web().open("/bridge/echo.html");
  web().runScript("ping(1)");
  ASSERT_TRUE(deliverUntil([&] { return received("pong-1"); }));
  EXPECT_EQ(loaded, 1);
}

TEST_F(WebViewTest, PagesOutsideTheAssetsOrMissingAreNotOpened) {
  ASSERT_TRUE(openScreen("Loading"));
  const std::vector<std::string> pages = {"/../" + folder_.filename().string() + "-outside.html",
                                          "/bridge/missing.html", ""};
  for (const auto& page : pages) {
    web().open(page);
    EXPECT_FALSE(web().isOpen()) << page;
  }
  EXPECT_EQ(warnings().size(), 3u);
}

TEST_F(WebViewTest, ClosingOrChangingScreenEndsThePage) {
  ASSERT_TRUE(openScreen("Loading"));
  web().open("/bridge/echo.html");
  ASSERT_TRUE(deliverUntil([&] { return loaded == 1 && received("early"); }));
  web().runScript("ping(2)");
  web().close();
  EXPECT_FALSE(web().isOpen());
  EXPECT_FALSE(web().hasPending());
  web().clearCache();

  web().open("/bridge/echo.html");
  ASSERT_TRUE(web().isOpen());
  ASSERT_TRUE(openScreen("zaviroLogin"));
  EXPECT_FALSE(web().isOpen()) << "a page belongs to the screen it was opened on";
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  web().deliver();
  EXPECT_FALSE(received("pong-2"));
}

// The web engine's helper processes that this process started.
int engineHelpers() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == getpid() && stat.compare(open + 1, 15, "QtWebEngineProc") == 0) ++count;
  }
  return count;
}

// The window and its first screen do not start the web engine, so the
// program's first frame never waits for it, nor does a screen's asking to
// clear the page cache; the warm-up that follows the first frame starts it,
// ahead of the first page.
TEST_F(WebViewTest, TheEngineStartsWithTheWarmUpNotWithTheWindow) {
  // The engine lives as long as the process: only a process of its own
  // (as ctest runs every test) shows when it starts.
  if (engineHelpers() > 0) GTEST_SKIP() << "an earlier test in this process started the engine";
  ASSERT_TRUE(openScreen("Loading"));
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(engineHelpers(), 0) << "the engine started with the window";
  web().clearCache();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(engineHelpers(), 0) << "clearing the cache started the engine";
  desktop->warmUp();
  EXPECT_TRUE(processUntil([] { return engineHelpers() > 0; }));
  web().open("/bridge/echo.html");
  EXPECT_TRUE(deliverUntil([&] { return loaded == 1; }));
}

TEST_F(WebViewTest, AnOpenPageEndsWithTheWindow) {
  // After the program's event loop no deferred delete runs: a page still
  // open when the window goes must not outlive it into the browser's
  // shutdown.
  ASSERT_TRUE(openScreen("Loading"));
  web().open("/bridge/echo.html");
  ASSERT_TRUE(deliverUntil([&] { return loaded == 1; }));
  QPointer<QQuickItem> page = web().item();
  ASSERT_FALSE(page.isNull());
  desktop->screens().setListener(nullptr);
  desktop.reset();
  EXPECT_TRUE(page.isNull());
}

}  // namespace
}  // namespace zaviro::testsupport
