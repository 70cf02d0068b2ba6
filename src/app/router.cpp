/*
 * Takes a path through table redirects and then the guards, and finally makes it the current
 * route. Each guard answers through a callback, at once or later, and its decision continues the
 * chain, restarts it at another path or ends it. A serial number ties the steps of one navigation
 * together, so answers belonging to an older one are dropped.
 */
#include "app/router.h"

#include <QPointer>

namespace velmora {

Router::Router(std::shared_ptr<const RouteTable> table, QObject *parent) : QObject(parent), m_table(std::move(table)) {}

void Router::addGuard(NavigationGuard *guard)
{
    m_guards.push_back(guard);
}

void Router::navigate(const QString &fullPath)
{
    m_navigating = true;
    resolve(fullPath, ++m_serial, 0);
}

void Router::resolve(QString fullPath, quint64 serial, int redirects)
{
    RouteMatch to = m_table->match(fullPath);
    while (to.record && !to.record->redirect.isEmpty()) {
        // Table and guard redirects share this count: 16 are followed and the 17th fails.
        if (++redirects > MAX_REDIRECTS) {
            fail(fullPath, QStringLiteral("too many redirects"), serial);
            return;
        }
        // The target replaces the whole match, so the query of the original path is not carried
        // over.
        to = m_table->match(to.record->redirect);
    }
    // Needed for guard redirects, which raise the count without entering the loop above.
    if (redirects > MAX_REDIRECTS) {
        fail(fullPath, QStringLiteral("too many redirects"), serial);
        return;
    }
    runGuard(to, serial, 0, redirects);
}

void Router::runGuard(const RouteMatch &to, quint64 serial, std::size_t index, int redirects)
{
    if (index == m_guards.size()) {
        commit(to, serial);
        return;
    }
    QPointer<Router> self(this);
    m_guards[index]->check(to, [self, to, serial, index, redirects](GuardDecision decision) {
        // The pointer test must come first, since the serial is read through it.
        if (!self || serial != self->m_serial)
            return; // superseded by a newer navigation, or the window is gone
        switch (decision.kind) {
        case GuardDecision::Kind::Proceed:
            self->runGuard(to, serial, index + 1, redirects);
            break;
        case GuardDecision::Kind::Redirect:
            self->resolve(decision.target, serial, redirects + 1);
            break;
        case GuardDecision::Kind::Abort:
            // The current route stays as it was, and no signal is sent.
            self->m_navigating = false;
            break;
        }
    });
}

void Router::commit(const RouteMatch &to, quint64 serial)
{
    if (serial != m_serial)
        return;
    // Stored before the signal, so slots that ask the router already see the new route.
    m_current = to;
    m_navigating = false;
    emit navigated(m_current);
}

void Router::fail(const QString &target, const QString &reason, quint64 serial)
{
    if (serial != m_serial)
        return;
    m_navigating = false;
    qWarning().noquote() << "[Router] navigation to" << target << "failed:" << reason;
    emit navigationFailed(target, reason);
}

QString documentTitleFor(const QString &path)
{
    // The slash in the prefix keeps a path like "/systems" from counting as the console.
    if (path == QLatin1String("/system") || path.startsWith(QLatin1String("/system/")))
        return QStringLiteral("XQ-DATA");
    return QStringLiteral("XQ-SCADA Editor");
}

} // namespace velmora
