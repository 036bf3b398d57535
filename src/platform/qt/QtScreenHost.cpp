/*
 * Makes QML screens from files, swaps them into one layer of the window and hands out elements for
 * the objects on the current one. open(), loadInBackground() and makeAhead() only queue work;
 * update(), which has to be called again and again, builds a slice and moves each stage on. Both
 * ways to a new screen end in change(), which throws away the old screen's elements, so an Element
 * pointer must not be kept past it. Text scaling, keyboard focus and the back key work on whatever
 * root_ is at the time.
 */
#include "platform/qt/QtScreenHost.h"

#include <QCoreApplication>
#include <QFont>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QQmlIncubator>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>

#include "platform/qt/QtTextGrowth.h"

namespace zaviro::platform {

namespace {

// Screen names become file names: letters, digits and underscores only, so
// that no name can reach outside the screens folder.
bool validScreenName(std::string_view name) {
  // An empty name would give the file ".qml"; a name like "../menu" fails at its first dot.
  if (name.empty() || name.size() > 128) return false;
  for (char c : name) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

QObject* findByAlias(QObject* root, const QString& name) {
  const auto all = root->findChildren<QObject*>();
  for (QObject* object : all) {
    const QVariant aliases = object->property("elementAliases");
    if (aliases.isValid() && aliases.toStringList().contains(name)) return object;
  }
  return nullptr;
}

bool inside(const QQuickItem* item, const QQuickItem* ancestor) {
  for (; item != nullptr; item = item->parentItem()) {
    if (item == ancestor) return true;
  }
  return false;
}

}  // namespace

// The one load that loadInBackground() started and change() has not shown yet. Members are
// destroyed in reverse order, so the incubator goes before the component it was started from.
struct QtScreenHost::Background {
  std::string name;
  std::shared_ptr<QtScreenLoad> handle;
  std::unique_ptr<QQmlComponent> component;
  std::unique_ptr<QQmlIncubator> incubator;
};

struct QtScreenHost::Ahead {
  std::string name;
  std::unique_ptr<QQmlComponent> component;
  std::unique_ptr<QQmlIncubator> incubator;
};

QtScreenHost::QtScreenHost(QQmlEngine& engine, QQuickWindow& window, QQuickItem& screenLayer,
                           std::filesystem::path screensFolder, Log& log, QObject* parent)
    : QObject(parent),
      engine_(engine),
      window_(window),
      layer_(screenLayer),
      screensFolder_(std::move(screensFolder)),
      log_(log) {
  // Asynchronous incubators advance only when this controller is driven, which update() does one
  // slice at a time.
  engine_.setIncubationController(&incubation_);
  engine_.setOutputWarningsToStandardError(false);
  connect(&engine_, &QQmlEngine::warnings, this, [this](const QList<QQmlError>& warnings) {
    for (const auto& w : warnings) log_.warning("QML: " + w.toString().toStdString());
  });
  window_.installEventFilter(this);
  connect(&window_, &QQuickWindow::activeFocusItemChanged, this, &QtScreenHost::revealFocus);
}

QtScreenHost::~QtScreenHost() {
  dropBackground();
  for (auto& ahead : ahead_) {
    if (ahead->incubator) ahead->incubator->clear();
  }
  ahead_.clear();
  made_.clear();
  elements_.clear();
  names_.clear();
  // The engine holds a plain pointer to incubation_, a member of this host, so it is taken back
  // before the host is gone; a controller set by someone else is left alone.
  if (engine_.incubationController() == &incubation_) engine_.setIncubationController(nullptr);
  window_.removeEventFilter(this);
  delete root_.data();
}

std::filesystem::path QtScreenHost::fileFor(std::string_view name) const {
  return screensFolder_ / (std::string(name) + ".qml");
}

bool QtScreenHost::hasScreen(std::string_view name) const {
  std::error_code ec;
  return validScreenName(name) && std::filesystem::is_regular_file(fileFor(name), ec);
}

void QtScreenHost::open(const std::string& name) {
  pendingOpen_ = name;
  wake();
}

std::shared_ptr<ScreenLoad> QtScreenHost::loadInBackground(const std::string& name) {
  dropBackground();
  auto handle = std::make_shared<QtScreenLoad>();
  if (!hasScreen(name)) {
    log_.warning("There is no screen named " + name);
    handle->finish();
    return handle;
  }
  background_ = std::make_unique<Background>();
  background_->name = name;
  background_->handle = handle;
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(fileFor(name).string()));
  background_->component =
      std::make_unique<QQmlComponent>(&engine_, url, QQmlComponent::Asynchronous);
  wake();
  return handle;
}

void QtScreenHost::dropBackground() {
  if (!background_) return;
  // A load that is replaced never activates; its caller sees it end.
  background_->handle->finish();
  if (background_->incubator) {
    // clear() aborts an unfinished build but leaves a finished object alive, so that object is
    // fetched before clear() and deleted here.
    QObject* made = background_->incubator->status() == QQmlIncubator::Ready
                        ? background_->incubator->object()
                        : nullptr;
    background_->incubator->clear();
    delete made;
  }
  background_.reset();
}

bool QtScreenHost::busy() const {
  return pendingOpen_.has_value() || background_ != nullptr || !ahead_.empty();
}

QQuickItem* QtScreenHost::currentRoot() const {
  return root_.data();
}

void QtScreenHost::logErrors(const std::string& name, const QList<QQmlError>& errors) {
  log_.warning("Screen " + name + " could not be made");
  for (const auto& e : errors) log_.warning("QML: " + e.toString().toStdString());
}

void QtScreenHost::prepareScreens() {
  if (!prepared_.empty()) return;
  // The components beside the screens too: list lines are made from them.
  for (const auto& folder : {screensFolder_, screensFolder_.parent_path() / "components"}) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      if (entry.path().extension() != ".qml" || !validScreenName(entry.path().stem().string()))
        continue;
      // Keeping the components holds their compiled types in the engine, so a later component for
      // the same URL need not compile the file again.
      prepared_.push_back(std::make_unique<QQmlComponent>(
          &engine_, QUrl::fromLocalFile(QString::fromStdString(entry.path().string())),
          QQmlComponent::Asynchronous));
    }
  }
}

