#include "platform/qt/QtDesktop.h"

#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <unistd.h>
#include <QGuiApplication>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace zaviro::platform {

namespace {

// The share of a frame that making list items ahead may take.
constexpr int kAheadSliceMs = 3;
// The share of a frame that making the next screen may take: the rest is
// the frame's own work and its hand-over to the render thread, which draws
// the current screen (and the loader's animation) meanwhile. At 60 frames
// a second a screen is then made in one or two frames rather than four.
constexpr double kBuildShare = 0.6;

}  // namespace

void QtDesktop::prepareProcess() {
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // Exam pages are plain documents: Chromium's own software compositing
  // draws them everywhere, a GPU or not.
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (flags.isEmpty()) flags = "--disable-gpu";
  // The pages' accessibility trees are built whether or not an assistive
  // tool announced itself: otherwise a screen reader meets empty documents.
  if (!flags.contains("--force-renderer-accessibility")) flags += " --force-renderer-accessibility";
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "gstreamer");
  QtWebEngineQuick::initialize();
}

int QtDesktop::showAlreadyOpen(const std::filesystem::path& uiFolder,
                               const std::filesystem::path& screenshotFolder, Log& log) {
  QQuickView view;
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  view.setTitle(QStringLiteral("Zaviro"));
  view.setSource(QUrl::fromLocalFile(
      QString::fromStdString((uiFolder / "host" / "AlreadyOpen.qml").string())));
  for (const auto& e : view.errors()) log.warning("QML: " + e.toString().toStdString());
  if (QQuickItem* root = view.rootObject()) {
    QObject::connect(root, SIGNAL(closeRequested()), &view, SLOT(close()));
  }
  if (!screenshotFolder.empty()) {
    auto saved = std::make_shared<bool>(false);
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&view, &log, saved, screenshotFolder] {
          if (*saved) return;
          *saved = true;
          std::error_code ec;
          std::filesystem::create_directories(screenshotFolder, ec);
          const auto file = screenshotFolder / "AlreadyOpen.png";
          if (view.grabWindow().save(QString::fromStdString(file.string())))
            log.line("Screenshot " + file.string());
        },
        Qt::QueuedConnection);
  }
  view.show();
  view.requestActivate();
  QGuiApplication::exec();
  return 3;
}

