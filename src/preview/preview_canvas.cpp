/*
 * Runs a page preview: a private page store supplies the current page, a surface draws it and a
 * runtime plays its behaviour. Show and hide events drive mount and unmount, which start and stop
 * the runtime, the carousel, the time ticker and the script handler. Page switches, whether from a
 * link, the carousel or a looked-up document, meet in switchTo, which stops the old runtime before
 * it binds the new page. Page edits come back through followChange as redraws, while size, device
 * and mode changes end in applyFit, which passes zoom and pan to the surface and the bar.
 */
#include "preview/preview_canvas.h"

#include "core/base/qt_clock.h"
#include "core/draw/base_plugin.h"
#include "core/draw/time_display_ticker.h"
#include "core/page/base_page.h"
#include "core/page/page_change.h"
#include "document/page_background.h"
#include "editor/canvas/background_image_loader.h"
#include "preview/carousel/carousel_config.h"
#include "preview/carousel/carousel_controls.h"
#include "preview/carousel/carousel_indicator.h"
#include "preview/carousel/carousel_settings_panel.h"
#include "preview/carousel/preview_carousel.h"
#include "preview/preview_control_bar.h"
#include "preview/preview_pages.h"
#include "preview/preview_surface.h"
#include "preview/runtime_text_field.h"
#include "runtime/behaviour/page_runtime.h"
#include "runtime/behaviour/timer_environment.h"
#include "runtime/js/js_engine.h"
#include "runtime/script/script_engine.h"
#include "stores/graphic_store.h"
#include "stores/page_store.h"
#include "stores/selection_store.h"

#include <QContextMenuEvent>
#include <QDebug>
#include <QDesktopServices>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

Clock &clockOf(const PreviewCanvasServices &services)
{
    return services.clock ? *services.clock : QtClock::shared();
}

