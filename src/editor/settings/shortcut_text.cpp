/*
 * Turns a stored shortcut into the text people read: formatShortcut collects the modifiers that
 * are set, adds the key as keyText names it, and joins the parts with plus signs.
 */
#include "editor/settings/shortcut_text.h"

#include <QHash>
#include <QStringList>

namespace velmora {
namespace {

QString keyText(const QString &key)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("escape"), QStringLiteral("Esc")},
        {QStringLiteral("delete"), QStringLiteral("Delete")},
        {QStringLiteral("backspace"), QStringLiteral("Backspace")},
        {QStringLiteral("enter"), QStringLiteral("Enter")},
        {QStringLiteral("space"), QStringLiteral("Space")},
        {QStringLiteral("tab"), QStringLiteral("Tab")},
        {QStringLiteral("f5"), QStringLiteral("F5")},
        {QStringLiteral("arrowup"), QStringLiteral("↑")},
        {QStringLiteral("arrowdown"), QStringLiteral("↓")},
        {QStringLiteral("arrowleft"), QStringLiteral("←")},
        {QStringLiteral("arrowright"), QStringLiteral("→")},
    };
    // The lookup ignores case, so "Escape" and "escape" both give "Esc". A key outside the table
    // is upper-cased if it is one character long ("c" becomes "C") and otherwise returned as it
    // came.
    const auto named = names.constFind(key.toLower());
    if (named != names.constEnd())
        return *named;
    return key.size() == 1 ? key.toUpper() : key;
}

} // namespace

QString formatShortcut(const QString &key, const QJsonObject &modifiers)
{
    QStringList parts;
    const std::pair<const char *, const char *> flags[] = {{"ctrl", "Ctrl"},
                                                           {"shift", "Shift"},
                                                           {"alt", "Alt"},
                                                           {"meta", "Meta"}};
    for (const auto &[flag, text] : flags) {
        // A flag that is absent or not a boolean reads as false and is left out. With ctrl and alt
        // true, "arrowup" becomes "Ctrl+Alt+↑".
        if (modifiers.value(QLatin1String(flag)).toBool())
            parts.append(QString::fromLatin1(text));
    }
    parts.append(keyText(key));
    return parts.join(QLatin1Char('+'));
}

} // namespace velmora
