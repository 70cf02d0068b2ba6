#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>
#include <vector>

namespace velmora {

class BasePage;
class EventBus;
class GraphicFactory;
class LocalStore;
class PageStore;

// The rules that turn a stored project document back into the page store.
namespace project_restore {

// Folder names stored as "p_Main" or "g_Main" are shown as "Main".
QString displayFolderName(const QString &name);

// Pages built from the document's records, in order, each at scale 100;
// records that are not objects are skipped, repeated ids made unique.
std::vector<std::unique_ptr<BasePage>> pagesFromDocument(const QJsonObject &document, EventBus *bus,
                                                         const GraphicFactory &factory);

// "scada-last-page-id" when it names one of the pages, else the document's
// current page, else the first page.
QString chooseCurrentPage(const std::vector<std::unique_ptr<BasePage>> &pages, const QString &documentCurrentId,
                          const LocalStore *local);

// After the pages were replaced: rebuilds the folder list from `groupNames`
// (display names stripped) and the memberships from `pageGroups`. Every tab
// stays open: the tab strip is the only way to reach a page, so a closed tab
// would hide the page from the user.
void finishRestore(PageStore &store, const QJsonObject &pageGroups, const QJsonObject &groupNames);

} // namespace project_restore
} // namespace velmora
