/*
 * Keeps the user's page templates in memory, mirrors them to local storage as one JSON array, and
 * answers gallery queries over them together with the built-in ones. The constructor loads the
 * stored list once; afterwards m_user is the working copy and lookups do not go back to storage.
 * Saving and deleting change m_user first, then write the whole list through storeLocal(), and
 * undo the change in memory if the write fails.
 */
#include "document/templates/page_template_store.h"

#include "core/base/clock.h"
#include "core/base/ids.h"
#include "core/storage/local_store.h"
#include "document/templates/builtin_page_templates.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace velmora {

// saveAsTemplate() checks keys against this list and files unknown ones under "custom". The word
// "all" is no entry here; filtered() handles it by itself.
const QList<PageTemplateStore::Category> &PageTemplateStore::categories()
{
    static const QList<Category> list{
        {QStringLiteral("blank"), QStringLiteral("template.category.blank"), QStringLiteral("📄")},
        {QStringLiteral("login"), QStringLiteral("template.category.login"), QStringLiteral("🔑")},
        {QStringLiteral("dashboard"), QStringLiteral("template.category.dashboard"), QStringLiteral("📊")},
        {QStringLiteral("industrial"), QStringLiteral("template.category.industrial"), QStringLiteral("⚙️")},
        {QStringLiteral("data-screen"), QStringLiteral("template.category.dataScreen"), QStringLiteral("🖥️")},
        {QStringLiteral("mobile"), QStringLiteral("template.category.mobile"), QStringLiteral("📱")},
        {QStringLiteral("custom"), QStringLiteral("template.category.custom"), QStringLiteral("📋")},
    };
    return list;
}

PageTemplateStore::PageTemplateStore(LocalStore *local, Clock &clock) : m_local(local), m_clock(clock)
{
    loadLocal();
}

void PageTemplateStore::loadLocal()
{
    const std::optional<QString> stored = m_local ? m_local->getItem(QString::fromLatin1(LOCAL_KEY)) : std::nullopt;
    if (!stored)
        return;
    // Kept by this program, but a damaged entry must not cost the gallery: unreadable records are passed over.
    for (const QJsonValue &value : QJsonDocument::fromJson(stored->toUtf8()).array()) {
        // A value that is not an object gives an empty record, which the check below rejects. Text
        // that is not JSON gives an empty array, so the loop does not run.
        const QJsonObject record = value.toObject();
        if (record.value(u"id").isString() && record.value(u"name").isString()
            && record.value(u"graphics").isArray())
            m_user.append(record);
    }
}

Status PageTemplateStore::storeLocal()
{
    // Reported as success, otherwise saveAsTemplate() and deleteTemplate() would undo their change
    // whenever there is no local store.
    if (!m_local)
        return {};
    QJsonArray list;
    for (const QJsonObject &record : std::as_const(m_user))
        list.append(record);
    return m_local->setItem(QString::fromLatin1(LOCAL_KEY),
                            QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

QList<QJsonObject> PageTemplateStore::allTemplates() const
{
    // With the user's templates in front, they also win in findTemplate() if an id occurs twice.
    return m_user + builtinPageTemplates();
}

QList<QJsonObject> PageTemplateStore::filtered(const QString &category, const QString &keyword) const
{
    const QString needle = keyword.trimmed();
    QList<QJsonObject> shown;
    for (const QJsonObject &t : allTemplates()) {
        if (category != QLatin1String("all") && t.value(u"category").toString() != category)
            continue;
        // An empty needle matches at once; the tag loop below can turn a miss into a match but not
        // the reverse.
        bool matches = needle.isEmpty() || t.value(u"name").toString().contains(needle, Qt::CaseInsensitive)
                       || t.value(u"description").toString().contains(needle, Qt::CaseInsensitive);
        for (const QJsonValue &tag : t.value(u"tags").toArray())
            matches = matches || tag.toString().contains(needle, Qt::CaseInsensitive);
        if (matches)
            shown.append(t);
    }
    return shown;
}

std::optional<QJsonObject> PageTemplateStore::findTemplate(const QString &id) const
{
    for (const QJsonObject &t : allTemplates()) {
        if (t.value(u"id").toString() == id)
            return t;
    }
    return std::nullopt;
}

QString PageTemplateStore::newId() const
{
    // The random part keeps ids apart when two templates are saved in the same millisecond.
    return QStringLiteral("tpl-%1-%2").arg(m_clock.nowMs()).arg(ids::randomBase36(6));
}

Result<QJsonObject> PageTemplateStore::saveAsTemplate(const QJsonObject &info)
{
    const QString name = info.value(u"name").toString().trimmed();
    if (name.isEmpty())
        return Result<QJsonObject>::failure(QStringLiteral("A template needs a name"));
    // Measured after trimming and in UTF-16 units: 100 pass, 101 are refused.
    if (name.size() > MAX_NAME_LENGTH)
        return Result<QJsonObject>::failure(QStringLiteral("A template name has at most %1 characters").arg(MAX_NAME_LENGTH));
    const QString category = info.value(u"category").toString();
    const bool known = std::any_of(categories().cbegin(), categories().cend(),
                                   [&](const Category &c) { return c.key == category; });
    const double now = double(m_clock.nowMs());
    QJsonObject record{{"id", newId()},
                       {"name", name},
                       {"description", info.value(u"description").toString()},
                       {"category", known ? category : QStringLiteral("custom")},
                       {"icon", info.value(u"icon").toString(QStringLiteral("📋"))},
                       {"source", "user"},
                       {"author", "current-user"},
                       {"version", "1.0.0"},
                       {"pageConfig", info.value(u"pageConfig").toObject()},
                       {"graphics", info.value(u"graphics").toArray()},
                       {"tags", info.value(u"tags").toArray()},
                       {"createdAt", now},
                       {"updatedAt", now}};
    m_user.prepend(record);
    // storeLocal() writes m_user, so the record has to be in the list before the call and is taken
    // out again when the write fails.
    if (Status stored = storeLocal(); !stored) {
        m_user.removeFirst();
        return Result<QJsonObject>::failure(stored.error());
    }
    return record;
}

Status PageTemplateStore::deleteTemplate(const QString &id)
{
    // Searches m_user only, so the id of a built-in template ends in the failure below.
    const auto it = std::find_if(m_user.begin(), m_user.end(),
                                 [&](const QJsonObject &t) { return t.value(u"id").toString() == id; });
    if (it == m_user.end())
        return Status::failure(QStringLiteral("Only your own templates can be deleted"));
    // The position is kept so that a failed write can put the record back in its old place and
    // leave the newest-first order intact.
    const qsizetype index = it - m_user.begin();
    const QJsonObject removed = m_user.takeAt(index);
    if (Status stored = storeLocal(); !stored) {
        m_user.insert(index, removed);
        return stored;
    }
    return {};
}

} // namespace velmora
