/*
 * Starts the application and owns the services its windows share: network, clock, theme, key
 * storage and window manager. start() builds them in order of need, from local store and server
 * address through language and theme to view registration, and then opens the main window. The
 * window manager calls back into createWindow(), which gives each window its own context over the
 * shared services. In screenshot mode a runner then drives the main window and its finished signal
 * is passed on. The destructor takes windows down before the services they use.
 */
#include "host/application_host.h"
#include "host/qt_standard_texts.h"

#include "app/app_text.h"
#include "app/login/session_services.h"
#include "app/window_services.h"
#include "app/boot_language.h"
#include "app/route_table.h"
#include "app/window_context.h"
#include "console/console_services.h"
#include "core/base/qt_clock.h"
#include "console/profile_dialog.h"
#include "core/storage/local_store.h"
#include "core/storage/storage_keys.h"
#include "host/editor_main_window.h"
#include "app/view_registry.h"
#include "preview/preview_view.h"
#include "core/graphics/graphic_factory.h"
#include "editor/workspace/editor_view.h"
#include "host/graphics_setup.h"
#include "api/endpoint/network_activity.h"
#include "host/screenshot_runner.h"
#include "api/endpoint/server_endpoint.h"
#include "host/tracked_network_manager.h"
#include "host/window_manager.h"
#include "host/window_live_data.h"
#include "host/window_realtime.h"
#include "data/realtime/frame_ticker.h"
#include "api/net/secret_store.h"
#include "core/i18n/message_catalog.h"
#include "theme/theme_applier.h"
#include "theme/theme_manager.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <QPainter>
#include <QTimer>

namespace velmora {

namespace {

// The 32 x 32 window icon: the boot screen's rings and initials.
QIcon windowIcon()
{
    // The transparent fill keeps the corners outside the rounded square clear.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1a, 0x1a, 0x1a));
    p.drawRoundedRect(QRectF(0, 0, 32, 32), 6, 6);
    p.setPen(QPen(QColor(0x40, 0x9e, 0xff), 2));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // arc starts at 30 degrees and spans 270, which leaves a quarter of the ring open.
    p.drawArc(QRectF(3, 3, 26, 26), 30 * 16, 270 * 16);
    QFont font = p.font();
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0xe5, 0xea, 0xf3));
    p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("XQ"));
    return QIcon(pixmap);
}

} // namespace

// The route table is built once from the configured product mode and shared by the contexts of all
// windows.
ApplicationHost::ApplicationHost(LaunchOptions options, QObject *parent) :
    QObject(parent),
    m_options(std::move(options)),
    m_routes(std::make_shared<RouteTable>(configuredProductMode()))
{
}

ApplicationHost::~ApplicationHost()
{
    // Windows go first (their views may still write settings), then the store,
    // while the application object and its SQL driver are still alive.
    if (m_windows) {
        for (const QString &label : m_windows->labels())
            delete m_windows->window(label)->lifetime();
    }
    m_windows.reset();
    // Cleared while the members are still alive: the network, theme and other owned objects are
    // destroyed only after this body ends.
    WindowServices::instance() = {};
    LocalStore::installInstance(nullptr);
}

