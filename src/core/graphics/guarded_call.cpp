/*
 * Runs a callback inside a try that turns any exception, including std::bad_function_call from an
 * empty callback, into one warning and a false result.
 */
#include "core/graphics/guarded_call.h"

#include <QDebug>

namespace velmora {

bool callGuarded(const std::function<void()> &callback, QLatin1StringView prefix, const QString &what)
{
    try {
        callback();
        return true;
    } catch (const std::exception &e) {
        qWarning().noquote() << prefix << what << QString::fromUtf8(e.what());
    } catch (...) {
        qWarning().noquote() << prefix << what << QStringLiteral("unknown error");
    }
    return false;
}

} // namespace velmora
