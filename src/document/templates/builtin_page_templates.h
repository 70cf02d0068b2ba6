#pragma once

#include <QJsonObject>
#include <QList>

namespace velmora {

// The page templates offered when the server keeps none: a blank page and
// six starting points, their graphics in the flat template form.
const QList<QJsonObject> &builtinPageTemplates();

} // namespace velmora