Status ApplicationHost::start()
{
    // Installed first because the boot language and the theme are both read from it.
    LocalStore::installInstance(std::make_unique<LocalStore>(LocalStore::defaultFilePath()));
    LocalStore &store = LocalStore::instance();

    const ServerConfigLocator locator = ServerConfigLocator::forRunningExecutable();
    // The configured address takes effect before any window talks to the server.
    ServerEndpoint::instance().setServerUrl(m_options.effectiveServerUrl(locator));
    qInfo().noquote() << "[host] server" << ServerEndpoint::instance().baseUrl();

    QApplication::setWindowIcon(windowIcon());
    // A language given at launch wins over the one bootLanguage() works out from the store and the
    // system locale. createWindow() uses the same value later.
    m_language = m_options.language.isEmpty() ? bootLanguage(&store, QLocale::system().name()) : m_options.language;
    // Creates m_theme, whose pointer goes to the console, editor and preview registrations below,
    // so it cannot move after them.
    setUpLanguageAndTheme();

    m_network = std::make_unique<TrackedNetworkManager>(NetworkActivity::instance());
    m_secrets = SecretStore::createDefault(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                           + QStringLiteral("/secrets"));
    installSessionServices({m_network.get(), m_secrets.get(), nullptr});
    m_clock = std::make_unique<QtClock>();
    // Holds on to the clock made in the line above, so the two must stay in this order.
    m_realtimeFrames = std::make_unique<realtime::ClockFrameTicker>(*m_clock);
    installConsoleServices({m_theme.get(), nullptr});
    const auto openProfile = [this](WindowSession &session, QWidget *parent) {
        openProfileDialog(session, *m_clock, parent);
    };
    registerEditorViews(ViewRegistry::instance(), GraphicFactory::instance(),
                        {m_theme.get(), m_secrets.get(), openProfile});
    registerPreviewViews(ViewRegistry::instance(), GraphicFactory::instance(), m_theme.get());

    // The views are registered by now, so a window can be opened as soon as the manager exists.
    m_windows = std::make_unique<WindowManager>(
        locator, [this](const QString &label, const QString &route) { return createWindow(label, route); }, *m_clock);
    const QString route = m_options.route.isEmpty() ? QStringLiteral("/") : m_options.route;
    // The preview opens without a session, but its server page needs one: with
    // credentials a screenshot signs in first, then shows the preview.
    const bool signInFirst = m_options.screenshotMode() && route.startsWith(QLatin1String("/preview"))
                             && !qEnvironmentVariableIsEmpty("VELMORA_USER");
    const Result<QString> main = m_windows->openMainWindow(signInFirst ? QStringLiteral("/login") : route);
    if (!main.ok())
        return Status::failure(main.error());
    // The cast holds because createWindow(), the manager's factory, makes only EditorMainWindow
    // objects.
    auto *window = static_cast<EditorMainWindow *>(m_windows->window(main.value()));

    if (m_options.screenshotMode()) {
        if (m_options.size.isValid()) {
            // In each dimension the minimum becomes the smaller of the requested and the usual
            // size. Without this, resize() would be held at the usual minimum and a small
            // screenshot would come out too large.
            window->setMinimumSize(m_options.size.boundedTo(WindowManager::MINIMUM_WINDOW_SIZE));
            window->resize(m_options.size);
        }
        // After a sign-in the runner is given the preview route that was asked for, since the
        // window itself was opened on the login page. Otherwise it gets the route the window is on
        // now.
        auto *runner = new ScreenshotRunner(window, signInFirst ? route : window->currentRoute(), m_options.screenshotFile,
                                            NetworkActivity::instance(), this);
        // Connected before start(), so that an early finish is not missed.
        connect(runner, &ScreenshotRunner::finished, this, &ApplicationHost::finished);
        runner->start();
    } else if (!store.openError().isEmpty()) {
        QMessageBox *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Velmora"), store.openError(),
                                           QMessageBox::Ok, window);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // A store that failed to open does not stop the start; the user is only told. The message
        // waits for the event loop and is shown without blocking, and nothing happens if the box
        // is gone by then.
        QTimer::singleShot(0, box, &QMessageBox::show);
    }
    return {};
}

void ApplicationHost::setUpLanguageAndTheme()
{
    MessageCatalog &catalog = MessageCatalog::instance();
    catalog.loadBuiltinTables();
    catalog.setLocale(m_language);
    AppText::setTranslator([](const QString &key) { return MessageCatalog::instance().translate(key); });
    AppText::setLocaleSource([] { return MessageCatalog::instance().getLocale(); });
    connect(&catalog, &MessageCatalog::localeChanged, this, [] { AppText::notifyLanguageChanged(); });
    auto *qtTexts = new QtStandardTexts(this);
    // Called once by hand, because the locale was set before the connection below existed.
    qtTexts->follow(catalog.getLocale());
    connect(&catalog, &MessageCatalog::localeChanged, qtTexts, &QtStandardTexts::follow);

    const bool remember = !m_options.screenshotMode(); // a screenshot never changes the user's choice
    ThemeStorage storage;
    storage.read = []() -> std::optional<QString> {
        // A theme that was never stored reads as an empty string, so the optional returned here
        // always holds a value.
        return LocalStore::instance().getItem(QString::fromLatin1(storage_keys::EDITOR_THEME)).value_or(QString());
    };
    storage.write = [remember](const QString &name) {
        // In screenshot mode this reports success without writing, so the theme can change for the
        // picture while the stored name stays.
        return !remember || LocalStore::instance().setItem(QString::fromLatin1(storage_keys::EDITOR_THEME), name).ok();
    };
    m_theme = std::make_unique<ThemeManager>(storage);
    if (!m_options.theme.isEmpty())
        m_theme->setTheme(m_options.theme);
    // Both objects work on the theme manager, so they are made after it and after any launch theme
    // is set.
    new ThemeApplier(*m_theme, *qApp, m_theme.get());
    new GraphicsSetup(*m_theme, m_theme.get());
}

Result<HostWindow *> ApplicationHost::createWindow(const QString &label, const QString &route)
{
    auto context = std::make_unique<WindowContext>(label, &LocalStore::instance(), &ServerEndpoint::instance(),
                                                   m_routes);
    // The lambda reads m_windows when it is called, so a window opened later from this context
    // goes through the same manager.
    context->setWindowOpener([this](const QString &path) { return m_windows->openEditorWindow(path); });
    // The stores are attached before the context is moved into the window; after the move the
    // local pointer is empty.
    attachRealtimeStore(*context, {m_network.get(), m_clock.get(), m_realtimeFrames.get()});
    attachLiveData(*context, *m_network, *m_clock);
    auto *window = new EditorMainWindow(std::move(context), m_language);
    window->show();
    // The route is handed over only here, once the window is complete and shown.
    window->start(route);
    return static_cast<HostWindow *>(window);
}

} // namespace velmora
