#pragma once

#include <QString>

#include <functional>

namespace velmora {

// Generic symbols the component library falls back on.
enum class LibrarySymbol { None, CheckBox, TextMark, BarChart, Square, Document, Picture, Switch, Gear, Ellipse, Star };

// The fixed symbol of a built-in or industrial type; None for other types.
LibrarySymbol genericLibrarySymbol(const QString &type, const QString &category);

// How one entry of the component library shows its icon.
struct LibraryIcon
{
    enum class Kind { BuiltInPicture, DirectoryUrl, ComponentIcon, Symbol, Text };
    Kind kind = Kind::Text;
    QString value; // picture resource, icon URL, component icon name, or the placeholder text
    LibrarySymbol symbol = LibrarySymbol::None;
};

// The sources tried in order; each answers an empty string when it has nothing.
struct LibraryIconSources
{
    std::function<QString(const QString &type)> builtInPicture; // picture named after the type, shipped with the client
    std::function<QString(const QString &type)> directoryIconUrl; // from the plug-in registry
    std::function<QString(const QString &type)> componentIcon;    // the plug-in definition's own icon
};

// First hit wins: built-in picture, directory icon, component icon, generic
// symbol, then a two-letter placeholder text.
LibraryIcon resolveLibraryIcon(const QString &type, const QString &category, const LibraryIconSources &sources);

} // namespace velmora
