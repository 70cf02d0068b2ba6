/*
 * Builds the server's SQLite schema as a list of steps, each a list of SQL statements to run in
 * the order given. The first step creates the base tables, from settings and users to projects and
 * pages; the later ones add the access counter, single-use refresh tokens and the device tables.
 * Order matters inside a step too: an index or trigger needs its table to exist, and the counter
 * row needs access_version. Other code relies on the constraints written here, such as cascades
 * and unique keys, instead of repeating them.
 */
#include "scada-server/core/store/schema.h"

namespace velmora::server {

// Deletes spread through the foreign keys. Removing a project takes its page groups, pages and
// devices with it, then the page resources and device tags below them; removing a device group
// takes its subgroups and devices. Removing a position or a device template just clears the
// reference, while a role still held by a user cannot be removed. ON UPDATE CASCADE carries a
// changed project id or page name to the dependent rows. SQLite applies all this only on
// connections with foreign keys switched on. pages.group_name has no foreign key, so changing a
// page_groups row leaves the pages as they are.
const QList<QStringList> &schemaMigrations()
{
    // Usernames are unique under NOCASE, so "Admin" and "admin" collide; SQLite folds just the
    // ASCII letters. AUTOINCREMENT keeps the id of a deleted row from being given out again. The
    // CHECK on access_version holds it to one row, which starts at 0. SQLite triggers run once per
    // changed row, so an UPDATE touching three users raises the version by 3; readers should test
    // whether it differs, not by how much. JSON columns that are NOT NULL mostly default to [] or
    // {}, so a row inserted without them still parses to the expected type.
    static const QList<QStringList> steps{
        {
            QStringLiteral("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT)"),
            QStringLiteral("CREATE TABLE roles (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
                           " code TEXT NOT NULL UNIQUE, description TEXT NOT NULL DEFAULT '',"
                           " permissions TEXT NOT NULL DEFAULT '[]', menu_ids TEXT NOT NULL DEFAULT '[]',"
                           " project_auths TEXT NOT NULL DEFAULT '[]', device_auths TEXT NOT NULL DEFAULT '{}',"
                           " is_system INTEGER NOT NULL DEFAULT 0, created_at INTEGER, updated_at INTEGER)"),
            QStringLiteral("CREATE TABLE positions (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
                           " code TEXT NOT NULL DEFAULT '', description TEXT NOT NULL DEFAULT '',"
                           " sort_order INTEGER NOT NULL DEFAULT 0, created_at INTEGER, updated_at INTEGER)"),
            QStringLiteral("CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " username TEXT NOT NULL UNIQUE COLLATE NOCASE, password_hash TEXT NOT NULL,"
                           " email TEXT NOT NULL DEFAULT '', display_name TEXT NOT NULL DEFAULT '',"
                           " role_id INTEGER REFERENCES roles(id), position_id INTEGER REFERENCES positions(id) ON "
                           "DELETE SET NULL,"
                           " enabled INTEGER NOT NULL DEFAULT 1, created_at INTEGER, updated_at INTEGER)"),
            QStringLiteral("CREATE TABLE refresh_tokens (token_hash TEXT PRIMARY KEY,"
                           " user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " family TEXT NOT NULL, expires_at INTEGER NOT NULL,"
                           " revoked INTEGER NOT NULL DEFAULT 0, created_at INTEGER)"),
            QStringLiteral("CREATE INDEX refresh_tokens_family ON refresh_tokens(family)"),
            QStringLiteral("CREATE TABLE menu_buttons (id INTEGER PRIMARY KEY AUTOINCREMENT, menu_id TEXT NOT NULL,"
                           " permission_code TEXT NOT NULL, data TEXT NOT NULL DEFAULT '{}')"),
            QStringLiteral("CREATE TABLE projects (project_id TEXT PRIMARY KEY, name TEXT NOT NULL,"
                           " description TEXT NOT NULL DEFAULT '', data TEXT NOT NULL DEFAULT '{}',"
                           " enabled INTEGER NOT NULL DEFAULT 1, image BLOB, image_type TEXT,"
                           " created_at INTEGER, updated_at INTEGER)"),
            QStringLiteral("CREATE TABLE page_groups (project_id TEXT NOT NULL REFERENCES projects(project_id)"
                           " ON DELETE CASCADE ON UPDATE CASCADE, name TEXT NOT NULL, created_at INTEGER,"
                           " PRIMARY KEY (project_id, name))"),
            QStringLiteral("CREATE TABLE pages (project_id TEXT NOT NULL REFERENCES projects(project_id)"
                           " ON DELETE CASCADE ON UPDATE CASCADE, group_name TEXT NOT NULL DEFAULT '',"
                           " name TEXT NOT NULL, page_id TEXT NOT NULL DEFAULT '', data TEXT NOT NULL,"
                           " preview BLOB, preview_small BLOB, sort_order INTEGER NOT NULL DEFAULT 0,"
                           " updated_at INTEGER, PRIMARY KEY (project_id, group_name, name))"),
            QStringLiteral(
                "CREATE TABLE page_resources (project_id TEXT NOT NULL, group_name TEXT NOT NULL,"
                " page_name TEXT NOT NULL, file_name TEXT NOT NULL, content BLOB NOT NULL,"
                " content_type TEXT NOT NULL, PRIMARY KEY (project_id, group_name, page_name, file_name),"
                " FOREIGN KEY (project_id, group_name, page_name) REFERENCES pages(project_id, group_name, name)"
                " ON DELETE CASCADE ON UPDATE CASCADE)"),
            QStringLiteral(
                "CREATE TABLE permission_audit (id INTEGER PRIMARY KEY AUTOINCREMENT, at INTEGER NOT NULL,"
                " actor TEXT NOT NULL, action TEXT NOT NULL, target TEXT NOT NULL, detail TEXT NOT NULL DEFAULT '')"),
        },
        // 2: a counter that moves with every change to users or roles, so that
        // cached identities can tell when they are stale.
        {
            QStringLiteral(
                "CREATE TABLE access_version (id INTEGER PRIMARY KEY CHECK (id = 1), version INTEGER NOT NULL)"),
            QStringLiteral("INSERT INTO access_version(id, version) VALUES(1, 0)"),
            QStringLiteral("CREATE TRIGGER users_inserted AFTER INSERT ON users BEGIN UPDATE access_version SET "
                           "version = version + 1; END"),
            QStringLiteral("CREATE TRIGGER users_updated AFTER UPDATE ON users BEGIN UPDATE access_version SET version "
                           "= version + 1; END"),
            QStringLiteral("CREATE TRIGGER users_deleted AFTER DELETE ON users BEGIN UPDATE access_version SET version "
                           "= version + 1; END"),
            QStringLiteral("CREATE TRIGGER roles_inserted AFTER INSERT ON roles BEGIN UPDATE access_version SET "
                           "version = version + 1; END"),
            QStringLiteral("CREATE TRIGGER roles_updated AFTER UPDATE ON roles BEGIN UPDATE access_version SET version "
                           "= version + 1; END"),
            QStringLiteral("CREATE TRIGGER roles_deleted AFTER DELETE ON roles BEGIN UPDATE access_version SET version "
                           "= version + 1; END"),
        },
        // 3: refresh tokens are single-use; a used one remembers when, so a replay is recognised.
        {
            QStringLiteral("ALTER TABLE refresh_tokens ADD COLUMN used_at INTEGER"),
            // A new page takes the next place in its folder: found by index, not by reading the folder.
            QStringLiteral("CREATE INDEX pages_order ON pages(project_id, group_name, sort_order)"),
        },
        // 4: devices of a project in a tree of groups, their tags, and device templates.
        {
            QStringLiteral("CREATE TABLE device_groups (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " project_id TEXT NOT NULL REFERENCES projects(project_id) ON DELETE CASCADE"
                           " ON UPDATE CASCADE, name TEXT NOT NULL, description TEXT NOT NULL DEFAULT '',"
                           " parent_id INTEGER REFERENCES device_groups(id) ON DELETE CASCADE,"
                           " created_at INTEGER, updated_at INTEGER)"),
            QStringLiteral("CREATE INDEX device_groups_project ON device_groups(project_id, parent_id)"),
            QStringLiteral("CREATE TABLE device_templates (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " name TEXT NOT NULL, device_type TEXT NOT NULL DEFAULT '', driver TEXT NOT NULL DEFAULT '',"
                           " industry TEXT NOT NULL DEFAULT '', category TEXT NOT NULL DEFAULT '',"
                           " description TEXT NOT NULL DEFAULT '', version INTEGER NOT NULL DEFAULT 1,"
                           " status TEXT NOT NULL DEFAULT 'draft', tags TEXT NOT NULL DEFAULT '[]',"
                           " created_at INTEGER, updated_at INTEGER)"),
            QStringLiteral("CREATE TABLE devices (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " project_id TEXT NOT NULL REFERENCES projects(project_id) ON DELETE CASCADE"
                           " ON UPDATE CASCADE, device_code TEXT NOT NULL, device_name TEXT NOT NULL,"
                           " name_alias TEXT NOT NULL DEFAULT '', description TEXT NOT NULL DEFAULT '',"
                           " type TEXT NOT NULL DEFAULT '', driver TEXT NOT NULL,"
                           " template_id INTEGER REFERENCES device_templates(id) ON DELETE SET NULL,"
                           " template_version INTEGER, template_applied_at INTEGER,"
                           " group_id INTEGER REFERENCES device_groups(id) ON DELETE CASCADE,"
                           " scan_rate INTEGER NOT NULL DEFAULT 1000, offline_period INTEGER NOT NULL DEFAULT 30000,"
                           " connection TEXT NOT NULL DEFAULT '{}', enabled INTEGER NOT NULL DEFAULT 1,"
                           " created_at INTEGER, updated_at INTEGER, updated_by TEXT NOT NULL DEFAULT '',"
                           " UNIQUE (project_id, device_code))"),
            QStringLiteral("CREATE INDEX devices_group ON devices(group_id)"),
            QStringLiteral("CREATE INDEX devices_template ON devices(template_id)"),
            // Tag ids are what pages bind to and the live channel subscribes: unique server-wide.
            QStringLiteral("CREATE TABLE device_tags (id TEXT PRIMARY KEY,"
                           " device_id INTEGER NOT NULL REFERENCES devices(id) ON DELETE CASCADE,"
                           " name TEXT NOT NULL, address TEXT NOT NULL DEFAULT '',"
                           " data_type TEXT NOT NULL DEFAULT 'float', unit TEXT NOT NULL DEFAULT '',"
                           " decimal_places INTEGER NOT NULL DEFAULT 2, writable INTEGER NOT NULL DEFAULT 0,"
                           " description TEXT NOT NULL DEFAULT '', simulation TEXT NOT NULL DEFAULT '{}',"
                           " sort_order INTEGER NOT NULL DEFAULT 0, created_at INTEGER, updated_at INTEGER,"
                           " UNIQUE (device_id, name))"),
        },
    };
    // The list is built on the first call and lives until the program ends, so callers may keep
    // the reference. Its length is the newest schema version: four steps lead to version 4. The
    // numbers in the comments above name the version a step reaches, one more than its index, so a
    // database at version 2 still needs the entries at indexes 2 and 3. A new step runs against
    // tables that may already hold rows; in SQLite, for instance, a NOT NULL column added by ALTER
    // TABLE needs a default that is not NULL.
    return steps;
}

} // namespace velmora::server