int QtScreenHost::screensReady() const {
  return static_cast<int>(std::count_if(prepared_.begin(), prepared_.end(),
                                        [](const auto& c) { return c->isReady(); }));
}

bool QtScreenHost::screensPrepared() const {
  // A component that failed is no longer loading and counts as prepared, so this can be true while
  // screensReady() stays below the number of files.
  return std::none_of(prepared_.begin(), prepared_.end(),
                      [](const auto& c) { return c->isLoading(); });
}

void QtScreenHost::makeAhead(const std::vector<std::string>& names) {
  for (const auto& name : names) {
    if (!hasScreen(name)) {
      log_.warning("There is no screen named " + name);
      continue;
    }
    auto ahead = std::make_unique<Ahead>();
    ahead->name = name;
    ahead->component = std::make_unique<QQmlComponent>(
        &engine_, QUrl::fromLocalFile(QString::fromStdString(fileFor(name).string())),
        QQmlComponent::Asynchronous);
    ahead_.push_back(std::move(ahead));
  }
  wake();
}

void QtScreenHost::advanceAhead() {
  // The screen the student asked for is made first.
  if (pendingOpen_ || background_) return;
  // Each call moves every entry on: its file loads, then an incubator is started, then the result
  // is read. The iterator steps on only when the entry stays, as erase() already returns the next
  // one.
  for (auto it = ahead_.begin(); it != ahead_.end();) {
    Ahead& ahead = **it;
    if (ahead.component->isLoading()) {
      ++it;
      continue;
    }
    bool done = ahead.component->isError();
    if (done) {
      logErrors(ahead.name, ahead.component->errors());
    } else if (!ahead.incubator) {
      // Without a parent item: outside the window, nothing of it is drawn,
      // focused or read out.
      ahead.incubator = std::make_unique<QQmlIncubator>(QQmlIncubator::Asynchronous);
      ahead.component->create(*ahead.incubator, engine_.rootContext());
    }
    if (ahead.incubator) {
      switch (ahead.incubator->status()) {
        case QQmlIncubator::Loading:
          break;
        case QQmlIncubator::Error:
          logErrors(ahead.name, ahead.incubator->errors());
          done = true;
          break;
        case QQmlIncubator::Ready:
          // Explicit C++ ownership keeps the QML garbage collector from claiming this object,
          // which has no parent.
          QQmlEngine::setObjectOwnership(ahead.incubator->object(), QQmlEngine::CppOwnership);
          made_.emplace_back(ahead.incubator->object());
          done = true;
          break;
        case QQmlIncubator::Null:
          done = true;
          break;
      }
    }
    it = done ? ahead_.erase(it) : it + 1;
  }
}

