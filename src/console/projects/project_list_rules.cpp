/*
 * Decides, without touching widgets, which loaded projects are listed, what the delete question
 * says and whether paging controls are needed.
 */
#include "console/projects/project_list_rules.h"

#include "console/projects/project_store.h"
#include "core/i18n/message_catalog.h"

namespace velmora::project_list {

QList<QJsonObject> filtered(const QList<QJsonObject> &projects, EnabledFilter filter)
{
    if (filter == EnabledFilter::All)
        return projects;
    QList<QJsonObject> kept;
    for (const QJsonObject &p : projects) {
        // Comparing the two booleans serves both remaining filters: for Disabled the right side is
        // false, so records that are not enabled match.
        if (project_record::enabled(p) == (filter == EnabledFilter::Enabled))
            kept.append(p);
    }
    return kept;
}

QString deleteConfirmation(const QJsonObject &project)
{
    const MessageCatalog &m = MessageCatalog::instance();
    QStringList lines{m.translate(QStringLiteral("system.projects.deleteConfirm"),
                                  {{QStringLiteral("name"), project_record::name(project)}}),
                      m.translate(QStringLiteral("system.projects.deleteWarning"))};
    const auto count = [&](const char *member, const char *key) {
        // A missing or non-numeric count reads as 0 and adds no line; a record with only pageCount
        // 3 yields three lines in total.
        const int n = project.value(QLatin1String(member)).toInt();
        if (n > 0)
            lines.append(m.translate(QLatin1String(key), {{QStringLiteral("n"), QString::number(n)}}));
    };
    count("pageCount", "system.projects.deleteWithPages");
    count("deviceCount", "system.projects.deleteWithDevices");
    return lines.join(u'\n');
}

bool showPager(int projectCount, int totalPages)
{
    return projectCount > 0 && totalPages > 1;
}

} // namespace velmora::project_list
