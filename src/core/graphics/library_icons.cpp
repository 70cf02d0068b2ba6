/*
 * Chooses the icon of a library entry by trying sources from the most specific to the most
 * general. The caller supplies the first three as functions; the fixed symbol table and a text
 * made from the type come after them. Because the text step has no condition, the search ends with
 * a filled-in result for every type.
 */
#include "core/graphics/library_icons.h"

#include "core/graphics/plugin_categories.h"

#include <QHash>

namespace velmora {

LibrarySymbol genericLibrarySymbol(const QString &type, const QString &category)
{
    // Keys are exact type names, and several types may share a symbol: "pump" and "motor" both
    // show Gear. A type added here no longer reaches the text placeholder.
    static const QHash<QString, LibrarySymbol> byType = {
        {QStringLiteral("button"), LibrarySymbol::CheckBox},
        {QStringLiteral("checkbox"), LibrarySymbol::CheckBox},
        {QStringLiteral("input"), LibrarySymbol::TextMark},
        {QStringLiteral("tag-variable"), LibrarySymbol::TextMark},
        {QStringLiteral("tag-value"), LibrarySymbol::TextMark},
        {QStringLiteral("tag-gauge"), LibrarySymbol::BarChart},
        {QStringLiteral("tag-progress"), LibrarySymbol::BarChart},
        {QStringLiteral("tag-waterpolo"), LibrarySymbol::Ellipse},
        {QStringLiteral("state-variable"), LibrarySymbol::Picture},
        {QStringLiteral("navigation-button"), LibrarySymbol::Switch},
        {QStringLiteral("textbox"), LibrarySymbol::TextMark},
        {QStringLiteral("chart"), LibrarySymbol::BarChart},
        {QStringLiteral("chart-bar"), LibrarySymbol::BarChart},
        {QStringLiteral("chart-pie"), LibrarySymbol::BarChart},
        {QStringLiteral("chart-gauge"), LibrarySymbol::BarChart},
        {QStringLiteral("multi-chart"), LibrarySymbol::BarChart},
        {QStringLiteral("trend-chart"), LibrarySymbol::BarChart},
        {QStringLiteral("gauge"), LibrarySymbol::BarChart},
        {QStringLiteral("shape"), LibrarySymbol::Square},
        {QStringLiteral("tank"), LibrarySymbol::Square},
        {QStringLiteral("pipe"), LibrarySymbol::Square},
        {QStringLiteral("label"), LibrarySymbol::Document},
        {QStringLiteral("page-browser"), LibrarySymbol::Document},
        {QStringLiteral("image"), LibrarySymbol::Picture},
        {QStringLiteral("naive-button"), LibrarySymbol::Switch},
        {QStringLiteral("pump"), LibrarySymbol::Gear},
        {QStringLiteral("motor"), LibrarySymbol::Gear},
        {QStringLiteral("valve"), LibrarySymbol::Ellipse},
        {QStringLiteral("indicator"), LibrarySymbol::Star},
        {QStringLiteral("sensor"), LibrarySymbol::Star},
        {QStringLiteral("alarm"), LibrarySymbol::Star},
        {QStringLiteral("clock"), LibrarySymbol::Star},
        {QStringLiteral("datetime"), LibrarySymbol::Star},
        {QStringLiteral("countdown"), LibrarySymbol::Star},
        {QStringLiteral("flipper-number"), LibrarySymbol::Star},
        {QStringLiteral("number"), LibrarySymbol::Star},
        {QStringLiteral("time-common"), LibrarySymbol::Star},
    };
    // The type is looked up before the category, so a listed type keeps its own symbol even inside
    // a decoration category.
    if (const auto it = byType.constFind(type); it != byType.constEnd())
        return *it;
    // Border and head decorations share the square.
    if (category == QLatin1String("decorates_borders") || category == QLatin1String("decorates_head"))
        return LibrarySymbol::Square;
    // None is the signal for resolveLibraryIcon to move on to the placeholder text.
    return LibrarySymbol::None;
}

LibraryIcon resolveLibraryIcon(const QString &type, const QString &category, const LibraryIconSources &sources)
{
    // An unset std::function would throw when called, so it is treated like a source that has
    // nothing. This lets a caller fill in only some of the sources.
    auto ask = [&type](const std::function<QString(const QString &)> &source) {
        return source ? source(type) : QString();
    };
    // The steps run in order and return at once, so later sources are not called after a hit.
    if (const QString picture = ask(sources.builtInPicture); !picture.isEmpty())
        return {LibraryIcon::Kind::BuiltInPicture, picture};
    if (const QString url = ask(sources.directoryIconUrl); !url.isEmpty())
        return {LibraryIcon::Kind::DirectoryUrl, url};
    if (const QString component = ask(sources.componentIcon); !component.isEmpty())
        return {LibraryIcon::Kind::ComponentIcon, component};
    // The value stays empty for this kind; the result is carried by symbol. With no sources set,
    // "tank" ends here with Square.
    if (const LibrarySymbol symbol = genericLibrarySymbol(type, category); symbol != LibrarySymbol::None)
        return {LibraryIcon::Kind::Symbol, {}, symbol};
    return {LibraryIcon::Kind::Text, libraryIconPlaceholder(type)};
}

} // namespace velmora
