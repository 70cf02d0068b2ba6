/*
 * Maps error codes to message keys, and message keys to built-in English text. The steps are
 * separate: keyForErrorCode turns a code into a key, and a resolver, such as the one from
 * defaultResolver, turns a key into text. Both read constant tables that are built on first use.
 * They treat a miss differently: an unknown code gives an empty string, while an unknown key is
 * returned as it is.
 */
#include "server/net/session_messages.h"

#include <QHash>

namespace velmora::session_messages {

namespace {

// Codes can share a key: AUTH_002 and FORBIDDEN both give error.auth.forbidden, so a key does not
// lead back to one code. Each key used here also has an entry in enTexts; a new key added without
// one would come out of defaultText as the raw key.
const QHash<QString, QString> &errorCodeKeys()
{
    // A static local is built once, on the first call, and the language makes other threads wait
    // while that happens. Being const, the table can then be read from several threads without a
    // lock.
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

const QHash<QString, QString> &enTexts()
{
    // The texts are fixed and have no placeholders. The 6 characters for a password and the 3 for
    // a username are part of the wording, so a change of either limit needs its entry edited as
    // well. Password appears under two keys, for the field and the tab, so each can be reworded
    // alone.
    static const QHash<QString, QString> table = {
        {QStringLiteral("error.data.acquisition_failed"), QStringLiteral("Data acquisition failed")},
        {QStringLiteral("error.data.protocol_timeout"), QStringLiteral("Protocol communication timed out")},
        {QStringLiteral("error.data.persistence_failed"), QStringLiteral("Data persistence failed")},
        {QStringLiteral("error.data.quality_issue"), QStringLiteral("Data quality issue")},
        {QStringLiteral("error.device.error"), QStringLiteral("Device error")},
        {QStringLiteral("error.device.offline"), QStringLiteral("Device offline")},
        {QStringLiteral("error.device.read_error"), QStringLiteral("Device read failed")},
        {QStringLiteral("error.alarm.error"), QStringLiteral("Alarm processing error")},
        {QStringLiteral("error.alarm.notification_failed"), QStringLiteral("Alarm notification failed")},
        {QStringLiteral("error.system.internal"), QStringLiteral("Internal system error")},
        {QStringLiteral("error.system.config_error"), QStringLiteral("System configuration error")},
        {QStringLiteral("error.system.storage_error"), QStringLiteral("Storage system error")},
        {QStringLiteral("error.auth.unauthorized"), QStringLiteral("Authentication failed, please log in again")},
        {QStringLiteral("error.auth.forbidden"), QStringLiteral("Insufficient permissions. Please contact your administrator.")},
        {QStringLiteral("error.auth.token_expired"), QStringLiteral("Session expired, please log in again")},
        {QStringLiteral("error.validation.invalid_input"), QStringLiteral("Input validation failed")},
        {QStringLiteral("error.not_found"), QStringLiteral("Resource not found")},
        {QStringLiteral("error.unknown"), QStringLiteral("Unknown error")},
        {QStringLiteral("error.network"), QStringLiteral("Unable to connect to the server")},
        {QStringLiteral("error.serverUnreachable"), QStringLiteral("Cannot reach the backend service (it may be down or on a mismatched port)")},
        {QStringLiteral("error.timeout"), QStringLiteral("Request timed out")},
        {QStringLiteral("error.writeOutcomeUnknown"), QStringLiteral("The server did not confirm this change. It may already have been applied; check before trying again.")},
        {QStringLiteral("error.controlWriteOffline"), QStringLiteral("Unable to connect to the server. The control command was not sent.")},
        {QStringLiteral("connection.queueFull"), QStringLiteral("Operation queue is full. Please retry manually later.")},
        {QStringLiteral("connection.offline"), QStringLiteral("Backend service is disconnected. Your operations are queued and will retry automatically when restored.")},
        {QStringLiteral("connection.recovering"), QStringLiteral("Reconnecting to service...")},
        {QStringLiteral("system.messageBox.error"), QStringLiteral("Error")},
        {QStringLiteral("system.messageBox.title"), QStringLiteral("Notice")},
        {QStringLiteral("system.messageBox.confirm"), QStringLiteral("Confirm")},
        {QStringLiteral("system.messageBox.cancel"), QStringLiteral("Cancel")},
        {QStringLiteral("system.messageBox.success"), QStringLiteral("Success")},
        {QStringLiteral("system.login.errorEmptyUsername"), QStringLiteral("Please enter username")},
        {QStringLiteral("system.login.errorEmptyPassword"), QStringLiteral("Please enter password")},
        {QStringLiteral("system.login.errorEmptyEmail"), QStringLiteral("Please enter email")},
        {QStringLiteral("system.login.errorInvalidEmail"), QStringLiteral("Invalid email format")},
        {QStringLiteral("system.login.errorPasswordLength"), QStringLiteral("Password must be at least 6 characters")},
        {QStringLiteral("system.login.errorUsernameLength"), QStringLiteral("Username must be at least 3 characters")},
        {QStringLiteral("system.login.errorGeneric"), QStringLiteral("Operation failed, please try again")},
        {QStringLiteral("system.login.qrPending"), QStringLiteral("Please scan the QR code with WeChat")},
        {QStringLiteral("system.login.qrScanned"), QStringLiteral("Scanned, please confirm on your phone")},
        {QStringLiteral("system.login.qrConfirmed"), QStringLiteral("Login successful, redirecting...")},
        {QStringLiteral("system.login.qrExpired"), QStringLiteral("QR code has expired")},
        {QStringLiteral("system.login.qrCancelled"), QStringLiteral("WeChat scan login cancelled")},
        {QStringLiteral("system.login.qrFailed"), QStringLiteral("Scan login failed, please try again")},
        {QStringLiteral("system.login.title"), QStringLiteral("Sign in")},
        {QStringLiteral("system.login.username"), QStringLiteral("Username")},
        {QStringLiteral("system.login.password"), QStringLiteral("Password")},
        {QStringLiteral("system.login.email"), QStringLiteral("Email")},
        {QStringLiteral("system.login.displayName"), QStringLiteral("Display name (optional)")},
        {QStringLiteral("system.login.submit"), QStringLiteral("Log in")},
        {QStringLiteral("system.login.registerSubmit"), QStringLiteral("Register")},
        {QStringLiteral("system.login.toRegister"), QStringLiteral("Create an account")},
        {QStringLiteral("system.login.toLogin"), QStringLiteral("Back to login")},
        {QStringLiteral("system.login.tabPassword"), QStringLiteral("Password")},
        {QStringLiteral("system.login.tabQr"), QStringLiteral("WeChat QR code")},
        {QStringLiteral("system.login.qrRefresh"), QStringLiteral("Refresh QR code")},
        {QStringLiteral("system.login.qrOpen"), QStringLiteral("Open QR code page")},
        {QStringLiteral("system.login.qrMockConfirm"), QStringLiteral("Simulate scan: confirm")},
        {QStringLiteral("system.login.qrMockCancel"), QStringLiteral("Simulate scan: cancel")},
    };
    return table;
}

} // namespace

QString defaultText(const QString &key)
{
    // The key doubles as the fallback: error.timeout gives "Request timed out", while a misspelt
    // error.timeOut comes back unchanged. A missing text thus shows up as its key and not as a
    // blank.
    return enTexts().value(key, key);
}

MessageResolver defaultResolver()
{
    // The lambda captures nothing, so the resolver can be copied and kept without depending on
    // another object's lifetime. The lookup happens at each call, not when the resolver is made.
    return [](const QString &key) { return defaultText(key); };
}

QString keyForErrorCode(const QString &code)
{
    // With no fallback given, an unlisted code yields a null QString, for which isEmpty is true.
    // Test for that before resolving, because error.unknown is not substituted here and
    // defaultText would hand the empty key straight back. DATA_002 gives
    // error.data.protocol_timeout, but data_002 finds nothing, since case matters.
    return errorCodeKeys().value(code);
}

} // namespace velmora::session_messages
