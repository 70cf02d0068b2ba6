/*
 * Maps page and group operations of a project to catalogue calls, with separate short-lived caches
 * for group lists, page lists and single pages. Cached reads go through getOrSend(); creating,
 * saving, renaming, moving and deleting first drop cache entries and then send. The keys used for
 * reading and dropping must therefore be built by the same helpers. The caches share one clock and
 * are emptied together when the client's session is cleared.
 */
#include "api/rest/page_service.h"

#include "api/net/api_client.h"
#include "api/net/failure_classifier.h"

#include <QJsonDocument>

namespace velmora {

namespace {

const QString ROOT_GROUP = QStringLiteral("__root__");

// The list without a group is stored under the bare project id: "p" for an empty group, "p::g" for
// group "g".
QString pageListKey(const QString &projectId, const QString &group)
{
    return group.isEmpty() ? projectId : projectId + u"::" + group;
}

QString pageKey(const QString &projectId, const QString &pageName, const QString &group)
{
    return projectId + u"::" + pageName + u"::" + group;
}

// An empty group may be passed as it is, because buildRequest() leaves out query entries with
// empty values.
QList<QPair<QString, QString>> groupQuery(const QString &group)
{
    return {{QStringLiteral("group"), group}};
}

// Packs path values, body and query into OperationArgs. The default json is null, which
// buildRequest() turns into {} for operations that take a JSON body.
OperationArgs args(std::initializer_list<std::pair<const char *, QString>> path, QJsonValue json = {},
                   QList<QPair<QString, QString>> query = {})
{
    OperationArgs a;
    for (const auto &p : path)
        a.path.insert(QString::fromLatin1(p.first), p.second);
    a.json = json;
    a.query = std::move(query);
    return a;
}

} // namespace

PageService::PageService(ApiClient &client, Clock &clock, QObject *parent) :
    QObject(parent),
    m_api(client),
    m_groupLists(clock),
    m_pageLists(clock),
    m_pages(clock)
{
    // One user's cached replies are never shown to the next.
    connect(&client, &ApiClient::sessionCleared, this, &PageService::clearCache);
}

// Requests already running are not cancelled here. Their entries go, so the next read sends a new
// request.
void PageService::clearCache()
{
    m_groupLists.clear();
    m_pageLists.clear();
    m_pages.clear();
}

// Drops two lists: the one without a group, whatever group changed, and the group's own. For
// project "p", group "g" drops "p" and "p::g"; an empty group drops "p" and "p::__root__", the key
// of a list requested under that literal name.
void PageService::dropPageLists(const QString &projectId, const QString &group)
{
    m_pageLists.drop(projectId);
    m_pageLists.drop(pageListKey(projectId, group.isEmpty() ? ROOT_GROUP : group));
}

void PageService::dropPage(const QString &projectId, const QString &pageName, const QString &group)
{
    m_pages.drop(pageKey(projectId, pageName, group));
}

ApiCallPtr PageService::listGroups(const QString &projectId)
{
    // The lambda can capture by reference because getOrSend() runs it before returning and does
    // not keep it.
    return m_groupLists.getOrSend(projectId, [&] {
        return m_api.call(api::pageApi::listGroups, args({{"projectId", projectId}}));
    });
}

ApiCallPtr PageService::createGroup(const QString &projectId, const QString &groupName)
{
    m_groupLists.drop(projectId);
    return m_api.call(api::pageApi::createGroup,
                      args({{"projectId", projectId}}, QJsonObject{{"groupName", groupName}}));
}

ApiCallPtr PageService::deleteGroup(const QString &projectId, const QString &groupName)
{
    m_groupLists.drop(projectId);
    // The project's list without a group is dropped along with the deleted group's list.
    dropPageLists(projectId, groupName);
    return m_api.call(api::pageApi::deleteGroup, args({{"projectId", projectId}, {"groupName", groupName}}));
}

ApiCallPtr PageService::listPages(const QString &projectId, const QString &group)
{
    return m_pageLists.getOrSend(pageListKey(projectId, group), [&] {
        return m_api.call(api::pageApi::listPages, args({{"projectId", projectId}}, {}, groupQuery(group)));
    });
}

ApiCallPtr PageService::readPage(const QString &projectId, const QString &pageName, const QString &group)
{
    // The group is part of the key, since pages in different groups can share a name.
    return m_pages.getOrSend(pageKey(projectId, pageName, group), [&] {
        return m_api.call(api::pageApi::readPage,
                          args({{"projectId", projectId}, {"pageName", pageName}}, {}, groupQuery(group)));
    });
}

// Saves several pages of one group in a single request. The body takes one of two forms, depending
// on whether a preview image is supplied.
ApiCallPtr PageService::saveAllPages(const QString &projectId, const QJsonArray &pages, const SaveAllOptions &options)
{
    dropPageLists(projectId, options.groupName);
    // The cached copy of each page is found by the "name" field in its JSON and the group given in
    // the options.
    for (const QJsonValue &p : pages)
        dropPage(projectId, p.toObject().value(u"name").toString(), options.groupName);
    OperationArgs a = args({{"projectId", projectId}}, {}, groupQuery(options.groupName));
    // Without images the pages go as JSON, {"pages": [...]}, and previewPageName and previewPageId
    // are not sent. One image is enough to switch to multipart.
    if (options.preview.isEmpty() && options.previewSmall.isEmpty()) {
        a.json = QJsonObject{{"pages", pages}};
    } else {
        // In the multipart form the bare array is sent as text, without the "pages" wrapper of the
        // JSON form.
        a.parts.append({QStringLiteral("pagesJson"), QJsonDocument(pages).toJson(QJsonDocument::Compact), {}, {}});
        if (!options.previewPageName.isEmpty())
            a.parts.append({QStringLiteral("previewPageName"), options.previewPageName.toUtf8(), {}, {}});
        if (!options.previewPageId.isEmpty())
            a.parts.append({QStringLiteral("previewPageId"), options.previewPageId.toUtf8(), {}, {}});
        if (!options.preview.isEmpty())
            a.parts.append({QStringLiteral("preview"), options.preview, QStringLiteral("preview.png"),
                            QStringLiteral("image/png")});
        if (!options.previewSmall.isEmpty())
            a.parts.append({QStringLiteral("previewSmall"), options.previewSmall, QStringLiteral("preview-small.png"),
                            QStringLiteral("image/png")});
    }
    return m_api.call(api::pageApi::saveAllPages, a);
}

// Unlike saveAllPages(), this sends multipart even without images, since the page part is always
// present. An empty image leaves its part out.
ApiCallPtr PageService::savePage(const QString &projectId, const QString &pageName, const QJsonObject &page,
                                 const QString &group, const QByteArray &preview, const QByteArray &previewSmall)
{
    dropPageLists(projectId, group);
    dropPage(projectId, pageName, group);
    OperationArgs a = args({{"projectId", projectId}, {"pageName", pageName}}, {}, groupQuery(group));
    a.parts.append({QStringLiteral("page"), QJsonDocument(page).toJson(QJsonDocument::Compact), {}, {}});
    if (!preview.isEmpty())
        a.parts.append(
            {QStringLiteral("preview"), preview, QStringLiteral("preview.png"), QStringLiteral("image/png")});
    if (!previewSmall.isEmpty())
        a.parts.append({QStringLiteral("previewSmall"), previewSmall, QStringLiteral("preview-small.png"),
                        QStringLiteral("image/png")});
    return m_api.call(api::pageApi::savePage, a);
}

ApiCallPtr PageService::deletePage(const QString &projectId, const QString &pageName, const QString &group)
{
    dropPageLists(projectId, group);
    dropPage(projectId, pageName, group);
    return m_api.call(api::pageApi::deletePage,
                      args({{"projectId", projectId}, {"pageName", pageName}}, {}, groupQuery(group)));
}

ApiCallPtr PageService::renamePage(const QString &projectId, const QString &oldName, const QString &newName,
                                   const QString &group)
{
    dropPageLists(projectId, group);
    dropPage(projectId, oldName, group);
    // The new name is dropped as well, because an earlier read of it may be cached, even one that
    // failed.
    dropPage(projectId, newName, group);
    return m_api.call(api::pageApi::renamePage, args({{"projectId", projectId}, {"oldName", oldName}},
                                                     QJsonObject{{"newName", newName}}, groupQuery(group)));
}

// Both groups change, so the page lists and the page entry are dropped for the source and the
// target.
ApiCallPtr PageService::movePage(const QString &projectId, const QString &pageName, const QString &fromGroup,
                                 const QString &toGroup)
{
    dropPageLists(projectId, fromGroup);
    dropPageLists(projectId, toGroup);
    dropPage(projectId, pageName, fromGroup);
    dropPage(projectId, pageName, toGroup);
    QJsonObject body;
    // A move out of all groups is expressed by leaving toGroup out: from "a" to none sends
    // fromGroup=a with the body {}. From none to "a" sends no query and {"toGroup": "a"}.
    if (!toGroup.isEmpty())
        body.insert(QStringLiteral("toGroup"), toGroup);
    return m_api.call(api::pageApi::movePage, args({{"projectId", projectId}, {"pageName", pageName}}, body,
                                                   {{QStringLiteral("fromGroup"), fromGroup}}));
}

// Not cached, like readAllPages() and batchReadPages(): each call sends a request.
ApiCallPtr PageService::getProjectOutline(const QString &projectId)
{
    return m_api.call(api::pageApi::getProjectOutline, args({{"projectId", projectId}}));
}

ApiCallPtr PageService::readAllPages(const QString &projectId)
{
    return m_api.call(api::pageApi::readAllPages, args({{"projectId", projectId}}));
}

// Here the group travels in the body, and no group is written as an explicit null rather than left
// out.
ApiCallPtr PageService::batchReadPages(const QString &projectId, const QStringList &names, const QString &group)
{
    return m_api.call(api::pageApi::batchReadPages,
                      args({{"projectId", projectId}},
                           QJsonObject{{"names", QJsonArray::fromStringList(names)},
                                       {"groupName", group.isEmpty() ? QJsonValue() : QJsonValue(group)}}));
}

ApiCallPtr PageService::uploadBackground(const QString &projectId, const QString &pageName, const QByteArray &png,
                                         const QString &fileName, const QString &group)
{
    OperationArgs a = args({{"projectId", projectId}, {"pageName", pageName}}, {}, groupQuery(group));
    // The content type is fixed, so the caller must supply PNG data whatever fileName says.
    a.parts.append({QStringLiteral("file"), png, fileName, QStringLiteral("image/png")});
    return m_api.call(api::pageApi::uploadBackground, a);
}

// Extracts the page from a readPage-style reply, or gives nullopt if there is none.
std::optional<QJsonObject> PageService::pageDocument(const ApiOutcome &outcome)
{
    if (!outcome.ok)
        return std::nullopt;
    const QJsonObject result = envelopeData(outcome.response.body).toObject();
    // An ok outcome is not enough: the unwrapped value carries its own success flag and data.
    // {"success": true, "data": null} gives nullopt, as does a success that is missing or false.
    if (!result.value(u"success").toBool() || !result.value(u"data").isObject())
        return std::nullopt;
    return result.value(u"data").toObject();
}

} // namespace velmora
