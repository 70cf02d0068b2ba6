#pragma once

#include <QString>

namespace velmora {

class BasePage;

// A graphic's place in the page's stacking order. Each operation restacks the
// page as one history entry (none when nothing moves) and numbers the z-indexes
// 0..n-1 again, so they never drift apart.
namespace page_zorder {

void normalizeZIndex(BasePage &page);
void bringToFront(BasePage &page, const QString &id);
void sendToBack(BasePage &page, const QString &id);
void bringForward(BasePage &page, const QString &id);
void sendBackward(BasePage &page, const QString &id);
// To `index` in ascending stacking order, clamped to the page.
void reorderGraphic(BasePage &page, const QString &id, int index);

} // namespace page_zorder
} // namespace velmora