// Builds a screen within the call and gives the caller an item without a parent, or null after
// logging why. On null, update() leaves the current screen standing.
QQuickItem* QtScreenHost::build(const std::string& name) {
  if (!hasScreen(name)) {
    log_.warning("There is no screen named " + name);
    return nullptr;
  }
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(fileFor(name).string()));
  QQmlComponent component(&engine_, url, QQmlComponent::PreferSynchronous);
  if (component.isError()) {
    logErrors(name, component.errors());
    return nullptr;
  }
  QObject* made = component.create(engine_.rootContext());
  auto* item = qobject_cast<QQuickItem*>(made);
  if (item == nullptr) {
    if (made != nullptr) {
      log_.warning("Screen " + name + " is not a visual item");
      delete made;
    } else {
      logErrors(name, component.errors());
    }
    return nullptr;
  }
  return item;
}

void QtScreenHost::advanceBackground() {
  Background& load = *background_;
  QQmlComponent& component = *load.component;
  if (component.isLoading()) {
    load.handle->setProgress(0.4 * component.progress());
    return;
  }
  if (component.isError()) {
    logErrors(load.name, component.errors());
    dropBackground();
    return;
  }
  if (!load.incubator) {
    load.incubator = std::make_unique<QQmlIncubator>(QQmlIncubator::Asynchronous);
    component.create(*load.incubator, engine_.rootContext());
    load.handle->setProgress(0.5);
  }
  switch (load.incubator->status()) {
    case QQmlIncubator::Loading:
      // Each slice moves it on; the exact share is not knowable.
      load.handle->setProgress(std::min(0.85, load.handle->progress() + 0.05));
      return;
    case QQmlIncubator::Error:
      logErrors(load.name, load.incubator->errors());
      dropBackground();
      return;
    case QQmlIncubator::Null:
      dropBackground();
      return;
    case QQmlIncubator::Ready:
      break;
  }
  load.handle->setProgress(QtScreenLoad::kHeld);
  // The finished item waits outside the window, and every update() comes back to this point until
  // the handle allows the change.
  if (!load.handle->activationAllowed()) return;
  auto* item = qobject_cast<QQuickItem*>(load.incubator->object());
  if (item == nullptr) {
    log_.warning("Screen " + load.name + " is not a visual item");
    dropBackground();
    return;
  }
  // change() calls observers and the listener, which may start another load, so background_ is
  // emptied first and the name and handle are copied out of it. Dropping a Ready incubator leaves
  // its item alive for change().
  const std::string name = load.name;
  auto handle = load.handle;
  background_.reset();
  change(item, name);
  handle->finish();
}

void QtScreenHost::update() {
  // The slice runs first, so that the statuses read below already include its work.
  incubation_.incubateSlice(buildSliceMs_);
  if (pendingOpen_) {
    // The request is taken out before it is served, so an open() made from within change() stays
    // for the next update(). The background load is dropped too, as it would otherwise replace the
    // new screen later.
    const std::string name = std::move(*pendingOpen_);
    pendingOpen_.reset();
    dropBackground();
    if (QQuickItem* item = build(name)) change(item, name);
    return;
  }
  if (background_) advanceBackground();
  advanceAhead();
}

// Observers and screenClosing() run while the old screen, its elements and current_ are still in
// place. screenOpened() comes after the new root and name are set, so a listener can already call
// find() on the new screen.
void QtScreenHost::change(QQuickItem* next, const std::string& name) {
  for (const auto& observer : changeObservers_) observer(name);
  if (listener_ != nullptr && !current_.empty()) listener_->screenClosing(current_);
  names_.clear();
  elements_.clear();
  if (root_) {
    root_->setVisible(false);
    // Out of the window now, but deleted from the event loop, since code of the old screen may
    // still be running further up the stack.
    root_->setParentItem(nullptr);
    root_->deleteLater();
  }
  QQmlEngine::setObjectOwnership(next, QQmlEngine::CppOwnership);
  scaleTexts(next);
  next->setParentItem(&layer_);
  next->setSize(layer_.size());
  // The screen takes the keyboard: Tab starts from it and its Enter handler
  // hears what its inputs pass on.
  next->forceActiveFocus(Qt::OtherFocusReason);
  root_ = next;
  current_ = name;
  scheduleGrowth();
  ++revision_;
  Q_EMIT revisionChanged();
  if (listener_ != nullptr) listener_->screenOpened(name);
  Q_EMIT screenShown(QString::fromStdString(name));
}

