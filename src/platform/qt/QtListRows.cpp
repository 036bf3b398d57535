/*
 * Copies a list's rows into Qt strings once, serves them to a view by role, and passes a line's
 * tap on to the caller's handler as a row number.
 */
#include "platform/qt/QtListRows.h"

namespace zaviro::platform {

QtListRows::QtListRows(ListRows rows, std::function<void(std::size_t)> tapped,
                       std::function<void()> wake, QObject* parent)
    : QAbstractListModel(parent), tapped_(std::move(tapped)), wake_(std::move(wake)) {
  // Role numbers follow the order of the names: the first is Qt::UserRole + 1, and data()
  // subtracts the same offset to get back to column 0.
  for (std::size_t r = 0; r < rows.roles.size(); ++r)
    roles_.insert(Qt::UserRole + 1 + static_cast<int>(r), QByteArray::fromStdString(rows.roles[r]));
  values_.reserve(rows.values.size());
  for (const auto& row : rows.values) {
    std::vector<QString> line;
    line.reserve(row.size());
    for (const auto& value : row) line.push_back(QString::fromStdString(value));
    values_.push_back(std::move(line));
  }
}

int QtListRows::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(values_.size());
}

QVariant QtListRows::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 ||
      static_cast<std::size_t>(index.row()) >= values_.size())
    return {};
  const auto& row = values_[static_cast<std::size_t>(index.row())];
  const int column = role - Qt::UserRole - 1;
  // A row may hold fewer values than there are roles; a missing one comes back as an invalid
  // QVariant.
  if (column < 0 || static_cast<std::size_t>(column) >= row.size()) return {};
  return row[static_cast<std::size_t>(column)];
}

QHash<int, QByteArray> QtListRows::roleNames() const {
  return roles_;
}

void QtListRows::tap(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= values_.size() || !tapped_) return;
  // The handler may replace these rows.
  const auto tapped = tapped_;
  const auto wake = wake_;
  tapped(static_cast<std::size_t>(row));
  if (wake) wake();
}

}  // namespace zaviro::platform
