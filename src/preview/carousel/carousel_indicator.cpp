/*
 * Keeps a row of dots in step with the carousel state. setState() rebuilds the buttons only when
 * the page list differs and otherwise restyles just the dots whose look changed, so frequent calls
 * stay cheap. The look is stored as a dynamic property that the style sheet selects on, and a
 * click on a dot emits its index.
 */
#include "preview/carousel/carousel_indicator.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>

namespace velmora {
namespace {

// The radius of 5px in the style sheet is half of this and makes the dots round.
constexpr int DOT_SIZE = 10;
// The style sheet selects on this property name as well.
constexpr char DOT_STATE[] = "dotState";

} // namespace

// With page 2 current, dots 0 and 1 are passed, 2 is active and 3 is upcoming.
QString dotStateName(int dotIndex, int currentIndex)
{
    if (dotIndex == currentIndex)
        return QStringLiteral("active");
    return dotIndex < currentIndex ? QStringLiteral("passed") : QStringLiteral("upcoming");
}

CarouselIndicator::CarouselIndicator(QWidget *parent) : QWidget(parent), m_layout(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("carouselIndicator"));
    // Clicks between the dots stay here instead of reaching the page below.
    setAttribute(Qt::WA_NoMousePropagation);
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(6);
    setStyleSheet(QStringLiteral(
        "QPushButton { border: none; border-radius: 5px; background: rgba(255,255,255,90); }"
        "QPushButton[dotState=\"passed\"] { background: rgba(255,255,255,170); }"
        "QPushButton[dotState=\"active\"] { background: #409EFF; }"));
}

void CarouselIndicator::setState(const CarouselState &state)
{
    if (state.carouselPages != m_pages)
        rebuildDots(state.carouselPages);
    for (int i = 0; i < m_dots.size(); ++i) {
        QPushButton *dot = m_dots.at(i);
        const QString look = dotStateName(i, state.currentIndex);
        // A new dot has no such property yet and reads as an empty string, so it always gets its
        // first look here.
        if (dot->property(DOT_STATE).toString() == look)
            continue;
        dot->setProperty(DOT_STATE, look);
        // Qt does not re-evaluate property selectors when a property changes; unpolish and polish
        // make it apply the matching rule.
        dot->style()->unpolish(dot);
        dot->style()->polish(dot);
    }
}

void CarouselIndicator::rebuildDots(const QList<CarouselPage> &pages)
{
    qDeleteAll(m_dots);
    m_dots.clear();
    m_pages = pages;
    for (int i = 0; i < pages.size(); ++i) {
        auto *dot = new QPushButton(this);
        dot->setFixedSize(DOT_SIZE, DOT_SIZE);
        dot->setCursor(Qt::PointingHandCursor);
        dot->setFocusPolicy(Qt::NoFocus);
        dot->setToolTip(pages.at(i).name);
        // The captured index stays right because any change of the list recreates all dots.
        connect(dot, &QPushButton::clicked, this, [this, i] { emit goTo(i); });
        m_layout->addWidget(dot);
        m_dots.append(dot);
    }
}

} // namespace velmora
