#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <functional>

namespace velmora {

// The program's message tables: dotted keys, "zh-CN" and "en-US" (aliases "zh", "en"),
// merged from the program's own tables, the console's and every plug-in's.
class MessageCatalog : public QObject
{
    Q_OBJECT
public:
    static MessageCatalog &instance();

    explicit MessageCatalog(QObject *parent = nullptr);

    QString getLocale() const { return m_locale; }
    void setLocale(const QString &locale);

    // Resolves `key` in the current locale, then its fallback chain; the key itself when missing.
    QString translate(const QString &key) const;
    QString translate(const QString &key, const QHash<QString, QString> &args) const;
    bool has(const QString &locale, const QString &key) const;

    // Merges nested messages into `locale` and its alias.
    void registerLocaleMessages(const QString &locale, const QJsonObject &messages);
    // Module file name without ".json" is the locale.
    void registerLocaleModules(const QHash<QString, QJsonObject> &modules);
    // Loads the tables shipped in the program's resources.
    void loadBuiltinTables();

    QStringList keys(const QString &locale) const;

    static QString canonicalLocale(const QString &locale);

signals:
    void localeChanged(const QString &locale);

private:
    QStringList fallbackChain(const QString &locale) const;
    void flatten(const QString &locale, const QString &prefix, const QJsonObject &messages);

    QString m_locale = QStringLiteral("zh-CN");
    QHash<QString, QHash<QString, QString>> m_tables;
};

// Shorthand for the process-wide catalogue's translate().
QString msg(const QString &key);

} // namespace velmora
