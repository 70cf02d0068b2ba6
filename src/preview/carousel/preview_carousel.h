#pragma once

#include "core/base/clock.h"
#include "preview/carousel/carousel_manager.h"
#include "preview/carousel/page_transition.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace velmora {

class CarouselControls;
class CarouselIndicator;
class CarouselSettingsPanel;

// The carousel of one preview canvas: owns the manager, lays its controls and
// page indicator over the bottom and top of `overlayParent`, plays the page
// transition and opens the settings. The canvas talks to this class only.
class PreviewCarousel : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 STATE_REFRESH_MS = 100;

    using PageSwitch = std::function<void(const QString &pageId)>;
    // Draws the outgoing page with the given opacity and offset; without one,
    // pages switch at once.
    using TransitionPainter = PageTransition::FrameCallback;

    PreviewCarousel(QWidget *overlayParent, const QList<CarouselPageRef> &pages, const CarouselConfig &config,
                    PageSwitch pageSwitch, Clock &clock, FrameScheduler &frames, TransitionPainter painter = {},
                    QObject *parent = nullptr);
    ~PreviewCarousel() override;

    // A configuration from the preview view (the project's): it replaces the
    // current one as if the carousel had started with it, unless it already runs.
    void setConfig(const CarouselConfig &config);
    // The canvas's pages changed: the carousel list follows, keeping the page shown.
    void setPages(const QList<CarouselPageRef> &pages);
    // The canvas shows `pageId` by other means (a page link): the carousel goes on from there.
    void showingPage(const QString &pageId);
    void openSettings();

    CarouselManager &manager() { return *m_manager; }
    CarouselControls *controls() const { return m_controls; }
    CarouselIndicator *indicator() const { return m_indicator; }
    CarouselSettingsPanel *settingsPanel() const { return m_settings; }

signals:
    // The user saved new settings; the view stores them with the project.
    void configSaved(const QJsonObject &config);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createManager(const CarouselConfig &config);
    void applyConfig(const CarouselConfig &config);
    void saveSettings(const CarouselConfig &config);
    void requestSwitch(const QString &pageId);
    void showPage(const QString &pageId);
    void pauseByUser();
    void refreshViews();
    void layoutOverlays();

    QPointer<QWidget> m_overlayParent;
    QList<CarouselPageRef> m_pages;
    PageSwitch m_pageSwitch;
    TransitionPainter m_painter;
    Clock &m_clock;
    FrameScheduler &m_frames;
    QString m_shownPageId;
    std::unique_ptr<CarouselManager> m_manager;
    PageTransition m_transition;
    bool m_resumeAfterTransition = false;
    SingleTimer m_refresh;
    // Children of the overlay parent, which may be gone before this carousel.
    QPointer<CarouselControls> m_controls;
    QPointer<CarouselIndicator> m_indicator;
    QPointer<CarouselSettingsPanel> m_settings;
};

} // namespace velmora
