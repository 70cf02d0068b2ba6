/*
 * Chooses the boot screen's language from stored settings, with the system language as the last
 * resort. bootLoadingText() doubles as the list of supported languages: a stored value counts only
 * if it has a text there.
 */
#include "app/boot_language.h"

#include "core/storage/local_store.h"
#include "core/storage/storage_keys.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace velmora {

QString bootLoadingText(const QString &language)
{
    if (language == QLatin1String("en-US"))
        return QStringLiteral("Loading");
    if (language == QLatin1String("zh-CN"))
        return QStringLiteral("加载中");
    return {};
}

QString bootLanguage(const LocalStore *store, const QString &systemLanguage)
{
    if (store) {
        if (const auto config = store->getItem(QString::fromLatin1(storage_keys::EDITOR_CONFIG))) {
            const QJsonDocument doc = QJsonDocument::fromJson(config->toUtf8());
            // Broken JSON or a missing key yields an empty string here instead of an error, so the
            // search simply moves on.
            const QString language =
                doc.object().value(QLatin1String("ui")).toObject().value(QLatin1String("language")).toString();
            // A stored "fr" has no loading text, so it is passed over and the next source is
            // tried.
            if (!bootLoadingText(language).isEmpty())
                return language;
        }
        if (const auto i18n = store->getItem(QString::fromLatin1(storage_keys::I18N))) {
            if (!bootLoadingText(*i18n).isEmpty())
                return *i18n;
        }
    }
    return systemLanguage.startsWith(QLatin1String("en"), Qt::CaseInsensitive) ? QStringLiteral("en-US")
                                                                               : QStringLiteral("zh-CN");
}

} // namespace velmora
