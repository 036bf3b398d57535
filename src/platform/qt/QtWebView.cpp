#include "platform/qt/QtWebView.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWebEngineProfile>
#include <QUrl>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

namespace zaviro::platform {

namespace {

// The page's file, or empty when the path leaves the assets folder.
std::filesystem::path resolvePage(const std::filesystem::path& assets, const std::string& page) {
  std::error_code ec;
  const auto root = std::filesystem::weakly_canonical(assets, ec);
  if (ec) return {};
  std::string relative = page;
  while (!relative.empty() && relative.front() == '/') relative.erase(relative.begin());
  const auto file = std::filesystem::weakly_canonical(root / relative, ec);
  if (ec) return {};
  const auto rel = file.lexically_relative(root);
  if (rel.empty() || rel.native().starts_with("..")) return {};
  return file;
}

}  // namespace

// Every request of the profile's pages: local files only from the opened
// page's own folder (its scripts, styles and DOMPurify), so no page script
// reads any other file, the data folder's included.
class QtWebView::FileGuard final : public QWebEngineUrlRequestInterceptor {
 public:
  explicit FileGuard(QtWebView& view) : view_(view) {}
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QUrl url = info.requestUrl();
    if (!url.isLocalFile()) return;
    const QString folder = view_.pageFolder_;
    const QString path = QDir::cleanPath(url.toLocalFile());
    if (folder.isEmpty() || !path.startsWith(folder + QLatin1Char('/'))) info.block(true);
  }

 private:
  QtWebView& view_;
};

QtWebView::QtWebView(QQmlEngine& engine, QQuickItem& layer, std::filesystem::path assetsFolder,
                     std::filesystem::path pageComponent, Log& log, QObject* parent)
    : QObject(parent),
      engine_(engine),
      layer_(layer),
      assetsFolder_(std::move(assetsFolder)),
      pageComponent_(std::move(pageComponent)),
      log_(log),
      bridge_([this](const QString& message) {
        // Only the opened page speaks to the program: an error page or any
        // other document that got into the view is not heard.
        if (view_ == nullptr || view_->property("url").toUrl() != page_) return;
        queue(Event{false, message.toStdString()});
      }),
      fileGuard_(std::make_unique<FileGuard>(*this)) {}

QtWebView::~QtWebView() {
  // The event loop that would run a deferred delete may already be over: the
  // page ends now, while its engine still exists.
  delete view_.data();
  close();
  if (engineStarted_) {
    if (auto* profile = QQuickWebEngineProfile::defaultProfile())
      profile->setUrlRequestInterceptor(nullptr);
  }
}

void QtWebView::startEngine() {
  if (engineStarted_) return;
  engineStarted_ = true;
  // Asking for the profile starts the engine (its browser side and helper
  // processes); its file guard is in place before any page exists.
  if (auto* profile = QQuickWebEngineProfile::defaultProfile()) {
    profile->setUrlRequestInterceptor(fileGuard_.get());
    cacheMayHold_ = !profile->isOffTheRecord();
  }
  if (clearOnStart_) {
    clearOnStart_ = false;
    clearCache();
  }
}

void QtWebView::queue(Event event) {
  if (view_ == nullptr) return;  // a closed page has nothing more to say
  events_.push_back(std::move(event));
  if (wake_) wake_();
}

void QtWebView::warmUp() {
  startEngine();
  // The view's component compiles in the loader thread, ahead of the first
  // page.
  if (pageTemplate_ != nullptr) return;
  pageTemplate_ = std::make_unique<QQmlComponent>(
      &engine_, QUrl::fromLocalFile(QString::fromStdString(pageComponent_.string())),
      QQmlComponent::Asynchronous);
}

bool QtWebView::warm() const {
  return pageTemplate_ != nullptr && !pageTemplate_->isLoading();
}

