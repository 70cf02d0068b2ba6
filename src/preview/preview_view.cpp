/*
 * Hosts the preview of a page from route request to running canvas. The first show starts a
 * delayed load, and its outcome replaces the loading panel with either an error panel or a canvas
 * that gets its services, live data and pages. Once the canvas is up, the carousel settings and
 * the project's page list are fetched in the background. The context menu then drives refresh,
 * picture upload, theme choice and the information panels. Server calls use the project id of the
 * request, while live data uses the one from the load outcome, and the destructor takes the parts
 * down in a fixed order.
 */
#include "preview/preview_view.h"

#include "api/endpoint/server_endpoint.h"
#include "api/net/api_client.h"
#include "api/net/reply_envelope.h"
#include "api/net/token_holder.h"
#include "api/rest/api_operations.h"
#include "api/rest/page_service.h"
#include "api/session/window_session.h"
#include "api/ui/connection_banner.h"
#include "app/plugin_readiness.h"
#include "app/router.h"
#include "app/view_registry.h"
#include "app/window_context.h"
#include "core/base/qt_clock.h"
#include "core/i18n/message_catalog.h"
#include "core/page/base_page.h"
#include "core/storage/local_store.h"
#include "data/manager/page_data_source_store.h"
#include "data/realtime/ws_store.h"
#include "document/preview_storage.h"
#include "editor/canvas/network_image_fetcher.h"
#include "editor/tools/keyboard/keyboard_service.h"
#include "preview/carousel/project_carousel_store.h"
#include "preview/preview_canvas.h"
#include "preview/preview_context_menu.h"
#include "preview/preview_data_lifecycle.h"
#include "preview/preview_live_data.h"
#include "preview/preview_picture.h"
#include "preview/preview_surface.h"
#include "preview/runtime_data_panel.h"
#include "preview/script_monitor_dialog.h"
#include "runtime/behaviour/page_runtime.h"
#include "runtime/script/script_engine.h"
#include "theme/theme_manager.h"
#include "app/permissions.h"

#include <QDebug>
#include <QDesktopServices>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QScreen>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace velmora {

namespace {

// The theme chosen in the preview is stored under this key in the window's local store.
const QString RUNTIME_THEME_KEY = QStringLiteral("runtime-theme");

} // namespace

PreviewRequest PreviewView::requestFromRoute(const RouteMatch &route)
{
    PreviewRequest request;
    request.mode = route.queryValue(QStringLiteral("mode"));
    request.projectId = route.queryValue(QStringLiteral("projectId"));
    // A page name among the route's path parameters wins; the query value is the fallback.
    request.pageName = route.params.value(QStringLiteral("pageName"), route.queryValue(QStringLiteral("pageName")));
    request.group = route.queryValue(QStringLiteral("group"));
    request.pageId = route.queryValue(QStringLiteral("pageId"));
    return request;
}

PreviewView::PreviewView(WindowContext &context, PreviewRequest request, const GraphicFactory &factory,
                         ThemeManager *theme, QWidget *parent) :
    QWidget(parent),
    m_context(context),
    m_request(std::move(request)),
    m_factory(factory),
    m_theme(theme),
    m_network(new QNetworkAccessManager(this)),
    m_images(new NetworkImageFetcher(*m_network, this))
{
    // The hand-off lives on top of the local store. Without a store m_handOff stays null, and the
    // loader and findPage then rely on the server.
    if (LocalStore *store = context.localStore())
        m_handOff = std::make_unique<PreviewStorage>(*store, context.sessionStorage());
    PreviewLoader::ReadPage readPage;
    // Without a session readPage stays an empty function, which the loader tests before asking the
    // server.
    if (WindowSession *session = context.service<WindowSession>())
        readPage = [session](const QString &projectId, const QString &pageName, const QString &group) {
            return session->pages().readPage(projectId, pageName, group);
        };
    QSizeF windowSize(1920, 1080);
    // The usable screen area becomes the size of server pages that give none; 1920×1080 stands
    // when the widget has no screen.
    if (const QScreen *screen = this->screen())
        windowSize = screen->availableSize();
    // The loader gets a plain pointer to the hand-off, so m_handOff has to live as long as the
    // loader does.
    m_loader = std::make_unique<PreviewLoader>(PreviewLoader::Services{factory, readPage, m_handOff.get(), windowSize});

    m_stack = new QStackedLayout(this);
    auto *loadingPanel = new QWidget(this);
    auto *loadingColumn = new QVBoxLayout(loadingPanel);
    loadingColumn->setContentsMargins(0, 0, 0, 0);
    // Offline, the page read waits for the server: say so instead of loading forever.
    if (WindowSession *session = context.service<WindowSession>())
        loadingColumn->addWidget(new ConnectionBanner(session->connection(), {}, loadingPanel));
    m_loading = new QLabel(msg(QStringLiteral("editor.loadingPreview")), loadingPanel);
    m_loading->setAlignment(Qt::AlignCenter);
    loadingColumn->addWidget(m_loading, 1);
    m_stack->addWidget(loadingPanel);
}

