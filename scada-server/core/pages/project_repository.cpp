/*
 * Stores projects in the `projects` table and turns its rows into the JSON objects the API
 * returns. Members with a column of their own are written there, and the remaining members of a
 * request body go as compact JSON into `data`; reading merges the two again. `create` and `update`
 * validate first, write, and then answer with a fresh `get`, so the caller sees what was stored.
 * The id of the default project lives in the `settings` table, which is why removing a project has
 * to look there as well. Failures come back as `Outcome` values carrying an `ApiError`.
 */
#include "scada-server/core/pages/project_repository.h"

#include "scada-server/core/api/name_rules.h"
#include "scada-server/core/pages/page_repository.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>

#include <cmath>

namespace velmora::server {

namespace {
// `toJson` reads these columns by position, 0 for the id up to 8 for the page count, so a change
// in their order has to be made there too. The image is only tested for presence, which keeps its
// bytes out of lists. Callers append their own WHERE and ORDER BY using the alias `p`.
const QString SELECT = QStringLiteral(
    "SELECT p.project_id, p.name, p.description, p.data, p.enabled, p.image IS NOT NULL, p.created_at, p.updated_at, "
    "(SELECT COUNT(*) FROM pages WHERE pages.project_id = p.project_id) FROM projects p");
const QString DEFAULT_KEY = QStringLiteral("projects.default");
// Members kept in their own columns or computed; never stored in `data`.
const QStringList OWN_MEMBERS{QStringLiteral("projectId"), QStringLiteral("name"),      QStringLiteral("description"),
                              QStringLiteral("enabled"),   QStringLiteral("createdAt"), QStringLiteral("updatedAt"),
                              QStringLiteral("pageCount"), QStringLiteral("imageUrl"),  QStringLiteral("hasImage"),
                              QStringLiteral("id"),        QStringLiteral("projectName")};

// The console sends `projectName`, older clients `name`.
QString nameIn(const QJsonObject &body, const QString &fallback = {})
{
    // `projectName` wins whenever it is present, even if `name` is there too. A value that is not
    // text yields the fallback, while an empty or blank string stays empty after trimming and is
    // refused by the callers.
    const QJsonValue name = body.contains(QStringLiteral("projectName")) ? body.value(QStringLiteral("projectName"))
                                                                          : body.value(QStringLiteral("name"));
    return name.toString(fallback).trimmed();
}

// Works on a copy with the `OWN_MEMBERS` removed. Without this a client that sends back a project
// it has read would store computed values such as `pageCount` in `data`.
QJsonObject extraMembers(const QJsonObject &body)
{
    QJsonObject extra = body;
    for (const QString &key : OWN_MEMBERS)
        extra.remove(key);
    return extra;
}

// The descriptive members the console edits, each within its form's limit; coordinates are
// decimal degrees as text. Every bad member is one detail.
Outcome<void> checkDescriptiveMembers(const QJsonObject &body)
{
    // An optional minus sign, digits, and a fraction that needs digits on both sides of the point:
    // "-12.5" passes, while "+12", ".5" and "1e2" do not. Being static, it is built once.
    static const QRegularExpression decimal(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    struct Limit
    {
        const char *key;
        int max;
        double range; // 0: not a coordinate
    };
    QJsonArray details;
    for (const Limit &l : {Limit{"version", 64, 0}, Limit{"address", 200, 0}, Limit{"owner", 64, 0},
                           Limit{"longitude", 20, 180}, Limit{"latitude", 20, 90}}) {
        // Absent and null members are skipped, so a partial update passes and null may be sent for
        // any of these.
        const QJsonValue value = body.value(QLatin1String(l.key));
        if (value.isUndefined() || value.isNull())
            continue;
        const QString text = value.toString();
        QString problem;
        // The type is tested on the value itself because `toString()` gives an empty text for a
        // number, which would otherwise pass as an empty member. A longitude sent as the number
        // 12.5 is therefore refused, and "12.5" accepted.
        if (!value.isString() || text.size() > l.max)
            problem = QStringLiteral("%1 must be text of at most %2 characters").arg(QLatin1String(l.key)).arg(l.max);
        else if (l.range > 0 && !text.isEmpty()
                 && (!decimal.match(text).hasMatch() || std::abs(text.toDouble()) > l.range))
            problem = QStringLiteral("%1 must be decimal degrees between -%2 and %2").arg(QLatin1String(l.key)).arg(l.range);
        if (!problem.isEmpty())
            details.append(QJsonObject{{QStringLiteral("field"), QLatin1String(l.key)}, {QStringLiteral("message"), problem}});
    }
    if (details.isEmpty())
        return {};
    // The message of the first problem becomes the main message, and the full list travels along
    // as details.
    return Outcome<void>::failure(ApiError{400, QStringLiteral("VALIDATION_001"),
                                           details.first().toObject().value(QStringLiteral("message")).toString(),
                                           details});
}

// A merge patch: objects merge member by member, null removes, anything else replaces.
// Clients send only the part of `config` they own (the carousel, ...) and must not drop the rest.
QJsonObject mergePatch(QJsonObject target, const QJsonObject &patch)
{
    // `target` is taken by value, so the caller's object stays as it was. Patching
    // {"a":{"x":1,"y":2}} with {"a":{"x":null,"z":3}} gives {"a":{"y":2,"z":3}}: `x` is removed,
    // `y` is kept and `z` is added.
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (it.value().isNull())
            target.remove(it.key());
        else if (it.value().isObject() && target.value(it.key()).isObject())
            target.insert(it.key(), mergePatch(target.value(it.key()).toObject(), it.value().toObject()));
        else
            target.insert(it.key(), it.value());
    }
    return target;
}
} // namespace

ProjectRepository::ProjectRepository(Database &db, Clock clock) : m_db(db), m_clock(std::move(clock)) {}

// The query must already stand on a row selected with `SELECT`; this method doesn't advance it.
QJsonObject ProjectRepository::toJson(const QSqlQuery &q) const
{
    // The stored extras come first and the columns are inserted over them, so a column wins should
    // `data` hold a member of the same name. Text that isn't a JSON object gives an empty one, and
    // the project is still returned.
    QJsonObject project = QJsonDocument::fromJson(q.value(3).toString().toUtf8()).object();
    const QString id = q.value(0).toString();
    project.insert(QStringLiteral("id"), id);
    project.insert(QStringLiteral("projectId"), id);
    project.insert(QStringLiteral("name"), q.value(1).toString());
    project.insert(QStringLiteral("projectName"), q.value(1).toString());
    project.insert(QStringLiteral("description"), q.value(2).toString());
    project.insert(QStringLiteral("enabled"), q.value(4).toBool());
    project.insert(QStringLiteral("hasImage"), q.value(5).toBool());
    project.insert(QStringLiteral("imageUrl"), QStringLiteral("/api/v1/projects/%1/image").arg(id));
    // ISO-8601, as the console reads project times.
    const auto iso = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs); };
    // Both times are stored as milliseconds since the epoch.
    project.insert(QStringLiteral("createdAt"), iso(q.value(6).toLongLong()));
    project.insert(QStringLiteral("updatedAt"), iso(q.value(7).toLongLong()));
    project.insert(QStringLiteral("pageCount"), q.value(8).toInt());
    return project;
}

