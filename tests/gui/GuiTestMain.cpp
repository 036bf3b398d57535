// The GUI tests run against real Qt: under the display they are given, or,
// with none, under a private Xvfb of their own.
#include <gtest/gtest.h>

#include <QFont>
#include <QGuiApplication>
#include <cstdlib>
#include <string>
#include "PrivateXvfb.h"
#include "platform/qt/QtDesktop.h"

int main(int argc, char** argv) {
  zaviro::testsupport::PrivateXvfb xvfb;
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  const char* display = std::getenv("DISPLAY");
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if ((display == nullptr || *display == '\0') && (platform == nullptr || *platform == '\0')) {
    if (!xvfb.start()) {
      std::fprintf(stderr, "No display and Xvfb could not start: using offscreen\n");
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
  }
  zaviro::platform::QtDesktop::prepareProcess();
  int result = 0;
  {
    QGuiApplication application(argc, argv);
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    QGuiApplication::setFont(QFont(QStringLiteral("Noto Sans Arabic"), 11));
    result = RUN_ALL_TESTS();
  }
  xvfb.stop();
  return result;
}
