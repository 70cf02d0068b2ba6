/*
 * Resolves texts for plug-ins from one table per plug-in and a built-in system table, both holding
 * a single locale at a time. Registered loaders are kept, so a locale change can clear the tables,
 * run the loaders again and then tell the listeners. Lookups read the flattened tables and call no
 * loader, and they try the plug-in before the system table.
 */
#include "core/i18n/i18n_provider.h"

#include <QDebug>

namespace velmora {

namespace {

// Nested objects become dotted keys: {"a": {"b": "x"}} gives "a.b" = "x". Numbers, arrays and
// nulls are skipped, and a key that is already in the table is overwritten.
void flattenInto(QHash<QString, QString> &table, const QString &prefix, const QJsonObject &messages)
{
    for (auto it = messages.constBegin(); it != messages.constEnd(); ++it) {
        const QString key = prefix.isEmpty() ? it.key() : prefix + QLatin1Char('.') + it.key();
        if (it->isObject())
            flattenInto(table, key, it->toObject());
        else if (it->isString())
            table.insert(key, it->toString());
    }
}

QHash<QString, QString> systemTable(const QString &locale)
{
    // A locale that starts with "zh", such as "zh-TW", gets the Chinese column, and everything
    // else gets English.
    const bool zh = locale.startsWith(QLatin1String("zh"));
    struct Row
    {
        const char *key, *en, *zh;
    };
    static const Row rows[] = {
        {"common.ok", "OK", "确定"},
        {"common.cancel", "Cancel", "取消"},
        {"common.save", "Save", "保存"},
        {"common.delete", "Delete", "删除"},
        {"common.edit", "Edit", "编辑"},
        {"common.add", "Add", "添加"},
        {"common.search", "Search", "搜索"},
        {"common.reset", "Reset", "重置"},
        {"common.export", "Export", "导出"},
        {"common.import", "Import", "导入"},
        {"common.confirm", "Confirm", "确认"},
        {"common.close", "Close", "关闭"},
        {"common.refresh", "Refresh", "刷新"},
        {"category.basic", "Basic", "基础"},
        {"category.form", "Form", "表单"},
        {"category.chart", "Chart", "图表"},
        {"category.industrial", "Industrial", "工业"},
        {"category.media", "Media", "媒体"},
        {"category.layout", "Layout", "布局"},
        {"category.3d", "3D", "3D"},
        {"category.svg", "SVG Components", "SVG组件"},
    };
    QHash<QString, QString> table;
    for (const Row &r : rows)
        table.insert(QString::fromLatin1(r.key), QString::fromUtf8(zh ? r.zh : r.en));
    return table;
}

} // namespace

I18nProvider::I18nProvider()
{
    // The default locale is already set by its member initializer, and with no loaders yet this
    // fills just the system table.
    loadTables();
}

void I18nProvider::registerPluginLocale(const QString &pluginType, Loader loader)
{
    // The loader runs at once, so it must be callable. The old table goes first: if the new loader
    // fails, no messages of the previous one remain.
    m_loaders.insert(pluginType, std::move(loader));
    m_pluginTables.remove(pluginType);
    const auto messages = m_loaders.value(pluginType)(m_locale);
    if (messages)
        flattenInto(m_pluginTables[pluginType], QString(), *messages);
}

void I18nProvider::setLocale(const QString &locale)
{
    m_locale = locale;
    loadTables();
    // Works on a copy so that a listener may subscribe or unsubscribe during its call. One removed
    // in this round can still be called once from the copy.
    const auto listeners = m_listeners;
    for (const auto &l : listeners)
        l.second(m_locale);
}

void I18nProvider::loadTables()
{
    m_pluginTables.clear();
    m_systemTable = systemTable(m_locale);
    for (auto it = m_loaders.constBegin(); it != m_loaders.constEnd(); ++it) {
        const auto messages = it.value()(m_locale);
        if (!messages) {
            qWarning().noquote() << "[i18n] Messages of plug-in" << it.key() << "failed to load; skipped";
            continue;
        }
        flattenInto(m_pluginTables[it.key()], QString(), *messages);
    }
}

std::function<void()> I18nProvider::onLocaleChanged(Listener listener)
{
    const int id = m_nextListenerId++;
    m_listeners.append({id, std::move(listener)});
    // The returned function holds a plain pointer to this provider and must not be called after
    // the provider is gone. A second call finds no such id and changes nothing.
    return [this, id] { m_listeners.removeIf([id](const auto &l) { return l.first == id; }); };
}

// An empty message in a table still counts as found. Without a hit the fallback is used, and
// without a fallback the path itself.
QString I18nProvider::t(const QString &pluginType, const QString &path, const QString &fallback) const
{
    const auto table = m_pluginTables.constFind(pluginType);
    if (table != m_pluginTables.constEnd() && table->contains(path))
        return table->value(path);
    if (m_systemTable.contains(path))
        return m_systemTable.value(path);
    return fallback.isEmpty() ? path : fallback;
}

QString I18nProvider::tCommon(const QString &key, const QString &fallback) const
{
    // The empty plug-in type sends the lookup on to the system table unless a plug-in was
    // registered under that name.
    return t(QString(), QStringLiteral("common.") + key, fallback);
}

QString I18nProvider::tCategory(const QString &category, const QString &fallback) const
{
    return t(QString(), QStringLiteral("category.") + category, fallback);
}

} // namespace velmora
