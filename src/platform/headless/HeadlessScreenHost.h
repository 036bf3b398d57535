#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/ScreenHost.h"
#include "platform/headless/HeadlessElement.h"
#include "platform/headless/QmlScreenCatalog.h"

namespace zaviro::platform {

// Screens without a display: each screen's elements come from its QML file
// (through the catalogue), so the headless run sees exactly the names, initial
// values and bound actions of the program's screens.
class HeadlessListItemPool;

class HeadlessScreenHost final : public ScreenHost {
 public:
  static constexpr const char* kScreenArgument = "$screen";

  HeadlessScreenHost(QmlScreenCatalog catalog, Log& log);

  void setListener(ScreenListener* listener) override { listener_ = listener; }
  std::string currentScreen() const override { return current_; }
  bool hasScreen(std::string_view name) const override { return catalog_.find(name) != nullptr; }
  void open(const std::string& name) override;
  std::shared_ptr<ScreenLoad> loadInBackground(const std::string& name) override;
  Element* find(std::string_view name) override;
  void setLandscapeLeft() override { landscapeLeft_ = true; }
  void update() override;

  void setLabelProvider(std::function<std::string(const std::string& key)> provider) override {
    labelProvider_ = std::move(provider);
  }

  // What a person would do: tap, type, press back. False when the element is
  // missing or hidden.
  bool tap(std::string_view element);
  bool type(std::string_view element, const std::string& text);
  void pressBack();

  const std::vector<std::unique_ptr<HeadlessElement>>& elements() const { return elements_; }
  bool landscapeLeft() const { return landscapeLeft_; }
  const QmlScreenCatalog& catalog() const { return catalog_; }
  // List items of the current screen are found by name like its own
  // elements, and go back to the pool when the screen ends.
  void setListItems(HeadlessListItemPool* pool) { pool_ = pool; }

 private:
  class Load;
  void activate(const std::string& name);

  QmlScreenCatalog catalog_;
  Log& log_;
  ScreenListener* listener_ = nullptr;
  std::string current_;
  std::optional<std::string> pending_;
  std::shared_ptr<Load> load_;
  std::vector<std::unique_ptr<HeadlessElement>> elements_;
  std::function<std::string(const std::string&)> labelProvider_;
  bool landscapeLeft_ = false;
  HeadlessListItemPool* pool_ = nullptr;
};

}  // namespace zaviro::platform