// Accepts numeric variants only. QVariant would turn the text "12" into 12.0, but
// applyScriptChange must not take text for a position or an angle.
bool isNumber(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// One slot shared by all canvases. The QPointer becomes null when its canvas is destroyed, so the
// script handler then finds no target instead of a dangling pointer.
QPointer<PreviewCanvas> &scriptTarget()
{
    static QPointer<PreviewCanvas> target;
    return target;
}

bool isWebAddress(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

// Members are initialised in the order the class declares them: m_frames reads m_services, and the
// selection and graphic stores are built on m_pages, so those declarations must keep their order.
PreviewCanvas::PreviewCanvas(const GraphicFactory &factory, PreviewCanvasServices services, QWidget *parent) :
    QWidget(parent),
    m_factory(factory),
    m_services(std::move(services)),
    m_frames(clockOf(m_services)),
    m_pages(std::make_unique<PageStore>(nullptr, factory)),
    m_selections(std::make_unique<SelectionStore>(*m_pages)),
    m_graphics(std::make_unique<GraphicStore>(*m_pages, *m_selections, factory)),
    m_retry(this, m_services.retrySchedule)
{
    // m_ownTimers owns the environment made here, and m_services.timers then points to it, so
    // startRuntime need not tell a supplied one from an own one.
    if (!m_services.timers) {
        ScriptApiServices api;
        api.engine = &JsEngine::shared();
        api.clock = &clockOf(m_services);
        m_ownTimers = std::make_unique<TimerEnvironment>(JsEngine::shared(), std::move(api));
        m_services.timers = m_ownTimers.get();
    }
    m_pages->setPageMode(QStringLiteral("preview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new PreviewControlBar(this);
    m_surface = new PreviewSurface(this);
    layout->addWidget(m_bar);
    layout->addWidget(m_surface, 1);
    m_surface->setInteractive(true);
    // The page is looked up on each call, so the renderer follows a page switch without being
    // given a new source; with no current page it gets an empty list.
    m_surface->renderer().setGraphicsSource([this] {
        const BasePage *page = currentPage();
        return page ? page->graphics() : std::vector<GraphicPtr>{};
    });
    // Without an image fetcher m_background stays null, which is why bindPage and refreshPage test
    // it.
    if (m_services.images) {
        m_background = std::make_unique<BackgroundImageLoader>(*m_services.images, m_services.apiBase,
                                                               m_services.accessToken);
        m_background->onLoaded = [this] { m_surface->requestDraw(); };
        m_surface->renderer().setBackgroundImageLoader(m_background.get());
    }
    m_textField = new RuntimeTextField(m_surface);
    m_timeTicker = std::make_unique<TimeDisplayTicker>(
        clockOf(m_services),
        [this] {
            const BasePage *page = currentPage();
            return page ? page->graphics() : std::vector<GraphicPtr>{};
        },
        [this](const QRectF &pageRect) { m_surface->requestDraw(pageRect); });
    connect(m_surface, &PreviewSurface::resized, this, &PreviewCanvas::measure);
    connect(m_surface, &PreviewSurface::pageClicked, this, &PreviewCanvas::onPageClicked);
    connect(m_surface, &PreviewSurface::pageHovered, this, &PreviewCanvas::onPageHovered);
    // A double click reaches the event handlers only; links and form input belong to
    // onPageClicked.
    connect(m_surface, &PreviewSurface::pageDoubleClicked, this, [this](const QPointF &point) {
        if (const GraphicPtr g = graphicAt(point); g && m_runtime)
            m_runtime->handlePointerEvent(g->id(), QStringLiteral("dblclick"));
    });
    connect(m_surface, &PreviewSurface::wheelZoom, this,
            [this](double factor) {
                // The factor is relative to the zoom in force: at 50 percent, a factor of 1.1 asks
                // for 55.
                if (m_fit.resolvedMode != QLatin1String("stretch"))
                    applyZoom(zoomPercent() * factor);
            });
    connect(m_bar, &PreviewControlBar::deviceChosen, this, &PreviewCanvas::setDevice);
    connect(m_bar, &PreviewControlBar::zoomRequested, this, &PreviewCanvas::applyZoom);
    connect(m_bar, &PreviewControlBar::resetRequested, this, &PreviewCanvas::applyAutoFit);
}

PreviewCanvas::~PreviewCanvas()
{
    // A hide caused by the QWidget destructor no longer reaches this class's hideEvent, so the
    // teardown is done here, while the members and child widgets still exist. It does nothing if
    // the canvas is already unmounted.
    unmount();
    m_carousel.reset();
    // The pages are destroyed after this body, together with m_pages; without the connection no
    // late change signal can call followChange on a half-destroyed canvas.
    disconnect(m_pageConnection);
}

BasePage *PreviewCanvas::currentPage() const
{
    return m_pages->currentPage();
}

void PreviewCanvas::setPages(std::vector<std::unique_ptr<BasePage>> pages, const QString &currentId)
{
    // An empty list is ignored and the present pages stay.
    if (pages.empty())
        return;
    // The runtime was built on a page that replacePages may destroy, so it has to end first. As it
    // is gone, switchTo starts a new one even if the page object is the same.
    stopRuntime();
    m_pages->replacePages(std::move(pages), currentId);
    if (BasePage *page = currentPage())
        switchTo(*page);
    if (m_carousel)
        m_carousel->setPages(carouselPages());
}

void PreviewCanvas::addPageEntries(const QList<PreviewPageEntry> &entries)
{
    bool added = false;
    for (const PreviewPageEntry &entry : entries) {
        // Pages appended earlier in this loop are found as well, so an entry listed twice is added
        // once.
        if (entry.id.isEmpty() || findPreviewPage(*m_pages, entry.id) || findPreviewPage(*m_pages, entry.name))
            continue;
        PreviewPageDefaults defaults;
        defaults.id = entry.id;
        defaults.name = entry.name.isEmpty() ? entry.id : entry.name;
        // The empty document leaves the page without graphics, and that is how showPage later
        // recognises an outline whose content must be looked up.
        added |= m_pages->appendPage(makePreviewPage(m_factory, {}, defaults)) != nullptr;
    }
    if (added && m_carousel)
        m_carousel->setPages(carouselPages());
}

QList<CarouselPageRef> PreviewCanvas::carouselPages() const
{
    QList<CarouselPageRef> refs;
    for (const PreviewPageEntry &entry : pageEntries())
        refs.append({entry.id, entry.name});
    return refs;
}

QList<PreviewPageEntry> PreviewCanvas::pageEntries() const
{
    QList<PreviewPageEntry> entries;
    for (const auto &page : m_pages->pages())
        entries.append({page->id(), page->name()});
    return entries;
}

void PreviewCanvas::showPage(const QString &idOrName)
{
    BasePage *target = findPreviewPage(*m_pages, idOrName);
    // A page with graphics is shown at once. An empty one may be an outline, so it is looked up
    // first if findPage is set; without findPage, adoptFound or this branch settles it with what
    // the store holds.
    if (target && (!target->graphics().empty() || !m_services.findPage)) {
        switchTo(*target);
        return;
    }
    if (!m_services.findPage) {
        adoptFound(idOrName, std::nullopt);
        return;
    }
    // The answer may come after the canvas is gone, so the callback holds a QPointer and does
    // nothing then.
    m_services.findPage(idOrName, [guard = QPointer(this), idOrName](std::optional<QJsonObject> document) {
        if (guard)
            guard->adoptFound(idOrName, document);
    });
}

void PreviewCanvas::adoptFound(const QString &idOrName, const std::optional<QJsonObject> &document)
{
    BasePage *existing = findPreviewPage(*m_pages, idOrName);
    if (!document) {
        // A held page that is simply empty is still shown.
        if (existing)
            switchTo(*existing);
        else
            qWarning().noquote() << "[PreviewCanvas] handlePageSwitch: 无法加载目标页面:" << idOrName;
        return;
    }
    if (existing) {
        // The outline is filled in place, so the page keeps its position in the store and with it
        // its turn in the carousel.
        existing->fromJSON(*document);
        switchTo(*existing);
        return;
    }
    PreviewPageDefaults defaults;
    defaults.id = idOrName;
    defaults.name = idOrName;
    std::unique_ptr<BasePage> made = makePreviewPage(m_factory, *document, defaults);
    // The id is read before the move empties made, and from the page itself, since the document
    // may carry an id other than idOrName.
    const QString id = made->id();
    // A document whose id is already held reloads nothing new: that page is shown.
    BasePage *added = m_pages->appendPage(std::move(made));
    if (BasePage *target = added ? added : m_pages->page(id))
        switchTo(*target);
}

void PreviewCanvas::switchTo(BasePage &page)
{
    // Asking again for the page shown changes nothing while its runtime runs, or while the canvas
    // is unmounted and needs none. A mounted canvas whose runtime was stopped goes on and gets a
    // new one. A destroyed page leaves m_shown null, so a new page at the same address is not
    // mistaken for it.
    const bool samePage = m_shown == &page;
    if (samePage && (m_runtime || !m_mounted))
        return;
    // The old runtime ends while its page is still current. The store must then point to the new
    // page before bindPage, because the fitting done there reads currentPage() and not the
    // argument.
    stopRuntime();
    m_pages->setCurrentPage(page.id());
    bindPage(page);
    if (m_mounted)
        startRuntime();
    // The carousel hears of switches it asked for itself too, as its own callback also comes
    // through showPage.
    if (m_carousel)
        m_carousel->showingPage(page.id());
    emit pageShown(&page);
}

void PreviewCanvas::bindPage(BasePage &page)
{
    // Only the shown page may be connected; otherwise an edit to a page left earlier would redraw
    // and refit this one.
    disconnect(m_pageConnection);
    m_shown = &page;
    m_pageConnection = connect(&page, &BasePage::changed, this, &PreviewCanvas::followChange);
    m_surface->setPageSize(QSizeF(page.width(), page.height()));
    m_surface->setBackgroundColor(page.backgroundColor());
    if (m_background)
        m_background->setPath(backgroundPath(page));
    m_surface->renderer().invalidateGraphics();
    applyAutoFit();
    m_surface->requestDraw();
}

QString PreviewCanvas::backgroundPath(const BasePage &page) const
{
    const QString image = page.property(QStringLiteral("backgroundImage")).toString();
    // A relative name becomes a resource path only if both the project id and the page name are
    // known, as the path is built from them; in other cases the stored value is returned as it is.
    if (page_background::isRelativeFileName(image) && !m_services.projectId.isEmpty() && !page.name().isEmpty())
        return page_background::resourcePath(image, m_services.projectId, page.name(), {});
    return image;
}

void PreviewCanvas::refreshPage(const std::optional<QJsonObject> &record)
{
    BasePage *page = currentPage();
    if (!page)
        return;
    // The runtime must not work on graphics while fromJSON reloads them; a mounted canvas gets a
    // new runtime below.
    stopRuntime();
    if (record)
        page->fromJSON(*record);
    // Given-up pictures are asked for again after a refresh.
    if (m_background)
        m_background->setPath(QString());
    m_shown = nullptr;
    bindPage(*page);
    if (m_mounted)
        startRuntime();
    emit pageShown(page); // shown anew: its live data starts again
}

void PreviewCanvas::startRuntime()
{
    BasePage *page = currentPage();
    // An existing runtime is kept, so a caller that wants a fresh one has to call stopRuntime
    // first.
    if (!page || m_runtime)
        return;
    PageRuntime::Services services;
    services.clock = &clockOf(m_services);
    services.frames = &m_frames;
    services.timers = m_services.timers;
    services.errors = m_services.errors;
    services.actions = m_services.actions;
    services.actions.openPage = [this](const QString &idOrName) {
        // The result only says whether an attempt can be made: false if the page is not held and
        // there is no findPage. After true the lookup may still find nothing, and the current page
        // then stays.
        if (!findPreviewPage(*m_pages, idOrName) && !m_services.findPage)
            return false;
        // After the running action has returned: the switch ends this runtime.
        QMetaObject::invokeMethod(this, [this, idOrName] { showPage(idOrName); }, Qt::QueuedConnection);
        return true;
    };
    // The services are a copy, so this fallback does not reach m_services; onPageClicked has to
    // choose its own.
    if (!services.actions.openUrl)
        services.actions.openUrl = [](const QUrl &url) {
            if (isWebAddress(url))
                QDesktopServices::openUrl(url);
        };
    m_runtime = std::make_unique<PageRuntime>(*page, std::move(services));
    // The redraw callback and the hooks are set before start, so animations that begin there
    // already reach the renderer.
    m_runtime->setRedraw([this] { m_surface->requestDraw(); });
    m_surface->renderer().setAnimationHooks(m_runtime->animationHooks());
    m_runtime->start();
}

void PreviewCanvas::stopRuntime()
{
    if (!m_runtime)
        return;
    // The hooks were made by the runtime, so the renderer gives them up before the runtime is
    // destroyed. The draw at the end shows the graphics without them.
    m_surface->renderer().setAnimationHooks({});
    m_runtime.reset(); // stops the timers and animations
    m_surface->requestDraw();
}

void PreviewCanvas::mount()
{
    if (m_mounted)
        return;
    // Set before the steps below, because switchTo starts a runtime only when this flag is set,
    // and the carousel can call back into it.
    m_mounted = true;
    // The script engine is the program's one instance: the canvas shown last receives the changes.
    scriptTarget() = this;
    // The handler captures no canvas but asks scriptTarget() at each call, so it serves whichever
    // canvas is registered at that moment.
    ScriptEngine::getInstance().setGraphicChangeHandler([](const QString &graphicId, const QVariantMap &props) {
        if (PreviewCanvas *canvas = scriptTarget())
            canvas->applyScriptChange(graphicId, props);
    });
    startRuntime();
    startCarousel();
    m_timeTicker->start();
    measure();
}

void PreviewCanvas::startCarousel()
{
    const QList<CarouselPageRef> refs = carouselPages();
    // The outgoing page is captured once, then drawn faded or shifted until the switch.
    const auto paintOutgoing = [this](const TransitionFrame &frame) {
        // The last frame clears both the kept picture and the one on the surface. An empty
        // m_outgoing also tells the next transition to capture anew, so a leftover would show the
        // wrong page leaving.
        if (frame.ended) {
            m_outgoing = QImage();
            setOutgoingPicture(QImage(), 1, 0);
            return;
        }
        if (m_outgoing.isNull())
            m_outgoing = capturePicture();
        setOutgoingPicture(m_outgoing, frame.opacity, frame.offsetX);
    };
    m_carousel = std::make_unique<PreviewCarousel>(
        this, refs, CarouselConfig::fromJSON(m_carouselConfig), [this](const QString &id) { showPage(id); },
        clockOf(m_services), m_frames, paintOutgoing);
    // A new carousel is told which page is current: with pages A, B and C and B shown, it goes on
    // from B.
    if (BasePage *page = currentPage())
        m_carousel->showingPage(page->id());
    connect(m_carousel.get(), &PreviewCarousel::configSaved, this, &PreviewCanvas::saveCarouselConfig);
}

void PreviewCanvas::setCarouselConfig(const QJsonObject &config)
{
    // Kept even while no carousel exists, since startCarousel builds the next one from this value.
    m_carouselConfig = config;
    if (m_carousel)
        m_carousel->setConfig(CarouselConfig::fromJSON(config));
}

std::function<void()> PreviewCanvas::carouselSettingsOpener() const
{
    if (!m_carousel)
        return {};
    // The returned function may be called after unmount has destroyed the carousel; the QPointer
    // makes such a late call do nothing.
    return [carousel = QPointer<PreviewCarousel>(m_carousel.get())] {
        if (carousel)
            carousel->openSettings();
    };
}

void PreviewCanvas::unmount()
{
    if (!m_mounted)
        return;
    m_mounted = false;
    // Another canvas shown since may have taken over the script changes, and its registration must
    // not be cleared.
    if (scriptTarget() == this) {
        scriptTarget() = nullptr;
        ScriptEngine::getInstance().setGraphicChangeHandler({});
    }
    // The carousel goes first, so it cannot ask for a page or paint a frame while the rest is
    // taken down. The outgoing picture is then cleared by hand, in case a transition was cut short
    // before its last frame.
    m_carousel.reset();
    m_outgoing = QImage();
    setOutgoingPicture(QImage(), 1, 0);
    stopRuntime();
    m_timeTicker->stop();
    m_textField->cancel();
    m_retry.cancel();
}

void PreviewCanvas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when the window is minimised or
    // restored. They are passed over here and in hideEvent, so the page keeps running; showing or
    // hiding by the program mounts and unmounts.
    if (!event->spontaneous())
        mount();
}

void PreviewCanvas::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        unmount();
}

void PreviewCanvas::contextMenuEvent(QContextMenuEvent *event)
{
    emit contextMenuRequested(event->globalPos());
}

void PreviewCanvas::followChange(const PageChange &change)
{
    using Kind = PageChange::Kind;
    // A new stacking order, or a change that names no graphics, cannot be confined to a few
    // rectangles, so it takes the full rebuild at the end.
    const bool restack = change.flags.testFlag(PageChange::ZOrder) || change.graphicIds.isEmpty();
    if ((change.kind == Kind::GraphicsChanged || change.kind == Kind::GraphicsTransformed) && !restack) {
        graphicsChanged(change.graphicIds);
        return;
    }
    // These changes can alter the page's size, and the fit is computed from it, so it is worked
    // out again before the redraw.
    if (change.kind == Kind::PageProperties || change.kind == Kind::Loaded) {
        BasePage *page = currentPage();
        if (page) {
            m_surface->setPageSize(QSizeF(page->width(), page->height()));
            m_surface->setBackgroundColor(page->backgroundColor());
            applyAutoFit();
        }
    }
    m_surface->renderer().invalidateGraphics();
    m_surface->requestDraw();
}

void PreviewCanvas::graphicsChanged(const QStringList &graphicIds)
{
    QRectF area;
    for (const QString &id : graphicIds) {
        const std::optional<QRectF> changed = m_surface->renderer().graphicChanged(id);
        // No rectangle means the change cannot be confined, so one such graphic turns the whole
        // batch into a full redraw and the area gathered so far is dropped.
        if (!changed) {
            m_surface->renderer().invalidateGraphics();
            m_surface->requestDraw();
            return;
        }
        // Starting from a null rectangle, the union is first just the first area. Rectangles 10
        // wide at x 0 and x 20 then give one from 0 to 30, gap included.
        area = area.united(*changed);
    }
    if (!area.isEmpty())
        m_surface->requestDraw(area);
}

void PreviewCanvas::notifyThemeChanged(const QString &themeName)
{
    if (BasePage *page = currentPage()) {
        for (const GraphicPtr &g : page->graphics())
            g->onThemeChanged(themeName);
    }
    // Done after the graphics have been told, so what the renderer rebuilds already follows the
    // new theme.
    m_surface->renderer().invalidateGraphics();
    m_surface->requestDraw();
}

GraphicPtr PreviewCanvas::graphicAt(const QPointF &pagePoint)
{
    const std::vector<GraphicPtr> sorted = m_surface->renderer().sortedGraphics();
    // Searched from the end, where the topmost graphics are. With A under B at the point, B is
    // returned; if B is hidden, A is.
    const auto hit = std::find_if(sorted.rbegin(), sorted.rend(), [&](const GraphicPtr &g) {
        return g->getVisible() && g->containsPoint(pagePoint.x(), pagePoint.y());
    });
    return hit == sorted.rend() ? nullptr : *hit;
}

void PreviewCanvas::onPageHovered(std::optional<QPointF> pagePoint)
{
    const GraphicPtr graphic = pagePoint ? graphicAt(*pagePoint) : nullptr;
    const QString id = graphic ? graphic->id() : QString();
    // Moving within one graphic sends nothing. Going from A to B sends mouseleave to A and then
    // mouseenter to B; going from A to an empty spot or off the page sends only the leave, as the
    // new id is empty.
    if (id == m_hovered)
        return;
    const QString left = std::exchange(m_hovered, id);
    if (!m_runtime)
        return;
    if (!left.isEmpty())
        m_runtime->handlePointerEvent(left, QStringLiteral("mouseleave"));
    if (!id.isEmpty())
        m_runtime->handlePointerEvent(id, QStringLiteral("mouseenter"));
}

void PreviewCanvas::onPageClicked(const QPointF &pagePoint)
{
    const GraphicPtr graphic = graphicAt(pagePoint);
    if (!graphic)
        return;
    // The handlers run first. A page they open is queued by openPage, so the runtime and the page
    // are not replaced under the code below.
    if (m_runtime)
        m_runtime->handlePointerEvent(graphic->id(), QStringLiteral("click"));
    // A click used by a form graphic does not also follow a link.
    if (takeRuntimeInput(graphic))
        return;
    const QString targetType = graphic->getProps(QStringLiteral("targetType")).toString();
    if (targetType == QLatin1String("page")) {
        // The navigation button names its page by name or id.
        const QString target = graphic->getProps(QStringLiteral("targetPage")).toString();
        // Only a target the store holds is followed, outlines included; unlike a direct showPage,
        // an unknown name is not looked up.
        if (findPreviewPage(*m_pages, target))
            showPage(target);
    } else if (targetType == QLatin1String("url")) {
        const QUrl url(graphic->getProps(QStringLiteral("targetUrl")).toString());
        if (isWebAddress(url) && m_services.actions.openUrl)
            m_services.actions.openUrl(url);
        else if (isWebAddress(url))
            QDesktopServices::openUrl(url);
    }
}

bool PreviewCanvas::takeRuntimeInput(const GraphicPtr &graphic)
{
    const auto plugin = std::dynamic_pointer_cast<BasePlugin>(graphic);
    // False lets the click go on to the link check, so a disabled form graphic can still act as a
    // link.
    if (!plugin || plugin->getDisabled())
        return false;
    switch (plugin->runtimeInput()) {
    case BasePlugin::RuntimeInput::None:
        return false;
    case BasePlugin::RuntimeInput::Toggle:
        plugin->toggleAtRuntime();
        m_surface->requestDraw(plugin->getBounds());
        return true;
    case BasePlugin::RuntimeInput::Text:
        // The field lies over the graphic in widget coordinates, rounded outwards to whole pixels:
        // x 10.4 with width 20 becomes x 10 with width 21. The redraw callback holds a shared
        // pointer, which keeps the graphic alive as long as the callback exists.
        m_textField->open(*plugin, m_surface->pageToWidget(plugin->getBounds()).toAlignedRect(), plugin,
                          [this, plugin] { m_surface->requestDraw(plugin->getBounds()); });
        return true;
    }
    return false;
}

void PreviewCanvas::applyScriptChange(const QString &graphicId, const QVariantMap &props)
{
    BasePage *page = currentPage();
    const GraphicPtr graphic = page ? page->findGraphicById(graphicId) : nullptr;
    // Scripts reach the graphics of the current page only; other ids are ignored.
    if (!graphic)
        return;
    PageChange::Flags flags;
    page->changeLive({graphicId}, flags, [&] {
        const QPointF at = graphic->getPosition();
        const QVariant x = props.value(QStringLiteral("x"));
        const QVariant y = props.value(QStringLiteral("y"));
        const bool numericX = isNumber(x);
        const bool numericY = isNumber(y);
        // An axis that is missing or not a number keeps its value: at (10, 20), a change of x to
        // 50 alone gives (50, 20).
        if (numericX || numericY)
            graphic->setPosition(numericX ? x.toDouble() : at.x(), numericY ? y.toDouble() : at.y());
        const QVariant visible = props.value(QStringLiteral("visible"));
        // Only a real bool counts; 1 or "true" leaves the visibility as it is.
        if (visible.metaType().id() == QMetaType::Bool)
            graphic->setVisible(visible.toBool());
        const QVariant rotation = props.value(QStringLiteral("rotation"));
        if (isNumber(rotation))
            graphic->setRotation(rotation.toDouble());
        for (auto it = props.begin(); it != props.end(); ++it) {
            // The four keys handled above are skipped whatever their type, so an x of "abc" is
            // dropped rather than stored as an ordinary property.
            if (it.key() != QLatin1String("x") && it.key() != QLatin1String("y")
                && it.key() != QLatin1String("visible") && it.key() != QLatin1String("rotation"))
                graphic->setProps(it.key(), QJsonValue::fromVariant(it.value()));
        }
    });
}

void PreviewCanvas::setShowControls(bool show)
{
    m_showControls = show;
    m_bar->setVisible(show);
    m_surface->setInteractive(show);
    // The bar and the surface share the layout, so showing or hiding the bar changes the room for
    // the page.
    measure();
}

void PreviewCanvas::setFitModeProperty(const QString &mode)
{
    m_fitModeProperty = mode.isEmpty() ? QStringLiteral("auto") : mode;
    applyAutoFit();
}

void PreviewCanvas::setLocalFitMode(const QString &mode)
{
    m_localFitMode = mode;
    applyAutoFit();
}

QString PreviewCanvas::fitMode() const
{
    // The first rule that applies wins: a chosen device forces contain, then come the user's own
    // choice, the page's mode and last the canvas property. With "stretch" chosen by the user and
    // a page set to "contain", "stretch" holds until a device is picked.
    if (m_device != QLatin1String("custom"))
        return QStringLiteral("contain");
    if (!m_localFitMode.isEmpty())
        return m_localFitMode;
    if (const BasePage *page = currentPage(); page && !page->fitMode().isEmpty())
        return page->fitMode();
    return m_fitModeProperty;
}

void PreviewCanvas::setDevice(const QString &deviceId)
{
    m_device = deviceId.isEmpty() ? QStringLiteral("custom") : deviceId;
    applyAutoFit();
}

void PreviewCanvas::measure()
{
    const QSize size = m_surface->size();
    // Before the layout has run the surface may have no size. The last good m_container is kept
    // meanwhile, and m_retry calls measure again.
    if (size.width() <= 0 || size.height() <= 0) {
        m_retry.retry([this] { measure(); });
        return;
    }
    m_retry.reset();
    m_container = size;
    applyAutoFit();
}

void PreviewCanvas::applyAutoFit()
{
    const BasePage *page = currentPage();
    // The container is empty until a first measure succeeds, and there is nothing to fit into
    // before that.
    if (!page || m_container.isEmpty())
        return;
    QSizeF content(page->width(), page->height());
    // A chosen device's size takes the place of the page's. An id not in the list, or a device
    // without a size, leaves the page's own size.
    for (const PreviewDevice &device : PreviewControlBar::devices())
        if (device.id == m_device && !device.size.isEmpty())
            content = device.size;
    applyFit(preview::applyAutoFit({m_container, content, fitMode(), preview::SCALE_MIN, preview::SCALE_MAX}));
}

void PreviewCanvas::applyFit(const preview::FitResult &fit)
{
    // Automatic fits and manual zooms both end here, so m_fit, the surface and the bar agree. The
    // zoom is a fraction, and 0.5 is shown as 50.
    m_fit = fit;
    m_surface->setView(fit.zoomX, fit.zoomY, fit.pan, fit.bitmap);
    m_bar->showFit(fit.mode, fit.resolvedMode, fit.zoom * 100);
    emit fitChanged();
}

void PreviewCanvas::applyZoom(double percent)
{
    // The zoom below sets both axes to one value, which would undo a stretched fit, so the request
    // is ignored.
    if (m_fit.resolvedMode == QLatin1String("stretch"))
        return;
    // The pan is read from the surface, since the user may have dragged the page after the last
    // fit. The copy of m_fit keeps the mode and the other fields; only zoom and pan change.
    const preview::ZoomResult zoomed = preview::zoomAboutCentre(percent, m_fit.zoom, m_surface->pan(), m_container);
    preview::FitResult fit = m_fit;
    fit.zoom = fit.zoomX = fit.zoomY = zoomed.zoom;
    fit.pan = zoomed.pan;
    applyFit(fit);
}

QImage PreviewCanvas::capturePicture()
{
    return m_surface->grabPicture();
}

void PreviewCanvas::setOutgoingPicture(const QImage &picture, double opacity, double offsetX)
{
    m_surface->setOutgoing(picture, opacity, offsetX);
}

void PreviewCanvas::saveCarouselConfig(const QJsonObject &config)
{
    // Kept for the carousel of the next mount. The running one is not told, as these settings come
    // from it through configSaved.
    m_carouselConfig = config;
    emit carouselConfigChanged(config);
}

} // namespace velmora