// Disabled projects are found as well, since only `list` filters on `enabled`.
Outcome<QJsonObject> ProjectRepository::get(const QString &projectId)
{
    auto q = m_db.exec(SELECT + QStringLiteral(" WHERE p.project_id = ?"), {projectId});
    if (!q)
        return Outcome<QJsonObject>::failure(ApiError::storage(q.error()));
    if (!q.value().next())
        return Outcome<QJsonObject>::failure(ApiError::notFound(QStringLiteral("Project")));
    return toJson(q.value());
}

Outcome<QPair<QJsonArray, qint64>> ProjectRepository::list(const ProjectQuery &query)
{
    const QString like = QLatin1Char('%') + query.keyword + QLatin1Char('%');
    // The count and the page query share this condition, so the total describes the same set of
    // projects that is being paged through. An empty keyword becomes "%%", which matches any text.
    const QString where = QStringLiteral(" WHERE (p.name LIKE ? OR p.project_id LIKE ? OR p.description LIKE ?)")
                          + (query.includeDisabled ? QString() : QStringLiteral(" AND p.enabled = 1"));
    auto count = m_db.exec(QStringLiteral("SELECT COUNT(*) FROM projects p") + where, {like, like, like});
    // Pages count from 1: page 3 with 20 per page skips 40 rows. The id breaks ties between equal
    // creation times, so the order stays the same from one page to the next.
    auto rows = m_db.exec(SELECT + where + QStringLiteral(" ORDER BY p.created_at, p.project_id LIMIT ? OFFSET ?"),
                          {like, like, like, query.pageSize, (query.page - 1) * query.pageSize});
    if (!count || !rows)
        return Outcome<std::pair<QJsonArray, long long int>>::failure(
            ApiError::storage(count ? rows.error() : count.error()));
    QJsonArray list;
    while (rows.value().next())
        list.append(toJson(rows.value()));
    return QPair<QJsonArray, qint64>{list, count.value().next() ? count.value().value(0).toLongLong() : 0};
}

