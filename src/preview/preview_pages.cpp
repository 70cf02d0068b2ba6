/*
 * Builds preview pages by laying a document over a set of default values, and looks up loaded
 * pages by id or name.
 */
#include "preview/preview_pages.h"

#include "core/page/base_page.h"
#include "stores/page_store.h"

namespace velmora {

std::unique_ptr<BasePage> makePreviewPage(const GraphicFactory &factory, const QJsonObject &document,
                                          const PreviewPageDefaults &defaults)
{
    QJsonObject record{{QStringLiteral("id"), defaults.id},
                       {QStringLiteral("name"), defaults.name},
                       {QStringLiteral("width"), defaults.size.width()},
                       {QStringLiteral("height"), defaults.size.height()},
                       {QStringLiteral("backgroundColor"), defaults.background}};
    // Document keys overwrite the defaults one by one, and a key that is present with a null value
    // overwrites too.
    for (auto it = document.begin(); it != document.end(); ++it)
        record.insert(it.key(), it.value());
    auto page = std::make_unique<BasePage>(nullptr, factory);
    page->fromJSON(record);
    // Loading is not an edit, so the page starts out unmodified.
    page->clearDirty();
    return page;
}

BasePage *findPreviewPage(const PageStore &pages, const QString &idOrName)
{
    if (idOrName.isEmpty())
        return nullptr;
    // An id match wins over a page that merely has the same text as its name.
    if (BasePage *byId = pages.page(idOrName))
        return byId;
    for (const auto &page : pages.pages())
        if (page->name() == idOrName)
            return page.get();
    return nullptr;
}

} // namespace velmora
