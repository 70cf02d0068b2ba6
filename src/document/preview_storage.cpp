/*
 * Hands pages from the editor to a separate preview window through the local store.
 * openPreviewInNewWindow saves the current page, then all pages, and opens a path whose pageId is
 * the key the window loads by. Saving turns each page into compact JSON under its id or name with
 * the time of saving; loading parses the text again and compares that time with the clock to flag
 * old data. The session storage is optional and is only read and cleared here, not written.
 */
#include "document/preview_storage.h"

#include "core/base/qt_clock.h"
#include "core/page/base_page.h"
#include "core/storage/session_storage.h"
#include "core/storage/storage_keys.h"
#include "stores/page_store.h"

#include <QDebug>
#include <QJsonDocument>
#include <QUrl>

namespace velmora {
namespace {

// An id that is missing, empty or not a string gives way to the name. With neither, the key is
// empty and the page cannot be stored.
QString recordKey(const QJsonObject &page)
{
    const QString id = page.value(u"id").toString();
    return id.isEmpty() ? page.value(u"name").toString() : id;
}

// Valid JSON that is not an object, such as an array, is refused just like broken text.
std::optional<QJsonObject> parsedObject(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QString sessionKey(const char *key)
{
    return QString::fromLatin1(key);
}

} // namespace

const QString PreviewStorage::SAVE_FAILED = QStringLiteral("Failed to save preview data, please try again.");
const QString PreviewStorage::DATA_NOT_FOUND = QStringLiteral("Preview data not found");
const QString PreviewStorage::PARSE_FAILED = QStringLiteral("Failed to parse preview data");
const QString PreviewStorage::DATA_EMPTY = QStringLiteral("Data is empty");
const QString PreviewStorage::MISSING_PAGE_INFO = QStringLiteral("Missing basic page information");

// Without a session, loadPreviewDataFromSession answers "not found" and clearPreviewData touches
// only the local store. Store, session and clock are not owned and must outlive this object.
PreviewStorage::PreviewStorage(LocalStore &store, SessionStorage *session, const Clock *clock) :
    m_store(store),
    m_session(session),
    m_clock(clock ? *clock : QtClock::shared())
{
}

qint64 PreviewStorage::now() const
{
    return m_clock.nowMs();
}

PreviewSaveResult PreviewStorage::savePreviewData(const QJsonObject &pageData, const QString &pageName)
{
    const QByteArray json = QJsonDocument(pageData).toJson(QJsonDocument::Compact);
    const QString key = recordKey(pageData);
    m_store.purgeExpiredPreviewPages();
    // A page without a key fails before anything is written. The exact reason goes to the log
    // only; the caller gets the general SAVE_FAILED text.
    const Status stored = key.isEmpty() ? Status::failure(QStringLiteral("the page has neither id nor name"))
                                        : m_store.putPreviewPage({key, pageName, QString::fromUtf8(json), now()});
    if (!stored.ok()) {
        qWarning().noquote() << "[PreviewStorage] Failed to save preview data:" << stored.error();
        return {false, 0, SAVE_FAILED};
    }
    // The size counts UTF-8 bytes, not characters: an "é" in the page adds two.
    return {true, qint64(json.size()), {}};
}

void PreviewStorage::saveAllPagesData(const std::vector<NamedPageData> &pages)
{
    m_store.purgeExpiredPreviewPages();
    std::vector<PreviewPageRecord> records;
    // One time is taken for the whole set, so its records expire together.
    const qint64 timestamp = now();
    for (const NamedPageData &page : pages) {
        const QString key = recordKey(page.data);
        // A page with neither id nor name is skipped without a log entry, and the others are still
        // saved.
        if (!key.isEmpty())
            records.push_back({key, page.name,
                               QString::fromUtf8(QJsonDocument(page.data).toJson(QJsonDocument::Compact)), timestamp});
    }
    if (const Status stored = m_store.putPreviewPages(records); !stored.ok())
        qWarning().noquote() << "[PreviewStorage] Failed to save all pages:" << stored.error();
}

PreviewLoadResult PreviewStorage::loadPreviewData(const QString &pageId)
{
    const std::optional<PreviewPageRecord> record = m_store.storedPreviewPage(pageId);
    if (!record)
        return {false, {}, {}, 0, false, DATA_NOT_FOUND};
    const std::optional<QJsonObject> data = parsedObject(record->pageData);
    if (!data)
        return {false, {}, {}, 0, false, PARSE_FAILED};
    // A record exactly DATA_EXPIRY_MS old still counts as fresh; one millisecond more sets the
    // flag. Success stays true either way, so the caller has to look at isExpired itself.
    return {true, *data, record->pageName, record->timestamp, now() - record->timestamp > DATA_EXPIRY_MS, {}};
}

// An empty result means either that nothing is stored or that a record could not be parsed; the
// caller cannot tell which. Expired records are not flagged here.
std::vector<NamedPageData> PreviewStorage::loadAllPagesData()
{
    std::vector<NamedPageData> pages;
    for (const PreviewPageRecord &record : m_store.previewPages()) {
        const std::optional<QJsonObject> data = parsedObject(record.pageData);
        if (!data)
            return {}; // one unreadable record makes the set unusable
        pages.push_back({record.pageName, *data});
    }
    return pages;
}

PreviewLoadResult PreviewStorage::loadPreviewDataFromSession()
{
    if (!m_session)
        return {false, {}, {}, 0, false, DATA_NOT_FOUND};
    const std::optional<QString> text = m_session->getItem(sessionKey(storage_keys::PREVIEW_PAGE_DATA));
    if (!text)
        return {false, {}, {}, 0, false, DATA_NOT_FOUND};
    const std::optional<QJsonObject> data = parsedObject(*text);
    if (!data)
        return {false, {}, {}, 0, false, PARSE_FAILED};
    // A missing or non-numeric timestamp reads as 0, so with the system clock the data is answered
    // but flagged as expired.
    const qint64 timestamp =
        m_session->getItem(sessionKey(storage_keys::PREVIEW_TIMESTAMP)).value_or(QString()).toLongLong();
    return {true,
            *data,
            m_session->getItem(sessionKey(storage_keys::PREVIEW_PAGE_NAME)).value_or(QString()),
            timestamp,
            now() - timestamp > DATA_EXPIRY_MS,
            {}};
}

// Asks for the same thing recordKey needs, a non-empty id or name in string form, so a page that
// passes has a key to be stored under. An empty object is reported as empty data rather than as
// missing page information.
PageDataValidation PreviewStorage::validatePageData(const QJsonValue &pageData)
{
    if (!pageData.isObject() || pageData.toObject().isEmpty())
        return {false, DATA_EMPTY};
    const QJsonObject page = pageData.toObject();
    if (page.value(u"id").toString().isEmpty() && page.value(u"name").toString().isEmpty())
        return {false, MISSING_PAGE_INFO};
    return {true, {}};
}

void PreviewStorage::clearPreviewData()
{
    // A failure in the local store is logged and does not stop the session keys from being
    // removed.
    if (const Status cleared = m_store.clearPreviewPages(); !cleared.ok())
        qWarning().noquote() << "[PreviewStorage] Failed to clear preview data:" << cleared.error();
    if (m_session) {
        for (const char *key : {storage_keys::PREVIEW_PAGE_DATA, storage_keys::PREVIEW_PAGE_NAME,
                                storage_keys::PREVIEW_TIMESTAMP, storage_keys::PREVIEW_ALL_PAGES})
            m_session->removeItem(sessionKey(key));
    }
}

// Runs in a fixed order: save the current page, save all pages, open the window. The data has to
// be in the store before the window exists, since the window reads it from there. Only the first
// and last step can fail the call; if opening fails, the saved records stay in the store.
Status openPreviewInNewWindow(PreviewStorage &storage, const PageStore &store, const WindowOpener &openWindow,
                              const QString &projectId)
{
    const BasePage *current = store.currentPage();
    if (!current)
        return Status::failure(QStringLiteral("editor.selectPageFirst"));
    const QJsonObject record = current->toJSON();
    const PreviewSaveResult saved = storage.savePreviewData(record, current->name());
    if (!saved.success)
        return Status::failure(saved.error.isEmpty() ? QStringLiteral("editor.savePreviewFailed") : saved.error);
    std::vector<NamedPageData> all;
    for (const auto &page : store.pages())
        all.push_back({page->name(), page->toJSON()});
    // The result is not reported back: should this fail, the current page has already been stored
    // by the step above and the preview can still open.
    storage.saveAllPagesData(all);
    // Prefers the id to the name as recordKey does, so the window asks for the key the page was
    // saved under.
    const QString pageId = current->id().isEmpty() ? current->name() : current->id();
    const auto encoded = [](const QString &text) { return QString::fromUtf8(QUrl::toPercentEncoding(text)); };
    QString path = QStringLiteral("/preview?pageId=") + encoded(pageId);
    // Page "p1" named "Main Hall" in project "7" gives
    // "/preview?pageId=p1&projectId=7&pageName=Main%20Hall"; without a project the path ends after
    // the page id.
    if (!projectId.isEmpty())
        path += QStringLiteral("&projectId=") + encoded(projectId) + QStringLiteral("&pageName=") + encoded(current->name());
    // Calling an empty std::function would throw, so a missing opener is turned into an ordinary
    // failure. The cause is logged and the caller gets the message key.
    if (const Status opened = openWindow ? openWindow(path) : Status::failure(QStringLiteral("no window opener"));
        !opened.ok()) {
        qWarning().noquote() << "[PreviewStorage] preview window failed:" << opened.error();
        return Status::failure(QStringLiteral("editor.previewFailed"));
    }
    return {};
}

} // namespace velmora
