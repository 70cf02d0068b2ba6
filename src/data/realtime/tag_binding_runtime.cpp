/*
 * Picks the project id from the first non-empty candidate, with the URL path as the last resort.
 */
#include "data/realtime/tag_binding_runtime.h"

namespace velmora::realtime {

QString resolveProjectId(const QString &currentProject, const QString &routeParam, const QString &routeQuery,
                         const QString &path)
{
    if (!currentProject.isEmpty())
        return currentProject;
    if (!routeParam.isEmpty())
        return routeParam;
    if (!routeQuery.isEmpty())
        return routeQuery;
    const qsizetype at = path.indexOf(QLatin1String("/editor/"));
    if (at < 0)
        return {};
    // 8 is the length of "/editor/": "/editor/p7/view?x=1" leaves "p7/view?x=1", which is cut to
    // "p7".
    const QString rest = path.mid(at + 8);
    return rest.section(QLatin1Char('/'), 0, 0).section(QLatin1Char('?'), 0, 0);
}

} // namespace velmora::realtime
