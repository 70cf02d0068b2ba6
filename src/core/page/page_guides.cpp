// The page's guide lines: saved with the page, announced as a page change.
#include "core/page/base_page.h"

namespace velmora {

QString BasePage::addGuideLine(double position, const QString &direction)
{
    const QString id = m_guideLines.add(position, direction);
    if (!id.isEmpty())
        guideLinesChanged();
    return id;
}

bool BasePage::removeGuideLine(const QString &id)
{
    if (!m_guideLines.remove(id))
        return false;
    guideLinesChanged();
    return true;
}

bool BasePage::updateGuideLinePosition(const QString &id, double position)
{
    const std::optional<GuideLine> line = m_guideLines.find(id);
    if (!line || !m_guideLines.updatePosition(id, position))
        return false;
    if (line->position != position)
        guideLinesChanged();
    return true;
}

void BasePage::clearAllGuideLines()
{
    if (m_guideLines.isEmpty())
        return;
    m_guideLines.clear();
    guideLinesChanged();
}

QStringList BasePage::setGuideLines(const QJsonArray &records)
{
    const QStringList problems = m_guideLines.fromJSON(records);
    guideLinesChanged();
    return problems;
}

void BasePage::guideLinesChanged()
{
    announce(PageChange(PageChange::Kind::Guides));
    markDirty();
}

} // namespace velmora
