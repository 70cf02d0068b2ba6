/*
 * Keeps a project in local storage as one document, behind the page source interface. load and
 * readPage both read that whole document, and save replaces it. Each method calls its callback
 * before it returns, so callers must be ready for the answer during the call.
 */
#include "document/local_page_source.h"

#include "core/storage/local_store.h"
#include "core/storage/storage_keys.h"

#include <QDebug>
#include <QJsonArray>

namespace velmora {

LocalPageSource::LocalPageSource(LocalStore &local) : m_local(local), m_saves(local) {}

void LocalPageSource::load(Loaded done)
{
    const Result<std::optional<QJsonObject>> loaded = m_saves.load();
    if (!loaded.ok()) {
        // Keep the unreadable text where a save cannot overwrite it.
        const QString key = QString::fromLatin1(storage_keys::EDITOR_PROJECT);
        // The copy goes under the project key plus "-unreadable"; another failed load overwrites
        // the earlier copy.
        if (const std::optional<QString> text = m_local.getItem(key))
            m_local.setItem(key + QStringLiteral("-unreadable"), *text);
        qWarning().noquote() << "[projectSaveService] load failed:" << loaded.error();
        done(Result<LoadedProject>::failure(loaded.error()));
        return;
    }
    LoadedProject project;
    // An empty store is no error: the project is then delivered without a document.
    if (loaded.value())
        project.document = *loaded.value();
    done(project);
}

void LocalPageSource::readPage(const QString &pageId, const QString &, PageRead done)
{
    const Result<std::optional<QJsonObject>> loaded = m_saves.load();
    if (!loaded.ok()) {
        done(Result<QJsonObject>::failure(loaded.error()));
        return;
    }
    if (loaded.value())
        for (const QJsonValue &page : loaded.value()->value(u"pages").toArray())
            if (page.toObject().value(u"id").toString(page.toObject().value(u"name").toString()) == pageId) {
                done(page.toObject());
                return;
            }
    done(Result<QJsonObject>::failure(QStringLiteral("Page not found")));
}

void LocalPageSource::save(const SaveSnapshot &snapshot, Saved done)
{
    const std::optional<QJsonObject> document = snapshot.projectData();
    const std::vector<std::pair<QString, quint64>> revisions = snapshot.revisions();
    const Status saved = document ? m_saves.save(*document)
                                  : Status::failure(QStringLiteral("Please select a page first"));
    SaveOutcome outcome;
    // The document is written as a whole, so either every revision in the snapshot is confirmed or
    // none is.
    if (saved.ok())
        outcome.confirmed = revisions;
    else
        outcome.errors << saved.error();
    done(outcome);
}

void LocalPageSource::renamePage(const QString &, const QString &, const QString &, Renamed done)
{
    // Answers false and leaves the stored document as it is.
    done(false);
}

void LocalPageSource::movePage(const QString &, const QString &, const QString &, Done done)
{
    // Reports success without touching storage, as removePage does; the stored document changes
    // only through save.
    done(Status());
}

void LocalPageSource::removePage(const QString &, const QString &, Done done)
{
    done(Status());
}

} // namespace velmora