Element* QtScreenHost::find(std::string_view name) {
  if (root_ == nullptr || name.empty()) return nullptr;
  if (auto it = names_.find(name); it != names_.end()) {
    if (it->second->object() != nullptr) return it->second;
    elements_.erase(it->second->object());
    names_.erase(it);
  }
  const QString qname = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  // findChild() searches only below the root, so the root's own name is compared first. Aliases
  // are tried last: a real objectName wins over an alias.
  QObject* object = root_->objectName() == qname ? root_.data() : root_->findChild<QObject*>(qname);
  if (object == nullptr) object = findByAlias(root_, qname);
  if (object == nullptr) return nullptr;
  auto& element = elements_[object];
  if (!element) {
    element = std::make_unique<QtElement>(object, object->objectName().toStdString(), log_);
  }
  names_.emplace(std::string(name), element.get());
  return element.get();
}

Element* QtScreenHost::adopt(QObject* object) {
  if (object == nullptr) return nullptr;
  scaleTexts(qobject_cast<QQuickItem*>(object));
  auto& element = elements_[object];
  // The address may be that of an item deleted earlier: its element is stale.
  if (!element || element->object() != object) {
    element = std::make_unique<QtElement>(object, object->objectName().toStdString(), log_);
  }
  // Assignment, not emplace: when a name is used again, find() must give the item adopted last.
  names_[object->objectName().toStdString()] = element.get();
  return element.get();
}

void QtScreenHost::setLandscapeLeft() {
  // A desktop window does not turn; tell the window system what the content is.
  window_.reportContentOrientationChange(Qt::LandscapeOrientation);
}

// A tap handler set on the element wins, and the layout's action is then not sent. An element
// without a handler does not stop the action from reaching the listener.
void QtScreenHost::tapped(const QString& objectName, const QString& action,
                          const QVariantList& args) {
  QtElement* element = nullptr;
  for (const auto& [object, e] : elements_) {
    if (object != nullptr && object->objectName() == objectName && e->tapHandler()) {
      element = e.get();
      break;
    }
  }
  if (element != nullptr) {
    auto handler = element->tapHandler();  // the handler may replace itself
    handler();
  } else if (listener_ != nullptr && !action.isEmpty()) {
    std::vector<std::string> values;
    values.reserve(static_cast<std::size_t>(args.size()));
    for (const QVariant& arg : args) {
      const QString text = arg.toString();
      values.push_back(text == QLatin1String(kScreenArgument) ? current_ : text.toStdString());
    }
    listener_->layoutAction(action.toStdString(), values);
  }
  wake();
}

QString QtScreenHost::localized(const QString& key, int) const {
  if (!labelProvider_) return QStringLiteral("N/A");
  // Labels are cached per revision, so the provider is asked once for each key and again after the
  // next change().
  if (labelsRevision_ != revision_) {
    labels_.clear();
    labelsRevision_ = revision_;
  }
  auto it = labels_.find(key);
  if (it == labels_.end())
    it = labels_.emplace(key, QString::fromStdString(labelProvider_(key.toStdString()))).first;
  return it->second;
}

void QtScreenHost::setTextScale(double scale) {
  textScale_ = std::clamp(scale, 1.0, 2.0);
  scaleTexts(root_.data());
  // scheduleGrowth() returns at once at a scale of 1.0, so the growth pass for that scale has to
  // run right here.
  if (textScale_ <= 1.0) QtTextGrowth::apply(root_.data(), 1.0);
  scheduleGrowth();
}

void QtScreenHost::scheduleGrowth() {
  // Many texts may signal in one go: growthQueued_ folds them into a single pass, and growing_
  // keeps size changes caused by that pass from queueing another.
  if (textScale_ <= 1.0 || growing_ || growthQueued_) return;
  growthQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        growthQueued_ = false;
        if (root_ == nullptr || textScale_ <= 1.0) return;
        growing_ = true;
        QtTextGrowth::apply(root_.data(), textScale_);
        growing_ = false;
      },
      Qt::QueuedConnection);
}

