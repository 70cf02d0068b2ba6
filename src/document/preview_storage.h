#pragma once

#include "core/base/result.h"
#include "core/storage/local_store.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <vector>

namespace velmora {

class PageStore;
class SessionStorage;

struct PreviewSaveResult
{
    bool success = false;
    qint64 size = 0; // bytes of the JSON text
    QString error;
};

struct PreviewLoadResult
{
    bool success = false;
    QJsonObject data;
    QString name;
    qint64 timestamp = 0;
    bool isExpired = false;
    QString error;
};

struct NamedPageData
{
    QString name;
    QJsonObject data;
};

struct PageDataValidation
{
    bool valid = false;
    QString message;
};

// The short-lived copy of pages that a separately opened preview window reads:
// the previewPages table of the local store (records older than five minutes
// are expired), with the older per-window session keys read as a fallback.
class PreviewStorage
{
public:
    static constexpr qint64 DATA_EXPIRY_MS = LocalStore::DATA_EXPIRY_MS;

    // The preview-storage message table.
    static const QString SAVE_FAILED;       // "Failed to save preview data, please try again."
    static const QString DATA_NOT_FOUND;    // "Preview data not found"
    static const QString PARSE_FAILED;      // "Failed to parse preview data"
    static const QString DATA_EMPTY;        // "Data is empty"
    static const QString MISSING_PAGE_INFO; // "Missing basic page information"

    explicit PreviewStorage(LocalStore &store, SessionStorage *session = nullptr, const Clock *clock = nullptr);

    // Removes expired records, then stores the page under its id (else its name).
    PreviewSaveResult savePreviewData(const QJsonObject &pageData, const QString &pageName = QStringLiteral("Page"));
    // Every entry in one transaction; failures are only logged.
    void saveAllPagesData(const std::vector<NamedPageData> &pages);
    // The record of the page id, or without one the record with the greatest key;
    // an expired record is still answered, flagged.
    PreviewLoadResult loadPreviewData(const QString &pageId = {});
    std::vector<NamedPageData> loadAllPagesData();
    PreviewLoadResult loadPreviewDataFromSession();
    static PageDataValidation validatePageData(const QJsonValue &pageData);
    void clearPreviewData();

private:
    qint64 now() const;

    LocalStore &m_store;
    SessionStorage *m_session;
    const Clock &m_clock;
};

// Opens a window on a route path ("/preview?pageId=..."); a failure says why.
using WindowOpener = std::function<Status(const QString &path)>;

// The editor's "preview-in-new-tab": hands the current page (and every loaded
// page) over, then opens the preview route with `pageId` (and, for a server
// project, its id and the page name, so the preview runs the project's live data). The failure text is a
// message key ("editor.savePreviewFailed", "editor.previewFailed") or the
// hand-off's own message.
Status openPreviewInNewWindow(PreviewStorage &storage, const PageStore &store, const WindowOpener &openWindow,
                              const QString &projectId = {});

} // namespace velmora
