#pragma once

#include "app/route_table.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace velmora {

class RouteLayout;
class WindowContext;

// Shows the view of the window's current route: the registered view, inside
// its layout when the route belongs to one, else a titled placeholder. The
// previous view is destroyed so it releases its connections and timers.
class RouterView : public QWidget
{
    Q_OBJECT
public:
    explicit RouterView(WindowContext &context, QWidget *parent = nullptr);

    QWidget *currentView() const { return m_view; }

signals:
    void viewShown(QWidget *view);

private:
    void show(const RouteMatch &route);
    QWidget *createView(const RouteMatch &route, QWidget *parent);

    WindowContext &m_context;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_view;
    QPointer<RouteLayout> m_routeLayout;
    QString m_routeLayoutId;
};

} // namespace velmora