// The first visit stores a text's designed size on it as a dynamic property, and later visits
// scale from that, not from the current font: 20 pixels at 1.5 give 30, and then at 2.0 give 40,
// not 60.
void QtScreenHost::scaleTexts(QQuickItem* item) {
  if (item == nullptr) return;
  static const char* kBase = "zaviroBasePixelSize";
  static const char* kLeast = "zaviroLeastPixelSize";
  QList<QQuickItem*> items = item->findChildren<QQuickItem*>();
  items.prepend(item);
  for (QQuickItem* text : items) {
    const QMetaObject* meta = text->metaObject();
    if (meta->indexOfProperty("font") < 0 || meta->indexOfProperty("text") < 0) continue;
    auto font = text->property("font").value<QFont>();
    QVariant base = text->property(kBase);
    if (!base.isValid()) {
      // Only a text laid out in a box larger than itself grows: the screens
      // are laid out at fixed places, and a text sized by its own content
      // would grow over its neighbours. It then fits its box.
      const bool boxed = text->width() > text->implicitWidth() + 0.5 &&
                         text->height() > text->implicitHeight() + 0.5;
      // With the 0.5 of slack above, a text 100 wide in a box 100 wide is not boxed. A base of 0
      // marks such texts, so later visits skip them and do not connect the signals twice.
      if (font.pixelSize() <= 0 || !boxed) {
        text->setProperty(kBase, 0);
        // Sized by its content: it grows where the screen has room.
        if (font.pixelSize() > 0) {
          text->setProperty(QtTextGrowth::kUsualSize, font.pixelSize());
          for (auto changed : {&QQuickItem::implicitWidthChanged,
                               &QQuickItem::implicitHeightChanged, &QQuickItem::visibleChanged}) {
            connect(text, changed, this, &QtScreenHost::scheduleGrowth);
          }
        }
        continue;
      }
      base = font.pixelSize();
      text->setProperty(kBase, base);
      const bool fitted =
          meta->indexOfProperty("fontSizeMode") >= 0 && text->property("fontSizeMode").toInt() != 0;
      // The smallest size fitting may use: a base of 24 with a minimum of 12 gives 12 if the
      // layout already fitted its text, otherwise 24.
      text->setProperty(kLeast,
                        fitted ? std::min(base.toInt(), text->property("minimumPixelSize").toInt())
                               : base.toInt());
    }
    const int size = base.toInt();
    if (size <= 0) continue;
    font.setPixelSize(static_cast<int>(std::lround(size * textScale_)));
    text->setProperty("font", font);
    // It shrinks back only as far as its box needs: to its usual size, or
    // to the smallest its layout already allowed.
    if (meta->indexOfProperty("fontSizeMode") >= 0 && textScale_ > 1.0) {
      text->setProperty("minimumPixelSize", text->property(kLeast));
      text->setProperty("fontSizeMode", 3);  // Text.Fit
    }
  }
}

void QtScreenHost::revealFocus() {
  QQuickItem* focus = window_.activeFocusItem();
  if (focus == nullptr || root_ == nullptr || !inside(focus, root_.data())) return;
  // Room for the focus ring around the control.
  constexpr double kRing = 10;
  // Goes outwards from the control to the root and looks at each ancestor that clips. The position
  // is mapped anew for each, so an outer view sees where an inner one has moved the control.
  QQuickItem* child = focus;
  for (QQuickItem* view = focus->parentItem(); view != nullptr && child != root_.data();
       child = view, view = view->parentItem()) {
    if (!view->clip()) continue;
    const QRectF r = focus->mapRectToItem(
        view, QRectF(-kRing, -kRing, focus->width() + 2 * kRing, focus->height() + 2 * kRing));
    // How far the content must move along one axis. In a view of 200, a control from 180 to 240
    // gives -40 and one from -15 to 45 gives 15; one larger than the view is lined up at its
    // start.
    const auto shift = [](double low, double high, double size) {
      if (high - low > size || low < 0) return -low;
      return high > size ? size - high : 0.0;
    };
    const double dx = shift(r.left(), r.right(), view->width());
    const double dy = shift(r.top(), r.bottom(), view->height());
    if (dx == 0 && dy == 0) continue;
    const QMetaObject* meta = view->metaObject();
    if (meta->indexOfProperty("contentY") >= 0) {
      // A list that flicks: move within its content, never past its ends.
      const auto move = [view](const char* at, const char* extent, const char* before,
                               const char* after, double size, double by) {
        // Content of 500 in a view of 200 without margins may sit from 0 to 300. For content
        // shorter than the view, the max() keeps the upper bound from falling below the lower one,
        // which std::clamp does not allow.
        const double least = -view->property(before).toDouble();
        const double most = std::max(
            least, view->property(extent).toDouble() + view->property(after).toDouble() - size);
        view->setProperty(at, std::clamp(view->property(at).toDouble() - by, least, most));
      };
      if (dy != 0)
        move("contentY", "contentHeight", "topMargin", "bottomMargin", view->height(), dy);
      if (dx != 0) move("contentX", "contentWidth", "leftMargin", "rightMargin", view->width(), dx);
    } else if (child->objectName() == QLatin1String("ScrollingContent")) {
      // A map or a level trail: its content slides sideways.
      child->setX(child->x() + dx);
    }
  }
}

