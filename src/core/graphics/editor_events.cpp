/*
 * Lists the bus event names and makes numbered names for new graphics. Both naming routes use
 * nextGraphicNumber(), which scans the existing names: getNextGraphicName() scans on every call,
 * while GraphicNamer scans once per type and then counts by itself.
 */
#include "core/graphics/editor_events.h"

#include <algorithm>

namespace velmora {

QStringList Events::all()
{
    // This list is kept by hand, so an event added to the header must be added here too, at the
    // same position.
    return {GRAPHIC_ADDED,
            GRAPHIC_REMOVED,
            GRAPHIC_SELECTED,
            GRAPHIC_UPDATED,
            GRAPHIC_MOVED,
            GRAPHIC_RESIZED,
            PAGE_ADDED,
            PAGE_REMOVED,
            PAGE_SWITCHED,
            PAGE_UPDATED,
            CANVAS_ZOOMED,
            CANVAS_PANNED,
            CANVAS_RESIZED,
            SELECTION_CHANGED,
            SELECTION_CLEARED,
            UNDO,
            REDO,
            COPY,
            PASTE,
            CUT,
            DELETE_,
            LAYOUT_CHANGED,
            ALIGNMENT_CHANGED,
            DISTRIBUTION_CHANGED,
            GROUP_CREATED,
            GROUP_DELETED,
            GROUP_UPDATED,
            GROUP_TRANSFORMED,
            GROUP_MOVED,
            GROUP_SCALED,
            GROUP_ROTATED,
            GROUP_EDIT_MODE_CHANGED,
            EXPORT_STARTED,
            EXPORT_COMPLETED,
            EXPORT_FAILED,
            SHARE_LINK_GENERATED,
            PROJECT_LOADED,
            SETTINGS_CHANGED,
            THEME_CHANGED,
            AUTO_SAVE};
}

namespace {

QString baseNameOf(const QString &type)
{
    // Only the first character changes: "textBox" becomes "TextBox".
    return type.isEmpty() ? type : type.left(1).toUpper() + type.mid(1);
}

// The number the next name of `type` takes among `existingNames`.
qint64 nextGraphicNumber(const QString &type, const QStringList &existingNames)
{
    const QString base = baseNameOf(type);
    const QString prefix = base + QLatin1Char('_');
    bool matched = false;
    qint64 highest = -1;
    for (const QString &name : existingNames) {
        if (name == base) {
            matched = true;
            // A bare "Button" counts as number 0, so the next name after it is "Button_1".
            highest = std::max<qint64>(highest, 0);
            continue;
        }
        if (!name.startsWith(prefix) || name.size() == prefix.size())
            continue;
        const QStringView digits = QStringView(name).mid(prefix.size());
        // Checked before the conversion because toLongLong() would also accept a sign, and
        // "Button_-1" must not count as a numbered name.
        const bool allDigits = std::all_of(digits.begin(), digits.end(),
                                           [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
        if (!allDigits)
            continue;
        bool ok = false;
        const qint64 number = digits.toLongLong(&ok);
        if (!ok)
            continue; // too many digits to be a name we made
        matched = true;
        highest = std::max(highest, number);
    }
    // "Button_0", "Button_3" and "Button_x" give 4: gaps are not filled and the non-numeric suffix
    // is skipped. Without a match the numbering starts at 0.
    return matched ? highest + 1 : 0;
}

} // namespace

QString getNextGraphicName(const QString &type, const QStringList &existingNames)
{
    return baseNameOf(type) + QLatin1Char('_') + QString::number(nextGraphicNumber(type, existingNames));
}

QString GraphicNamer::next(const QString &type)
{
    auto it = m_next.find(type);
    // The scan sees only the names passed to the constructor. Names handed out later are covered
    // by the counter, not added to m_names, so one namer should serve the whole batch.
    if (it == m_next.end())
        it = m_next.insert(type, nextGraphicNumber(type, m_names));
    return baseNameOf(type) + QLatin1Char('_') + QString::number((*it)++);
}

} // namespace velmora
