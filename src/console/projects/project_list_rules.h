#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace velmora::project_list {

enum class EnabledFilter { All, Enabled, Disabled };

// The enabled filter works on the loaded page only: it sends no request.
QList<QJsonObject> filtered(const QList<QJsonObject> &projects, EnabledFilter filter);
// The delete question: the project's name in quotes, the warning, and what goes
// with it when the record says so (pages, devices).
QString deleteConfirmation(const QJsonObject &project);
// The pager shows when there are projects and more than one page.
bool showPager(int projectCount, int totalPages);

} // namespace velmora::project_list
