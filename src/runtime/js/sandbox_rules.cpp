/*
 * Holds the name lists and message texts behind the sandbox's name lookup. isAllowed and isBlocked
 * search hash sets built from the lists on first use, with exact, case-sensitive matching. A name
 * may be in neither list; the proxy then reads it as undefined unless the run offers it.
 */
#include "runtime/js/sandbox_rules.h"

#include <QSet>

namespace velmora::sandbox {

// NaN and Infinity are ordinary global properties in JavaScript, so without their entries the
// proxy would read them as undefined.
const QStringList &allowedGlobals()
{
    static const QStringList names{
        QStringLiteral("context"),   QStringLiteral("api"),        QStringLiteral("console"),
        QStringLiteral("Math"),      QStringLiteral("Date"),       QStringLiteral("JSON"),
        QStringLiteral("parseInt"),  QStringLiteral("parseFloat"), QStringLiteral("isNaN"),
        QStringLiteral("isFinite"),  QStringLiteral("String"),     QStringLiteral("Number"),
        QStringLiteral("Boolean"),   QStringLiteral("Array"),      QStringLiteral("Object"),
        QStringLiteral("RegExp"),    QStringLiteral("Error"),      QStringLiteral("Promise"),
        QStringLiteral("undefined"), QStringLiteral("null"),       QStringLiteral("NaN"),
        QStringLiteral("Infinity"),
    };
    return names;
}

// Listing a name here makes its use throw, even in typeof, while an unlisted name quietly reads as
// undefined.
const QStringList &blockedGlobals()
{
    static const QStringList names{
        QStringLiteral("window"),       QStringLiteral("document"),       QStringLiteral("fetch"),
        QStringLiteral("localStorage"), QStringLiteral("sessionStorage"), QStringLiteral("XMLHttpRequest"),
        QStringLiteral("WebSocket"),    QStringLiteral("eval"),           QStringLiteral("setTimeout"),
        QStringLiteral("setInterval"),  QStringLiteral("Function"),       QStringLiteral("constructor"),
        QStringLiteral("__proto__"),
    };
    return names;
}

bool isAllowed(const QString &name)
{
    static const QSet<QString> set(allowedGlobals().cbegin(), allowedGlobals().cend());
    return set.contains(name);
}

bool isBlocked(const QString &name)
{
    static const QSet<QString> set(blockedGlobals().cbegin(), blockedGlobals().cend());
    return set.contains(name);
}

QString stepLimitMessage()
{
    // The number comes from MAX_STEPS, so the text follows a change of the limit.
    return QStringLiteral("脚本执行超过最大步数限制 (%1)，可能存在无限循环").arg(MAX_STEPS);
}

QString blockedReadMessage(const QString &name)
{
    return QStringLiteral("Access to \"%1\" is blocked in sandbox").arg(name);
}

QString blockedWriteMessage(const QString &name)
{
    return QStringLiteral("Modification of \"%1\" is blocked in sandbox").arg(name);
}

} // namespace velmora::sandbox