Outcome<QJsonObject> ProjectRepository::create(const QJsonObject &body)
{
    const QString name = nameIn(body);
    if (name.isEmpty() || name.size() > 128)
        return Outcome<QJsonObject>::failure(
            ApiError::validation(QStringLiteral("Project name is required (at most 128 characters)"),
                                 QStringLiteral("name")));
    if (Outcome<void> members = checkDescriptiveMembers(body); !members)
        return Outcome<QJsonObject>::failure(members.error());
    QString projectId = body.value(QStringLiteral("projectId")).toString().trimmed();
    // The id is "proj_", the clock in base 36, and a random number below 46656, which takes at
    // most three base-36 digits ("zzz" is 46655). The random part separates projects created
    // within the same millisecond.
    if (projectId.isEmpty())
        projectId = QStringLiteral("proj_") + QString::number(m_clock(), 36)
                    + QString::number(QRandomGenerator::global()->bounded(36 * 36 * 36), 36);
    // Generated ids pass through the same check as those sent by the client.
    if (Outcome<void> valid = checkProjectId(projectId); !valid)
        return Outcome<QJsonObject>::failure(valid.error());
    // The statement itself detects a taken id: on a conflict it inserts nothing, and zero affected
    // rows are reported below as a conflict instead of a storage error. A longer description is
    // cut to 4096 characters, and `enabled` is true unless a boolean says otherwise.
    auto q = m_db.exec(QStringLiteral("INSERT INTO projects(project_id, name, description, data, enabled, created_at, "
                                      "updated_at) VALUES(?,?,?,?,?,?,?) ON CONFLICT(project_id) DO NOTHING"),
                       {projectId, name, body.value(QStringLiteral("description")).toString().left(4096),
                        QString::fromUtf8(QJsonDocument(extraMembers(body)).toJson(QJsonDocument::Compact)),
                        body.value(QStringLiteral("enabled")).toBool(true), m_clock(), m_clock()});
    if (!q)
        return Outcome<QJsonObject>::failure(ApiError::storage(q.error()));
    if (q.value().numRowsAffected() == 0)
        return Outcome<QJsonObject>::failure(
            ApiError::conflict(QStringLiteral("Project \"%1\" already exists").arg(projectId)));
    return get(projectId);
}

Outcome<QJsonObject> ProjectRepository::update(const QString &projectId, const QJsonObject &body, Config config)
{
    // Reading the current project first reports an unknown id and supplies the values for members
    // the body leaves out.
    Outcome<QJsonObject> current = get(projectId);
    if (!current)
        return current;
    const QString name = nameIn(body, current.value().value(QStringLiteral("name")).toString());
    if (name.isEmpty() || name.size() > 128)
        return Outcome<QJsonObject>::failure(
            ApiError::validation(QStringLiteral("Project name is required (at most 128 characters)"),
                                 QStringLiteral("name")));
    if (Outcome<void> members = checkDescriptiveMembers(body); !members)
        return Outcome<QJsonObject>::failure(members.error());
    // The result of `get` also holds the column and computed members, so these are stripped before
    // the extras are written back.
    QJsonObject extra = extraMembers(current.value());
    const QJsonObject changes = extraMembers(body);
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // Only `config` can be merged, and only when the caller asks for it. Other members replace
        // the stored value whole, and a null there is stored as null, not removed.
        if (it.key() == QLatin1String("config") && it.value().isObject() && config == Config::Merge)
            extra.insert(it.key(), mergePatch(extra.value(it.key()).toObject(), it.value().toObject()));
        else
            extra.insert(it.key(), it.value());
    }
    auto q = m_db.exec(
        QStringLiteral("UPDATE projects SET name = ?, description = ?, data = ?, enabled = ?, "
                       "updated_at = ? WHERE project_id = ?"),
        {name,
         body.value(QStringLiteral("description"))
             .toString(current.value().value(QStringLiteral("description")).toString())
             .left(4096),
         QString::fromUtf8(QJsonDocument(extra).toJson(QJsonDocument::Compact)),
         body.value(QStringLiteral("enabled")).toBool(current.value().value(QStringLiteral("enabled")).toBool()),
         m_clock(), projectId});
    if (!q)
        return Outcome<QJsonObject>::failure(ApiError::storage(q.error()));
    return get(projectId);
}

