#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

// The smaller resolver graphic plug-ins use: per-plug-in tables, a system table,
// a locale of its own ("zh-CN" by default).
class I18nProvider
{
public:
    // Answers a plug-in's nested messages for a locale; may fail (an empty optional).
    using Loader = std::function<std::optional<QJsonObject>(const QString &locale)>;
    using Listener = std::function<void(const QString &locale)>;

    I18nProvider();

    QString locale() const { return m_locale; }
    void registerPluginLocale(const QString &pluginType, Loader loader);
    void setLocale(const QString &locale);
    std::function<void()> onLocaleChanged(Listener listener);

    QString t(const QString &pluginType, const QString &path, const QString &fallback = {}) const;
    QString tCommon(const QString &key, const QString &fallback = {}) const;
    QString tCategory(const QString &category, const QString &fallback = {}) const;

private:
    void loadTables();

    QString m_locale = QStringLiteral("zh-CN");
    QHash<QString, Loader> m_loaders;
    QHash<QString, QHash<QString, QString>> m_pluginTables;
    QHash<QString, QString> m_systemTable;
    QList<QPair<int, Listener>> m_listeners;
    int m_nextListenerId = 0;
};

} // namespace velmora