QtDesktop::QtDesktop(Options options, Log& log, platform::Clock& clock, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      log_(log),
      clock_(clock),
      video_(log),
      audio_(log) {
  window_ = std::make_unique<QQuickView>();
  window_->setResizeMode(QQuickView::SizeRootObjectToView);
  window_->setTitle(QStringLiteral("Zaviro"));
  window_->resize(options_.width, options_.height);
  window_->setMinimumSize(QSize(options_.width / 4, options_.height / 4));
  window_->setColor(QColor(0x17, 0x32, 0x4D));

  const auto hostFile = options_.uiFolder / "host" / "Window.qml";
  window_->setSource(QUrl::fromLocalFile(QString::fromStdString(hostFile.string())));
  for (const auto& e : window_->errors()) log_.warning("QML: " + e.toString().toStdString());
  QQuickItem* root = window_->rootObject();
  auto* screenLayer = root != nullptr ? root->findChild<QQuickItem*>("screenLayer") : nullptr;
  auto* webLayer = root != nullptr ? root->findChild<QQuickItem*>("webLayer") : nullptr;
  if (screenLayer == nullptr || webLayer == nullptr) {
    log_.warning("The window layout is missing its layers: " + hostFile.string());
    // Keep going on a bare item so that nothing dereferences null.
    screenLayer = webLayer = window_->contentItem();
  }
  screens_ = std::make_unique<QtScreenHost>(*window_->engine(), *window_, *screenLayer,
                                            options_.uiFolder / "screens", log_);
  window_->engine()->rootContext()->setContextProperty(QStringLiteral("zaviroHost"),
                                                       screens_.get());
  listItems_ = std::make_unique<QtListItemPool>(*screens_, log_, options_.uiFolder / "components");
  listItems_->setWake([this] { wake(); });
  webView_ = std::make_unique<QtWebView>(*window_->engine(), *webLayer, options_.assetsFolder,
                                         options_.uiFolder / "host" / "WebPage.qml", log_);

  // A page belongs to its screen: it closes when the screen changes.
  screens_->addChangeObserver([this](const std::string&) { webView_->close(); });
  screens_->setWake([this] { wake(); });
  webView_->setWake([this] { wake(); });
  webView_->setShownHandler([this](bool shown) { screens_->setPageShown(shown); });
  video_.setWake([this] { wake(); });
  connect(screens_.get(), &QtScreenHost::screenShown, this, &QtDesktop::onScreenShown);
  // Both on the render thread (the GUI thread waits while a frame
  // synchronises); the swap's own slot below then runs on the GUI thread.
  connect(
      window_.get(), &QQuickWindow::afterSynchronizing, this,
      [this] { heldBySync_.store(screensShown_.load()); }, Qt::DirectConnection);
  connect(
      window_.get(), &QQuickWindow::frameSwapped, this,
      [this] { heldBySwap_.store(heldBySync_.load()); }, Qt::DirectConnection);
  connect(window_.get(), &QQuickWindow::frameSwapped, this, [this] {
    if (awaitingDraw_.isEmpty() || heldBySwap_.load() < screensShown_.load()) return;
    const QString name = awaitingDraw_;
    awaitingDraw_.clear();
    Q_EMIT screenDrawn(name);
    if (!screenshotFolder_.empty()) {
      // The picture is taken after the swap, outside the render step.
      QMetaObject::invokeMethod(
          this,
          [this, name] {
            const auto file = screenshotFolder_ / (QStringLiteral("%1-%2.png")
                                                       .arg(++screenshotCount_, 2, 10, QChar('0'))
                                                       .arg(name)
                                                       .toStdString());
            if (saveScreenshot(file)) log_.line("Screenshot " + file.string());
          },
          Qt::QueuedConnection);
    }
  });
}

QtDesktop::~QtDesktop() {
  loop_.reset();
  webView_.reset();
  listItems_.reset();
  screens_.reset();
  window_.reset();
}

QQmlEngine& QtDesktop::engine() {
  return *window_->engine();
}

void QtDesktop::startFrames(FrameSource source) {
  source_ = std::move(source);
  double rate = 60.0;
  if (QScreen* screen = window_->screen(); screen != nullptr && screen->refreshRate() >= 10.0) {
    rate = screen->refreshRate();
  }
  screens_->setBuildSlice(std::max(4, static_cast<int>(kBuildShare * 1000.0 / rate)));
  loop_ = std::make_unique<QtFrameLoop>(
      clock_,
      [this] {
        webView_->deliver();
        video_.deliver();
        // Once compiled in the loader thread: the items' component then
        // costs the frame nothing to compile.
        if (screens_->screensPrepared()) listItems_->makeAhead(kAheadSliceMs);
        if (source_.runFrame) source_.runFrame();
      },
      [this] {
        QtFrameLoop::Demand demand;
        demand.nextFrame = screens_->busy() || listItems_->preparing() || webView_->hasPending() ||
                           video_.hasPending() ||
                           (source_.wantsNextFrame && source_.wantsNextFrame());
        if (source_.nextDue) demand.due = source_.nextDue();
        return demand;
      },
      rate);
  loop_->wake();
}

void QtDesktop::wake() {
  if (loop_) loop_->wake();
}

void QtDesktop::show() {
  // Never larger than the screen (a scale factor may make the stage so): the
  // stage scales down with the window, so the right side, where Arabic
  // reading starts, is never cut off.
  if (QScreen* screen = window_->screen()) {
    const QSize room = screen->availableGeometry().size();
    QSize size = window_->size();
    if (room.isValid() && (size.width() > room.width() || size.height() > room.height())) {
      size.scale(room, Qt::KeepAspectRatio);
      window_->resize(size);
      window_->setPosition(screen->availableGeometry().topLeft());
    }
  }
  window_->show();
}

void QtDesktop::warmUp() {
  screens_->prepareScreens();
  webView_->warmUp();
  // What the window's layout names as met first: those screens made once and
  // kept outside the window, and the items their lists take made and kept in
  // the pool.
  if (QQuickItem* root = window_->rootObject()) {
    std::vector<std::string> names;
    for (const QString& name : root->property("screensMadeAhead").toStringList())
      names.push_back(name.toStdString());
    screens_->makeAhead(names);
    const QVariantMap items = root->property("listItemsMadeAhead").toMap();
    for (auto it = items.begin(); it != items.end(); ++it) {
      listItems_->prepare(it.key().toStdString(), static_cast<std::size_t>(it.value().toInt()));
    }
  }
  wake();
}

bool QtDesktop::warm() const {
  return webView_->warm() && screens_->screensPrepared() && screens_->madeAhead() &&
         !listItems_->preparing();
}

void QtDesktop::setTextScale(double scale) {
  screens_->setTextScale(scale);
  webView_->setZoom(screens_->textScale());
}

bool QtDesktop::saveScreenshot(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  const QImage picture = window_->grabWindow();
  if (picture.isNull() || !picture.save(QString::fromStdString(file.string()), "PNG")) {
    log_.warning("Could not save the screenshot " + file.string());
    return false;
  }
  return true;
}

void QtDesktop::setScreenshotFolder(std::filesystem::path folder) {
  screenshotFolder_ = std::move(folder);
}

void QtDesktop::onScreenShown(const QString& name) {
  awaitingDraw_ = name;
  ++screensShown_;
  window_->update();
}

}  // namespace zaviro::platform
