/*
 * Shows the carousel's state as a bar and turns clicks into signals. State comes in through
 * setState(), which keeps a copy, passes it to the page dots and rewrites the texts; clicks go out
 * as play, pause, previous, next and goTo. The bar never changes its own state on a click, so its
 * look follows only when the receiver answers with a new setState().
 */
#include "preview/carousel/carousel_controls.h"

#include "core/i18n/message_catalog.h"
#include "preview/carousel/carousel_indicator.h"
#include "preview/carousel/carousel_time_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace velmora {
namespace {

// Without a focus policy, a click on the bar leaves the keyboard focus where it was.
QToolButton *barButton(const QString &glyph, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(glyph);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    return button;
}

} // namespace

CarouselControls::CarouselControls(QWidget *parent)
    : QFrame(parent), m_playPause(barButton(QStringLiteral("▶"), this)),
      m_previous(barButton(QStringLiteral("◀"), this)), m_next(barButton(QStringLiteral("▶"), this)),
      m_indicator(new CarouselIndicator(this)), m_position(new QLabel(this)), m_remaining(new QLabel(this))
{
    // The style sheet below selects by this name, so the two must change together.
    setObjectName(QStringLiteral("carouselControls"));
    // Clicks on the bar never reach the canvas under it.
    setAttribute(Qt::WA_NoMousePropagation);
    setStyleSheet(QStringLiteral("#carouselControls { background: rgba(0,0,0,150); border-radius: 16px; }"
                                 "#carouselControls QLabel { color: white; background: transparent; }"
                                 "#carouselControls QToolButton { color: white; background: transparent; border: none;"
                                 " padding: 2px 6px; font-size: 15px; }"
                                 "#carouselControls QToolButton:hover { background: rgba(255,255,255,40); }"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 4, 12, 4);
    layout->setSpacing(8);
    // This order is the order on screen. The list type is spelled out because the parts have
    // different pointer types, from which no common type would be deduced.
    for (QWidget *part : std::initializer_list<QWidget *>{m_playPause, m_previous, m_indicator, m_next, m_position,
                                                          m_remaining})
        layout->addWidget(part);

    // One button serves both actions; playing() is asked at the moment of the click, so the last
    // state set decides which signal goes out.
    connect(m_playPause, &QToolButton::clicked, this, [this] {
        if (playing())
            emit pause();
        else
            emit play();
    });
    connect(m_previous, &QToolButton::clicked, this, &CarouselControls::previous);
    connect(m_next, &QToolButton::clicked, this, &CarouselControls::next);
    connect(m_indicator, &CarouselIndicator::goTo, this, &CarouselControls::goTo);
    // A language change rewrites the texts from the stored state, without waiting for the next
    // setState().
    connect(&MessageCatalog::instance(), &MessageCatalog::localeChanged, this, &CarouselControls::refreshTexts);
    refreshTexts();
}

void CarouselControls::setState(const CarouselState &state, qint64 intervalMs)
{
    // Both members are stored before refreshTexts(), which reads them through playing(),
    // positionText() and remainingText().
    m_state = state;
    m_intervalMs = intervalMs;
    m_indicator->setState(state);
    refreshTexts();
}

QString CarouselControls::positionText() const
{
    const int total = int(m_state.carouselPages.size());
    // The index counts from 0 and the text from 1: index 0 of 3 pages shows 1 and 3. Without pages
    // both numbers are 0.
    const int current = total == 0 ? 0 : m_state.currentIndex + 1;
    return MessageCatalog::instance().translate(
        QStringLiteral("carousel.pagePosition"),
        {{QStringLiteral("current"), QString::number(current)}, {QStringLiteral("total"), QString::number(total)}});
}

QString CarouselControls::remainingText() const
{
    return formatRemainingTime(m_intervalMs, m_state.elapsedTime);
}

// Derives every text and tooltip from m_state and m_intervalMs, so it can be called at any time
// and repeated without harm.
void CarouselControls::refreshTexts()
{
    m_playPause->setText(playing() ? QStringLiteral("⏸") : QStringLiteral("▶"));
    m_playPause->setToolTip(msg(playing() ? QStringLiteral("carousel.pause") : QStringLiteral("carousel.play")));
    m_previous->setToolTip(msg(QStringLiteral("carousel.previous")));
    m_next->setToolTip(msg(QStringLiteral("carousel.next")));
    m_position->setText(positionText());
    m_remaining->setText(remainingText());
}

} // namespace velmora