void QtWebView::open(const std::string& pagePath) {
  close();
  const auto file = resolvePage(assetsFolder_, pagePath);
  std::error_code ec;
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) {
    log_.warning("Web page not found in the assets: " + pagePath);
    return;
  }
  startEngine();
  QQmlComponent component(&engine_,
                          QUrl::fromLocalFile(QString::fromStdString(pageComponent_.string())),
                          QQmlComponent::PreferSynchronous);
  page_ = QUrl::fromLocalFile(QString::fromStdString(file.string()));
  pageFolder_ = QDir::cleanPath(QString::fromStdString(file.parent_path().string()));
  QObject* made = component.createWithInitialProperties(
      {{QStringLiteral("bridge"), QVariant::fromValue<QObject*>(&bridge_)},
       {QStringLiteral("page"), page_},
       {QStringLiteral("contentOrigin"), contentOrigin_}},
      engine_.rootContext());
  auto* item = qobject_cast<QQuickItem*>(made);
  if (item == nullptr) {
    delete made;
    log_.warning("The web view could not be made");
    for (const auto& e : component.errors()) log_.warning("QML: " + e.toString().toStdString());
    return;
  }
  QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
  connect(item, SIGNAL(pageLoaded(bool, QString)), this, SLOT(onPageLoaded(bool, QString)));
  connect(item, SIGNAL(pageConsole(QString)), this, SLOT(onPageConsole(QString)));
  item->setParentItem(&layer_);
  if (zoom_ != 1.0) item->setProperty("zoomFactor", zoom_);
  // The page takes the keyboard at once: no key reaches the screen beneath.
  item->forceActiveFocus(Qt::OtherFocusReason);
  view_ = item;
  loaded_ = false;
  cacheMayHold_ = true;
  item->setProperty("url", page_);
}

void QtWebView::setContentServer(const std::string& address) {
  const QUrl url(QString::fromStdString(address));
  contentOrigin_ = url.isValid() && (url.scheme() == "http" || url.scheme() == "https")
                       ? url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                      QUrl::RemoveUserInfo | QUrl::StripTrailingSlash)
                             .toString()
                       : QString();
}

void QtWebView::onPageLoaded(bool ok, const QString& url) {
  if (view_ == nullptr) return;
  if (QUrl(url) != page_) return;  // not the page this view was opened on
  if (!ok) {
    log_.warning("Web page failed to load: " + url.toStdString());
    return;
  }
  loaded_ = true;
  if (shownHandler_) shownHandler_(true);
  auto scripts = std::move(scriptsBeforeLoad_);
  scriptsBeforeLoad_.clear();
  for (const auto& code : scripts) {
    QMetaObject::invokeMethod(view_, "runScript", Q_ARG(QVariant, QVariant(code)));
  }
  queue(Event{true, {}});
}

void QtWebView::onPageConsole(const QString& text) {
  log_.line("Page: " + text.toStdString());
}

void QtWebView::runScript(const std::string& code) {
  if (view_ == nullptr) {
    log_.warning("Script for a web view that is not open");
    return;
  }
  const QString script = QString::fromStdString(code);
  if (!loaded_) {
    scriptsBeforeLoad_.push_back(script);
    return;
  }
  QMetaObject::invokeMethod(view_, "runScript", Q_ARG(QVariant, QVariant(script)));
}

void QtWebView::clearCache() {
  // No page uses the cache before the engine starts: a cache on disk from
  // an earlier run is cleared then, and asking does not start the engine.
  if (!engineStarted_) {
    clearOnStart_ = true;
    return;
  }
  if (!cacheMayHold_) return;
  if (auto* profile = QQuickWebEngineProfile::defaultProfile()) profile->clearHttpCache();
  // A page still open may fetch again.
  cacheMayHold_ = view_ != nullptr;
}

void QtWebView::close() {
  events_.clear();
  scriptsBeforeLoad_.clear();
  loaded_ = false;
  if (view_ != nullptr) {
    QQuickItem* item = view_.data();
    view_ = nullptr;
    item->setVisible(false);
    item->setParentItem(nullptr);
    item->deleteLater();
    if (shownHandler_) shownHandler_(false);
  }
}

void QtWebView::deliver() {
  // Handlers may open, close or script the page: take one event at a time.
  while (!events_.empty()) {
    Event event = std::move(events_.front());
    events_.pop_front();
    if (event.loaded) {
      if (loadedHandler_) loadedHandler_();
    } else if (messageHandler_) {
      messageHandler_(event.message);
    }
  }
}

}  // namespace zaviro::platform
