/*
 * Holds message tables per locale and resolves dotted keys against the current one. Registration
 * flattens nested JSON and writes it under both the full locale name and its short alias, and
 * later registrations overwrite equal keys. Translation walks a chain of locales and falls back to
 * the key, so a missing text stays visible. The current locale is shared state, and a change to it
 * is signalled to listeners.
 */
#include "core/i18n/message_catalog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace velmora {

namespace {
const QString zhCN = QStringLiteral("zh-CN");
const QString enUS = QStringLiteral("en-US");

// Both names get the messages, so a lookup under "zh" or "zh-CN" finds the same texts. A locale
// without an alias, such as "fr", stands alone.
QStringList localeGroup(const QString &locale)
{
    const QString canonical = MessageCatalog::canonicalLocale(locale);
    if (canonical == zhCN)
        return {zhCN, QStringLiteral("zh")};
    if (canonical == enUS)
        return {enUS, QStringLiteral("en")};
    return {locale};
}
} // namespace

MessageCatalog &MessageCatalog::instance()
{
    // Created on the first call, so the catalogue exists before its first user reads it.
    static MessageCatalog catalog;
    return catalog;
}

MessageCatalog::MessageCatalog(QObject *parent) : QObject(parent) {}

QString MessageCatalog::canonicalLocale(const QString &locale)
{
    if (locale == QLatin1String("zh") || locale == zhCN)
        return zhCN;
    if (locale == QLatin1String("en") || locale == enUS)
        return enUS;
    return locale;
}

void MessageCatalog::setLocale(const QString &locale)
{
    // An empty or unchanged locale emits nothing. The comparison is by text, so going from "zh" to
    // "zh-CN" counts as a change.
    if (locale.isEmpty() || locale == m_locale)
        return;
    // Stored before the signal, so slots that translate again already get the new language.
    m_locale = locale;
    emit localeChanged(m_locale);
}

// The most specific name comes first and English last, without repeats: "zh" gives zh, zh-CN,
// en-US; "en" gives en, en-US; "fr" gives fr, en-US.
QStringList MessageCatalog::fallbackChain(const QString &locale) const
{
    QStringList chain{locale};
    const QString canonical = canonicalLocale(locale);
    if (canonical != locale)
        chain.append(canonical);
    if (!chain.contains(enUS))
        chain.append(enUS);
    return chain;
}

QString MessageCatalog::translate(const QString &key) const
{
    for (const QString &locale : fallbackChain(m_locale)) {
        const auto table = m_tables.constFind(locale);
        if (table == m_tables.constEnd())
            continue;
        const auto hit = table->constFind(key);
        if (hit != table->constEnd())
            return *hit;
    }
    return key;
}

QString MessageCatalog::translate(const QString &key, const QHash<QString, QString> &args) const
{
    QString text = translate(key);
    // Replaces each occurrence of {name}. A placeholder without a matching argument stays in the
    // text.
    for (auto it = args.constBegin(); it != args.constEnd(); ++it)
        text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
    return text;
}

bool MessageCatalog::has(const QString &locale, const QString &key) const
{
    return m_tables.value(locale).contains(key);
}

void MessageCatalog::flatten(const QString &locale, const QString &prefix, const QJsonObject &messages)
{
    for (auto it = messages.constBegin(); it != messages.constEnd(); ++it) {
        const QString key = prefix.isEmpty() ? it.key() : prefix + QLatin1Char('.') + it.key();
        // Objects recurse with a longer prefix. Values that are neither objects nor strings are
        // left out.
        if (it->isObject())
            flatten(locale, key, it->toObject());
        else if (it->isString())
            m_tables[locale].insert(key, it->toString());
    }
}

void MessageCatalog::registerLocaleMessages(const QString &locale, const QJsonObject &messages)
{
    for (const QString &l : localeGroup(locale))
        flatten(l, QString(), messages);
}

void MessageCatalog::registerLocaleModules(const QHash<QString, QJsonObject> &modules)
{
    for (auto it = modules.constBegin(); it != modules.constEnd(); ++it) {
        QString locale = it.key();
        // Removes the five characters of ".json"; a key without that ending is used as the locale
        // unchanged.
        if (locale.endsWith(QLatin1String(".json")))
            locale.chop(5);
        registerLocaleMessages(locale, it.value());
    }
}

void MessageCatalog::loadBuiltinTables()
{
    const QDir dir(QStringLiteral(":/velmora/locales"));
    // Sorting by name fixes the load order: when two files of one locale share a key, the later
    // file name wins.
    for (const QString &file : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(file));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
        // Also catches valid JSON whose top level is an array. The file is skipped and the rest
        // still load.
        if (!doc.isObject()) {
            qWarning().noquote() << "[i18n] Message table" << file << "is not valid JSON:" << error.errorString();
            continue;
        }
        // Files are named <locale>.<area>.json so areas keep their own tables.
        registerLocaleMessages(file.section(QLatin1Char('.'), 0, 0), doc.object());
    }
}

QStringList MessageCatalog::keys(const QString &locale) const
{
    return m_tables.value(locale).keys();
}

QString msg(const QString &key)
{
    return MessageCatalog::instance().translate(key);
}

} // namespace velmora
