#pragma once

#include "app/product_mode.h"

#include <QMap>
#include <QString>

#include <optional>
#include <vector>

namespace velmora {

// One entry of the flattened route table. Children carry their full path and
// the flags they inherit from their parent.
struct RouteRecord
{
    QString path;     // pattern, ":name" marks a parameter
    QString name;     // empty for unnamed routes
    QString view;     // the view's name ("ProjectListView", "login", "editor", ...)
    QString redirect; // set when the route only redirects
    QString layout;   // "system" for console children, empty otherwise
    QString titleKey; // message key of the title
    QString title;    // the en-US title
    bool guest = false;
    bool requiresAuth = false;
    bool catchAll = false;
};

struct RouteMatch
{
    const RouteRecord *record = nullptr;
    QString path;                  // the matched path, without query
    QString query;                 // text after "?", without it
    QMap<QString, QString> params; // percent-decoded

    QString fullPath() const { return query.isEmpty() ? path : path + QLatin1Char('?') + query; }
    QString queryValue(const QString &key) const;
    QString name() const { return record ? record->name : QString(); }
};

class RouteTable
{
public:
    explicit RouteTable(ProductMode mode);

    const std::vector<RouteRecord> &routes() const { return m_routes; }
    const RouteRecord *findByName(const QString &name) const;

    // Exact, case-sensitive matching: "/system/USERS" and "/system/users/" match
    // no console route and fall to the catch-all.
    RouteMatch match(const QString &fullPath) const;

private:
    std::vector<RouteRecord> m_routes;
};

} // namespace velmora