PreviewView::~PreviewView()
{
    // Live data goes first: its destructor takes the binding manager off the canvas's graphics,
    // which must still exist at that point.
    m_live.reset();
    KeyboardService::instance().setContext(this, KeyboardContext::Global);
    // Left to Qt, this child would be deleted in the base class destructor, after the members of
    // this class are already gone.
    delete m_canvas; // its runtime before the services it uses
}

void PreviewView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Set on each show, also on those that do not load again.
    KeyboardService::instance().setContext(this, KeyboardContext::Preview);
    // The flag is set at the first show and not when loading ends, so hiding and showing the view
    // again neither repeats nor doubles the load.
    if (std::exchange(m_loadStarted, true))
        return;
    // The timer has the view as its receiver, so closing the view during the delay cancels the
    // load.
    const auto later = [this] { QTimer::singleShot(LOAD_DELAY_MS, this, &PreviewView::load); };
    if (PluginReadiness *readiness = m_context.pluginReadiness())
        readiness->whenReady(this, later);
    else
        later();
}

void PreviewView::load()
{
    // The outcome is moved along because it owns its pages through unique pointers and cannot be
    // copied.
    m_loader->load(m_request, this, [this](PreviewLoadOutcome outcome) { showLoaded(std::move(outcome)); });
}

void PreviewView::showError(const PreviewError &error)
{
    m_error = error;
    m_errorPanel = new QWidget(this);
    auto *layout = new QVBoxLayout(m_errorPanel);
    layout->addStretch();
    // A size of 0 keeps the label's normal font. Sizes below 40 turn bold, so the title at 20 is
    // bold and the sign at 40 is not.
    const QList<std::pair<QString, int>> lines{
        {QStringLiteral("⚠️"), 40}, {error.title, 20}, {error.message, 0}, {error.hint, 0}};
    for (const auto &[text, pixelSize] : lines) {
        auto *label = new QLabel(text, m_errorPanel);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        if (pixelSize > 0) {
            QFont font = label->font();
            font.setPixelSize(pixelSize);
            font.setBold(pixelSize < 40);
            label->setFont(font);
        }
        layout->addWidget(label);
    }
    auto *back = new QPushButton(msg(QStringLiteral("editor.backToEditor")), m_errorPanel);
    connect(back, &QPushButton::clicked, this, &PreviewView::leave);
    layout->addWidget(back, 0, Qt::AlignCenter);
    layout->addStretch();
    m_stack->addWidget(m_errorPanel);
    m_stack->setCurrentWidget(m_errorPanel);
}

void PreviewView::leave()
{
    // Inside the console the tab stays a tab; a preview window closes.
    if (Router *router = m_context.router(); router && m_context.router()->currentRoute().name()
                                                           == QLatin1String("system-preview")) {
        // Navigation waits for the next turn of the event loop, because changing the route could
        // delete this view while its button is still handling the click. The lambda holds the
        // router alone and does not touch the view.
        QTimer::singleShot(0, router, [router] { router->navigate(QStringLiteral("/system/page-management")); });
        return;
    }
    if (QWidget *w = window())
        w->close();
}

