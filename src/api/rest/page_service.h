/*
 * Declares requests on a project's pages and page folders that hand back an ApiCallPtr, so a
 * caller gets its result from the call's outcome. For a readPage, that outcome goes through
 * pageDocument to reach the page itself. Folder lists, page lists and page documents sit in
 * separate caches, and the private drop methods take narrower keys than clearCache.
 */
#pragma once

#include "api/rest/api_operations.h"
#include "api/rest/page_read_cache.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>

namespace velmora {

// Used here by reference alone, so a forward declaration is enough.
class Clock;

// The page service (pageApi): page and page-folder operations of a project,
// with the short read cache that collapses identical reads.
class PageService : public QObject
{
    Q_OBJECT
public:
    // WindowSession deletes this service before the client it is built on; keep that order.
    PageService(ApiClient &client, Clock &clock, QObject *parent = nullptr);

    ApiCallPtr listGroups(const QString &projectId);
    ApiCallPtr createGroup(const QString &projectId, const QString &groupName);
    ApiCallPtr deleteGroup(const QString &projectId, const QString &groupName);
    ApiCallPtr listPages(const QString &projectId, const QString &group = {});
    ApiCallPtr readPage(const QString &projectId, const QString &pageName, const QString &group = {});

    // With default options both previews are empty, so saveAllPages stays off the multipart path.
    struct SaveAllOptions
    {
        QString groupName;
        QByteArray preview, previewSmall; // PNG bytes; either one switches to multipart
        QString previewPageName, previewPageId;
    };
    ApiCallPtr saveAllPages(const QString &projectId, const QJsonArray &pages, const SaveAllOptions &options = {});
    ApiCallPtr savePage(const QString &projectId, const QString &pageName, const QJsonObject &page,
                        const QString &group = {}, const QByteArray &preview = {}, const QByteArray &previewSmall = {});
    ApiCallPtr deletePage(const QString &projectId, const QString &pageName, const QString &group = {});
    // Both names are plain strings, so swapping them still compiles: the old name comes first.
    ApiCallPtr renamePage(const QString &projectId, const QString &oldName, const QString &newName,
                          const QString &group = {});
    // Source group first, then target. Neither has a default, unlike the group argument elsewhere,
    // so a move must spell out both ends.
    ApiCallPtr movePage(const QString &projectId, const QString &pageName, const QString &fromGroup,
                        const QString &toGroup);
    ApiCallPtr getProjectOutline(const QString &projectId);
    ApiCallPtr readAllPages(const QString &projectId);
    ApiCallPtr batchReadPages(const QString &projectId, const QStringList &names, const QString &group = {});
    ApiCallPtr uploadBackground(const QString &projectId, const QString &pageName, const QByteArray &png,
                                const QString &fileName, const QString &group = {});

    // The page document of a readPage reply; empty when the reply lacks `success` or `data`.
    static std::optional<QJsonObject> pageDocument(const ApiOutcome &outcome);

    void clearCache();

private:
    // Keyed by project and group, without a page name; dropPage needs the name as well.
    void dropPageLists(const QString &projectId, const QString &group);
    void dropPage(const QString &projectId, const QString &pageName, const QString &group);

    ApiOperations m_api;
    PageReadCache m_groupLists;
    PageReadCache m_pageLists;
    PageReadCache m_pages;
};

} // namespace velmora