Outcome<void> ProjectRepository::remove(const QString &projectId)
{
    // Kept outside the transaction because `Status` carries only text. This way a missing project
    // is still reported as not found and doesn't turn into a storage error.
    Outcome<void> outcome;
    const Status status = m_db.transaction([&]() -> Status {
        // Pages, folders and page resources go with it (foreign-key cascades).
        auto project = m_db.exec(QStringLiteral("DELETE FROM projects WHERE project_id = ?"), {projectId});
        if (!project)
            return Status::failure(project.error());
        if (project.value().numRowsAffected() == 0)
            outcome = Outcome<void>::failure(ApiError::notFound(QStringLiteral("Project")));
        else if (defaultProject().toString() == projectId)
            m_db.exec(QStringLiteral("DELETE FROM settings WHERE key = ?"), {DEFAULT_KEY});
        return outcome ? Status() : Status::failure(outcome.error().message);
    });
    if (!outcome)
        return outcome;
    return status ? Outcome<void>() : Outcome<void>::failure(ApiError::storage(status.error()));
}

Outcome<void> ProjectRepository::setImage(const QString &projectId, const QByteArray &image)
{
    // The type is derived from the bytes, not from anything the client declares, and is stored
    // beside the image for `image` to return.
    const QByteArray type = PageRepository::imageType(image);
    if (type.isEmpty() || image.size() > MAX_IMAGE_BYTES)
        return Outcome<void>::failure(
            ApiError::validation(QStringLiteral("The image must be PNG, JPEG, GIF or WebP up to 8 MiB"),
                                 QStringLiteral("file")));
    auto q = m_db.exec(QStringLiteral(
                           "UPDATE projects SET image = ?, image_type = ?, updated_at = ? WHERE project_id = ?"),
                       {image, QString::fromLatin1(type), m_clock(), projectId});
    if (!q)
        return Outcome<void>::failure(ApiError::storage(q.error()));
    // No affected row means no such project, so no lookup is needed beforehand.
    return q.value().numRowsAffected() > 0 ? Outcome<void>()
                                           : Outcome<void>::failure(ApiError::notFound(QStringLiteral("Project")));
}

Outcome<QPair<QByteArray, QByteArray>> ProjectRepository::image(const QString &projectId)
{
    auto q = m_db.exec(QStringLiteral("SELECT image, image_type FROM projects WHERE project_id = ?"), {projectId});
    if (!q)
        return Outcome<std::pair<QByteArray, QByteArray>>::failure(ApiError::storage(q.error()));
    // An unknown project and a project without an image give the same not-found error.
    if (!q.value().next() || q.value().value(0).isNull())
        return Outcome<std::pair<QByteArray, QByteArray>>::failure(ApiError::notFound(QStringLiteral("Project image")));
    return QPair<QByteArray, QByteArray>{q.value().value(0).toByteArray(), q.value().value(1).toString().toLatin1()};
}

Outcome<QJsonObject> ProjectRepository::overview(qint64 databaseBytes, const QJsonObject &deviceStats)
{
    // Both counts come from one statement, and disabled projects are included.
    auto q = m_db.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM projects), (SELECT COUNT(*) FROM pages)"));
    if (!q || !q.value().next())
        return Outcome<QJsonObject>::failure(ApiError::storage(q ? QStringLiteral("no row") : q.error()));
    const QJsonObject zeroAlarms{{QStringLiteral("total"), 0},
                                 {QStringLiteral("active"), 0},
                                 {QStringLiteral("acknowledged"), 0},
                                 {QStringLiteral("cleared"), 0},
                                 {QStringLiteral("shelved"), 0}};
    return QJsonObject{{QStringLiteral("projectCount"), q.value().value(0).toInt()},
                       {QStringLiteral("totalPageCount"), q.value().value(1).toInt()},
                       {QStringLiteral("totalDbSize"), databaseBytes},
                       {QStringLiteral("deviceStats"), deviceStats},
                       {QStringLiteral("alarmStats"), zeroAlarms}};
}

// Gives JSON null when no default is set.
QJsonValue ProjectRepository::defaultProject()
{
    const QVariant id = m_db.setting(DEFAULT_KEY);
    return id.isValid() ? QJsonValue(id.toString()) : QJsonValue();
}

Outcome<void> ProjectRepository::setDefaultProject(const QString &projectId)
{
    // Used only to confirm that the project exists; a disabled one is accepted too.
    if (Outcome<QJsonObject> project = get(projectId); !project)
        return Outcome<void>::failure(project.error());
    const Status saved = m_db.setSetting(DEFAULT_KEY, projectId);
    return saved ? Outcome<void>() : Outcome<void>::failure(ApiError::storage(saved.error()));
}

Outcome<void> ProjectRepository::clearDefaultProject()
{
    // Deleting a setting that isn't there succeeds as well, so the call can be repeated.
    auto q = m_db.exec(QStringLiteral("DELETE FROM settings WHERE key = ?"), {DEFAULT_KEY});
    return q ? Outcome<void>() : Outcome<void>::failure(ApiError::storage(q.error()));
}

} // namespace velmora::server