void PreviewView::showLoaded(PreviewLoadOutcome outcome)
{
    // A load without an error but also without pages is shown as "not found", so the code below
    // can count on at least one page.
    if (outcome.error || outcome.pages.empty()) {
        showError(outcome.error.value_or(PreviewError::notFound()));
        return;
    }
    // This id can be "template-mode" for handed-over pages, so it serves live data and the panels.
    // Requests to the server go by m_request.projectId instead.
    m_projectId = outcome.projectId;
    WindowSession *session = m_context.service<WindowSession>();
    auto *ws = m_context.service<realtime::WsStore>();
    PreviewCanvasServices services;
    services.clock = &QtClock::shared();
    services.actions.scripts = &ScriptEngine::getInstance();
    services.actions.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    services.actions.alert = [this](const QString &message) { QMessageBox::information(this, QString(), message); };
    // The question box blocks until it is closed, so the answer is delivered before this call
    // returns. Closing the box without choosing Yes counts as no.
    services.actions.confirm = [this](const QString &message, std::function<void(bool)> answer) {
        answer(QMessageBox::question(this, QString(), message) == QMessageBox::Yes);
    };
    // Without a real-time store writeTag stays unset.
    if (ws) {
        services.actions.writeTag = [ws = QPointer(ws)](const QString &tagId, const QJsonValue &value,
                                                         RuntimeActionServices::Done done) {
            // The store is watched through a QPointer. If it has gone, the caller still gets a
            // failure and is not left waiting for its callback.
            if (!ws) {
                done(Status::failure(QStringLiteral("no real-time connection")));
                return;
            }
            ws->writeTag(tagId, value, std::move(done));
        };
    }
    // Looked up at each call and not stored, so a change of permissions takes effect while the
    // preview is open.
    services.actions.canWriteTags = [this] {
        return m_context.permissions().hasPermission(QString::fromLatin1(PermissionCodes::DATATAG_WRITE));
    };
    services.actions.report = [](const QString &message) { qWarning().noquote() << "[PreviewView]" << message; };
    services.images = m_images;
    // The window's own endpoint comes first; the shared instance steps in when the window has
    // none.
    const ServerEndpoint *endpoint = m_context.endpoint() ? m_context.endpoint() : &ServerEndpoint::instance();
    services.apiBase = QUrl(endpoint->apiBaseUrl());
    // Passed as a function so that each use fetches the current token, even after it was renewed.
    if (session)
        services.accessToken = [session] { return session->tokens().getToken(); };
    services.projectId = m_request.projectId;
    // Lets the canvas ask for pages beyond the loaded ones; the answer may come at once or after a
    // server read.
    services.findPage = [this](const QString &idOrName, std::function<void(std::optional<QJsonObject>)> found) {
        findPage(idOrName, std::move(found));
    };
    // The services are moved into the canvas, so they must be complete before this line.
    m_canvas = new PreviewCanvas(m_factory, std::move(services), this);
    m_canvas->setShowControls(false);
    // Every page shown runs its own live data, links and carousel included.
    m_live = std::make_unique<PreviewLiveData>(m_context, *m_canvas, m_projectId);
    connect(m_live.get(), &PreviewLiveData::valuesShown, this, &PreviewView::liveValuesShown);
    connect(m_canvas, &PreviewCanvas::contextMenuRequested, this, &PreviewView::openContextMenu);
    connect(m_canvas, &PreviewCanvas::carouselConfigChanged, this, &PreviewView::storeCarouselConfig);
    // Comes after the live data and the connections are in place, so nothing signalled while the
    // first page is being shown is missed.
    m_canvas->setPages(std::move(outcome.pages), outcome.currentPageId);
    m_stack->addWidget(m_canvas);
    m_stack->setCurrentWidget(m_canvas);
    m_ready = true;
    // Both requests run after the canvas exists, since their replies are delivered to it.
    loadCarouselConfig();
    listProjectPages();
    // Says that the canvas is up. The carousel settings, the page list and live values may still
    // be on their way.
    emit ready();
}

bool PreviewView::awaitsLiveValues() const
{
    // Also false before anything is loaded, so false alone does not mean that values are on
    // screen.
    return m_live && m_live->awaitsValues();
}

