#pragma once

#include <QJsonObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

class BasePage;

// The undoable group operations of a page. Each is one history entry made
// through the page's group change (or its batch change for the transforms), so
// undo restores the groups and their members together.
namespace page_groups {

// The new group's record; none when the graphics cannot be grouped.
std::optional<QJsonObject> groupGraphics(BasePage &page, const QStringList &ids, const QString &name = {});
void ungroupGraphic(BasePage &page, const QString &groupId);
bool addToGroup(BasePage &page, const QString &graphicId, const QString &groupId);
bool removeFromGroup(BasePage &page, const QString &graphicId);
// A blank name is refused.
bool renameGroup(BasePage &page, const QString &groupId, const QString &name);
// The flag of the group and its sub-groups and of every member graphic.
void setGroupLocked(BasePage &page, const QString &groupId, bool locked);
void setGroupVisible(BasePage &page, const QString &groupId, bool visible);

QRectF getGroupBounds(const BasePage &page, const QString &groupId);
void moveGroup(BasePage &page, const QString &groupId, double dx, double dy);
// About the group's centre unless told otherwise.
void scaleGroup(BasePage &page, const QString &groupId, double scaleX, double scaleY,
                std::optional<QPointF> center = {});
void rotateGroup(BasePage &page, const QString &groupId, double angle, std::optional<QPointF> center = {});

} // namespace page_groups
} // namespace velmora
