#include "editor/workspace/library_catalog.h"

#include "core/graphics/graphic_factory.h"
#include "core/i18n/message_catalog.h"

namespace velmora {

namespace {

// Category names are plain words ("basic"); their texts live under a key prefix.
QString categoryLabel(const QString &prefix, const QString &name)
{
    const QString key = prefix + name;
    const QString text = msg(key);
    return text == key ? msg(name) : text;
}

template<typename T>
T &findOrAdd(std::vector<T> &list, const QString &label)
{
    for (T &entry : list)
        if (entry.label == label)
            return entry;
    list.push_back(T{label, {}, {}});
    return list.back();
}

} // namespace

std::vector<LibraryCategory> libraryCatalog(const GraphicFactory &factory)
{
    std::vector<LibraryCategory> primaries;
    for (const auto &info : factory.getGraphicTypes()) {
        // Type names and categories may be message keys of the plug-ins' tables.
        const QString primaryName = info->primaryCategory.isEmpty() ? QStringLiteral("general") : info->primaryCategory;
        LibraryCategory *category = &findOrAdd(primaries,
                                               categoryLabel(QStringLiteral("editor.library."), primaryName));
        if (!info->category.isEmpty() && info->category != primaryName)
            category = &findOrAdd(category->children, categoryLabel(QStringLiteral("category."), info->category));
        category->items.push_back({info->type, info->name.isEmpty() ? info->type : msg(info->name)});
    }
    return primaries;
}

} // namespace velmora