void PreviewView::findPage(const QString &idOrName, std::function<void(std::optional<QJsonObject>)> found)
{
    // Handed-over pages are searched first, as they hold the page as edited and need no request.
    // The first entry whose id, document name or stored name fits is used, without validation.
    if (m_handOff) {
        for (const NamedPageData &stored : m_handOff->loadAllPagesData()) {
            if (stored.data.value(u"id").toString() == idOrName || stored.data.value(u"name").toString() == idOrName
                || stored.name == idOrName) {
                found(stored.data);
                return;
            }
        }
    }
    WindowSession *session = m_context.service<WindowSession>();
    // Nothing can be read from the server without a session and a real project, so the caller is
    // told right away that there is no such page.
    if (!session || !PreviewDataLifecycle::isRealProject(m_request.projectId)) {
        found(std::nullopt);
        return;
    }
    // The server reads pages by name, while the caller may hold an id. If the list maps "p7" to
    // "Pumps", both "p7" and "Pumps" read the page "Pumps"; text that is not a known id is used as
    // the name itself.
    const QString name = m_pageNames.value(idOrName, idOrName);
    session->pages().readPage(m_request.projectId, name, m_request.group)->then(this, [found](const ApiOutcome &o) {
        // A failed read becomes a null document and takes the same validation as a good one, so
        // the caller receives either an accepted page or nothing.
        const QJsonValue document = o.ok ? PreviewLoader::pageDocumentOf(o.response.body) : QJsonValue();
        found(PreviewStorage::validatePageData(document).valid ? std::optional(document.toObject()) : std::nullopt);
    });
}

void PreviewView::listProjectPages()
{
    WindowSession *session = m_context.service<WindowSession>();
    // Replies go to the canvas, so without one there is no point in asking.
    if (!session || !PreviewDataLifecycle::isRealProject(m_request.projectId) || !m_canvas)
        return;
    session->pages().listPages(m_request.projectId, m_request.group)->then(this, [this](const ApiOutcome &o) {
        if (!o.ok)
            return; // the shown page runs on; the carousel keeps the pages it has
        QList<PreviewPageEntry> entries;
        for (const QJsonValue &value : envelopeData(o.response.body).toObject().value(u"pages").toArray()) {
            const QString name = value.toObject().value(u"name").toString();
            // An entry without a text id is listed under its name. Entries without a name are
            // skipped below, because they could not be read later.
            const QString id = value.toObject().value(u"id").toString(name);
            if (name.isEmpty())
                continue;
            // Remembered for findPage, which turns ids into names. Until this reply arrives, ids
            // are passed to the server unchanged.
            m_pageNames.insert(id, name);
            entries.append({id, name});
        }
        // The reply comes later than the request, so the canvas is checked again.
        if (m_canvas)
            m_canvas->addPageEntries(entries);
    });
}

void PreviewView::loadCarouselConfig()
{
    WindowSession *session = m_context.service<WindowSession>();
    // Without a stored configuration to read, the canvas keeps the carousel settings it has.
    if (!session || !PreviewDataLifecycle::isRealProject(m_request.projectId))
        return;
    const ApiOperations operations(session->client());
    ProjectCarouselStore(operations).load(m_request.projectId, this, [this](const CarouselConfig &config) {
        if (m_canvas)
            m_canvas->setCarouselConfig(config.toJSON());
    });
}

void PreviewView::storeCarouselConfig(const QJsonObject &config)
{
    WindowSession *session = m_context.service<WindowSession>();
    // Without a session or a project id there is nowhere to save to, and the change is not stored.
    if (!session || m_request.projectId.isEmpty())
        return;
    const ApiOperations operations(session->client());
    ProjectCarouselStore(operations).save(m_request.projectId, CarouselConfig::fromJSON(config), this);
}

