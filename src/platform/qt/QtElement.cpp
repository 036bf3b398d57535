/*
 * Carries values between the program and a QML object through Qt's meta-object system: set() turns
 * a PropertyValue into a QVariant, get() does the reverse. The object is held weakly. Once it is
 * destroyed, set() and clear() do nothing and get() returns an empty value.
 */
#include "platform/qt/QtElement.h"

#include <QColor>
#include <QMetaProperty>
#include <QUrl>
#include <QVariant>

namespace zaviro::platform {

namespace {

QVariant toVariant(const PropertyValue& value) {
  if (const auto* b = std::get_if<bool>(&value)) return QVariant(*b);
  if (const auto* d = std::get_if<double>(&value)) return QVariant(*d);
  if (const auto* s = std::get_if<std::string>(&value)) return QVariant(QString::fromStdString(*s));
  return {};
}

}  // namespace

QtElement::QtElement(QObject* object, std::string name, Log& log)
    : object_(object), name_(std::move(name)), log_(log) {}

void QtElement::set(std::string_view property, const PropertyValue& value) {
  if (object_ == nullptr) return;  // its screen is gone
  const QByteArray key(property.data(), static_cast<qsizetype>(property.size()));
  const QMetaObject* meta = object_->metaObject();
  // Checked first because setProperty() on an undeclared name would quietly add a dynamic property
  // that the layout never reads.
  const int index = meta->indexOfProperty(key.constData());
  if (index < 0) {
    // The layout lacks what the code sets: worth one line, not a failure.
    if (reportedMissing_.emplace(property).second) {
      log_.warning("Element " + name_ + " has no property " + std::string(property));
    }
    return;
  }
  QVariant v = toVariant(value);
  // The declared type decides, not the value. QColor would read an eight-digit string alpha first:
  // "#FF000080" means half-transparent red here, but would become opaque dark blue there.
  if (meta->property(index).metaType().id() == QMetaType::QColor) {
    // A value that is no string ends as nullopt as well, and the old colour stays.
    const auto* text = std::get_if<std::string>(&value);
    const auto color = text != nullptr ? Color::fromHex(*text) : std::nullopt;
    if (!color) {
      log_.warning("Element " + name_ + ": not a colour");
      return;
    }
    v = QVariant(QColor(color->r, color->g, color->b, color->a));
  }
  object_->setProperty(key.constData(), v);
}

PropertyValue QtElement::get(std::string_view property) const {
  if (object_ == nullptr) return {};
  const QByteArray key(property.data(), static_cast<qsizetype>(property.size()));
  const QVariant v = object_->property(key.constData());
  switch (v.metaType().id()) {
    case QMetaType::Bool:
      return v.toBool();
    // Numbers of each listed type leave as double, so whole numbers beyond 2^53 may be rounded.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
      return v.toDouble();
    case QMetaType::QString:
      return v.toString().toStdString();
    case QMetaType::QUrl:
      return v.toUrl().toString().toStdString();
    case QMetaType::QColor: {
      const QColor c = v.value<QColor>();
      return Color{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                   static_cast<std::uint8_t>(c.blue()), static_cast<std::uint8_t>(c.alpha())}
          .toHex();
    }
    // An unknown property ends here too, as its QVariant is invalid.
    default:
      return {};
  }
}

void QtElement::clear() {
  if (object_ == nullptr) return;
  // Picture surfaces expose clear(); other elements have nothing to free.
  const int index = object_->metaObject()->indexOfMethod("clear()");
  if (index >= 0) QMetaObject::invokeMethod(object_, "clear");
}

}  // namespace zaviro::platform
