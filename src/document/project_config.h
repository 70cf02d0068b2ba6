#pragma once

#include <QString>

#include <optional>

namespace velmora {

class LocalStore;

// The projects-directory setting kept for the server's page-file location:
// the value set in this run, else the stored "scada-editor-project-dir", else
// the built-in default beside the application's data.
class ProjectConfig
{
public:
    explicit ProjectConfig(LocalStore &store);

    QString getProjectsDir() const;
    // Also stores it; an empty directory is refused (the setting keeps its value).
    bool setProjectsDir(const QString &directory);
    static QString getDefaultProjectsDir();
    // Forgets the value of this run and the stored one.
    void resetToDefault();

private:
    LocalStore &m_store;
    std::optional<QString> m_runValue;
};

} // namespace velmora
