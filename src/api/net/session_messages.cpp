/*
 * Supplies the text for a message key and the key for a server error code. The resolver asks the
 * application's catalog first and falls back to a separate en-US catalog, relying on translate to
 * hand back the key itself when it has no text.
 */
#include "api/net/session_messages.h"

#include "core/i18n/message_catalog.h"

#include <QHash>

namespace velmora::session_messages {

namespace {

const QHash<QString, QString> &errorCodeKeys()
{
    // Built on the first call and shared afterwards. Codes may share a key: AUTH_002 and FORBIDDEN
    // both give error.auth.forbidden.
    static const QHash<QString, QString> table = {
        {QStringLiteral("DATA_001"), QStringLiteral("error.data.acquisition_failed")},
        {QStringLiteral("DATA_002"), QStringLiteral("error.data.protocol_timeout")},
        {QStringLiteral("DATA_003"), QStringLiteral("error.data.persistence_failed")},
        {QStringLiteral("DATA_004"), QStringLiteral("error.data.quality_issue")},
        {QStringLiteral("DEV_001"), QStringLiteral("error.device.error")},
        {QStringLiteral("DEV_002"), QStringLiteral("error.device.offline")},
        {QStringLiteral("DEV_003"), QStringLiteral("error.device.read_error")},
        {QStringLiteral("ALM_001"), QStringLiteral("error.alarm.error")},
        {QStringLiteral("ALM_002"), QStringLiteral("error.alarm.notification_failed")},
        {QStringLiteral("SYS_001"), QStringLiteral("error.system.internal")},
        {QStringLiteral("SYS_002"), QStringLiteral("error.system.config_error")},
        {QStringLiteral("SYS_003"), QStringLiteral("error.system.storage_error")},
        {QStringLiteral("AUTH_001"), QStringLiteral("error.auth.unauthorized")},
        {QStringLiteral("AUTH_002"), QStringLiteral("error.auth.forbidden")},
        {QStringLiteral("AUTH_003"), QStringLiteral("error.auth.token_expired")},
        {QStringLiteral("FORBIDDEN"), QStringLiteral("error.auth.forbidden")},
        {QStringLiteral("UNAUTHORIZED"), QStringLiteral("error.auth.unauthorized")},
        {QStringLiteral("VALIDATION_001"), QStringLiteral("error.validation.invalid_input")},
        {QStringLiteral("NOT_FOUND_001"), QStringLiteral("error.not_found")},
    };
    return table;
}

} // namespace

QString defaultText(const QString &key)
{
    // The shipped en-US tables, independent of the language the user chose.
    static MessageCatalog english;
    // A local static is initialized once, so the tables are loaded on the first call only, and
    // before the first translate.
    static const bool loaded = [] {
        english.loadBuiltinTables();
        english.setLocale(QStringLiteral("en-US"));
        return true;
    }();
    Q_UNUSED(loaded);
    return english.translate(key);
}

MessageResolver defaultResolver()
{
    // The user's language once the application has loaded its tables; English until then.
    return [](const QString &key) {
        const QString text = MessageCatalog::instance().translate(key);
        return text == key ? defaultText(key) : text;
    };
}

QString keyForErrorCode(const QString &code)
{
    // An unlisted code gives an empty string, which tells extractErrorMessage to go on to the
    // details. The match is case-sensitive, so data_001 is not found.
    return errorCodeKeys().value(code);
}

} // namespace velmora::session_messages
