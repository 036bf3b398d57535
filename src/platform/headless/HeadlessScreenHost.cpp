#include "platform/headless/HeadlessScreenHost.h"

#include "platform/headless/HeadlessListItemPool.h"

namespace zaviro::platform {

class HeadlessScreenHost::Load final : public ScreenLoad {
 public:
  explicit Load(std::string screen) : screen(std::move(screen)) {}
  double progress() const override { return progress_; }
  bool isDone() const override { return done_; }
  void allowActivation() override { allowed_ = true; }

  // One frame of loading: two steps to the held point, then activation.
  bool step() {
    if (done_) return false;
    if (progress_ < 0.45) {
      progress_ = 0.45;
    } else if (progress_ < 0.9) {
      progress_ = 0.9;  // exactly: the loader compares with it
    } else if (allowed_) {
      return true;
    }
    return false;
  }
  void finish() {
    progress_ = 1.0;
    done_ = true;
  }

  std::string screen;

 private:
  double progress_ = 0.0;
  bool allowed_ = false;
  bool done_ = false;
};

HeadlessScreenHost::HeadlessScreenHost(QmlScreenCatalog catalog, Log& log)
    : catalog_(std::move(catalog)), log_(log) {}

void HeadlessScreenHost::open(const std::string& name) {
  pending_ = name;
}

std::shared_ptr<ScreenLoad> HeadlessScreenHost::loadInBackground(const std::string& name) {
  if (load_) load_->finish();  // a newer load replaces an older one
  load_ = std::make_shared<Load>(name);
  if (!hasScreen(name)) {
    // As in the program: nothing to load, the current screen stays.
    log_.warning("There is no screen named " + name);
    auto refused = std::move(load_);
    refused->finish();
    return refused;
  }
  return load_;
}

Element* HeadlessScreenHost::find(std::string_view name) {
  for (auto& e : elements_) {
    if (e->name() == name) return e.get();
  }
  return pool_ != nullptr ? pool_->find(name) : nullptr;
}

void HeadlessScreenHost::update() {
  if (pending_) {
    std::string name = std::move(*pending_);
    pending_.reset();
    if (load_) {
      load_->finish();
      load_.reset();
    }
    activate(name);
    return;
  }
  if (load_ && load_->step()) {
    auto load = std::move(load_);
    activate(load->screen);
    load->finish();
  }
}

void HeadlessScreenHost::activate(const std::string& name) {
  const ScreenSpec* spec = catalog_.find(name);
  if (spec == nullptr) {
    // As in the program: a screen without a layout is not opened.
    log_.warning("There is no screen named " + name);
    return;
  }
  if (listener_ != nullptr && !current_.empty()) listener_->screenClosing(current_);
  if (pool_ != nullptr) pool_->screenEnded();
  elements_.clear();
  for (const auto& es : spec->elements) {
    auto element = std::make_unique<HeadlessElement>(es.name, es.action, es.args);
    element->set(prop::visible, es.visible.value_or(true));
    element->setHidesText(es.hidesText);
    if (es.text) element->set(prop::text, *es.text);
    if (es.image) element->set(prop::image, *es.image);
    if (es.x) element->set(prop::x, *es.x);
    if (es.key && labelProvider_) element->set(prop::text, labelProvider_(*es.key));
    elements_.push_back(std::move(element));
  }
  current_ = name;
  if (listener_ != nullptr) listener_->screenOpened(name);
}

bool HeadlessScreenHost::tap(std::string_view name) {
  auto* e = static_cast<HeadlessElement*>(find(name));
  if (e == nullptr || !e->visible()) return false;
  if (e->tapHandler()) {
    auto handler = e->tapHandler();  // the handler may replace itself
    handler();
  } else if (!e->action().empty() && listener_ != nullptr) {
    // "$screen" in a layout's arguments stands for the current screen's name
    // (shared pieces such as the top bar pass it).
    std::vector<std::string> args = e->args();
    for (auto& arg : args) {
      if (arg == kScreenArgument) arg = current_;
    }
    listener_->layoutAction(e->action(), args);
  } else {
    return false;
  }
  return true;
}

bool HeadlessScreenHost::type(std::string_view name, const std::string& text) {
  Element* e = find(name);
  if (e == nullptr) return false;
  e->setText(text);
  return true;
}

void HeadlessScreenHost::pressBack() {
  if (listener_ != nullptr) listener_->backPressed();
}

}  // namespace zaviro::platform
