#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstddef>
#include <functional>
#include <vector>

#include "platform/ListItemPool.h"

namespace zaviro::platform {

// The rows of a list as a model for a view that makes lines only for the rows
// in sight: each role is one of the line's properties, and a line's tap comes
// back through tap(row).
class QtListRows final : public QAbstractListModel {
  Q_OBJECT

 public:
  QtListRows(ListRows rows, std::function<void(std::size_t)> tapped, std::function<void()> wake,
             QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // Called by a line when it is tapped.
  Q_INVOKABLE void tap(int row);

 private:
  QHash<int, QByteArray> roles_;
  std::vector<std::vector<QString>> values_;
  std::function<void(std::size_t)> tapped_;
  std::function<void()> wake_;
};

}  // namespace zaviro::platform
