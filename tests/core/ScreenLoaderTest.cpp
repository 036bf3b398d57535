/*
 * Checks the change from one screen to another behind a loading slider, and the components that
 * show a help text and play a sound. SetUp writes two small screens into a temporary folder before
 * the app starts on "From", which has the elements the components look for. run() then spawns the
 * load and steps frames until the screen changes, collecting the slider's values on the way.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/CommonFunctions.h"
#include "core/HelpAudioController.h"
#include "core/HelpTextController.h"
#include "support/TestApp.h"

namespace zaviro::core {
namespace {

class ScreenLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(ui / "screens");
    std::ofstream(ui / "screens" / "From.qml") << R"(Item {
      Item { objectName: "AsyncLoader"; visible: false }
      Item { objectName: "SceneLoadingBar" }
      Text { objectName: "HelpText" }
      Text { objectName: "test" }
      Item { objectName: "HelpAudio" } })";
    std::ofstream(ui / "screens" / "To.qml") << R"(Item { Text { objectName: "Marker" } })";
    testsupport::TestApp::Options options;
    options.ui = ui.path();
    app = std::make_unique<testsupport::TestApp>(options);
    app->start("From");
  }

  // Slider values seen at the end of each frame until the screen changes.
  std::vector<double> run(bool withProgressBar) {
    Context& ctx = *app->app.context();
    // Leaves a web page open, so that the check below can tell whether the load closes it.
    app->headless.webView.open("/Conduction/ExamConduction.html");
    ctx.scope.spawn(CommonFunctions::AsynchronousLoadScene(
        ctx, "To", app->element("AsyncLoader"), app->element("SceneLoadingBar"), withProgressBar));
    std::vector<double> seen;
    EXPECT_TRUE(app->element("AsyncLoader")->visible());
    EXPECT_FALSE(app->headless.webView.isOpen());  // left the way a page is left
    // The limit of 20 frames turns a load that never finishes into a failed check instead of an
    // endless loop.
    for (int frame = 0; frame < 20 && app->screen() == "From"; ++frame) {
      // Read before the frame runs, because "To" has no SceneLoadingBar to ask once the screen has
      // changed.
      seen.push_back(app->element("SceneLoadingBar")->value());
      app->frames.frame();
    }
    EXPECT_EQ(app->screen(), "To");
    return seen;
  }

  // Declared before the app, so the folder with the screens is removed only after the app is gone.
  testsupport::TempFolder ui;
  std::unique_ptr<testsupport::TestApp> app;
};

TEST_F(ScreenLoaderTest, SliderFollowsTheLoadAndTheScreenIsActivatedWhenReady) {
  const auto seen = run(true);
  // 0 at first, then the load's progress; the screen changes in the frame the
  // load reports it is ready (0.9) and activation is allowed.
  EXPECT_EQ(seen, (std::vector<double>{0.0, 0.0, 0.45}));
  EXPECT_NE(app->element("Marker"), nullptr);
}

TEST_F(ScreenLoaderTest, WithoutTheProgressBarTheSliderStaysAtZero) {
  const auto seen = run(false);
  // With no values at all, the loop below would pass without checking anything.
  ASSERT_FALSE(seen.empty());
  for (double v : seen) EXPECT_EQ(v, 0.0);
}

TEST_F(ScreenLoaderTest, HelpComponentsShowTheTextAndPlayTheSoundOnce) {
  auto text = app->files.readTextResource("help");
  ASSERT_TRUE(text.has_value());
  ASSERT_FALSE(text->empty());
  // HelpTextController and test, each on its own element.
  for (const char* name : {"HelpText", "test"}) {
    auto* help = app->element(name);
    ASSERT_NE(help, nullptr) << name;
    EXPECT_EQ(help->text(), app->headless.shaper.display(*text)) << name;
  }
  auto* component = dynamic_cast<HelpTextController*>(app->app.component(test::Name));
  ASSERT_NE(component, nullptr);
  // The component keeps the text as it was read; only the element gets the shaped form.
  EXPECT_EQ(component->txtContent, *text);
  ASSERT_EQ(app->headless.audio.plays().size(), 1u);
  EXPECT_EQ(app->headless.audio.plays()[0].file, (app->files.assetsFolder() / "01.wav").string());
  EXPECT_DOUBLE_EQ(app->headless.audio.plays()[0].volume, 0.8);
  EXPECT_TRUE(std::filesystem::exists(app->files.assetsFolder() / "01.wav"));
}

}  // namespace
}  // namespace zaviro::core
