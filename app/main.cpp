// The desktop program: Qt platform, client logic and QML screens in one window.
#include <QFont>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <unistd.h>

#include "ConsoleLog.h"
#include "ProcessAge.h"
#include "TerminationSignals.h"
#include "core/Clock.h"
#include "core/Scheduler.h"
#include "platform/qt/QtDesktop.h"

namespace {

// A listener that only reports, until the application's own one is wired.
class ReportingListener final : public zaviro::platform::ScreenListener {
 public:
  explicit ReportingListener(zaviro::platform::Log& log) : log_(log) {}
  void screenClosing(const std::string& name) override { log_.line("Screen closing: " + name); }
  void screenOpened(const std::string& name) override { log_.line("Screen opened: " + name); }
  void layoutAction(const std::string& action, const std::vector<std::string>&) override {
    log_.line("Action: " + action);
  }
  void backPressed() override { log_.line("Back"); }

 private:
  zaviro::platform::Log& log_;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace zaviro;
  // Chromium refuses to run as root with its sandbox on.
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "gstreamer");
  QtWebEngineQuick::initialize();
  QGuiApplication::setApplicationName(QStringLiteral("zaviro"));
  QGuiApplication application(argc, argv);
  QGuiApplication::setLayoutDirection(Qt::RightToLeft);
  QGuiApplication::setFont(QFont(QStringLiteral("Noto Sans Arabic"), 11));

  app::ConsoleLog log;
  core::SteadyClock clock;
  core::Scheduler scheduler(clock);
  app::TerminationSignals signals([] { QGuiApplication::quit(); });

  platform::QtDesktop desktop({ZAVIRO_SOURCE_UI_DIR, ZAVIRO_BUILD_ASSETS_DIR}, log, clock);
  ReportingListener listener(log);
  desktop.screens().setListener(&listener);
  desktop.startFrames({[&] { scheduler.runFrame(); }, [&] { return scheduler.wantsNextFrame(); },
                       [&] { return scheduler.nextDue(); }});

  bool first = true;
  QObject::connect(&desktop, &platform::QtDesktop::screenDrawn, [&](const QString& name) {
    if (!first) return;
    first = false;
    log.line("First frame of " + name.toStdString() + " drawn " +
             std::to_string(static_cast<long>(app::ProcessAge::milliseconds())) +
             " ms after the process started");
  });
  desktop.screens().open("Loading");
  desktop.show();
  return QGuiApplication::exec();
}
