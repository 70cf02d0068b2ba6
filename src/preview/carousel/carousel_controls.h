/*
 * Declares the control bar, which holds a copy of the last carousel state and has no link to the
 * manager itself. The owner connects the signals and feeds each new state back through setState().
 */
#pragma once

#include "preview/carousel/carousel_manager.h"

#include <QFrame>

class QLabel;
class QToolButton;

namespace velmora {

class CarouselIndicator;

// The bar over the running page: play/pause, previous, the page dots, next,
// the position and the time left on this page.
class CarouselControls : public QFrame
{
    Q_OBJECT
public:
    static constexpr qint64 DEFAULT_INTERVAL_MS = 30000;

    explicit CarouselControls(QWidget *parent = nullptr);

    // Leaving out intervalMs resets the interval to the default instead of keeping the last one,
    // which changes the remaining time shown.
    void setState(const CarouselState &state, qint64 intervalMs = DEFAULT_INTERVAL_MS);

    QToolButton *playPauseButton() const { return m_playPause; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    CarouselIndicator *indicator() const { return m_indicator; }
    QString positionText() const;
    QString remainingText() const;

signals:
    void play();
    void pause();
    void previous();
    void next();
    // The index counts within the carousel's own pages, not the project's.
    void goTo(int index);

private:
    // A paused carousel still counts as running, so both flags are needed.
    bool playing() const { return m_state.isRunning && !m_state.isPaused; }
    void refreshTexts();

    QToolButton *m_playPause;
    QToolButton *m_previous;
    QToolButton *m_next;
    CarouselIndicator *m_indicator;
    QLabel *m_position;
    QLabel *m_remaining;
    CarouselState m_state;
    qint64 m_intervalMs = DEFAULT_INTERVAL_MS;
};

} // namespace velmora
