/*
 * Keeps the projects directory in two layers: m_runValue for the running program and a LocalStore
 * item that outlasts it. Reading falls through both to a default, and setting or resetting changes
 * both together.
 */
#include "document/project_config.h"

#include "core/storage/local_store.h"
#include "core/storage/storage_keys.h"

#include <QDir>
#include <QStandardPaths>

namespace velmora {
namespace {

QString key()
{
    return QString::fromLatin1(storage_keys::EDITOR_PROJECT_DIR);
}

} // namespace

ProjectConfig::ProjectConfig(LocalStore &store) : m_store(store) {}

QString ProjectConfig::getProjectsDir() const
{
    if (m_runValue)
        return *m_runValue;
    // A missing item and an empty one both lead to the default directory.
    const QString stored = m_store.getItem(key()).value_or(QString());
    return stored.isEmpty() ? getDefaultProjectsDir() : stored;
}

bool ProjectConfig::setProjectsDir(const QString &directory)
{
    const QString cleaned = directory.trimmed();
    if (cleaned.isEmpty())
        return false;
    // For example " /srv//pages/ " is kept as "/srv/pages".
    m_runValue = QDir::cleanPath(cleaned);
    m_store.setItem(key(), *m_runValue);
    return true;
}

QString ProjectConfig::getDefaultProjectsDir()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                           + QStringLiteral("/projects"));
}

void ProjectConfig::resetToDefault()
{
    m_runValue.reset();
    m_store.removeItem(key());
}

} // namespace velmora
