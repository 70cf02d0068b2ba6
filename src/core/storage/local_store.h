#pragma once

#include "core/base/result.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class Clock;

// One entry of the preview hand-off between the editor and preview windows.
struct PreviewPageRecord
{
    QString pageId;
    QString pageName;
    QString pageData; // the page record as JSON text
    qint64 timestamp = 0;
};

// The process-wide persistent store: key -> text, plus the preview hand-off
// table. One SQLite file in WAL mode, every write its own transaction, so a
// crash never leaves a half-written value. When the file is corrupt or can't
// be written the store keeps working in memory and says why in openError().
// Used from the GUI thread only (one SQLite connection per store).
class LocalStore : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 DATA_EXPIRY_MS = 5 * 60 * 1000;

    // `clock` (null: the process clock) dates the preview records, so expiry is testable.
    explicit LocalStore(const QString &filePath, const Clock *clock = nullptr, QObject *parent = nullptr);
    ~LocalStore() override;

    // "<AppDataLocation>/velmora.sqlite".
    static QString defaultFilePath();

    // The application-wide instance. installInstance() is called once by main();
    // without it the first use opens the default file.
    static LocalStore &instance();
    static void installInstance(std::unique_ptr<LocalStore> store);

    bool isPersistent() const { return m_persistent; }
    QString filePath() const { return m_filePath; }
    // Why the file couldn't be used; empty when it is in use.
    QString openError() const { return m_openError; }

    std::optional<QString> getItem(const QString &key) const;
    Status setItem(const QString &key, const QString &value);
    Status removeItem(const QString &key);
    QStringList keys() const;
    Status clear();

    // Preview hand-off. Records older than DATA_EXPIRY_MS read as absent and
    // are deleted on the way.
    Status putPreviewPage(const PreviewPageRecord &record);
    Status putPreviewPages(const std::vector<PreviewPageRecord> &records);
    std::optional<PreviewPageRecord> previewPage(const QString &pageId);
    std::vector<PreviewPageRecord> previewPages();
    // The stored record whatever its age (the reader flags it expired), or
    // without an id the record with the greatest key.
    std::optional<PreviewPageRecord> storedPreviewPage(const QString &pageId = {}) const;
    Status removePreviewPage(const QString &pageId);
    Status clearPreviewPages();
    int purgeExpiredPreviewPages();

signals:
    void itemChanged(const QString &key);

private:
    Status openFile();
    void openInMemory();
    Status prepareSchema();
    qint64 now() const;
    Status runInTransaction(const std::function<Status()> &body);

    QString m_filePath;
    QString m_connectionName;
    const Clock &m_clock;
    bool m_persistent = false;
    QString m_openError;
};

} // namespace velmora
