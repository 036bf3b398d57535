#include "platform/qt/QtTextGrowth.h"

#include <QFont>
#include <QQuickItem>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace zaviro::platform {

namespace {

bool isText(const QQuickItem* item) {
  const QMetaObject* meta = item->metaObject();
  return meta->indexOfProperty("font") >= 0 && meta->indexOfProperty("text") >= 0;
}

void setPixelSize(QQuickItem* text, int size) {
  auto font = text->property("font").value<QFont>();
  if (font.pixelSize() == size) return;
  font.setPixelSize(size);
  text->setProperty("font", font);
}

QRectF sceneRect(const QQuickItem* item) {
  return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

bool shows(const QQuickItem* item) {
  return item->isVisible() && item->opacity() > 0.01 && item->width() > 1 && item->height() > 1;
}

// Something drawn on its own: a text, or an item with nothing shown inside.
bool isLeaf(const QQuickItem* item) {
  if (isText(item)) return true;
  const auto children = item->childItems();
  return std::none_of(children.begin(), children.end(),
                      [](const QQuickItem* c) { return c->isVisible(); });
}

bool overlap(const QRectF& a, const QRectF& b) {
  const QRectF common = a.intersected(b);
  return common.width() > 0.5 && common.height() > 0.5;
}

// Within the screen and every clipping view around it.
bool contained(const QQuickItem* item, const QQuickItem* root) {
  const QRectF box = sceneRect(item).adjusted(0.5, 0.5, -0.5, -0.5);
  if (!sceneRect(root).contains(box)) return false;
  for (const QQuickItem* p = item->parentItem(); p != nullptr && p != root; p = p->parentItem()) {
    if (p->clip() && !sceneRect(p).contains(box)) return false;
  }
  return true;
}

// Positioners and layouts place their children when polished, not when a
// child's size changes: settle them, the innermost first.
void settle(const std::vector<QQuickItem*>& innermostFirst) {
  for (int pass = 0; pass < 2; ++pass) {
    for (QQuickItem* item : innermostFirst) item->ensurePolished();
  }
}

// How two things lie at the usual sizes: apart, one inside the other, or
// partly over each other (by how much).
enum class Lie { Apart, FirstInside, SecondInside, Over };

double area(const QRectF& a, const QRectF& b) {
  const QRectF common = a.intersected(b);
  return common.isEmpty() ? 0.0 : common.width() * common.height();
}

bool within(const QRectF& inner, const QRectF& outer) {
  return outer.adjusted(-0.5, -0.5, 0.5, 0.5).contains(inner);
}

Lie lie(const QRectF& a, const QRectF& b) {
  if (!overlap(a, b)) return Lie::Apart;
  if (within(a, b)) return Lie::FirstInside;
  if (within(b, a)) return Lie::SecondInside;
  return Lie::Over;
}

// Whether the two still lie as they did (an overlap may shrink, not grow).
bool keeps(Lie was, const QRectF& beforeA, const QRectF& beforeB, const QRectF& a,
           const QRectF& b) {
  switch (was) {
    case Lie::Apart:
      return !overlap(a, b);
    case Lie::FirstInside:
      return within(a, b);
    case Lie::SecondInside:
      return within(b, a);
    case Lie::Over:
      return area(a, b) <= area(beforeA, beforeB) + 1.0;
  }
  return true;
}

struct Snapshot {
  // What is drawn on its own, and the controls.
  std::vector<QQuickItem*> things;
  std::vector<QRectF> rects;
  std::vector<bool> inside;
  // Each free text's ancestors that held it.
  std::map<QQuickItem*, std::vector<QQuickItem*>> holders;
};

Snapshot take(QQuickItem* root, const std::vector<QQuickItem*>& items,
              const std::vector<QQuickItem*>& texts) {
  Snapshot s;
  for (QQuickItem* item : items) {
    if (!shows(item) || !(isLeaf(item) || item->activeFocusOnTab())) continue;
    s.things.push_back(item);
    s.rects.push_back(sceneRect(item));
    s.inside.push_back(contained(item, root));
  }
  for (QQuickItem* t : texts) {
    if (!shows(t)) continue;
    const QRectF box = sceneRect(t);
    for (QQuickItem* p = t->parentItem(); p != nullptr; p = p->parentItem()) {
      if (p->width() > 1 && p->height() > 1 && within(box, sceneRect(p))) s.holders[t].push_back(p);
      if (p == root) break;
    }
  }
  return s;
}

}  // namespace

std::vector<QQuickItem*> QtTextGrowth::freeTexts(QQuickItem* root) {
  std::vector<QQuickItem*> texts;
  if (root == nullptr) return texts;
  for (QQuickItem* item : root->findChildren<QQuickItem*>()) {
    if (item->property(kUsualSize).toInt() > 0) texts.push_back(item);
  }
  return texts;
}

void QtTextGrowth::apply(QQuickItem* root, double scale) {
  if (root == nullptr) return;
  const std::vector<QQuickItem*> texts = freeTexts(root);
  if (texts.empty()) return;
  std::vector<QQuickItem*> items{root};
  for (QQuickItem* item : root->findChildren<QQuickItem*>()) items.push_back(item);
  std::vector<QQuickItem*> innermostFirst(items.rbegin(), items.rend());

  const auto usual = [](QQuickItem* t) { return t->property(kUsualSize).toInt(); };
  const auto sizeAt = [&](QQuickItem* t, int level) {
    const double factor = level == 2 ? scale : level == 1 ? (1.0 + scale) / 2.0 : 1.0;
    return static_cast<int>(std::lround(usual(t) * factor));
  };

  // The screen as laid out at the usual sizes.
  for (QQuickItem* t : texts) setPixelSize(t, usual(t));
  settle(innermostFirst);
  if (scale <= 1.0) return;
  const Snapshot before = take(root, items, texts);

  std::map<QQuickItem*, int> level;
  for (QQuickItem* t : texts) level[t] = 2;
  const auto grown = [&](QQuickItem* item) {
    auto it = level.find(item);
    return it != level.end() && it->second > 0;
  };
  // The grown texts nearest to an item: itself, or those under its closest
  // ancestor that holds any (a neighbour in its row, a title above it).
  const auto culprits = [&](QQuickItem* item) {
    std::vector<QQuickItem*> found;
    if (grown(item)) return std::vector<QQuickItem*>{item};
    for (QQuickItem* a = item->parentItem(); a != nullptr; a = a->parentItem()) {
      for (auto& [t, l] : level) {
        if (l > 0 && a->isAncestorOf(t)) found.push_back(t);
      }
      if (!found.empty() || a == root) break;
    }
    return found;
  };

  // Each round lowers at least one text one step, so this ends.
  for (std::size_t round = 0; round <= 2 * texts.size(); ++round) {
    for (QQuickItem* t : texts) setPixelSize(t, sizeAt(t, level[t]));
    settle(innermostFirst);
    std::set<QQuickItem*> lower;
    const auto blame = [&](QQuickItem* item) {
      for (QQuickItem* t : culprits(item)) lower.insert(t);
    };
    // A text stays inside what held it: its card, its button, the screen.
    for (const auto& [t, holders] : before.holders) {
      if (!shows(t)) continue;
      const QRectF box = sceneRect(t);
      for (QQuickItem* p : holders) {
        if (!within(box, sceneRect(p))) {
          blame(t);
          break;
        }
      }
    }
    const std::size_t n = before.things.size();
    std::vector<QRectF> now(n);
    for (std::size_t i = 0; i < n; ++i) now[i] = sceneRect(before.things[i]);
    for (std::size_t i = 0; i < n; ++i) {
      QQuickItem* a = before.things[i];
      if (!shows(a)) continue;
      if (before.inside[i] && !contained(a, root)) blame(a);
      for (std::size_t j = i + 1; j < n; ++j) {
        QQuickItem* b = before.things[j];
        if (!shows(b) || a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
        const Lie was = lie(before.rects[i], before.rects[j]);
        if (keeps(was, before.rects[i], before.rects[j], now[i], now[j])) continue;
        if (grown(a) || grown(b)) {
          if (grown(a)) lower.insert(a);
          if (grown(b)) lower.insert(b);
        } else {
          blame(a);
          blame(b);
        }
      }
    }
    if (lower.empty()) return;
    for (QQuickItem* t : lower) --level[t];
  }
}

}  // namespace zaviro::platform