void QtScreenHost::back() {
  if (listener_ != nullptr) listener_->backPressed();
  wake();
}

void QtScreenHost::setPageShown(bool shown) {
  // While a page is shown, eventFilter() leaves Tab to Qt even if the screen has a keyboard trap.
  if (pageShown_ == shown) return;
  pageShown_ = shown;
  Q_EMIT pageShownChanged();
}

namespace {

// The topmost shown item of the screen that keeps the keyboard to itself (a
// dialog, a panel over the map, the loader), or null.
QQuickItem* keyboardTrap(QQuickItem* root) {
  QQuickItem* best = nullptr;
  if (root == nullptr) return best;
  for (QQuickItem* item : root->findChildren<QQuickItem*>()) {
    if (!item->property("keepsKeyboard").toBool() || !item->isVisible()) continue;
    // With equal z the later one found wins, as among siblings it is drawn on top.
    if (best == nullptr || item->z() >= best->z()) best = item;
  }
  return best;
}

}  // namespace

// Moves the keyboard to the next stop inside the trap, or to the trap itself. True in either case,
// so that eventFilter() swallows the key and Qt does not move the focus a second time.
bool QtScreenHost::moveFocusWithin(QQuickItem* trap, bool forward) {
  QQuickItem* from = window_.activeFocusItem();
  if (from == nullptr || !inside(from, trap)) from = trap;
  QQuickItem* next = from;
  // The chain runs through the whole window; take the next stop inside.
  for (int guard = 0; guard < 4096; ++guard) {
    next = next->nextItemInFocusChain(forward);
    // Back at the start means a full round without another stop; the bound of 4096 steps ends a
    // chain that does not return there.
    if (next == nullptr || next == from) break;
    if (inside(next, trap) && next != trap) {
      next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  // Nothing to stop on inside: the keyboard stays on the trap itself.
  trap->forceActiveFocus(Qt::OtherFocusReason);
  return true;
}

bool QtScreenHost::eventFilter(QObject* watched, QEvent* event) {
  // The sendEvent() below passes through this filter again; delivering_ lets that second pass go
  // on to the window.
  if (watched != &window_ || event->type() != QEvent::KeyPress || delivering_) {
    return QObject::eventFilter(watched, event);
  }
  auto* key = static_cast<QKeyEvent*>(event);
  const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
  if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    if (QQuickItem* trap = keyboardTrap(root_.data()); trap != nullptr && !pageShown_) {
      const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
      return moveFocusWithin(trap, forward);
    }
    return QObject::eventFilter(watched, event);
  }
  // A held key repeats, and only its first press may go back, or one long press could leave
  // several screens.
  if ((key->key() == Qt::Key_Escape || key->key() == Qt::Key_Back) && !key->isAutoRepeat()) {
    // What has the keyboard hears it first (a dialog closes, a page asks);
    // only a key nobody took is the way back.
    delivering_ = true;
    // A key event starts out accepted, so the flag is cleared first; if it is set afterwards,
    // someone took the key.
    key->setAccepted(false);
    const bool taken = QCoreApplication::sendEvent(&window_, key) && key->isAccepted();
    delivering_ = false;
    if (!taken) back();
    // The key was already delivered by hand, so it stops here, taken or not; passing it on would
    // deliver it twice.
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace zaviro::platform
