/*
 * Makes sure the shipped roles and an administrator account exist, and can run on every start
 * because existing rows are kept. seed() does its work in one transaction: roles first, since
 * ensureUser() looks up the role's id by its code, then the administrator if there is none. Roles
 * store their permissions and menu ids as JSON text.
 */
#include "scada-server/core/seed/access_seeder.h"

#include "scada-server/core/access/access_catalog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSqlQuery>

namespace velmora::server {

namespace {
// Compact JSON array as stored in the roles table: the single item *:* becomes ["*:*"].
QString jsonList(const QStringList &items)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(items)).toJson(QJsonDocument::Compact));
}
} // namespace

QString generatePassword(int length)
{
    // Leaves out I, O, l, 0 and 1, which are easily misread. The 57 characters left give about 5.8
    // bits each, so 20 of them make roughly 116 bits. The system generator is used because the
    // result is a credential.
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
    QString out;
    for (int i = 0; i < length; ++i)
        out.append(alphabet.at(QRandomGenerator::system()->bounded(alphabet.size())));
    return out;
}

AccessSeeder::AccessSeeder(Database &db, const PasswordHasher &hasher, Clock clock) :
    m_db(db),
    m_hasher(hasher),
    m_clock(std::move(clock))
{
}

// A role whose code already exists stays as it is, so changed permissions survive a restart, and
// changed defaults here do not reach existing databases.
Status AccessSeeder::ensureRole(const QString &code, const QString &name, const QString &description,
                                const QStringList &permissions)
{
    const QStringList menus = menuIds(defaultMenuTree());
    auto q = m_db.exec(QStringLiteral("INSERT INTO roles(name, code, description, permissions, menu_ids, is_system, "
                                      "created_at, updated_at) VALUES(?,?,?,?,?,1,?,?) ON CONFLICT(code) DO NOTHING"),
                       {name, code, description, jsonList(permissions), jsonList(menus), m_clock(), m_clock()});
    return q ? Status() : Status::failure(q.error());
}

// The role id comes from the SELECT. If no role has `roleCode`, it yields no row: nothing is
// inserted, yet the status is success. An existing username keeps its password and role.
Status AccessSeeder::ensureUser(const QString &username, const QString &password, const QString &roleCode,
                                const QString &displayName)
{
    auto q = m_db.exec(QStringLiteral("INSERT INTO users(username, password_hash, display_name, role_id, enabled, "
                                      "created_at, updated_at) SELECT ?, ?, ?, id, 1, ?, ? FROM roles WHERE code = ? "
                                      "ON CONFLICT(username) DO NOTHING"),
                       {username, m_hasher.hash(password), displayName, m_clock(), m_clock(), roleCode});
    return q ? Status() : Status::failure(q.error());
}

Result<QString> AccessSeeder::seed(const QString &adminPassword)
{
    QString generated;
    const Status seeded = m_db.transaction([&]() -> Status {
        // The list is built before the loop starts, so all three inserts are attempted and the
        // first failure is reported.
        for (const Status &s : {ensureRole(QStringLiteral("admin"), QStringLiteral("Administrator"),
                                           QStringLiteral("Everything"), {QStringLiteral("*:*")}),
                                ensureRole(QStringLiteral("user"), QStringLiteral("Engineer"),
                                           QStringLiteral("Builds projects and pages"), engineerPermissions()),
                                ensureRole(QStringLiteral("viewer"), QStringLiteral("Viewer"),
                                           QStringLiteral("Read only"), viewerPermissions())}) {
            if (!s)
                return s;
        }
        auto admin = m_db.exec(QStringLiteral("SELECT 1 FROM users WHERE username = 'admin'"));
        if (!admin)
            return Status::failure(admin.error());
        // An existing administrator ends the work here, so `adminPassword` never changes a
        // password already set.
        if (admin.value().next())
            return {};
        QString password = adminPassword;
        // `generated` is filled only on this path; for a supplied password it stays empty, which
        // tells the caller there is nothing to show.
        if (password.isEmpty())
            password = generated = generatePassword();
        return ensureUser(QStringLiteral("admin"), password, QStringLiteral("admin"), QStringLiteral("Administrator"));
    });
    if (!seeded)
        return Result<QString>::failure(seeded.error());
    return generated;
}

} // namespace velmora::server
