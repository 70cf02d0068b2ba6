/*
 * Reads and writes the pages of a server project, translating between the editor's page ids and
 * the names the server stores pages under. load() builds the project from the outline and fills
 * m_serverName; reads, saves, renames, moves and deletes then look the stored name up there. The
 * map changes only once the server has confirmed a change, so it keeps describing what the server
 * holds. Each request answers later through its callback, while renames, moves and deletes of a
 * page not in the map answer at once without a request.
 */
#include "document/server_page_source.h"

#include "document/page_background.h"
#include "document/project_save_job.h"
#include "core/page/base_page.h"
#include "api/net/reply_envelope.h"
#include "api/rest/page_service.h"

#include <QDebug>
#include <QJsonArray>
#include <QMap>

namespace velmora {
namespace {

const QString NAME = QStringLiteral("name");

} // namespace

ServerPageSource::ServerPageSource(PageService &pages, const QString &projectId, QObject *parent) :
    QObject(parent),
    m_pages(pages),
    m_projectId(projectId)
{
}

void ServerPageSource::load(Loaded done)
{
    m_pages.getProjectOutline(m_projectId)->then(this, [this, done](const ApiOutcome &outcome) {
        if (!serverConfirmed(outcome)) {
            qWarning().noquote() << "[projectSaveService] load failed:" << serverFailureText(outcome);
            done(Result<LoadedProject>::failure(serverFailureText(outcome)));
            return;
        }
        done(fromOutline(envelopeData(outcome.response.body).toObject()));
    });
}

// Turns the outline into a project document with root pages first, then the folders in the
// server's order. Ids are made unique across the whole project, not per folder.
Result<LoadedProject> ServerPageSource::fromOutline(const QJsonObject &outline)
{
    LoadedProject project;
    QHash<QString, QString> names;
    QJsonArray pages;
    QJsonObject pageGroups, groupNames;
    auto add = [&](const QJsonObject &entry, const QString &folder) {
        // An entry without a string id takes its name as id, so two folders that each hold an
        // id-less page of one name would collide without the counter.
        const QString name = entry.value(NAME).toString();
        // Two folders may hold pages of one name: each stays its own page.
        const QString id = withCounterIfTaken(entry.value(u"id").toString(name),
                                              [&](const QString &taken) { return names.contains(taken); });
        names.insert(id, name);
        project.outlinePages.insert(id);
        if (entry.value(u"previewSmallUrl").isString())
            project.previewSmallUrls.insert(id, entry.value(u"previewSmallUrl").toString());
        // Root pages get no pageGroups entry; a missing entry is what marks them as root.
        if (!folder.isEmpty())
            pageGroups.insert(id, folder);
        pages.append(outlineRecord(entry, id, folder));
    };
    for (const QJsonValue &entry : outline.value(u"rootPages").toArray())
        add(entry.toObject(), {});
    for (const QJsonValue &group : outline.value(u"groups").toArray()) {
        const QString folder = group.toObject().value(NAME).toString();
        groupNames.insert(folder, folder); // a server folder's id is its name
        for (const QJsonValue &entry : group.toObject().value(u"pages").toArray())
            add(entry.toObject(), folder);
    }
    if (pages.isEmpty())
        return Result<LoadedProject>::failure(QStringLiteral("The project has no pages"));
    // The map is replaced only after the empty check, so a failed load leaves the previous names
    // in place.
    m_serverName = names;
    // The first page listed becomes the current one: a root page if there is one, otherwise the
    // first page found in a folder.
    project.document = {{QStringLiteral("currentPageId"), pages.first().toObject().value(u"id")},
                        {QStringLiteral("pages"), pages},
                        {QStringLiteral("pageGroups"), pageGroups},
                        {QStringLiteral("groupNames"), groupNames}};
    return project;
}

QJsonObject ServerPageSource::outlineRecord(const QJsonObject &entry, const QString &id, const QString &folder) const
{
    const QString name = entry.value(NAME).toString();
    QJsonObject record{{QStringLiteral("id"), id},
                       {NAME, name},
                       {QStringLiteral("width"), entry.value(u"width").toDouble(BasePage::DEFAULT_PAGE_WIDTH)},
                       {QStringLiteral("height"), entry.value(u"height").toDouble(BasePage::DEFAULT_PAGE_HEIGHT)},
                       {QStringLiteral("backgroundColor"),
                        entry.value(u"backgroundColor").toString(QStringLiteral("#1e1e2e"))}};
    // The path is built from the page's name and folder rather than its id, which may carry a
    // counter the server does not know.
    if (entry.value(u"backgroundImage").isString())
        record.insert(QStringLiteral("backgroundImage"),
                      page_background::resourcePath(entry.value(u"backgroundImage").toString(), m_projectId, name,
                                                    folder));
    return record;
}

QJsonObject ServerPageSource::resolvedRecord(QJsonObject record, const QString &folder) const
{
    const QString image = record.value(u"backgroundImage").toString();
    // Only a bare relative file name is turned into a resource path; other image values pass
    // through unchanged.
    if (page_background::isRelativeFileName(image))
        record.insert(QStringLiteral("backgroundImage"),
                      page_background::resourcePath(image, m_projectId, record.value(NAME).toString(), folder));
    return record;
}

void ServerPageSource::readPage(const QString &pageId, const QString &folder, PageRead done)
{
    // The name is looked up when the request starts and captured, so the warning names the page
    // that was asked for even if a rename is confirmed meanwhile.
    const QString name = m_serverName.value(pageId);
    m_pages.readPage(m_projectId, name, folder)->then(this, [this, folder, name, done](const ApiOutcome &outcome) {
        const std::optional<QJsonObject> record = PageService::pageDocument(outcome);
        if (!record || record->isEmpty()) {
            // A reply can succeed and still carry no usable record; that case gets its own text
            // because the outcome holds no failure to quote.
            const QString error = outcome.ok ? QStringLiteral("empty page record") : serverFailureText(outcome);
            qWarning().noquote() << "[projectSaveService] Failed to load page data for" << ('"' + name + "\":")
                                 << error;
            done(Result<QJsonObject>::failure(error));
            return;
        }
        done(resolvedRecord(*record, folder));
    });
}

void ServerPageSource::forgetReads()
{
    m_pages.clearCache(); // the failed answer must not be served again
}

// Groups the requested pages by folder and hands the batches to the save job. Pages in "", "A" and
// "" give two batches: the root with two pages and "A" with one.
void ServerPageSource::save(const SaveSnapshot &snapshot, Saved done)
{
    QMap<QString, FolderBatch> byFolder;
    QHash<QString, QString> written; // page id -> the name it is written under
    for (PageRecord &page : snapshot.requestedPages()) {
        FolderBatch &batch = byFolder[page.folder];
        batch.folder = page.folder;
        // The name has to be read before the next statement moves the record away.
        written.insert(page.pageId, page.record.value(NAME).toString());
        batch.pages.push_back({page.pageId, m_serverName.value(page.pageId), std::move(page.record), page.revision});
    }
    PreviewUpload previews = snapshot.previews();
    std::vector<FolderBatch> batches;
    for (auto it = byFolder.begin(); it != byFolder.end(); ++it)
        batches.push_back(std::move(it.value()));
    ProjectSaveJob::run(m_pages, this, m_projectId, std::move(batches), std::move(previews),
                        [this, written, done](const SaveOutcome &outcome) {
                            // Only confirmed pages update the map, and with the name that was
                            // written, not the one the page may have by now. This happens before
                            // done(), so the caller can already rename or delete a page that was
                            // new.
                            for (const auto &[id, revision] : outcome.confirmed)
                                m_serverName.insert(id, written.value(id));
                            done(outcome);
                        });
}

void ServerPageSource::renamePage(const QString &pageId, const QString &folder, const QString &newName, Renamed done)
{
    // False means the server holds no such page and nothing was sent; true means the server did
    // the rename. A refused request is a failure instead.
    if (!m_serverName.contains(pageId)) {
        done(false);
        return;
    }
    m_pages.renamePage(m_projectId, m_serverName.value(pageId), newName, folder)
        ->then(this, [this, pageId, newName, done](const ApiOutcome &outcome) {
            if (!serverConfirmed(outcome)) {
                done(Result<bool>::failure(serverFailureText(outcome)));
                return;
            }
            // Until this point the old name stays mapped, so after a refused rename later requests
            // still find the page.
            m_serverName.insert(pageId, newName);
            done(true);
        });
}

void ServerPageSource::movePage(const QString &pageId, const QString &fromFolder, const QString &toFolder, Done done)
{
    if (!m_serverName.contains(pageId)) {
        done(Status());
        return;
    }
    // A move changes the folder but not the stored name, so the map needs no update.
    m_pages.movePage(m_projectId, m_serverName.value(pageId), fromFolder, toFolder)
        ->then(this, [done](const ApiOutcome &outcome) {
            done(serverConfirmed(outcome) ? Status() : Status::failure(serverFailureText(outcome)));
        });
}

void ServerPageSource::removePage(const QString &pageId, const QString &folder, Done done)
{
    if (!m_serverName.contains(pageId)) {
        done(Status());
        return;
    }
    m_pages.deletePage(m_projectId, m_serverName.value(pageId), folder)
        ->then(this, [this, pageId, done](const ApiOutcome &outcome) {
            if (!serverConfirmed(outcome)) {
                done(Status::failure(serverFailureText(outcome)));
                return;
            }
            // Once forgotten, the page counts as not stored, and a second removePage() succeeds
            // without a request.
            m_serverName.remove(pageId);
            done(Status());
        });
}

} // namespace velmora
