#pragma once

#include "app/navigation_guard.h"
#include "app/route_table.h"

#include <QObject>

#include <memory>
#include <vector>

namespace velmora {

// A window's router: resolves a path against the route table, follows route
// redirects, runs the guards one after another and then commits. A newer
// navigation supersedes one still waiting on a guard.
class Router : public QObject
{
    Q_OBJECT
public:
    // Guards redirecting in a circle stop here instead of hanging the window.
    static constexpr int MAX_REDIRECTS = 16;

    explicit Router(std::shared_ptr<const RouteTable> table, QObject *parent = nullptr);

    // Guards run in the order added; the router doesn't own them.
    void addGuard(NavigationGuard *guard);

    void navigate(const QString &fullPath);

    bool hasRoute() const { return m_current.record != nullptr; }
    const RouteMatch &currentRoute() const { return m_current; }
    bool isNavigating() const { return m_navigating; }
    const RouteTable &table() const { return *m_table; }

signals:
    void navigated(const velmora::RouteMatch &route);
    void navigationFailed(const QString &target, const QString &reason);

private:
    void resolve(QString fullPath, quint64 serial, int redirects);
    void runGuard(const RouteMatch &to, quint64 serial, std::size_t index, int redirects);
    void commit(const RouteMatch &to, quint64 serial);
    void fail(const QString &target, const QString &reason, quint64 serial);

    std::shared_ptr<const RouteTable> m_table;
    std::vector<NavigationGuard *> m_guards;
    RouteMatch m_current;
    quint64 m_serial = 0;
    bool m_navigating = false;
};

// "XQ-DATA" on the console, "XQ-SCADA Editor" elsewhere.
QString documentTitleFor(const QString &path);

} // namespace velmora
