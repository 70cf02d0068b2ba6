#pragma once

#include "core/animation/frame_clock.h"
#include "core/graphics/base_graphic.h"
#include "preview/carousel/carousel_manager.h"
#include "preview/preview_fit.h"
#include "preview/zero_size_retry.h"
#include "runtime/behaviour/runtime_action_executor.h"

#include <QImage>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class BackgroundImageLoader;
class BasePage;
class Clock;
class ErrorService;
class GraphicFactory;
class GraphicStore;
class ImageFetcher;
class PageRuntime;
class PageStore;
class PreviewCarousel;
class PreviewControlBar;
class PreviewSurface;
class RuntimeTextField;
class TimeDisplayTicker;
class SelectionStore;
class TimerEnvironment;
struct PageChange;

// A page of the preview's list, as the carousel sees it.
struct PreviewPageEntry
{
    QString id;
    QString name;
};

struct PreviewCanvasServices
{
    Clock *clock = nullptr;             // the process clock when null
    TimerEnvironment *timers = nullptr; // the canvas makes one when null
    ErrorService *errors = nullptr;
    RuntimeActionServices actions; // `openPage` is the canvas's own
    // Background pictures: fetched with the session's token from the server's API base.
    ImageFetcher *images = nullptr;
    QUrl apiBase;
    std::function<QString()> accessToken;
    QString projectId; // page-relative background pictures live under the project
    // A page the canvas does not hold (or holds only as an outline): the
    // save service, the hand-off, then the server; nullopt when none has it.
    std::function<void(const QString &idOrName, std::function<void(std::optional<QJsonObject>)> found)> findPage;
    preview::ZeroSizeRetry::Schedule retrySchedule; // zero-size retries; timers when empty
};

// The preview canvas: shows the current page of its own page store read-only
// with the page's behaviour running (from show to hide), fitted to its area,
// with an optional control bar (device, fit badge, zoom, reset) that also
// enables panning and Ctrl+wheel zoom. Clicks follow page links and reach the
// page's event handlers; scripts move, show, hide and turn graphics.
//
// Carousel hooks: pageEntries() lists the pages (id and name, store order),
// showPage(id) switches, capturePicture() and setOutgoingPicture() paint the
// outgoing page of a transition with an opacity and a horizontal offset, and
// carouselConfigChanged() reports a configuration saved on the canvas. The
// carousel itself (PreviewCarousel) lives while the canvas is shown.
class PreviewCanvas : public QWidget
{
    Q_OBJECT
public:
    PreviewCanvas(const GraphicFactory &factory, PreviewCanvasServices services, QWidget *parent = nullptr);
    ~PreviewCanvas() override;

    PageStore &pages() { return *m_pages; }
    GraphicStore &graphics() { return *m_graphics; }
    BasePage *currentPage() const;
    PageRuntime *runtime() const { return m_runtime.get(); }
    PreviewSurface &surface() { return *m_surface; }

    // Replaces the pages; `currentId` (else the first) is shown.
    void setPages(std::vector<std::unique_ptr<BasePage>> pages, const QString &currentId = {});
    // Pages known by id and name only (the project's other pages): read when first shown, so a
    // carousel of "all pages" turns through the whole project.
    void addPageEntries(const QList<PreviewPageEntry> &entries);
    QList<PreviewPageEntry> pageEntries() const;
    // By id, else by name; a page missing here (or without graphics) is looked
    // up through `findPage`; when nothing has it the current page stays.
    void showPage(const QString &idOrName);
    // Reloads the current page from `record` when given, forgets the
    // background picture and its failures, and draws everything again.
    void refreshPage(const std::optional<QJsonObject> &record = {});

    // Fitting and zoom.
    void setShowControls(bool show);
    bool showsControls() const { return m_showControls; }
    void setFitModeProperty(const QString &mode);
    // The user's choice from the context menu; empty goes back to the page's mode.
    void setLocalFitMode(const QString &mode);
    QString fitMode() const;
    QString resolvedFitMode() const { return m_fit.resolvedMode; }
    double zoomPercent() const { return m_fit.zoom * 100; }
    void setDevice(const QString &deviceId);
    QString device() const { return m_device; }
    void applyAutoFit();
    void applyZoom(double percent);
    // The area was resized: measured again, with retries while it has no size.
    void measure();

    // Carousel transitions.
    QImage capturePicture();
    void setOutgoingPicture(const QImage &picture, double opacity, double offsetX);
    QJsonObject carouselConfig() const { return m_carouselConfig; }
    // The project's configuration; the running carousel takes it over.
    void setCarouselConfig(const QJsonObject &config);
    PreviewCarousel *carousel() const { return m_carousel.get(); }
    // A configuration saved on the canvas: kept and reported.
    void saveCarouselConfig(const QJsonObject &config);
    // What the context menu's "Carousel Settings" opens; none while the canvas is not shown.
    std::function<void()> carouselSettingsOpener() const;

    // Bound values and quality changed on these graphics.
    void graphicsChanged(const QStringList &graphicIds);
    // Every graphic's theme-changed notification.
    void notifyThemeChanged(const QString &themeName);

signals:
    // A page became current and is shown (the first one included).
    void pageShown(velmora::BasePage *page);
    void carouselConfigChanged(const QJsonObject &config);
    void contextMenuRequested(const QPoint &globalPos);
    void fitChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void mount();
    void unmount();
    void switchTo(BasePage &page);
    void bindPage(BasePage &page);
    void startRuntime();
    void stopRuntime();
    void followChange(const PageChange &change);
    void onPageClicked(const QPointF &pagePoint);
    // A form graphic's answer to a click: a check box flips, an input opens its text field.
    bool takeRuntimeInput(const GraphicPtr &graphic);
    void onPageHovered(std::optional<QPointF> pagePoint);
    // The topmost visible graphic at a page point.
    GraphicPtr graphicAt(const QPointF &pagePoint);
    void applyScriptChange(const QString &graphicId, const QVariantMap &props);
    void adoptFound(const QString &idOrName, const std::optional<QJsonObject> &document);
    void applyFit(const preview::FitResult &fit);
    QString backgroundPath(const BasePage &page) const;
    QList<CarouselPageRef> carouselPages() const;
    void startCarousel();

    const GraphicFactory &m_factory;
    PreviewCanvasServices m_services;
    std::unique_ptr<TimerEnvironment> m_ownTimers;
    FrameClock m_frames;
    std::unique_ptr<PageStore> m_pages;
    std::unique_ptr<SelectionStore> m_selections;
    std::unique_ptr<GraphicStore> m_graphics;
    std::unique_ptr<BackgroundImageLoader> m_background;
    std::unique_ptr<PageRuntime> m_runtime;
    std::unique_ptr<TimeDisplayTicker> m_timeTicker;
    RuntimeTextField *m_textField = nullptr;
    QPointer<BasePage> m_shown;
    QString m_hovered;
    QMetaObject::Connection m_pageConnection;
    PreviewSurface *m_surface;
    PreviewControlBar *m_bar;
    preview::ZeroSizeRetry m_retry;
    preview::FitResult m_fit;
    QSizeF m_container;
    QString m_fitModeProperty = QStringLiteral("auto");
    QString m_localFitMode;
    QString m_device = QStringLiteral("custom");
    bool m_showControls = true;
    bool m_mounted = false;
    QJsonObject m_carouselConfig;
    std::unique_ptr<PreviewCarousel> m_carousel;
    QImage m_outgoing; // the page leaving during a carousel transition
};

} // namespace velmora
