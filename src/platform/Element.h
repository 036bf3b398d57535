#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zaviro::platform {

struct Color {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  bool operator==(const Color&) const = default;
  // "#RRGGBBAA"
  std::string toHex() const;
  static std::optional<Color> fromHex(std::string_view text);
};

using PropertyValue = std::variant<std::monostate, bool, double, std::string>;

// Property names shared by every implementation of Element (in Qt they are the
// QML item's properties of the same names).
namespace prop {
inline constexpr std::string_view text = "text";
inline constexpr std::string_view visible = "visible";
inline constexpr std::string_view fillAmount = "fillAmount";          // 0..1
inline constexpr std::string_view image = "image";                    // sprite name
inline constexpr std::string_view color = "color";                    // "#RRGGBBAA"
inline constexpr std::string_view value = "value";                    // slider, 0..1
inline constexpr std::string_view x = "x";                            // horizontal local position
inline constexpr std::string_view scrollPosition = "scrollPosition";  // vertical, 0 bottom..1 top
inline constexpr std::string_view width = "width";
inline constexpr std::string_view height = "height";
}  // namespace prop

// A named UI element of the current screen: a small surface of value setters.
// Callers get elements from ScreenHost::find, which answers nullptr for a
// name the screen lacks; every caller tolerates that.
class Element {
 public:
  virtual ~Element() = default;

  virtual const std::string& name() const = 0;
  virtual void set(std::string_view property, const PropertyValue& value) = 0;
  virtual PropertyValue get(std::string_view property) const = 0;
  // Replaces what a tap on the element does (the layout's own action otherwise).
  virtual void setTapHandler(std::function<void()> handler) = 0;
  // Clears the element's picture and frees what it shows (video surfaces).
  virtual void clear() {}

  void setText(std::string_view text) { set(prop::text, std::string(text)); }
  std::string text() const;
  void setVisible(bool visible) { set(prop::visible, visible); }
  bool visible() const;
  void setFillAmount(double amount) { set(prop::fillAmount, amount); }
  double fillAmount() const { return number(prop::fillAmount); }
  void setImage(std::string_view sprite) { set(prop::image, std::string(sprite)); }
  std::string image() const;
  void setColor(Color color) { set(prop::color, color.toHex()); }
  std::optional<Color> color() const;
  void setValue(double value) { set(prop::value, value); }
  double value() const { return number(prop::value); }
  void setX(double x) { set(prop::x, x); }
  double x() const { return number(prop::x); }
  void setScrollPosition(double p) { set(prop::scrollPosition, p); }
  double scrollPosition() const { return number(prop::scrollPosition); }
  void setHeight(double h) { set(prop::height, h); }
  double height() const { return number(prop::height); }
  double width() const { return number(prop::width); }

  double number(std::string_view property) const;
};

// Helpers that tolerate a missing element.
inline void setVisible(Element* e, bool visible) {
  if (e != nullptr) e->setVisible(visible);
}
inline void setText(Element* e, std::string_view text) {
  if (e != nullptr) e->setText(text);
}

}  // namespace zaviro::platform
