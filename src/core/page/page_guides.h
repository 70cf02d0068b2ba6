#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>

namespace velmora {

class BasePage;

// Guide lines, in page units. They are saved with the page, so each change marks
// it dirty; like the rulers they are not part of the undo history.
namespace page_guides {

// The new line's id; empty for an unknown direction.
QString addGuideLine(BasePage &page, double position, const QString &direction);
bool removeGuideLine(BasePage &page, const QString &id);
bool updateGuideLinePosition(BasePage &page, const QString &id, double position);
void clearAllGuideLines(BasePage &page);
// Replaces the list as a page record holds it; answers what was left out.
QStringList setGuideLines(BasePage &page, const QJsonArray &records);

} // namespace page_guides
} // namespace velmora
