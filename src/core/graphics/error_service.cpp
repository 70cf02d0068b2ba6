/*
 * Collects reported errors, passes them to listeners and turns error codes into text for users.
 * Each report is logged, stored in a bounded queue and then sent to the listeners, in that order.
 * Message lookup is separate from this path: a code becomes a key, and the key is resolved by the
 * translator or else by a built-in English table.
 */
#include "core/graphics/error_service.h"

#include "core/graphics/guarded_call.h"
#include "core/graphics/log_prefix.h"

#include <QDebug>

namespace velmora {

ErrorService &ErrorService::instance()
{
    static ErrorService service;
    return service;
}

void ErrorService::handleError(const GraphicError &error, const QString &context)
{
    ErrorRecord record{error, context};
    qCritical().noquote() << log_prefix::ErrorService << (context.isEmpty() ? QString() : context + QLatin1Char(':'))
                          << error.toString();
    m_errors.push_back(record);
    // The oldest records go first, so the queue keeps the latest MAX_ERRORS.
    while (m_errors.size() > MAX_ERRORS)
        m_errors.pop_front();
    // A copy, so a listener that removes itself or others doesn't disturb this round.
    const auto listeners = m_listeners;
    // Because of the copy, a listener removed during the round is still called in it, and one
    // added is first called for the next error. Listeners receive the local record, not the
    // queue's entry, which clearErrors() or a nested handleError() could remove meanwhile.
    for (const auto &[id, listener] : listeners)
        callGuarded([&] { listener(record); }, log_prefix::ErrorService, QStringLiteral("Error listener failed:"));
}

void ErrorService::handleError(const QString &message, const QString &context)
{
    handleError(OperationFailedError(message), context);
}

void ErrorService::clearErrors()
{
    m_errors.clear();
}

ErrorService::ListenerId ErrorService::addListener(Listener listener)
{
    // Ids count up and are not reused, so removing with an old id cannot hit a listener added
    // later.
    const ListenerId id = m_nextListenerId++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void ErrorService::removeListener(ListenerId id)
{
    m_listeners.erase(id);
}

void ErrorService::setTranslator(Translator translator)
{
    m_translator = std::move(translator);
}

QString ErrorService::friendlyMessageKey(const QString &code)
{
    static const QHash<QString, QString> names = {
        {error_codes::NOT_FOUND, QStringLiteral("notFound")},
        {error_codes::STORAGE_ERROR, QStringLiteral("storage")},
        {error_codes::EXPORT_ERROR, QStringLiteral("export")},
        {error_codes::IMPORT_ERROR, QStringLiteral("import")},
        {error_codes::SCRIPT_ERROR, QStringLiteral("script")},
        {error_codes::VALIDATION_ERROR, QStringLiteral("validation")},
        {error_codes::PERMISSION_DENIED, QStringLiteral("permissionDenied")},
    };
    // A code outside the table gives "errors.friendly.default", so the key is never without a last
    // part.
    return QLatin1String("errors.friendly.") + names.value(code, QStringLiteral("default"));
}

QString ErrorService::getFriendlyMessage(const QString &code) const
{
    const QString key = friendlyMessageKey(code);
    if (m_translator) {
        const QString text = m_translator(key);
        // An empty translation counts as missing and falls through to the English text.
        if (!text.isEmpty())
            return text;
    }
    // Used before the message tables are loaded, so a failure is never shown as a bare key.
    static const QHash<QString, QString> english = {
        {QStringLiteral("errors.friendly.notFound"), QStringLiteral("The requested item was not found.")},
        {QStringLiteral("errors.friendly.storage"), QStringLiteral("The data could not be stored.")},
        {QStringLiteral("errors.friendly.export"), QStringLiteral("The export failed.")},
        {QStringLiteral("errors.friendly.import"), QStringLiteral("The import failed.")},
        {QStringLiteral("errors.friendly.script"), QStringLiteral("The script failed to run.")},
        {QStringLiteral("errors.friendly.validation"), QStringLiteral("The input is not valid.")},
        {QStringLiteral("errors.friendly.permissionDenied"),
         QStringLiteral("You do not have permission for this operation.")},
        {QStringLiteral("errors.friendly.default"), QStringLiteral("The operation failed.")},
    };
    // The lookup has no fallback of its own, so each suffix friendlyMessageKey() can produce needs
    // an entry in this table; otherwise the message would be empty.
    return english.value(key);
}

} // namespace velmora
