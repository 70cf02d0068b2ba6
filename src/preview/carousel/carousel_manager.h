#pragma once

#include "core/base/clock.h"
#include "preview/carousel/carousel_config.h"

#include <QList>
#include <QObject>

#include <functional>

namespace velmora {

class FrameScheduler;

// A page that can take part: the page store's id and name.
struct CarouselPageRef
{
    QString id;
    QString name;
};

// An entry of the carousel list; `index` is its position in the page list.
struct CarouselPage
{
    QString id;
    QString name;
    int index = 0;
    bool operator==(const CarouselPage &) const = default;
};

struct CarouselState
{
    bool isRunning = false;
    bool isPaused = false;
    int currentIndex = 0;   // position in carouselPages
    qint64 elapsedTime = 0; // ms since the last switch, at most the interval
    QList<CarouselPage> carouselPages;
};

// Rotates the preview's pages: holds the pages taking part, the position and
// the timing, and asks its owner to show a page. Widget-free; time comes from
// the injected clock and the window's frame clock.
class CarouselManager : public QObject
{
    Q_OBJECT
public:
    using PageSwitch = std::function<void(const QString &pageId)>;

    CarouselManager(const CarouselConfig &config, PageSwitch pageSwitch, Clock &clock, FrameScheduler &frames,
                    QObject *parent = nullptr);
    ~CarouselManager() override;

    // The pages (in their order) named by `pageIds`, or all of them when it is empty.
    void buildCarouselPages(const QList<CarouselPageRef> &pages);

    void start();
    void stop();
    void pause();
    void resume();
    void play();
    void previous();
    void next();
    void goTo(int index);
    void updateConfig(const QJsonObject &changes);
    // Points at the page shown by other means (a page link) without switching.
    void followShownPage(const QString &pageId);

    CarouselState getState() const;
    CarouselConfig getConfig() const { return m_config; }
    void destroy() { stop(); }

signals:
    // Running, paused, position or list changed (not the elapsed time).
    void stateChanged();

private:
    void performSwitch();
    void startTicking();
    void onTick();
    void trackProgress();
    void cancelProgress();
    void setPaused(bool paused);

    CarouselConfig m_config;
    PageSwitch m_pageSwitch;
    Clock &m_clock;
    FrameScheduler &m_frames;
    SingleTimer m_tickTimer;
    int m_progressFrame = 0;
    bool m_isRunning = false;
    bool m_isPaused = false;
    int m_currentIndex = 0;
    qint64 m_elapsedTime = 0;
    qint64 m_lastSwitchMs = 0; // monotonic
    QList<CarouselPage> m_pages;
};

} // namespace velmora
