#pragma once

#include "core/base/result.h"
#include "document/page_picture.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace velmora {

// A project as its source hands it over when it opens.
struct LoadedProject
{
    // A project document (currentPageId, pages, pageGroups, groupNames); empty when nothing is stored.
    QJsonObject document;
    // Pages whose records are only outlines (name, size, colours) until read one by one.
    QSet<QString> outlinePages;
    QHash<QString, QString> previewSmallUrls; // page id -> the small preview picture the source named
};

// One page a save asked for, taken at the moment the save started.
struct PageRecord
{
    QString pageId;
    QString folder; // "" = root
    QJsonObject record;
    quint64 revision = 0;
};

struct PreviewUpload
{
    QString pageId;
    QString pageName;
    PreviewPictures pictures;
};

// What a source confirmed: each written page with the revision it had.
struct SaveOutcome
{
    std::vector<std::pair<QString, quint64>> confirmed;
    QStringList errors;
};

// The document at the moment a save starts. Each source takes what it writes,
// during save() itself: the snapshot is gone once save() returns.
class SaveSnapshot
{
public:
    virtual ~SaveSnapshot() = default;
    // The whole project document; nothing without a current page.
    virtual std::optional<QJsonObject> projectData() const = 0;
    // Every page of the document with its change revision.
    virtual std::vector<std::pair<QString, quint64>> revisions() const = 0;
    // The pages the save asked for that can be written (read, and readable), in that order.
    virtual std::vector<PageRecord> requestedPages() const = 0;
    // The preview pictures of the current page when the save asked for it.
    virtual PreviewUpload previews() const = 0;
};

// Where a project document's pages are kept. A source that holds pages one by
// one renames, moves and removes its copy first; one that keeps the whole
// project answers at once and takes the change with the next save.
class PageSource
{
public:
    using Done = std::function<void(const Status &)>;
    using Loaded = std::function<void(const Result<LoadedProject> &)>;
    using PageRead = std::function<void(const Result<QJsonObject> &)>;
    using Saved = std::function<void(const SaveOutcome &)>;
    // True when the source's copy now has the new name, so the rename leaves nothing to save.
    using Renamed = std::function<void(const Result<bool> &)>;

    virtual ~PageSource() = default;

    virtual void load(Loaded done) = 0;
    // The whole record of a page.
    virtual void readPage(const QString &pageId, const QString &folder, PageRead done) = 0;
    // The next reads ask the source again rather than a cache (after a failed read).
    virtual void forgetReads() = 0;
    virtual void save(const SaveSnapshot &snapshot, Saved done) = 0;
    virtual void renamePage(const QString &pageId, const QString &folder, const QString &newName, Renamed done) = 0;
    virtual void movePage(const QString &pageId, const QString &fromFolder, const QString &toFolder, Done done) = 0;
    virtual void removePage(const QString &pageId, const QString &folder, Done done) = 0;
};

} // namespace velmora
