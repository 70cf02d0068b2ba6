#pragma once

#include "core/base/result.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace velmora {

class BasePage;

// Layouts of a set of graphics (usually the selection), each one history entry
// made through the page's batch change. Fewer than two graphics are left alone.
namespace page_layout {

// The same changes to every graphic; a failure on one leaves all unchanged.
Status batchEdit(BasePage &page, const QStringList &ids, const QJsonObject &changes);
// Equal gaps along "horizontal" or "vertical", keeping the first graphic in place.
void adjustSpacing(BasePage &page, const QStringList &ids, double spacing, const QString &direction);
// "grid", "flow" (rows as wide as the page) or "circle"; other types do nothing.
void autoLayout(BasePage &page, const QStringList &ids, const QString &type);
// "left", "right", "top", "bottom", "center" or "middle" (at least two graphics): one entry;
// locked graphics count for the reference but are never moved.
void alignGraphics(BasePage &page, const QStringList &ids, const QString &alignment);
// "width", "height" or "size" (at least two): the largest of them; locked graphics keep theirs.
void matchSize(BasePage &page, const QStringList &ids, const QString &dimension);
// "horizontal" or else vertical (at least three): equal gaps between the first and the last, which stay.
void distributeGraphics(BasePage &page, const QStringList &ids, const QString &direction);

} // namespace page_layout
} // namespace velmora
