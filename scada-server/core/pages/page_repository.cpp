/*
 * Stores pages, their folders, preview pictures and image resources in SQLite tables and serves
 * them as JSON or as bundles for the archive. A page is identified by project, group and name,
 * where an empty group means the project root. New names are checked before they are written, and
 * writers with several steps run them inside inTransaction; writeOne, ensureGroup, setPreviews and
 * putResource are the steps they share. Errors travel as ApiError inside Outcome, so that storage
 * failures, bad input, conflicts and missing rows stay apart.
 */
#include "scada-server/core/pages/page_repository.h"

#include "scada-server/core/api/name_rules.h"

#include <QJsonDocument>
#include <QSqlQuery>
#include <QUrl>

namespace velmora::server {

namespace {
// Runs `work` in one transaction and keeps its ApiError when it fails.
Outcome<void> inTransaction(Database &db, const std::function<Outcome<void>()> &work)
{
    // Status carries just a message, so the full ApiError is kept in outcome and returned in
    // preference to it. A good outcome with a failed status means that the transaction itself
    // failed, for instance on commit, and becomes a storage error. If the work never ran, outcome
    // still has its default success and the status decides.
    Outcome<void> outcome;
    const Status status = db.transaction([&]() -> Status {
        outcome = work();
        return outcome ? Status() : Status::failure(outcome.error().message);
    });
    if (!outcome)
        return outcome;
    return status ? Outcome<void>() : Outcome<void>::failure(ApiError::storage(status.error()));
}

QString compact(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The name falls back to the id, so a record needs one of the two; with neither, the result is
// empty and goes to checkPageName as such.
QString recordName(const QJsonObject &record)
{
    const QString name = record.value(QStringLiteral("name")).toString();
    return name.isEmpty() ? record.value(QStringLiteral("id")).toString() : name;
}

Outcome<void> checkPageName(const QString &name)
{
    return checkName(name, QStringLiteral("Page name"), reservedPageNames());
}

// Accepts an empty group, which stands for the project root and gets no row from ensureGroup.
Outcome<void> checkGroupName(const QString &group)
{
    return group.isEmpty() ? Outcome<void>() : checkName(group, QStringLiteral("Folder name"));
}

ApiError pageNotFound(const PageKey &key)
{
    return ApiError::notFound(QStringLiteral("Page \"%1\"").arg(key.name));
}
} // namespace

// skipped lists names whereas the other two are counts; a replaced page is counted in imported as
// well.
QJsonObject ImportSummary::toJson() const
{
    return {{QStringLiteral("imported"), imported},
            {QStringLiteral("replaced"), replaced},
            {QStringLiteral("skipped"), QJsonArray::fromStringList(skipped)}};
}

PageRepository::PageRepository(Database &db, Clock clock) : m_db(db), m_clock(std::move(clock)) {}

// Encoding turns a slash inside a name into %2F so that it cannot start a new path segment:
// preview.png of page "Pump 1/2" in folder "Hall A" ends in
// Pump%201%2F2/preview.png?group=Hall%20A. Root pages carry no group parameter.
QString PageRepository::pageUrl(const PageKey &key, const QString &fileName)
{
    QString url = QStringLiteral("/api/v1/projects/") + key.projectId + QStringLiteral("/pages/")
                  + QString::fromUtf8(QUrl::toPercentEncoding(key.name)) + QLatin1Char('/')
                  + QString::fromUtf8(QUrl::toPercentEncoding(fileName));
    if (!key.group.isEmpty())
        url += QStringLiteral("?group=") + QString::fromUtf8(QUrl::toPercentEncoding(key.group));
    return url;
}

// Goes by the leading bytes and not by a file name or a claimed type. An empty result means
// unknown, and callers that store pictures refuse on it; empty data lands there too.
QByteArray PageRepository::imageType(const QByteArray &data)
{
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return "image/png";
    if (data.startsWith("\xff\xd8\xff"))
        return "image/jpeg";
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return "image/gif";
    // A RIFF file has four size bytes between its tag and the format name, which is why WEBP is
    // looked for at offset 8.
    if (data.size() > 12 && data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
        return "image/webp";
    return {};
}

// Lets listings tell an unknown project from one without pages: both would otherwise give an empty
// result.
Outcome<void> PageRepository::requireProject(const QString &projectId)
{
    auto q = m_db.exec(QStringLiteral("SELECT 1 FROM projects WHERE project_id = ?"), {projectId});
    if (!q)
        return Outcome<void>::failure(ApiError::storage(q.error()));
    return q.value().next() ? Outcome<void>() : Outcome<void>::failure(ApiError::notFound(QStringLiteral("Project")));
}

// The Outcome itself just tells whether the query ran; whether the page is there is in value().
// Callers must test both.
Outcome<bool> PageRepository::exists(const PageKey &key)
{
    auto q = m_db.exec(QStringLiteral("SELECT 1 FROM pages WHERE project_id = ? AND group_name = ? AND name = ?"),
                       {key.projectId, key.group, key.name});
    if (!q)
        return Outcome<bool>::failure(ApiError::storage(q.error()));
    return q.value().next();
}

Outcome<void> PageRepository::ensureGroup(const QString &projectId, const QString &group)
{
    if (group.isEmpty())
        return {};
    // OR IGNORE lets the call succeed for a folder that exists, which keeps its row and
    // created_at.
    auto q = m_db.exec(QStringLiteral("INSERT OR IGNORE INTO page_groups(project_id, name, created_at) VALUES(?,?,?)"),
                       {projectId, group, m_clock()});
    return q ? Outcome<void>() : Outcome<void>::failure(ApiError::storage(q.error()));
}

Outcome<QJsonArray> PageRepository::groups(const QString &projectId)
{
    if (Outcome<void> project = requireProject(projectId); !project)
        return Outcome<QJsonArray>::failure(project.error());
    // Counts the pages per folder in the same query. Only folders with a row in page_groups are
    // listed, so root pages appear in no count.
    auto q = m_db.exec(QStringLiteral("SELECT g.name, g.created_at, (SELECT COUNT(*) FROM pages p WHERE "
                                      "p.project_id = g.project_id AND p.group_name = g.name) FROM page_groups g "
                                      "WHERE g.project_id = ? ORDER BY g.name"),
                       {projectId});
    if (!q)
        return Outcome<QJsonArray>::failure(ApiError::storage(q.error()));
    QJsonArray list;
    while (q.value().next()) {
        list.append(QJsonObject{{QStringLiteral("name"), q.value().value(0).toString()},
                                {QStringLiteral("createdAt"), q.value().value(1).toLongLong()},
                                {QStringLiteral("pageCount"), q.value().value(2).toInt()}});
    }
    return list;
}

Outcome<void> PageRepository::createGroup(const QString &projectId, const QString &group)
{
    // Calls checkName directly because checkGroupName would let an empty name through, and
    // ensureGroup would then return success without a row.
    if (Outcome<void> valid = checkName(group, QStringLiteral("Folder name")); !valid)
        return valid;
    if (Outcome<void> project = requireProject(projectId); !project)
        return project;
    // Needed because ensureGroup ignores an existing folder and would report success for it.
    auto q = m_db.exec(QStringLiteral("SELECT 1 FROM page_groups WHERE project_id = ? AND name = ?"),
                       {projectId, group});
    if (q && q.value().next())
        return Outcome<void>::failure(ApiError::conflict(QStringLiteral("Folder \"%1\" already exists").arg(group)));
    return ensureGroup(projectId, group);
}

Outcome<void> PageRepository::deleteGroup(const QString &projectId, const QString &group)
{
    return inTransaction(m_db, [&]() -> Outcome<void> {
        auto pagesGone = m_db.exec(QStringLiteral("DELETE FROM pages WHERE project_id = ? AND group_name = ?"),
                                   {projectId, group});
        auto groupGone = m_db.exec(QStringLiteral("DELETE FROM page_groups WHERE project_id = ? AND name = ?"),
                                   {projectId, group});
        if (!pagesGone || !groupGone)
            return Outcome<void>::failure(ApiError::storage(pagesGone ? groupGone.error() : pagesGone.error()));
        // Either kind of row is enough for success: an empty folder has no pages, and pages count
        // even if their folder has no row of its own. Not found is returned when both deletes
        // touched nothing.
        if (groupGone.value().numRowsAffected() == 0 && pagesGone.value().numRowsAffected() == 0)
            return Outcome<void>::failure(ApiError::notFound(QStringLiteral("Folder \"%1\"").arg(group)));
        return {};
    });
}

// Lists summaries without the page contents. No group value means all pages of the project, while
// an empty string selects just those in the root.
Outcome<QJsonArray> PageRepository::pages(const QString &projectId, const std::optional<QString> &group)
{
    if (Outcome<void> project = requireProject(projectId); !project)
        return Outcome<QJsonArray>::failure(project.error());
    // json_extract pulls single fields inside the database, so whole records need not be parsed
    // here. The reads below go by column position: 0 is the name, 1 the group, 3 to 6 the
    // extracted fields, 7 the preview flag and 8 updated_at; a change to the select list must be
    // carried over there.
    const QString sql = QStringLiteral(
        "SELECT name, group_name, page_id, json_extract(data, '$.width'), json_extract(data, '$.height'), "
        "json_extract(data, '$.backgroundColor'), json_extract(data, '$.backgroundImage'), "
        "preview_small IS NOT NULL, updated_at FROM pages WHERE project_id = ?");
    auto q = group
                 ? m_db.exec(sql + QStringLiteral(" AND group_name = ? ORDER BY sort_order, name"), {projectId, *group})
                 : m_db.exec(sql + QStringLiteral(" ORDER BY group_name, sort_order, name"), {projectId});
    if (!q)
        return Outcome<QJsonArray>::failure(ApiError::storage(q.error()));
    QJsonArray list;
    while (q.value().next()) {
        const QSqlQuery &r = q.value();
        const PageKey key{projectId, r.value(1).toString(), r.value(0).toString()};
        // A page without an id of its own is given its name, a root page gets a null group, and a
        // record without width or height is reported as 1920 by 1080.
        QJsonObject summary{{QStringLiteral("name"), key.name},
                            {QStringLiteral("id"), r.value(2).toString().isEmpty() ? key.name : r.value(2).toString()},
                            {QStringLiteral("group"), key.group.isEmpty() ? QJsonValue() : QJsonValue(key.group)},
                            {QStringLiteral("width"), r.value(3).isNull() ? 1920 : r.value(3).toDouble()},
                            {QStringLiteral("height"), r.value(4).isNull() ? 1080 : r.value(4).toDouble()},
                            {QStringLiteral("backgroundColor"), r.value(5).toString()},
                            {QStringLiteral("backgroundImage"), r.value(6).toString()},
                            {QStringLiteral("updatedAt"), r.value(8).toLongLong()}};
        if (r.value(7).toBool())
            summary.insert(QStringLiteral("previewSmallUrl"), pageUrl(key, QStringLiteral("preview_small.png")));
        list.append(summary);
    }
    return list;
}

Outcome<QJsonObject> PageRepository::outline(const QString &projectId)
{
    Outcome<QJsonArray> all = pages(projectId, std::nullopt);
    if (!all)
        return Outcome<QJsonObject>::failure(all.error());
    Outcome<QJsonArray> folders = groups(projectId);
    if (!folders)
        return Outcome<QJsonObject>::failure(folders.error());
    QJsonArray rootPages;
    QMap<QString, QJsonArray> byGroup;
    // Entering every folder first keeps empty ones in the result. The map also sorts them by name,
    // while pages within a folder keep the order of pages().
    for (const QJsonValue &folder : folders.value())
        byGroup.insert(folder.toObject().value(QStringLiteral("name")).toString(), QJsonArray());
    for (const QJsonValue &v : all.value()) {
        const QJsonObject page = v.toObject();
        // pages() writes null for the root, so a string here means a folder. operator[] creates an
        // entry if the folder has no row in page_groups.
        if (page.value(QStringLiteral("group")).isString())
            byGroup[page.value(QStringLiteral("group")).toString()].append(page);
        else
            rootPages.append(page);
    }
    QJsonArray groupList;
    for (auto it = byGroup.cbegin(); it != byGroup.cend(); ++it)
        groupList.append(QJsonObject{{QStringLiteral("name"), it.key()}, {QStringLiteral("pages"), it.value()}});
    return QJsonObject{{QStringLiteral("success"), true},
                       {QStringLiteral("totalPageCount"), all.value().size()},
                       {QStringLiteral("rootPages"), rootPages},
                       {QStringLiteral("groups"), groupList}};
}

Outcome<QByteArray> PageRepository::readText(const PageKey &key)
{
    auto q = m_db.exec(QStringLiteral("SELECT data FROM pages WHERE project_id = ? AND group_name = ? AND name = ?"),
                       {key.projectId, key.group, key.name});
    if (!q)
        return Outcome<QByteArray>::failure(ApiError::storage(q.error()));
    if (!q.value().next())
        return Outcome<QByteArray>::failure(pageNotFound(key));
    return q.value().value(0).toString().toUtf8();
}

Outcome<QJsonObject> PageRepository::read(const PageKey &key)
{
    Outcome<QByteArray> text = readText(key);
    if (!text)
        return Outcome<QJsonObject>::failure(text.error());
    // Text that is not a JSON object gives an empty object here, not an error.
    return QJsonDocument::fromJson(text.value()).object();
}

Outcome<QJsonArray> PageRepository::readMany(const QString &projectId, const QString &group, const QStringList &names)
{
    if (Outcome<void> project = requireProject(projectId); !project)
        return Outcome<QJsonArray>::failure(project.error());
    QJsonArray list;
    for (const QString &name : names) {
        // A page that cannot be read becomes an entry with success false and its message, so one
        // wrong name does not fail the batch. The result has one entry per requested name, in
        // request order.
        Outcome<QJsonObject> page = read({projectId, group, name});
        if (page)
            list.append(QJsonObject{{QStringLiteral("name"), name},
                                    {QStringLiteral("success"), true},
                                    {QStringLiteral("data"), page.value()}});
        else
            list.append(QJsonObject{{QStringLiteral("name"), name},
                                    {QStringLiteral("success"), false},
                                    {QStringLiteral("message"), page.error().message}});
    }
    return list;
}

Outcome<QJsonObject> PageRepository::readAll(const QString &projectId)
{
    if (Outcome<void> project = requireProject(projectId); !project)
        return Outcome<QJsonObject>::failure(project.error());
    auto q = m_db.exec(QStringLiteral("SELECT group_name, name, data FROM pages WHERE project_id = ? "
                                      "ORDER BY group_name, sort_order, name"),
                       {projectId});
    if (!q)
        return Outcome<QJsonObject>::failure(ApiError::storage(q.error()));
    QJsonArray list;
    while (q.value().next()) {
        const QString group = q.value().value(0).toString();
        list.append(QJsonObject{{QStringLiteral("name"), q.value().value(1).toString()},
                                {QStringLiteral("group"), group.isEmpty() ? QJsonValue() : QJsonValue(group)},
                                {QStringLiteral("data"),
                                 QJsonDocument::fromJson(q.value().value(2).toString().toUtf8()).object()}});
    }
    // A failed folder query leaves groups empty rather than losing the pages already read.
    Outcome<QJsonArray> folders = groups(projectId);
    return QJsonObject{{QStringLiteral("success"), true},
                       {QStringLiteral("pages"), list},
                       {QStringLiteral("groups"), folders ? folders.value() : QJsonArray()}};
}

Outcome<void> PageRepository::writeOne(const QString &projectId, const QString &group, const QJsonObject &record)
{
    const QString name = recordName(record);
    if (Outcome<void> valid = checkPageName(name); !valid)
        return valid;
    QJsonObject stored = record;
    // The name in the JSON is made equal to the name column, also when it came from the id. The
    // _lazy mark concerns a client's copy and is not stored.
    stored.insert(QStringLiteral("name"), name);
    stored.remove(QStringLiteral("_lazy"));
    // A new page goes to the end of its folder: with sort orders 0, 1 and 2 it gets 3, and in an
    // empty folder COALESCE turns the missing maximum into -1 and so gives 0. On conflict
    // sort_order, preview and preview_small are left out of the update, so saving an existing page
    // keeps its place and pictures. projectId and group are bound twice, once for the row and once
    // for the subquery.
    auto q = m_db.exec(QStringLiteral(
                           "INSERT INTO pages(project_id, group_name, name, page_id, data, sort_order, updated_at) "
                           "VALUES(?,?,?,?,?, (SELECT COALESCE(MAX(sort_order), -1) + 1 FROM pages WHERE project_id = ?"
                           " AND group_name = ?), ?) ON CONFLICT(project_id, group_name, name) DO UPDATE SET "
                           "page_id = excluded.page_id, data = excluded.data, updated_at = excluded.updated_at"),
                       {projectId, group, name, record.value(QStringLiteral("id")).toString(), compact(stored),
                        projectId, group, m_clock()});
    return q ? Outcome<void>() : Outcome<void>::failure(ApiError::storage(q.error()));
}

// Every record is checked before the transaction starts, so one bad page stops the whole batch
// with nothing written. An empty list still creates the folder.
Outcome<void> PageRepository::save(const QString &projectId, const QString &group, const QJsonArray &records,
                                   const std::optional<PreviewUpload> &previews)
{
    if (Outcome<void> valid = checkGroupName(group); !valid)
        return valid;
    for (const QJsonValue &v : records) {
        if (!v.isObject())
            return Outcome<void>::failure(
                ApiError::validation(QStringLiteral("Every page must be a JSON object"), QStringLiteral("pages")));
        // A stub the client never loaded carries no graphics; writing it would erase the page.
        if (v.toObject().value(QStringLiteral("_lazy")).toBool())
            return Outcome<void>::failure(ApiError::validation(
                QStringLiteral("Page \"%1\" was never loaded and cannot be saved").arg(recordName(v.toObject()))));
        if (Outcome<void> name = checkPageName(recordName(v.toObject())); !name)
            return name;
    }
    if (Outcome<void> project = requireProject(projectId); !project)
        return project;
    return inTransaction(m_db, [&]() -> Outcome<void> {
        if (Outcome<void> made = ensureGroup(projectId, group); !made)
            return made;
        for (const QJsonValue &v : records) {
            if (Outcome<void> written = writeOne(projectId, group, v.toObject()); !written)
                return written;
        }
        // Runs after the pages are written, because the picture may belong to one that this call
        // has just created. If pageName matches no stored page in the group, the whole save fails.
        if (previews && !previews->pageName.isEmpty())
            return setPreviews({projectId, group, previews->pageName}, previews->preview, previews->previewSmall);
        return {};
    });
}

Outcome<void> PageRepository::remove(const PageKey &key)
{
    auto q = m_db.exec(QStringLiteral("DELETE FROM pages WHERE project_id = ? AND group_name = ? AND name = ?"),
                       {key.projectId, key.group, key.name});
    if (!q)
        return Outcome<void>::failure(ApiError::storage(q.error()));
    // A delete that matches nothing is no SQL error, so the row count reveals the missing page.
    return q.value().numRowsAffected() > 0 ? Outcome<void>() : Outcome<void>::failure(pageNotFound(key));
}

Outcome<void> PageRepository::rename(const PageKey &key, const QString &newName)
{
    if (Outcome<void> valid = checkPageName(newName); !valid)
        return valid;
    return inTransaction(m_db, [&]() -> Outcome<void> {
        // The record is read because its JSON holds the name as well; column and JSON change
        // together in the update.
        Outcome<QJsonObject> record = read(key);
        if (!record)
            return Outcome<void>::failure(record.error());
        Outcome<bool> taken = exists({key.projectId, key.group, newName});
        if (!taken)
            return Outcome<void>::failure(taken.error());
        // Renaming a page to its present name passes: exists finds the page itself, which is no
        // conflict.
        if (taken.value() && newName != key.name)
            return Outcome<void>::failure(
                ApiError::conflict(QStringLiteral("A page named \"%1\" already exists").arg(newName)));
        QJsonObject renamed = record.value();
        renamed.insert(QStringLiteral("name"), newName);
        auto q = m_db.exec(QStringLiteral("UPDATE pages SET name = ?, data = ?, updated_at = ? WHERE project_id = ? "
                                          "AND group_name = ? AND name = ?"),
                           {newName, compact(renamed), m_clock(), key.projectId, key.group, key.name});
        return q ? Outcome<void>() : Outcome<void>::failure(ApiError::storage(q.error()));
    });
}

Outcome<void> PageRepository::move(const QString &projectId, const QString &name, const QString &fromGroup,
                                   const QString &toGroup)
{
    if (Outcome<void> valid = checkGroupName(toGroup); !valid)
        return valid;
    return inTransaction(m_db, [&]() -> Outcome<void> {
        // Looked up first so that a missing page is reported even when source and target are the
        // same.
        Outcome<bool> present = exists({projectId, fromGroup, name});
        if (!present)
            return Outcome<void>::failure(present.error());
        if (!present.value())
            return Outcome<void>::failure(pageNotFound({projectId, fromGroup, name}));
        // Must precede the check on the target, where the page would find itself and be reported
        // as a conflict.
        if (fromGroup == toGroup)
            return {};
        Outcome<bool> taken = exists({projectId, toGroup, name});
        if (!taken)
            return Outcome<void>::failure(taken.error());
        if (taken.value())
            return Outcome<void>::failure(
                ApiError::conflict(QStringLiteral("The target folder already has a page named \"%1\"").arg(name)));
        if (Outcome<void> made = ensureGroup(projectId, toGroup); !made)
            return made;
        // sort_order is not changed, so the page takes its old number into the new folder and is
        // placed among the pages there by it.
        auto q = m_db.exec(QStringLiteral("UPDATE pages SET group_name = ?, updated_at = ? WHERE project_id = ? AND "
                                          "group_name = ? AND name = ?"),
                           {toGroup, m_clock(), projectId, fromGroup, name});
        return q ? Outcome<void>() : Outcome<void>::failure(ApiError::storage(q.error()));
    });
}

Outcome<void> PageRepository::setPreviews(const PageKey &key, const QByteArray &preview, const QByteArray &previewSmall)
{
    // Both pictures are checked before the update, so a bad one keeps the other from being stored
    // too.
    for (const QByteArray *picture : {&preview, &previewSmall}) {
        if (!picture->isEmpty() && (imageType(*picture).isEmpty() || picture->size() > MAX_PICTURE_BYTES))
            return Outcome<void>::failure(
                ApiError::validation(QStringLiteral("Preview pictures must be PNG, JPEG, GIF or WebP up to 16 MiB")));
    }
    // An empty picture is bound as NULL, and COALESCE then keeps the stored one. So a call with
    // just the small preview leaves the large one alone, and neither can be cleared this way.
    // updated_at stays as it is.
    auto q = m_db.exec(QStringLiteral("UPDATE pages SET preview = COALESCE(?, preview), "
                                      "preview_small = COALESCE(?, preview_small) WHERE project_id = ? AND "
                                      "group_name = ? AND name = ?"),
                       {preview.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(preview),
                        previewSmall.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(previewSmall),
                        key.projectId, key.group, key.name});
    if (!q)
        return Outcome<void>::failure(ApiError::storage(q.error()));
    return q.value().numRowsAffected() > 0 ? Outcome<void>() : Outcome<void>::failure(pageNotFound(key));
}

Outcome<void> PageRepository::putResource(const PageKey &key, const QString &fileName, const QByteArray &data)
{
    if (Outcome<void> valid = checkName(fileName, QStringLiteral("File name")); !valid)
        return valid;
    // The type is taken from the bytes and stored in content_type, which resource() later returns
    // as it is.
    const QByteArray type = imageType(data);
    if (type.isEmpty() || data.size() > MAX_PICTURE_BYTES)
        return Outcome<void>::failure(
            ApiError::validation(QStringLiteral("Page resources must be PNG, JPEG, GIF or WebP up to 16 MiB")));
    // Makes a missing page a not-found error; the insert alone would either fail as a storage
    // error or leave a file that belongs to no page.
    Outcome<bool> present = exists(key);
    if (!present)
        return Outcome<void>::failure(present.error());
    if (!present.value())
        return Outcome<void>::failure(pageNotFound(key));
    auto q = m_db.exec(QStringLiteral(
                           "INSERT INTO page_resources(project_id, group_name, page_name, file_name, content, "
                           "content_type) VALUES(?,?,?,?,?,?) ON CONFLICT(project_id, group_name, page_name, "
                           "file_name) DO UPDATE SET content = excluded.content, "
                           "content_type = excluded.content_type"),
                       {key.projectId, key.group, key.name, fileName, data, QString::fromLatin1(type)});
    return q ? Outcome<void>() : Outcome<void>::failure(ApiError::storage(q.error()));
}

Outcome<StoredFile> PageRepository::resource(const PageKey &key, const QString &fileName)
{
    // The two preview names are served from columns of pages. If the column is null or the page is
    // missing, the lookup goes on to page_resources, where a file may bear the same name.
    if (fileName == QLatin1String("preview.png") || fileName == QLatin1String("preview_small.png")) {
        // A column name cannot be bound as a parameter, so it is picked from two literals.
        auto q = m_db.exec(QStringLiteral("SELECT %1 FROM pages WHERE project_id = ? AND group_name = ? AND name = ?")
                               .arg(fileName == QLatin1String("preview.png") ? QStringLiteral("preview")
                                                                             : QStringLiteral("preview_small")),
                           {key.projectId, key.group, key.name});
        if (!q)
            return Outcome<StoredFile>::failure(ApiError::storage(q.error()));
        if (q.value().next() && !q.value().value(0).isNull()) {
            const QByteArray data = q.value().value(0).toByteArray();
            // Previews have no stored type, so it is worked out from the bytes on each read.
            return StoredFile{data, imageType(data)};
        }
    }
    auto q = m_db.exec(QStringLiteral("SELECT content, content_type FROM page_resources WHERE project_id = ? AND "
                                      "group_name = ? AND page_name = ? AND file_name = ?"),
                       {key.projectId, key.group, key.name, fileName});
    if (!q)
        return Outcome<StoredFile>::failure(ApiError::storage(q.error()));
    if (!q.value().next())
        return Outcome<StoredFile>::failure(ApiError::notFound(QStringLiteral("File \"%1\"").arg(fileName)));
    return StoredFile{q.value().value(0).toByteArray(), q.value().value(1).toString().toLatin1()};
}

Outcome<QList<PageBundle>> PageRepository::exportBundles(const QString &projectId)
{
    if (Outcome<void> project = requireProject(projectId); !project)
        return Outcome<QList<PageBundle>>::failure(project.error());
    auto q = m_db.exec(QStringLiteral("SELECT group_name, name, data, preview, preview_small FROM pages WHERE "
                                      "project_id = ? ORDER BY group_name, sort_order, name"),
                       {projectId});
    if (!q)
        return Outcome<QList<PageBundle>>::failure(ApiError::storage(q.error()));
    QList<PageBundle> bundles;
    while (q.value().next()) {
        PageBundle b;
        b.group = q.value().value(0).toString();
        b.name = q.value().value(1).toString();
        b.record = QJsonDocument::fromJson(q.value().value(2).toString().toUtf8()).object();
        b.preview = q.value().value(3).toByteArray();
        b.previewSmall = q.value().value(4).toByteArray();
        // Runs one resource query per page while the outer result is still being read. Folders
        // without pages are not exported, since there is one bundle per page.
        auto r = m_db.exec(QStringLiteral("SELECT file_name, content, content_type FROM page_resources WHERE "
                                          "project_id = ? AND group_name = ? AND page_name = ?"),
                           {projectId, b.group, b.name});
        if (!r)
            return Outcome<QList<PageBundle>>::failure(ApiError::storage(r.error()));
        while (r.value().next())
            b.resources.append({r.value().value(0).toString(), StoredFile{r.value().value(1).toByteArray(),
                                                                          r.value().value(2).toString().toLatin1()}});
        bundles.append(std::move(b));
    }
    return bundles;
}

Outcome<ImportSummary> PageRepository::importBundles(const QString &projectId, const QList<PageBundle> &bundles,
                                                     bool overwrite)
{
    // Names and resource images are checked for all bundles before the first write. Preview
    // pictures and sizes are checked later by setPreviews and putResource, whose failure ends the
    // whole import.
    for (const PageBundle &b : bundles) {
        if (Outcome<void> g = checkGroupName(b.group); !g)
            return Outcome<ImportSummary>::failure(g.error());
        if (Outcome<void> n = checkPageName(b.name); !n)
            return Outcome<ImportSummary>::failure(n.error());
        for (const auto &[fileName, file] : b.resources) {
            if (Outcome<void> f = checkName(fileName, QStringLiteral("File name")); !f)
                return Outcome<ImportSummary>::failure(f.error());
            if (imageType(file.data).isEmpty())
                return Outcome<ImportSummary>::failure(ApiError::validation(
                    QStringLiteral("Resource \"%1\" of page \"%2\" is not an image").arg(fileName, b.name)));
        }
    }
    if (Outcome<void> project = requireProject(projectId); !project)
        return Outcome<ImportSummary>::failure(project.error());
    // Filled inside the transaction and returned only if that succeeds. For five bundles of which
    // two exist, overwriting gives imported 5 and replaced 2; without it, imported is 3 and
    // skipped names two.
    ImportSummary summary;
    Outcome<void> written = inTransaction(m_db, [&]() -> Outcome<void> {
        for (const PageBundle &b : bundles) {
            const PageKey key{projectId, b.group, b.name};
            // Sees pages written earlier in this same loop, so a second bundle with the same key
            // is skipped or replaces the first.
            Outcome<bool> present = exists(key);
            if (!present)
                return Outcome<void>::failure(present.error());
            if (present.value() && !overwrite) {
                summary.skipped.append(b.group.isEmpty() ? b.name : b.group + QLatin1Char('/') + b.name);
                continue;
            }
            if (present.value()) {
                // The row is deleted, not updated, since writeOne and setPreviews would keep old
                // pictures that the bundle does not bring.
                if (Outcome<void> gone = remove(key); !gone)
                    return gone;
                ++summary.replaced;
            }
            if (Outcome<void> made = ensureGroup(projectId, b.group); !made)
                return made;
            QJsonObject record = b.record;
            // The bundle's name wins over the one in the record. writeOne takes the name from the
            // record, while setPreviews and putResource look for key, so they would otherwise miss
            // the page.
            record.insert(QStringLiteral("name"), b.name);
            if (Outcome<void> w = writeOne(projectId, b.group, record); !w)
                return w;
            if (!b.preview.isEmpty() || !b.previewSmall.isEmpty()) {
                if (Outcome<void> p = setPreviews(key, b.preview, b.previewSmall); !p)
                    return p;
            }
            for (const auto &[fileName, file] : b.resources) {
                if (Outcome<void> r = putResource(key, fileName, file.data); !r)
                    return r;
            }
            ++summary.imported;
        }
        return {};
    });
    if (!written)
        return Outcome<ImportSummary>::failure(written.error());
    return summary;
}

} // namespace velmora::server
