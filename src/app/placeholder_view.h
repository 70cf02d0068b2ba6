#pragma once

#include "app/route_table.h"

#include <QWidget>

class QLabel;

namespace velmora {

// What a route shows until its area registers a view.
class PlaceholderView : public QWidget
{
    Q_OBJECT
public:
    PlaceholderView(const RouteMatch &route, QWidget *parent = nullptr);

    QString title() const { return m_title; }

    // The route's title in the current language.
    static QString titleFor(const RouteMatch &route);

private:
    void retranslate();

    RouteMatch m_route;
    QString m_title;
    QLabel *m_titleLabel;
    QLabel *m_noteLabel;
};

} // namespace velmora
