#pragma once

#include "preview/carousel/carousel_manager.h"

#include <QWidget>

class QHBoxLayout;
class QPushButton;

namespace velmora {

// One dot per carousel page: the current one active, earlier ones passed, the
// page name as tooltip; a click asks to go to that page.
class CarouselIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit CarouselIndicator(QWidget *parent = nullptr);

    void setState(const CarouselState &state);
    QList<QPushButton *> dots() const { return m_dots; }

signals:
    void goTo(int index);

private:
    void rebuildDots(const QList<CarouselPage> &pages);

    QHBoxLayout *m_layout;
    QList<QPushButton *> m_dots;
    QList<CarouselPage> m_pages;
};

// "active", "passed" or "upcoming": the dot's look for `dotIndex` at `currentIndex`.
QString dotStateName(int dotIndex, int currentIndex);

} // namespace velmora
