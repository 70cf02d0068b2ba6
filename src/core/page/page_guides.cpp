/*
 * Edits a page's guide lines through callbacks given to BasePage::changeGuides, each returning
 * whether the set changed, while ids, problems and results reach the caller through captured
 * variables.
 */
#include "core/page/page_guides.h"

#include "core/page/base_page.h"

namespace velmora::page_guides {

QString addGuideLine(BasePage &page, double position, const QString &direction)
{
    QString id;
    page.changeGuides([&](GuideLineSet &lines) {
        id = lines.add(position, direction);
        return !id.isEmpty();
    });
    return id;
}

bool removeGuideLine(BasePage &page, const QString &id)
{
    return page.changeGuides([&](GuideLineSet &lines) { return lines.remove(id); });
}

bool updateGuideLinePosition(BasePage &page, const QString &id, double position)
{
    // Holds the old position for the comparison below. Moving a line from 50 to 50 tells
    // changeGuides that nothing changed, yet the caller still gets true if the set accepted the
    // position.
    const std::optional<GuideLine> line = page.getGuideLine(id);
    if (!line)
        return false;
    bool updated = false;
    page.changeGuides([&](GuideLineSet &lines) {
        updated = lines.updatePosition(id, position);
        return updated && line->position != position;
    });
    return updated;
}

void clearAllGuideLines(BasePage &page)
{
    page.changeGuides([](GuideLineSet &lines) {
        if (lines.isEmpty())
            return false;
        lines.clear();
        return true;
    });
}

QStringList setGuideLines(BasePage &page, const QJsonArray &records)
{
    QStringList problems;
    page.changeGuides([&](GuideLineSet &lines) {
        problems = lines.fromJSON(records);
        return true;
    });
    return problems;
}

} // namespace velmora::page_guides
