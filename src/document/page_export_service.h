#pragma once

#include "core/base/result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace velmora {

class BasePage;
class ErrorService;
class Clock;
class PageStore;

// Page files the user downloads and uploads: the page form (version + page
// properties + graphics, timers, groups, data source), the raw page record and
// the scene of every page; and the import of a page file into the current page.
class PageExportService
{
public:
    static constexpr char FORMAT_VERSION[] = "1.0";
    static constexpr qint64 MAX_IMPORT_BYTES = 64LL * 1024 * 1024;

    // Without an error service, failures go to the application-wide one; `clock`
    // (null: the process clock) stamps the file names.
    explicit PageExportService(PageStore &store, ErrorService *errors = nullptr, const Clock *clock = nullptr);

    // Empty id: the current page. A missing page fails with an export error.
    Result<QJsonObject> exportPage(const QString &pageId = {}) const;
    Result<QJsonObject> exportPageRaw(const QString &pageId = {}) const;
    QJsonObject exportScene() const;

    // "<page name or scada-page>-<ms>.json" and "scada-scene-<ms>.json".
    QString pageFileName(const QString &pageId = {}) const;
    QString sceneFileName() const;

    // JSON text indented by two spaces, as people read and diff it.
    static QByteArray toJsonText(const QJsonObject &object);
    // Writes the file atomically at the path the save dialog chose.
    static Status downloadJSON(const QJsonObject &object, const QString &filePath);

    // Replaces the current page's content with a page file's ("Import failed: ..." on failure).
    Status importPage(const QByteArray &jsonText);

    // The page form of `page`: version, page properties, graphics, timers, groups, data source.
    static QJsonObject pageForm(const BasePage &page);
    // Loads a page form or a bare page record over `page`; refused without a graphics list,
    // or without a page, with the reason and nothing changed.
    static Status loadPageFile(BasePage *page, const QJsonObject &root);

private:
    BasePage *pageOrCurrent(const QString &pageId) const;
    Status importFailure(const QString &reason);

    PageStore &m_store;
    ErrorService *m_errors;
    const Clock &m_clock;
};

} // namespace velmora
