/*
 * Turns the stored JSON of a project into pages and folder groups for the page store.
 * ProjectDocument::restore first builds the pages, then picks the current one among them, and
 * calls finishRestore once the store holds them, since memberships refer to page ids.
 */
#include "document/project_restore.h"

#include "core/page/base_page.h"
#include "core/storage/local_store.h"
#include "core/storage/storage_keys.h"
#include "stores/page_store.h"

#include <QDebug>
#include <QJsonArray>
#include <QSet>

namespace velmora::project_restore {

QString displayFolderName(const QString &name)
{
    // One prefix is removed at most, so "p_g_Main" becomes "g_Main".
    if (name.startsWith(u"p_") || name.startsWith(u"g_"))
        return name.mid(2);
    return name;
}

std::vector<std::unique_ptr<BasePage>> pagesFromDocument(const QJsonObject &document, EventBus *bus,
                                                         const GraphicFactory &factory)
{
    std::vector<std::unique_ptr<BasePage>> pages;
    QSet<QString> ids;
    for (const QJsonValue &value : document.value(u"pages").toArray()) {
        if (!value.isObject()) {
            qWarning() << "[projectSaveService] skipped a page record that is not an object";
            continue;
        }
        QJsonObject record = value.toObject();
        // The stored lazy mark and scale are overridden before fromJSON sees the record; which
        // pages are outlines is told separately by LoadedProject.
        record.remove(QStringLiteral("_lazy"));
        record.insert(QStringLiteral("scale"), BasePage::DEFAULT_SCALE);
        auto page = std::make_unique<BasePage>(bus, factory);
        const PageLoadReport report = page->fromJSON(record);
        for (const QString &warning : report.warnings)
            qWarning().noquote() << "[BasePage.fromJSON]" << warning;
        // A record without an id string uses its name, so one named "Pump" gets the id "Pump". If
        // the result is empty, an id is generated.
        QString id = record.value(u"id").toString(record.value(u"name").toString());
        if (id.isEmpty())
            id = BasePage::generatePageId();
        // Lookups go by id, so a repeated one is altered before it is registered.
        id = withCounterIfTaken(id, [&](const QString &candidate) { return ids.contains(candidate); });
        ids.insert(id);
        page->setId(id);
        page->historyManager().clearHistory();
        // Cleared last, so a freshly built page starts without undo steps or unsaved changes.
        page->clearDirty();
        pages.push_back(std::move(page));
    }
    return pages;
}

QString chooseCurrentPage(const std::vector<std::unique_ptr<BasePage>> &pages, const QString &documentCurrentId,
                          const LocalStore *local)
{
    auto has = [&](const QString &id) {
        // A remembered id may belong to a deleted page or another project, so it counts only if a
        // page here has it.
        return !id.isEmpty() && std::any_of(pages.begin(), pages.end(), [&](const auto &p) { return p->id() == id; });
    };
    if (local) {
        const QString last = local->getItem(QString::fromLatin1(storage_keys::LAST_PAGE_ID)).value_or(QString());
        if (has(last))
            return last;
    }
    if (has(documentCurrentId))
        return documentCurrentId;
    return pages.empty() ? QString() : pages.front()->id();
}

void finishRestore(PageStore &store, const QJsonObject &pageGroups, const QJsonObject &groupNames)
{
    QJsonObject names = groupNames;
    QHash<QString, QString> membership;
    // With {"a1": "p_Main"} and no stored names, page a1 joins folder "p_Main", which is shown as
    // "Main".
    for (auto it = pageGroups.begin(); it != pageGroups.end(); ++it) {
        const QString folder = it.value().toString();
        if (folder.isEmpty())
            continue;
        membership.insert(it.key(), folder);
        if (!names.contains(folder))
            names.insert(folder, folder); // a folder without a stored name is called by its id
    }
    QJsonArray folders;
    // QJsonObject iterates in key order, so the folders come out sorted by id. Named folders
    // without pages are kept.
    for (auto it = names.begin(); it != names.end(); ++it)
        folders.append(QJsonObject{{QStringLiteral("id"), it.key()},
                                   {QStringLiteral("name"), displayFolderName(it.value().toString(it.key()))}});
    store.setPageGroups(folders, membership);
}

} // namespace velmora::project_restore