void PreviewView::openContextMenu(const QPoint &globalPos)
{
    if (!m_canvas)
        return;
    PreviewMenu::Handlers handlers;
    handlers.insert(QStringLiteral("refresh"), [this] { refresh(); });
    // This handler and the theme one below are added only when there is something behind them: an
    // opener from the canvas, or a theme manager.
    if (m_canvas->carouselSettingsOpener())
        handlers.insert(QStringLiteral("carouselSettings"), m_canvas->carouselSettingsOpener());
    handlers.insert(QStringLiteral("updatePreview"), [this] { updatePreviewPicture(); });
    handlers.insert(QStringLiteral("dataPanel"), [this] { showDataPanel(); });
    handlers.insert(QStringLiteral("toggleFullscreen"), [this] {
        // Full screen applies to the top-level window, so inside the console the whole console
        // window changes.
        QWidget *w = window();
        w->isFullScreen() ? w->showNormal() : w->showFullScreen();
    });
    if (m_theme)
        handlers.insert(QStringLiteral("switchTheme"), [this] { chooseTheme(); });
    handlers.insert(QStringLiteral("performanceMonitor"), [this] {
        // Reads the record of the latest draw when the entry is chosen. The time is kept in
        // nanoseconds, so 2500000 is shown as 2.50 ms.
        const CanvasDrawRecord &draw = m_canvas->surface().renderer().lastDraw();
        showTextPanel(QStringLiteral("runtime.panels.performance"),
                      QStringLiteral("last draw: %1 ms, %2 graphics, %3")
                          .arg(double(draw.elapsedNs) / 1e6, 0, 'f', 2)
                          .arg(draw.drawnGraphics)
                          .arg(draw.full ? QStringLiteral("full") : QStringLiteral("partial")));
    });
    handlers.insert(QStringLiteral("pageStatistics"), [this] {
        // The canvas may have no current page, and the panel is then shown with an empty text.
        const BasePage *page = m_canvas->currentPage();
        showTextPanel(QStringLiteral("runtime.panels.statistics"),
                      page ? QStringLiteral("%1 (%2)\n%3 × %4\ngraphics: %5\ntimers: %6")
                                 .arg(page->name(), page->id())
                                 .arg(page->width())
                                 .arg(page->height())
                                 .arg(page->graphics().size())
                                 .arg(page->timers().size())
                           : QString());
    });
    handlers.insert(QStringLiteral("scriptMonitor"), [this] {
        // The timers come from the running page. Without a runtime the dialog is given null, and
        // it deletes itself when closed.
        auto *dialog = new ScriptMonitorDialog(m_canvas->runtime() ? m_canvas->runtime()->timers() : nullptr, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    });
    handlers.insert(QStringLiteral("debugPanel"), [this] {
        // Shows the chosen fit mode next to the one it resolved to, which can differ, and the
        // project id used for live data.
        showTextPanel(QStringLiteral("runtime.panels.debug"),
                      QStringLiteral("fit: %1 → %2, zoom %3 %\nsurface: %4 × %5\nproject: %6")
                          .arg(m_canvas->fitMode(), m_canvas->resolvedFitMode())
                          .arg(m_canvas->zoomPercent(), 0, 'f', 1)
                          .arg(m_canvas->surface().width())
                          .arg(m_canvas->surface().height())
                          .arg(m_projectId));
    });
    // Picking a fit mode goes to the canvas as a local setting; nothing is sent to the server from
    // here.
    QMenu *menu = PreviewMenu::build(m_canvas->fitMode(), handlers,
                                     [this](const QString &mode) { m_canvas->setLocalFitMode(mode); }, this);
    // popup() returns at once, so the menu cannot be deleted here and has to remove itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

void PreviewView::refresh()
{
    BasePage *page = m_canvas ? m_canvas->currentPage() : nullptr;
    WindowSession *session = m_context.service<WindowSession>();
    if (!page)
        return;
    // Without a server copy to fetch, the canvas refreshes from what it already holds.
    if (!session || !PreviewDataLifecycle::isRealProject(m_request.projectId)) {
        m_canvas->refreshPage();
        return;
    }
    // Past the read cache: a refresh shows what the server holds now.
    session->pages().clearCache();
    // Read by the current page's name, which may be another page than the request's after a link
    // or carousel step.
    session->pages()
        .readPage(m_request.projectId, page->name(), m_request.group)
        ->then(this, [this](const ApiOutcome &o) {
            const QJsonValue document = o.ok ? PreviewLoader::pageDocumentOf(o.response.body) : QJsonValue();
            // A failed or rejected reply still refreshes the page, just without a new document, so
            // the command does something even when the server cannot be reached.
            m_canvas->refreshPage(PreviewStorage::validatePageData(document).valid
                                      ? std::optional(document.toObject())
                                      : std::nullopt);
        });
}

void PreviewView::updatePreviewPicture()
{
    const BasePage *page = m_canvas ? m_canvas->currentPage() : nullptr;
    // Captured by copy in the upload callback, so one message box serves the early checks and the
    // late server error alike.
    const auto failedWith = [this](const QString &message) {
        QMessageBox::warning(this, QString(),
                             MessageCatalog::instance().translate(QStringLiteral("runtime.menu.updatePreviewFailed"),
                                                                  {{QStringLiteral("message"), message}}));
    };
    WindowSession *session = m_context.service<WindowSession>();
    // The project id and the page name are both path parameters of the upload, so neither may be
    // empty.
    if (!session || m_request.projectId.isEmpty() || !page || page->name().isEmpty()) {
        failedWith(QStringLiteral("缺少项目或页面信息"));
        return;
    }
    // The capture is taken and encoded before any request is made; a failed picture stops here and
    // leaves the server's old one alone.
    const Result<PreviewPictureFiles> files = PreviewPictureFiles::fromCapture(m_canvas->capturePicture());
    if (!files) {
        failedWith(files.error());
        return;
    }
    OperationArgs args;
    args.path.insert(QStringLiteral("projectId"), m_request.projectId);
    args.path.insert(QStringLiteral("pageName"), page->name());
    args.query = {{QStringLiteral("group"), m_request.group}};
    // Each part gives the form field, the bytes, the file name and the content type. Both sizes
    // travel in one request.
    args.parts = {{QStringLiteral("preview"), files.value().preview, QStringLiteral("preview.png"),
                   QStringLiteral("image/png")},
                  {QStringLiteral("previewSmall"), files.value().previewSmall, QStringLiteral("preview_small.png"),
                   QStringLiteral("image/png")}};
    ApiOperations(session->client())
        .call(api::pageApi::uploadPreview, args)
        ->then(this, [this, failedWith](const ApiOutcome &o) {
            if (!o.ok) {
                failedWith(o.error.message);
                return;
            }
            QMessageBox::information(this, QString(), msg(QStringLiteral("runtime.menu.updatePreviewSuccess")));
        });
}

void PreviewView::chooseTheme()
{
    if (!m_theme)
        return;
    const QStringList names = m_theme->getAvailableThemeNames();
    bool ok = false;
    // The list is not editable, so the result is one of the available names, and the current theme
    // is preselected.
    const QString chosen = QInputDialog::getItem(this, msg(QStringLiteral("runtime.panels.themeTitle")), QString(),
                                                 names, int(names.indexOf(m_theme->getCurrentThemeName())), false,
                                                 &ok);
    // Cancelling leaves ok false, and then neither the theme nor the stored choice changes.
    if (!ok || chosen.isEmpty())
        return;
    // The theme is switched before the canvas is told, so whatever runs in answer to the notice
    // already finds the new theme active.
    m_theme->setTheme(chosen);
    if (LocalStore *store = m_context.localStore())
        store->setItem(RUNTIME_THEME_KEY, chosen);
    if (m_canvas)
        m_canvas->notifyThemeChanged(chosen);
}

void PreviewView::showDataPanel()
{
    // The panel is built at the first request and then reused, with its state, each time it is
    // opened.
    if (!m_dataPanel) {
        auto *sources = m_context.service<data::PageDataSourceStore>();
        m_dataPanel = new RuntimeDataPanel(
            [sources = QPointer(sources)]() -> std::optional<data::PageDataSourceGroup> {
                // The panel asks for the group whenever it needs it, so it follows page changes.
                // If the store is gone it gets no group.
                return sources ? sources->currentGroup() : std::nullopt;
            },
            m_context.service<realtime::WsStore>(), this);
        auto *ws = m_context.service<realtime::WsStore>();
        // A closed connection is opened for the panel, with the page's tags.
        if (ws && !ws->isConnected() && PreviewDataLifecycle::isRealProject(m_projectId))
            ws->connect(m_projectId);
    }
    m_dataPanel->show();
    // show() does nothing for a panel that is already visible, so it is also brought to the front.
    m_dataPanel->raise();
}

void PreviewView::showTextPanel(const QString &titleKey, const QString &text)
{
    // Each call makes its own box from a text composed beforehand, so the figures are a snapshot
    // and do not update.
    auto *box = new QMessageBox(QMessageBox::NoIcon, msg(titleKey), text, QMessageBox::Close, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Not modal, so the preview goes on running and can be used while the box is open.
    box->setModal(false);
    box->show();
}

void registerPreviewViews(ViewRegistry &registry, const GraphicFactory &factory, ThemeManager *theme)
{
    // Both route names build the same view; leave() later tells them apart. The factory is
    // captured by reference and must outlive the registered function, and a null theme simply
    // leaves out the theme entry.
    registry.registerViews({QStringLiteral("preview"), QStringLiteral("system-preview")},
                           [&factory, theme](const ViewRequest &request) -> QWidget * {
                               return new PreviewView(request.context, PreviewView::requestFromRoute(request.route),
                                                      factory, theme, request.parent);
                           });
}

} // namespace velmora
